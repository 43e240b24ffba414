import QtQuick
import Vantiro

// One found movie or series: the poster (the default background while it
// loads or when it fails) and the title. Raised while highlighted.
Item {
    id: root
    property string kind: "movie"
    property string title
    property string icon
    property bool highlighted: false
    property bool large: Ui.isFullScreen
    signal hovered()
    signal select()

    width: 180
    height: large ? 290 : 260

    Rectangle {
        y: root.highlighted ? 0 : 10
        width: parent.width - 10
        height: parent.height - 10
        radius: 8
        color: root.highlighted ? Ui.rowFillSelected : Ui.rowFill
        border.width: root.highlighted ? 2 : 0
        border.color: Ui.amber
        clip: true
        Behavior on y { NumberAnimation { duration: 90 } }

        Item {
            id: poster
            width: parent.width
            height: root.large ? 200 : 180
            Image {
                anchors.fill: parent
                visible: picture.status !== Image.Ready
                source: Ui.image("default_bg.png")
                fillMode: Image.PreserveAspectCrop
            }
            Image {
                id: picture
                anchors.fill: parent
                source: root.icon
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                visible: status === Image.Ready
                sourceSize.width: 180
            }
        }
        Text {
            anchors.top: poster.bottom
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
