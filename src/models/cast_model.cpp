/*
 * Builds cast members and their movies from loosely typed provider maps, with picture addresses
 * formed on one shared face-crop base. Each record type has one LooseMap reader, and its
 * QVariantMap and QJsonObject overloads wrap the map and forward to it, so the field rules live in
 * one place. The image base is worked out once, on first use, and every later record reuses it.
 */
#include "models/cast_model.h"

#include <QUrl>

namespace {

// A picture path (or nothing) appended to the face-crop base.
QString faceImage(const LooseMap &map, const char *record, QLatin1String key)
{
    // An absent or null path gives the empty default, so the result is the bare base; a number is
    // turned into its text form, and a map or list throws ModelError through textForm.
    return tmdbFaceImageBase() + loose::textForm(map, record, key, QString());
}

} // namespace

QString tmdbFaceImageBase()
{
    // The build setting may carry a size path (".../t/p/w500"); only its
    // scheme and host are the image host. VANTIRO_TMDB_IMAGE_HOST in the
    // environment overrides it (the demo points it at the local stand-in).
    static const QString base = [] {
        // Read only on the first call, because the lambda runs once to initialise the static;
        // changing the variable later in the run has no effect.
        const QString fromEnv = qEnvironmentVariable("VANTIRO_TMDB_IMAGE_HOST");
        const QUrl url(fromEnv.isEmpty() ? QStringLiteral(VANTIRO_TMDB_IMAGE_HOST) : fromEnv);
        QString host = url.isValid() && !url.host().isEmpty()
            ? url.scheme() + QStringLiteral("://") + url.authority()
            : QStringLiteral("https://image.tmdb.org");
        // The face-crop size path is always appended, whatever size path the setting carried.
        return host + QStringLiteral("/t/p/w220_and_h330_face");
    }();
    return base;
}

CastPtr CastModel::fromJson(const LooseMap &map)
{
    static constexpr const char *kRecord = "CastModel";
    // Fields are read in order; the first one that breaks its rule throws ModelError and the
    // half-filled record is dropped.
    auto record = std::make_shared<CastModel>();
    // No default here: an absent or null id becomes the text "null" rather than throwing, while a
    // number such as 42 becomes "42".
    record->id = loose::textForm(map, kRecord, QLatin1String("id"));
    record->name = loose::text(map, kRecord, QLatin1String("name"), QString());
    record->image = faceImage(map, kRecord, QLatin1String("profile_path"));
    return record;
}

CastPtr CastModel::fromJson(const QVariantMap &map)
{
    return fromJson(QVariantLooseMap(map));
}

CastPtr CastModel::fromJson(const QJsonObject &map)
{
    return fromJson(QJsonLooseMap(map));
}

CastMoviePtr CastMovieModel::fromJson(const LooseMap &map)
{
    static constexpr const char *kRecord = "CastMovieModel";
    auto record = std::make_shared<CastMovieModel>();
    record->id = loose::textForm(map, kRecord, QLatin1String("id"));
    record->title = loose::text(map, kRecord, QLatin1String("title"), QString());
    record->image = faceImage(map, kRecord, QLatin1String("poster_path"));
    record->overview = loose::text(map, kRecord, QLatin1String("overview"), QString());
    record->releaseDate = loose::text(map, kRecord, QLatin1String("release_date"), QString());
    record->trailerKey = loose::text(map, kRecord, QLatin1String("key"), QString());
    // A vote of 7.5 becomes "7.5" and a whole 8 becomes "8"; an absent or null vote gives "0.0".
    record->voteAverage = loose::textForm(map, kRecord, QLatin1String("vote_average"),
                                          QStringLiteral("0.0"));
    return record;
}

CastMoviePtr CastMovieModel::fromJson(const QVariantMap &map)
{
    return fromJson(QVariantLooseMap(map));
}

CastMoviePtr CastMovieModel::fromJson(const QJsonObject &map)
{
    return fromJson(QJsonLooseMap(map));
}
