/*
 * Drives a seasons-and-episodes screen from the episodes bloc. follow() copies the bloc's selected
 * season and episode into the marks each time its state changes, and handleKey moves the marks in
 * between. Season key moves go through seasonScrollMove, which shows that season's episodes and
 * restarts a settle timer that later asks the view to scroll. A click on an episode plays it at
 * once when its season is the state's selected one. Otherwise the row waits in m_pendingEpisode
 * while the season is selected, and follow() plays it once the state reports that season.
 */
#include "views/contents/series_season_controller.h"

#include <algorithm>

#include "blocs/bloc_context.h"
#include "blocs/content/content_bloc.h"
#include "blocs/episods/episods_bloc.h"
#include "shared/navigation/navigator.h"
#include "views/app/my_app.h"

SeriesSeasonController::SeriesSeasonController(QObject *parent)
    : QObject(parent),
      // Built while its screen is being pushed: the top screen is ours.
      m_screenKey(Navigator::instance().currentKey())
{
    // Single-shot and restarted by every season move, so a run of quick key presses scrolls only
    // once, 100 ms after the last press.
    m_settle.setSingleShot(true);
    m_settle.setInterval(100);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        emit episodesToTopRequested(1);
        // Puts the season before the marked one at the top, so the mark is not on the edge: mark 3
        // scrolls to row 2, and mark 0 stays at row 0.
        emit seasonScrollRequested(std::max(m_seasonIndex - 1, 0));
    });
    // connectBloc runs even without an app, leaving m_bloc null; seasons() and episods() then
    // return null and follow() does nothing.
    if (MyApp *app = MyApp::instance())
        m_blocs = &app->context();
    connectBloc();
}

void SeriesSeasonController::setBlocContext(BlocContext *context)
{
    m_blocs = context;
    connectBloc();
}

void SeriesSeasonController::connectBloc()
{
    // Drops the old bloc's connections so a replaced bloc's state no longer drives follow().
    if (m_bloc)
        disconnect(m_bloc, nullptr, this, nullptr);
    m_bloc = m_blocs ? &m_blocs->read<EpisodsBloc>() : nullptr;
    if (m_bloc)
        connect(m_bloc, &BlocBase::stateChanged, this, &SeriesSeasonController::follow);
    emit blocChanged();
    // Syncs the marks with the bloc's current state right away, without waiting for its next
    // change.
    follow();
}

SeasonListModel *SeriesSeasonController::seasons() const
{
    return m_bloc ? m_bloc->seasonsModel() : nullptr;
}

EpisodListModel *SeriesSeasonController::episods() const
{
    return m_bloc ? m_bloc->seasonEpisodsModel() : nullptr;
}

void SeriesSeasonController::open(const QString &seriesId)
{
    if (!m_blocs)
        return;
    // Looks for the first non-null series with that id; if none matches, the title keeps its
    // previous value.
    for (const ContentPtr &series : m_blocs->read<ContentBloc>().state().series)
        if (series && series->id == seriesId) {
            m_title = series->title;
            emit titleChanged();
            return;
        }
}

void SeriesSeasonController::follow()
{
    if (!m_bloc)
        return;
    const EpisodsState &s = m_bloc->state();
    const int seasonCount = int(s.seasons.size());
    // Clamps the state's season into range: with 4 seasons, 7 becomes 3 and -1 becomes 0; with no
    // seasons it is 0.
    const int season = seasonCount == 0 ? 0 : std::clamp(s.selectedSeasonIndex, 0, seasonCount - 1);
    setSeasonIndex(season);
    // Loads the clamped season's episodes before they are counted below; -1 when there are no
    // seasons.
    m_bloc->showSeason(seasonCount == 0 ? -1 : season);
    // An episode selection outside the shown season's episode count drops the mark.
    setEpisodeIndex(s.selectedEpisodIndex < m_bloc->seasonEpisodsModel()->rowCount()
                        ? s.selectedEpisodIndex : -1);
    // The pending click plays only once the state has reached SELECTED_SEASON for exactly the
    // season now marked. The pending row is cleared before play(), so a state change caused by
    // play() cannot start it twice.
    if (m_pendingEpisode >= 0 && s.status == EpisodsProcessStatus::SELECTED_SEASON
        && s.selectedSeasonIndex == season) {
        const int row = m_pendingEpisode;
        m_pendingEpisode = -1;
        play(row);
    }
}

void SeriesSeasonController::setSeasonIndex(int row)
{
    if (row == m_seasonIndex)
        return;
    m_seasonIndex = row;
    emit seasonIndexChanged();
}

void SeriesSeasonController::setEpisodeIndex(int row)
{
    if (row == m_episodeIndex)
        return;
    m_episodeIndex = row;
    emit episodeIndexChanged();
}

void SeriesSeasonController::setSeasonFocused(bool on)
{
    if (on == m_seasonFocused)
        return;
    m_seasonFocused = on;
    emit seasonFocusedChanged();
}

// --- keys -----------------------------------------------------------------------

