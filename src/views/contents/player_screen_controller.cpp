/*
 * Drives the movie and episode player: start() finds the item in the content or episodes state,
 * and openCurrent() works out the play address and hands it to openThenAsk(). openThenAsk() opens
 * the engine held still when there is saved progress, then asks whether to resume. m_openSerial
 * tags each opening, so a late finish or a late answer for an older item is dropped. Skipping, the
 * end-of-episode countdown and leaving save the position first, and item switches also go through
 * the state holders so the screens behind follow. itemChanged feeds publishNowPlaying, which tells
 * the desktop media controls whether previous and next lead anywhere.
 */
#include "views/contents/player_screen_controller.h"

#include <QRegularExpression>

#include "blocs/bloc_context.h"
#include "blocs/content/content_bloc.h"
#include "blocs/episods/episods_bloc.h"
#include "models/record_lookup.h"
#include "player/mpv_player.h"
#include "player/player_controls.h"
#include "player/player_media_session.h"
#include "repositories/player/player_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "shared/navigation/dialog_host.h"
#include "shared/navigation/navigator.h"
#include "shared/utils/app_values.h"
#include "views/app/my_app.h"

namespace {

} // namespace

// m_screenKey lets leave() close this screen by key later, even when another screen has been
// pushed above it.
PlayerScreenController::PlayerScreenController(QObject *parent)
    : QObject(parent), m_player(new MpvPlayer(this)),
      // Built while its screen is being pushed: the top screen is ours.
      m_screenKey(Navigator::instance().currentKey())
{
    // Every item change, from a start, a skip or the next episode, republishes the desktop's
    // now-playing data.
    connect(this, &PlayerScreenController::itemChanged, this, &PlayerScreenController::publishNowPlaying);
    connect(m_player, &MpvPlayer::endOfFile, this, &PlayerScreenController::onEndOfFile);
    m_nextTick.setInterval(1000);
    // Ticks once a second; at zero it plays the next episode instead of emitting one more change,
    // so a countdown of 1 plays after a single tick.
    connect(&m_nextTick, &QTimer::timeout, this, [this] {
        if (--m_nextLeft <= 0)
            playNext();
        else
            emit nextCountdownChanged();
    });
    // Subtitle style: read once, when the screen opens; margin 20 all round.
    PlayerControls().applySubtitleStyle(m_player, 20, 20, 20, 20);
}

PlayerScreenController::~PlayerScreenController()
{
    // m_player is a QPointer, so release() runs only while the engine still exists.
    if (m_player)
        m_player->release();
}

// --- rules ---------------------------------------------------------------------

std::optional<double> PlayerScreenController::saveFraction(qint64 positionSecs, qint64 durationSecs)
{
    // A zero or negative duration saves nothing and avoids a division by zero.
    if (durationSecs <= 0)
        return std::nullopt;
    const double fraction = double(positionSecs) / double(durationSecs);
    // The band is open at both ends: 300 of 6000 s is exactly 0.05 and 5950 of 6000 s is about
    // 0.992, so neither is saved.
    if (fraction > 0.05 && fraction < 0.99)
        return fraction;
    return std::nullopt;
}

qint64 PlayerScreenController::resumeTarget(qint64 durationSecs, double progress)
{
    // Truncates toward zero: 0.4 of 5401 s is 2160.4, giving 2160.
    return qint64(double(durationSecs) * progress);
}

QString PlayerScreenController::clockDuration(qint64 seconds)
{
    // Negative input shows as "0:00".
    seconds = std::max<qint64>(0, seconds);
    // Example: 3735 s splits into h 1, m 2, s 15 and prints "1:02:15"; 135 s prints "2:15", with
    // the minutes unpadded.
    const qint64 h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
    const QString tail = QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(tail);
    return QStringLiteral("%1:%2").arg(m).arg(tail);
}

