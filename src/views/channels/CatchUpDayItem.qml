import QtQuick
import Vantiro

// One day of the catch-up guide: the weekday above the date; the date is
// amber on the highlighted day.
FocusScope {
    id: root

    property string weekday
    property string date
    property bool selected: false
    readonly property bool hovered: mouse.containsMouse
    signal select()

    height: 60
    activeFocusOnTab: false
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            root.select()
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: 4
        color: root.hovered ? Ui.buttonFill : "transparent"
        border.width: root.activeFocus ? 1 : 0
        border.color: Ui.focusRing
        Column {
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 15
            Text {
                text: root.weekday
                color: Ui.textColor
                font: Ui.style(Ui.bodyLarge, 16)
            }
            Text {
                objectName: "dayDate"
                text: root.date
                color: root.selected ? Ui.amber : Ui.textColor
                font: Ui.style(Ui.bodyMedium, 14)
            }
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.select()
    }
}