bool SeriesSeasonController::handleKey(int key)
{
    // With no bloc both counts are 0, so every arrow key below is a handled no-op.
    const int seasonCount = seasons() ? seasons()->rowCount() : 0;
    const int episodeCount = episods() ? episods()->rowCount() : 0;
    switch (key) {
    case Qt::Key_Escape:
        goBack();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Moving focus from the seasons to the episodes leaves no episode marked until an arrow or
        // Down marks one.
        if (m_seasonFocused) {
            setSeasonFocused(false);
            setEpisodeIndex(-1);
        } else {
            setSeasonFocused(true);
        }
        return true;
    case Qt::Key_Right:
        if (m_seasonFocused) {
            // At the last season Right does nothing but still counts as handled.
            if (m_seasonIndex < seasonCount - 1)
                seasonScrollMove(m_seasonIndex + 1);
        } else if (m_episodeIndex < episodeCount - 1) {
            episodscrollMove(m_episodeIndex + 1);
        }
        return true;
    case Qt::Key_Left:
        if (m_seasonFocused) {
            if (m_seasonIndex > 0 && m_seasonIndex < seasonCount)
                seasonScrollMove(m_seasonIndex - 1);
        } else if (m_episodeIndex > 0 && m_episodeIndex < episodeCount) {
            episodscrollMove(m_episodeIndex - 1);
        }
        return true;
    // A remote has no Tab: Down goes to the episodes (the first marked), Up
    // back to the seasons, and Enter plays the marked episode as a click does.
    case Qt::Key_Down:
        // Down enters the episode list only when it has rows, and marks row 0.
        if (m_seasonFocused && episodeCount > 0) {
            setSeasonFocused(false);
            episodscrollMove(0);
        }
        return true;
    case Qt::Key_Up:
        if (!m_seasonFocused)
            setSeasonFocused(true);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on the seasons acts as Down; on the episodes it goes through the same path as a
        // click.
        if (m_seasonFocused) {
            if (episodeCount > 0) {
                setSeasonFocused(false);
                episodscrollMove(0);
            }
        } else if (m_episodeIndex >= 0 && m_episodeIndex < episodeCount) {
            selectEpisod(m_episodeIndex);
        }
        return true;
    default:
        // Unhandled keys return false so the view can handle them itself.
        return false;
    }
}

void SeriesSeasonController::seasonScrollMove(int row)
{
    // Out-of-range rows are ignored; a non-null m_bloc also means seasons() is non-null here.
    if (!m_bloc || row < 0 || row >= seasons()->rowCount())
        return;
    setSeasonIndex(row);
    // Only shows the season's episodes; the state's selected season stays as it was until a click.
    m_bloc->showSeason(row);
    setEpisodeIndex(-1);
    m_settle.start();
}

void SeriesSeasonController::episodscrollMove(int row)
{
    // An out-of-range row, including the default -1, leaves the mark unchanged and only scrolls.
    if (row >= 0 && episods() && row < episods()->rowCount())
        setEpisodeIndex(row);
    // Keeps two rows above the mark visible: mark 5 scrolls row 3 to the top. Marks 0 to 2 request
    // no scroll.
    if (m_episodeIndex > 2)
        emit episodeScrollRequested(m_episodeIndex - 2);
}

// --- clicks ---------------------------------------------------------------------

void SeriesSeasonController::selectSeason(int row)
{
    if (!m_bloc || row < 0 || row >= seasons()->rowCount())
        return;
    // Selects the season in the state; follow() then updates the marks when the state changes.
    m_bloc->selectEpisod(true, row);
    emit episodesToTopRequested(300);
}

// The screen-key check refuses clicks while another screen, such as the player, is on top of this
// one.
void SeriesSeasonController::selectEpisod(int row)
{
    // A second click while the player opens (or is open) plays nothing more.
    if (!m_bloc || !episods()->at(row) || m_pendingEpisode >= 0
        || Navigator::instance().currentKey() != m_screenKey)
        return;
    // The season was marked only with the keys, so the state must select it before the player can
    // list its episodes.
    if (m_seasonIndex != m_bloc->state().selectedSeasonIndex) {
        // The player lists the state's selected season: make it this one first.
        m_pendingEpisode = row;
        m_bloc->selectEpisod(true, m_seasonIndex);
        return;
    }
    play(row);
}

void SeriesSeasonController::play(int row)
{
    // Re-reads the row because a pending play arrives later, from follow().
    const EpisodPtr episod = episods()->at(row);
    if (!episod)
        return;
    // Records the episode in the state first, then opens the player with its id.
    m_bloc->selectEpisod(false, row);
    Navigator::instance().push(QStringLiteral("PlayerScreen"),
                               {{QStringLiteral("kind"), QStringLiteral("episod")},
                                {QStringLiteral("itemId"), episod->id}});
}

void SeriesSeasonController::goBack()
{
    // Cancels a pending play so a late state change cannot open the player after leaving, then
    // resets the state to season 0.
    m_pendingEpisode = -1;
    if (m_bloc)
        m_bloc->selectEpisod(true, 0);
    // Closes this screen by its own key, even when it is not the top screen.
    Navigator::instance().close(m_screenKey);
}
