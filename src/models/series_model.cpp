/*
 * Builds season and episode records from any LooseMap. The QVariantMap and QJsonObject overloads
 * wrap their map, so every source shares one set of rules. Any key read can throw ModelError,
 * which abandons the record. After an episode is built, packTexts can move its texts into a shared
 * TextPack.
 */
#include "models/series_model.h"

#include "models/text_pack.h"

namespace {
const QString kUnknown = QStringLiteral("Unknown");
} // namespace

SeasonPtr SeasonModel::fromJson(const LooseMap &map)
{
    static constexpr const char *kRecord = "SeasonModel";
    auto record = std::make_shared<SeasonModel>();
    record->title = loose::nonEmpty(loose::textForm(map, kRecord, QLatin1String("name"), kUnknown),
                                    kUnknown);
    record->cover = loose::text(map, kRecord, QLatin1String("cover"), QString());
    // Read in text form, so both 2 and "2" give "2", the same text EpisodModel::season gets. An
    // absent value gives "null".
    record->seasonNumber = loose::textForm(map, kRecord, QLatin1String("season_number"));
    // Checked for their kind although nothing keeps them.
    loose::checkText(map, kRecord, QLatin1String("releaseDate"));
    loose::checkText(map, kRecord, QLatin1String("cover_big"));
    return record;
}

SeasonPtr SeasonModel::fromJson(const QVariantMap &map)
{
    return fromJson(QVariantLooseMap(map));
}

SeasonPtr SeasonModel::fromJson(const QJsonObject &map)
{
    return fromJson(QJsonLooseMap(map));
}

EpisodPtr EpisodModel::fromJson(const LooseMap &map)
{
    static constexpr const char *kRecord = "EpisodModel";
    auto record = std::make_shared<EpisodModel>();
    record->id = loose::textForm(map, kRecord, QLatin1String("id"));
    record->seriesId = loose::textForm(map, kRecord, QLatin1String("series_id"));
    record->title = loose::nonEmpty(loose::textForm(map, kRecord, QLatin1String("title"), kUnknown),
                                    kUnknown);
    record->icon = loose::utf8Text(map, kRecord, QLatin1String("movie_image"));
    // An episode without a season falls into season "1".
    record->season = loose::textForm(map, kRecord, QLatin1String("season"), QStringLiteral("1"));
    record->extension = loose::text(map, kRecord, QLatin1String("container_extension"),
                                    QStringLiteral("mp4"));
    record->overview = loose::text(map, kRecord, QLatin1String("overview"), QString());
    record->m3uUrl = loose::utf8Text(map, kRecord, QLatin1String("m3u_url"));
    record->liked = loose::flag(map, kRecord, QLatin1String("liked"));
    record->watched = loose::flag(map, kRecord, QLatin1String("watched"));
    // A progress sent as an integer throws ModelError; only a floating-point number such as 0.5
    // passes.
    record->progress = loose::fraction(map, kRecord, QLatin1String("progress"));
    loose::checkText(map, kRecord, QLatin1String("added"));
    return record;
}

EpisodPtr EpisodModel::fromJson(const QVariantMap &map)
{
    return fromJson(QVariantLooseMap(map));
}

EpisodPtr EpisodModel::fromJson(const QJsonObject &map)
{
    return fromJson(QJsonLooseMap(map));
}

void EpisodModel::packTexts(TextPack &pack)
{
    // repack leaves empty texts and those whose data is shared with another string untouched. For
    // Utf8Text it also leaves texts that do not own their bytes, so only texts held by this record
    // alone are moved.
    for (QString *text : {&id, &seriesId, &title, &season, &extension, &overview})
        pack.repack(*text);
    for (Utf8Text *text : {&icon, &m3uUrl})
        pack.repack(*text);
}
