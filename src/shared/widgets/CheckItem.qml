import QtQuick
import Vantiro

// A selectable row of the choice and list dialogs: the title and, at the right,
// a check box (filled blue when checked, a white outline otherwise). A click or
// Enter/Space on the focused row emits tap().
Item {
    id: root

    property string title
    property bool checked: false
    property color checkedBorderColor: "transparent"
    readonly property bool hovered: mouse.containsMouse
    signal tap()

    implicitWidth: 300
    implicitHeight: 50
    height: 50
    activeFocusOnTab: true

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            root.tap()
        } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            event.accepted = KeyNav.move(root, event.key)
        } else {
            event.accepted = false
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: root.hovered ? Ui.rowFillHover : Ui.faintFill
        border.width: root.checked ? 1 : 0
        border.color: root.checkedBorderColor
    }
    Text {
        anchors.left: parent.left
        anchors.leftMargin: 15
        anchors.right: box.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        color: Ui.textColor
        font: Ui.bodyLarge
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Rectangle {
        id: box
        objectName: "checkBox"
        width: 20
        height: 20
        radius: 3
        anchors.right: parent.right
        anchors.rightMargin: 15
        anchors.verticalCenter: parent.verticalCenter
        color: root.checked ? Ui.checkedColor : "transparent"
        border.width: root.checked ? 0 : 2
        border.color: Ui.textColor
        Text {
            anchors.centerIn: parent
            text: "\u2713"
            color: Ui.textColor
            font.pixelSize: 15
            font.bold: true
            visible: root.checked
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 4
        color: "transparent"
        border.width: 2
        border.color: Ui.focusRing
        visible: root.activeFocus
        opacity: 0.8
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tap()
    }
}
