import QtQuick
import QtQuick.Controls.Basic
import Vantiro

// The body shared by the settings' list dialogs: a scrolling column of check
// rows and, at the bottom right, OK, an optional bulk button and Cancel.
// The dialog using it says which rows are checked and what each button does.
FocusScope {
    id: root

    property var dialog                  // the frame, set by the dialog layer
    property var rows: []                // [{title, ...}]
    property var isChecked: function(index) { return false }
    property color checkedBorderColor: "transparent"
    property string bulkLabel            // "" = no bulk button
    property alias list: list
    signal tapped(int index)
    signal okPressed()
    signal bulkPressed()

    function close() {
        if (root.dialog)
            root.dialog.close()
        else
            DialogHost.closeDialog()
    }
    // Scrolls (300 ms) so that `row` stands at the top.
    function scrollToRow(row) {
        scroll.to = Math.min(row * 50, Math.max(0, list.contentHeight - list.height))
        scroll.start()
    }

    ListView {
        id: list
        objectName: "rowList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: buttons.top
        anchors.bottomMargin: 10
        clip: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: true
        // The list itself may hold the focus (no row focused yet): Down still
        // walks the rows and then reaches OK.
        Keys.onDownPressed: {
            if (currentIndex >= count - 1)
                okButton.forceActiveFocus()
            else
                incrementCurrentIndex()
        }
        ScrollBar.vertical: ListScrollBar {}
        RowWheel { rowHeight: 50 }
        model: root.rows
        delegate: CheckItem {
            required property int index
            required property var modelData
            objectName: "row" + index
            width: ListView.view.width
            title: modelData.title
            checked: root.isChecked(index)
            checkedBorderColor: root.checkedBorderColor
            focus: ListView.isCurrentItem
            onTap: {
                ListView.view.currentIndex = index
                root.tapped(index)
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
            id: scroll
            target: list
            property: "contentY"
            duration: 300
            easing.type: Easing.InOutCubic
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
            keyboard: true
            buttonWidth: 150
            buttonHeight: 36
            label: Ui.getText("ok", "OK").toUpperCase()
            Keys.onUpPressed: list.forceActiveFocus()
            onClicked: root.okPressed()
        }
        NormalBtn {
            objectName: "bulkButton"
            visible: root.bulkLabel !== ""
            keyboard: true
            buttonWidth: 170
            buttonHeight: 36
            fillColor: Ui.buttonFill
            label: root.bulkLabel
            Keys.onUpPressed: list.forceActiveFocus()
            onClicked: root.bulkPressed()
        }
        NormalBtn {
            objectName: "cancelButton"
            keyboard: true
            buttonWidth: 150
            buttonHeight: 36
            fillColor: Ui.buttonFill
            label: Ui.getText("cancel", "Cancel").toUpperCase()
            Keys.onUpPressed: list.forceActiveFocus()
            onClicked: root.close()
        }
    }
}
