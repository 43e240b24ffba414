import QtQuick
import Vantiro

// Live channel or catch-up programme with the control bar. Give `player` to
// share an engine (the channels screen's preview and full view); without one
// it makes its own and releases it when it goes. Every change of the inputs
// redraws, which opens the address only when it is not already playing.
FocusScope {
    id: root
    objectName: "channelPlayer"

    property MpvPlayer player: null
    property string contentKind: "channel"   // channel or program
    property bool play: true
    property string channelId: ""
    // Live: whether the screen has a channel before or after this one; its
    // next/previous (control bar or the desktop's media controls) is `skip`.
    property bool canSkipPrevious: false
    property bool canSkipNext: false
    signal back()
    signal skip(bool next)
    // Live: a channel number typed on the keys.
    signal numberEntered(int number)

    readonly property alias controller: controller
    readonly property MpvPlayer engine: controller.player

    ChannelPlayerController {
        id: controller
        contentKind: root.contentKind
        play: root.play
        channelId: root.channelId
        canSkipPrevious: root.canSkipPrevious
        canSkipNext: root.canSkipNext
        onSkipRequested: (next) => root.skip(next)
    }

    function redraw() { controller.redraw() }

    Rectangle { anchors.fill: parent; color: Ui.videoBackground }

    VideoView {
        id: video
        objectName: "videoView"
        anchors.fill: parent
        player: controller.player
    }

    PlayerControlBar {
        id: bar
        anchors.fill: parent
        focus: true
        player: controller.player
        contentKind: controller.contentKind
        item: controller.item
        programs: controller.programs
        selectedProgramIndex: controller.selectedProgramIndex
        onBack: root.back()
        onSkip: (next) => controller.skip(next)
        onChannelNumberEntered: (number) => root.numberEntered(number)
        onFirstShown: {
            if (controller.channelId !== "")
                App.bloc("ContentBloc").watched(controller.contentKind, controller.channelId)
        }
    }

    // A dropped live stream: the bar's no-signal picture and, under it, a
    // word on what happens next.
    Connections {
        target: controller
        function onReconnectingChanged() { if (controller.reconnecting) bar.status = "error" }
    }
    Text {
        objectName: "reconnectNotice"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.verticalCenter
        anchors.topMargin: Math.min(125, parent.height / 2 - 30)
        visible: controller.reconnecting
        text: Ui.getText("signal_lost_reconnecting", "Signal lost. Reconnecting in %1 s").arg(controller.reconnectSeconds)
        color: Ui.textColor
        style: Text.Outline
        styleColor: Ui.textOutline
        font: Ui.style(Ui.bodyMedium, 15)
    }

    onPlayChanged: Qt.callLater(controller.redraw)
    onChannelIdChanged: Qt.callLater(controller.redraw)
    Component.onCompleted: {
        if (root.player)
            controller.player = root.player
        controller.redraw()
    }
}
