#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/json_value.h"
class TextPack;
#include "models/series_model.h"
#include "models/stream_options.h"
#include "models/utf8_text.h"

struct ContentModel;
using ContentPtr = std::shared_ptr<ContentModel>;
using ContentList = QList<ContentPtr>;

// One movie or one series. `liked`, `watched`, `progress`, `seasons` and
// `episodes` change on the shared record; the rest never changes.
struct ContentModel {
    QString id;         // "id": text, required
    QString categoryId; // "category_id": text, required
    QString title;      // "title": text form, default "Unknown", non-empty
    Utf8Text icon;      // "icon": text, default ""
    QString rating;     // "rating": text, default "0.0"
    QString extension;  // "extension": text, default ""
    QString added;      // "added": text, default "", non-empty default "0"
    Utf8Text m3uUrl;    // "m3u_url": text, default ""
    QString trailer;    // "trailer": text, default ""
    QString tmdbId;     // "tmdb": text form, default ""
    bool liked = false;    // "liked": flag
    bool watched = false;  // "watched": flag
    double progress = 0.0; // "progress": fraction
    // Set by the M3U parser when the playlist asks for HTTP options.
    StreamOptionsPtr streamOptions;

    // M3U series only: filled by the parser; none otherwise.
    std::optional<SeasonList> seasons;
    std::optional<EpisodList> episodes;

    // Also validated, not kept: "rating5" (text, default "0.0").
    // Throws ModelError.
    static ContentPtr fromJson(const LooseMap &map);
    // The same, the record made in `pack`'s blocks (see TextPack::make).
    static ContentPtr fromJson(const LooseMap &map, TextPack &pack);
    static ContentPtr fromJson(const QVariantMap &map);
    static ContentPtr fromJson(const QJsonObject &map);

    // Moves the texts into `pack` (see TextPack); the values stay the same.
    void packTexts(TextPack &pack);
};
