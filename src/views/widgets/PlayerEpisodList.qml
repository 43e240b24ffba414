import QtQuick
import Vantiro

// The episode row shown over the bottom of the episode player: the episodes
// of the selected season, a down arrow under it that closes it. Left/Right
// move the mark, Enter runs `chosen` with the marked index, Escape with -1.
FocusScope {
    id: root
    objectName: "playerEpisodList"

    property var episodes: []            // [{title, icon}]
    property int startIndex: -1          // the season's selected episode
    property int selectedIndex: -1
    property bool large: Ui.isFullScreen
    signal chosen(int index)

    readonly property real rowHeight: large ? 260 : 240
    implicitHeight: rowHeight + 40

    function scrollTo(index, animated) {
        const first = Math.max(0, index - 2)
        const item = first * (large ? 210 : 190)
        const target = Math.max(0, Math.min(item, row.contentWidth - row.width))
        if (animated) {
            scroll.to = target
            scroll.restart()
        } else {
            row.contentX = target
        }
    }
    function move(step) {
        const next = root.selectedIndex + step
        if (next < 0 || next >= root.episodes.length)
            return
        root.selectedIndex = next
        if (root.selectedIndex > 2)
            root.scrollTo(root.selectedIndex, true)
    }

    Keys.onPressed: (event) => {
        switch (event.key) {
        case Qt.Key_Right: root.move(1); break
        case Qt.Key_Left: root.move(-1); break
        case Qt.Key_Return:
        case Qt.Key_Enter: root.chosen(root.selectedIndex); break
        case Qt.Key_Escape: root.chosen(-1); break
        default: return
        }
        event.accepted = true
    }
    onActiveFocusChanged: if (activeFocus && selectedIndex > 2) scrollTo(selectedIndex, true)

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: root.rowHeight
        color: Ui.veil

        ListView {
            id: row
            objectName: "episodeRow"
            anchors.fill: parent
            anchors.margins: 10
            orientation: ListView.Horizontal
            clip: true
            interactive: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.episodes
            delegate: PlayerEpisodItem {
                required property int index
                required property var modelData
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                title: modelData.title || ""
                icon: modelData.icon || ""
                large: root.large
                selected: index === root.selectedIndex
                onClicked: {
                    root.selectedIndex = index
                    root.chosen(index)
                }
            }
            NumberAnimation {
                id: scroll
                target: row
                property: "contentX"
                duration: 300
                easing.type: Easing.InOutCubic
            }
        }
    }
    Text {
        objectName: "closeEpisodes"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        text: "\u25BC"
        color: Ui.textColor
        font.pixelSize: 28
        MouseArea {
            anchors.fill: parent
            anchors.margins: -8
            cursorShape: Qt.PointingHandCursor
            onClicked: root.chosen(-1)
        }
    }

    AfterLayoutMixin {
        onAfterFirstLayout: {
            root.selectedIndex = root.startIndex
            if (root.selectedIndex > 5)
                root.scrollTo(root.selectedIndex, true)
        }
    }
}
