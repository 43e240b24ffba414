#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include "blocs/list_models/content_list_models.h"

class BlocContext;

// The movies of one cast member, as the movie database lists them, and the
// search of the open playlist for the chosen one. CastMoviesScreen.qml shows it.
class CastMoviesController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool moviesLoading READ moviesLoading NOTIFY moviesLoadingChanged)
    Q_PROPERTY(CastMovieListModel *castMovies READ castMovies CONSTANT)
    Q_PROPERTY(int selectedMovieIndex READ selectedMovieIndex NOTIFY selectedMovieChanged)
    Q_PROPERTY(bool hasMovie READ hasMovie NOTIFY selectedMovieChanged)
    Q_PROPERTY(QString title READ title NOTIFY selectedMovieChanged)
    Q_PROPERTY(QString image READ image NOTIFY selectedMovieChanged)
    Q_PROPERTY(QString overview READ overview NOTIFY selectedMovieChanged)
    Q_PROPERTY(QString releaseDate READ releaseDate NOTIFY selectedMovieChanged)
    Q_PROPERTY(QString trailerKey READ trailerKey NOTIFY selectedMovieChanged)
    Q_PROPERTY(double starRating READ starRating NOTIFY selectedMovieChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    // The chosen movie is in the open playlist: the main button opens it.
    Q_PROPERTY(bool selectedInPlaylist READ selectedInPlaylist NOTIFY selectedMovieChanged)
public:
    explicit CastMoviesController(QObject *parent = nullptr);

    // Fetches the movies of the cast member with that movie-database id.
    Q_INVOKABLE void open(const QString &castId);
    // Escape leaves, Enter looks for the chosen movie; only while ready.
    Q_INVOKABLE bool handleKey(int key);
    Q_INVOKABLE void select(int row);
    // Opens the chosen movie's details when it is in the open playlist, else
    // the search screen on its title. Nothing without a chosen movie or while
    // a screen opened from here is open.
    Q_INVOKABLE void findMovie();
    // Whether the movie at `row` is one of the open playlist's movies.
    Q_INVOKABLE bool inPlaylist(int row) const { return !playlistIdAt(row).isEmpty(); }
    bool selectedInPlaylist() const { return inPlaylist(m_selected); }

    // The playlist movie a movie-database movie is: the same movie-database
    // id, else the same title (accents, case and a trailing "(year)" aside);
    // "" when none.
    static QString matchInPlaylist(const CastMovieModel &movie, const ContentList &playlist);
    Q_INVOKABLE void openYoutubeTrailer();
    Q_INVOKABLE void goBack();

    bool moviesLoading() const { return m_loading; }
    CastMovieListModel *castMovies() { return &m_movies; }
    int selectedMovieIndex() const { return m_selected; }
    bool hasMovie() const { return m_movies.at(m_selected) != nullptr; }
    QString title() const { return field(&CastMovieModel::title); }
    QString image() const { return field(&CastMovieModel::image); }
    QString overview() const { return field(&CastMovieModel::overview); }
    QString releaseDate() const { return field(&CastMovieModel::releaseDate); }
    QString trailerKey() const { return field(&CastMovieModel::trailerKey); }
    double starRating() const;
    bool ready() const { return m_ready; }

    // Tests hand in their own context and a shorter wait before the search.
    void setBlocContext(BlocContext *context) { m_blocs = context; }
    void setSettleDelayMs(int ms) { m_searchDelay.setInterval(ms); }

signals:
    void moviesLoadingChanged();
    void selectedMovieChanged();
    void readyChanged();
    // The movie list's request has ended, its answer shown or dropped.
    void loadFinished();

private:
    QCoro::Task<> loadMovies(QString castId);
    QString playlistIdAt(int row) const { return m_playlistIds.value(row); }
    BlocContext *blocs() const;
    QString field(QString CastMovieModel::*member) const;
    void setReady(bool on);

    BlocContext *m_blocs = nullptr;
    int m_screenKey = 0;
    int m_searchKey = 0;
    bool m_left = false;
    bool m_loading = true;
    int m_selected = -1;
    bool m_ready = true;
    QTimer m_searchDelay;
    CastMovieListModel m_movies;
    // Per row of m_movies, the id of the same movie in the open playlist ("" for none).
    QStringList m_playlistIds;
    int m_detailKey = 0;
};
