/*
 * Loads a playlist's catalogue, item details and program guides, from a provider API or from an
 * M3U address. Each list first asks ContentCache::lookup whether its copy is fresh. A stale or
 * missing one is fetched through AnswerFetch, parsed on a QtConcurrent worker by CatalogueJobs,
 * and stored as a copy only when it parsed; a failed fetch or parse falls back to the cached copy
 * if one exists. The cache stamp restarts only after successful fetches. The M3uGuide is cleared
 * at the start of each catalogue load and then loaded without being awaited once the channels are
 * known.
 */
#include "repositories/content/content_repository.h"

#include <cmath>

#include "repositories/player/player_repository.h"

#include <QCoroFuture>
#include <QUrl>
#include <QtConcurrent>

#include "logger_setup.h"
#include "repositories/content/catalogue_jobs.h"
#include "repositories/content/m3u/guide_sources.h"
#include "repositories/content/m3u/m3u_guide.h"
#include "repositories/storage/storage_repository.h"
#include "shared/utils/app_values.h"

namespace {

// Pairs the parser's list kind with the provider API action named in the request address.
struct ListKind {
    XtreamList list;
    const char *action;
};

// Only movie, series and channel have provider lists; any other type yields nullopt, which
// providerList turns into an empty outcome without a request.
std::optional<ListKind> listKind(ContentsType type, bool isCategory)
{
    switch (type) {
    case ContentsType::movie:
        return isCategory ? ListKind{XtreamList::movieCategories, "get_vod_categories"}
                          : ListKind{XtreamList::movies, "get_vod_streams"};
    case ContentsType::series:
        return isCategory ? ListKind{XtreamList::seriesCategories, "get_series_categories"}
                          : ListKind{XtreamList::series, "get_series"};
    case ContentsType::channel:
        return isCategory ? ListKind{XtreamList::channelCategories, "get_live_categories"}
                          : ListKind{XtreamList::channels, "get_live_streams"};
    default: return std::nullopt;
    }
}

// Overloads chosen by the list type, so the providerList template moves out the one member of the
// result that matches its List.
void take(XtreamListResult &r, CategoryList &out) { out = std::move(r.categories); }
void take(XtreamListResult &r, ContentList &out) { out = std::move(r.contents); }
void take(XtreamListResult &r, ChannelList &out) { out = std::move(r.channels); }

// The action, including any parameters joined by "&", follows the account's apiBaseUrl after
// "&action=", e.g. "get_vod_info&vod_id=12".
QUrl providerUrl(const QString &action)
{
    return QUrl(openPlaylist().apiBaseUrl() + QStringLiteral("&action=") + action);
}

const vlog::Logger &log()
{
    return vlog::Logger::get(QStringLiteral("ContentRepository"));
}

// One warning per note, then a count for the rest; for example, 7 skipped with 3 notes gives three
// lines and "4 more elements skipped".
void logSkipped(const QString &action, const XtreamListResult &result)
{
    if (result.skipped == 0)
        return;
    for (const QString &note : result.skippedNotes)
        log().warning(QStringLiteral("%1: %2 skipped").arg(action, note));
    if (result.skipped > result.skippedNotes.size())
        log().warning(QStringLiteral("%1: %2 more elements skipped")
                          .arg(action)
                          .arg(result.skipped - result.skippedNotes.size()));
}

QString servesFromCopy(bool hasCopy)
{
    return hasCopy ? QStringLiteral("; the cached copy serves") : QString();
}

} // namespace

ContentRepository::ContentRepository(std::unique_ptr<HttpClient> http, StorageRepository &storage,
                                     UtilRepository &)
    : m_http(std::move(http)), m_storage(storage), m_cache(storage), m_fetch(*m_http, storage),
      m_cast(m_fetch), m_guide(std::make_unique<M3uGuide>(*m_http, storage))
{
}

ContentRepository::~ContentRepository() = default;

QVariantMap ContentRepository::getSavedData(ContentsType type, bool isCategory,
                                            std::optional<CatalogueLoad> load)
{
    // The gate alone does not know the address of an M3U list.
    const QString source = type == ContentsType::m3u ? QString() : openPlaylist().apiBaseUrl();
    // An absent load is passed as a null pointer; M3U lists pass an empty source.
    return m_cache.savedData(type, isCategory, load ? &*load : nullptr, source);
}

// --- provider lists ------------------------------------------------------------
//
// The coroutines below keep the rules of shared/utils/gcc12_coroutines.h.

