import QtQuick
import Vantiro

// A tab-like text button, 90 wide with 10 of space left and right; its label is
// amber while it stands for the current choice. A keyboard button.
Item {
    id: root

    property string label
    property bool current: false
    readonly property bool hovered: mouse.containsMouse
    signal clicked()

    implicitWidth: 110
    implicitHeight: 40
    width: implicitWidth
    height: implicitHeight
    activeFocusOnTab: true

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

    Text {
        id: text
        objectName: "label"
        x: 10
        width: 90
        height: parent.height
        text: root.label
        color: root.current ? Ui.amber : Ui.textColor
        font: Ui.style(Ui.titleLarge, root.hovered ? 20 : 18)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    Rectangle {
        anchors.fill: text
        anchors.margins: -2
        radius: 4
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
