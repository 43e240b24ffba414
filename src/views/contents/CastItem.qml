import QtQuick
import Vantiro

// One cast member: the round picture (grows to its frame under the pointer)
// and the name on at most two lines. A click, or Enter while it has the
// keyboard focus, opens their movies.
Item {
    id: root
    property string castId
    property string name
    property string image
    property real size: Ui.isFullScreen ? 130 : 90
    signal goToMovies(string castId)

    width: size + 15
    height: size + 15 + nameText.height + 6
    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            root.goToMovies(root.castId)
        } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Right
                   || event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            event.accepted = KeyNav.move(root, event.key)
        }
    }

    Item {
        id: frame
        width: root.size + 15
        height: width
        RoundPicture {
            anchors.fill: parent
            anchors.margins: mouse.containsMouse ? 0 : 7
            source: root.image
        }
        FocusRing {
            radius: width / 2
            visible: root.activeFocus
        }
    }
    Text {
        id: nameText
        anchors.top: frame.bottom
        anchors.topMargin: 6
        width: root.width
        text: root.name
        color: Ui.textColor
        font: Ui.style(Ui.bodyMedium, 14)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.goToMovies(root.castId)
    }
}
