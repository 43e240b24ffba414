import QtQuick
import Vantiro

// A labelled one-line input: the label above a 40-high box, 10 apart. The box
// has a red border while `invalid`; Enter only leaves the input.
Item {
    id: root

    property string label
    property string hint
    property alias text: input.text
    property bool invalid: false
    property bool masked: false
    property alias input: input
    signal textEdited(string text)
    signal accepted()

    implicitWidth: 300
    implicitHeight: labelText.implicitHeight + 10 + 40
    height: implicitHeight

    Text {
        id: labelText
        text: root.label
        color: Ui.textColor
        font: Ui.bodyLarge
    }
    Rectangle {
        id: box
        objectName: "box"
        y: labelText.implicitHeight + 10
        width: root.width
        height: 40
        radius: 6
        color: Ui.inputFill
        border.width: root.invalid ? 1 : 0
        border.color: Ui.errorColor

        Text {
            anchors.fill: input
            verticalAlignment: Text.AlignVCenter
            text: root.hint
            color: Ui.outline
            font: Ui.bodyLarge
            visible: input.text.length === 0
            elide: Text.ElideRight
        }
        TextInput {
            id: input
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            verticalAlignment: TextInput.AlignVCenter
            color: Ui.textColor
            selectionColor: Ui.accent
            font: Ui.bodyLarge
            clip: true
            activeFocusOnTab: true
            echoMode: root.masked ? TextInput.Password : TextInput.Normal
            passwordCharacter: "\u2022"
            onTextEdited: root.textEdited(text)
            Keys.onReturnPressed: (event) => root.leave(event)
            Keys.onEnterPressed: (event) => root.leave(event)
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -2
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: Ui.outline
            visible: input.activeFocus && !root.invalid
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.IBeamCursor
            onPressed: (mouse) => { input.forceActiveFocus(); mouse.accepted = false }
        }
    }

    function leave(event) {
        event.accepted = true
        input.focus = false
        root.accepted()
    }
}
