#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include "models/content_model.h"
#include "models/program_guide.h"
#include "models/series_model.h"

// The provider's small answers: an item's details and a channel's guide, and
// the seasons and episodes made from a series' details.
namespace ProviderDetails {

// Under this key, series details carry the season keys of "episodes" in the
// order the provider sent them (the decoded map itself is sorted).
inline constexpr const char *episodesKeyOrderKey = "\x01episodes-key-order";

// The detail object unchanged (7.0 stays apart from 7); {} when the answer
// is not an object.
QVariantMap detailsFromJson(const QByteArray &body);

// A "get_simple_data_table" answer; not found on any malformed answer.
ProgramGuide guideFrom(const QByteArray &body, const QDateTime &present);

// Season keys of a details "episodes" object in the order seasons are shown
// when the provider's own order is not known.
QStringList orderedSeasonKeys(const QVariantMap &episodes);

// The marks merged into episodes built from details.
struct EpisodMarks {
    QSet<QString> favorites;     // "series id-episode id"
    QSet<QString> watched;       // same form
    QStringList continueEntries; // resume entries keyed "series id:episode id"
};

struct SeriesEpisods {
    SeasonList seasons;
    EpisodList episods;
};

// Seasons and episodes of a series from its provider details (seasons named
// `seasonWord` and their number when the details do not list them). Throws
// ModelError on malformed details.
SeriesEpisods seriesFromDetails(const ContentModel &series, const QVariantMap &details,
                                const EpisodMarks &marks, const QString &seasonWord);

} // namespace ProviderDetails
