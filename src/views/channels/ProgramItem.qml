import QtQuick
import Vantiro

// One guide line under the preview: start and end time, then the title.
// The current programme is drawn in amber.
Item {
    id: root

    property string title
    property string startTimestamp
    property string stopTimestamp
    property bool current: false
    readonly property bool hovered: mouse.containsMouse
    signal select()

    height: 30
    readonly property color tint: current ? Ui.amber : Ui.textColor

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
        Text {
            objectName: "times"
            width: 180
            text: PlayerControls.clockText(Number(root.startTimestamp) * 1000) + "   ~ "
                  + PlayerControls.clockText(Number(root.stopTimestamp) * 1000)
            color: root.tint
            font: Ui.style(Ui.bodyMedium, root.hovered ? 15 : 14)
        }
        Text {
            objectName: "programTitle"
            width: root.width - 180
            text: PlayerControls.decodeTitle(root.title)
            color: root.tint
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Ui.style(Ui.bodyMedium, root.hovered ? 15 : 14)
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.select()
    }
}
