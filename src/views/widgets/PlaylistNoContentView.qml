import QtQuick
import Vantiro

// Shown by the section screens in place of their content when the opened
// playlist gives them nothing to show.
Item {
    id: root
    anchors.fill: parent

    Column {
        anchors.centerIn: parent
        spacing: 0
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 300
            height: sourceSize.width > 0 ? 300 * sourceSize.height / sourceSize.width : 200
            source: Ui.image("image_connection.png")
            fillMode: Image.PreserveAspectFit
            opacity: 0.5
            smooth: true
            mipmap: true
        }
        Item { width: 1; height: 10 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Ui.getText("playlist_no_contents", "Current playlist doesn't have contents, or is expired.")
            color: Ui.textColor
            font: Ui.bodyLarge
        }
        Item { width: 1; height: 30 }
        NormalBtn {
            objectName: "changePlaylistButton"
            anchors.horizontalCenter: parent.horizontalCenter
            buttonWidth: 200
            buttonHeight: 40
            label: Ui.getText("change_playlist", "Change Playlist")
            onClicked: Navigator.push("PlaylistScreen", {})
        }
    }
}