int PlayerScreenController::skipIndex(int current, int count, bool next, int chosen)
{
    // A chosen index wins even when current is unknown; one at or past count gives -1.
    if (chosen >= 0)
        return chosen < count ? chosen : -1;
    if (current < 0)
        return -1;
    // The ends never wrap: next from index 4 of 5 gives -1, and previous from index 0 gives -1.
    if (next)
        return current + 1 < count ? current + 1 : -1;
    return current > 0 ? current - 1 : -1;
}

// --- state holders --------------------------------------------------------------

BlocContext *PlayerScreenController::blocs() const
{
    // An injected context wins; otherwise the application's, or null when there is no application,
    // which every caller here checks.
    if (m_blocs)
        return m_blocs;
    return MyApp::instance() ? &MyApp::instance()->context() : nullptr;
}

ContentList PlayerScreenController::categoryMovies() const
{
    ContentList list;
    BlocContext *context = blocs();
    if (!context || !m_movie)
        return list;
    // Keeps the state's order and drops null entries, so indexOfId on this list finds the playing
    // movie's place when it is in the state.
    for (const ContentPtr &movie : context->read<ContentBloc>().state().movies)
        if (movie && movie->categoryId == m_movie->categoryId)
            list.append(movie);
    return list;
}

EpisodList PlayerScreenController::seasonEpisods() const
{
    EpisodList list;
    BlocContext *context = blocs();
    if (!context)
        return list;
    const auto &state = context->read<EpisodsBloc>().state();
    // Guards at(): a selected index of -1 or past the end gives an empty list.
    if (state.selectedSeasonIndex < 0 || state.selectedSeasonIndex >= state.seasons.size())
        return list;
    const QString season = state.seasons.at(state.selectedSeasonIndex)->seasonNumber;
    // Episodes are matched by the season's number text, keeping their state order within that
    // season.
    for (const EpisodPtr &episod : state.episods)
        if (episod && episod->season == season)
            list.append(episod);
    return list;
}

// --- opening -------------------------------------------------------------------

bool PlayerScreenController::start(const QString &kind, const QString &id)
{
    BlocContext *context = blocs();
    if (!context)
        return false;
    // Any kind other than "episod" is looked up as a movie.
    if (kind == QLatin1String("episod")) {
        for (const EpisodPtr &episod : context->read<EpisodsBloc>().state().episods)
            if (episod && episod->id == id) {
                startEpisod(episod);
                return true;
            }
        return false;
    }
    for (const ContentPtr &movie : context->read<ContentBloc>().state().movies)
        if (movie && movie->id == id) {
            startMovie(movie);
            return true;
        }
    return false;
}

void PlayerScreenController::startMovie(ContentPtr movie)
{
    m_kind = ContentsType::movie;
    // The other kind's pointer is cleared so item(), openCurrent() and savePosition(), which test
    // m_kind and then the pointer, see only this movie.
    m_movie = std::move(movie);
    m_episod.reset();
    m_progress = m_movie ? m_movie->progress : 0;
    // A new item may be asked about resuming again.
    m_resumeAsked = false;
    emit itemChanged();
    openCurrent(true);
}

void PlayerScreenController::startEpisod(EpisodPtr episod)
{
    m_kind = ContentsType::episod;
    m_episod = std::move(episod);
    m_movie.reset();
    m_progress = m_episod ? m_episod->progress : 0;
    m_resumeAsked = false;
    emit itemChanged();
    // Only episodes refresh the episode row.
    emit episodesChanged();
    openCurrent(true);
}

