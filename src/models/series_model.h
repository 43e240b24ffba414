#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "models/json_value.h"
class TextPack;
#include "models/stream_options.h"
#include "models/utf8_text.h"

struct SeasonModel;
struct EpisodModel;
using SeasonPtr = std::shared_ptr<SeasonModel>;
using EpisodPtr = std::shared_ptr<EpisodModel>;
using SeasonList = QList<SeasonPtr>;
using EpisodList = QList<EpisodPtr>;

// One season of a series.
struct SeasonModel {
    QString title;        // "name": text form, default "Unknown", non-empty
    QString cover;        // "cover": text, default ""
    QString seasonNumber; // "season_number": text form; matched against EpisodModel::season

    // Also validated, not kept: "releaseDate", "cover_big" (text, default "").
    // Throws ModelError.
    static SeasonPtr fromJson(const LooseMap &map);
    static SeasonPtr fromJson(const QVariantMap &map);
    static SeasonPtr fromJson(const QJsonObject &map);
};

// One episode. `liked`, `watched` and `progress` change on the shared record.
struct EpisodModel {
    QString id;        // "id": text form (M3U: the entry's position)
    QString seriesId;  // "series_id": text form
    QString title;     // "title": text form, default "Unknown", non-empty
    Utf8Text icon;     // "movie_image": text, default ""
    QString season;    // "season": text form, default "1"
    QString extension; // "container_extension": text, default "mp4"
    QString overview;  // "overview": text, default ""
    Utf8Text m3uUrl;   // "m3u_url": text, default ""
    bool liked = false;    // "liked": flag
    bool watched = false;  // "watched": flag
    double progress = 0.0; // "progress": fraction of the duration
    // Set by the M3U parser when the playlist asks for HTTP options.
    StreamOptionsPtr streamOptions;

    // Also validated, not kept: "added" (text, default "").
    // Throws ModelError.
    static EpisodPtr fromJson(const LooseMap &map);
    static EpisodPtr fromJson(const QVariantMap &map);
    static EpisodPtr fromJson(const QJsonObject &map);

    // Moves the texts into `pack` (see TextPack); the values stay the same.
    void packTexts(TextPack &pack);
};
