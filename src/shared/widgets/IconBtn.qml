import QtQuick
import Vantiro

// A picture button with a label; a keyboard button (Enter or Space presses the
// focused one, the arrow keys move focus by direction).
// Occupies (buttonWidth + hoverInset) x (buttonHeight + hoverInset); the face is
// inset by hoverInset on every side while the mouse is away and fills the whole
// area while it is over the button.
Item {
    id: root

    property string label
    property string icon                     // picture name under assets/images/
    property real buttonWidth: 200
    property real buttonHeight: 80
    property real iconWidth: 30
    property font labelFont: Ui.bodyLarge
    property int labelLines: 2               // the label wraps onto at most this many lines
    property bool vertical: true             // picture above label, else picture then label
    property real gap: 8
    property real padding: 8
    property real hoverInset: 0
    property color fillColor: Ui.accent
    property real radius: 10
    property bool hasBorder: false
    property color borderColor: Ui.accent
    property real borderWidth: 2
    property bool glow: false
    property real glowSize: 10

    // The pointer over the button, as last seen by a pointer event. A screen
    // opened over the button hides it without a leave event; the hover look
    // then drops and comes back only when the pointer moves over it again.
    property bool pointerInside: false
    readonly property bool hovered: pointerInside
    onVisibleChanged: if (!visible) pointerInside = false
    readonly property alias face: face
    signal clicked()

    implicitWidth: buttonWidth + hoverInset
    implicitHeight: buttonHeight + hoverInset
    width: implicitWidth
    height: implicitHeight
    activeFocusOnTab: true

    function press() { root.clicked() }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            root.press()
        } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Right
                   || event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            event.accepted = KeyNav.move(root, event.key)
        } else {
            event.accepted = false
        }
    }

    GlowRect {
        anchors.fill: face
        visible: root.glow
        radius: face.radius
        blur: root.glowSize
        spread: root.glowSize / 6
        color: Ui.accentGlow
    }

    Rectangle {
        id: face
        objectName: "face"
        anchors.fill: parent
        anchors.margins: root.hovered ? 0 : root.hoverInset
        radius: root.radius
        color: root.fillColor
        border.width: root.borderWidth
        border.color: root.hasBorder ? root.borderColor : "transparent"

        Behavior on anchors.margins { NumberAnimation { duration: 90 } }

        Grid {
            id: content
            columns: root.vertical ? 1 : 2
            rowSpacing: root.gap
            columnSpacing: root.gap
            horizontalItemAlignment: root.vertical ? Grid.AlignHCenter : Grid.AlignLeft
            verticalItemAlignment: Grid.AlignVCenter
            anchors.verticalCenter: parent.verticalCenter
            anchors.horizontalCenter: root.vertical ? parent.horizontalCenter : undefined
            anchors.left: root.vertical ? undefined : parent.left
            anchors.leftMargin: root.padding

            Image {
                id: picture
                width: root.iconWidth + (root.hovered ? 5 : 0)
                height: sourceSize.width > 0 ? width * sourceSize.height / sourceSize.width : width
                source: root.icon ? Ui.image(root.icon) : ""
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
                visible: root.icon !== ""
            }
            Text {
                id: text
                objectName: "label"
                text: root.label
                color: Ui.textColor
                font: root.labelFont
                maximumLineCount: root.labelLines
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                horizontalAlignment: root.vertical ? Text.AlignHCenter : Text.AlignLeft
                width: Math.min(implicitWidth, face.width - 2 * root.padding
                                - (root.vertical ? 0 : picture.width + root.gap))
            }
        }

        // Focus highlight of the keyboard button.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: face.radius + 3
            color: "transparent"
            border.width: 2
            border.color: Ui.focusRing
            visible: root.activeFocus
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: root.pointerInside = true
        onExited: root.pointerInside = false
        onPositionChanged: root.pointerInside = true
        onClicked: root.press()
    }
}
