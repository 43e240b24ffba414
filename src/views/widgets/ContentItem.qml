import QtQuick
import Vantiro

// One card of the movies and series grid: the whole poster fitted in the card
// (the default picture while it loads or when it fails), the title on at most two lines and the
// progress bar; the watched and favourite marks in the top right corner.
Item {
    id: root

    property string title
    property string icon
    property bool liked: false
    property bool watched: false
    property real progress: 0
    property bool marked: false
    property bool large: Ui.isFullScreen
    property real cardHeight: large ? 260 : (marked ? 190 : 180)
    signal hovered()
    signal select()

    width: large ? 240 : 160
    height: cardHeight

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Ui.tileShade
        border.width: root.marked ? 2 : 0
        border.color: Ui.amber
        clip: true

        Image {
            id: poster
            objectName: "poster"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: titleBand.top
            source: root.icon
            // Posters are 2:3: shown whole in the card, never cut to its shape.
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: true
            sourceSize.height: Math.max(1, height)
        }
        Image {
            anchors.fill: poster
            visible: poster.status !== Image.Ready
            source: Ui.image("default_bg.png")
            fillMode: Image.PreserveAspectCrop
        }
        LikedWatchdWidget {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 4
            watched: root.watched
            liked: root.liked
        }
        Item {
            id: titleBand
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: bar.top
            height: root.large ? 60 : 50
            Text {
                objectName: "title"
                anchors.fill: parent
                anchors.margins: 4
                text: root.title
                color: Ui.textColor
                font: Ui.style(Ui.bodyMedium, root.large ? 16 : 14)
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
        // Whole tenths of the progress in red, the rest in grey.
        Row {
            id: bar
            objectName: "progressBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 5
            readonly property int done: Math.floor(root.progress * 10)
            readonly property int rest: Math.floor((1 - root.progress) * 10)
            readonly property bool shown: root.progress > 0 && done + rest > 0
            Rectangle {
                width: bar.shown ? bar.width * bar.done / (bar.done + bar.rest) : 0
                height: 5
                color: Ui.markColor
            }
            Rectangle {
                width: bar.shown ? bar.width * bar.rest / (bar.done + bar.rest) : bar.width
                height: 5
                color: bar.shown ? Ui.progressRest : Ui.buttonFill
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: root.hovered()
        onClicked: root.select()
    }
}
