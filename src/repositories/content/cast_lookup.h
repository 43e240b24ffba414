#pragma once

#include <QCoroTask>
#include <QString>

#include "models/cast_model.h"

class AnswerFetch;

// The movie database's cast of a movie and movies of a cast member. Every
// lookup gives an empty list on any failure; a failed cast of a movie is also
// reported on the diagnostic output, a failed movie list only at level FINE.
class CastLookup {
public:
    explicit CastLookup(AnswerFetch &fetch) : m_fetch(fetch) {}

    QCoro::Task<CastList> getCasts(QString tmdbId);
    QCoro::Task<CastMovieList> getMoviesOfCast(QString personId);

    // The movies of a cast member, telling a failed request (an empty list:
    // nothing to say) from an answer that arrived but could not be read.
    struct MoviesOfCast {
        CastMovieList movies;
        bool unreadable = false;
    };
    QCoro::Task<MoviesOfCast> readMoviesOfCast(QString personId);

    // $VANTIRO_TMDB_API_HOST when set, else the build's setting; without a
    // trailing "/" or API version.
    static QString tmdbApiHost();
    // The API address of `item`'s `what` under `collection` ("movie" or
    // "person"): the id is one path segment whatever it holds.
    static QUrl address(const QString &collection, const QString &item, const QString &what);

private:
    AnswerFetch &m_fetch;
};
