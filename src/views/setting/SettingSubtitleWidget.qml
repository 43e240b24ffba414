import QtQuick
import Vantiro

// The subtitle style: on/off, size, text colour and background colour. There
// is no OK: each change is stored at once and read by the next playback.
FocusScope {
    id: root
    objectName: "settingSubtitleWidget"

    property var dialog                  // the frame, set by the dialog layer
    property alias sizeController: size

    SettingSubtitleController { id: size }

    function openPicker(background) {
        DialogHost.showAlertDialog({
            title: "",
            titleRule: false,
            width: 400,
            height: 390,
            padding: [15, 0, 15, 15],
            content: pickerComponent,
            contentProps: { background: background }
        })
    }
    Component {
        id: pickerComponent
        ColorPickerWidget {
            property bool background: false
            color: background ? Settings.subtitleBackgroundColor : Settings.subtitleColor
            onPicked: (picked) => {
                if (background)
                    Settings.subtitleBackgroundColor = picked
                else
                    Settings.subtitleColor = picked
            }
        }
    }

    Column {
        width: parent.width
        spacing: 12

        SubtitleRow {
            icon: "subtitle.png"
            label: Ui.getText("enable_subtitles", "Enable Subtitle")
            Rectangle {
                id: toggle
                objectName: "subtitleSwitch"
                readonly property bool on: Settings.subtitleEnabled
                width: 50
                height: 26
                radius: 13
                color: on ? Ui.checkedColor : Ui.switchOff
                activeFocusOnTab: true
                focus: true
                border.width: activeFocus ? 2 : 0
                border.color: Ui.focusRing
                Rectangle {
                    x: toggle.on ? toggle.width - width - 3 : 3
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    radius: 10
                    color: Ui.textColor
                }
                Keys.onSpacePressed: Settings.subtitleEnabled = !toggle.on
                Keys.onReturnPressed: Settings.subtitleEnabled = !toggle.on
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: Settings.subtitleEnabled = !toggle.on
                }
            }
        }
        SubtitleRow {
            icon: "subtitle_size.png"
            label: Ui.getText("subtitel_size", "Subtitle Size")
            Row {
                spacing: 10
                NormalBtn {
                    objectName: "sizeDown"
                    keyboard: true
                    buttonWidth: 36
                    buttonHeight: 30
                    label: "-"
                    onClicked: size.decrease()
                }
                Text {
                    objectName: "sizeLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 60
                    horizontalAlignment: Text.AlignHCenter
                    text: Math.round(size.size) + "px"
                    color: Ui.textColor
                    font: Ui.bodyLarge
                }
                NormalBtn {
                    objectName: "sizeUp"
                    keyboard: true
                    buttonWidth: 36
                    buttonHeight: 30
                    label: "+"
                    onClicked: size.increase()
                }
            }
        }
        SubtitleRow {
            icon: "subtitle_color.png"
            label: Ui.getText("subtitel_color", "Subetitle Color")
            ColorButton {
                objectName: "textColorButton"
                color: Settings.subtitleColor
                onPressed: root.openPicker(false)
            }
        }
        SubtitleRow {
            icon: "subtitle_background.png"
            label: Ui.getText("subtitel_background", "Subetitle Backgound")
            ColorButton {
                objectName: "backgroundColorButton"
                color: Settings.subtitleBackgroundColor
                onPressed: root.openPicker(true)
            }
        }
    }

    // One row: a white picture, the label, and the control at the right end.
    component SubtitleRow: Item {
        id: line
        property string icon
        property string label
        default property alias control: holder.data
        width: parent ? parent.width : 0
        height: 50
        Image {
            id: picture
            anchors.verticalCenter: parent.verticalCenter
            width: 26
            height: 26
            source: Ui.image(line.icon)
            fillMode: Image.PreserveAspectFit
        }
        Text {
            anchors.left: picture.right
            anchors.leftMargin: 15
            anchors.verticalCenter: parent.verticalCenter
            text: line.label
            color: Ui.textColor
            font: Ui.bodyLarge
        }
        Item {
            id: holder
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
    // A button filled with a colour, over a checkerboard so opacity shows.
    component ColorButton: Rectangle {
        id: swatch
        signal pressed()
        width: 80
        height: 30
        radius: 4
        border.width: activeFocus ? 2 : 1
        border.color: activeFocus ? Ui.focusRing : Ui.outline
        activeFocusOnTab: true
        Keys.onSpacePressed: swatch.pressed()
        Keys.onReturnPressed: swatch.pressed()
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: swatch.pressed()
        }
    }
}