template <typename List>
QCoro::Task<ContentRepository::ListOutcome<List>>
ContentRepository::providerList(ContentsType type, bool isCategory,
                                std::optional<CatalogueLoad> load)
{
    ListOutcome<List> outcome;
    const auto kind = listKind(type, isCategory);
    // An unsupported list kind ends here, before the cache or network is touched.
    if (!kind)
        co_return outcome;
    const QString source = openPlaylist().apiBaseUrl();
    const QString action = QString::fromLatin1(kind->action);
    const ContentCache::Answer answer =
        m_cache.lookup(type, isCategory, load ? &*load : nullptr, source);
    // Unreadable cache settings stop the list: nothing is fetched or read from a copy.
    if (!answer.ok) {
        outcome.failure = QStringLiteral("the cache settings cannot be read");
        co_return outcome;
    }
    // Categories carry no marks, so storage is read only for content and channel lists.
    const CatalogueMarks marks = isCategory ? CatalogueMarks() : CatalogueMarks::read(m_storage);
    const VirtualTitles titles = VirtualTitles::forProvider();
    const XtreamList which = kind->list;
    // A fresh copy skips the request and goes straight to the cached read below.
    if (!answer.fresh) {
        const QUrl url = providerUrl(action);
        const AnswerFetch::Answer fetched = co_await m_fetch.get(url, HttpClient::Pace::list);
        if (fetched.body) {
            // The body, marks and titles are captured by value so the worker owns its own copies
            // while the coroutine is suspended.
            const QByteArray body = *fetched.body;
            auto job = [body, marks, titles, which] {
                return CatalogueJobs::parseFetchedList(which, body, marks, titles);
            };
            QFuture<CatalogueJobs::ListAnswer> future = QtConcurrent::run(job);
            CatalogueJobs::ListAnswer parsed = co_await future;
            // parseFetchedList leaves text empty for a list with no elements, so an empty but
            // valid list is used without replacing the stored copy.
            if (parsed.result.built) {
                // Only an answer that reads as a list is kept: a bad answer must
                // not stand in for the catalogue until the next refresh.
                if (!parsed.text.isEmpty())
                    m_cache.storeCopy(answer.key, parsed.text, source);
                logSkipped(action, parsed.result);
                take(parsed.result, outcome.list);
                outcome.fetched = true;
                co_return outcome;
            }
            // An answer that does not parse counts as a failure and falls through to the cached
            // copy, like a failed request.
            outcome.failure = QStringLiteral("the answer is not a list (%1)").arg(parsed.result.error);
        } else {
            outcome.failure = fetched.error;
        }
        log().warning(QStringLiteral("provider request %1 failed: %2%3")
                          .arg(action, outcome.failure, servesFromCopy(answer.hasCopy)));
        // Without a copy, the outcome holds an empty list and the failure text.
        if (!answer.hasCopy)
            co_return outcome;
    }
    // The store pointer and key are captured by value so the worker reads the copy itself, off the
    // interface thread.
    const std::shared_ptr<KeyValueStore> store = m_storage.currentDataStore();
    const QString key = answer.key;
    auto job = [store, key, marks, titles, which] {
        return CatalogueJobs::parseCachedList(which, store, key, marks, titles);
    };
    QFuture<XtreamListResult> future = QtConcurrent::run(job);
    XtreamListResult result = co_await future;
    if (result.built) {
        logSkipped(action, result);
        take(result, outcome.list);
    } else if (outcome.failure.isEmpty()) {
        outcome.failure = QStringLiteral("the cached copy is not a list (%1)").arg(result.error);
    }
    co_return outcome;
}

template <typename List>
QCoro::Task<List> ContentRepository::singleList(ContentsType type, bool isCategory,
                                                std::optional<CatalogueLoad> load)
{
    // Only a standalone call, one with no load, restarts the stamp itself; within a catalogue
    // load, loadProviderCatalogue decides.
    QCoro::Task<ListOutcome<List>> list = providerList<List>(type, isCategory, load);
    ListOutcome<List> outcome = co_await list;
    // A list loaded on its own is a load of its own: its fetch starts the period.
    if (!load && outcome.fetched)
        m_cache.restartStamp(now());
    co_return outcome.list;
}

QCoro::Task<CategoryList> ContentRepository::getCategories(ContentsType type,
                                                           std::optional<CatalogueLoad> load)
{
    return singleList<CategoryList>(type, true, load);
}

QCoro::Task<ContentList> ContentRepository::getContents(ContentsType type,
                                                        std::optional<CatalogueLoad> load)
{
    // Only movie and series have content lists; any other type is mapped to none, which listKind
    // rejects, giving an empty list.
    if (type != ContentsType::movie && type != ContentsType::series)
        type = ContentsType::none;
    return singleList<ContentList>(type, false, load);
}

