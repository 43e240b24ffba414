import QtQuick
import Vantiro

// The one-line search field of the section bar and of the search screen.
// Every change of the text goes at once to the state holder: for the kind
// "episod" to the episodes state, otherwise to the content state as its
// browsing text (`primary`) or the search screen's text.
FocusScope {
    id: root
    objectName: "searchView"

    property string kind: "none"
    property bool primary: false
    property bool iconFirst: primary
    property real fieldHeight: primary ? 40 : 50
    property real topInset: primary ? 3 : 10
    property real iconSize: primary ? 23 : 30
    property alias text: input.text
    property alias input: input
    // Enter was pressed: the field gave the focus away.
    signal finished()

    implicitWidth: 400
    implicitHeight: fieldHeight
    width: implicitWidth
    height: implicitHeight
    activeFocusOnTab: true

    readonly property var holder: kind === "episod" ? App.bloc("EpisodsBloc") : App.bloc("ContentBloc")

    function send(value) {
        if (!holder)
            return
        if (kind === "episod")
            holder.searchTitle(value)
        else
            holder.searchTitle(primary, value)
    }
    function currentText() {
        if (!holder)
            return ""
        return kind === "episod" || primary ? holder.searchText : holder.secondSearchText
    }

    Component.onCompleted: input.text = currentText()
    // A text cleared or set elsewhere (leaving a screen, a cast search) shows here.
    Connections {
        target: root.holder
        ignoreUnknownSignals: true
        function onSearchTextChanged() { root.follow() }
        function onSecondSearchTextChanged() { root.follow() }
    }
    // While the user types here, states carrying older texts still arrive:
    // they must not overwrite what is being typed.
    function follow() {
        const value = currentText()
        if (value !== input.text && !input.focus)
            input.text = value
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Ui.buttonFill
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? Ui.focusRing : Ui.softOutline
    }
    Row {
        anchors.fill: parent
        anchors.leftMargin: root.height / 2
        anchors.rightMargin: root.height / 2
        spacing: 8
        layoutDirection: root.iconFirst ? Qt.LeftToRight : Qt.RightToLeft

        // A magnifier drawn with two shapes.
        Item {
            id: icon
            objectName: "searchIcon"
            width: root.iconSize
            height: root.iconSize
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                x: 0
                y: 0
                width: parent.width * 0.7
                height: width
                radius: width / 2
                color: "transparent"
                border.width: Math.max(2, parent.width / 10)
                border.color: Ui.dimTextColor
            }
            Rectangle {
                x: parent.width * 0.55
                y: parent.width * 0.72
                width: parent.width * 0.45
                height: Math.max(2, parent.width / 9)
                rotation: 45
                transformOrigin: Item.Left
                color: Ui.dimTextColor
            }
        }
        Item {
            width: parent.width - icon.width - parent.spacing
            height: parent.height
            Text {
                anchors.fill: parent
                anchors.topMargin: root.topInset
                verticalAlignment: Text.AlignVCenter
                text: Ui.getText("search", "Search") + "..."
                color: Ui.outline
                font: Ui.bodyLarge
                visible: input.text.length === 0
                elide: Text.ElideRight
            }
            TextInput {
                id: input
                objectName: "searchInput"
                anchors.fill: parent
                anchors.topMargin: root.topInset
                verticalAlignment: TextInput.AlignVCenter
                color: Ui.textColor
                selectionColor: Ui.accent
                font: Ui.bodyLarge
                clip: true
                focus: true
                onTextEdited: root.send(text)
                onAccepted: {
                    input.focus = false
                    root.finished()
                }
            }
        }
    }
}
