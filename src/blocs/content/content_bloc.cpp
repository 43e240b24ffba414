/*
 * Holds the catalogue of the current playlist, the two search texts and the channel and programme
 * selection, and mirrors them into list models for the screens. Each public request only queues a
 * handler. Handlers typically publish an in-progress status, await a repository, then publish a
 * result built with copyWith from the state current at that moment. Every published state triggers
 * syncModels, which resets the models and emits a signal per watched property. Marks such as
 * liked, watched and progress are set on the records that state and models share, and tellMarked
 * refreshes only that row.
 */
#include "blocs/content/content_bloc.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>

#include <chrono>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "logger_setup.h"
#include "models/record_lookup.h"
#include "repositories/content/content_repository.h"
#include "repositories/player/player_repository.h"
#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "shared/utils/thread_cpu.h"
#include "shared/navigation/dialog_host.h"

namespace {

// Fresh list objects holding the same records, with `apply` run on the record
// of `type` and `id` (the mark lives on the record, shared with the screens).
struct MarkedLists {
    // Copies of the state's list objects that hold the same records, so apply changes what the
    // state and the models already hold.
    ContentList movies;
    ContentList series;
    ChannelList channels;
    bool hasKind = false; // the kind has a list here
    // Set only when a record with the id was found and apply ran on it.
    bool found = false;
};

template <typename Apply>
MarkedLists markRecord(const ContentState &state, ContentsType type, const QString &id,
                       Apply apply)
{
    // Aggregate initialization copies the three lists; hasKind and found start false.
    MarkedLists m{state.movies, state.series, state.channels};
    switch (type) {
    case ContentsType::movie:
    case ContentsType::series:
        m.hasKind = true;
        if (auto item = findById(type == ContentsType::movie ? m.movies : m.series, id)) {
            apply(*item);
            m.found = true;
        }
        break;
    case ContentsType::channel:
        m.hasKind = true;
        if (auto channel = findById(m.channels, id)) {
            apply(*channel);
            m.found = true;
        }
        break;
    // Episodes, programmes, m3u entries and none have no list here, so hasKind and found both stay
    // false.
    default:
        break;
    }
    return m;
}

} // namespace

ContentBloc::ContentBloc(QObject *parent)
    : Bloc<ContentState>(QStringLiteral("ContentBloc"), ContentState{}, parent),
      m_player(getIt<PlayerRepository>()),
      m_storage(getIt<StorageRepository>()),
      m_content(getIt<ContentRepository>())
{
    // Every published state, whatever changed in it, is pushed into the models.
    connect(this, &BlocBase::stateChanged, this, &ContentBloc::syncModels);
}

ContentsType ContentBloc::contentsTypeFromName(const QString &name)
{
    // Matches `name` against the text of each of six kinds in turn. An unknown name gives none,
    // which the handlers then treat as a kind with no list.
    for (ContentsType type : {ContentsType::movie, ContentsType::episod, ContentsType::series,
                              ContentsType::channel, ContentsType::program, ContentsType::m3u})
        if (contentsTypeName(type) == name)
            return type;
    return ContentsType::none;
}

void ContentBloc::syncModels()
{
    const ContentState &s = state();
    // Marks never refresh whole lists: tellMarked updates the one row.
    m_movieCategories.setItems(s.movieCategories, false);
    m_seriesCategories.setItems(s.seriesCategories, false);
    m_channelCategories.setItems(s.channelCategories, false);
    m_movies.setItems(s.movies, false);
    m_series.setItems(s.series, false);
    m_channels.setItems(s.channels, false);
    m_programs.setItems(s.programs.value_or(ProgramList()), false);

    // Taken before m_seenStatus is overwritten, so loadingChanged fires only when the status moves
    // into or out of LOADING, not when it moves between two other statuses.
    const bool wasLoading = m_seenStatus == ContentProcessStatus::LOADING;
    if (s.status != m_seenStatus) {
        m_seenStatus = s.status;
        emit processStatusChanged();
        if (wasLoading != loading())
            emit loadingChanged();
    }
    // The search texts are compared with the last ones seen, so their signals fire only on a real
    // change.
    if (s.searchTitle != m_seenSearch) {
        m_seenSearch = s.searchTitle;
        emit searchTextChanged();
    }
    if (s.secondSearchTitle != m_seenSecondSearch) {
        m_seenSecondSearch = s.secondSearchTitle;
        emit secondSearchTextChanged();
    }
}