QCoro::Task<ChannelList> ContentRepository::getChannels(std::optional<CatalogueLoad> load)
{
    return singleList<ChannelList>(ContentsType::channel, false, load);
}

QCoro::Task<Catalogue> ContentRepository::loadProviderCatalogue(bool refresh)
{
    m_guide->clear();
    const QDateTime started = now();
    // One CatalogueLoad is shared by all six lists, so they follow the same refresh decision.
    const CatalogueLoad load = m_cache.beginLoad(refresh);
    Catalogue c;
    bool fetchedAny = false;
    QString failure;
    // Records whether any list was fetched and keeps only the first failure text, then hands back
    // the list.
    const auto note = [&](const auto &outcome) {
        fetchedAny = fetchedAny || outcome.fetched;
        if (failure.isEmpty())
            failure = outcome.failure;
        return outcome.list;
    };
    // The six lists are awaited one after another, categories before contents, so at most one
    // request or parse of this load runs at a time.
    ListOutcome<CategoryList> categories = co_await providerList<CategoryList>(ContentsType::movie, true, load);
    c.movieCategories = note(categories);
    categories = co_await providerList<CategoryList>(ContentsType::series, true, load);
    c.seriesCategories = note(categories);
    categories = co_await providerList<CategoryList>(ContentsType::channel, true, load);
    c.channelCategories = note(categories);
    ListOutcome<ContentList> contents = co_await providerList<ContentList>(ContentsType::movie, false, load);
    c.movies = note(contents);
    contents = co_await providerList<ContentList>(ContentsType::series, false, load);
    c.series = note(contents);
    ListOutcome<ChannelList> channels = co_await providerList<ChannelList>(ContentsType::channel, false, load);
    c.channels = note(channels);
    // The period starts again only when what was due has been fetched.
    if (fetchedAny && failure.isEmpty())
        m_cache.restartStamp(started);
    // The catalogue reports only the first failure, even though its lists may come from cached
    // copies.
    c.failure = failure;
    // Guides the user added to the account come before the provider's own
    // table; not awaited, as for M3U lists.
    const QStringList added = GuideSources::read(m_storage, openPlaylist().playlistUrl());
    // The guide loads only when the user added sources and channels exist; the last argument is
    // true when this load's source is the cache.
    if (!added.isEmpty() && !c.channels.isEmpty())
        m_guide->load(added, c.channels, load.source == CatalogueLoad::Source::cache);
    co_return c;
}

// --- details and guide -----------------------------------------------------------

QCoro::Task<QVariantMap> ContentRepository::getDetails(ContentsType type, QString id)
{
    // Any type other than movie is asked for as series.
    const QString action = type == ContentsType::movie
                               ? QStringLiteral("get_vod_info&vod_id=") + id
                               : QStringLiteral("get_series_info&series_id=") + id;
    const QUrl url = providerUrl(action);
    const AnswerFetch::Answer fetched = co_await m_fetch.get(url);
    if (!fetched.body) {
        // section keeps only the action name, dropping the id; "get_vod_info&vod_id=12" logs as
        // "get_vod_info".
        log().warning(QStringLiteral("provider request %1 failed: %2")
                          .arg(action.section(QLatin1Char('&'), 0, 0), fetched.error));
        co_return QVariantMap();
    }
    co_return ProviderDetails::detailsFromJson(*fetched.body);
}

