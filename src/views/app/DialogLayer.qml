import QtQuick
import Vantiro

// Notices, modal dialogs and the busy indicator above the screens, driven by
// DialogHost. Dialogs stack; Escape or a click outside closes the topmost.
Item {
    id: layer
    objectName: "dialogLayer"

    readonly property int count: dialogs.length
    property var dialogs: []
    property var toastQueue: []
    property alias toast: toast
    signal allClosed()

    // --- notices ---------------------------------------------------------
    function enqueueToast(text, width, bottom, duration) {
        toastQueue.push({ text: text, width: width > 0 ? width : 300, bottom: bottom,
                          duration: duration > 0 ? duration : 1000 })
        if (!toast.visible)
            nextToast()
    }
    function nextToast() {
        if (toastQueue.length === 0) {
            toast.visible = false
            return
        }
        const next = toastQueue.shift()
        toast.text = next.text
        toast.width = next.width
        toast.bottomDistance = next.bottom
        toast.duration = next.duration
        toast.visible = true
        toastTimer.restart()
    }

    Rectangle {
        id: toast
        objectName: "toast"
        property string text
        // Distance of the lower edge above the window's lower edge; negative
        // means 30 below the middle of the window.
        property real bottomDistance: -1
        property int duration: 1000
        z: 100
        visible: false
        x: (layer.width - width) / 2
        y: layer.height - (bottomDistance >= 0 ? bottomDistance : layer.height / 2 - 30) - height
        height: toastText.implicitHeight + 30
        radius: height / 2
        color: Ui.toastFill
        Text {
            id: toastText
            x: 15
            y: 15
            width: toast.width - 30
            text: toast.text
            color: Ui.textColor
            font: Ui.bodyLarge
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        Timer {
            id: toastTimer
            interval: toast.duration
            onTriggered: layer.nextToast()
        }
        // A notice meant to be read in full may be clicked away; a short one
        // never stands in the way of a click on the screen.
        MouseArea {
            anchors.fill: parent
            enabled: toast.duration > 1000
            onClicked: layer.nextToast()
        }
    }

    // --- dialogs ---------------------------------------------------------
    function open(component, properties) {
        const previous = layer.Window.window ? layer.Window.window.activeFocusItem : null
        const dialog = component.createObject(layer, properties)
        if (!dialog) {
            console.warn("dialog could not be created:", component.errorString())
            return null
        }
        dialog.previousFocus = previous
        dialog.closed.connect(function() { layer.forget(dialog) })
        dialogs = dialogs.concat([dialog])
        DialogHost.setOpenDialogs(dialogs.length)
        dialog.forceActiveFocus()
        return dialog
    }
    function forget(dialog) {
        const rest = dialogs.filter(d => d !== dialog)
        if (rest.length === dialogs.length)
            return
        dialogs = rest
        DialogHost.setOpenDialogs(dialogs.length)
        const previous = dialog.previousFocus
        dialog.destroy()
        if (rest.length > 0) {
            rest[rest.length - 1].forceActiveFocus()
        } else if (previous && previous.visible) {
            previous.forceActiveFocus()
        } else {
            layer.allClosed()
        }
    }
    function closeTop() {
        if (dialogs.length > 0)
            dialogs[dialogs.length - 1].dismiss()
    }
    function topDialog() {
        return dialogs.length > 0 ? dialogs[dialogs.length - 1] : null
    }

    property var busy: null

    Component { id: frameComponent; DialogFrame {} }
    Component { id: yesNoComponent; YesNoDialog {} }
    Component { id: busyComponent; BusyLayer {} }
    Component {
        id: messageComponent
        FocusScope {
            id: message
            property var dialog
            property string text
            Text {
                anchors.left: parent.left
                anchors.right: parent.right
                text: message.text
                color: Ui.textColor
                font: Ui.bodyLarge
                wrapMode: Text.WordWrap
            }
            NormalBtn {
                objectName: "messageOkButton"
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                // Enter closes the message as a click does.
                keyboard: true
                focus: true
                buttonWidth: 150
                buttonHeight: 40
                label: Ui.getText("ok", "OK")
                onClicked: message.dialog.close()
            }
        }
    }

    Connections {
        target: DialogHost
        function onToastRequested(text, width, bottom, durationMs) {
            layer.enqueueToast(text, width, bottom, durationMs)
        }
        function onAlertRequested(title, message) {
            layer.open(frameComponent, {
                title: title, frameWidth: 500, frameHeight: 260,
                content: messageComponent, contentProps: { text: message }
            })
        }
        function onDialogRequested(options) {
            const props = {
                title: options.title !== undefined ? options.title : "",
                frameWidth: options.width !== undefined ? options.width : 500,
                frameHeight: options.height !== undefined ? options.height : 300,
                contentProps: options.contentProps !== undefined ? options.contentProps : {}
            }
            if (options.content !== undefined)
                props.content = options.content
            else if (options.contentUrl !== undefined) {
                const name = String(options.contentUrl)
                props.contentUrl = name.indexOf(":") >= 0 || name.indexOf("/") >= 0 ? name : App.screenUrl(name)
            }
            if (options.padding !== undefined)
                props.contentPadding = options.padding
            if (options.titleRule !== undefined)
                props.titleRule = options.titleRule
            if (options.titleAlign !== undefined)
                props.titleAlign = options.titleAlign
            if (options.titleSize !== undefined)
                props.titleFont = Ui.style(Ui.titleLarge, options.titleSize)
            if (options.titleFont !== undefined)
                props.titleFont = options.titleFont
            layer.open(frameComponent, props)
        }
        function onYesNoRequested(id, title, message, yesIsSafe) {
            layer.open(yesNoComponent, { answerId: id, title: title, message: message, yesIsSafe: yesIsSafe })
        }
        function onProgressingChanged() {
            if (DialogHost.progressing && !layer.busy) {
                layer.busy = layer.open(busyComponent, {})
                layer.busy.closed.connect(function() {
                    layer.busy = null
                    DialogHost.progressingDismissed()
                })
            } else if (!DialogHost.progressing && layer.busy) {
                layer.busy.dismiss()
            }
        }
        function onCloseRequested() { layer.closeTop() }
        function onCallbackRequested(callback) {
            if (typeof callback === "function")
                callback()
        }
    }
}
