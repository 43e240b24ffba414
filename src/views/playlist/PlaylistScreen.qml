import QtQuick
import Vantiro

// The device's playlists as tiles, with the add tile last, and beside them how
// to manage them on the web site. A tile opens the Connect / Edit / Delete
// menu. The rules live in PlaylistScreenController; the screen closes only
// itself (by its navigator key).
BackgroundWidget {
    id: screen
    objectName: "playlistScreen"
    focus: true

    property int screenKey: 0
    // Opened because the device has no playlist yet (start-up).
    property bool emptyDevice: false
    property alias controller: ctl
    readonly property bool large: Ui.isFullScreen

    PlaylistScreenController {
        id: ctl
        onCloseRequested: screen.close()
    }

    function close() {
        if (screen.screenKey > 0)
            Navigator.close(screen.screenKey)
        else
            Navigator.pop()
    }
    function openMenu(playlistId, title) {
        DialogHost.showAlertDialog({
            title: title,
            titleAlign: "center",
            width: 330,
            height: 330,
            padding: [15, 10, 15, 20],
            content: menuComponent,
            contentProps: { playlistId: playlistId }
        })
    }

    Keys.onEscapePressed: (event) => {
        event.accepted = true
        screen.close()
    }
    // The keys start on the connected playlist's tile (else the first tile).
    Component.onCompleted: Qt.callLater(screen.focusTiles)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Left || event.key === Qt.Key_Right
                || event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            event.accepted = true
            // Nothing focused (a click elsewhere): the first arrow picks a tile;
            // an arrow a control could not use stays put.
            if (screen.Window.activeFocusItem === screen)
                screen.focusTiles()
        }
    }
    function focusTiles() {
        let first = null
        for (let i = 0; i < tiles.children.length; ++i) {
            const tile = tiles.children[i]
            if (!tile.visible || tile.pressed === undefined)
                continue
            if (tile.connected) {
                tile.forceActiveFocus(Qt.TabFocusReason)
                return
            }
            if (!first)
                first = tile
        }
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason)
    }

    Component {
        id: menuComponent
        FocusScope {
            id: menu
            objectName: "playlistMenu"
            property var dialog
            property string playlistId
            function choose(action) {
                if (menu.dialog)
                    menu.dialog.close()
                action(menu.playlistId)
            }
            Column {
                anchors.centerIn: parent
                MenuButton {
                    objectName: "connectButton"
                    focus: true
                    label: Ui.getText("connect", "Connect")
                    onClicked: menu.choose(ctl.connectPlaylist)
                }
                Item { width: 1; height: 20 }
                MenuButton {
                    objectName: "editButton"
                    label: Ui.getText("edit", "Edit")
                    onClicked: menu.choose(ctl.editPlaylist)
                }
                Item { width: 1; height: 20 }
                MenuButton {
                    objectName: "deleteButton"
                    label: Ui.getText("delete", "Delete")
                    onClicked: menu.choose(ctl.deletePlaylist)
                }
            }
        }
    }
    // Keyboard buttons: the arrows move among them and Enter presses one.
    component MenuButton: NormalBtn {
        keyboard: true
        buttonWidth: 250
        buttonHeight: 40
    }

    // --- the list part ----------------------------------------------------
    Item {
        id: listPart
        x: 20
        y: 20
        width: screen.width * 5 / 7 - 40
        height: screen.height - 40

        Row {
            id: header
            spacing: 15
            BackBtn {
                id: back
                objectName: "backButton"
                anchors.verticalCenter: parent.verticalCenter
                onClicked: screen.close()
            }
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 70
                height: sourceSize.width > 0 ? 70 * sourceSize.height / sourceSize.width : 28
                source: Ui.image("logo.png")
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 1.5
                height: 24
                color: Ui.dimTextColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Ui.getText("playlist", "Playlist")
                color: Ui.textColor
                font: Ui.style(Ui.bodyLarge, 21)
            }
        }

        Flickable {
            id: gridView
            objectName: "playlistGrid"
            anchors.top: header.bottom
            anchors.topMargin: 50
            anchors.bottom: footer.top
            anchors.bottomMargin: 20
            width: parent.width
            contentHeight: tiles.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                width: gridView.width
                spacing: 20
                Grid {
                    id: tiles
                    width: parent.width
                    columns: 3
                    spacing: 15
                    readonly property real tileWidth: (width - 2 * spacing) / 3
                    Repeater {
                        model: ctl.playlists
                        PlaylistItem {
                            required property string playlistId
                            required property string title
                            required url
                            required isProtected
                            required connected
                            objectName: "playlistTile_" + playlistId
                            width: tiles.tileWidth
                            playlistTitle: title
                            onPressed: screen.openMenu(playlistId, title)
                        }
                    }
                    PlaylistItem {
                        objectName: "addPlaylistTile"
                        width: tiles.tileWidth
                        isAdd: true
                        onPressed: ctl.editPlaylist("")
                    }
                }
                Text {
                    objectName: "emptyDeviceText"
                    visible: ctl.playlistCount === 0
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: Ui.getText("no_playlists_yet", "This device has no playlists yet. Add one with the tile above, or on the web site:"
                          + " scan the QR code and enter the MAC address and device key shown on the right.")
                    color: Ui.amber
                    font: Ui.style(Ui.bodyLarge, 18)
                }
            }
        }

        Column {
            id: footer
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 50
            width: parent.width
            spacing: 10
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Ui.getText("playlsit_title", "Vantiro PLAYER Pro doesn't sell playlists or subscriptions")
                color: Ui.textColor
                font: Ui.titleLarge
                wrapMode: Text.WordWrap
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Ui.getText("playlsit_description",
                                 "Vantiro PLAYER Pro is a general media player and it doesn't include any content.")
                color: Ui.textColor
                font: Ui.bodyLarge
                wrapMode: Text.WordWrap
            }
        }
    }

    // --- the information panel ----------------------------------------------
    Item {
        id: panel
        objectName: "infoPanel"
        x: screen.width * 5 / 7
        width: screen.width * 2 / 7
        height: screen.height

        Rectangle {
            width: 2
            height: parent.height
            color: Ui.softOutline
        }
        Column {
            x: 30
            y: screen.large ? 100 : 60
            width: parent.width - 60
            spacing: 10
            Image {
                objectName: "qrCode"
                anchors.horizontalCenter: parent.horizontalCenter
                width: screen.large ? 150 : 120
                height: width
                sourceSize.width: 300
                sourceSize.height: 300
                source: "image://qrcode/"
                cache: false
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Ui.getText("scan_qr_add_playlist", "Scan QR to add playlist.")
                color: Ui.amber
                font: Ui.bodyLarge
            }
            Text {
                id: link
                objectName: "webSiteLink"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, parent.width)
                text: App.webSiteUrl
                color: Ui.amber
                font: Ui.style(Ui.bodyLarge, 21)
                elide: Text.ElideRight
                activeFocusOnTab: true
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                        event.accepted = true
                        App.openUrl(App.webSiteUrl)
                    } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Down
                               || event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
                        event.accepted = KeyNav.move(link, event.key)
                    }
                }
                Rectangle {
                    anchors.top: parent.bottom
                    width: parent.width
                    height: 1
                    color: Ui.amber
                    visible: linkMouse.containsMouse || link.activeFocus
                }
                MouseArea {
                    id: linkMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: App.openUrl(App.webSiteUrl)
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                text: Ui.getText("manage_playlists_values", "To add/manage playlists, use \nfollowing values on website:")
                color: Ui.textColor
                font: Ui.bodyLarge
            }
            Item { width: 1; height: 30 }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Ui.getText("mac_address", "Mac Address")
                color: Ui.textColor
                font: Ui.titleMedium
            }
            CopyTextWidget {
                objectName: "macCopy"
                anchors.horizontalCenter: parent.horizontalCenter
                text: App.macAddress
                textColor: Ui.amber
                spaceWidth: 30
                noticeText: Ui.getText("copied_mac_address", "Copied MAC address")
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Ui.getText("device_key", "Device Key")
                color: Ui.textColor
                font: Ui.titleMedium
            }
            CopyTextWidget {
                objectName: "keyCopy"
                anchors.horizontalCenter: parent.horizontalCenter
                text: App.deviceKey
                textColor: Ui.amber
                spaceWidth: 35
                noticeText: Ui.getText("copied_device_key", "Copied Device Key")
            }
        }
    }

    LoadingWidget {
        objectName: "connectSpinner"
        anchors.centerIn: parent
        size: 80
        visible: ctl.busy
    }
}
