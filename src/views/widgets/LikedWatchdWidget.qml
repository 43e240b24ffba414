import QtQuick
import Vantiro

// The marks of a card's top right corner: an eye when watched (left) and a
// star when liked (right), amber, 20 units; an unset mark keeps its place.
Row {
    id: root
    property bool watched: false
    property bool liked: false
    spacing: 4

    Item {
        objectName: "watchedMark"
        width: 20
        height: 20
        visible: true
        opacity: root.watched ? 1 : 0
        // An eye: an almond outline with a pupil.
        Rectangle {
            anchors.centerIn: parent
            width: 18
            height: 11
            radius: height / 2
            color: Ui.badgeShade
            border.width: 2
            border.color: Ui.amber
        }
        Rectangle {
            anchors.centerIn: parent
            width: 6
            height: 6
            radius: 3
            color: Ui.amber
        }
    }
    Text {
        objectName: "likedMark"
        width: 20
        height: 20
        opacity: root.liked ? 1 : 0
        text: "\u2605"
        color: Ui.amber
        font.pixelSize: 20
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        style: Text.Outline
        styleColor: Ui.badgeShade
    }
}
