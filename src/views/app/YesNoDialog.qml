import QtQuick
import Vantiro

// The yes/no question, 600 x 220. YES closes the dialog first and then answers;
// NO, Escape and a click outside answer no. Both buttons take the keyboard
// focus (Left/Right, Tab) and Enter presses the focused one; the focus starts
// on the answer that loses nothing.
ModalLayer {
    id: question
    objectName: "yesNoDialog"
    property int answerId: 0
    property string title
    property string message
    property bool yesIsSafe: false
    readonly property Item yesButton: yesBtn
    readonly property Item noButton: noBtn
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
        // Nothing of a dialog draws outside its frame (the layout check
        // then reports content that does not fit).
        clip: true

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
                    id: yesBtn
                    objectName: "yesButton"
                    keyboard: true
                    focus: question.yesIsSafe
                    KeyNavigation.right: noBtn
                    KeyNavigation.tab: noBtn
                    KeyNavigation.backtab: noBtn
                    buttonWidth: 150
                    buttonHeight: 40
                    label: Ui.getText("yes", "YES")
                    onClicked: question.answer(true)
                }
                NormalBtn {
                    id: noBtn
                    objectName: "noButton"
                    keyboard: true
                    focus: !question.yesIsSafe
                    KeyNavigation.left: yesBtn
                    KeyNavigation.tab: yesBtn
                    KeyNavigation.backtab: yesBtn
                    buttonWidth: 150
                    buttonHeight: 40
                    label: Ui.getText("no", "NO")
                    onClicked: question.answer(false)
                }
            }
        }
    }
}
