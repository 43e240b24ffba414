import QtQuick
import Vantiro

// A text button pressed with the mouse only (Enter and Space do nothing),
// unless a dialog makes it a keyboard button with `keyboard: true`.
// Occupies (buttonWidth + 10) x (buttonHeight + 10); the face is inset by
// hoverInset while the mouse is away and fills the area while it is over it.
Item {
    id: root

    property string label
    property Component leading: null        // drawn before the label, 10 apart
    property real buttonWidth: 150
    property real buttonHeight: 40
    property real radius: 8
    property color fillColor: Ui.accent
    property bool fillLabel: false          // label takes all the width left
    property real hoverInset: 5
    property color glowColor: Ui.accentGlow
    property real glowSize: 0
    property font labelFont: Ui.style(Ui.titleLarge, 15)
    property bool keyboard: false

    readonly property bool hovered: mouse.containsMouse
    readonly property alias face: face
    signal clicked()

    implicitWidth: buttonWidth + 10
    implicitHeight: buttonHeight + 10
    width: implicitWidth
    height: implicitHeight
    activeFocusOnTab: keyboard

    Keys.enabled: keyboard
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            root.clicked()
        } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Right
                   || event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            event.accepted = KeyNav.move(root, event.key)
        } else {
            event.accepted = false
        }
    }

    GlowRect {
        anchors.fill: face
        visible: root.glowSize > 0
        radius: face.radius
        blur: root.glowSize
        spread: root.glowSize / 6
        color: root.glowColor
    }

    Rectangle {
        id: face
        objectName: "face"
        anchors.fill: parent
        anchors.margins: root.hovered ? 0 : root.hoverInset
        radius: root.radius
        color: root.fillColor
        Behavior on anchors.margins { NumberAnimation { duration: 90 } }

        Row {
            id: row
            spacing: 10
            anchors.centerIn: root.fillLabel ? undefined : parent
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: root.fillLabel ? parent.left : undefined
            anchors.leftMargin: 10

            Loader {
                id: lead
                sourceComponent: root.leading
                active: root.leading !== null
                visible: active
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: root.label
                color: Ui.textColor
                font: root.labelFont
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: root.fillLabel ? Text.AlignLeft : Text.AlignHCenter
                width: root.fillLabel
                       ? face.width - 20 - (lead.active ? lead.width + row.spacing : 0)
                       : Math.min(implicitWidth, face.width - 10 - (lead.active ? lead.width + row.spacing : 0))
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Rectangle {
        anchors.fill: face
        anchors.margins: -2
        radius: face.radius + 2
        color: "transparent"
        border.width: 2
        border.color: Ui.focusRing
        visible: root.activeFocus
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
