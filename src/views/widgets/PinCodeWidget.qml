import QtQuick
import Vantiro

// The body of the PIN question: the right PIN closes the dialog and then runs
// `action`; a wrong one empties the field and says so. Tries are unlimited.
FocusScope {
    id: root

    property var dialog                  // the frame, set by the dialog layer
    property var action: null            // run after the right PIN
    property alias field: pin

    function check() {
        if (Parental.checkLockCode(pin.text)) {
            const unlocked = root.action
            root.action = null               // one right PIN opens one thing, once
            if (root.dialog)
                root.dialog.close()
            if (typeof unlocked === "function")
                unlocked()
            return
        }
        pin.text = ""
        error.text = Ui.getText("wrong_pin", "Please enter the correct PIN")
        pin.input.forceActiveFocus()
    }

    Column {
        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        LockInputWidget {
            id: pin
            objectName: "pinInput"
            width: parent.width
            darkFill: true
            valid: true
            focus: true
            onAccepted: root.check()
        }
        Text {
            id: error
            objectName: "pinError"
            width: parent.width
            height: 20
            color: Ui.errorColor
            font: Ui.style(Ui.bodySmall, 13)
            horizontalAlignment: Text.AlignHCenter
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 20
            NormalBtn {
                objectName: "okButton"
                keyboard: true
                buttonWidth: 120
                buttonHeight: 40
                label: Ui.getText("ok", "OK").toUpperCase()
                onClicked: root.check()
            }
            NormalBtn {
                objectName: "cancelButton"
                keyboard: true
                buttonWidth: 120
                buttonHeight: 40
                fillColor: Ui.buttonFill
                label: Ui.getText("cancel", "Cancel").toUpperCase()
                onClicked: if (root.dialog) root.dialog.close()
            }
        }
    }

    // The field takes the keyboard once the dialog is on screen, unless the
    // keyboard is already in the dialog (the user may have moved on to OK).
    AfterLayoutMixin {
        onAfterFirstLayout: if (!root.activeFocus) pin.input.forceActiveFocus()
    }
}
