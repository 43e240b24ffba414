import QtQuick
import Vantiro

// One category: a row of the category column (list layout) or a tile of the
// category grid. Virtual categories show their own label; the count is the
// number of the section's items that belong to the category.
Item {
    id: root

    property string categoryId
    property string title
    property int count: 0
    property string contentType: "movie"
    property bool selected: false
    // Where the keys are: drawn apart from `selected` (the chosen entry).
    property bool marked: false
    property bool tile: false
    readonly property bool hovered: mouse.containsMouse
    signal select()
    signal hover(bool on)

    readonly property string label: {
        switch (categoryId) {
        case "all": return Ui.getText("all", "All")
        case "recent": return Ui.getText("recently_viewed", "Recently Viewed")
        case "continue-watching": return Ui.getText("resume_to_watch", "Resume to Watch")
        case "favorites": return Ui.getText("favorite", "Favorite")
        default: return title
        }
    }
    readonly property string sectionWord: {
        switch (contentType) {
        case "series": return Ui.getText("series", "Series")
        case "channel": return Ui.getText("channels", "Channels")
        default: return Ui.getText("movies", "Movies")
        }
    }

    implicitHeight: tile ? 80 : (hovered ? 60 : 55)
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        anchors.margins: root.tile ? 5 : 2
        radius: root.tile ? 10 : 4
        color: root.hovered ? Ui.rowFillSelected : Ui.rowFill
        border.width: root.selected ? 1 : 0
        border.color: Ui.amber

        // Row form: the label at the left, the count at the right.
        Item {
            anchors.fill: parent
            anchors.leftMargin: 15
            anchors.rightMargin: 15
            visible: !root.tile
            Text {
                objectName: "label"
                anchors.left: parent.left
                anchors.right: rowCount.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: root.label
                color: Ui.textColor
                font: Ui.style(Ui.bodyLarge, root.hovered ? 18 : 17)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                id: rowCount
                objectName: "count"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: root.count
                color: Ui.dimTextColor
                font: Ui.style(Ui.bodyLarge, root.hovered ? 18 : 17)
            }
        }
        // Tile form: the label and the connection picture, a rule, the count and the section word.
        Column {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 6
            visible: root.tile
            Row {
                width: parent.width
                spacing: 8
                Text {
                    width: Math.min(implicitWidth, parent.width - 21)
                    text: root.label
                    color: Ui.textColor
                    font: Ui.style(Ui.bodyLarge, root.hovered ? 18 : 17)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    height: 13
                    width: sourceSize.height > 0 ? 13 * sourceSize.width / sourceSize.height : 13
                    source: Ui.image("connection.png")
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                }
            }
            Rectangle { width: parent.width; height: 1; color: Ui.separator }
            Text {
                text: root.count + " " + root.sectionWord.toLowerCase()
                color: Ui.dimTextColor
                font: Ui.style(Ui.bodyMedium, 15)
            }
        }
    }
    // The keyboard cursor, drawn over the row's own looks.
    Rectangle {
        objectName: "cursorRing"
        anchors.fill: parent
        anchors.margins: 1
        radius: 5
        color: "transparent"
        border.width: 2
        border.color: Ui.focusRing
        visible: root.marked
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.select()
        onContainsMouseChanged: root.hover(containsMouse)
    }
}
