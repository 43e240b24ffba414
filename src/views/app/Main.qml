import QtQuick
import QtQuick.Controls
import Vantiro

// The window: the screen stack (following the navigator) under the layer of
// notices, dialogs and the busy indicator. It defines no keys of its own.
Window {
    id: window
    objectName: "mainWindow"
    title: "Vantiro Player Pro"
    width: 1280
    height: 720
    minimumWidth: 1280
    minimumHeight: 720
    maximumWidth: 1280
    maximumHeight: 720
    visible: false // shown by the application root once placed on its display
    color: "#130942"

    property alias stack: stack
    property alias dialogs: dialogLayer

    onWidthChanged: Ui.windowWidth = width
    onHeightChanged: Ui.windowHeight = height

    function screenProperties(url, args) {
        // Only the arguments the screen declares are handed over; it can read
        // the others with Navigator.currentArgs().
        return args ? args : {}
    }

    function urlOf(screen) {
        const url = App.screenUrl(screen)
        if (url.toString() === "") {
            console.warn("no screen named", screen)
            return missingScreen
        }
        return url
    }

    function focusTop() {
        if (stack.currentItem && dialogLayer.count === 0)
            stack.currentItem.forceActiveFocus()
    }

    StackView {
        id: stack
        objectName: "screenStack"
        anchors.fill: parent
        focus: true
        pushEnter: Transition {}
        pushExit: Transition {}
        popEnter: Transition {}
        popExit: Transition {}
        replaceEnter: Transition {}
        replaceExit: Transition {}
        onCurrentItemChanged: Qt.callLater(window.focusTop)
    }

    Component {
        id: missingScreen
        BackgroundWidget {
            focus: true
            Keys.onEscapePressed: Navigator.pop()
            Text {
                anchors.centerIn: parent
                text: "This screen is not available yet."
                color: Ui.textColor
                font: Ui.headlineSmall
            }
        }
    }

    Connections {
        target: Navigator
        function onPushed(screen, args) { stack.push(window.urlOf(screen), window.screenProperties(screen, args)) }
        function onPopped() { stack.pop() }
        function onReplaced(screen, args) { stack.replace(window.urlOf(screen), window.screenProperties(screen, args)) }
        function onReplacedAll(screen, args) {
            stack.replace(null, window.urlOf(screen), window.screenProperties(screen, args))
        }
    }

    DialogLayer {
        id: dialogLayer
        anchors.fill: parent
        onAllClosed: window.focusTop()
    }

    Component.onCompleted: {
        Ui.windowWidth = width
        Ui.windowHeight = height
        App.setWindow(window)
        const screens = Navigator.screens
        if (screens.length === 0) {
            Navigator.replaceAll("SplashScreen", {})
        } else {
            // The stack was set up before the window (tests): show it as it is.
            for (let i = 0; i < screens.length; ++i)
                stack.push(window.urlOf(screens[i]), i === screens.length - 1 ? Navigator.currentArgs() : {})
        }
    }
}
