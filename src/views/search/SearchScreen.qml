import QtQuick
import Vantiro

// Search across the open playlist: the field, then one row each for the
// channels, movies and series whose titles contain the text. Opened through
// the navigator as "SearchScreen"; it closes itself (Escape or Back).
BackgroundWidget {
    id: screen
    objectName: "searchScreen"
    focus: true

    readonly property alias controller: ctl
    readonly property bool large: Ui.isFullScreen

    SearchScreenController {
        id: ctl
        onPinRequested: (row, index) => Parental.showLockAlert(function() { ctl.open(row, index, true) })
    }

    Keys.onEscapePressed: (event) => { event.accepted = true; ctl.goBack() }
    // The arrows the field does not use move over the cards; Enter opens one.
    Keys.onPressed: (event) => {
        if (!ctl.handleKey(event.key))
            return
        event.accepted = true
        if (ctl.highlightRow !== "") {
            field.input.focus = false
            screen.showHighlight()
        }
    }
    Connections {
        target: ctl
        function onFieldRequested() {
            field.input.forceActiveFocus()
            rows.contentY = 0
        }
    }
    // Keeps the highlighted card on screen: in its row, and its row in the rows.
    function showHighlight() {
        const row = ctl.highlightRow === "channel" ? liveRow
                  : ctl.highlightRow === "movie" ? moviesRow
                  : ctl.highlightRow === "series" ? seriesRow : null
        if (!row)
            return
        row.view.positionViewAtIndex(ctl.highlightIndex, ListView.Contain)
        const top = row.y
        const bottom = row.y + row.height
        if (top < rows.contentY)
            rows.contentY = top
        else if (bottom > rows.contentY + rows.height)
            rows.contentY = Math.min(bottom - rows.height, Math.max(0, rows.contentHeight - rows.height))
    }
    Component.onCompleted: field.input.forceActiveFocus()

    Row {
        id: bar
        x: 20
        y: 15
        spacing: 20
        BackBtn {
            objectName: "searchBackButton"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: ctl.goBack()
        }
        SearchView {
            id: field
            objectName: "searchField"
            anchors.verticalCenter: parent.verticalCenter
            width: 600
            kind: "none"
            primary: false
            focus: true
        }
    }

    LoadingWidget {
        objectName: "searchLoading"
        anchors.centerIn: parent
        size: 80
        visible: ctl.loading
    }

    // A search that found nothing says so instead of leaving the page blank.
    Text {
        objectName: "noResults"
        visible: !ctl.loading && ctl.text !== ""
                 && liveRow.count + moviesRow.count + seriesRow.count === 0
        anchors.top: bar.bottom
        anchors.topMargin: 60
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, parent.width - 80)
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        text: Ui.getText("no_results_for", "No results for") + " \u201C" + ctl.text + "\u201D"
        color: Ui.textColor
        font: Ui.style(Ui.titleLarge, 22)
    }

    Flickable {
        id: rows
        objectName: "searchRows"
        visible: !ctl.loading
        anchors.top: bar.bottom
        anchors.topMargin: 15
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 20
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: rows.width
            spacing: 10

            ResultRow {
                id: liveRow
                objectName: "liveRow"
                heading: Ui.getText("live_tv", "Live TV")
                rowName: "channel"
                model: ctl.channels
                rowHeight: screen.large ? 240 : 210
                delegate: SearchChannelItem {
                    required property int index
                    required property var model
                    objectName: "foundChannel" + index
                    title: model.title
                    icon: model.icon
                    highlighted: ctl.highlightRow === "channel" && ctl.highlightIndex === index
                    onHovered: ctl.highlight("channel", index)
                    onSelect: ctl.open("channel", index)
                }
            }
            ResultRow {
                id: moviesRow
                objectName: "moviesRow"
                heading: Ui.getText("movies", "Movies")
                rowName: "movie"
                model: ctl.movies
                rowHeight: screen.large ? 320 : 290 // the cards (290 or 260) and the heading
                delegate: SearchContentItem {
                    required property int index
                    required property var model
                    objectName: "foundMovie" + index
                    kind: "movie"
                    title: model.title
                    icon: model.icon
                    highlighted: ctl.highlightRow === "movie" && ctl.highlightIndex === index
                    onHovered: ctl.highlight("movie", index)
                    onSelect: ctl.open("movie", index)
                }
            }
            ResultRow {
                id: seriesRow
                objectName: "seriesRow"
                heading: Ui.getText("series", "Series")
                rowName: "series"
                model: ctl.series
                rowHeight: screen.large ? 320 : 290 // the cards (290 or 260) and the heading
                delegate: SearchContentItem {
                    required property int index
                    required property var model
                    objectName: "foundSeries" + index
                    kind: "series"
                    title: model.title
                    icon: model.icon
                    highlighted: ctl.highlightRow === "series" && ctl.highlightIndex === index
                    onHovered: ctl.highlight("series", index)
                    onSelect: ctl.open("series", index)
                }
            }
        }
    }

    // A heading and a sideways list; away while its list is empty.
    component ResultRow: Column {
        id: resultRow
        property string heading
        property string rowName
        property alias model: list.model
        property alias delegate: list.delegate
        property alias view: list
        readonly property alias count: list.count
        property real rowHeight: 210
        width: parent ? parent.width : 0
        visible: list.count > 0
        spacing: 4
        Text {
            objectName: resultRow.objectName + "Heading"
            // The number of results found in this row.
            text: resultRow.heading + " (" + list.count + ")"
            color: Ui.textColor
            font: Ui.style(Ui.titleLarge, 20)
        }
        ListView {
            id: list
            objectName: resultRow.objectName + "List"
            width: parent.width
            height: resultRow.rowHeight - 30
            orientation: ListView.Horizontal
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            cacheBuffer: 0
        }
    }
}
