import QtQuick
import Vantiro

// The main menu: the provider account's expiry, the logo and eight buttons.
// It has no key handler of its own: the arrow keys move focus among the
// buttons and Enter or Space presses the focused one; Escape does nothing.
BackgroundWidget {
    id: home
    objectName: "homeScreen"
    focus: true

    readonly property bool large: Ui.isFullScreen
    // The texts follow a language switch at once (Ui.getText depends on App.words).
    readonly property string expiryText: App.expiryText
    readonly property string expiryLine: Ui.getText("playlist_expires", "Current playlist expires:") + " " + expiryText
    // A failed provider login is said where the expiry is shown.
    readonly property QtObject userBloc: App.bloc("UserBloc")
    readonly property string accountProblem: userBloc ? userBloc.problemText : ""
    // The playlists are the last ones the device service sent.
    readonly property QtObject playlistBloc: App.bloc("PlayListBloc")
    readonly property bool offline: playlistBloc ? playlistBloc.offline : false
    readonly property QtObject contentBloc: App.bloc("ContentBloc")
    readonly property bool catalogueLoading: contentBloc ? contentBloc.loading : false

    property alias liveButton: live
    property alias exitButton: exit

    Component.onCompleted: {
        // The holders this screen follows; created here on first use.
        App.bloc("LocalizationBloc")
        App.bloc("UserBloc")
        App.refresh()
        live.forceActiveFocus(Qt.TabFocusReason)
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape) {
            event.accepted = true
            return
        }
        if (event.key === Qt.Key_Left || event.key === Qt.Key_Right
                || event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            event.accepted = true
            // Nothing focused (a click elsewhere): the first arrow picks Live.
            // An arrow a button could not use (no button that way) stays put.
            const focused = home.Window.activeFocusItem
            if (!focused || focused === home)
                live.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    function openSection(kind) {
        Navigator.push("ContentsScreen", { contentType: kind, fromSearch: false })
    }
    function openAccount() {
        DialogHost.showAlertDialog({
            title: Ui.getText("account", "Account"),
            width: 700,
            height: 500,
            padding: [30, 0, 30, 20],
            titleSize: 20,
            content: accountPanel,
            // A failed login is said in place of the expiry: a refused
            // account has no "Unlimited" subscription.
            contentProps: { expiry: home.accountProblem !== "" ? home.accountProblem : home.expiryText }
        })
    }
    function askExit() {
        DialogHost.showYesNoAlertDialog(Ui.getText("exit", "Exit"),
                                        Ui.getText("exit_question", "Click Yes to exit the app. Click No to cancel."),
                                        function() { App.exitApp() })
    }
    // Start-up again (the device's playlists may have changed), and this time
    // the catalogue comes from the provider whatever the refresh period.
    function reload() {
        const content = App.bloc("ContentBloc")
        if (content)
            content.refreshNextLoad()
        Navigator.replaceAll("SplashScreen", {})
    }

    Component {
        id: accountPanel
        FocusScope {
            id: panel
            objectName: "accountPanel"
            property var dialog
            property string expiry
            readonly property QtObject user: home.userBloc
            readonly property bool xtream: !App.isM3uPlaylist
            function count(n) { return n >= 0 ? String(n) : "" }
            // Label, value; rows without a value (a plain list has no user name
            // or connections) are left out.
            readonly property var rows: [
                [Ui.getText("playlist_name", "Playlist Name"), App.openPlaylistName],
                [Ui.getText("user_name", "Username"), panel.xtream && user ? user.userName : ""],
                [Ui.getText("account_status", "Status"), panel.xtream && user ? user.accountStatus : ""],
                [Ui.getText("playlist_expire_date", "Playlist Expiry Date"), panel.expiry],
                [Ui.getText("active_connections", "Active Connections"),
                 panel.xtream && user ? count(user.activeConnections) : ""],
                [Ui.getText("allowed_connections", "Allowed Connections"),
                 panel.xtream && user ? count(user.maxConnections) : ""],
                [Ui.getText("mac_address", "Mac Address"), App.macAddress],
                [Ui.getText("device_key", "Device Key"), App.deviceKey]
            ].filter(row => row[1] !== "")

            Column {
                width: parent.width
                spacing: 14
                Repeater {
                    model: panel.rows
                    Row {
                        required property var modelData
                        required property int index
                        objectName: "accountRow" + index
                        spacing: 20
                        Text {
                            objectName: "label"
                            text: modelData[0]
                            color: Ui.textColor
                            font: Ui.style(Ui.bodyLarge, 18)
                        }
                        Text {
                            objectName: "value"
                            width: Math.min(implicitWidth, panel.width - x)
                            elide: Text.ElideRight
                            text: modelData[1]
                            color: Ui.textColor
                            font: Ui.style(Ui.bodyLarge, 18, Font.Bold)
                        }
                    }
                }
            }
            NormalBtn {
                id: closeButton
                objectName: "accountCloseButton"
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                keyboard: true
                focus: true
                buttonWidth: 150
                buttonHeight: 40
                label: Ui.getText("close", "Close")
                onClicked: panel.dialog ? panel.dialog.close() : DialogHost.closeDialog()
            }
        }
    }

    Text {
        id: expiry
        objectName: "expiryLine"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 20
        text: home.accountProblem !== "" ? home.accountProblem : home.expiryLine
        color: Ui.textColor
        font: Ui.style(Ui.titleLarge, 20)
    }

    Text {
        id: playlistLine
        objectName: "playlistLine"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 20
        // Leaves room for the expiry line on the right.
        width: Math.min(implicitWidth, expiry.x - 60)
        elide: Text.ElideRight
        text: App.openPlaylistName
        color: Ui.textColor
        font: Ui.style(Ui.titleLarge, 20)
    }

    Text {
        objectName: "offlineLine"
        anchors.top: playlistLine.text !== "" ? playlistLine.bottom : parent.top
        anchors.left: parent.left
        anchors.margins: 20
        visible: home.offline
        text: Ui.getText("service_offline", "Offline: the device service cannot be reached")
        color: Ui.amber
        font: Ui.style(Ui.titleLarge, 20)
    }

    // The catalogue is on its way (after a start or a Reload).
    Row {
        objectName: "catalogueProgress"
        anchors.top: expiry.bottom
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.topMargin: 6
        spacing: 10
        visible: home.catalogueLoading
        LoadingWidget {
            anchors.verticalCenter: parent.verticalCenter
            size: 24
            visible: parent.visible
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Ui.getText("catalogue_loading", "Loading the catalogue…")
            color: Ui.textColor
            font: Ui.style(Ui.bodyLarge, 16)
        }
    }

    Column {
        id: body
        anchors.top: expiry.bottom
        anchors.horizontalCenter: parent.horizontalCenter

        Item { width: 1; height: home.large ? 100 : 30 }
        Image {
            objectName: "logo"
            anchors.horizontalCenter: parent.horizontalCenter
            height: home.large ? 150 : 120
            width: sourceSize.height > 0 ? height * sourceSize.width / sourceSize.height : height * 2.5
            source: Ui.image("logo.png")
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
        Item { width: 1; height: home.large ? 60 : 30 }

        Row {
            objectName: "menu"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 5

            MenuTile {
                id: live
                objectName: "liveButton"
                anchors.verticalCenter: parent.verticalCenter
                buttonWidth: home.large ? 380 : 320
                buttonHeight: buttonWidth
                iconWidth: home.large ? 150 : 120
                icon: "tv_icon.png"
                label: Ui.getText("live", "Live")
                labelFont: Ui.style(Ui.titleLarge, home.large ? 28 : 24)
                onClicked: home.openSection("channel")
            }
            Column {
                spacing: 5
                anchors.verticalCenter: parent.verticalCenter
                MenuTile {
                    objectName: "moviesButton"
                    buttonWidth: home.large ? 270 : 225
                    buttonHeight: home.large ? 180 : 150
                    iconWidth: home.large ? 60 : 50
                    icon: "movie_icon.png"
                    label: Ui.getText("movies", "Movies")
                    onClicked: home.openSection("movie")
                }
                MenuTile {
                    objectName: "accountButton"
                    buttonWidth: home.large ? 270 : 225
                    buttonHeight: home.large ? 180 : 150
                    iconWidth: home.large ? 60 : 50
                    icon: "account_icon.png"
                    label: Ui.getText("account", "Account")
                    onClicked: home.openAccount()
                }
            }
            Column {
                spacing: 5
                anchors.verticalCenter: parent.verticalCenter
                MenuTile {
                    objectName: "seriesButton"
                    buttonWidth: home.large ? 270 : 225
                    buttonHeight: home.large ? 180 : 150
                    iconWidth: home.large ? 60 : 50
                    icon: "icon_series.png"
                    label: Ui.getText("series", "Series")
                    onClicked: home.openSection("series")
                }
                MenuTile {
                    objectName: "changePlaylistButton"
                    buttonWidth: home.large ? 270 : 225
                    buttonHeight: home.large ? 180 : 150
                    iconWidth: home.large ? 60 : 50
                    icon: "change_m3u_icon.png"
                    label: Ui.getText("change_playlist", "Change Playlist")
                    onClicked: Navigator.push("PlaylistScreen", {})
                }
            }
            Column {
                spacing: home.large ? 75 : 45
                anchors.verticalCenter: parent.verticalCenter
                MenuLine {
                    objectName: "settingsButton"
                    icon: "setting.png"
                    label: Ui.getText("settings", "Settings")
                    onClicked: Navigator.push("SettingScreen", {})
                }
                MenuLine {
                    objectName: "reloadButton"
                    icon: "reload_icon.png"
                    label: Ui.getText("reload", "Reload")
                    onClicked: home.reload()
                }
                MenuLine {
                    id: exit
                    objectName: "exitButton"
                    icon: "exit_icon.png"
                    label: Ui.getText("exit", "Exit")
                    onClicked: home.askExit()
                }
            }
        }
    }

    // The two looks of the menu buttons.
    component MenuTile: IconBtn {
        vertical: true
        hoverInset: 10
        gap: 12
        radius: 14
        fillColor: Ui.accent
        glow: true
        glowSize: 12
        labelFont: Ui.style(Ui.titleLarge, 18)
    }
    component MenuLine: IconBtn {
        buttonWidth: 250
        buttonHeight: 70
        iconWidth: 30
        vertical: false
        hoverInset: 10
        gap: 15
        padding: 25
        radius: 35
        fillColor: "transparent"
        hasBorder: true
        borderColor: Ui.accent
        borderWidth: 2
        labelFont: Ui.style(Ui.titleLarge, 18)
    }
}
