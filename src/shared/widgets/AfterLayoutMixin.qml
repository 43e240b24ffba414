import QtQuick

// Put one inside a screen: afterFirstLayout() runs exactly once, after the
// screen has been laid out and drawn for the first time (a later rebuild does
// not run it again).
Item {
    id: hook
    signal afterFirstLayout()
    property bool done: false
    width: 0
    height: 0

    Connections {
        target: hook.Window.window
        enabled: !hook.done && hook.visible
        function onFrameSwapped() {
            if (hook.done || !hook.visible)
                return
            hook.done = true
            // Leave the rendering callback before screens start scrolling lists.
            // A screen or dialog closed meanwhile has nothing left to do: its
            // work (taking the keyboard, say) would only disturb the one now shown.
            Qt.callLater(function() {
                if (hook.visible)
                    hook.afterFirstLayout()
            })
        }
    }
}
