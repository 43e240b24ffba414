/*
 * Holds the seasons and episodes of one series and the season and episode the screens selected.
 * Each public request enqueues its handler, so handlers run in order. Each handler publishes one
 * or more states, and every published state passes through syncModels into the season, episode and
 * shown-season list models. Watch and favourite marks for an episode are stored through
 * PlayerRepository. The first mark on a series is also forwarded to the ContentBloc found through
 * a BlocContext.
 */
#include "blocs/episods/episods_bloc.h"

#include <QCoroTimer>
#include <QSet>

#include <algorithm>
#include <chrono>

#include "blocs/bloc_context.h"
#include "blocs/content/content_bloc.h"
#include "logger_setup.h"
#include "models/json_value.h"
#include "models/record_lookup.h"
#include "repositories/player/player_repository.h"
#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "shared/utils/app_values.h"

namespace {

// Returns the text before the first separator, or the whole text when there is none: "12-34-5"
// gives "12".
QString beforeFirst(const QString &text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? text : text.left(at);
}

// Returns the text after the last separator, or the whole text when there is none: "12-34-5" gives
// "5", and "abc" gives "abc".
QString afterLast(const QString &text, QChar separator)
{
    const qsizetype at = text.lastIndexOf(separator);
    return at < 0 ? text : text.mid(at + 1);
}

} // namespace

EpisodsBloc::EpisodsBloc(QObject *parent)
    : Bloc<EpisodsState>(QStringLiteral("EpisodsBloc"), EpisodsState{}, parent),
      m_util(getIt<UtilRepository>()),
      m_player(getIt<PlayerRepository>()),
      m_storage(getIt<StorageRepository>())
{
    // Every published state reaches the list models this way, including the transitional ones.
    connect(this, &BlocBase::stateChanged, this, &EpisodsBloc::syncModels);
}

// A context passed by the caller wins; otherwise the context this bloc is found in is used.
BlocContext *EpisodsBloc::contextOr(BlocContext *given) const
{
    return given ? given : BlocContext::of(this);
}

void EpisodsBloc::syncModels()
{
    const EpisodsState &s = state();
    // Only LIKED and WATCHED states change fields of the listed episodes rather than which
    // episodes are listed.
    const bool marks = s.status == EpisodsProcessStatus::LIKED
                       || s.status == EpisodsProcessStatus::WATCHED;
    // Compared before setItems runs, because after it the models would always match the state.
    const bool newSeries = s.seasons != m_seasons.items() || s.episods != m_episods.items();
    m_seasons.setItems(s.seasons, false);
    m_episods.setItems(s.episods, marks);
    // A new series shows the selected season clamped into range. With 3 seasons an index of 5
    // shows season 2, and -1 shows season 0. With no seasons, -1 shows nothing.
    if (newSeries)
        showSeason(s.seasons.isEmpty() ? -1 : std::clamp(s.selectedSeasonIndex, 0, int(s.seasons.size()) - 1));
    else if (marks)
        m_seasonEpisods.setItems(m_seasonEpisods.items(), true);
}

void EpisodsBloc::showSeason(int seasonIndex)
{
    const SeasonList &seasons = state().seasons;
    EpisodList shown;
    // An out-of-range index or a null season shows an empty list and counts as season -1.
    if (seasonIndex >= 0 && seasonIndex < seasons.size() && seasons.at(seasonIndex)) {
        const QString number = seasons.at(seasonIndex)->seasonNumber;
        for (const auto &episod : state().episods)
            if (episod && episod->season == number)
                shown.append(episod);
    } else {
        seasonIndex = -1;
    }
    m_seasonEpisods.setItems(shown, false);
    // shownSeasonChanged fires only when the shown index actually moves, not on every refresh.
    if (seasonIndex != m_shownSeason) {
        m_shownSeason = seasonIndex;
        emit shownSeasonChanged();
    }
}

// --- requests ---------------------------------------------------------------

void EpisodsBloc::loadEpisods(ContentPtr series, QVariantMap details)
{
    enqueue([this, series = std::move(series), details = std::move(details)] {
        return _onLoadEpisods(series, details);
    });
}

void EpisodsBloc::selectEpisod(bool isSeason, int position)
{
    enqueue([this, isSeason, position] { return _onSelectEpisod(isSeason, position); });
}

void EpisodsBloc::liked(BlocContext *context, const QString &entry, bool value)
{
    // A QPointer turns a context that is destroyed before the handler runs into null, and the
    // handlers then skip the series mark.
    QPointer<BlocContext> place(contextOr(context));
    enqueue([this, place, entry, value] { return _onLike(place, entry, value); });
}

