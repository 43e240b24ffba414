import QtQuick
import QtQuick.Controls.Basic
import Vantiro

// The Live section: categories, the channels of the selected one and the
// preview of the chosen channel with its short guide; the full view of the
// same channel; Catch Up. The rules live in ChannelsScreenController; this
// file lays them out. The screen owns the one engine that the preview and
// the full view share, so switching between them never interrupts the stream.
FocusScope {
    id: screen
    objectName: "channelsScreen"

    property bool gridLayout: false
    property bool categoryOpened: false
    // Grid layout: a category was opened (the shell offers its Back step).
    signal categoryOpenedRequested()
    // Escape in the columns: the shell closes, keeping the live selection.
    signal leaveRequested()

    readonly property alias controller: ctl
    readonly property MpvPlayer engine: ctl.engine
    readonly property bool large: Ui.isFullScreen
    readonly property bool showCategories: !ctl.fullView && (!gridLayout || !categoryOpened)
    readonly property bool showChannels: !ctl.fullView && (!gridLayout || categoryOpened)
    property int catchUpKey: -1
    property bool previewShown: true
    property bool fullShown: false
    Timer {
        id: viewSwitch
        interval: 0
        onTriggered: {
            if (ctl.fullView && screen.previewShown) {
                screen.previewShown = false
                restart()
            } else if (!ctl.fullView && screen.fullShown) {
                screen.fullShown = false
                restart()
            } else {
                screen.fullShown = ctl.fullView
                screen.previewShown = !ctl.fullView
                if (!ctl.fullView)
                    Qt.callLater(screen.focusChannels)
            }
        }
    }

    ChannelsScreenController {
        id: ctl
        gridLayout: screen.gridLayout
        categoryOpened: screen.categoryOpened
        sortType: Settings.sortChannelType
        onCategoryOpenRequested: screen.categoryOpenedRequested()
        onChannelsScrollToTopRequested: channelList.scrollToTop()
        onCategoryPinRequested: (row) => Parental.showLockAlert(function() { ctl.unlockCategory(row) })
        onChannelPinRequested: (id, skipped) => Parental.showLockAlert(function() { ctl.unlockChannel(id, skipped) })
        // The control bar shows the current programme once the guide is in.
        onGuideChanged: {
            if (previewPlayer.item)
                previewPlayer.item.controller.refreshItem()
            if (fullPlayer.item)
                fullPlayer.item.controller.refreshItem()
        }
        // One video view at a time over the shared engine: the one going away
        // is gone before the other is made.
        // (Never inside the handler of the player that goes away.)
        onFullViewChanged: viewSwitch.restart()
    }
    Connections {
        target: Settings
        function onLockedCategoriesChanged() { ctl.reloadHidden() }
    }
    Connections {
        target: Navigator
        function onClosed(key, name) {
            if (key === screen.catchUpKey) {
                screen.catchUpKey = -1
                ctl.playingAllowed = true
            }
        }
    }

    // Page Up / Page Down move the list's mark by a screenful; typed letters
    // jump to the first title starting with them. True when the key was used.
    function pageOrJump(list, model, event) {
        let row = -1
        if (event.key === Qt.Key_PageDown || event.key === Qt.Key_PageUp) {
            const rowHeight = list.count > 0 ? list.contentHeight / list.count : 1
            const page = Math.max(1, Math.floor(list.height / Math.max(1, rowHeight)))
            const from = Math.max(0, list.currentIndex)
            row = Math.max(0, Math.min(list.count - 1,
                                       from + (event.key === Qt.Key_PageDown ? page : -page)))
        } else {
            row = TypeAhead.jump(model, event.text, list.currentIndex)
        }
        if (row < 0 || row >= list.count)
            return false
        list.currentIndex = row
        list.positionViewAtIndex(row, ListView.Contain)
        return true
    }

    Keys.onEscapePressed: (event) => {
        event.accepted = true
        if (!ctl.fullView)
            screen.leaveRequested()
    }
    // The shell sets the layout right after making the screen: the preview
    // waits for it, so no player is made for a layout that is not shown.
    property bool settled: false
    Component.onCompleted: Qt.callLater(function() {
        screen.settled = true
        screen.showSelection()
        screen.focusChannels()
    })
    // The cursors start on the selected category and channel, and follow a
    // selection made elsewhere (a click, Skip, a search result).
    Connections {
        target: ctl
        function onSelectionChanged() {
            if (ctl.categoryIndex >= 0) {
                categoryList.currentIndex = ctl.categoryIndex
                tileGrid.currentIndex = ctl.categoryIndex
            }
            if (ctl.channelIndex >= 0)
                channelList.currentIndex = ctl.channelIndex
        }
    }
    // Once the screen is first laid out: a selection far down the lists shows
    // near their top (three rows above it), as the user left it.
    function showSelection() {
        categoryList.currentIndex = ctl.categoryIndex
        tileGrid.currentIndex = Math.max(0, ctl.categoryIndex)
        channelList.currentIndex = ctl.channelIndex
        if (ctl.channelIndex > 10)
            channelList.positionViewAtIndex(ctl.channelIndex - 3, ListView.Beginning)
        if (ctl.categoryIndex > 10)
            categoryList.positionViewAtIndex(ctl.categoryIndex - 3, ListView.Beginning)
    }
    function keepCursorShown(view) {
        if (view.currentIndex < 0 && view.count > 0)
            view.currentIndex = 0
        if (view.currentIndex >= 0)
            view.positionViewAtIndex(view.currentIndex, ListView.Contain)
    }

    function focusChannels() {
        if (screen.showChannels && channelList.count > 0)
            channelList.forceActiveFocus()
        else if (screen.showCategories)
            screen.gridLayout ? tileGrid.forceActiveFocus() : categoryList.forceActiveFocus()
    }
    function openCatchUp() {
        if (screen.catchUpKey >= 0 || ctl.channelId === "")
            return
        ctl.playingAllowed = false // the shared engine pauses
        screen.catchUpKey = Navigator.push("CatchUpScreen", { channelId: ctl.channelId })
    }

    LoadingWidget {
        objectName: "channelsLoading"
        anchors.centerIn: parent
        size: 80
        visible: ctl.status === ChannelsScreenController.Loading
    }
    PlaylistNoContentView {
        objectName: "channelsNoContent"
        visible: ctl.status === ChannelsScreenController.NoContent
    }

    Component {
        id: playerComponent
        ChannelPlayer {
            player: screen.engine
            contentKind: "channel"
            play: ctl.playingAllowed
            channelId: ctl.channelId
            // What Skip can do from here (the desktop's media controls offer it).
            canSkipPrevious: ctl.channelIndex > 0
            canSkipNext: ctl.channelIndex < ctl.channels.count - 1
            onSkip: (next) => ctl.skip(next)
            onNumberEntered: (number) => ctl.jumpToNumber(number)
        }
    }

    // --- full view -----------------------------------------------------------
    Loader {
        id: fullPlayer
        objectName: "fullPlayer"
        anchors.fill: parent
        active: screen.fullShown && ctl.status === ChannelsScreenController.Ready
        sourceComponent: playerComponent
        onLoaded: item.back.connect(() => ctl.fullView = false)
    }

    Item {
        id: body
        anchors.fill: parent
        visible: ctl.status === ChannelsScreenController.Ready && !ctl.fullView
        readonly property real leftWidth: width * 5 / 9

        // --- categories ----------------------------------------------------
        ListView {
            id: categoryList
            objectName: "channelCategoryList"
            visible: screen.showCategories && !screen.gridLayout
            x: 10
            width: body.leftWidth * 4 / 9 - 15
            height: body.height - 10
            clip: true
            model: ctl.categories
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ListScrollBar {}
            RowWheel { rowHeight: categoryList.count > 0 ? categoryList.contentHeight / categoryList.count : 50 }
            highlightMoveDuration: 100
            // The cursor starts on the selected category and the keys move it.
            onActiveFocusChanged: if (activeFocus) screen.keepCursorShown(categoryList)
            delegate: CategoryItem {
                required property int index
                required property var model
                objectName: "category" + index
                width: categoryList.width
                categoryId: model.itemId
                title: model.title
                count: model.count
                contentType: "channel"
                selected: index === ctl.categoryIndex
                marked: ListView.isCurrentItem && categoryList.activeFocus
                onSelect: ctl.chooseCategory(index)
            }
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    ctl.chooseCategory(currentIndex)
                } else if (event.key === Qt.Key_Right || event.key === Qt.Key_Tab) {
                    channelList.forceActiveFocus()
                } else if (!screen.pageOrJump(categoryList, ctl.categories, event)) {
                    return
                }
                event.accepted = true
            }
            function scrollTo(row, duration) {
                if (row >= 0 && row < count)
                    positionViewAtIndex(row, ListView.Beginning)
            }
        }
        GridView {
            id: tileGrid
            objectName: "channelCategoryTiles"
            visible: screen.showCategories && screen.gridLayout
            anchors.fill: parent
            anchors.margins: 10
            clip: true
            readonly property int columns: screen.large ? 4 : 3
            cellWidth: width / columns
            cellHeight: 80 + 20
            model: screen.gridLayout ? ctl.categories : null
            boundsBehavior: Flickable.StopAtBounds
            onActiveFocusChanged: if (activeFocus) screen.keepCursorShown(tileGrid)
            ScrollBar.vertical: ListScrollBar {}
            RowWheel { rowHeight: tileGrid.cellHeight }
            delegate: CategoryItem {
                required property int index
                required property var model
                objectName: "tile" + index
                width: tileGrid.cellWidth - 20
                tile: true
                categoryId: model.itemId
                title: model.title
                count: model.count
                contentType: "channel"
                selected: index === ctl.categoryIndex
                marked: GridView.isCurrentItem && tileGrid.activeFocus
                onSelect: ctl.chooseCategory(index)
            }
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    event.accepted = true
                    ctl.chooseCategory(currentIndex)
                }
            }
        }

        // --- channels --------------------------------------------------------
        Item {
            id: channelColumn
            objectName: "channelColumn"
            visible: screen.showChannels
            x: screen.gridLayout ? 10 : body.leftWidth * 4 / 9
            width: screen.gridLayout ? body.leftWidth - 20 : body.leftWidth * 5 / 9 - 10
            height: body.height - 10

            OrderByBtn {
                id: orderBy
                objectName: "channelOrder"
                y: 0
                width: Math.min(200, parent.width)
                labels: ctl.orderLabels
                currentIndex: Math.max(0, ctl.sortTypes.indexOf(ctl.sortType))
                onChanged: (index) => Settings.sortChannelType = ctl.sortTypes[index]
            }
            ListView {
                id: channelList
                objectName: "channelList"
                anchors.top: orderBy.bottom
                anchors.topMargin: 8
                anchors.bottom: parent.bottom
                width: parent.width
                clip: true
                model: ctl.channels
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ListScrollBar {}
                RowWheel { rowHeight: channelList.count > 0 ? channelList.contentHeight / channelList.count : 60 }
                highlightMoveDuration: 100
                onActiveFocusChanged: if (activeFocus) screen.keepCursorShown(channelList)
                delegate: ChannelItem {
                    required property int index
                    required property var model
                    objectName: "channel" + index
                    width: channelList.width
                    number: model.number
                    title: model.title
                    nowPlaying: model.nowPlaying
                    icon: model.icon
                    tvArchive: model.tvArchive
                    liked: model.liked
                    selected: index === ctl.channelIndex
                    marked: ListView.isCurrentItem && channelList.activeFocus
                    onSelect: ctl.chooseChannel(index)
                }
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        ctl.chooseChannel(currentIndex)
                    } else if (event.key === Qt.Key_Left && !screen.gridLayout) {
                        categoryList.forceActiveFocus()
                    } else if (event.key === Qt.Key_Right || event.key === Qt.Key_Tab) {
                        catchUpButton.forceActiveFocus()
                    } else if (!screen.pageOrJump(channelList, ctl.channels, event)) {
                        return
                    }
                    event.accepted = true
                }
                NumberAnimation {
                    id: toTop
                    target: channelList
                    property: "contentY"
                    duration: 300
                }
                function scrollToTop() {
                    // The cursor goes to the first row with the view (another
                    // category's rows are shown).
                    currentIndex = count > 0 ? 0 : -1
                    toTop.stop()
                    toTop.to = originY
                    toTop.restart()
                }
            }
        }

        // --- preview -----------------------------------------------------------
        Item {
            id: previewColumn
            objectName: "previewColumn"
            visible: screen.showChannels && ctl.channels.count > 0
            x: body.leftWidth
            width: body.width - body.leftWidth - 10
            height: body.height - 10

            Item {
                id: previewBox
                width: parent.width
                height: width * 9 / 16
                MouseArea {
                    objectName: "previewClick"
                    anchors.fill: parent
                    onClicked: if (ctl.channelId !== "") ctl.fullView = true
                }
                Loader {
                    id: previewPlayer
                    objectName: "previewPlayer"
                    anchors.fill: parent
                    active: screen.settled && previewColumn.visible && ctl.channelId !== "" && screen.previewShown
                    sourceComponent: playerComponent
                    // The preview's bar takes the focus when it is made; the
                    // keyboard stays with the lists.
                    onLoaded: Qt.callLater(screen.focusChannels)
                }
            }
            Text {
                id: channelTitle
                objectName: "previewTitle"
                anchors.top: previewBox.bottom
                anchors.topMargin: 10
                width: parent.width
                text: ctl.channelTitle
                color: Ui.textColor
                elide: Text.ElideRight
                font: Ui.style(Ui.titleLarge, 20)
            }
            ListView {
                id: guideList
                objectName: "guideList"
                anchors.top: channelTitle.bottom
                anchors.topMargin: 8
                width: parent.width
                height: 4 * 30
                interactive: false
                model: ctl.guide
                delegate: ProgramItem {
                    required property int index
                    required property var model
                    objectName: "program" + index
                    width: guideList.width
                    title: model.title
                    startTimestamp: model.startTimestamp
                    stopTimestamp: model.stopTimestamp
                    current: index === 0
                }
            }
            Row {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 10
                NormalBtn {
                    id: catchUpButton
                    objectName: "catchUpButton"
                    buttonWidth: 140
                    keyboard: true
                    label: Ui.getText("catch_up", "Catch Up")
                    onClicked: screen.openCatchUp()
                    KeyNavigation.right: favoriteButton
                    Keys.onLeftPressed: channelList.forceActiveFocus()
                }
                NormalBtn {
                    id: favoriteButton
                    objectName: "favoriteButton"
                    buttonWidth: 200
                    keyboard: true
                    label: ctl.channelLiked ? Ui.getText("remove_favorites", "Remove from Favorite")
                                            : Ui.getText("add_to_favorite", "Add to Favorite")
                    onClicked: ctl.toggleFavorite()
                    KeyNavigation.left: catchUpButton
                }
            }
        }
    }
}
