import QtQuick
import Vantiro

// Plays one movie or episode full-window. Opened through the navigator as
// "PlayerScreen" with {kind: "movie" | "episod", itemId: "<item id>"}; the item
// is looked up in the content (movies) or episodes state.
FocusScope {
    id: screen
    objectName: "playerScreen"

    property string kind: "movie"
    property string itemId: ""

    PlayerScreenController {
        id: controller
        onCloseRequested: {}
    }
    readonly property alias controller: controller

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
        focus: !controller.episodeListShown
        player: controller.player
        contentKind: controller.contentKind
        item: controller.item
        onBack: controller.leave()
        onSkip: (next) => controller.skip(next)
        onEpisodes: controller.episodeListShown = true
        onFirstShown: controller.recordWatched()
    }

    Loader {
        id: episodeList
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        active: controller.episodeListShown
        focus: controller.episodeListShown
        sourceComponent: PlayerEpisodList {
            episodes: controller.episodes
            startIndex: controller.selectedEpisodIndex
            focus: true
            onChosen: (index) => controller.episodeChosen(index)
        }
        onLoaded: item.forceActiveFocus()
    }
    Connections {
        target: controller
        function onEpisodeListShownChanged() {
            if (!controller.episodeListShown)
                bar.forceActiveFocus()
        }
    }

    Component.onCompleted: controller.start(screen.kind, screen.itemId)
}
