import QtQuick
import Vantiro

// The settings menu: sixteen entries in four columns, each opening its dialog
// (or the playlist screen), and the device's address and key below them.
BackgroundWidget {
    id: screen
    objectName: "settingScreen"
    focus: true

    property int screenKey: 0
    property alias controller: ctl
    readonly property bool large: Ui.isFullScreen

    SettingScreenController { id: ctl }

    function goBack() {
        if (screen.screenKey > 0)
            Navigator.close(screen.screenKey)
        else
            Navigator.pop()
    }

    Keys.onEscapePressed: (event) => {
        event.accepted = true
        screen.goBack()
    }
    Component.onCompleted: Qt.callLater(function() {
        const first = menu.itemAt(0)
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason)
    })

    Column {
        width: screen.width

        HeaderView {
            width: parent.width
            title: Ui.getText("settings", "Settings")
            bottomSpace: screen.large ? 50 : 30
            onBack: screen.goBack()
        }

        Grid {
            objectName: "settingMenu"
            anchors.horizontalCenter: parent.horizontalCenter
            columns: 4
            spacing: screen.large ? 20 : 12
            Repeater {
                id: menu
                model: ctl.entries
                IconBtn {
                    required property int index
                    required property var modelData
                    objectName: "settingEntry" + index
                    // Wide enough, with three lines, for every title of every
                    // interface language to read whole (long French titles
                    // would otherwise be cut to identical beginnings).
                    buttonWidth: screen.large ? 330 : 280
                    buttonHeight: screen.large ? 90 : 80
                    labelLines: 3
                    vertical: false
                    hoverInset: 6
                    gap: 14
                    padding: 18
                    iconWidth: 30
                    radius: 12
                    fillColor: Ui.buttonFill
                    hasBorder: true
                    borderColor: Ui.buttonBorder
                    borderWidth: 1
                    icon: modelData.icon
                    label: modelData.title
                    labelFont: Ui.style(Ui.titleLarge, 16)
                    onClicked: {
                        const at = index
                        if (ctl.asksPin(at))
                            Parental.showLockAlert(function() { ctl.onClick(at) })
                        else
                            ctl.onClick(at)
                    }
                }
            }
        }

        Item { width: 1; height: screen.large ? 50 : 30 }
        Text {
            objectName: "macLine"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Ui.getText("mac_address", "Mac Address") + ": " + App.macAddress
            color: Ui.textColor
            font: Ui.style(Ui.titleLarge, 18)
        }
        Item { width: 1; height: 10 }
        Text {
            objectName: "keyLine"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Ui.getText("device_key", "Device Key") + ": " + App.deviceKey
            color: Ui.textColor
            font: Ui.style(Ui.titleLarge, 18)
        }
    }
}
