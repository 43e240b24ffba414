import QtQuick
import Vantiro

// A hue, saturation and value picker with an opacity slider (no numeric
// fields). It starts at `color`; every change is told by `picked` at once.
Item {
    id: root
    objectName: "colorPicker"

    property var dialog                  // the frame, set by the dialog layer
    property color color: Ui.pureWhite
    signal picked(color picked)
    // Kept apart so that a grey or transparent colour keeps its hue.
    property real hue: Math.max(0, root.color.hsvHue)
    property real saturation: root.color.hsvSaturation
    property real value: root.color.hsvValue
    property real alpha: root.color.a

    implicitWidth: 370
    implicitHeight: 300

    function pick(h, s, v, a) {
        root.hue = Math.min(Math.max(h, 0), 1)
        root.saturation = Math.min(Math.max(s, 0), 1)
        root.value = Math.min(Math.max(v, 0), 1)
        root.alpha = Math.min(Math.max(a, 0), 1)
        const chosen = Qt.hsva(root.hue, root.saturation, root.value, root.alpha)
        preview.color = chosen
        root.picked(chosen)
    }

    Column {
        width: parent.width
        spacing: 14

        // Saturation left to right, value top to bottom.
        Rectangle {
            id: field
            objectName: "svField"
            width: parent.width
            height: 180
            color: Qt.hsva(root.hue, 1, 1, 1)
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Ui.pureWhite }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: Ui.pureBlack }
                }
            }
            Rectangle {
                x: root.saturation * field.width - 7
                y: (1 - root.value) * field.height - 7
                width: 14
                height: 14
                radius: 7
                color: "transparent"
                border.width: 2
                border.color: root.value > 0.5 ? Ui.pureBlack : Ui.pureWhite
            }
            MouseArea {
                anchors.fill: parent
                function at(mouse) { root.pick(root.hue, mouse.x / width, 1 - mouse.y / height, root.alpha) }
                onPressed: (mouse) => at(mouse)
                onPositionChanged: (mouse) => at(mouse)
            }
        }
        Slider {
            objectName: "hueSlider"
            position: root.hue
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0 / 6; color: Qt.hsva(0, 1, 1, 1) }
                GradientStop { position: 1 / 6; color: Qt.hsva(1 / 6, 1, 1, 1) }
                GradientStop { position: 2 / 6; color: Qt.hsva(2 / 6, 1, 1, 1) }
                GradientStop { position: 3 / 6; color: Qt.hsva(3 / 6, 1, 1, 1) }
                GradientStop { position: 4 / 6; color: Qt.hsva(4 / 6, 1, 1, 1) }
                GradientStop { position: 5 / 6; color: Qt.hsva(5 / 6, 1, 1, 1) }
                GradientStop { position: 6 / 6; color: Qt.hsva(0, 1, 1, 1) }
            }
            onMoved: (position) => root.pick(position, root.saturation, root.value, root.alpha)
        }
        Row {
            width: parent.width
            spacing: 14
            Slider {
                objectName: "opacitySlider"
                width: parent.width - preview.width - 14
                position: root.alpha
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: Qt.hsva(root.hue, root.saturation, root.value, 1) }
                }
                onMoved: (position) => root.pick(root.hue, root.saturation, root.value, position)
            }
            Rectangle {
                id: preview
                objectName: "preview"
                width: 40
                height: 20
                radius: 4
                color: root.color
                border.width: 1
                border.color: Ui.outline
            }
        }
    }

    // A 20-high bar with a gradient and a round handle.
    component Slider: Rectangle {
        id: slider
        property real position: 0
        signal moved(real position)
        width: parent.width
        height: 20
        radius: 10
        border.width: 1
        border.color: Ui.outline
        Rectangle {
            x: slider.position * (slider.width - width)
            width: 20
            height: 20
            radius: 10
            color: Ui.textColor
            border.width: 2
            border.color: Ui.knobBorder
        }
        MouseArea {
            anchors.fill: parent
            function at(mouse) { slider.moved(Math.min(Math.max(mouse.x / width, 0), 1)) }
            onPressed: (mouse) => at(mouse)
            onPositionChanged: (mouse) => at(mouse)
        }
    }
}
