#pragma once

#include <QByteArray>
#include <QString>

#include "repositories/content/catalogue.h"

// Deterministic, seeded stand-ins for large real catalogues.
namespace benchdata {

// An extended M3U list shaped like a provider's m3u_plus export: about 60 %
// live channels, 25 % movies and 15 % series episodes (in runs per series and
// season), every entry with tvg-id, tvg-name, tvg-logo and group-title.
QByteArray m3uPlaylist(int entries, quint64 seed);

// The six cached provider lists as the store keeps them (text), shaped like
// real panel answers.
struct XtreamTexts {
    QString movieCategories, seriesCategories, channelCategories, movies, series, channels;
    long long utf8Bytes() const;
};
XtreamTexts xtreamCatalogue(int movies, int series, int channels, quint64 seed);

// An XMLTV programme guide: `channels` channels with a display name and an
// icon, then for each of them `days` days of programmes without gaps from
// `firstDay` (Unix seconds, UTC midnight), each with title, sub-title,
// description, category and episode number.
// `descriptionWords` sets the length of the descriptions.
QByteArray xmltvGuide(int channels, int days, qint64 firstDay, quint64 seed, int descriptionWords = 30);

// Favourites, watched marks and resume positions over some of the ids.
CatalogueMarks marks(int movies, int series, int channels, quint64 seed);

} // namespace benchdata
