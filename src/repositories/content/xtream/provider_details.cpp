/*
 * Turns the provider's small JSON answers into program data: detailsFromJson decodes an item's
 * details, guideFrom builds a channel's guide and picks the programme running at a given moment,
 * and seriesFromDetails turns decoded series details into seasons and episodes. detailsFromJson
 * stores the order in which season keys of "episodes" were sent under episodesKeyOrderKey, and
 * episodesBySeason reads it back. Details that did not come through detailsFromJson fall back to
 * orderedSeasonKeys for that order. The JSON readers log and return an empty result on bad input,
 * while malformed series details throw ModelError.
 */
#include "repositories/content/xtream/provider_details.h"

#include <algorithm>

#include "logger_setup.h"
#include "models/json_value_simdjson.h"
#include "repositories/storage/resume_entry.h"

namespace ProviderDetails {

namespace {

const vlog::Logger &log()
{
    return vlog::Logger::get(QStringLiteral("ContentRepository"));
}

// A decoded map sorts its keys, but the season keys of "episodes" are shown in
// the order the provider sent them; that order is kept beside the map.
QStringList episodesKeyOrder(const QByteArray &body)
{
    QStringList keys;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // Returns an empty list when the body is not JSON or "episodes" is not an object, for example
    // when it is a list; the caller then inserts nothing.
    if (parser.parse(body.constData(), size_t(body.size())).get(root) != simdjson::SUCCESS)
        return keys;
    simdjson::dom::object episodes;
    if (root["episodes"].get_object().get(episodes) != simdjson::SUCCESS)
        return keys;
    // simdjson walks object fields in document order; a key repeated in the body is kept once, at
    // its first place.
    for (auto field : episodes) {
        const QString key = QString::fromUtf8(field.key.data(), qsizetype(field.key.size()));
        if (!keys.contains(key))
            keys << key;
    }
    return keys;
}

} // namespace

// Small answers keep 7.0 apart from 7, as the records expect; Qt's own JSON
// classes would not.
QVariantMap detailsFromJson(const QByteArray &body)
{
    try {
        // Any std::exception thrown while parsing ends in the catch below and gives {}, as does a
        // top-level value that is not an object.
        const QVariant answer = looseParseToVariant(body);
        if (answer.typeId() == QMetaType::QVariantMap) {
            QVariantMap details = answer.toMap();
            const QStringList order = episodesKeyOrder(body);
            // The order is inserted only when "episodes" is a non-empty object, so details of
            // movies or channels get no extra key.
            if (!order.isEmpty())
                details.insert(QLatin1String(episodesKeyOrderKey), order);
            return details;
        }
    } catch (const std::exception &e) {
        log().fine(QStringLiteral("details are not JSON: %1").arg(QString::fromUtf8(e.what())));
    }
    return {};
}

ProgramGuide guideFrom(const QByteArray &body, const QDateTime &present)
{
    try {
        // Missing, null or non-list "epg_listings", an element that is not an object, or a
        // timestamp that does not read as an integer all drop the whole guide, not just one
        // programme.
        const QVariant answer = looseParseToVariant(body);
        if (answer.typeId() != QMetaType::QVariantMap)
            return {};
        const QVariant listings = answer.toMap().value(QStringLiteral("epg_listings"));
        if (!listings.isValid() || listings.isNull())
            return {};
        if (listings.typeId() != QMetaType::QVariantList)
            return {};

        ProgramGuide guide;
        const QDate today = present.date();
        const qint64 nowSecs = present.toSecsSinceEpoch();
        for (const QVariant &item : listings.toList()) {
            if (item.typeId() != QMetaType::QVariantMap)
                return {};
            ProgramPtr program = ProgramModel::fromJson(item.toMap());
            // The programme is appended before its timestamps are checked; a later failure still
            // discards the guide.
            guide.programs.append(program);
            bool ok = false;
            const qint64 start = program->startTimestamp.toLongLong(&ok);
            if (!ok)
                return {};
            // Only a programme that started today can be the one running now;
            // one that began before midnight never is.
            if (QDateTime::fromSecsSinceEpoch(start).toLocalTime().date() != today)
                continue;
            // The stop time is parsed only for programmes that started today, so a bad stop time
            // on another day's programme does not drop the guide.
            const qint64 stop = program->stopTimestamp.toLongLong(&ok);
            if (!ok)
                return {};
            // Both bounds are strict, so at exactly start or stop the programme is not current.
            // Only the first match is kept: with 10:00–11:00 and 10:30–11:30 at 10:45, the first
            // one is current.
            if (!guide.currentProgram && start < nowSecs && nowSecs < stop)
                guide.currentProgram = program;
        }
        // found is set only after every element passed, even when no programme is running now.
        guide.found = true;
        return guide;
    } catch (const std::exception &e) {
        log().fine(QStringLiteral("guide is not JSON: %1").arg(QString::fromUtf8(e.what())));
        return {};
    }
}

QStringList orderedSeasonKeys(const QVariantMap &episodes)
{
    // A decoded object no longer knows the order its keys came in; season keys
    // are numbers, so they are shown by value ("2" before "10"), and any other
    // key after them in text order.
    QStringList keys = episodes.keys();
    // Example: keys "10", "2", "a", "1" come out as "1", "2", "10", "a". Numeric keys of equal
    // value, such as "02" and "2", keep the map's text order because the sort is stable.
    std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        bool aNum = false;
        bool bNum = false;
        const qlonglong av = a.toLongLong(&aNum);
        const qlonglong bv = b.toLongLong(&bNum);
        if (aNum && bNum)
            return av < bv;
        // In a mixed pair the numeric key goes first.
        if (aNum != bNum)
            return aNum;
        return a < b;
    });
    return keys;
}

