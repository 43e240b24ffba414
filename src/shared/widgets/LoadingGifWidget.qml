import QtQuick
import Vantiro

// The loading animation, 80 high, centred in its area.
Item {
    id: root
    property real size: 80
    implicitWidth: anim.width
    implicitHeight: size

    AnimatedImage {
        id: anim
        objectName: "animation"
        anchors.centerIn: parent
        height: root.size
        width: sourceSize.height > 0 ? root.size * sourceSize.width / sourceSize.height : root.size
        source: Ui.image("loader.gif")
        playing: root.visible
        fillMode: Image.PreserveAspectFit
    }
}
