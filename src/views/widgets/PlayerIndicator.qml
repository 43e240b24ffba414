import QtQuick
import Vantiro

// Position at the left and duration at the right, redrawn every second.
Item {
    id: root
    property MpvPlayer player
    property int tick: 0
    implicitHeight: positionText.implicitHeight

    readonly property string positionText: { tick; return player ? PlayerControls.timeStr(Math.floor(player.position)) : PlayerControls.timeStr(0) }
    readonly property string durationText: { tick; return player ? PlayerControls.timeStr(Math.floor(player.duration)) : PlayerControls.timeStr(0) }

    Text {
        id: positionText
        objectName: "positionText"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: root.positionText
        color: Ui.textColor
        font: Ui.style(Ui.bodyLarge, 20)
    }
    Text {
        objectName: "durationText"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: root.durationText
        color: Ui.textColor
        font: Ui.style(Ui.bodyLarge, 20)
    }
    Timer {
        interval: 1000
        repeat: true
        running: true
        onTriggered: root.tick++
    }
}
