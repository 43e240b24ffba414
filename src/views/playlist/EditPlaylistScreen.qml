import QtQuick
import Vantiro

// Adds a playlist, or edits the one given, as an M3U address or an Xtream
// Codes account. The form's rules live in EditPlaylistController; the screen
// closes only itself (Back, Escape, or a successful save).
BackgroundWidget {
    id: screen
    objectName: "editPlaylistScreen"
    focus: true

    property int screenKey: 0
    // The playlist to edit ({playlistId, url, title, isProtected}); empty to add one.
    property var playlist: ({})
    property alias controller: ctl
    readonly property bool large: Ui.isFullScreen

    EditPlaylistController {
        id: ctl
        playlist: screen.playlist
        onCloseRequested: screen.close()
    }

    function close() {
        if (screen.screenKey > 0)
            Navigator.close(screen.screenKey)
        else
            Navigator.pop()
    }

    Keys.onEscapePressed: (event) => {
        event.accepted = true
        screen.close()
    }
    Component.onCompleted: nameInput.input.forceActiveFocus()

    Column {
        width: screen.width

        HeaderView {
            width: parent.width
            title: (ctl.isNew ? Ui.getText("add_playlist", "Add Playlist")
                              : Ui.getText("str_edit_playlist", "Edit Playlsit")).toUpperCase()
            bottomSpace: screen.large ? 80 : 50
            onBack: screen.close()
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 20
            ModeTab {
                objectName: "m3uTab"
                label: Ui.getText("add_m3u_url", "Add M3U Url").toUpperCase()
                barWidth: 110
                active: ctl.m3uMode
                onClicked: ctl.m3uMode = true
            }
            ModeTab {
                objectName: "xtreamTab"
                label: Ui.getText("xtream_code_api", "XTREAM-CODES-API").toUpperCase()
                barWidth: 160
                active: !ctl.m3uMode
                onClicked: ctl.m3uMode = false
            }
        }
        Item { width: 1; height: 30 }

        Rectangle {
            objectName: "formBox"
            anchors.horizontalCenter: parent.horizontalCenter
            width: screen.width - 200
            height: form.implicitHeight + 60
            radius: 12
            color: Ui.panelShade
            border.width: 1
            border.color: Ui.rowFillHover

            Column {
                id: form
                x: 30
                y: 30
                width: parent.width - 60
                spacing: 30

                Item {
                    width: parent.width
                    height: 24
                    Row {
                        spacing: 10
                        anchors.verticalCenter: parent.verticalCenter
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 18
                            height: 18
                            source: Ui.image("profile-user.png")
                            fillMode: Image.PreserveAspectFit
                        }
                        Text {
                            text: Ui.getText("mac_address", "Mac Address")
                            color: Ui.textColor
                            font: Ui.bodyLarge
                        }
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: App.macAddress
                        color: Ui.textColor
                        font: Ui.bodyLarge
                    }
                }
                Row {
                    spacing: 50
                    NormalInputWidget {
                        id: nameInput
                        objectName: "nameInput"
                        width: (form.width - 50) / 2
                        label: Ui.getText("playlist_name", "Playlist Name")
                        hint: Ui.getText("name_hint", "name")
                        text: ctl.name
                        invalid: ctl.nameInvalid
                        onTextEdited: (text) => ctl.name = text
                        KeyNavigation.tab: addressInput.input
                    }
                    NormalInputWidget {
                        id: addressInput
                        objectName: "addressInput"
                        width: (form.width - 50) / 2
                        label: ctl.m3uMode ? Ui.getText("enter_m3u", "Enter M3U") : Ui.getText("url_post", "URL + Port")
                        hint: "http://example.com:8080"
                        text: ctl.address
                        invalid: ctl.addressInvalid
                        onTextEdited: (text) => ctl.address = text
                    }
                }
                Row {
                    visible: !ctl.m3uMode
                    spacing: 50
                    NormalInputWidget {
                        objectName: "usernameInput"
                        width: (form.width - 50) / 2
                        label: Ui.getText("user_name", "Username")
                        hint: Ui.getText("user_name", "Username")
                        text: ctl.username
                        invalid: ctl.usernameInvalid
                        onTextEdited: (text) => ctl.username = text
                    }
                    NormalInputWidget {
                        objectName: "passwordInput"
                        width: (form.width - 50) / 2
                        label: Ui.getText("password", "Password")
                        hint: Ui.getText("password", "Password")
                        masked: true
                        text: ctl.password
                        invalid: ctl.passwordInvalid
                        onTextEdited: (text) => ctl.password = text
                    }
                }
                NormalInputWidget {
                    objectName: "guideInput"
                    width: form.width
                    label: Ui.getText("guide_urls", "Guide (XMLTV) addresses, separated by spaces")
                    hint: "http://example.com/guide.xml.gz"
                    text: ctl.guideUrls
                    invalid: ctl.guideUrlsInvalid
                    onTextEdited: (text) => ctl.guideUrls = text
                }
            }
        }
        Item { width: 1; height: 50 }

        NormalBtn {
            objectName: "saveButton"
            keyboard: true
            anchors.horizontalCenter: parent.horizontalCenter
            buttonWidth: 230
            buttonHeight: 40
            label: (ctl.isNew ? Ui.getText("add_playlist", "Add Playlist")
                              : Ui.getText("str_update_playlist", "Update Playlist")).toUpperCase()
            onClicked: ctl.save()
        }
    }

    // A mode tab: its text and, under it, a 2-high bar, amber while active.
    component ModeTab: Item {
        id: tab
        property string label
        property real barWidth: 110
        property bool active: false
        signal clicked()
        width: Math.max(tabText.implicitWidth, barWidth) + 10
        height: tabText.implicitHeight + 12
        activeFocusOnTab: true
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                tab.clicked()
            } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Right
                       || event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                event.accepted = KeyNav.move(tab, event.key)
            }
        }
        Text {
            id: tabText
            anchors.horizontalCenter: parent.horizontalCenter
            text: tab.label
            color: tab.activeFocus || tabMouse.containsMouse ? Ui.amber : Ui.textColor
            font: Ui.titleLarge
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            width: tab.barWidth
            height: 2
            color: tab.active ? Ui.amber : "transparent"
        }
        MouseArea {
            id: tabMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: tab.clicked()
        }
    }
}