namespace {

QString textFormOf(const QVariant &value)
{
    // Used wherever an id or season value may arrive either as a number or as text.
    return LooseValue::fromVariant(value).textForm();
}

bool isMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

bool isList(const QVariant &value)
{
    // A QStringList counts as a list too, so a list of texts is accepted where a list is expected.
    return value.typeId() == QMetaType::QVariantList
        || value.typeId() == QMetaType::QStringList;
}

SeasonList knownSeasons(const QVariantMap &details)
{
    // A missing "seasons" key throws as well; an empty list is accepted and gives no known
    // seasons.
    const QVariant seasonsValue = details.value(QStringLiteral("seasons"));
    if (!isList(seasonsValue))
        throw ModelError("series details without a \"seasons\" list");
    SeasonList known;
    for (const QVariant &element : seasonsValue.toList()) {
        if (!isMap(element))
            throw ModelError("a season that is not an object");
        known.append(SeasonModel::fromJson(element.toMap()));
    }
    return known;
}

// The episode objects of each season key, keys in the order seasons are shown.
struct EpisodesBySeason {
    // Season keys in display order, each at most once.
    QStringList keys;
    // The episode objects of each key in keys.
    QHash<QString, QVariantList> lists;
};

// The "episodes" object: season key -> list of episode objects. Some panels
// send a list of per-season lists instead.
EpisodesBySeason episodesBySeason(const QVariantMap &details)
{
    EpisodesBySeason out;
    const QVariant episodesValue = details.value(QStringLiteral("episodes"));
    if (isMap(episodesValue)) {
        const QVariantMap map = episodesValue.toMap();
        const QStringList sent = details.value(QLatin1String(episodesKeyOrderKey)).toStringList();
        // The provider's order wins; without it the keys are sorted by orderedSeasonKeys. Every
        // key used must map to a list, or the whole call throws.
        out.keys = sent.isEmpty() ? orderedSeasonKeys(map) : sent;
        for (const QString &key : std::as_const(out.keys)) {
            const QVariant list = map.value(key);
            if (!isList(list))
                throw ModelError("episodes of a season that are not a list");
            out.lists.insert(key, list.toList());
        }
    } else if (isList(episodesValue)) {
        for (const QVariant &inner : episodesValue.toList()) {
            if (!isList(inner))
                throw ModelError("episodes of a season that are not a list");
            const QVariantList list = inner.toList();
            // An empty inner list adds no season and no episodes.
            if (list.isEmpty())
                continue; // no first episode to name the season by
            if (!isMap(list.first()))
                throw ModelError("an episode that is not an object");
            // A first episode with "season": "2" files its whole list under key "2".
            const QString key = textFormOf(list.first().toMap().value(QStringLiteral("season")));
            if (!out.lists.contains(key))
                out.keys.append(key); // a later list with the same key takes this place
            out.lists.insert(key, list);
        }
    } else if (!episodesValue.isNull() && episodesValue.isValid()) {
        throw ModelError("\"episodes\" is neither an object nor a list");
    }
    return out;
}

SeasonPtr seasonOf(const QString &key, const SeasonList &known, const ContentModel &series,
                   const QString &seasonWord)
{
    // A listed season matches only when its seasonNumber text equals the key exactly, so "01" does
    // not match "1".
    for (const auto &s : known)
        if (s && s->seasonNumber == key)
            return s;
    bool ok = false;
    const qlonglong number = key.toLongLong(&ok);
    if (!ok)
        throw ModelError("a season key that is not a number");
    // Otherwise a season is made up: key "3" with seasonWord "Season" becomes "Season 3", number
    // 3, with the series icon as cover. A key that does not read as an integer throws instead.
    return SeasonModel::fromJson(QVariantMap{
        {QStringLiteral("name"), seasonWord + QLatin1Char(' ') + key},
        {QStringLiteral("season_number"), number},
        {QStringLiteral("cover"), series.icon.toString()}});
}

EpisodPtr episodOf(const QVariant &element, const ContentModel &series, const SeasonList &known,
                   const EpisodMarks &marks)
{
    if (!isMap(element))
        throw ModelError("an episode that is not an object");
    QVariantMap episod = element.toMap();
    const QString id = textFormOf(episod.value(QStringLiteral("id")));
    // series_id is replaced by the series' own id, whatever the episode carried.
    episod.insert(QStringLiteral("series_id"), series.id);

    const QVariant title = episod.value(QStringLiteral("title"));
    // A missing, non-text or empty title becomes the series title and the episode number: "Show"
    // and 4 give "Show-4", and without episode_num the title ends in "-".
    if (title.typeId() != QMetaType::QString || title.toString().isEmpty()) {
        const QVariant num = episod.value(QStringLiteral("episode_num"));
        const QString numText = (num.isValid() && !num.isNull()) ? textFormOf(num) : QString();
        episod.insert(QStringLiteral("title"), series.title + QLatin1Char('-') + numText);
    }

    const QVariant info = episod.value(QStringLiteral("info"));
    if (isMap(info)) {
        const QVariantMap infoMap = info.toMap();
        const auto infoText = [&infoMap](const QString &key) -> QVariant {
            const QVariant v = infoMap.value(key);
            // Absent or null info fields become empty text, so the record always gets both keys.
            return (v.isValid() && !v.isNull()) ? v : QVariant(QString());
        };
        episod.insert(QStringLiteral("overview"), infoText(QStringLiteral("overview")));
        episod.insert(QStringLiteral("movie_image"), infoText(QStringLiteral("movie_image")));
    } else {
        // Compared as given: a season sent as a number matches no season number text.
        const QVariant seasonValue = episod.value(QStringLiteral("season"));
        // Without a matching season, the series icon is the episode's image.
        QString cover = series.icon;
        if (seasonValue.typeId() == QMetaType::QString)
            for (const auto &s : known)
                if (s && s->seasonNumber == seasonValue.toString()) {
                    cover = s->cover;
                    break;
                }
        episod.insert(QStringLiteral("overview"), QString());
        episod.insert(QStringLiteral("movie_image"), cover);
    }

    // Two key forms are built from the same episode id: the dash form for both mark sets and the
    // colon form for the resume lookup.
    const QString mark = series.id + QLatin1Char('-') + id;
    episod.insert(QStringLiteral("liked"), marks.favorites.contains(mark));
    episod.insert(QStringLiteral("watched"), marks.watched.contains(mark));
    episod.insert(QStringLiteral("progress"),
                  ResumeEntry::find(marks.continueEntries, series.id + QLatin1Char(':') + id));
    return EpisodModel::fromJson(episod);
}

} // namespace

SeriesEpisods seriesFromDetails(const ContentModel &series, const QVariantMap &details,
                                const EpisodMarks &marks, const QString &seasonWord)
{
    // Seasons are read first so that seasonOf and episodOf can match against them; a missing
    // "seasons" list throws before any episode is looked at.
    const SeasonList known = knownSeasons(details);
    const EpisodesBySeason bySeason = episodesBySeason(details);
    SeriesEpisods out;
    // One season per key, listed or made up, each followed by its episodes, so episods is grouped
    // by season in display order. Listed seasons whose key has no episodes do not appear.
    for (const QString &key : bySeason.keys) {
        out.seasons.append(seasonOf(key, known, series, seasonWord));
        for (const QVariant &element : bySeason.lists.value(key))
            out.episods.append(episodOf(element, series, known, marks));
    }
    return out;
}

} // namespace ProviderDetails