void EpisodsBloc::watched(BlocContext *context, const QString &entry)
{
    QPointer<BlocContext> place(contextOr(context));
    enqueue([this, place, entry] { return _onWatch(place, entry); });
}

void EpisodsBloc::addToContinueEpisods(const QString &entry, double progress)
{
    enqueue([this, entry, progress] { return _onAddToContinueEpisods(entry, progress); });
}

void EpisodsBloc::searchTitle(const QString &text)
{
    // The search handler is synchronous; it is wrapped in a task only so it keeps its place in the
    // queue.
    enqueue([this, text]() -> QCoro::Task<> {
        _onSearchTitle(text);
        co_return;
    });
}

void EpisodsBloc::clear()
{
    enqueue([this]() -> QCoro::Task<> {
        _onClear();
        co_return;
    });
}

// --- handlers ---------------------------------------------------------------

QCoro::Task<> EpisodsBloc::_onLoadEpisods(ContentPtr series, QVariantMap details)
{
    // A new series starts on its first season with no episode marked.
    publish(state().copyWith(EpisodsProcessStatus::LOADING,
                             {.seasons = SeasonList(),
                              .episods = EpisodList(),
                              .selectedSeasonIndex = 0,
                              .selectedEpisodIndex = -1}));
    // For an M3U playlist the seasons and episodes come from the series record as they are,
    // without the details or the stored marks. A null series gives empty lists.
    if (openPlaylist().isM3uPlaylist()) {
        publish(state().copyWith(
            EpisodsProcessStatus::LOADED,
            {.seasons = series ? series->seasons.value_or(SeasonList()) : SeasonList(),
             .episods = series ? series->episodes.value_or(EpisodList()) : EpisodList()}));
        co_return;
    }
    // Any exception, including a null series, ends in FAILED. The LOADING state published above
    // has already emptied both lists, so they stay empty.
    try {
        if (!series)
            throw ModelError("no series to load episodes for");
        const auto toSet = [](const QStringList &l) { return QSet<QString>(l.cbegin(), l.cend()); };
        // Episode marks come from storage: favourites and watched entries as sets, and the stored
        // continue-watching text split into a list.
        const ProviderDetails::EpisodMarks marks{
            toSet(m_storage.getFavoriteContents(ContentsType::episod)),
            toSet(m_storage.getWatchedContents(ContentsType::episod)),
            StorageRepository::splitList(
                m_storage.getStringData(QString::fromLatin1(StorageKeys::continueWatchEpisods)))};
        ProviderDetails::SeriesEpisods built = ProviderDetails::seriesFromDetails(
            *series, details, marks,
            UtilRepository::getText(QStringLiteral("season"), QStringLiteral("Season")));
        publish(state().copyWith(EpisodsProcessStatus::LOADED,
                                 {.seasons = std::move(built.seasons),
                                  .episods = std::move(built.episods)}));
    } catch (const std::exception &e) {
        vlog::Logger::get(blocName()).warning(QStringLiteral("episodes failed: %1").arg(e.what()));
        publish(state().copyWith(EpisodsProcessStatus::FAILED));
    }
}

QCoro::Task<> EpisodsBloc::_onSelectEpisod(bool isSeason, int position)
{
    // The bloc may be destroyed while a handler sleeps or waits on storage; self becomes null
    // then, and nothing further is published.
    const QPointer<EpisodsBloc> self(this);
    if (isSeason) {
        // Re-selecting the current position publishes nothing, not even the transitional state.
        if (position == state().selectedSeasonIndex)
            co_return;
        // A transitional state first, then the final one after m_settleMs. Choosing a season also
        // clears the episode selection.
        publish(state().copyWith(EpisodsProcessStatus::SELECTED_EPISOD));
        QCoro::Task<> settle = QCoro::sleepFor(std::chrono::milliseconds(m_settleMs));
        co_await settle;
        if (!self)
            co_return;
        publish(state().copyWith(EpisodsProcessStatus::SELECTED_SEASON,
                                 {.selectedSeasonIndex = position, .selectedEpisodIndex = -1}));
    } else {
        if (position == state().selectedEpisodIndex)
            co_return;
        publish(state().copyWith(EpisodsProcessStatus::SELECTED_EPISOD));
        QCoro::Task<> settle = QCoro::sleepFor(std::chrono::milliseconds(m_settleMs));
        co_await settle;
        if (!self)
            co_return;
        publish(state().copyWith(EpisodsProcessStatus::SELECTED_EPISOD,
                                 {.selectedEpisodIndex = position}));
    }
}

