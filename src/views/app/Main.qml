import QtQuick
import QtQuick.Window

Window {
    id: root
    title: "Vantiro Player Pro"
    width: 1280
    height: 720
    minimumWidth: 1280
    maximumWidth: 1280
    minimumHeight: 720
    maximumHeight: 720
    visible: true
    color: "#130942"

    Text {
        anchors.centerIn: parent
        text: "Vantiro Player Pro"
        color: "white"
        font.pixelSize: 32
    }
}
