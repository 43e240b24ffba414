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
    height: 320
    minimumWidth: 480
    minimumHeight: 260
    visible: true
    color: Ui.violet

    function leave() { Qt.quit() }

    Column {
        anchors.centerIn: parent
        width: parent.width - 80
        spacing: 24

        Text {
            objectName: "failureTitle"
            width: parent.width
            text: Ui.getText("cannot_start", "Vantiro Player Pro cannot start")
            wrapMode: Text.Wrap
            color: Ui.textColor
            font: Ui.style(Ui.headlineSmall, 22)
        }

        Text {
            objectName: "failureMessage"
            width: parent.width
            text: window.message
            wrapMode: Text.Wrap
            color: Ui.textColor
            font: Ui.bodyLarge
        }

        NormalBtn {
            id: exitButton
            objectName: "exitButton"
            anchors.horizontalCenter: parent.horizontalCenter
            label: Ui.getText("exit", "Exit")
            buttonWidth: 200
            buttonHeight: 44
            fillColor: Ui.failureAccent
            keyboard: true
            focus: true
            Keys.onEscapePressed: window.leave()
            onClicked: window.leave()
        }
    }
}
