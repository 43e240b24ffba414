import QtQuick
import Vantiro

// The back arrow (25 wide), with an optional text after it; pressing it runs
// the screen's back action. A keyboard button.
Item {
    id: root
    property string label            // "" = the arrow alone
    readonly property bool hovered: mouse.containsMouse
    signal clicked()

    implicitWidth: label === "" ? 35 : 35 + labelText.implicitWidth + 10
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
        id: arrow
        x: 5
        anchors.verticalCenter: parent.verticalCenter
        width: 25
        height: sourceSize.width > 0 ? 25 * sourceSize.height / sourceSize.width : 25
        source: Ui.image("back_icon.png")
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        opacity: root.hovered ? 1.0 : 0.85
    }
    Text {
        id: labelText
        objectName: "backLabel"
        visible: root.label !== ""
        x: 35
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        color: Ui.textColor
        font: Ui.style(Ui.bodyLarge, 17)
        opacity: root.hovered ? 1.0 : 0.85
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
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