void ContentBloc::tellMarked(ContentsType type, const QString &id)
{
    // Refreshes only the first row whose record has the id; rows with null records are skipped.
    const auto refreshIn = [&id](auto &model) {
        for (const auto &record : model.items())
            if (record && record->id == id) {
                model.refresh(record.get());
                return;
            }
    };
    if (type == ContentsType::movie)
        refreshIn(m_movies);
    else if (type == ContentsType::series)
        refreshIn(m_series);
    else if (type == ContentsType::channel)
        refreshIn(m_channels);
    // Emitted whether or not a row was found and for every kind, so listeners also hear of marks
    // on kinds that have no model here.
    emit marked(type, id);
}

// --- requests ---------------------------------------------------------------

void ContentBloc::loadContents(const QString &m3uUrl)
{
    // Arguments are captured by value because the handler runs on a later turn of the event loop,
    // when the caller's references may be gone.
    enqueue([this, m3uUrl] { return _onLoadContents(m3uUrl); });
}

void ContentBloc::searchTitle(bool primary, const QString &text)
{
    enqueue([this, primary, text] { return _onSearchTitle(primary, text); });
}

void ContentBloc::clearSearch(bool primary)
{
    enqueue([this, primary] { return _onClearSearch(primary); });
}

void ContentBloc::liked(ContentsType type, const QString &id, bool value)
{
    enqueue([this, type, id, value] { return _onLike(type, id, value); });
}

void ContentBloc::watched(ContentsType type, const QString &id)
{
    enqueue([this, type, id] { return _onWatch(type, id); });
}

void ContentBloc::addToContinueMovies(const QString &movieId, double progress)
{
    enqueue([this, movieId, progress] { return _onAddToContinueMovies(movieId, progress); });
}

void ContentBloc::clearLocalContent(ContentsType type, const QStringList &ids)
{
    enqueue([this, type, ids] { return _onClearLocalContent(type, ids); });
}

void ContentBloc::selectChannel(bool isCategory, int position, const QString &id)
{
    // Synchronous handlers are wrapped in a coroutine so that they go through the same queue and
    // keep their place in arrival order.
    enqueue([this, isCategory, position, id]() -> QCoro::Task<> {
        _onSelectChannel(isCategory, position, id);
        co_return;
    });
}

void ContentBloc::updatePrograms(ProgramList programs)
{
    enqueue([this, programs = std::move(programs)]() -> QCoro::Task<> {
        _onUpdatePrograms(programs);
        co_return;
    });
}

void ContentBloc::selectProgram(int position)
{
    enqueue([this, position]() -> QCoro::Task<> {
        _onSelectProgram(position);
        co_return;
    });
}

void ContentBloc::clear()
{
    enqueue([this]() -> QCoro::Task<> {
        _onClear();
        co_return;
    });
}

void ContentBloc::liked(const QString &kind, const QString &id, bool value)
{
    // String form for QML: the kind name goes through contentsTypeFromName, so an unknown name
    // reaches the handler as none.
    liked(contentsTypeFromName(kind), id, value);
}

void ContentBloc::watched(const QString &kind, const QString &id)
{
    watched(contentsTypeFromName(kind), id);
}

void ContentBloc::clearLocalContent(const QString &kind, const QStringList &ids)
{
    clearLocalContent(contentsTypeFromName(kind), ids);
}

// --- handlers ---------------------------------------------------------------