namespace {
// Whether a series already carries a mark: itself, or one of its episodes
// ("series id-episode id" entries).
bool seriesHasMark(const QStringList &seriesEntries, const QStringList &episodEntries,
                   const QString &seriesId)
{
    return seriesEntries.contains(seriesId)
           || std::any_of(episodEntries.cbegin(), episodEntries.cend(), [&](const QString &e) {
                  return beforeFirst(e, QLatin1Char('-')) == seriesId;
              });
}
} // namespace

QCoro::Task<> EpisodsBloc::_onWatch(QPointer<BlocContext> context, QString entry)
{
    const QPointer<EpisodsBloc> self(this);
    publish(state().copyWith(EpisodsProcessStatus::WATCH));
    // An entry reads "series id-episode id": "7-42" gives series "7" and episode "42", and
    // "7-1-42" gives "7" and "42".
    const QString seriesId = beforeFirst(entry, QLatin1Char('-'));
    const QString episodId = afterLast(entry, QLatin1Char('-'));

    // The series is marked watched only when neither the series nor any of its episodes was
    // already watched. The check runs before this episode is stored, so the first watched episode
    // also marks its series.
    const bool seriesSeen = seriesHasMark(m_storage.getWatchedContents(ContentsType::series),
                                          m_storage.getWatchedContents(ContentsType::episod),
                                          seriesId);
    if (!seriesSeen && context)
        context->read<ContentBloc>().watched(ContentsType::series, seriesId);

    QCoro::Task<bool> storing = m_player.watched(ContentsType::episod, entry);
    co_await storing;
    if (!self)
        co_return;
    // The episode is looked up by the episode part of the entry. When it is missing, no final
    // state is published and the status stays WATCH.
    EpisodList episods = state().episods;
    auto episod = findById(episods, episodId);
    if (!episod)
        co_return;
    episod->watched = true;
    publish(state().copyWith(EpisodsProcessStatus::WATCHED, {.episods = episods}));
}

QCoro::Task<> EpisodsBloc::_onLike(QPointer<BlocContext> context, QString entry, bool value)
{
    const QPointer<EpisodsBloc> self(this);
    publish(state().copyWith(EpisodsProcessStatus::LIKE));
    const QString seriesId = beforeFirst(entry, QLatin1Char('-'));
    const QString episodId = afterLast(entry, QLatin1Char('-'));

    const bool seriesLiked = seriesHasMark(m_storage.getFavoriteContents(ContentsType::series),
                                           m_storage.getFavoriteContents(ContentsType::episod),
                                           seriesId);
    // Only liking is forwarded to the series; unliking an episode never unlikes the series.
    if (value && !seriesLiked && context)
        context->read<ContentBloc>().liked(ContentsType::series, seriesId, true);

    QCoro::Task<bool> storing = m_player.liked(ContentsType::episod, entry);
    co_await storing;
    if (!self)
        co_return;
    EpisodList episods = state().episods;
    auto episod = findById(episods, episodId);
    if (!episod)
        co_return;
    episod->liked = value;
    publish(state().copyWith(EpisodsProcessStatus::LIKED, {.episods = episods}));
}

QCoro::Task<> EpisodsBloc::_onAddToContinueEpisods(QString entry, double progress)
{
    const QPointer<EpisodsBloc> self(this);
    // Publishes the same WATCH/WATCHED pair as watching an episode.
    publish(state().copyWith(EpisodsProcessStatus::WATCH));
    QCoro::Task<bool> storing =
        m_player.saveToContinueWatching(ContentsType::episod, entry, progress);
    co_await storing;
    if (!self)
        co_return;
    EpisodList episods = state().episods;
    // Continue-watching entries take the episode id after the last ':', not '-': "7:42" gives
    // "42".
    auto episod = findById(episods, afterLast(entry, QLatin1Char(':')));
    if (!episod)
        co_return;
    episod->progress = progress;
    publish(state().copyWith(EpisodsProcessStatus::WATCHED, {.episods = episods}));
}

void EpisodsBloc::_onSearchTitle(QString text)
{
    // Only the search text and status change; the seasons and episodes are left as they are.
    publish(state().copyWith(EpisodsProcessStatus::SEARCH, {.searchTitle = text}));
}

void EpisodsBloc::_onClear()
{
    // Resets to the same lists and selection a new load starts with, plus an empty search, under
    // INIT.
    publish(state().copyWith(EpisodsProcessStatus::INIT, {.seasons = SeasonList(),
                                                          .episods = EpisodList(),
                                                          .searchTitle = QString(),
                                                          .selectedSeasonIndex = 0,
                                                          .selectedEpisodIndex = -1}));
}
