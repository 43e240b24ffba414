/*
 * Gathers the user's favorite, watched and resume marks from storage into one CatalogueMarks
 * value, builds resume lookups over the stored entries, and sets the titles of the virtual
 * categories placed in front of category lists. Each stored list is read on its own, so one that
 * throws is logged at FINE and reads as empty while the others still load. VirtualTitles::forM3u
 * starts from forProvider's titles and appends a section word, and addVirtualCategories puts those
 * titles at the head of a list.
 */
#include "repositories/content/catalogue.h"

#include "logger_setup.h"
#include "repositories/storage/resume_entry.h"
#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"

namespace {

// Marks that cannot be read show as none; the list itself still loads.
void logUnreadable(const char *key, const std::exception &e)
{
    vlog::Logger::get(QStringLiteral("ContentRepository"))
        .fine(QStringLiteral("marks \"%1\" unreadable: %2")
                  .arg(QLatin1String(key), QString::fromUtf8(e.what())));
}

// The stored text is split by StorageRepository::splitList and turned into a set, so duplicate ids
// collapse and stored order is lost; any exception from the read or the split gives an empty set
// after the FINE log.
QSet<QString> readSet(const StorageRepository &storage, const char *key)
{
    try {
        const QStringList ids = StorageRepository::splitList(
            storage.getStringData(QString::fromLatin1(key)));
        return QSet<QString>(ids.begin(), ids.end());
    } catch (const std::exception &e) {
        logUnreadable(key, e);
        return {};
    }
}

} // namespace

CatalogueMarks CatalogueMarks::read(const StorageRepository &storage)
{
    namespace K = StorageKeys;
    CatalogueMarks marks;
    marks.favoriteMovies = readSet(storage, K::favoriteMovies);
    marks.watchedMovies = readSet(storage, K::watchedMovies);
    marks.favoriteSeries = readSet(storage, K::favoriteSeries);
    marks.watchedSeries = readSet(storage, K::watchedSeries);
    marks.favoriteEpisods = readSet(storage, K::favoriteEpisods);
    marks.watchedEpisods = readSet(storage, K::watchedEpisods);
    marks.favoriteChannels = readSet(storage, K::favoriteChannels);
    marks.watchedChannels = readSet(storage, K::watchedChannels);
    // Kept as a list rather than a set because order decides which entry wins in progressOf and
    // indexProgress; on failure it stays empty like the sets above.
    try {
        marks.continueMovies = StorageRepository::splitList(
            storage.getStringData(QString::fromLatin1(K::continueWatchMovies)));
    } catch (const std::exception &e) {
        logUnreadable(K::continueWatchMovies, e);
    }
    return marks;
}

double CatalogueMarks::progressOf(const QStringList &continueEntries, const QString &id)
{
    return ResumeEntry::find(continueEntries, id);
}

QHash<QString, double> CatalogueMarks::indexProgress(const QStringList &continueEntries)
{
    QHash<QString, double> index;
    index.reserve(continueEntries.size());
    for (const QString &entry : continueEntries) {
        const QString id = ResumeEntry::keyOf(entry);
        // Only the first entry for an id is inserted, so a later duplicate never overwrites it,
        // which matches progressOf returning the first match.
        if (!index.contains(id))
            index.insert(id, ResumeEntry::progressOf(entry));
    }
    return index;
}

VirtualTitles VirtualTitles::forProvider()
{
    VirtualTitles t;
    t.movieFirst = UtilRepository::getText(QStringLiteral("continue_watching"),
                                           QStringLiteral("Resume to Watch"));
    t.seriesFirst = UtilRepository::getText(QStringLiteral("recently_viewed"),
                                            QStringLiteral("Recently Viewed"));
    // Provider catalogues give live TV the same first title as series; forM3u appends different
    // section words, so the two differ there.
    t.liveFirst = t.seriesFirst;
    t.all = UtilRepository::getText(QStringLiteral("all"), QStringLiteral("ALL"));
    t.favorites = UtilRepository::getText(QStringLiteral("favorites"), QStringLiteral("Favorites"));
    return t;
}

VirtualTitles VirtualTitles::forM3u()
{
    // For example, seriesFirst "Recently Viewed" becomes "Recently Viewed" + " " + "Series"; all
    // and favorites keep the provider titles.
    VirtualTitles t = forProvider();
    const QString space = QStringLiteral(" ");
    t.movieFirst += space + UtilRepository::getText(QStringLiteral("movies"), QStringLiteral("Movies"));
    t.seriesFirst += space + UtilRepository::getText(QStringLiteral("series"), QStringLiteral("Series"));
    t.liveFirst += space + UtilRepository::getText(QStringLiteral("live_tv"), QStringLiteral("Live TV"));
    return t;
}

void addVirtualCategories(CategoryList &list, const QString &firstId, const QString &firstTitle,
                          const VirtualTitles &titles)
{
    // An empty list gets no virtual categories.
    if (list.isEmpty())
        return;
    // Each insert goes to position 0 in reverse order, leaving firstId at 0, all at 1 and
    // favorites at 2, ahead of the list's own categories.
    list.insert(0, CategoryModel::create(VirtualCategory::favorites, titles.favorites));
    list.insert(0, CategoryModel::create(VirtualCategory::all, titles.all));
    list.insert(0, CategoryModel::create(firstId, firstTitle));
}
