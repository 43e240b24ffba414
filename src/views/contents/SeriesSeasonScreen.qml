import QtQuick
import Vantiro

// The seasons of a series (left) and the episodes of the marked season
// (right). Opened through the navigator as "SeriesSeasonScreen" with {itemId}
// after the detail screen asked the episodes state for the series.
BackgroundWidget {
    id: screen
    objectName: "seriesSeasonScreen"
    focus: true

    property string itemId: ""
    readonly property alias controller: ctl

    SeriesSeasonController {
        id: ctl
        onSeasonScrollRequested: (row) => seasonList.scrollTo(row, 200)
        onEpisodeScrollRequested: (row) => episodeList.scrollTo(row, 800)
        onEpisodesToTopRequested: (duration) => episodeList.scrollTo(0, duration)
    }
    Component.onCompleted: ctl.open(screen.itemId)

    Keys.onPressed: (event) => {
        if (ctl.handleKey(event.key))
            event.accepted = true
    }

    Item {
        id: left
        width: parent.width / 4
        height: parent.height
        BackBtn {
            objectName: "seasonBackButton"
            x: 20
            y: 20
            onClicked: ctl.goBack()
        }
        ListView {
            id: seasonList
            objectName: "seasonList"
            anchors.top: parent.top
            anchors.topMargin: 75
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 12
            clip: true
            spacing: 6
            model: ctl.seasons
            boundsBehavior: Flickable.StopAtBounds
            delegate: SeasonItem {
                required property int index
                required property var model
                objectName: "season" + index
                width: seasonList.width
                seasonNumber: model.seasonNumber
                selected: index === ctl.seasonIndex
                onSelect: ctl.selectSeason(index)
            }
            function scrollTo(row, duration) { screen.scroll(seasonScroll, seasonList, row, duration) }
        }
        Rectangle {
            anchors.fill: seasonList
            anchors.margins: -4
            color: "transparent"
            radius: 6
            border.width: 1
            border.color: ctl.seasonFocused ? Ui.outline : "transparent"
        }
    }

    Item {
        id: right
        x: parent.width / 4
        width: parent.width * 3 / 4
        height: parent.height
        Text {
            objectName: "seriesTitle"
            anchors.right: parent.right
            anchors.rightMargin: 30
            y: 24
            width: parent.width - 60
            horizontalAlignment: Text.AlignRight
            text: ctl.title
            color: Ui.textColor
            font: Ui.style(Ui.headlineSmall, 26)
            elide: Text.ElideRight
        }
        ListView {
            id: episodeList
            objectName: "episodeList"
            anchors.top: parent.top
            anchors.topMargin: 75
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 12
            anchors.rightMargin: 30
            clip: true
            spacing: 10
            model: ctl.episods
            boundsBehavior: Flickable.StopAtBounds
            delegate: EpisodItem {
                required property int index
                required property var model
                objectName: "episode" + index
                width: episodeList.width
                title: model.title
                overview: model.overview
                icon: model.icon
                progress: model.progress
                marked: index === ctl.episodeIndex
                onSelect: ctl.selectEpisod(index)
            }
            function scrollTo(row, duration) { screen.scroll(episodeScroll, episodeList, row, duration) }
        }
        Connections {
            target: ctl
            function onSeasonFocusedChanged() {
                if (!ctl.seasonFocused)
                    ctl.episodscrollMove(-1)
            }
        }
    }

    NumberAnimation { id: seasonScroll; target: seasonList; property: "contentY"; easing.type: Easing.InOutCubic }
    NumberAnimation { id: episodeScroll; target: episodeList; property: "contentY"; easing.type: Easing.InOutCubic }
    // Scrolls `list` so that `row` stands at the top (or as near as the end allows).
    function scroll(animation, list, row, duration) {
        if (row < 0 || row >= list.count)
            return
        animation.stop()
        const from = list.contentY
        list.positionViewAtIndex(row, ListView.Beginning)
        const to = Math.max(list.originY, Math.min(list.contentY, list.originY + list.contentHeight - list.height))
        list.contentY = from
        animation.duration = duration
        animation.to = to
        animation.start()
    }
}
