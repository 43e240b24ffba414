#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/json_value.h"
#include "models/m3u_catchup.h"
class TextPack;
#include "models/program_model.h"
#include "models/stream_options.h"
#include "models/utf8_text.h"

struct ChannelModel;
using ChannelPtr = std::shared_ptr<ChannelModel>;
using ChannelList = QList<ChannelPtr>;

// One live channel. Shared by every list that shows it: `programs`, `liked`
// and `watched` are changed on the shared record; the rest never changes.
struct ChannelModel {
    QString id;                 // "stream_id": text form (M3U: the entry's position)
    QString title;              // "name": text form, default "Unknown", non-empty, "=" removed
    Utf8Text icon;              // "stream_icon": text, default ""
    QString containerExtension; // "container_extension": text, default "ts"
    bool tvArchive = false;     // "tv_archive": true only for the integer 1
    QString categoryId;         // "category_id": text, default ""
    // The channel's number as the provider gives it ("num"; M3U: tvg-chno, or
    // the channel's place in the file); 0 until one is known. It stays the
    // same whatever order, filter or search shows the channel.
    int number = 0;
    Utf8Text m3uUrl;            // "m3u_url": text, default ""
    // The channel's id in the programme guide: the M3U entry's tvg-id, or the
    // Xtream "epg_channel_id".
    QString epgChannelId;
    // Set by the M3U parser: the HTTP options the playlist asks for; empty otherwise.
    StreamOptionsPtr streamOptions;
    // M3U catch-up and guide shift (null: none); its mode sets tvArchive.
    M3uCatchupPtr catchup;

    // Guide entries attached by the live screens; none until then.
    std::optional<ProgramList> programs;
    bool liked = false;   // "liked": flag
    bool watched = false; // "watched": flag

    // Also validated, not kept: "stream_type", "added" (text, default "").
    // Throws ModelError.
    static ChannelPtr fromJson(const LooseMap &map);
    // The same, the record made in `pack`'s blocks (see TextPack::make).
    static ChannelPtr fromJson(const LooseMap &map, TextPack &pack);
    static ChannelPtr fromJson(const QVariantMap &map);
    static ChannelPtr fromJson(const QJsonObject &map);

    // A channel number from a provider's text or number: a whole number above
    // 0, else 0 (unknown). Never fails: a stray value costs only the number.
    static int numberFrom(const LooseValue &value);
    // Channels without a number of their own take their place in the list
    // (from 1), so that every channel has one.
    static void numberByPosition(ChannelList &channels);

    // Moves the texts into `pack` (see TextPack); the values stay the same.
    void packTexts(TextPack &pack);
};
