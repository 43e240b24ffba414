import QtQuick
import Vantiro

// One movie or series before it is played: backdrop, poster, texts, rating,
// buttons and (movies) the cast row. Opened through the navigator as
// "ContentDetailScreen" with {contentType: "movie" | "series", itemId}.
BackgroundWidget {
    id: screen
    objectName: "contentDetailScreen"
    focus: true

    property string contentType: "movie"
    property string itemId: ""
    readonly property alias controller: ctl
    readonly property bool large: Ui.isFullScreen

    ContentDetailController { id: ctl }
    Component.onCompleted: ctl.open(screen.contentType, screen.itemId)

    Keys.onPressed: (event) => {
        if (ctl.handleKey(event.key))
            event.accepted = true
    }

    // --- backdrop ---------------------------------------------------------
    Image {
        objectName: "coverImage"
        anchors.fill: parent
        visible: ctl.coverUrl !== "" && status === Image.Ready
        source: ctl.coverUrl
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }
    Rectangle {
        anchors.fill: parent
        color: Ui.veilColor
        opacity: 0.7
    }

    BackBtn {
        objectName: "detailBackButton"
        x: 20
        y: 20
        onClicked: ctl.goBack()
    }

    // --- the panel ----------------------------------------------------------
    Rectangle {
        id: panel
        objectName: "detailPanel"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: (screen.large ? 750 : 550) - (ctl.isMovie ? 0 : 100)
        color: Ui.detailPanelFill

        readonly property real textLeft: poster.x + poster.width + 30

        Row {
            id: buttonsView
            objectName: "buttonsView"
            x: panel.textLeft
            y: 15
            spacing: 12
            // Keyboard buttons all: the arrows move among them and the cast
            // row, Enter presses the focused one; the focus starts on Watch.
            NormalBtn {
                objectName: "watchButton"
                keyboard: true
                focus: true
                buttonWidth: 170
                buttonHeight: 44
                label: ctl.isMovie ? Ui.getText("watch_now", "Watch Now")
                                   : Ui.getText("watch_season", "Watch Season")
                leading: Component {
                    Text { text: "\u25B6"; color: Ui.textColor; font.pixelSize: 16 }
                }
                onClicked: ctl.goToNext()
            }
            NormalBtn {
                objectName: "trailerButton"
                keyboard: true
                visible: ctl.trailerId !== ""
                buttonWidth: 150
                buttonHeight: 44
                fillColor: Ui.buttonFill
                label: Ui.getText("trailer", "Trailer")
                leading: Component {
                    Image {
                        width: 22
                        height: 22
                        source: Ui.image("trailer_icon.png")
                        fillMode: Image.PreserveAspectFit
                    }
                }
                onClicked: ctl.openYoutubeTrailer()
            }
            Item {
                id: likeButton
                objectName: "likeButton"
                width: 54
                height: 54
                activeFocusOnTab: true
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                        event.accepted = true
                        ctl.onLike()
                    } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Right
                               || event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                        event.accepted = KeyNav.move(likeButton, event.key)
                    }
                }
                FocusRing { visible: likeButton.activeFocus }
                Text {
                    anchors.centerIn: parent
                    text: ctl.liked ? "\u2605" : "\u2606"
                    color: ctl.liked ? Ui.amber : Ui.textColor
                    font.pixelSize: likeMouse.containsMouse ? 38 : 34
                }
                MouseArea {
                    id: likeMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: ctl.onLike()
                }
            }
        }

        Column {
            id: detailView
            objectName: "detailView"
            x: panel.textLeft
            anchors.top: buttonsView.bottom
            anchors.topMargin: 12
            width: panel.width - x - 40
            spacing: 8
            Text {
                objectName: "detailTitle"
                width: parent.width
                text: ctl.title
                color: Ui.textColor
                font: Ui.style(Ui.headlineSmall, 26)
                elide: Text.ElideRight
            }
            Text {
                objectName: "releaseDate"
                visible: text !== ""
                text: ctl.releaseDate
                color: Ui.dimTextColor
                font: Ui.style(Ui.bodyMedium, 15)
            }
            RatingStars {
                id: ratingView
                objectName: "ratingView"
                value: ctl.starRating
            }
            Text {
                objectName: "addedDate"
                visible: ctl.addedDate !== ""
                text: Ui.getText("date_added", "Date Added") + " " + ctl.addedDate
                color: Ui.dimTextColor
                font: Ui.style(Ui.bodyMedium, 15)
            }
            Text {
                objectName: "description"
                width: parent.width
                text: ctl.description
                color: Ui.textColor
                font: Ui.style(Ui.bodyMedium, 17)
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
            }
        }

        Column {
            id: castView
            objectName: "castView"
            visible: ctl.casts.count > 0
            x: 40
            y: Math.max(poster.y + poster.height - panel.y + 16, detailView.y + detailView.height + 12)
            width: panel.width - 80
            spacing: 6
            Text {
                text: Ui.getText("cast_label", "Cast:")
                color: Ui.textColor
                font: Ui.style(Ui.titleMedium, 18)
            }
            ListView {
                id: castList
                objectName: "castList"
                width: parent.width
                height: (screen.large ? 130 : 90) + 15 + 45
                orientation: ListView.Horizontal
                spacing: 12
                clip: true
                model: ctl.casts
                boundsBehavior: Flickable.StopAtBounds
                delegate: CastItem {
                    required property int index
                    required property var model
                    objectName: "cast" + index
                    castId: model.itemId
                    name: model.name
                    image: model.image
                    onGoToMovies: (id) => ctl.goToMovies(id)
                    onActiveFocusChanged: if (activeFocus) castList.positionViewAtIndex(index, ListView.Contain)
                }
            }
        }
    }

    // --- the poster, over the panel's top edge -----------------------------
    Item {
        id: poster
        objectName: "posterCard"
        x: 40
        y: panel.y - 60
        width: screen.large ? 270 : 240
        height: screen.large ? 400 : 350
        ContentDefaultImage {
            anchors.fill: parent
            radius: 10
            visible: posterImage.status !== Image.Ready
        }
        Image {
            id: posterImage
            anchors.fill: parent
            source: ctl.posterUrl
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status === Image.Ready
        }
    }

    LoadingWidget {
        objectName: "detailsLoading"
        anchors.centerIn: parent
        size: 80
        visible: ctl.detailsLoading
    }
}