void PlayerScreenController::openCurrent(bool selectAuto)
{
    if (!m_player)
        return;
    QString ownAddress;
    StreamOptionsPtr ownOptions;
    QString id;
    QString extension;
    // With m_kind episod but no episode it falls back to the movie; with neither, nothing opens.
    if (m_kind == ContentsType::episod && m_episod) {
        ownAddress = m_episod->m3uUrl;
        ownOptions = m_episod->streamOptions;
        id = m_episod->id;
        extension = m_episod->extension;
    } else if (m_movie) {
        ownAddress = m_movie->m3uUrl;
        ownOptions = m_movie->streamOptions;
        id = m_movie->id;
        extension = m_movie->extension;
    } else {
        return;
    }
    // The address carries the account password: it is never logged.
    m_playAddress = openPlaylist().isM3uPlaylist()
                        ? ownAddress
                        : getIt<PlayerRepository>().getPlayUrl(
                              m_kind == ContentsType::episod ? QStringLiteral("series")
                                                             : QStringLiteral("movie"),
                              id, extension);
    // With an M3U playlist the item's own address and stream options are used; otherwise the
    // repository builds the address from "series" or "movie", the id and the extension, and no
    // options reach the engine.
    const bool m3u = openPlaylist().isM3uPlaylist();
    // Only a fresh start passes "auto"; the empty choice from a skip leaves the subtitle track
    // untouched. The question is due only when there is saved progress and it has not yet been put
    // for this item.
    openThenAsk(m_playAddress, selectAuto ? QString::fromLatin1("auto") : QString(),
                m3u ? ownOptions : StreamOptionsPtr(), m_progress > 0 && !m_resumeAsked);
}

// --- resume question ----------------------------------------------------------------

QCoro::Task<> PlayerScreenController::openThenAsk(QString address, QString subtitle,
                                                  StreamOptionsPtr options, bool ask)
{
    // Each call takes a new serial; when a newer opening starts during the await, the check after
    // it sees a higher serial and this one stops, so only the latest item selects a subtitle or
    // asks.
    const int serial = ++m_openSerial;
    // The controller or the engine may be destroyed during the await; both QPointers are checked
    // after it.
    QPointer<PlayerScreenController> self(this);
    QPointer<MpvPlayer> player = m_player;
    if (!player)
        co_return;
    // Asked before anything plays: the item loads held still, so the first
    // frame shown is the one the answer chose.
    player->setStartPaused(ask);
    // Set before opening, so the screen shows the pending state while the item loads.
    setResumePending(ask);
    // Named, not made inside the co_await (shared/utils/gcc12_coroutines.h).
    const QStringList medias{address};
    StreamOptions chosen;
    // Without options the engine gets a default-constructed StreamOptions.
    if (options)
        chosen = *options;
    const bool opened = co_await player->open(medias, 0, std::move(chosen));
    if (!self || !player || serial != m_openSerial)
        co_return;
    if (opened && !subtitle.isEmpty())
        player->selectSubtitleTrack(subtitle);
    if (!ask)
        co_return;
    // A failed open clears the pending flag, so the screen does not wait for a question that will
    // never come.
    if (!opened) {
        setResumePending(false);
        co_return;
    }
    askResume();
}

void PlayerScreenController::askResume()
{
    // resumeAsked tells the screen that the question has been put for this item.
    m_resumeAsked = true;
    emit resumeAskedChanged();
    // The duration is known once the media is loaded; read it from the engine
    // rather than wait for its notification.
    qint64 duration = qint64(m_player->duration());
    // Falls back to the engine's raw "duration" property when the player's own duration still
    // reads zero or less.
    if (duration <= 0)
        duration = qint64(m_player->mpvProperty(QStringLiteral("duration")).toDouble());
    // Example: progress 0.5 of 3600 s gives 1800, shown as "30:00" in the question.
    const qint64 target = resumeTarget(duration, m_progress);
    emit resumeRequested(target);
    // The answer is ignored when another opening began or the controller went away while the
    // dialog was up.
    const int serial = m_openSerial;
    QPointer<PlayerScreenController> self(this);
    auto answer = [self, serial](std::optional<qint64> seconds) {
        if (!self || serial != self->m_openSerial)
            return;
        // Yes seeks to the target; No plays on from where the item loaded. Either way the hold is
        // lifted and playback starts.
        if (seconds)
            self->resumeTo(*seconds);
        self->setResumePending(false);
        if (self->m_player)
            self->m_player->play();
    };
    DialogHost::instance().showYesNoAlertDialog(
        UtilRepository::getText(QStringLiteral("resume"), QStringLiteral("Resume")),
        UtilRepository::getText(QStringLiteral("resume_from"), QStringLiteral("Resume from %1?"))
            .arg(clockDuration(target)),
        [answer, target] { answer(target); }, [answer] { answer(std::nullopt); },
        DialogHost::SafeAnswer::Yes); // "no" gives up the saved position
}

