import QtQuick
import QtQuick.Controls.Basic
import Vantiro

// The body of the Movies and Series sections: categories and the cards of the
// selected one, in the list layout (side by side) or the grid layout (tiles
// first, a tile opens its cards). The rules live in ContentScreenController;
// this file lays them out and hands it the keys.
FocusScope {
    id: browser
    objectName: "contentScreen"

    property string contentType: "movie"
    property bool gridLayout: false
    property bool categoryOpened: false
    // Called when a tile is opened in the grid layout.
    signal categoryOpenedRequested()
    // Escape or the header's Back: the section shell closes.
    signal backRequested()
    // Escape on a category's cards in the grid layout: back to its tiles.
    signal closeCategoryRequested()

    property alias controller: ctl
    readonly property bool large: Ui.isFullScreen
    readonly property bool showCategories: !gridLayout || !categoryOpened
    readonly property bool showContents: !gridLayout || categoryOpened
    // Detail screens opened from cards, by item id: one at a time per card.
    property var openedDetails: ({})

    ContentScreenController {
        id: ctl
        contentType: browser.contentType
        gridLayout: browser.gridLayout
        categoryOpened: browser.categoryOpened
        onGoBackRequested: browser.backRequested()
        onCloseCategoryRequested: browser.closeCategoryRequested()
        onOpenContentRequested: (row) => browser.chooseCard(row)
        onCategoryOpenRequested: browser.categoryOpenedRequested()
        onCategoryScrollRequested: (row, duration) => categoryList.scrollTo(row, duration)
        onContentsScrollToTopRequested: contentGrid.scrollToTop()
        onPinRequested: (row, byKeyboard) => Parental.showLockAlert(function() {
            ctl.unlockCategory(row, byKeyboard)
        })
        onCategoryFocusedChanged: browser.focusColumn()
    }
    Connections {
        target: Settings
        function onLockedCategoriesChanged() { ctl.reloadHidden() }
    }
    Connections {
        target: Navigator
        function onClosed(key, screen) {
            for (const id in browser.openedDetails)
                if (browser.openedDetails[id] === key)
                    delete browser.openedDetails[id]
        }
    }

    // Up past the top of the columns leaves them: to the header's buttons
    // (list layout) or to the shell's bar; Down from the header comes back.
    signal upFromTop()
    Keys.onPressed: (event) => {
        const inHeader = headerBackButton.activeFocus || headerSearchButton.activeFocus
        if (inHeader && event.key === Qt.Key_Down) {
            event.accepted = true
            browser.focusColumn()
            return
        }
        if (inHeader && event.key !== Qt.Key_Escape)
            return
        if (event.key === Qt.Key_Up && browser.atTop()) {
            event.accepted = true
            if (ctl.categoryFocused && !browser.gridLayout)
                headerSearchButton.forceActiveFocus(Qt.TabFocusReason)
            else
                browser.upFromTop()
            return
        }
        if (ctl.handleKey(event.key)) {
            event.accepted = true
            browser.followMark()
        } else if (event.key === Qt.Key_PageDown || event.key === Qt.Key_PageUp) {
            // A screenful of the focused column.
            const rows = ctl.categoryFocused
                ? (browser.gridLayout ? Math.floor(tileGrid.height / tileGrid.cellHeight) * tileGrid.columns
                                      : Math.floor(categoryList.height / Math.max(1, categoryList.contentHeight / Math.max(1, categoryList.count))))
                : Math.floor(contentGrid.height / contentGrid.cellHeight)
            ctl.pageMove(event.key === Qt.Key_PageDown ? 1 : -1, rows)
            event.accepted = true
            browser.followMark()
        } else if (ctl.categoryFocused) {
            // Typed letters jump to the first category starting with them.
            const row = TypeAhead.jump(ctl.categories, event.text, ctl.categoryIndex)
            if (row >= 0 && ctl.jumpToCategory(row)) {
                event.accepted = true
                browser.followMark()
            }
        }
    }
    function atTop() {
        if (ctl.categoryFocused)
            return ctl.categoryIndex <= 0
        return ctl.contentIndex < ctl.columns
    }
    // Keeps what the keys marked on screen: the card in the cards grid, the
    // tile in the category grid (the category list scrolls by its own rule).
    function followMark() {
        if (!ctl.categoryFocused && ctl.contentIndex >= 0)
            contentGrid.positionViewAtIndex(ctl.contentIndex, GridView.Contain)
        else if (ctl.categoryFocused && browser.gridLayout && ctl.categoryIndex >= 0)
            tileGrid.positionViewAtIndex(ctl.categoryIndex, GridView.Contain)
    }
    Component.onCompleted: Qt.callLater(browser.focusColumn)

    function focusColumn() {
        // The header's buttons sit in the category column's scope: without
        // this the scope would hand its focus back to them.
        headerBackButton.focus = false
        headerSearchButton.focus = false
        if (ctl.categoryFocused)
            categoriesFocus.forceActiveFocus()
        else
            contentsFocus.forceActiveFocus()
    }
    function chooseCard(row) {
        const item = ctl.contentAt(row)
        if (!item.itemId || browser.openedDetails[item.itemId] !== undefined)
            return
        if (ctl.itemNeedsPin(row))
            Parental.showLockAlert(function() { browser.goToDetail(item.itemId) })
        else
            browser.goToDetail(item.itemId)
    }
    function goToDetail(itemId) {
        if (browser.openedDetails[itemId] !== undefined)
            return
        browser.openedDetails[itemId] = Navigator.push("ContentDetailScreen",
                                                       { contentType: ctl.contentType, itemId: itemId })
    }

    LoadingWidget {
        objectName: "contentLoading"
        anchors.centerIn: parent
        size: 80
        visible: ctl.status === ContentScreenController.Loading
    }
    PlaylistNoContentView {
        objectName: "noContentView"
        visible: ctl.status === ContentScreenController.NoContent
    }

    Item {
        id: body
        anchors.fill: parent
        visible: ctl.status === ContentScreenController.Ready

        // --- categories ----------------------------------------------------
        FocusScope {
            id: categoriesFocus
            objectName: "categoryColumn"
            visible: browser.showCategories
            x: 10
            width: browser.gridLayout ? body.width - 20 : body.width / 4 - 10
            height: body.height

            Column {
                id: headerView
                visible: !browser.gridLayout
                width: parent.width
                spacing: 8
                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: 100
                    width: sourceSize.height > 0 ? 100 * sourceSize.width / sourceSize.height : 100
                    source: Ui.image(ctl.contentType === "series" ? "icon_series.png" : "movie_icon.png")
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 10
                    NormalBtn {
                        id: headerBackButton
                        objectName: "headerBackButton"
                        keyboard: true
                        buttonWidth: 120
                        buttonHeight: 36
                        fillColor: Ui.buttonFill
                        label: Ui.getText("back", "Back")
                        leading: Component {
                            Image {
                                width: 18
                                height: 18
                                source: Ui.image("back_icon.png")
                                fillMode: Image.PreserveAspectFit
                                smooth: true
                                mipmap: true
                            }
                        }
                        onClicked: browser.backRequested()
                    }
                    NormalBtn {
                        id: headerSearchButton
                        objectName: "headerSearchButton"
                        keyboard: true
                        buttonWidth: 120
                        buttonHeight: 36
                        fillColor: Ui.buttonFill
                        label: Ui.getText("search", "Search")
                        leading: Component { MagnifierIcon { size: 16 } }
                        onClicked: Navigator.push("SearchScreen", {})
                    }
                }
            }
            ListView {
                id: categoryList
                objectName: "categoryList"
                visible: !browser.gridLayout
                anchors.top: headerView.bottom
                anchors.topMargin: 10
                anchors.bottom: parent.bottom
                width: parent.width
                clip: true
                model: ctl.categories
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ListScrollBar {}
                RowWheel { rowHeight: categoryList.count > 0 ? categoryList.contentHeight / categoryList.count : 50 }
                delegate: CategoryItem {
                    required property int index
                    required property var model
                    objectName: "category" + index
                    width: categoryList.width
                    categoryId: model.itemId
                    title: model.title
                    count: model.count
                    contentType: ctl.contentType
                    selected: index === ctl.categoryIndex
                    onSelect: ctl.chooseCategory(index)
                }
                NumberAnimation {
                    id: categoryScroll
                    target: categoryList
                    property: "contentY"
                    easing.type: Easing.InOutCubic
                }
                function scrollTo(row, duration) {
                    if (row < 0 || row >= count)
                        return
                    positionViewAtIndex(row, ListView.Beginning)
                    const target = contentY
                    categoryScroll.stop()
                    categoryScroll.duration = duration
                    categoryScroll.to = Math.max(originY, Math.min(target, originY + contentHeight - height))
                    categoryScroll.restart()
                }
            }
            GridView {
                id: tileGrid
                objectName: "categoryTiles"
                visible: browser.gridLayout
                anchors.fill: parent
                anchors.topMargin: 10
                clip: true
                readonly property int columns: browser.large ? 4 : 3
                cellWidth: width / columns
                cellHeight: 90
                model: browser.gridLayout ? ctl.categories : null
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ListScrollBar {}
                RowWheel { rowHeight: tileGrid.cellHeight }
                delegate: CategoryItem {
                    required property int index
                    required property var model
                    objectName: "tile" + index
                    width: tileGrid.cellWidth
                    tile: true
                    categoryId: model.itemId
                    title: model.title
                    count: model.count
                    contentType: ctl.contentType
                    selected: index === ctl.categoryIndex
                    onSelect: ctl.chooseCategory(index)
                }
            }
        }

        // --- cards -----------------------------------------------------------
        FocusScope {
            id: contentsFocus
            objectName: "contentColumn"
            visible: browser.showContents
            x: browser.gridLayout ? 10 : body.width / 4 + 10
            width: browser.gridLayout ? body.width - 20 : body.width * 3 / 4 - 20
            height: body.height
            onActiveFocusChanged: if (activeFocus) ctl.contentScrollMove(-1)

            OrderByBtn {
                id: orderBy
                x: 0
                y: 5
                currentIndex: ctl.orderIndex
                labels: ctl.orderLabels()
                onChanged: (index) => ctl.setOrder(index)
            }
            Text {
                objectName: "contentHeader"
                anchors.right: parent.right
                anchors.verticalCenter: orderBy.verticalCenter
                text: ctl.headerText
                color: Ui.textColor
                font: Ui.style(Ui.titleLarge, 18)
            }
            GridView {
                id: contentGrid
                objectName: "contentGrid"
                anchors.top: orderBy.bottom
                anchors.topMargin: 12
                anchors.bottom: parent.bottom
                width: parent.width
                clip: true
                cellWidth: width / ctl.columns
                cellHeight: (browser.large ? 260 : 190) + 20
                model: ctl.contents
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ListScrollBar {}
                RowWheel { rowHeight: contentGrid.cellHeight }
                cacheBuffer: 0
                delegate: Item {
                    id: cell
                    required property int index
                    required property string title
                    required property string icon
                    required property bool liked
                    required property bool watched
                    required property real progress
                    width: contentGrid.cellWidth
                    height: contentGrid.cellHeight
                    ContentItem {
                        objectName: "card" + cell.index
                        anchors.horizontalCenter: parent.horizontalCenter
                        // The marked card stands higher in its cell.
                        y: marked ? 0 : 10
                        width: Math.min(browser.large ? 240 : 160, cell.width - 8)
                        title: cell.title
                        icon: cell.icon
                        liked: cell.liked
                        watched: cell.watched
                        progress: cell.progress
                        marked: cell.index === ctl.contentIndex
                        large: browser.large
                        onHovered: ctl.hoverContent(cell.index)
                        onSelect: browser.chooseCard(cell.index)
                    }
                }
                NumberAnimation {
                    id: toTop
                    target: contentGrid
                    property: "contentY"
                    duration: 300
                    easing.type: Easing.InBounce
                }
                function scrollToTop() {
                    toTop.stop()
                    toTop.to = originY
                    toTop.restart()
                }
            }
        }
    }
}
