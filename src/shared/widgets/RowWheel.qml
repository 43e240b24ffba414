import QtQuick

// Mouse-wheel scrolling by whole rows for a list or grid: declared inside the
// view, each notch moves the view by at least one row (`rowHeight`), a few
// rows where the view is tall, and never past either end.
WheelHandler {
    id: wheel
    property real rowHeight: 50
    acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
    orientation: Qt.Vertical
    target: null

    function view() {
        let item = wheel.parent
        while (item && item.contentY === undefined)
            item = item.parent
        return item
    }

    onWheel: (event) => {
        const v = wheel.view()
        if (!v || v.contentHeight <= v.height)
            return
        const notches = event.angleDelta.y !== 0 ? event.angleDelta.y / 120
                      : event.pixelDelta.y / wheel.rowHeight
        if (notches === 0)
            return
        const rows = Math.max(1, Math.floor(v.height / wheel.rowHeight / 4))
        const top = v.originY
        const bottom = v.originY + v.contentHeight - v.height
        v.cancelFlick()
        v.contentY = Math.max(top, Math.min(bottom, v.contentY - notches * rows * wheel.rowHeight))
        event.accepted = true
    }
}
