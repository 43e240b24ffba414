import QtQuick
import Vantiro

// One movie of a cast member: the poster (grows to its frame under the
// pointer), a dark band with the title, a red border when selected.
Item {
    id: root
    property string title
    property string image
    property bool selected: false
    property bool inPlaylist: false          // one of the open playlist's movies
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
            objectName: "inPlaylistMark"
            visible: root.inPlaylist
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: 6
            width: badge.implicitWidth + 12
            height: badge.implicitHeight + 6
            radius: 4
            color: Ui.checkedColor
            Text {
                id: badge
                anchors.centerIn: parent
                text: Ui.getText("in_playlist", "In playlist")
                color: Ui.textColor
                font: Ui.style(Ui.bodySmall, 11, Font.Bold)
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
