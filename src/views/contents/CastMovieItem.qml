import QtQuick
import Vantiro

// One movie of a cast member: the poster (grows to its frame under the
// pointer), a dark band with the title, a red border when selected.
Item {
    id: root
    property string title
    property string image
    property bool selected: false
    property bool large: Ui.isFullScreen
    signal select()

    width: large ? 200 : 150
    height: large ? 280 : 210

    Rectangle {
        anchors.fill: parent
        anchors.margins: mouse.containsMouse ? 0 : 7
        radius: 8
        color: Ui.placeholder
        clip: true
        ContentDefaultImage {
            anchors.fill: parent
            visible: poster.status !== Image.Ready
        }
        Image {
            id: poster
            anchors.fill: parent
            source: root.image
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status === Image.Ready
            sourceSize.width: root.width
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: root.large ? 50 : 35
            color: Ui.veil
            Text {
                anchors.fill: parent
                anchors.margins: 3
                text: root.title
                color: Ui.textColor
                font: Ui.style(Ui.bodyMedium, 13)
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "transparent"
            border.width: root.selected ? 2 : 0
            border.color: Ui.markColor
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