QCoro::Task<> ContentBloc::_onLoadContents(QString m3uUrl)
{
    // Checked after the await, because the bloc may be deleted while the repository call is
    // pending.
    const QPointer<ContentBloc> self(this);
    // This load's number. A later load or _onClear bumps the counter, and this load then drops its
    // result after the await.
    const quint64 generation = ++m_loadGeneration;
    const ThreadCpu cpu;
    QElapsedTimer wall;
    wall.start();
    // The refresh request is consumed here, so only the first load after it asks the repository to
    // refresh.
    const bool refresh = std::exchange(m_refreshNext, false);
    // The lists and the primary search text are emptied before loading, so the previous playlist's
    // lists are gone from the models while the load runs.
    publish(state().copyWith(ContentProcessStatus::LOADING,
                             {.movieCategories = CategoryList(),
                              .seriesCategories = CategoryList(),
                              .channelCategories = CategoryList(),
                              .movies = ContentList(),
                              .series = ContentList(),
                              .channels = ChannelList(),
                              .searchTitle = QString()}));
    Catalogue catalogue;
    QString failure;
    try {
        if (m3uUrl.isEmpty()) {
            QCoro::Task<Catalogue> loading = m_content.loadProviderCatalogue(refresh);
            catalogue = co_await loading;
        } else {
            QCoro::Task<Catalogue> loading = m_content.parseM3U(m3uUrl, refresh);
            catalogue = co_await loading;
        }
    } catch (const std::exception &e) {
        // A thrown error becomes the failure text. An empty message is replaced so that the check
        // below still sees a failure.
        failure = QString::fromUtf8(e.what());
        if (failure.isEmpty())
            failure = QStringLiteral("unknown error");
    }
    // A stale load ends silently, its failure included, and leaves the state to the newer load or
    // clear.
    if (!self || generation != m_loadGeneration)
        co_return;
    // A provider that could not be reached is not an empty catalogue.
    if (failure.isEmpty() && catalogue.isEmpty())
        failure = catalogue.failure;
    // A failure leaves the emptied lists in place with status FAILED. The toast appears only when
    // a refresh was asked for.
    if (!failure.isEmpty()) {
        vlog::Logger::get(blocName()).warning(QStringLiteral("load failed: %1").arg(failure));
        publish(state().copyWith(ContentProcessStatus::FAILED));
        if (refresh)
            DialogHost::instance().showToast(
                UtilRepository::getText(QStringLiteral("catalogue_not_refreshed_none"),
                                        QStringLiteral("The catalogue could not be refreshed from the provider.")),
                500);
        co_return;
    }
    // Asked for a refresh, but some lists came from their cached copies.
    if (refresh && !catalogue.failure.isEmpty())
        DialogHost::instance().showToast(
            UtilRepository::getText(QStringLiteral("catalogue_not_refreshed"),
                                    QStringLiteral("The catalogue could not be refreshed from the provider: "
                                                   "the saved copy is shown.")),
            500);
    // A catalogue that is empty and carries no failure text is published as LOADED with empty
    // lists.
    publish(state().copyWith(ContentProcessStatus::LOADED,
                             {.movieCategories = catalogue.movieCategories,
                              .seriesCategories = catalogue.seriesCategories,
                              .channelCategories = catalogue.channelCategories,
                              .movies = catalogue.movies,
                              .series = catalogue.series,
                              .channels = catalogue.channels}));
    // What the load cost, from the request to the published state, for the
    // benchmark that follows it from the log.
    vlog::Logger::get(blocName())
        .info(QStringLiteral("catalogue loaded: %1 channels, %2 movies, %3 series in %4 ms, "
                             "%5 ms CPU in all threads (%6)")
                  .arg(catalogue.channels.size())
                  .arg(catalogue.movies.size())
                  .arg(catalogue.series.size())
                  .arg(wall.elapsed())
                  .arg(qRound64(cpu.elapsedMs()))
                  .arg(cpu.byThread()));
#ifdef __GLIBC__
    // Parsing a large catalogue leaves tens of megabytes of freed pages with
    // the allocator; give them back now that the lists are in place.
    malloc_trim(0);
#endif
}

QCoro::Task<> ContentBloc::_onSearchTitle(bool primary, QString text)
{
    const QPointer<ContentBloc> self(this);
    // Published before the pause so that screens can show a busy state; if SEARCH is already
    // current, this publish is dropped as equal.
    publish(state().copyWith(ContentProcessStatus::SEARCH));
    // Each request gets its own pause. While m_settleMs stays the same, overlapping searches
    // finish in arrival order, so the last text typed is the one left in the state.
    QCoro::Task<> settle = QCoro::sleepFor(std::chrono::milliseconds(m_settleMs));
    co_await settle;
    if (!self)
        co_return;
    ContentStateChanges changes;
    if (primary)
        changes.searchTitle = text;
    else
        changes.secondSearchTitle = text;
    publishSearched(changes);
}

void ContentBloc::publishSearched(const ContentStateChanges &changes)
{
    const ContentState next = state().copyWith(ContentProcessStatus::SEARCHED, changes);
    // Done when the state was published, or when the search screen's text is already the current
    // one and there is nothing left to push through.
    if (publish(next) || next.secondSearchTitle == state().secondSearchTitle)
        return;
    // Only the search screen's text changed, and it is not compared: when
    // searches overlap (typing fast) the state is already SEARCHED and the new
    // text would be dropped. Passing through SEARCH again gets it published.
    publish(state().copyWith(ContentProcessStatus::SEARCH));
    // For example, when secondary texts 'ab' then 'abc' overlap, 'abc' meets a SEARCHED state: it
    // goes out through SEARCH and then SEARCHED.
    publish(state().copyWith(ContentProcessStatus::SEARCHED, changes));
}

