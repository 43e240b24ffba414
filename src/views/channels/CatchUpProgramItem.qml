import QtQuick
import Vantiro

// One programme of the chosen day: start time, a red "Live" badge for the
// programme running now or a clock when it can be played back, the title;
// the highlighted one is framed and shows its description.
Item {
    id: root

    property string title
    property string description
    property string startTimestamp
    property bool hasArchive: false
    property bool selected: false
    property bool live: false
    signal select()

    readonly property string descriptionText: PlayerControls.decodeTitle(root.description)
    height: selected ? 110 : 50

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: 4
        color: mouse.containsMouse ? Ui.buttonFill : Ui.rowFill
        border.width: root.selected ? 1 : 0
        border.color: Ui.amber
    }
    Row {
        id: line
        x: 10
        y: 13
        spacing: 8
        Text {
            objectName: "startTime"
            width: 80
            text: PlayerControls.clockText(Number(root.startTimestamp) * 1000)
            color: Ui.textColor
            font: Ui.style(Ui.bodyMedium, 15)
        }
        Rectangle {
            objectName: "liveBadge"
            visible: root.live
            width: 36
            height: 18
            radius: 3
            color: Ui.liveBadge
            anchors.verticalCenter: parent.verticalCenter
            Text {
                anchors.centerIn: parent
                text: Ui.getText("live", "Live")
                color: Ui.textColor
                font: Ui.style(Ui.bodySmall, 11)
            }
        }
        Image {
            objectName: "archiveMark"
            visible: !root.live && root.hasArchive
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            fillMode: Image.PreserveAspectFit
            source: Ui.image("timmer.png")
        }
        Text {
            objectName: "programTitle"
            width: root.width - 80 - 36 - 40
            text: PlayerControls.decodeTitle(root.title)
            color: Ui.textColor
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Ui.style(Ui.bodyMedium, 15)
        }
    }
    Text {
        objectName: "programDescription"
        visible: root.selected && root.descriptionText !== ""
        anchors.top: line.bottom
        anchors.topMargin: 6
        x: 98
        width: root.width - 110
        text: root.descriptionText
        color: Ui.dimTextColor
        wrapMode: Text.WordWrap
        maximumLineCount: 3
        elide: Text.ElideRight
        font: Ui.style(Ui.bodySmall, 13)
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.select()
    }
}
