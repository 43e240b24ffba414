import QtQuick
import Vantiro

// Base of every dialog: covers the window, dims it, takes keyboard focus and
// closes (as a "no") on Escape or a click outside `box`.
FocusScope {
    id: modal
    anchors.fill: parent
    readonly property bool keyNavScope: true
    property color dim: Ui.modalDim
    property Item box: null
    property var previousFocus: null
    property bool isClosed: false
    signal closed()
    signal dismissed()
    focus: true

    // Closes without any answer (Escape, click outside, DialogHost.closeDialog).
    function dismiss() {
        if (isClosed)
            return
        dismissed()
        close()
    }
    function close() {
        if (isClosed)
            return
        isClosed = true
        visible = false
        closed()
    }

    Keys.onEscapePressed: (event) => { event.accepted = true; modal.dismiss() }
    // Keys the dialog does not use stay in the dialog.
    Keys.onPressed: (event) => { event.accepted = true }

    Rectangle {
        anchors.fill: parent
        color: modal.dim
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onClicked: (mouse) => {
            if (!modal.box)
                return modal.dismiss()
            const p = mapToItem(modal.box, mouse.x, mouse.y)
            if (p.x < 0 || p.y < 0 || p.x > modal.box.width || p.y > modal.box.height)
                modal.dismiss()
        }
        onWheel: (wheel) => { wheel.accepted = true }
    }
}