QCoro::Task<> ContentBloc::_onClearSearch(bool primary)
{
    const QPointer<ContentBloc> self(this);
    publish(state().copyWith(ContentProcessStatus::SEARCH));
    QCoro::Task<> settle = QCoro::sleepFor(std::chrono::milliseconds(m_settleMs));
    co_await settle;
    if (!self)
        co_return;
    // Clearing the primary search also clears the channel category and channel selection, setting
    // the indices to -1 and the ids to empty.
    if (primary)
        publish(state().copyWith(ContentProcessStatus::SEARCHED,
                                 {.searchTitle = QString(),
                                  .selectedChannelCategoryIndex = -1,
                                  .selectedChannelIndex = -1,
                                  .selectedChannelCategoryId = QString(),
                                  .selectedChannelId = QString()}));
    else
        publishSearched({.secondSearchTitle = QString()});
}

QCoro::Task<> ContentBloc::_onLike(ContentsType type, QString id, bool value)
{
    const QPointer<ContentBloc> self(this);
    // The lists are read only after the await, so the mark applies to whatever lists are current
    // then, not to those seen when the request arrived.
    publish(state().copyWith(ContentProcessStatus::LIKE));
    QCoro::Task<bool> storing = m_player.liked(type, id);
    co_await storing;
    if (!self)
        co_return;
    const MarkedLists m =
        markRecord(state(), type, id, [value](auto &record) { record.liked = value; });
    // If there is no such record, or the kind has no list, the status stays LIKE and no mark is
    // told.
    if (!m.found)
        co_return;
    publish(state().copyWith(ContentProcessStatus::LIKED,
                             {.movies = m.movies, .series = m.series, .channels = m.channels}));
    tellMarked(type, id);
}

QCoro::Task<> ContentBloc::_onWatch(ContentsType type, QString id)
{
    const QPointer<ContentBloc> self(this);
    publish(state().copyWith(ContentProcessStatus::WATCH));
    QCoro::Task<bool> storing = m_player.watched(type, id);
    co_await storing;
    if (!self)
        co_return;
    const MarkedLists m =
        markRecord(state(), type, id, [](auto &record) { record.watched = true; });
    // Other kinds are stored with no record to mark (episodes live in the episode state).
    if (m.hasKind && !m.found)
        co_return;
    // For kinds without a list, the lists are published unchanged only to move the status to
    // WATCHED; tellMarked runs only for a found record.
    publish(state().copyWith(ContentProcessStatus::WATCHED,
                             {.movies = m.movies, .series = m.series, .channels = m.channels}));
    if (m.found)
        tellMarked(type, id);
}

QCoro::Task<> ContentBloc::_onAddToContinueMovies(QString movieId, double progress)
{
    const QPointer<ContentBloc> self(this);
    publish(state().copyWith(ContentProcessStatus::WATCH));
    QCoro::Task<bool> storing =
        m_player.saveToContinueWatching(ContentsType::movie, movieId, progress);
    co_await storing;
    if (!self)
        co_return;
    // The copy shares its records with the state, so setting progress below changes the one shared
    // movie record.
    ContentList movies = state().movies;
    auto movie = findById(movies, movieId);
    // For an unknown id, the progress has already gone to the repository, but the status stays
    // WATCH.
    if (!movie)
        co_return;
    movie->progress = progress;
    publish(state().copyWith(ContentProcessStatus::WATCHED, {.movies = movies}));
    tellMarked(ContentsType::movie, movieId);
}

