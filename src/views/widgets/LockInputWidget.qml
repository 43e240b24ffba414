import QtQuick
import Vantiro

// One PIN field, 45 high: up to four characters shown as "•", centred. Enter
// leaves the field and runs `action` (when given) with the text.
FocusScope {
    id: root

    property alias text: input.text
    property alias input: input
    property bool darkFill: true
    property bool valid: true
    property var action: null            // function(text)
    signal accepted(string text)

    implicitWidth: 300
    implicitHeight: 45
    height: implicitHeight

    Rectangle {
        id: box
        objectName: "box"
        anchors.fill: parent
        radius: 6
        color: root.darkFill ? Ui.inputFill : Ui.lightInputFill
        border.width: input.activeFocus ? 2 : 1
        border.color: root.valid ? Ui.textColor : Ui.errorColor
    }
    Text {
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: "****"
        color: Ui.dimTextColor
        font: input.font
        visible: input.text.length === 0
    }
    TextInput {
        id: input
        objectName: "pinField"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        color: Ui.textColor
        selectionColor: Ui.accent
        font: Qt.font({ family: Ui.family, pixelSize: 24, weight: Font.Bold, letterSpacing: 8 })
        maximumLength: 4
        echoMode: TextInput.Password
        passwordCharacter: "\u2022"
        inputMethodHints: Qt.ImhPreferNumbers | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        clip: true
        focus: true
        activeFocusOnTab: true
        Keys.onReturnPressed: (event) => root.finish(event)
        Keys.onEnterPressed: (event) => root.finish(event)
        Keys.onUpPressed: (event) => { event.accepted = KeyNav.move(input, Qt.Key_Up) }
        Keys.onDownPressed: (event) => { event.accepted = KeyNav.move(input, Qt.Key_Down) }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.IBeamCursor
        onPressed: (mouse) => { input.forceActiveFocus(); mouse.accepted = false }
    }

    function finish(event) {
        event.accepted = true
        input.focus = false
        const entered = input.text
        root.accepted(entered)
        if (typeof root.action === "function")
            root.action(entered)
    }
}
