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
    // Nothing of the item shows until the resume question is answered.
    Rectangle {
        objectName: "resumeCover"
        anchors.fill: parent
        color: Ui.videoBackground
        visible: controller.resumePending
    }

    PlayerControlBar {
        id: bar
        anchors.fill: parent
        focus: !controller.episodeListShown && !controller.nextCardShown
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
        function onNextCardChanged() {
            if (controller.nextCardShown)
                playNow.forceActiveFocus()
            else if (!controller.episodeListShown)
                bar.forceActiveFocus()
        }
    }

    // At the end of an episode: the next one, counting down over the last frame.
    FocusScope {
        id: nextCard
        objectName: "nextEpisodeCard"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Ui.isFullScreen ? 60 : 40
        anchors.bottomMargin: (Ui.isFullScreen ? 60 : 40) + bar.panelRoom
        width: Ui.isFullScreen ? 560 : 440
        height: cardColumn.implicitHeight + 40
        visible: controller.nextCardShown
        focus: controller.nextCardShown

        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape) {
                event.accepted = true
                controller.dismissNext()
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: 10
            color: Ui.controlShade
            border.color: Ui.amber
            border.width: 1
        }
        Column {
            id: cardColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 20
            spacing: 12
            Text {
                objectName: "nextTitle"
                width: parent.width
                text: controller.nextTitle
                color: Ui.textColor
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
                font: Ui.style(Ui.titleLarge, Ui.isFullScreen ? 24 : 20)
            }
            Text {
                objectName: "nextCountdown"
                text: Ui.getText("next_episode_in", "Starts in %1 s").arg(controller.nextCountdown)
                color: Ui.textColor
                font: Ui.style(Ui.bodyMedium, Ui.isFullScreen ? 18 : 15)
            }
            Rectangle {
                width: parent.width
                height: 4
                radius: 2
                color: Ui.seekTrack
                Rectangle {
                    width: parent.width * Math.max(0, Math.min(1, controller.nextCountdown / 10))
                    height: parent.height
                    radius: parent.radius
                    color: Ui.amber
                    Behavior on width { NumberAnimation { duration: 900 } }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                NormalBtn {
                    id: playNow
                    objectName: "playNextButton"
                    keyboard: true
                    buttonWidth: 150
                    label: Ui.getText("play_now", "Play now")
                    onClicked: controller.playNext()
                    KeyNavigation.right: stay
                }
                NormalBtn {
                    id: stay
                    objectName: "stayButton"
                    keyboard: true
                    buttonWidth: 150
                    fillColor: Ui.buttonFill
                    label: Ui.getText("stay", "Stay")
                    onClicked: controller.dismissNext()
                    KeyNavigation.left: playNow
                }
            }
        }
    }

    Component.onCompleted: controller.start(screen.kind, screen.itemId)
}
