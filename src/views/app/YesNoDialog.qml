import QtQuick
import Vantiro

// The yes/no question, 600 x 220. YES closes the dialog first and then answers;
// NO, Escape and a click outside answer no.
ModalLayer {
    id: question
    objectName: "yesNoDialog"
    property int answerId: 0
    property string title
    property string message
    box: panel

    onDismissed: DialogHost.answerYesNo(answerId, false)

    function answer(yes) {
        if (isClosed)
            return
        close()
        DialogHost.answerYesNo(answerId, yes)
    }

    Rectangle {
        id: panel
        objectName: "dialogBox"
        width: 600
        height: 220
        anchors.centerIn: parent
        radius: 8
        color: Ui.panel
        border.width: 1.5
        border.color: Ui.panelBorder

        Column {
            anchors.centerIn: parent
            width: parent.width - 40
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: question.title
                color: Ui.textColor
                font: Ui.headlineLarge
                elide: Text.ElideRight
            }
            Item { width: 1; height: 20 }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: question.message
                color: Ui.textColor
                font: Ui.bodyLarge
                wrapMode: Text.WordWrap
            }
            Item { width: 1; height: 40 }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 90 // the faces stand 100 apart
                NormalBtn {
                    objectName: "yesButton"
                    buttonWidth: 150
                    buttonHeight: 40
                    label: Ui.getText("yes", "YES")
                    onClicked: question.answer(true)
                }
                NormalBtn {
                    objectName: "noButton"
                    buttonWidth: 150
                    buttonHeight: 40
                    label: Ui.getText("no", "NO")
                    onClicked: question.answer(false)
                }
            }
        }
    }
}