QCoro::Task<ProgramGuide> ContentRepository::getPrograms(QString streamId, bool forArchive)
{
    // M3U playlists have no provider table, so only the loaded guide answers.
    if (openPlaylist().isM3uPlaylist())
        co_return m_guide->programsOf(streamId, now());
    // A guide the user added to the account, where it knows the channel. The
    // archive is the provider's: it plays by the provider's own table.
    if (!forArchive && m_guide->isLoaded()) {
        ProgramGuide added = m_guide->programsOf(streamId, now());
        if (!added.programs.isEmpty())
            co_return added;
    }
    const QUrl url = providerUrl(QStringLiteral("get_simple_data_table&stream_id=") + streamId);
    const AnswerFetch::Answer fetched = co_await m_fetch.get(url);
    if (!fetched.body) {
        log().warning(QStringLiteral("provider request get_simple_data_table failed: %1")
                          .arg(fetched.error));
        co_return ProgramGuide();
    }
    // Example: a shift of 1.5 hours gives llround(5400.0) = 5400 seconds, so a start of 1000
    // becomes 6400 and "now" is compared as now minus 5400 seconds.
    const double shiftHours = PlayerRepository::guideShift(m_storage);
    if (shiftHours == 0)
        co_return ProviderDetails::guideFrom(*fetched.body, now());
    // The shift moves what is shown; "now" is compared with the moved times,
    // which is the same as comparing the guide's own times with now less the shift.
    const qint64 shift = qint64(std::llround(shiftHours * 3600));
    ProgramGuide guide = ProviderDetails::guideFrom(*fetched.body, now().addSecs(-shift));
    // Timestamps that do not parse as integers are left unshifted.
    for (const ProgramPtr &p : guide.programs) {
        bool ok = false;
        const qint64 start = p->startTimestamp.toLongLong(&ok);
        if (ok)
            p->startTimestamp = QString::number(start + shift);
        const qint64 stop = p->stopTimestamp.toLongLong(&ok);
        if (ok)
            p->stopTimestamp = QString::number(stop + shift);
    }
    co_return guide;
}

// --- M3U playlists -----------------------------------------------------------------

QCoro::Task<Catalogue> ContentRepository::parseM3U(QString url, bool refresh)
{
    m_guide->clear();
    Catalogue failed;
    // Only a refresh begins a load; otherwise lookup receives a null load.
    std::optional<CatalogueLoad> load;
    if (refresh)
        load = m_cache.beginLoad(true);
    const ContentCache::Answer answer =
        m_cache.lookup(ContentsType::m3u, false, load ? &*load : nullptr, url);
    if (!answer.ok) {
        failed.failure = QStringLiteral("the cache settings cannot be read");
        co_return failed;
    }
    const QDateTime started = now();
    const CatalogueMarks marks = CatalogueMarks::read(m_storage);
    const VirtualTitles titles = VirtualTitles::forM3u();
    // The list and its guide follow one refresh decision: a fresh list reads
    // its guide from the cache too.
    const auto withGuide = [this, &answer, &url](const CatalogueJobs::M3uAnswer &parsed) {
        // The guides the user added come before the ones the list names.
        QStringList guides = GuideSources::read(m_storage, url) + parsed.guideUrls;
        // Not awaited: the catalogue never waits for its guide.
        m_guide->load(guides, parsed.catalogue.channels, answer.fresh);
        // answer and url are captured by reference; the lambda is called only within this
        // coroutine, where both are still alive.
        return parsed.catalogue;
    };

    if (!answer.fresh) {
        const QUrl address(url);
        const AnswerFetch::Answer fetched = co_await m_fetch.get(address, HttpClient::Pace::list);
        if (fetched.body) {
            const QByteArray body = *fetched.body;
            auto job = [body, marks, titles] {
                return CatalogueJobs::parseFetchedM3u(body, marks, titles);
            };
            QFuture<CatalogueJobs::M3uAnswer> future = QtConcurrent::run(job);
            CatalogueJobs::M3uAnswer parsed = co_await future;
            // A download counts as good when the parse set no failure; a playlist with only its
            // header passes with an empty catalogue and stores no literal.
            if (parsed.catalogue.failure.isEmpty()) {
                if (!parsed.literal.isEmpty())
                    m_cache.storeCopy(answer.key, parsed.literal, url);
                // Unlike provider catalogues, any good download restarts the stamp, with or
                // without a refresh.
                m_cache.restartStamp(started);
                co_return withGuide(parsed);
            }
            failed.failure = parsed.catalogue.failure;
        } else {
            failed.failure = fetched.error;
        }
        log().warning(QStringLiteral("M3U playlist download failed: %1%2")
                          .arg(failed.failure, servesFromCopy(answer.hasCopy)));
        if (!answer.hasCopy)
            co_return failed;
    }
    const std::shared_ptr<KeyValueStore> store = m_storage.currentDataStore();
    const QString key = answer.key;
    auto job = [store, key, marks, titles] {
        return CatalogueJobs::parseCachedM3u(store, key, marks, titles);
    };
    QFuture<CatalogueJobs::M3uAnswer> future = QtConcurrent::run(job);
    CatalogueJobs::M3uAnswer fromCache = co_await future;
    // The fetch failure rides on the cached catalogue, so the caller learns why fresh data was not
    // had; it is empty when the copy was fresh.
    fromCache.catalogue.failure = failed.failure;
    // An unreadable copy comes back as an empty catalogue, and the guide is still loaded for its
    // empty channel list.
    co_return withGuide(fromCache);
}
