import QtQuick
import Vantiro

// Shown over the video while the engine reports a playback error.
Item {
    implicitWidth: 400
    implicitHeight: picture.height
    Image {
        id: picture
        objectName: "noSignalPicture"
        anchors.centerIn: parent
        width: 400
        height: sourceSize.width > 0 ? 400 * sourceSize.height / sourceSize.width : 225
        source: Ui.image("no_signal.png")
        fillMode: Image.PreserveAspectFit
    }
}
