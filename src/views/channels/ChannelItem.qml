import QtQuick
import Vantiro

// One channel row: its number (the same in every order and filter), the logo, a clock when
// the channel keeps an archive, the title with the programme on now under it
// (when the guide knows it) and a star when it is a favourite.
Item {
    id: root

    property int number: 0
    property string title
    property string nowPlaying
    property string icon
    property bool tvArchive: false
    property bool liked: false
    property bool selected: false
    // Where the keys are: drawn apart from `selected` (the chosen entry).
    property bool marked: false
    readonly property bool hovered: mouse.containsMouse
    signal select()

    implicitHeight: hovered ? 60 : 55
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: 4
        color: root.hovered ? Ui.rowFillSelected : Ui.rowFill
        border.width: root.selected ? 1 : 0
        border.color: Ui.amber

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.right: star.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            Text {
                objectName: "number"
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                text: root.number
                color: Ui.textColor
                font: Ui.style(Ui.bodyMedium, root.hovered ? 15 : 14)
            }
            Image {
                id: logo
                anchors.verticalCenter: parent.verticalCenter
                width: 25
                height: 20
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                source: root.icon !== "" ? root.icon : Ui.image("logo.png")
                onStatusChanged: if (status === Image.Error) source = Ui.image("logo.png")
                Image {
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectFit
                    source: Ui.image("logo.png")
                    visible: logo.status !== Image.Ready
                }
            }
            Image {
                objectName: "archiveMark"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.tvArchive
                width: visible ? 16 : 0
                height: 16
                fillMode: Image.PreserveAspectFit
                source: Ui.image("timmer.png")
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 40 - 25 - 16 - 30
                Text {
                    objectName: "title"
                    width: parent.width
                    text: root.title
                    color: Ui.textColor
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Ui.style(Ui.bodyMedium, root.hovered ? 16 : 15)
                }
                Text {
                    objectName: "nowPlaying"
                    width: parent.width
                    visible: root.nowPlaying !== ""
                    text: PlayerControls.decodeTitle(root.nowPlaying)
                    color: Ui.textColor
                    opacity: 0.7
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Ui.style(Ui.bodySmall, 12)
                }
            }
        }
        Text {
            id: star
            objectName: "likedMark"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            visible: root.liked
            text: "\u2605"
            color: Ui.amber
            font: Ui.style(Ui.bodyLarge, 18)
        }
    }
    // The keyboard cursor, drawn over the row's own looks.
    Rectangle {
        objectName: "cursorRing"
        anchors.fill: parent
        anchors.margins: 1
        radius: 5
        color: "transparent"
        border.width: 2
        border.color: Ui.focusRing
        visible: root.marked
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.select()
    }
}
