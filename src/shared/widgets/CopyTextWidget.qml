import QtQuick
import Vantiro

// One centred line: an empty space, the text (aligned to the end) and a small
// copy button that puts the text on the clipboard and shows `noticeText` as a
// notice when it is not empty.
Item {
    id: root
    property string text
    property string noticeText
    property real spaceWidth: 0
    property font textFont: Ui.bodyLarge
    property color textColor: Ui.textColor
    property alias copyButton: copy

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    function copyNow() {
        App.copyToClipboard(root.text)
        if (root.noticeText !== "")
            DialogHost.showToast(root.noticeText, -1, -1)
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Item { width: root.spaceWidth; height: 1 }
        Text {
            text: root.text
            font: root.textFont
            color: root.textColor
            horizontalAlignment: Text.AlignRight
            anchors.verticalCenter: parent.verticalCenter
        }
        Item {
            id: copy
            objectName: "copyButton"
            width: 23
            height: 23
            anchors.verticalCenter: parent.verticalCenter
            activeFocusOnTab: true
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                    event.accepted = true
                    root.copyNow()
                } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Right
                           || event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                    event.accepted = KeyNav.move(copy, event.key)
                } else {
                    event.accepted = false
                }
            }
            // The copy symbol: two overlapping sheets, 15 across.
            Item {
                width: 15
                height: 15
                anchors.centerIn: parent
                opacity: copyMouse.containsMouse ? 1 : 0.8
                Rectangle { x: 4; y: 0; width: 11; height: 11; radius: 2; color: "transparent"; border.color: root.textColor; border.width: 1.5 }
                Rectangle { x: 0; y: 4; width: 11; height: 11; radius: 2; color: Ui.iconShade; border.color: root.textColor; border.width: 1.5 }
            }
            Rectangle {
                anchors.fill: parent
                radius: 4
                color: "transparent"
                border.width: 2
                border.color: Ui.focusRing
                visible: copy.activeFocus
            }
            MouseArea {
                id: copyMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.copyNow()
            }
        }
    }
}
