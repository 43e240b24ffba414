import QtQuick
import Vantiro

// The first screen: logo and loading animation while the start-up flow runs.
// When the flow fails it says why under the animation and offers Retry and
// Exit (arrow keys or Tab between them, Enter or Space to press); it keeps
// trying by itself meanwhile. No other key does anything here.
BackgroundWidget {
    id: splash
    objectName: "splashScreen"
    focus: true

    readonly property string message: flow.message
    property alias flow: flow

    Keys.onPressed: (event) => { event.accepted = true }

    Column {
        anchors.centerIn: parent
        spacing: 0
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

        Item { width: 1; height: 30; visible: failure.visible }
        Column {
            id: failure
            objectName: "failure"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: splash.message !== ""
            spacing: 25
            onVisibleChanged: if (visible && !retryButton.activeFocus && !exitButton.activeFocus)
                                  retryButton.forceActiveFocus(Qt.TabFocusReason)

            Text {
                objectName: "failureMessage"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, 700)
                text: splash.message
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Ui.textColor
                font: Ui.style(Ui.bodyLarge, 18)
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 30
                SplashButton {
                    id: retryButton
                    objectName: "retryButton"
                    icon: "reload_icon.png"
                    label: Ui.getText("retry", "Retry")
                    onClicked: flow.retry()
                }
                SplashButton {
                    id: exitButton
                    objectName: "exitButton"
                    icon: "exit_icon.png"
                    label: Ui.getText("exit", "Exit")
                    onClicked: App.exitApp()
                }
            }
        }
    }

    component SplashButton: IconBtn {
        buttonWidth: 200
        buttonHeight: 60
        iconWidth: 26
        vertical: false
        hoverInset: 10
        gap: 15
        fillColor: "transparent"
        hasBorder: true
        borderWidth: 2
        labelFont: Ui.style(Ui.titleLarge, 18)
    }

    SplashFlow { id: flow }
    // Tests that only look at the screen turn the flow off.
    property bool runFlow: !App.testMode
    Component.onCompleted: if (runFlow) flow.start()
}
