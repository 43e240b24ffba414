import QtQuick
import Vantiro

// One tile of the playlist grid: a playlist (title, address or "Protected",
// the Connected label) or the add tile. Pressed with the mouse, or with Enter
// while it has the keyboard focus; it grows a little while the mouse is over it.
Item {
    id: root

    property bool isAdd: false
    property string playlistTitle
    property string url
    property bool isProtected: false
    property bool connected: false
    readonly property bool hovered: mouse.containsMouse
    signal pressed()

    height: 130
    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            root.pressed()
        } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Right
                   || event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            event.accepted = KeyNav.move(root, event.key)
        }
    }

    Rectangle {
        objectName: "tileGlow"
        anchors.fill: face
        anchors.margins: -3
        radius: face.radius + 3
        color: "transparent"
        border.width: 3
        border.color: Ui.playlistTileGlow
    }
    Rectangle {
        id: face
        objectName: "tileFace"
        anchors.fill: parent
        anchors.margins: root.hovered ? 0 : 5
        radius: 12
        color: root.hovered ? Ui.playlistTileHover : Ui.playlistTile
        border.width: root.connected ? 2 : 0
        border.color: Ui.textColor
        Behavior on anchors.margins { NumberAnimation { duration: 90 } }

        Column {
            visible: root.isAdd
            anchors.centerIn: parent
            spacing: 8
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 44
                height: 44
                radius: 8
                color: Ui.buttonFill
                Text {
                    anchors.centerIn: parent
                    text: "+"
                    color: Ui.textColor
                    font: Ui.style(Ui.titleLarge, 30, Font.Bold)
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Ui.getText("add_playlist", "Add Playlist")
                color: Ui.textColor
                font: Ui.style(Ui.titleLarge, 16)
            }
        }

        Column {
            visible: !root.isAdd
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: 15
            spacing: 5
            Text {
                objectName: "tileTitle"
                width: parent.width
                text: root.playlistTitle
                color: Ui.textColor
                font: Ui.style(Ui.titleLarge, 20)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "tileAddress"
                width: parent.width
                // A protected playlist's address is not shown (it may hold credentials).
                text: root.isProtected ? Ui.getText("protected", "Protected") : root.url
                color: Ui.dimTextColor
                font: Ui.bodyMedium
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Rectangle {
                objectName: "connectedLabel"
                visible: root.connected
                width: connectedText.implicitWidth + 16
                height: connectedText.implicitHeight + 6
                radius: 4
                color: Ui.checkedColor
                Text {
                    id: connectedText
                    anchors.centerIn: parent
                    text: Ui.getText("connected", "Connected")
                    color: Ui.textColor
                    font: Ui.style(Ui.bodySmall, 12)
                }
            }
        }
    }
    FocusRing {
        anchors.fill: face
        radius: face.radius + 2
        visible: root.activeFocus
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.pressed()
    }
}
