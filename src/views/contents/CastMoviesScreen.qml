import QtQuick
import Vantiro

// The movies of one cast member, the chosen one in detail, and "Find Movie"
// to look for it in the open playlist. Opened through the navigator as
// "CastMoviesScreen" with {castId}.
BackgroundWidget {
    id: screen
    objectName: "castMoviesScreen"
    focus: true

    property string castId: ""
    // Who the movies are of, as the cast row showed them.
    property string castName: ""
    property string castImage: ""
    readonly property alias controller: ctl
    readonly property bool large: Ui.isFullScreen

    CastMoviesController { id: ctl }
    Component.onCompleted: ctl.open(screen.castId)

    Keys.onPressed: (event) => {
        if (ctl.handleKey(event.key))
            event.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        color: Ui.veilColor
        opacity: 0.7
    }
    BackBtn {
        id: back
        objectName: "castBackButton"
        x: 20
        y: 20
        onClicked: ctl.goBack()
    }
    Row {
        objectName: "castHeader"
        visible: screen.castName !== ""
        x: back.x + back.width + 20
        anchors.verticalCenter: back.verticalCenter
        spacing: 14
        RoundPicture {
            objectName: "castPhoto"
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            source: screen.castImage
        }
        Text {
            objectName: "castName"
            anchors.verticalCenter: parent.verticalCenter
            text: screen.castName
            color: Ui.textColor
            font: Ui.style(Ui.headlineSmall, 24)
        }
    }

    LoadingWidget {
        objectName: "moviesLoading"
        anchors.centerIn: parent
        size: 80
        visible: ctl.moviesLoading
    }

    // --- the chosen movie ---------------------------------------------------
    Item {
        id: detailArea
        objectName: "castDetailArea"
        visible: !ctl.moviesLoading && ctl.hasMovie
        x: 60
        y: 70
        width: parent.width - 120
        height: card.height

        Item {
            id: card
            width: screen.large ? 270 : 200
            height: screen.large ? 400 : 300
            ContentDefaultImage {
                anchors.fill: parent
                radius: 10
                visible: cardImage.status !== Image.Ready
            }
            Image {
                id: cardImage
                anchors.fill: parent
                source: ctl.image
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                visible: status === Image.Ready
            }
        }
        Item {
            x: card.width + 30
            width: parent.width - x
            height: screen.large ? 400 : 300
            Column {
                id: detailView
                width: parent.width
                spacing: 8
                Text {
                    objectName: "castMovieTitle"
                    width: parent.width
                    text: ctl.title
                    color: Ui.textColor
                    font: Ui.style(Ui.headlineSmall, 26)
                    elide: Text.ElideRight
                }
                Text {
                    text: ctl.releaseDate
                    color: Ui.dimTextColor
                    font: Ui.style(Ui.bodyMedium, 15)
                }
                RatingStars {
                    objectName: "castRating"
                    value: ctl.starRating
                    valueColor: Ui.amber
                }
                Text {
                    width: parent.width
                    text: ctl.overview
                    color: Ui.textColor
                    font: Ui.style(Ui.bodyMedium, 17)
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                }
            }
            Row {
                id: buttonsView
                anchors.bottom: parent.bottom
                spacing: 12
                NormalBtn {
                    objectName: "findMovieButton"
                    buttonWidth: 170
                    buttonHeight: 44
                    // A movie of the open playlist opens at once; others are searched for.
                    label: ctl.selectedInPlaylist ? Ui.getText("open_movie", "Open Movie")
                                                  : Ui.getText("find_moive", "Find Movie")
                    onClicked: ctl.findMovie()
                }
                NormalBtn {
                    objectName: "castTrailerButton"
                    visible: ctl.trailerKey !== ""
                    buttonWidth: 150
                    buttonHeight: 44
                    fillColor: Ui.buttonFill
                    label: Ui.getText("trailer", "Trailer")
                    leading: Component {
                        Image {
                            width: 22
                            height: 22
                            source: Ui.image("trailer.png")
                            fillMode: Image.PreserveAspectFit
                        }
                    }
                    onClicked: ctl.openYoutubeTrailer()
                }
            }
        }
    }

    // --- the movies -----------------------------------------------------------
    ListView {
        id: moviesView
        objectName: "castMovieList"
        visible: count > 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 40
        anchors.bottomMargin: 20
        height: screen.large ? 280 : 210
        orientation: ListView.Horizontal
        spacing: 6
        clip: true
        model: ctl.castMovies
        boundsBehavior: Flickable.StopAtBounds
        delegate: CastMovieItem {
            required property int index
            required property var model
            objectName: "castMovie" + index
            title: model.title
            image: model.image
            inPlaylist: !ctl.moviesLoading && ctl.inPlaylist(index)
            selected: index === ctl.selectedMovieIndex
            onSelect: ctl.select(index)
        }
    }
}
