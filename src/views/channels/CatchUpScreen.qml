import QtQuick
import Vantiro

// The guide of one channel by day, with playback of past programmes. The
// rules live in CatchUpScreenController; this file lays them out. The player
// opens over the screen and takes the keys until it closes.
BackgroundWidget {
    id: screen
    objectName: "catchUpScreen"
    focus: true

    property string channelId
    property int screenKey: -1
    readonly property alias controller: ctl

    CatchUpScreenController {
        id: ctl
        channelId: screen.channelId
        onCloseRequested: Navigator.close(screen.screenKey)
        onPlayRequested: playerPage.active = true
        onDayScrollRequested: (row) => dayList.positionViewAtIndex(row, ListView.Beginning)
        onProgramScrollRequested: (row, animated) => programList.scrollTo(row, animated)
        onDaysActiveChanged: daysActive ? dayList.forceActiveFocus() : programList.forceActiveFocus()
    }
    Component.onCompleted: {
        ctl.load()
        dayList.forceActiveFocus()
    }
    Keys.onPressed: (event) => {
        if (ctl.handleKey(event.key))
            event.accepted = true
    }

    Item {
        id: header
        width: parent.width
        height: 70
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 15
            BackBtn {
                objectName: "catchUpBackButton"
                label: Ui.getText("back", "Back")
                anchors.verticalCenter: parent.verticalCenter
                onClicked: if (ctl.playerClosed) Navigator.close(screen.screenKey)
            }
            Rectangle { width: 2; height: 15; color: Ui.outline; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Ui.getText("catch_up", "Catch Up")
                color: Ui.textColor
                font: Ui.style(Ui.titleLarge, 20)
            }
        }
    }

    ListView {
        id: dayList
        objectName: "dayList"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        x: 10
        width: parent.width / 4 - 20
        clip: true
        model: ctl.days
        currentIndex: ctl.dayIndex
        keyNavigationEnabled: false
        delegate: CatchUpDayItem {
            required property int index
            required property var modelData
            objectName: "day" + index
            width: dayList.width
            weekday: modelData.weekday
            date: modelData.date
            selected: index === ctl.dayIndex
            onSelect: ctl.chooseDay(index)
        }
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                event.accepted = true
                ctl.chooseDay(ctl.dayIndex)
            }
        }
    }

    Item {
        id: right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        x: parent.width / 4
        width: parent.width * 3 / 4 - 10

        Row {
            id: channelHead
            spacing: 15
            Rectangle {
                width: 60
                height: 60
                color: "transparent"
                Image {
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectFit
                    source: ctl.channelIcon
                    asynchronous: true
                }
            }
            Text {
                objectName: "catchUpChannelTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: ctl.channelTitle
                color: Ui.textColor
                font: Ui.style(Ui.titleLarge, 22)
            }
        }
        ListView {
            id: programList
            objectName: "programList"
            anchors.top: channelHead.bottom
            anchors.topMargin: 10
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            keyNavigationEnabled: false
            model: ctl.programs
            delegate: CatchUpProgramItem {
                required property int index
                required property var model
                objectName: "catchUpProgram" + index
                width: programList.width
                title: model.title
                description: model.description
                startTimestamp: model.startTimestamp
                hasArchive: model.hasArchive
                selected: index === ctl.programIndex
                live: model.itemId === ctl.liveProgramId && model.startTimestamp === ctl.liveProgramStart
                onSelect: ctl.clickProgram(index)
            }
            NumberAnimation {
                id: programScroll
                target: programList
                property: "contentY"
                duration: 800
                easing.type: Easing.InOutCubic
            }
            function scrollTo(row, animated) {
                if (row < 0 || row >= count)
                    return
                programScroll.stop()
                const before = contentY
                positionViewAtIndex(row, ListView.Beginning)
                if (!animated)
                    return
                const target = contentY
                contentY = before
                programScroll.to = target
                programScroll.restart()
            }
        }
    }

    LoadingWidget {
        objectName: "catchUpLoading"
        anchors.centerIn: parent
        size: 80
        visible: !ctl.loaded
    }

    // --- the player page -------------------------------------------------------
    Loader {
        id: playerPage
        objectName: "catchUpPlayer"
        anchors.fill: parent
        active: false
        z: 10
        sourceComponent: ChannelPlayer {
            contentKind: "program"
            channelId: screen.channelId
            play: true
            onBack: closePage.restart()
        }
    }
    // The page goes once its own Back handler has returned.
    Timer {
        id: closePage
        interval: 0
        onTriggered: {
            playerPage.active = false
            ctl.playerClosed = true
            dayList.forceActiveFocus()
        }
    }
}
