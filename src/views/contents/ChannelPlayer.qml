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

    Rectangle { anchors.fill: parent; color: "black" }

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
        onFirstShown: {
            if (controller.channelId !== "")
                App.bloc("ContentBloc").watched(controller.contentKind, controller.channelId)
        }
    }

    onPlayChanged: Qt.callLater(controller.redraw)
    onChannelIdChanged: Qt.callLater(controller.redraw)
    Component.onCompleted: {
        if (root.player)
            controller.player = root.player
        controller.redraw()
    }
}
