import QtQuick
import Vantiro

// Placeholder for a missing poster: the logo on a dark grey field.
Rectangle {
    id: root
    color: Ui.placeholder
    implicitWidth: 150
    implicitHeight: 220
    clip: true
    Image {
        anchors.centerIn: parent
        width: parent.width * 0.7
        height: parent.height * 0.7
        source: Ui.image("logo.png")
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        opacity: 0.8
    }
}
