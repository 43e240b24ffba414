import QtQuick
import Vantiro

// The section shell: the bar (Back, Home, Live, Movies, Series, the search
// field and the logo) above the body of the current section. The Movies and
// Series sections share one browser; each section keeps its own "category
// opened" flag, so coming back to a section shows what it showed.
BackgroundWidget {
    id: shell
    objectName: "contentsScreen"
    focus: true

    property string contentType: "movie"
    property bool fromSearch: false
    property int screenKey: -1

    // Read once per opening (see Component.onCompleted): a change in the
    // settings applies the next time the screen opens.
    property bool gridLayout: readLayout()
    // The section the shared browser shows (it keeps it while Live is on screen).
    property string browserType: contentType === "series" ? "series" : "movie"
    property bool liveCategoryOpened: false
    property bool movieCategoryOpened: false
    property bool seriesCategoryOpened: false
    readonly property bool currentOpened: contentType === "channel" ? liveCategoryOpened
                                        : contentType === "movie" ? movieCategoryOpened
                                        : contentType === "series" ? seriesCategoryOpened : false
    readonly property var contentBloc: App.bloc("ContentBloc")
    // The live full view in a full-screen window is the whole picture: the
    // bar steps aside (in a window it stays above the section, as for Movies).
    readonly property bool liveWholeWindow: contentType === "channel" && App.fullScreen
                                            && !!liveBody.item && !!liveBody.item.controller
                                            && liveBody.item.controller.fullView

    Component.onCompleted: {
        // Plain values from here on: later setting changes do not reach this screen.
        gridLayout = readLayout()
        browserType = browserType
        // A text typed in a section of an earlier visit (Live keeps its
        // selection on Escape, and with it the text) must not filter this one.
        shell.clearTypedText()
        App.bloc("PlayListBloc")
        const live = App.screenUrl("ChannelsScreen").toString()
        if (live !== "")
            liveBody.source = live
        else
            liveBody.sourceComponent = livePlaceholder
    }
    onContentTypeChanged: if (contentType === "movie" || contentType === "series") browserType = contentType

    function readLayout() {
        if (fromSearch)
            return false
        const mode = Settings.contentCategoryViewMode
        return mode !== "" && mode !== "list"
    }

    function setOpened(kind, on) {
        if (kind === "channel")
            liveCategoryOpened = on
        else if (kind === "movie")
            movieCategoryOpened = on
        else if (kind === "series")
            seriesCategoryOpened = on
    }
    function goBack() {
        if (contentBloc) {
            contentBloc.clearSearch(true)
            if (!fromSearch)
                contentBloc.selectChannel(true, -1)
        }
        Navigator.close(screenKey)
    }
    function onBack() {
        if (fromSearch)
            goBack()
        else if (currentOpened)
            setOpened(contentType, false)
        else
            goBack()
    }
    // Empties the bar's search text only; the live selection stays.
    function clearTypedText() {
        if (contentBloc && contentBloc.searchText !== "")
            contentBloc.searchTitle(true, "")
        searchField.text = ""
    }
    function showSection(kind) {
        // Each section opens unfiltered: a text typed for one is not a search in another.
        if (kind !== contentType)
            clearTypedText()
        contentType = kind
        Qt.callLater(focusBody)
    }
    function focusBody() {
        if (contentType === "channel")
            liveBody.forceActiveFocus()
        else
            browser.focusColumn()
    }

    Keys.onEscapePressed: (event) => { event.accepted = true; shell.goBack() }
    // Down from the bar (nothing of the bar below): back into the section.
    Keys.onDownPressed: (event) => { event.accepted = true; shell.focusBody() }
    // Up that the section does not use (the top of a list): the bar.
    Keys.onUpPressed: (event) => { event.accepted = true; shell.focusBar() }
    // Up from the top of a section: the bar's button of that section.
    function focusBar() {
        const button = contentType === "channel" ? liveSectionButton
                     : contentType === "series" ? seriesSectionButton : moviesSectionButton
        button.forceActiveFocus(Qt.TabFocusReason)
    }

    // --- the bar -----------------------------------------------------------
    Item {
        id: appbar
        objectName: "appbar"
        width: parent.width
        height: shell.liveWholeWindow ? 0 : 70
        visible: !shell.liveWholeWindow

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0

            BackBtn {
                objectName: "shellBackButton"
                visible: shell.gridLayout || shell.fromSearch
                anchors.verticalCenter: parent.verticalCenter
                onClicked: shell.onBack()
            }
            Item { width: 10; height: 1; visible: shell.gridLayout || shell.fromSearch }
            TextBtn {
                objectName: "homeButton"
                anchors.verticalCenter: parent.verticalCenter
                label: Ui.getText("home", "Home")
                onClicked: shell.goBack()
            }
            Bar {}
            TextBtn {
                id: liveSectionButton
                objectName: "liveSectionButton"
                anchors.verticalCenter: parent.verticalCenter
                label: Ui.getText("live", "Live")
                current: shell.contentType === "channel"
                onClicked: shell.showSection("channel")
            }
            Bar {}
            TextBtn {
                id: moviesSectionButton
                objectName: "moviesSectionButton"
                anchors.verticalCenter: parent.verticalCenter
                label: Ui.getText("movies", "Movies")
                current: shell.contentType === "movie"
                onClicked: shell.showSection("movie")
            }
            Bar {}
            TextBtn {
                id: seriesSectionButton
                objectName: "seriesSectionButton"
                anchors.verticalCenter: parent.verticalCenter
                label: Ui.getText("series", "Series")
                current: shell.contentType === "series"
                onClicked: shell.showSection("series")
            }
            Bar {}
            Item { width: 20; height: 1 }
            SearchView {
                id: searchField
                objectName: "sectionSearch"
                anchors.verticalCenter: parent.verticalCenter
                width: 400
                kind: shell.contentType
                primary: true
                onFinished: shell.focusBody()
            }
            // The grid layout has no category column with its Search button:
            // the search screen opens from the bar instead.
            Item { width: 20; height: 1; visible: searchScreenButton.visible }
            TextBtn {
                id: searchScreenButton
                objectName: "searchScreenButton"
                visible: shell.gridLayout && shell.contentType !== "channel"
                anchors.verticalCenter: parent.verticalCenter
                label: Ui.getText("search", "Search")
                onClicked: Navigator.push("SearchScreen", {})
            }
        }
        Image {
            objectName: "appbarLogo"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 70
            height: 70
            source: Ui.image("logo.png")
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
    }

    // --- the body ----------------------------------------------------------
    Item {
        anchors.top: appbar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        ContentScreen {
            id: browser
            anchors.fill: parent
            visible: shell.contentType === "movie" || shell.contentType === "series"
            contentType: shell.browserType
            gridLayout: shell.gridLayout
            categoryOpened: shell.browserType === "series" ? shell.seriesCategoryOpened
                                                           : shell.movieCategoryOpened
            onCategoryOpenedRequested: shell.setOpened(shell.contentType, true)
            onBackRequested: shell.goBack()
            onCloseCategoryRequested: shell.onBack()
            onUpFromTop: shell.focusBar()
            focus: visible
        }
        Loader {
            id: liveBody
            objectName: "liveBody"
            anchors.fill: parent
            visible: shell.contentType === "channel"
            // Not `visible`: that turns false while a screen covers the shell
            // (catch-up), and the live screen must outlive it with its player.
            active: shell.contentType === "channel"
            focus: visible
            onLoaded: {
                if (item.categoryOpened !== undefined) {
                    item.categoryOpened = Qt.binding(() => shell.liveCategoryOpened)
                    item.gridLayout = shell.gridLayout
                    if (item.categoryOpenedRequested)
                        item.categoryOpenedRequested.connect(() => shell.setOpened("channel", true))
                    if (item.backRequested)
                        item.backRequested.connect(shell.goBack)
                    // Leaving from the live screen keeps its search and selection.
                    if (item.leaveRequested)
                        item.leaveRequested.connect(() => Navigator.close(shell.screenKey))
                }
            }
        }
        Component {
            id: livePlaceholder
            Item {
                focus: true
                Text {
                    anchors.centerIn: parent
                    text: Ui.getText("screen_not_available", "This screen is not available yet.")
                    color: Ui.textColor
                    font: Ui.headlineSmall
                }
            }
        }
    }

    component Bar: Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 2
        height: 15
        color: Ui.outline
    }
}
