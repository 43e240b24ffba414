import QtQuick
import Vantiro

// Shows the order in force and, when pressed, offers the five orders in a
// list below it; choosing one calls `changed` with its position.
FocusScope {
    id: root
    objectName: "orderByBtn"

    property int currentIndex: 0
    property var labels: []
    property bool open: false
    signal changed(int index)

    width: 200
    height: 36
    z: open ? 10 : 0
    activeFocusOnTab: true

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            if (root.open)
                root.choose(menu.currentIndex)
            else
                root.open = true
        } else if (root.open && (event.key === Qt.Key_Up || event.key === Qt.Key_Down)) {
            event.accepted = true
            menu.currentIndex = Math.max(0, Math.min(root.labels.length - 1,
                                                     menu.currentIndex + (event.key === Qt.Key_Down ? 1 : -1)))
        } else if (root.open && event.key === Qt.Key_Escape) {
            event.accepted = true
            root.open = false
        }
    }
    function choose(index) {
        root.open = false
        root.changed(index)
    }
    onOpenChanged: if (open) menu.currentIndex = currentIndex

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Ui.buttonFill
        border.width: root.activeFocus ? 2 : 0
        border.color: Ui.focusRing
        Image {
            id: sortIcon
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            height: 18
            width: 18
            source: Ui.image("sort.png")
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
        Text {
            objectName: "orderLabel"
            anchors.left: sortIcon.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: root.labels.length > root.currentIndex ? root.labels[root.currentIndex] : ""
            color: Ui.textColor
            font: Ui.style(Ui.bodyMedium, 15)
            elide: Text.ElideRight
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.open = !root.open
        }
    }
    Rectangle {
        objectName: "orderMenu"
        visible: root.open
        y: root.height + 2
        width: root.width
        height: menu.contentHeight
        radius: 6
        color: Ui.panel
        border.width: 1
        border.color: Ui.panelBorder
        ListView {
            id: menu
            anchors.fill: parent
            interactive: false
            model: root.labels
            delegate: Rectangle {
                id: entry
                required property int index
                required property string modelData
                objectName: "orderEntry" + index
                width: menu.width
                height: 34
                color: menu.currentIndex === index || hover.containsMouse ? Ui.buttonFill : "transparent"
                Text {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData
                    color: entry.index === root.currentIndex ? Ui.amber : Ui.textColor
                    font: Ui.style(Ui.bodyMedium, 15)
                }
                MouseArea {
                    id: hover
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: root.choose(entry.index)
                }
            }
        }
    }
}
