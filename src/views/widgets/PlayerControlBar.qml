import QtQuick
import QtQuick.Controls
import Vantiro

// The layer over the video of both players: status indicator (always), and an
// overlay shown on pointer movement or a key (top bar, volume column, bottom
// panel) that gets out of the way again a few seconds later. Keys act whether
// the overlay is shown or not.
FocusScope {
    id: root
    objectName: "playerControlBar"

    // --- inputs ------------------------------------------------------------
    property MpvPlayer player
    property string contentKind: "movie"     // movie, episod, channel, program
    // {id, title, icon, programs: [{title, start, stop, hasArchive}]}
    property var item: ({})
    // Catch-up: the content state's guide and selected entry.
    property var programs: []
    property int selectedProgramIndex: -1
    signal back()
    signal skip(bool next)
    signal episodes()
    // Live: a channel number typed on the keys (digits, then a pause).
    signal channelNumberEntered(int number)
    // Emitted once, when the bar is first shown (the player records the view).
    signal firstShown()

    // --- state -------------------------------------------------------------
    property bool overlayVisible: false
    // Time the overlay stays after the last pointer movement or key.
    property int hideDelay: 3000
    // Room the bottom panel takes while shown (cards over the video keep clear).
    readonly property real panelRoom: overlay.visible ? bottomPanel.height : 0
    // Digits typed so far for a channel number (live only).
    property string typedNumber: ""
    property string status: "none"           // none, playing, buffering, error
    readonly property bool narrow: root.Window.window ? width < root.Window.window.width / 2 : false
    readonly property string title: (contentKind === "movie" || contentKind === "episod") && item
                                     ? (item.title || "") : ""
    readonly property bool live: contentKind === "channel" || contentKind === "program"
    // A live channel has no timeline of its own to seek in.
    readonly property bool seekable: contentKind !== "channel"
    readonly property bool windowFullScreen: root.Window.window
                                             ? root.Window.window.visibility === Window.FullScreen : false

    focus: true

    function goBack() {
        // Full screen is left first; the player is left only from the window.
        if (root.windowFullScreen) {
            App.setFullScreen(false)
            return
        }
        if (root.contentKind === "channel")
            root.back()
        else
            PlayerControls.askStopPlayback(function() { root.back() })
    }
    function toggleFullScreen() {
        // The main window has a fixed size that only the application may lift.
        App.setFullScreen(!root.windowFullScreen)
    }
    // Shows the overlay (and the pointer) and starts the wait before both hide.
    function wake() {
        root.overlayVisible = true
        hideTimer.restart()
    }
    function typeDigit(digit) {
        // Long enough for any list; more digits start a new number.
        root.typedNumber = (root.typedNumber.length >= 5 ? "" : root.typedNumber) + digit
        numberTimer.restart()
    }
    function chooseTrack(subtitles) {
        const choice = subtitles ? PlayerControls.setSubtitle(root.player)
                                 : PlayerControls.setAutioTrack(root.player)
        if (!choice.tracks)
            return
        const player = root.player
        DialogHost.showAlertDialog({
            content: trackDialog,
            contentProps: {
                tracks: choice.tracks,
                preselected: choice.preselected,
                action: function(index) {
                    const id = choice.tracks[index].id
                    if (subtitles) {
                        player.selectSubtitleTrack(id)
                        root.redraw()
                    } else {
                        player.selectAudioTrack(id)
                    }
                }
            },
            title: choice.title,
            width: choice.width,
            height: choice.height,
            padding: [5, 0, 5, 15]
        })
    }
    function redraw() { root.tick++ }
    property int tick: 0

    Component {
        id: trackDialog
        SetSubtitleWidget {}
    }

    Keys.onPressed: (event) => {
        root.wake()
        if (root.contentKind === "channel" && event.key >= Qt.Key_0 && event.key <= Qt.Key_9
                && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier))) {
            root.typeDigit(String(event.key - Qt.Key_0))
            event.accepted = true
            return
        }
        switch (event.key) {
        case Qt.Key_Escape: root.goBack(); break
        case Qt.Key_Space: if (root.player) root.player.playOrPause(); break
        case Qt.Key_Right: if (root.seekable) PlayerControls.seekForward(root.player); break
        case Qt.Key_Left: if (root.seekable) PlayerControls.seekPreview(root.player); break
        case Qt.Key_Up: PlayerControls.volumUp(root.player); break
        case Qt.Key_Down: PlayerControls.volumDown(root.player); break
        case Qt.Key_F:
        case Qt.Key_F11:
            if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier))
                return
            root.toggleFullScreen()
            break
        // Channel (or programme) up and down, as on a remote.
        case Qt.Key_PageUp: if (root.live) root.skip(true); break
        case Qt.Key_PageDown: if (root.live) root.skip(false); break
        default: return
        }
        event.accepted = true
    }
    Timer {
        id: numberTimer
        interval: 1500
        onTriggered: {
            const number = parseInt(root.typedNumber, 10)
            root.typedNumber = ""
            if (number > 0)
                root.channelNumberEntered(number)
        }
    }

    Connections {
        target: root.player
        function onBufferingChanged(buffering) { root.status = buffering ? "buffering" : "playing" }
        function onErrorOccurred(message) { root.status = "error" }
        function onPlayingChanged(playing) { if (playing) root.status = "playing" }
    }

    Component.onCompleted: {
        if (root.player && root.player.playing)
            root.status = "playing"
        root.forceActiveFocus()
        root.firstShown()
    }
    // Leaving the player leaves full screen (the small preview is no player
    // of its own: the full view it lends its engine to decides).
    // (The window may already be detached here: nothing read from it counts.)
    Component.onDestruction: {
        if (root.narrow)
            return
        App.setFullScreen(false)
        App.setPointerHidden(false)
        if (root.player)
            root.player.subtitleLift = 0
    }

    // Subtitles move up over the bottom panel while it is shown.
    function liftSubtitles() {
        if (root.player && !root.narrow)
            root.player.subtitleLift = overlay.visible ? bottomPanel.height : 0
    }
    Connections {
        target: overlay
        function onVisibleChanged() { root.liftSubtitles() }
    }
    Connections {
        target: bottomPanel
        function onHeightChanged() { if (overlay.visible) root.liftSubtitles() }
    }

    // --- status indicator ----------------------------------------------------
    // No signal: a black picture, not the last frame of what played before.
    Rectangle {
        objectName: "noSignalShade"
        anchors.fill: parent
        color: Ui.videoBackground
        visible: root.status === "error"
    }
    LoadingWidget {
        objectName: "bufferingIndicator"
        anchors.centerIn: parent
        size: 80
        visible: root.status === "buffering"
    }
    NosignalWidget {
        objectName: "noSignal"
        anchors.centerIn: parent
        visible: root.status === "error"
    }

    // --- showing and hiding ------------------------------------------------------
    // A handler, not a hover area: it keeps seeing the pointer while that
    // rests on one of the bar's own buttons (a hover area underneath would
    // lose it there and hide the bar under the click).
    // The scene sends hover events of its own while the picture changes under
    // a still pointer; only a real movement counts.
    property point lastPointer: Qt.point(-1, -1)
    HoverHandler {
        id: hover
        onPointChanged: {
            if (!hovered)
                return
            const p = point.position
            if (Math.abs(p.x - root.lastPointer.x) < 1 && Math.abs(p.y - root.lastPointer.y) < 1)
                return
            root.lastPointer = p
            root.wake()
        }
        onHoveredChanged: {
            if (!hovered) {
                root.overlayVisible = false
                root.lastPointer = Qt.point(-1, -1)
            }
        }
    }
    // In full screen the pointer goes with the overlay (not while a dialog
    // over the player waits for it).
    readonly property bool pointerHidden: root.windowFullScreen && !root.overlayVisible && !root.narrow
                                          && DialogHost.openDialogs === 0
    onPointerHiddenChanged: App.setPointerHidden(root.pointerHidden)
    // A double click on the picture switches full screen; the overlay's
    // buttons lie above and keep their clicks.
    MouseArea {
        objectName: "videoClicks"
        anchors.fill: parent
        enabled: !root.narrow
        acceptedButtons: Qt.LeftButton
        onDoubleClicked: root.toggleFullScreen()
    }
    Timer {
        id: hideTimer
        interval: root.hideDelay
        repeat: false
        onTriggered: {
            // A pointer resting on the panels is using them: wait on.
            if (hover.hovered && root.overPanels(hover.point.position))
                restart()
            else
                root.overlayVisible = false
        }
    }
    function overPanels(p) {
        for (const panel of [topBar, bottomPanel, volumeColumn]) {
            const q = panel.mapFromItem(root, p.x, p.y)
            if (q.x >= 0 && q.y >= 0 && q.x < panel.width && q.y < panel.height)
                return true
        }
        return false
    }

    Item {
        id: overlay
        objectName: "overlay"
        anchors.fill: parent
        visible: root.overlayVisible && !root.narrow

        // Top bar.
        Rectangle {
            id: topBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 60
            color: Ui.controlShade

            BackBtn {
                objectName: "playerBackButton"
                anchors.left: parent.left
                anchors.leftMargin: 15
                anchors.verticalCenter: parent.verticalCenter
                activeFocusOnTab: false
                // In a window the way back is written out; full screen shows the arrow alone.
                label: root.windowFullScreen ? "" : Ui.getText("back", "Back")
                onClicked: root.windowFullScreen ? root.toggleFullScreen() : root.goBack()
            }
            Text {
                objectName: "titleText"
                anchors.centerIn: parent
                width: parent.width - 400
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: root.title
                color: Ui.textColor
                font: Ui.style(Ui.titleLarge, 20)
            }
            TimeCounter {
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        // Middle: volume column (left), picture-in-picture (right).
        Column {
            id: volumeColumn
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.bottom: bottomPanel.top
            anchors.bottomMargin: 10
            spacing: 6
            PlayerIconButton {
                objectName: "volumeUpButton"
                glyph: "+"
                anchors.horizontalCenter: parent.horizontalCenter
                onClicked: {
                    if (root.player && root.player.volume < 200) {
                        PlayerControls.volumUp(root.player)
                        root.redraw()
                    }
                }
            }
            Slider {
                id: volumeSlider
                objectName: "volumeSlider"
                orientation: Qt.Vertical
                from: 0
                to: 1
                height: 120
                focusPolicy: Qt.NoFocus
                anchors.horizontalCenter: parent.horizontalCenter
                value: root.player ? root.player.volume / 200 : 0.5
                onMoved: if (root.player) root.player.volume = 200 * value
            }
            PlayerIconButton {
                objectName: "volumeDownButton"
                glyph: "\u2212"
                anchors.horizontalCenter: parent.horizontalCenter
                onClicked: {
                    if (root.player && root.player.volume > 0) {
                        PlayerControls.volumDown(root.player)
                        root.redraw()
                    }
                }
            }
        }
        PlayerIconButton {
            objectName: "pipButton"
            glyph: "\u25A3"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.bottom: bottomPanel.top
            anchors.bottomMargin: 10
        }

        // Bottom panel.
        Rectangle {
            id: bottomPanel
            objectName: "bottomPanel"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: panelColumn.implicitHeight + 20
            color: Ui.controlShade

            Column {
                id: panelColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 10
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                spacing: 4

                ChannelInfo {
                    width: parent.width
                    visible: root.live
                    channel: root.item
                    programs: root.contentKind === "program" ? root.programs
                                                             : (root.item && root.item.programs ? root.item.programs : [])
                    currentIndex: root.contentKind === "program" ? root.selectedProgramIndex : 0
                }
                ProgrammeProgress {
                    width: parent.width
                    visible: !root.seekable
                    programs: root.item && root.item.programs ? root.item.programs : []
                }
                SeekBar {
                    objectName: "seekBar"
                    width: parent.width
                    visible: root.seekable
                    player: root.player
                }
                PlayerIndicator {
                    objectName: "positionReadout"
                    width: parent.width
                    height: 26
                    visible: root.seekable
                    player: root.player
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 24
                    PlayerIconButton { objectName: "previousButton"; glyph: "|\u25C0"; onClicked: root.skip(false) }
                    PlayerIconButton { objectName: "backwardButton"; visible: root.seekable; glyph: "\u25C0\u25C0"; onClicked: PlayerControls.seekPreview(root.player) }
                    PlayerIconButton {
                        objectName: "playPauseButton"
                        glyph: root.player && root.player.playing ? "\u2016" : "\u25B6"
                        size: 40
                        onClicked: if (root.player) root.player.playOrPause()
                    }
                    PlayerIconButton { objectName: "forwardButton"; visible: root.seekable; glyph: "\u25B6\u25B6"; onClicked: PlayerControls.seekForward(root.player) }
                    PlayerIconButton { objectName: "nextButton"; glyph: "\u25B6|"; onClicked: root.skip(true) }
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 24
                    PlayerIconButton { objectName: "audioButton"; glyph: "\u266B"; onClicked: root.chooseTrack(false) }
                    PlayerIconButton {
                        objectName: "subtitleButton"
                        icon: "subtitle.png"
                        onClicked: root.chooseTrack(true)
                    }
                    PlayerIconButton {
                        objectName: "fullScreenButton"
                        glyph: root.windowFullScreen ? "\u25A0" : "\u25A1"
                        size: 40
                        onClicked: root.toggleFullScreen()
                    }
                }
                PlayerIconButton {
                    objectName: "episodesButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: root.contentKind === "episod"
                    glyph: "\u25BC"
                    onClicked: root.episodes()
                }
            }
        }
    }

    // The channel number being typed, large in the corner as on a television.
    Rectangle {
        objectName: "typedNumber"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 80
        anchors.rightMargin: 40
        visible: root.typedNumber !== ""
        width: typedText.implicitWidth + 40
        height: typedText.implicitHeight + 16
        radius: 8
        color: Ui.controlShade
        Text {
            id: typedText
            anchors.centerIn: parent
            text: root.typedNumber
            color: Ui.textColor
            font: Ui.style(Ui.titleLarge, 48)
        }
    }

    // --- pieces ----------------------------------------------------------------
    component PlayerIconButton: Item {
        id: button
        property string glyph
        property string icon
        property real size: 30
        signal clicked()
        width: size + 10
        height: size + 10
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: buttonMouse.containsMouse ? Ui.buttonFill : "transparent"
        }
        Text {
            anchors.centerIn: parent
            visible: button.icon === ""
            text: button.glyph
            color: Ui.textColor
            font.family: "DejaVu Sans"
            font.pixelSize: button.size * 0.7
        }
        Image {
            anchors.centerIn: parent
            visible: button.icon !== ""
            source: button.icon !== "" ? Ui.image(button.icon) : ""
            width: button.size
            height: button.size
            fillMode: Image.PreserveAspectFit
        }
        MouseArea {
            id: buttonMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
        }
    }

    // The seek bar: 3.2 high (5.6 under the pointer) in an area 20 high; the
    // played part and the 12-pixel thumb in white, the rest and the buffered
    // part in white at 24 %.
    component SeekBar: Item {
        id: bar
        property MpvPlayer player
        readonly property real duration: player ? player.duration : 0
        readonly property real fraction: duration > 0 ? Math.min(1, player.position / duration) : 0
        readonly property real bufferedFraction: duration > 0 ? Math.min(1, player.bufferedPosition / duration) : 0
        height: 20
        Rectangle {
            id: track
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: seekMouse.containsMouse ? 5.6 : 3.2
            radius: height / 2
            color: Ui.seekTrack
            Rectangle {
                width: parent.width * bar.bufferedFraction
                height: parent.height
                radius: parent.radius
                color: Ui.seekTrack
            }
            Rectangle {
                width: parent.width * bar.fraction
                height: parent.height
                radius: parent.radius
                color: Ui.textColor
            }
        }
        Rectangle {
            x: bar.width * bar.fraction - 6
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            radius: 6
            color: Ui.textColor
        }
        MouseArea {
            id: seekMouse
            anchors.fill: parent
            hoverEnabled: true
            function seekAt(x) {
                if (bar.player && bar.duration > 0)
                    bar.player.seek(Math.max(0, Math.min(1, x / width)) * bar.duration)
            }
            onPressed: (mouse) => seekAt(mouse.x)
            onPositionChanged: (mouse) => { if (pressed) seekAt(mouse.x) }
        }
    }

    // Live: how far the programme now running has got, between its start and
    // stop times.
    component ProgrammeProgress: Item {
        id: progress
        objectName: "programmeProgress"
        property var programs: []
        property double now: Date.now() / 1000
        // The first programme of the guide that is running now.
        readonly property var current: {
            for (const p of programs) {
                const start = Number(p.start), stop = Number(p.stop)
                if (start <= progress.now && progress.now < stop)
                    return p
            }
            return null
        }
        readonly property real fraction: current
            ? Math.max(0, Math.min(1, (now - Number(current.start)) / (Number(current.stop) - Number(current.start))))
            : 0
        height: current ? 24 : 0
        Timer {
            interval: 1000
            repeat: true
            running: progress.visible && progress.current !== null
            onTriggered: progress.now = Date.now() / 1000
        }
        Text {
            id: startText
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            visible: progress.current !== null
            text: progress.current ? PlayerControls.clockText(Number(progress.current.start) * 1000) : ""
            color: Ui.textColor
            font: Ui.style(Ui.bodyMedium, 14)
        }
        Rectangle {
            objectName: "programmeTrack"
            anchors.left: startText.right
            anchors.right: stopText.left
            anchors.margins: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: progress.current !== null
            height: 4
            radius: 2
            color: Ui.seekTrack
            Rectangle {
                objectName: "programmeDone"
                width: parent.width * progress.fraction
                height: parent.height
                radius: parent.radius
                color: Ui.amber
            }
        }
        Text {
            id: stopText
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: progress.current !== null
            text: progress.current ? PlayerControls.clockText(Number(progress.current.stop) * 1000) : ""
            color: Ui.textColor
            font: Ui.style(Ui.bodyMedium, 14)
        }
    }

    component ChannelInfo: Column {
        id: info
        property var channel: ({})
        property var programs: []
        property int currentIndex: 0
        readonly property var current: programs && currentIndex >= 0 && currentIndex < programs.length
                                       ? programs[currentIndex] : null
        readonly property var next: programs && currentIndex >= 0 && currentIndex + 1 < programs.length
                                    ? programs[currentIndex + 1] : null
        spacing: 6
        Row {
            spacing: 12
            Rectangle {
                width: 80
                height: 45
                radius: 8
                clip: true
                color: Ui.thumbnailFill
                ContentDefaultImage { anchors.fill: parent; visible: logo.status !== Image.Ready }
                Image {
                    id: logo
                    anchors.fill: parent
                    source: info.channel && info.channel.icon ? info.channel.icon : ""
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: info.channel && info.channel.title ? info.channel.title : ""
                color: Ui.textColor
                font: Ui.style(Ui.titleLarge, 18)
            }
        }
        Item {
            width: parent.width
            height: 24
            visible: info.current !== null || info.next !== null
            ProgramLine { anchors.left: parent.left; program: info.current; visible: info.current !== null }
            ProgramLine { anchors.right: parent.right; program: info.next; visible: info.next !== null }
        }
    }

    component ProgramLine: Row {
        id: line
        property var program: null
        spacing: 0
        Rectangle {
            visible: line.program !== null && PlayerControls.isProgramLive(line.program.start, line.program.stop)
            width: liveText.implicitWidth + 10
            height: 20
            radius: 4
            color: Ui.liveBadge
            Text { id: liveText; anchors.centerIn: parent; text: Ui.getText("live", "Live"); color: Ui.textColor; font.pixelSize: 12 }
        }
        Item {
            width: 5
            height: 1
            visible: line.program !== null && PlayerControls.isProgramLive(line.program.start, line.program.stop)
        }
        Text {
            width: 80
            text: line.program ? PlayerControls.clockText(Number(line.program.start) * 1000) : ""
            color: Ui.textColor
            font: Ui.style(Ui.bodyMedium, 14)
        }
        Text {
            text: line.program ? PlayerControls.decodeTitle(line.program.title) : ""
            color: Ui.textColor
            font: Ui.style(Ui.bodyMedium, 14)
            elide: Text.ElideRight
        }
    }
}
