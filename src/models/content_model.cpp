/*
 * Builds movie and series records from provider maps. The plain and TextPack-allocated readers
 * share one read helper, and the QVariantMap and QJsonObject overloads forward to the plain
 * reader. packTexts later moves a finished record's texts into a pack.
 */
#include "models/content_model.h"

#include "models/text_pack.h"

namespace {
constexpr const char *kRecord = "ContentModel";
const QString kUnknown = QStringLiteral("Unknown");

// Fills a fresh record from `map`.
ContentPtr read(ContentPtr record, const LooseMap &map);

} // namespace

ContentPtr ContentModel::fromJson(const LooseMap &map)
{
    return read(std::make_shared<ContentModel>(), map);
}

ContentPtr ContentModel::fromJson(const LooseMap &map, TextPack &pack)
{
    return read(pack.make<ContentModel>(), map);
}

namespace {

ContentPtr read(ContentPtr record, const LooseMap &map)
{
    // Both id and category_id must be text: absent, null or numeric values throw ModelError and
    // the record is rejected.
    record->id = loose::requiredText(map, kRecord, QLatin1String("id"));
    record->categoryId = loose::requiredText(map, kRecord, QLatin1String("category_id"));
    record->title = loose::nonEmpty(loose::textForm(map, kRecord, QLatin1String("title"), kUnknown),
                                    kUnknown);
    record->icon = loose::utf8Text(map, kRecord, QLatin1String("icon"));
    // A rating that is present must be text; a numeric rating throws rather than being converted,
    // unlike tmdb below.
    record->rating = loose::text(map, kRecord, QLatin1String("rating"), QStringLiteral("0.0"));
    record->extension = loose::text(map, kRecord, QLatin1String("extension"), QString());
    // An absent, null or empty added value ends as "0".
    record->added = loose::nonEmpty(loose::text(map, kRecord, QLatin1String("added"), QString()),
                                    QStringLiteral("0"));
    record->m3uUrl = loose::utf8Text(map, kRecord, QLatin1String("m3u_url"));
    record->trailer = loose::text(map, kRecord, QLatin1String("trailer"), QString());
    // tmdb accepts text, numbers or booleans, so 603 becomes "603"; absent or null gives "".
    record->tmdbId = loose::textForm(map, kRecord, QLatin1String("tmdb"), QString());
    record->liked = loose::flag(map, kRecord, QLatin1String("liked"));
    record->watched = loose::flag(map, kRecord, QLatin1String("watched"));
    // progress must be a floating-point number: an integer such as 0 or 1 throws ModelError, and a
    // JSON 1.0 counts as an integer.
    record->progress = loose::fraction(map, kRecord, QLatin1String("progress"));
    // Checked for its kind although nothing keeps it.
    loose::checkText(map, kRecord, QLatin1String("rating5"));
    return record;
}

} // namespace

ContentPtr ContentModel::fromJson(const QVariantMap &map)
{
    return fromJson(QVariantLooseMap(map));
}

ContentPtr ContentModel::fromJson(const QJsonObject &map)
{
    return fromJson(QJsonLooseMap(map));
}

void ContentModel::packTexts(TextPack &pack)
{
    // Only the text fields are repacked; liked, watched, progress, seasons, episodes and
    // streamOptions stay as they are.
    for (QString *text : {&id, &categoryId, &title, &rating, &extension, &added,
                          &trailer, &tmdbId})
        pack.repack(*text);
    for (Utf8Text *text : {&icon, &m3uUrl})
        pack.repack(*text);
}
