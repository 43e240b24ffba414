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
    color: Ui.violet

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

    // The control that had the focus when each screen was opened, by the
    // opened screen's key: it gets the focus back when that screen closes.
    property var openerFocus: ({})
    property var focusToRestore: null

    function focusTop() {
        if (!stack.currentItem || dialogLayer.count !== 0)
            return
        const back = focusToRestore
        focusToRestore = null
        if (back && back.visible && back.enabled && window.isInside(back, stack.currentItem))
            back.forceActiveFocus(Qt.OtherFocusReason)
        else
            stack.currentItem.forceActiveFocus()
    }
    function isInside(item, ancestor) {
        for (let it = item; it; it = it.parent)
            if (it === ancestor)
                return true
        return false
    }
    // Hands the screen its navigator key (screens that close themselves declare `screenKey`).
    function shown(item) {
        if (item && item.screenKey !== undefined)
            item.screenKey = Navigator.currentKey
        return item
    }
    function rememberOpener() {
        const focused = window.activeFocusItem
        if (focused && stack.currentItem && window.isInside(focused, stack.currentItem))
            openerFocus[Navigator.currentKey] = focused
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
                text: Ui.getText("screen_not_available", "This screen is not available yet.")
                color: Ui.textColor
                font: Ui.headlineSmall
            }
        }
    }

    Connections {
        target: Navigator
        function onPushed(screen, args) {
            window.rememberOpener()
            window.shown(stack.push(window.urlOf(screen), window.screenProperties(screen, args)))
        }
        function onPopped() { stack.pop() }
        function onReplaced(screen, args) {
            window.shown(stack.replace(window.urlOf(screen), window.screenProperties(screen, args)))
        }
        function onReplacedAll(screen, args) {
            window.shown(stack.replace(null, window.urlOf(screen), window.screenProperties(screen, args)))
        }
        function onClosed(key, screen) {
            if (key in window.openerFocus) {
                window.focusToRestore = window.openerFocus[key]
                delete window.openerFocus[key]
            }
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
            for (let i = 0; i < screens.length; ++i) {
                const item = stack.push(window.urlOf(screens[i]), i === screens.length - 1 ? Navigator.currentArgs() : {})
                if (i === screens.length - 1)
                    window.shown(item)
            }
        }
    }
}
