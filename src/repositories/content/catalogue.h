#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include "models/category_model.h"
#include "models/channel_model.h"
#include "models/content_model.h"

class StorageRepository;

// The six lists of one playlist's catalogue, as the content state holds them.
struct Catalogue {
    CategoryList movieCategories;
    CategoryList seriesCategories;
    CategoryList channelCategories;
    ContentList movies;
    ContentList series;
    ChannelList channels;
    // Why the provider's answer could not be had this time ("" when it could);
    // the lists may still come from the copies kept of an earlier answer.
    QString failure;

    bool isEmpty() const
    {
        return movieCategories.isEmpty() && seriesCategories.isEmpty()
            && channelCategories.isEmpty() && movies.isEmpty() && series.isEmpty()
            && channels.isEmpty();
    }
};

// The user's marks of the open playlist, read once per load on the interface
// thread and handed to the parsers (which may run on a worker).
struct CatalogueMarks {
    QSet<QString> favoriteMovies;
    QSet<QString> watchedMovies;
    QSet<QString> favoriteSeries;
    QSet<QString> watchedSeries;
    QSet<QString> favoriteEpisods;
    QSet<QString> watchedEpisods;
    QSet<QString> favoriteChannels;
    QSet<QString> watchedChannels;
    // "continue-watch-movies" entries in stored order (most recent first).
    QStringList continueMovies;

    // Missing lists (or no open playlist store) read as empty.
    static CatalogueMarks read(const StorageRepository &storage);
    // Resume fraction of a movie: the first entry whose text before its first
    // "-" is the id gives the number after its last "-"; none gives 0.0.
    static double progressOf(const QStringList &continueEntries, const QString &id);
    // Same lookup over an index built once by indexProgress (first entry wins).
    static QHash<QString, double> indexProgress(const QStringList &continueEntries);
};

// Ids of the virtual categories put in front of every non-empty category list.
namespace VirtualCategory {
inline const QString all = QStringLiteral("all");
inline const QString recent = QStringLiteral("recent");
inline const QString continueWatching = QStringLiteral("continue-watching");
inline const QString favorites = QStringLiteral("favorites");
} // namespace VirtualCategory

// Titles of the three virtual categories of each section, looked up in the
// word table on the interface thread.
struct VirtualTitles {
    QString movieFirst, seriesFirst, liveFirst; // position 0
    QString all;                                // position 1
    QString favorites;                          // position 2

    // Provider catalogues: "Resume to Watch" / "Recently Viewed".
    static VirtualTitles forProvider();
    // M3U catalogues name the section in the first title ("Recently Viewed Series").
    static VirtualTitles forM3u();
};

// Puts the three virtual categories at positions 0, 1 and 2 of a non-empty list.
void addVirtualCategories(CategoryList &list, const QString &firstId, const QString &firstTitle,
                          const VirtualTitles &titles);
