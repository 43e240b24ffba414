import QtQuick
import Vantiro

// One found channel: its logo (the app logo while it loads or when it
// fails) and its name. Raised while highlighted.
Item {
    id: root
    property string title
    property string icon
    property bool highlighted: false
    property bool large: Ui.isFullScreen
    signal hovered()
    signal select()

    width: 180
    height: large ? 200 : 170

    Rectangle {
        y: root.highlighted ? 0 : 10
        width: parent.width - 10
        height: parent.height - 10
        radius: 8
        color: root.highlighted ? Ui.rowFillSelected : Ui.rowFill
        border.width: root.highlighted ? 2 : 0
        border.color: Ui.amber
        Behavior on y { NumberAnimation { duration: 90 } }

        Item {
            id: logo
            x: 10
            y: 10
            width: parent.width - 20
            height: root.large ? 100 : 80
            Image {
                anchors.fill: parent
                visible: picture.status !== Image.Ready
                source: Ui.image("logo.png")
                fillMode: Image.PreserveAspectFit
            }
            Image {
                id: picture
                anchors.fill: parent
                source: root.icon
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                visible: status === Image.Ready
            }
        }
        Text {
            anchors.top: logo.bottom
            anchors.topMargin: 8
            x: 8
            width: parent.width - 16
            text: root.title
            color: Ui.textColor
            font: Ui.style(Ui.bodyMedium, 14)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: root.hovered()
        onClicked: root.select()
    }
}