void PlayerScreenController::setResumePending(bool pending)
{
    // Emits only on a real change.
    if (pending == m_resumePending)
        return;
    m_resumePending = pending;
    emit resumePendingChanged();
}

void PlayerScreenController::resumeTo(qint64 seconds)
{
    // Seconds become microseconds, the unit of the snapshot's positionUs: 1800 s is 1,800,000,000.
    if (m_player)
        m_player->seekTo(seconds * 1000000);
}

// --- saving, skipping, leaving ------------------------------------------------------

void PlayerScreenController::savePosition()
{
    if (!m_player)
        return;
    const PlayerSnapshot s = m_player->snapshot();
    // Microsecond snapshot values are cut to whole seconds before the fraction rule.
    const auto fraction = saveFraction(s.positionUs / 1000000, s.durationUs / 1000000);
    BlocContext *context = blocs();
    // Outside the band, or without state holders, nothing is written.
    if (!fraction || !context)
        return;
    // Episodes are keyed as seriesId:id, movies by their id alone.
    if (m_kind == ContentsType::episod && m_episod)
        context->read<EpisodsBloc>().addToContinueEpisods(
            m_episod->seriesId + QLatin1Char(':') + m_episod->id, *fraction);
    else if (m_movie)
        context->read<ContentBloc>().addToContinueMovies(m_movie->id, *fraction);
}

void PlayerScreenController::skip(bool next, int chosenEpisod)
{
    // Any countdown card goes, and the current item's position is saved before the item changes.
    dismissNext();
    savePosition();
    BlocContext *context = blocs();
    if (!context)
        return;
    if (m_kind == ContentsType::movie) {
        const ContentList list = categoryMovies();
        // A movie not found in its category list cannot be skipped from.
        const int current = m_movie ? indexOfId(list, m_movie->id) : -1;
        if (current < 0)
            return;
        // Movies ignore chosenEpisod; only next or previous within the category apply.
        const int target = skipIndex(current, int(list.size()), next);
        if (target < 0)
            return;
        m_movie = list.at(target);
        // The new movie is recorded as watched as soon as it is chosen.
        context->read<ContentBloc>().watched(ContentsType::movie, m_movie->id);
    } else {
        const EpisodList list = seasonEpisods();
        const int current = m_episod ? indexOfId(list, m_episod->id) : -1;
        if (current < 0)
            return;
        const int target = skipIndex(current, int(list.size()), next, chosenEpisod);
        if (target < 0)
            return;
        // Selecting the episode in the bloc keeps the season screen behind in step with what
        // plays.
        context->read<EpisodsBloc>().selectEpisod(false, target);
        switchTo(list.at(target));
        return;
    }
    // m_movie is non-null here because categoryMovies() keeps only non-null movies. The new item
    // takes its own progress and may be asked about resuming.
    m_progress = m_movie->progress;
    m_resumeAsked = false;
    emit itemChanged();
    emit resumeAskedChanged();
    openCurrent(false); // the subtitle choice stays as it is
}

// Shared by skips and the countdown: records the view under seriesId-id, takes the episode's own
// progress and reopens without touching the subtitle. `episod` must be non-null, since it is
// dereferenced unchecked.
void PlayerScreenController::switchTo(const EpisodPtr &episod)
{
    m_episod = episod;
    if (BlocContext *context = blocs())
        context->read<EpisodsBloc>().watched(m_episod->seriesId + QLatin1Char('-') + m_episod->id);
    m_progress = m_episod->progress;
    m_resumeAsked = false;
    emit itemChanged();
    // Emitted because the flag may have gone from true back to false.
    emit resumeAskedChanged();
    openCurrent(false); // the subtitle choice stays as it is
}

// --- the next episode ------------------------------------------------------------

