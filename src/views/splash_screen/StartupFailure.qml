import QtQuick
import QtQuick.Window
import Vantiro

// The one window shown when the program cannot start at all (its data folder
// cannot be used). It says why and offers Exit, by mouse or Enter/Space/Escape.
Window {
    id: window
    required property string message

    title: "Vantiro Player Pro"
    width: 720
    height: 300
    visible: true
    color: Ui.violet

    Column {
        anchors.centerIn: parent
        width: parent.width - 80
        spacing: 30

        Text {
            objectName: "failureMessage"
            width: parent.width
            text: window.message
            wrapMode: Text.Wrap
            color: Ui.textColor
            font.family: "Roboto"
            font.pixelSize: 18
        }

        Rectangle {
            id: exitButton
            objectName: "exitButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 200
            height: 44
            radius: 6
            color: activeFocus ? Ui.failureAccent : "transparent"
            border.color: Ui.failureAccent
            border.width: 2
            focus: true
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                        || event.key === Qt.Key_Space || event.key === Qt.Key_Escape) {
                    event.accepted = true
                    Qt.quit()
                }
            }
            Text {
                anchors.centerIn: parent
                text: Ui.getText("exit", "Exit")
                color: Ui.textColor
                font.family: "Roboto"
                font.pixelSize: 18
            }
            MouseArea {
                anchors.fill: parent
                onClicked: Qt.quit()
            }
        }
    }
}
