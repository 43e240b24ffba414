import QtQuick
import Vantiro

// Content of the track-choice dialog: one check row per offered track, then OK
// and Cancel. Choosing a row only marks it; OK closes the dialog and runs
// `action` with the marked row's index; Cancel closes and changes nothing.
FocusScope {
    id: root
    objectName: "setSubtitleWidget"

    property var dialog                 // set by the dialog frame
    property var tracks: []             // [{id, label}]
    property int preselected: -1
    property var action                 // function(index)
    property int selectedIndex: preselected

    function close() {
        if (root.dialog)
            root.dialog.close()
        else
            DialogHost.closeDialog()
    }
    function confirm() {
        const index = root.selectedIndex
        const run = root.action
        root.close()
        if (index >= 0 && index < root.tracks.length && typeof run === "function")
            run(index)
    }

    Keys.onEscapePressed: root.close()

    ListView {
        id: list
        objectName: "trackList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: buttons.top
        anchors.bottomMargin: 10
        clip: true
        focus: true
        spacing: 0
        model: root.tracks
        currentIndex: Math.max(0, root.preselected)
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: true
        delegate: CheckItem {
            required property int index
            required property var modelData
            width: ListView.view.width
            title: modelData.label
            checked: index === root.selectedIndex
            focus: ListView.isCurrentItem
            onTap: {
                ListView.view.currentIndex = index
                root.selectedIndex = index
            }
            Keys.onUpPressed: ListView.view.decrementCurrentIndex()
            Keys.onDownPressed: {
                if (ListView.view.currentIndex === ListView.view.count - 1)
                    okButton.forceActiveFocus()
                else
                    ListView.view.incrementCurrentIndex()
            }
        }
        NumberAnimation {
            id: scrollAnimation
            target: list
            property: "contentY"
            duration: 300
            easing.type: Easing.InOutCubic
        }
    }

    AfterLayoutMixin {
        onAfterFirstLayout: {
            if (root.preselected > 7) {
                const top = root.preselected - 3
                scrollAnimation.to = Math.min(top * 50, Math.max(0, list.contentHeight - list.height))
                scrollAnimation.start()
            }
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 10
        NormalBtn {
            id: okButton
            objectName: "okButton"
            buttonWidth: 100
            buttonHeight: 36
            label: Ui.getText("ok", "OK").toUpperCase()
            activeFocusOnTab: true
            Keys.onReturnPressed: root.confirm()
            Keys.onEnterPressed: root.confirm()
            Keys.onUpPressed: list.forceActiveFocus()
            onClicked: root.confirm()
        }
        NormalBtn {
            objectName: "cancelButton"
            buttonWidth: 100
            buttonHeight: 36
            fillColor: Ui.buttonFill
            label: Ui.getText("cancel", "Cancel").toUpperCase()
            onClicked: root.close()
        }
    }
}
