import QtQuick
import Vantiro

// A screen header: back button, title and an empty 80-wide space spread over
// the width, 20 in from the sides, 30 from the top and `bottomSpace` below.
Item {
    id: root
    property string title
    property real bottomSpace: 0
    property alias backButton: back
    signal back()

    implicitHeight: 30 + Math.max(back.height, titleText.implicitHeight) + bottomSpace
    height: implicitHeight

    BackBtn {
        id: back
        x: 20
        y: 30
        onClicked: root.back()
    }
    Text {
        id: titleText
        // Centred between the back button and the 80-wide space on the right.
        x: back.x + back.width + ((root.width - 20 - 80) - (back.x + back.width) - width) / 2
        anchors.verticalCenter: back.verticalCenter
        width: Math.min(implicitWidth, root.width - 40 - back.width - 80)
        text: root.title
        color: Ui.textColor
        font: Ui.style(Ui.bodyLarge, 21)
        elide: Text.ElideRight
    }
    Item {
        x: root.width - 20 - 80
        y: 30
        width: 80
        height: back.height
    }
}
