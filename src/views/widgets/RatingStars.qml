import QtQuick
import Vantiro

// Five stars filled to `value` (0 to 5) in halves, then the value with one
// decimal. Not editable.
Row {
    id: root
    property real value: 0
    property real starSize: 22
    property color emptyColor: Ui.softOutline
    property color valueColor: Ui.textColor
    // The number as written (one decimal), so the stars never disagree with it.
    readonly property real written: Math.round(Math.max(0, Math.min(5, value)) * 10) / 10
    // Whole and half stars of the written number: 3.8 shows three and a
    // half, 3.98 (written 4.0) four.
    readonly property real shown: Math.floor(written * 2) / 2
    spacing: 2

    Repeater {
        model: 5
        Item {
            required property int index
            readonly property real fill: Math.max(0, Math.min(1, root.shown - index))
            width: root.starSize
            // As high as the glyph's line: the fill clips across, never the star's tips.
            height: emptyStar.implicitHeight
            Text {
                id: emptyStar
                anchors.centerIn: parent
                text: "\u2605"
                color: root.emptyColor
                font.pixelSize: root.starSize
            }
            Item {
                objectName: "starFill"
                // Shows the filled part of the star only, on purpose.
                readonly property bool partialReveal: true
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: parent.width * parent.fill
                clip: true
                Text {
                    x: (root.starSize - width) / 2
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u2605"
                    color: Ui.amber
                    font.pixelSize: root.starSize
                }
            }
        }
    }
    Item { width: 8; height: 1 }
    Text {
        objectName: "ratingValue"
        anchors.verticalCenter: parent.verticalCenter
        text: root.written.toFixed(1)
        color: root.valueColor
        font: Ui.style(Ui.titleMedium, 16)
    }
}
