import QtQuick
import Vantiro

// The PIN change: current PIN, new PIN and its confirmation. OK checks them
// in order and frames the first problem red (with a notice); Cancel closes.
FocusScope {
    id: root
    objectName: "settingLockWidget"

    property var dialog                  // the frame, set by the dialog layer
    property alias controller: ctl

    SettingLockController { id: ctl }

    function close() {
        if (root.dialog)
            root.dialog.close()
        else
            DialogHost.closeDialog()
    }
    function submit() {
        if (ctl.submit(current.text, fresh.text, confirm.text)) {
            current.text = ""
            fresh.text = ""
            confirm.text = ""
            root.close()
        }
    }

    Column {
        width: parent.width
        spacing: 8

        Text { objectName: "currentPinLabel"; text: Ui.getText("current_pin", "Current PIN"); color: Ui.textColor; font: Ui.bodyLarge }
        LockInputWidget {
            id: current
            objectName: "currentPin"
            width: parent.width
            darkFill: false
            valid: ctl.currentValid
            focus: true
            KeyNavigation.tab: fresh.input
        }
        Item { width: 1; height: 6 }
        Text { objectName: "newPinLabel"; text: Ui.getText("new_pin", "New PIN"); color: Ui.textColor; font: Ui.bodyLarge }
        LockInputWidget {
            id: fresh
            objectName: "newPin"
            width: parent.width
            darkFill: false
            valid: ctl.newValid
            KeyNavigation.tab: confirm.input
        }
        Item { width: 1; height: 6 }
        Text { objectName: "confirmPinLabel"; text: Ui.getText("confirm_pin", "Confirm PIN"); color: Ui.textColor; font: Ui.bodyLarge }
        LockInputWidget {
            id: confirm
            objectName: "confirmPin"
            width: parent.width
            darkFill: false
            valid: ctl.confirmValid
            action: function(text) { root.submit() }
        }
        Item { width: 1; height: 6 }
        CheckItem {
            id: hideAdult
            objectName: "hideAdultCheck"
            width: parent.width
            title: Ui.getText("hide_adult_until_pin", "Hide adult titles until the PIN is entered")
            checked: Parental.hideAdultUntilPin
            onTap: Parental.hideAdultUntilPin = !Parental.hideAdultUntilPin
        }
        Item { width: 1; height: 8 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 20
            NormalBtn {
                objectName: "okButton"
                keyboard: true
                buttonWidth: 120
                buttonHeight: 40
                label: Ui.getText("ok", "OK").toUpperCase()
                onClicked: root.submit()
            }
            NormalBtn {
                objectName: "cancelButton"
                keyboard: true
                buttonWidth: 120
                buttonHeight: 40
                fillColor: Ui.buttonFill
                label: Ui.getText("cancel", "Cancel").toUpperCase()
                onClicked: root.close()
            }
        }
    }

    AfterLayoutMixin {
        onAfterFirstLayout: current.input.forceActiveFocus()
    }
}
