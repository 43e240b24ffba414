import QtQuick
import Vantiro

// One season row: "Season 2", amber on a light field when selected.
Rectangle {
    id: root
    property string seasonNumber
    property bool selected: false
    signal select()

    height: 60
    radius: 6
    color: selected ? Ui.rowFillSelected : (mouse.containsMouse ? Ui.rowFill : "transparent")

    Text {
        anchors.fill: parent
        anchors.leftMargin: 16
        verticalAlignment: Text.AlignVCenter
        text: Ui.getText("season", "Season") + " " + root.seasonNumber
        color: root.selected ? Ui.amber : Ui.textColor
        font: Ui.style(Ui.titleMedium, 20)
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.select()
    }
}
