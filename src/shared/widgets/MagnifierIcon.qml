import QtQuick
import Vantiro

// A magnifier drawn with two shapes, `size` across.
Item {
    id: root
    property real size: 18
    property color color: Ui.textColor
    width: size
    height: size
    Rectangle {
        width: root.size * 0.7
        height: width
        radius: width / 2
        color: "transparent"
        border.width: Math.max(2, root.size / 10)
        border.color: root.color
    }
    Rectangle {
        x: root.size * 0.55
        y: root.size * 0.72
        width: root.size * 0.45
        height: Math.max(2, root.size / 9)
        rotation: 45
        transformOrigin: Item.Left
        color: root.color
    }
}
