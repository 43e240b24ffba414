import QtQuick
import Vantiro

// The back arrow (25 wide); pressing it runs the screen's back action. A keyboard button.
Item {
    id: root
    readonly property bool hovered: mouse.containsMouse
    signal clicked()

    implicitWidth: 35
    implicitHeight: 35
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

    Image {
        anchors.centerIn: parent
        width: 25
        height: sourceSize.width > 0 ? 25 * sourceSize.height / sourceSize.width : 25
        source: Ui.image("back_icon.png")
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        opacity: root.hovered ? 1.0 : 0.85
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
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
