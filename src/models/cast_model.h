#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "models/json_value.h"

struct CastModel;
struct CastMovieModel;
using CastPtr = std::shared_ptr<CastModel>;
using CastMoviePtr = std::shared_ptr<CastMovieModel>;
using CastList = QList<CastPtr>;
using CastMovieList = QList<CastMoviePtr>;

// The movie-database image base for 220x330 face crops: the build's image
// host (scheme and host of VANTIRO_TMDB_IMAGE_HOST) and "/t/p/w220_and_h330_face".
QString tmdbFaceImageBase();

// One cast member of a movie.
struct CastModel {
    QString id;    // "id": text form
    QString name;  // "name": text, default ""
    QString image; // tmdbFaceImageBase() + "profile_path" (absent or null: the bare base)

    // "popularity" is read (text form, default "0.0") and not kept.
    // Throws ModelError.
    static CastPtr fromJson(const LooseMap &map);
    static CastPtr fromJson(const QVariantMap &map);
    static CastPtr fromJson(const QJsonObject &map);
};

// One movie of a cast member.
struct CastMovieModel {
    QString id;          // "id": text form
    QString title;       // "title": text, default ""
    QString image;       // tmdbFaceImageBase() + "poster_path" (absent or null: the bare base)
    QString overview;    // "overview": text, default ""
    QString releaseDate; // "release_date": text, default ""
    QString trailerKey;  // "key": text, default ""; the trailer button needs it non-empty
    QString voteAverage; // "vote_average": text form, default "0.0"

    // Throws ModelError.
    static CastMoviePtr fromJson(const LooseMap &map);
    static CastMoviePtr fromJson(const QVariantMap &map);
    static CastMoviePtr fromJson(const QJsonObject &map);
};
