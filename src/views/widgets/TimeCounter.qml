import QtQuick
import Vantiro

// The clock of the player's top bar: local time in the user's time format,
// redrawn every second while it exists.
Text {
    id: clock
    property var now: new Date()
    text: PlayerControls.clockText(now.getTime())
    color: Ui.textColor
    font: Ui.style(Ui.titleMedium, 18)

    Timer {
        interval: 1000
        repeat: true
        running: true
        onTriggered: clock.now = new Date()
    }
}
