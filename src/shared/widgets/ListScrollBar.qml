import QtQuick
import QtQuick.Controls.Basic
import Vantiro

// The vertical scroll bar of a long list or grid, attached with
// `ScrollBar.vertical: ListScrollBar {}`: shown whenever the content is taller
// than the view; its handle can be dragged and the groove clicked.
ScrollBar {
    id: bar
    objectName: "scrollBar"
    policy: size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    interactive: true
    minimumSize: 0.04
    padding: 2
    implicitWidth: 12

    contentItem: Rectangle {
        objectName: "scrollHandle"
        implicitWidth: 8
        radius: 4
        color: bar.pressed || bar.hovered ? Ui.amber : Ui.textColor
        opacity: bar.pressed || bar.hovered ? 0.9 : 0.45
    }
    background: Rectangle {
        radius: 6
        color: Ui.textColor
        opacity: 0.08
    }
}
