import QtQuick
import Vantiro

// The keyboard focus highlight of controls that are not buttons of the kit
// (a star, a cast picture): a white outline just outside the parent.
Rectangle {
    anchors.fill: parent
    anchors.margins: -2
    radius: 6
    color: "transparent"
    border.width: 2
    border.color: Ui.focusRing
}
