import QtQuick
import Vantiro

// One episode card of the player's episode row: the picture filling the card
// and the title under it (two lines at most). Grows by its 5-pixel margin
// while the pointer is over it; the selected card has an amber frame.
Item {
    id: root
    property string title
    property string icon
    property bool selected: false
    property bool large: Ui.isFullScreen
    readonly property bool hovered: mouse.containsMouse
    signal clicked()

    readonly property real cardWidth: large ? 200 : 180
    readonly property real cardHeight: large ? 180 : 110
    readonly property real stripHeight: large ? 60 : 50
    width: cardWidth + 10
    height: cardHeight + 10

    Rectangle {
        id: face
        anchors.fill: parent
        anchors.margins: root.hovered ? 0 : 5
        color: Ui.thumbnailFill
        radius: 6
        clip: true
        border.width: root.selected ? 3 : 0
        border.color: Ui.amber

        ContentDefaultImage {
            anchors.fill: parent
            anchors.bottomMargin: root.stripHeight
            visible: picture.status !== Image.Ready
        }
        Image {
            id: picture
            anchors.fill: parent
            anchors.bottomMargin: root.stripHeight
            source: root.icon
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        Text {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 4
            height: root.stripHeight - 8
            text: root.title
            color: Ui.textColor
            font: Ui.style(Ui.bodyMedium, 14)
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            radius: parent.radius
            border.width: root.selected ? 3 : 0
            border.color: Ui.amber
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