QCoro::Task<> ContentBloc::_onClearLocalContent(ContentsType type, QStringList ids)
{
    // No await happens in this handler, so it runs to the end without giving the event loop a
    // turn.
    publish(state().copyWith(ContentProcessStatus::CLEAR));
    try {
        // A set, so an id given twice is cleared and told only once.
        const QSet<QString> chosen(ids.cbegin(), ids.cend());
        ContentList movies = state().movies;
        ContentList series = state().series;
        ChannelList channels = state().channels;

        // Drops every entry of a stored list whose id part (the text before
        // `separator`; the whole entry when it is null) is among the chosen ones.
        const auto dropEntries = [this, &chosen](const char *key, QChar separator) {
            const QString k = QString::fromLatin1(key);
            QStringList kept;
            // For example, with chosen {7} and separator '-', an entry 7-0.5 is dropped and 9-0.2
            // is kept; the kept entries are saved back joined by commas.
            for (const QString &entry : StorageRepository::splitList(m_storage.getStringData(k)))
                if (!chosen.contains(separator.isNull() ? entry : entry.section(separator, 0, 0)))
                    kept << entry;
            m_storage.saveStringData(k, kept.join(QLatin1Char(',')));
        };

        // Resets the records in place. They are the records the state and the models share, so the
        // copies published below carry the change.
        const auto unwatch = [&chosen](const ContentList &items) {
            for (const auto &item : items)
                if (item && chosen.contains(item->id)) {
                    item->watched = false;
                    item->progress = 0.0;
                }
        };

        const char *watchedKey = nullptr;
        switch (type) {
        case ContentsType::channel:
            // Channels only carry a watched flag; no resume list is kept for them here.
            for (const auto &channel : channels)
                if (channel && chosen.contains(channel->id))
                    channel->watched = false;
            watchedKey = StorageKeys::watchedChannels;
            break;
        case ContentsType::movie:
            // Movie resume entries are matched by their text before '-' against the chosen ids.
            dropEntries(StorageKeys::continueWatchMovies, QLatin1Char('-'));
            unwatch(movies);
            watchedKey = StorageKeys::watchedMovies;
            break;
        case ContentsType::series:
            // Watched-episode entries are matched by their text before '-' against the chosen
            // series ids.
            dropEntries(StorageKeys::watchedEpisods, QLatin1Char('-'));
            // Resume positions ("series:episode-fraction") go too, so the
            // progress bars and the Resume prompt of its episodes do.
            dropEntries(StorageKeys::continueWatchEpisods, QLatin1Char(':'));
            unwatch(series);
            watchedKey = StorageKeys::watchedSeries;
            break;
        default:
            break;
        }
        // Each kind's plain watched list is matched entry by entry as whole ids, which is why the
        // separator is null.
        if (watchedKey)
            dropEntries(watchedKey, QChar());
        // Any other kind still reaches CLEARED with unchanged lists and gets one marked signal per
        // id.
        publish(state().copyWith(ContentProcessStatus::CLEARED,
                                 {.movies = movies, .series = series, .channels = channels}));
        for (const QString &id : chosen)
            tellMarked(type, id);
    } catch (const std::exception &e) {
        // The failure is only logged. The status stays CLEAR, and stored lists that were already
        // rewritten stay rewritten.
        vlog::Logger::get(blocName()).warning(QStringLiteral("clearing failed: %1").arg(e.what()));
    }
    co_return;
}

void ContentBloc::_onSelectChannel(bool isCategory, int position, const QString &id)
{
    const ContentState &s = state();
    if (isCategory) {
        // Reselecting the same category changes nothing. A new category resets the channel
        // selection to -1 and an empty id.
        if (position != s.selectedChannelCategoryIndex || id != s.selectedChannelCategoryId)
            publish(s.copyWith(ContentProcessStatus::SELECTED_CATEGORY,
                               {.selectedChannelCategoryIndex = position,
                                .selectedChannelIndex = -1,
                                .selectedChannelCategoryId = id,
                                .selectedChannelId = QString()}));
    } else if (position != s.selectedChannelIndex || id != s.selectedChannelId) {
        // Selecting a channel leaves the category selection as it is.
        publish(s.copyWith(ContentProcessStatus::SELECTED_CONTENT,
                           {.selectedChannelIndex = position, .selectedChannelId = id}));
    }
}

void ContentBloc::_onUpdatePrograms(ProgramList programs)
{
    // The first publish moves the status to UPDATE_PROGRAMS, or is dropped if the status is
    // already there. The second therefore always differs in status, so every request is published,
    // even with the same programmes.
    publish(state().copyWith(ContentProcessStatus::UPDATE_PROGRAMS));
    publish(state().copyWith(ContentProcessStatus::UPDATED_PROGRAMS,
                             {.programs = std::optional<ProgramList>(std::move(programs)),
                              .selectedProgramIndex = -1}));
}

void ContentBloc::_onSelectProgram(int position)
{
    publish(state().copyWith(ContentProcessStatus::SELECT_PROGRAM));
    // Same two-step pattern, so selecting the same position again is still announced.
    publish(state().copyWith(ContentProcessStatus::SELECTED_PROGRAM,
                             {.selectedProgramIndex = position}));
}

void ContentBloc::_onClear()
{
    // A load still under way belongs to the playlist being cleared away.
    ++m_loadGeneration;
    // The search texts and the programmes are left as they are.
    publish(state().copyWith(ContentProcessStatus::INIT,
                             {.movieCategories = CategoryList(),
                              .seriesCategories = CategoryList(),
                              .channelCategories = CategoryList(),
                              .movies = ContentList(),
                              .series = ContentList(),
                              .channels = ChannelList()}));
}
