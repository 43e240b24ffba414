import QtQuick
import Vantiro

// The first screen: logo and loading animation while the start-up flow runs.
// It has no controls and reacts to no key.
BackgroundWidget {
    id: splash
    objectName: "splashScreen"
    focus: true

    Keys.onPressed: (event) => { event.accepted = true }

    Column {
        anchors.centerIn: parent
        Image {
            id: logo
            objectName: "logo"
            anchors.horizontalCenter: parent.horizontalCenter
            height: 150
            width: sourceSize.height > 0 ? height * sourceSize.width / sourceSize.height : 300
            source: Ui.image("logo.png")
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
        Item { width: 1; height: 50 }
        LoadingGifWidget {
            objectName: "loader"
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }

    SplashFlow { id: flow }
    // Tests that only look at the screen turn the flow off.
    property bool runFlow: !App.testMode
    Component.onCompleted: if (runFlow) flow.start()
}
