import QtQuick
import Vantiro

// A soft glow behind a rounded face: concentric rings fading outwards.
// Place it in the face's parent with anchors.fill: face.
Item {
    id: glow
    property real radius: 8
    property color color: Ui.softOutline
    // Blur (how far the light fades out) and spread (solid extension).
    property real blur: 12
    property real spread: 1
    readonly property int steps: Math.max(1, Math.round(blur / 3))

    Repeater {
        model: glow.steps
        Rectangle {
            required property int index
            readonly property real grow: glow.spread + (index + 1) * glow.blur / glow.steps
            x: -grow
            y: -grow
            width: glow.width + 2 * grow
            height: glow.height + 2 * grow
            radius: glow.radius + grow
            color: "transparent"
            border.width: glow.blur / glow.steps + 0.5
            border.color: glow.color
            opacity: 0.55 * (1 - index / glow.steps)
        }
    }
}
