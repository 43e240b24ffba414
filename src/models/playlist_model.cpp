/*
 * Both fromJson overloads wrap their map and pass it to one build function, so QVariantMap and
 * QJsonObject entries follow the same rules.
 */
#include "models/playlist_model.h"

namespace {

std::shared_ptr<PlayListModel> build(const LooseMap &map)
{
    static const char *record = "PlayListModel";
    const LooseValue url = map.value(QLatin1String("url"));
    // The url is checked first, so a non-playlist entry fails before any other key is read.
    if (!url.isString())
        throw PlayListModelError("playlist entry without a text \"url\"");

    auto model = std::make_shared<PlayListModel>();
    model->id = loose::textForm(map, record, QLatin1String("id"));
    model->url = url.toText();
    model->title = loose::nonEmpty(
        loose::textForm(map, record, QLatin1String("name"), QString()), QStringLiteral("Unknown"));
    // A boolean true has the text form "true", not "1", so it leaves the playlist unprotected.
    model->isProtected =
        loose::textForm(map, record, QLatin1String("is_protected"), QStringLiteral("0"))
        == QLatin1String("1");
    return model;
}

} // namespace

std::shared_ptr<PlayListModel> PlayListModel::fromJson(const QVariantMap &json)
{
    return build(QVariantLooseMap(json));
}

std::shared_ptr<PlayListModel> PlayListModel::fromJson(const QJsonObject &json)
{
    return build(QJsonLooseMap(json));
}
