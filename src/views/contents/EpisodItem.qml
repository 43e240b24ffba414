import QtQuick
import Vantiro

// One episode row: the picture with the progress line under it, the title
// and up to two lines of overview. Amber border when marked.
Rectangle {
    id: root
    property string title
    property string overview
    property string icon
    property real progress: 0
    property bool marked: false
    signal select()

    height: 100
    radius: 6
    color: mouse.containsMouse ? Ui.rowFillHover : Ui.episodeFill
    border.width: marked ? 2 : 0
    border.color: Ui.amber

    Item {
        id: picture
        x: 8
        y: 8
        width: 140
        height: parent.height - 16
        ContentDefaultImage {
            anchors.fill: parent
            visible: image.status !== Image.Ready
        }
        Image {
            id: image
            anchors.fill: parent
            source: root.icon
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status === Image.Ready
            sourceSize.width: 140
        }
        Rectangle {
            objectName: "progressLine"
            anchors.bottom: parent.bottom
            height: 5
            width: 140 * Math.max(0, Math.min(1, root.progress))
            color: Ui.markColor
        }
    }
    Column {
        anchors.left: picture.right
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Text {
            width: parent.width
            text: root.title
            color: Ui.textColor
            font: Ui.style(Ui.titleMedium, 18)
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            width: parent.width
            text: root.overview
            color: Ui.dimTextColor
            font: Ui.style(Ui.bodyMedium, 14)
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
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
