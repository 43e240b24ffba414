/*
 * Builds live channel records from provider maps and numbers them. The two LooseMap readers differ
 * only in where the record is allocated, a plain shared pointer or TextPack's blocks, and both
 * fill it through the one read helper; the QVariantMap and QJsonObject overloads forward to the
 * plain reader. numberFrom reads a provider's number and numberByPosition fills the gaps from list
 * order. packTexts moves a finished record's texts into a pack.
 */
#include "models/channel_model.h"

#include "models/text_pack.h"

namespace {
constexpr const char *kRecord = "ChannelModel";
const QString kUnknown = QStringLiteral("Unknown");

// Fills a fresh record from `map`.
ChannelPtr read(ChannelPtr record, const LooseMap &map);

} // namespace

ChannelPtr ChannelModel::fromJson(const LooseMap &map)
{
    return read(std::make_shared<ChannelModel>(), map);
}

ChannelPtr ChannelModel::fromJson(const LooseMap &map, TextPack &pack)
{
    // The record made in the pack is filled by the same helper, so the field rules do not depend
    // on where it lives.
    return read(pack.make<ChannelModel>(), map);
}

namespace {

ChannelPtr read(ChannelPtr record, const LooseMap &map)
{
    // Without a default, an absent stream_id becomes the text "null"; a numeric one such as 42
    // becomes "42".
    record->id = loose::textForm(map, kRecord, QLatin1String("stream_id"));
    record->title = loose::nonEmpty(loose::textForm(map, kRecord, QLatin1String("name"), kUnknown),
                                    kUnknown);
    // Every '=' is taken out after the default is applied, e.g. "News = HD" becomes "News  HD".
    record->title.remove(QLatin1Char('='));
    record->icon = loose::utf8Text(map, kRecord, QLatin1String("stream_icon"));
    record->containerExtension = loose::text(map, kRecord, QLatin1String("container_extension"),
                                             QStringLiteral("ts"));
    const LooseValue archive = map.value(QLatin1String("tv_archive"));
    // Only an integer 1 turns archive on: the boolean true or the text "1" leave it false.
    record->tvArchive = archive.kind() == LooseValue::Kind::Int && archive.toInt() == 1;
    record->categoryId = loose::text(map, kRecord, QLatin1String("category_id"), QString());
    // The channel's id in a programme guide (XMLTV) the user adds to the account.
    record->epgChannelId = loose::textForm(map, kRecord, QLatin1String("epg_channel_id"), QString());
    // numberFrom never throws, so a stray "num" costs only the number, not the channel.
    record->number = ChannelModel::numberFrom(map.value(QLatin1String("num")));
    record->m3uUrl = loose::utf8Text(map, kRecord, QLatin1String("m3u_url"));
    record->liked = loose::flag(map, kRecord, QLatin1String("liked"));
    record->watched = loose::flag(map, kRecord, QLatin1String("watched"));
    // Checked for their kind although nothing keeps them.
    loose::checkText(map, kRecord, QLatin1String("stream_type"));
    // These throw ModelError on a map, list, number or boolean, rejecting the channel, even though
    // their values are dropped.
    loose::checkText(map, kRecord, QLatin1String("added"));
    return record;
}

} // namespace

int ChannelModel::numberFrom(const LooseValue &value)
{
    // Kept only when the result lies in 1 to 1000000000: " 12 " gives 12, while "12a", negatives,
    // doubles, booleans and absent values all give 0.
    qint64 n = 0;
    if (value.kind() == LooseValue::Kind::Int) {
        n = value.toInt();
    } else if (value.isString()) {
        bool ok = false;
        n = value.toText().trimmed().toLongLong(&ok);
        if (!ok)
            n = 0;
    }
    return n > 0 && n <= 1000000000 ? int(n) : 0;
}

void ChannelModel::numberByPosition(ChannelList &channels)
{
    // Channels that already have a number keep it even when it matches another channel's position;
    // only those at 0 take i + 1, so the third entry becomes 3. Null entries are skipped.
    for (qsizetype i = 0; i < channels.size(); ++i)
        if (channels.at(i) && channels.at(i)->number <= 0)
            channels.at(i)->number = int(i + 1);
}

ChannelPtr ChannelModel::fromJson(const QVariantMap &map)
{
    return fromJson(QVariantLooseMap(map));
}

ChannelPtr ChannelModel::fromJson(const QJsonObject &map)
{
    return fromJson(QJsonLooseMap(map));
}

void ChannelModel::packTexts(TextPack &pack)
{
    // QString and Utf8Text fields go through separate repack overloads; programs, streamOptions
    // and catchup are left untouched.
    for (QString *text : {&id, &title, &containerExtension, &categoryId, &epgChannelId})
        pack.repack(*text);
    for (Utf8Text *text : {&icon, &m3uUrl})
        pack.repack(*text);
}
