import QtQuick
import Vantiro

// The framed dialog: a rounded box with a 55-high title bar (and a rule under
// it), a gap of 10 and the caller's content inside its padding.
ModalLayer {
    id: frame
    objectName: "dialogFrame"
    property string title
    property real frameWidth: 500
    property real frameHeight: 300
    property var contentPadding: [15, 30, 15, 20]   // left, top, right, bottom
    property bool titleRule: true
    property string titleAlign: "start"
    property font titleFont: Ui.style(Ui.titleLarge, 18)
    property Component content: null
    property url contentUrl
    property var contentProps: ({})
    readonly property Item contentItem: loader.item
    box: panel

    Rectangle {
        id: panel
        objectName: "dialogBox"
        width: frame.frameWidth
        height: frame.frameHeight
        anchors.centerIn: parent
        radius: 8
        color: Ui.panel
        border.width: 1.5
        border.color: Ui.panelBorder
        // Nothing of a dialog draws outside its frame (the layout check
        // then reports content that does not fit).
        clip: true

        Item {
            id: titleBar
            width: parent.width
            height: 55
            Text {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: frame.titleAlign === "center" ? Text.AlignHCenter
                                   : frame.titleAlign === "end" ? Text.AlignRight : Text.AlignLeft
                text: frame.title
                color: Ui.textColor
                font: frame.titleFont
                elide: Text.ElideRight
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1.5
                color: Ui.panelBorder
                visible: frame.titleRule
            }
        }
        Loader {
            id: loader
            focus: true
            x: frame.contentPadding[0]
            y: titleBar.height + 10 + frame.contentPadding[1]
            width: panel.width - frame.contentPadding[0] - frame.contentPadding[2]
            height: panel.height - titleBar.height - 10 - frame.contentPadding[1] - frame.contentPadding[3]
            onLoaded: {
                if (item.hasOwnProperty("dialog"))
                    item.dialog = frame
                item.focus = true
            }
        }
    }

    Component.onCompleted: {
        const props = frame.contentProps || {}
        if (frame.content) {
            loader.sourceComponent = frame.content
            if (loader.item)
                for (const key in props)
                    loader.item[key] = props[key]
        } else if (frame.contentUrl.toString() !== "") {
            loader.setSource(frame.contentUrl, props)
        }
    }
}
