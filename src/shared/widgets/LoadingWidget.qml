import QtQuick
import Vantiro

// A spinner: twelve dots fading in turn, white at 38 % opacity, 80 across,
// one turn every 1.2 s, centred in its area.
Item {
    id: root
    property real size: 80
    property bool running: visible
    implicitWidth: size
    implicitHeight: size

    Item {
        id: wheel
        width: root.size
        height: root.size
        anchors.centerIn: parent
        opacity: 0.38
        property real phase: 0

        NumberAnimation on phase {
            from: 0
            to: 12
            duration: 1200
            loops: Animation.Infinite
            running: root.running
        }

        Repeater {
            model: 12
            Rectangle {
                required property int index
                readonly property real angle: index * Math.PI / 6
                readonly property real dot: root.size * 0.13
                width: dot
                height: dot
                radius: dot / 2
                color: Ui.textColor
                x: wheel.width / 2 + Math.sin(angle) * (wheel.width / 2 - dot / 2) - dot / 2
                y: wheel.height / 2 - Math.cos(angle) * (wheel.height / 2 - dot / 2) - dot / 2
                // The dot the turn has just passed is brightest; older ones fade.
                opacity: {
                    const age = (wheel.phase - index + 12) % 12
                    return Math.max(0.15, 1 - age / 12)
                }
            }
        }
    }
}