QString PlayerScreenController::episodTag(const QString &seasonNumber, int index, const QString &title)
{
    // Matches tags such as "S1E2" or "s01 e03"; such a title comes back unchanged.
    static const QRegularExpression tagged(QStringLiteral("\\bS\\d+\\s*E\\d+"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (tagged.match(title).hasMatch())
        return title;
    bool ok = false;
    const int season = seasonNumber.toInt(&ok);
    // Numeric seasons are zero-padded to two digits, other texts are used as they are. Example:
    // season "1", index 2 and "Pilot" give "S01E03 Pilot".
    const QString seasonText = ok ? QStringLiteral("%1").arg(season, 2, 10, QLatin1Char('0')) : seasonNumber;
    return QStringLiteral("S%1E%2 %3").arg(seasonText).arg(index + 1, 2, 10, QLatin1Char('0')).arg(title);
}

PlayerScreenController::NextEpisod PlayerScreenController::nextEpisod() const
{
    NextEpisod next;
    BlocContext *context = blocs();
    // Only while an episode plays; the empty result means there is no next.
    if (!context || m_kind != ContentsType::episod || !m_episod)
        return next;
    const auto &state = context->read<EpisodsBloc>().state();
    auto episodsOf = [&](const QString &season) {
        EpisodList list;
        for (const EpisodPtr &e : state.episods)
            if (e && e->season == season)
                list.append(e);
        return list;
    };
    // The season of the episode playing (the selected one may have moved on).
    int seasonIndex = -1;
    // Finds the playing episode's season by its number, not by the selected index; when numbers
    // repeat, the last match wins.
    for (int i = 0; i < state.seasons.size(); ++i)
        if (state.seasons.at(i) && state.seasons.at(i)->seasonNumber == m_episod->season)
            seasonIndex = i;
    const EpisodList season = episodsOf(m_episod->season);
    const int current = indexOfId(season, m_episod->id);
    // Within the season first: the episode at index 2 of 10 leads to index 3.
    if (current >= 0 && current + 1 < season.size())
        return {season.at(current + 1), seasonIndex, current + 1};
    // Without a known season position, later seasons cannot be searched.
    if (seasonIndex < 0)
        return next;
    // Seasons with no episodes are passed over; the result is index 0 of the first later season
    // that has any.
    for (int i = seasonIndex + 1; i < state.seasons.size(); ++i) {
        const EpisodList later = state.seasons.at(i) ? episodsOf(state.seasons.at(i)->seasonNumber) : EpisodList();
        if (!later.isEmpty())
            return {later.first(), i, 0};
    }
    return next;
}

void PlayerScreenController::onEndOfFile()
{
    // No card while a movie plays, while a card is already showing or while the episode row is
    // open.
    if (m_kind != ContentsType::episod || nextCardShown() || m_episodeListShown)
        return;
    NextEpisod next = nextEpisod();
    if (!next.episod)
        return; // the last episode of the series: the last frame stays
    m_nextTitle = UtilRepository::getText(QStringLiteral("next_episode"), QStringLiteral("Next: %1"))
                      .arg(episodTag(next.episod->season, next.index, next.episod->title));
    m_next = std::move(next);
    // At least one second, so a zero or negative delay still shows the card for one tick.
    m_nextLeft = std::max(1, m_nextDelay);
    m_nextTick.start();
    emit nextCountdownChanged();
    emit nextCardChanged();
}

void PlayerScreenController::dismissNext()
{
    if (!nextCardShown())
        return;
    m_nextTick.stop();
    m_next = {};
    m_nextTitle.clear();
    emit nextCardChanged();
}

void PlayerScreenController::playNext()
{
    // Copied first because dismissNext() clears m_next.
    const NextEpisod next = m_next;
    dismissNext();
    BlocContext *context = blocs();
    if (!next.episod || !context)
        return;
    // Runs while m_episod is still the finished episode, so any position saved lands under its
    // key.
    savePosition();
    auto &episods = context->read<EpisodsBloc>();
    const int selectedSeason = episods.state().selectedSeasonIndex;
    // Into the next season: the season screen behind follows.
    if (next.seasonIndex >= 0 && next.seasonIndex != selectedSeason)
        episods.selectEpisod(true, next.seasonIndex);
    episods.selectEpisod(false, next.index);
    switchTo(next.episod);
    // The row now lists the new season's episodes.
    emit episodesChanged();
}

void PlayerScreenController::publishNowPlaying()
{
    if (!m_player)
        return;
    // With nothing playing, current -1 and count 0 make previous and next both unavailable.
    int current = -1;
    int count = 0;
    if (m_kind == ContentsType::movie && m_movie) {
        const ContentList list = categoryMovies();
        current = indexOfId(list, m_movie->id);
        count = int(list.size());
    } else if (m_kind == ContentsType::episod && m_episod) {
        const EpisodList list = seasonEpisods();
        current = indexOfId(list, m_episod->id);
        count = int(list.size());
    }
    const QVariantMap now = item();
    PlayerMediaSession::NowPlaying playing{now.value(QStringLiteral("title")).toString(),
                                           now.value(QStringLiteral("icon")).toString()};
    // The desktop's previous and next keys skip like the control bar does.
    playing.hasPrevious = skipIndex(current, count, false) >= 0;
    playing.hasNext = skipIndex(current, count, true) >= 0;
    // The QPointer lets the media session keep this callback after the controller is gone; it then
    // does nothing.
    playing.skip = [self = QPointer(this)](bool next) {
        if (self)
            self->skip(next);
    };
    m_player->mediaSession()->setNowPlaying(playing);
}

void PlayerScreenController::recordWatched()
{
    BlocContext *context = blocs();
    if (!context)
        return;
    if (m_kind == ContentsType::episod && m_episod)
        context->read<EpisodsBloc>().watched(m_episod->seriesId + QLatin1Char('-') + m_episod->id);
    else if (m_movie)
        context->read<ContentBloc>().watched(ContentsType::movie, m_movie->id);
}

void PlayerScreenController::leave()
{
    dismissNext();
    savePosition();
    emit closeRequested();
    // Closes by the key taken at construction, not whatever screen is on top.
    Navigator::instance().close(m_screenKey);
}

void PlayerScreenController::episodeChosen(int index)
{
    setEpisodeListShown(false);
    // A negative index only hides the row; otherwise skip() plays that episode of the season, and
    // the next flag has no effect once an index is given.
    if (index >= 0)
        skip(true, index);
}

void PlayerScreenController::setEpisodeListShown(bool shown)
{
    if (shown == m_episodeListShown)
        return;
    m_episodeListShown = shown;
    // Opening the row refreshes its list first.
    if (shown)
        emit episodesChanged();
    emit episodeListShownChanged();
}

// --- read-outs ---------------------------------------------------------------------

QVariantMap PlayerScreenController::item() const
{
    // Episodes also carry seriesId; with no item the map is empty.
    if (m_kind == ContentsType::episod && m_episod)
        return {{QStringLiteral("id"), m_episod->id},
                {QStringLiteral("seriesId"), m_episod->seriesId},
                {QStringLiteral("title"), m_episod->title},
                {QStringLiteral("icon"), m_episod->icon.toString()}};
    if (m_movie)
        return {{QStringLiteral("id"), m_movie->id},
                {QStringLiteral("title"), m_movie->title},
                {QStringLiteral("icon"), m_movie->icon.toString()}};
    return {};
}

QVariantList PlayerScreenController::episodes() const
{
    QVariantList list;
    // seasonEpisods() keeps only non-null episodes, so e is dereferenced unchecked.
    for (const EpisodPtr &e : seasonEpisods())
        list.append(QVariantMap{{QStringLiteral("id"), e->id},
                                {QStringLiteral("title"), e->title},
                                {QStringLiteral("icon"), e->icon.toString()}});
    return list;
}

int PlayerScreenController::selectedEpisodIndex() const
{
    BlocContext *context = blocs();
    // -1 when there are no state holders.
    return context ? context->read<EpisodsBloc>().state().selectedEpisodIndex : -1;
}
