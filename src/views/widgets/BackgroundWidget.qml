import QtQuick
import Vantiro

// The frame of every full screen: the theme's picture stretched over the whole
// area, a gradient from black (26 %) at the bottom to deep violet at the top,
// and the screen's content, centred. A focus scope: the screen's key handler
// lives inside it, and arrow-key focus moves stay within it.
FocusScope {
    id: root
    default property alias content: holder.data
    readonly property bool keyNavScope: true
    // The screen stack sizes its screens itself; elsewhere fill the parent.
    width: parent ? parent.width : 1280
    height: parent ? parent.height : 720

    Image {
        id: picture
        objectName: "backgroundPicture"
        anchors.fill: parent
        source: Ui.image(App.backgroundImage)
        fillMode: Image.Stretch
        asynchronous: false
        cache: true
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Ui.violet }
            GradientStop { position: 1.0; color: Ui.backgroundFoot }
        }
    }
    Item {
        id: holder
        anchors.centerIn: parent
        width: parent.width
        height: parent.height
    }
}
