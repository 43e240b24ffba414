/*
 * Drives the catch-up screen. load() starts one archive guide fetch for the channel that
 * setChannelId picked; fetch() splits the answer into local days and shows today's; showDay()
 * fills that day's list and hands it to the content bloc. The bloc's selection comes back through
 * onState(), which mirrors it into programIndex and asks for the player when a click on a
 * programme with archive is waiting for that row. handleKey, chooseDay and clickProgram act only
 * while playerClosed is true, and setChannelId needs a bloc already set, since it looks the
 * channel up in the bloc's channel list.
 */
#include "views/channels/catch_up_screen_controller.h"

#include <QLocale>

#include "blocs/bloc_context.h"
#include "blocs/content/content_bloc.h"
#include "repositories/content/content_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "shared/navigation/dialog_host.h"
#include "views/app/my_app.h"

namespace {
// Days are stored and compared as text in this one pattern, so dayOf, dayIndexFor and days() must
// all format and parse with it.
const QString kDayPattern = QStringLiteral("yyyy-MM-dd");
}

CatchUpScreenController::CatchUpScreenController(QObject *parent) : QObject(parent)
{
    // With no app instance no bloc is connected until setBloc is called.
    if (MyApp *app = MyApp::instance())
        setBloc(&app->context().read<ContentBloc>());
}

void CatchUpScreenController::setBloc(ContentBloc *bloc)
{
    // Removes every connection from the old bloc to this object, so its stateChanged no longer
    // reaches onState.
    if (m_bloc)
        disconnect(m_bloc, nullptr, this, nullptr);
    m_bloc = bloc;
    if (m_bloc)
        connect(m_bloc, &BlocBase::stateChanged, this, &CatchUpScreenController::onState);
}

void CatchUpScreenController::setChannelId(const QString &id)
{
    // The same id, or no bloc to search in, leaves the channel as it is.
    if (id == channelId() || !m_bloc)
        return;
    // An id not found among the bloc's channels leaves no channel, and load() then returns at
    // once.
    m_channel.reset();
    for (const ChannelPtr &c : m_bloc->state().channels)
        if (c && c->id == id) {
            m_channel = c;
            break;
        }
    emit channelChanged();
}

void CatchUpScreenController::setPlayerClosed(bool closed)
{
    if (closed == m_playerClosed)
        return;
    m_playerClosed = closed;
    emit playerClosedChanged();
}

QVariantList CatchUpScreenController::days() const
{
    // Day and month names in English, as the rest of the interface's dates.
    const QLocale english(QLocale::English);
    QVariantList out;
    // Each stored day is parsed back with the same pattern to produce its English weekday name and
    // a short month-and-day label.
    for (const QString &day : m_days) {
        const QDate date = QDate::fromString(day, kDayPattern);
        out.append(QVariantMap{{QStringLiteral("day"), day},
                               {QStringLiteral("weekday"), english.toString(date, QStringLiteral("dddd"))},
                               {QStringLiteral("date"), english.toString(date, QStringLiteral("MMM dd"))}});
    }
    return out;
}

// --- days ---------------------------------------------------------------------

QString CatchUpScreenController::dayOf(const ProgramModel &program)
{
    // The start is read as whole seconds since the epoch, with surrounding spaces trimmed; text
    // that is not an integer gives an empty day, which daysOf and showDay skip.
    bool ok = false;
    const qint64 start = program.startTimestamp.trimmed().toLongLong(&ok);
    if (!ok)
        return {};
    // The day is taken in local time, so a programme that starts just after local midnight belongs
    // to the next day.
    return QDateTime::fromSecsSinceEpoch(start).toLocalTime().toString(kDayPattern);
}

QStringList CatchUpScreenController::daysOf(const ProgramList &programs)
{
    QStringList days;
    for (const ProgramPtr &p : programs) {
        // Null programmes and unreadable starts are skipped; the contains check drops repeats
        // while keeping the order of first appearance.
        const QString day = p ? dayOf(*p) : QString();
        if (!day.isEmpty() && !days.contains(day))
            days.append(day);
    }
    return days;
}

int CatchUpScreenController::dayIndexFor(const QStringList &days, const QDateTime &now)
{
    // indexOf gives -1 when today is not among the days, including when the list is empty, and max
    // turns that into 0, the first day.
    return std::max<int>(0, int(days.indexOf(now.toLocalTime().toString(kDayPattern))));
}

// --- loading ------------------------------------------------------------------

void CatchUpScreenController::load()
{
    // Guards against a second fetch while one is running or after one has succeeded, and requires
    // a channel.
    if (m_loaded || m_loading || !m_channel)
        return;
    m_loading = true;
    // The returned task is not awaited: the coroutine resumes on its own once the repository
    // answers.
    fetch();
}

QCoro::Task<> CatchUpScreenController::fetch()
{
    // The controller may be destroyed, or the channel switched, while the fetch is awaited; the
    // QPointer and the copied channel pointer detect both cases, and a stale answer is dropped.
    const QPointer<CatchUpScreenController> self(this);
    const ChannelPtr channel = m_channel;
    const ProgramGuide answer = co_await getIt<ContentRepository>().getPrograms(channel->id, /*forArchive=*/true);
    if (!self || channel != m_channel)
        co_return;
    m_loading = false;
    m_all = answer.programs;
    m_current = answer.currentProgram;
    // The days are built before loaded is set, so the view already has them when it reacts to
    // loadedChanged.
    m_days = daysOf(m_all);
    emit daysChanged();
    m_loaded = true;
    emit loadedChanged();
    // This shows today's day, or the first day when no day is today.
    showDay(dayIndexFor(m_days, QDateTime::currentDateTime()));
    // Past the fifth day, the day row scrolls so the chosen day sits three rows below the top; for
    // example, index 6 scrolls to row 3.
    if (m_dayIndex > 4)
        emit dayScrollRequested(m_dayIndex - 3);
}

void CatchUpScreenController::showDay(int index)
{
    // With no days there is no day 0 to read: the day's list is empty.
    const QString day = index >= 0 && index < m_days.size() ? m_days.at(index) : QString();
    ProgramList dayPrograms;
    // Each programme's day is recomputed from its start time on every call.
    if (!day.isEmpty())
        for (const ProgramPtr &p : m_all)
            if (p && dayOf(*p) == day)
                dayPrograms.append(p);
    // An index out of range keeps the old dayIndex but still empties the list below.
    if (index != m_dayIndex && !day.isEmpty()) {
        m_dayIndex = index;
        emit dayIndexChanged();
    }
    m_dayPrograms.setItems(dayPrograms);
    if (m_bloc)
        m_bloc->updatePrograms(dayPrograms); // also clears the selected programme
    // The highlight is reset to match the cleared selection, and programIndexChanged is emitted
    // even when it was already -1.
    m_programIndex = -1;
    emit programIndexChanged();
}

void CatchUpScreenController::onState()
{
    if (!m_bloc)
        return;
    // The bloc's selected programme becomes the highlight, which is emitted only when it differs.
    const int selected = m_bloc->state().selectedProgramIndex;
    if (selected != m_programIndex) {
        m_programIndex = selected;
        emit programIndexChanged();
    }
    // A pending click is answered only once the bloc selects that same row. The player opens only
    // if it was closed, and setPlayerClosed(false) runs before playRequested, so keys stop
    // counting before the player shows.
    if (m_waitingForProgram >= 0 && selected == m_waitingForProgram) {
        m_waitingForProgram = -1;
        if (m_playerClosed) {
            setPlayerClosed(false);
            emit playRequested();
        }
    }
}

// --- choices ------------------------------------------------------------------

void CatchUpScreenController::chooseDay(int row)
{
    // Ignored while a player is open, and for a row outside the days.
    if (!m_playerClosed || row < 0 || row >= m_days.size())
        return;
    showDay(row);
    // The new day's programme list scrolls to its top with animation.
    emit programScrollRequested(0, true);
}

void CatchUpScreenController::highlightProgram(int index)
{
    // The highlight is set at once, and the bloc is then asked to select the same row; onState
    // sees an equal index and does not emit again.
    m_programIndex = index;
    emit programIndexChanged();
    if (m_bloc)
        m_bloc->selectProgram(index);
    // Beyond the third row, the list scrolls so the highlighted row is two below the top; for
    // example, index 5 scrolls to row 3.
    if (index > 2)
        emit programScrollRequested(index - 2, true);
}

bool CatchUpScreenController::handleKey(int key)
{
    // While a player is open, every key is left to it.
    if (!m_playerClosed)
        return false;
    const int programs = m_dayPrograms.rowCount();
    switch (key) {
    case Qt::Key_Escape:
        emit closeRequested();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab and Backtab both flip which row is active, days or programmes; when the programmes
        // become active, the bloc's selected programme is cleared.
        m_daysActive = !m_daysActive;
        emit daysActiveChanged();
        if (!m_daysActive && m_bloc)
            m_bloc->selectProgram(-1);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Left: {
        const int step = key == Qt::Key_Right ? 1 : -1;
        if (m_daysActive) {
            // The highlighted day's programmes show at once.
            const int target = m_dayIndex + step;
            if (target >= 0 && target < m_days.size()) {
                showDay(target);
                // The programme list scrolls to its top without animation, as the day changes.
                emit programScrollRequested(0, false);
            }
        } else {
            const int target = m_programIndex + step;
            // Left from no highlight gives -2 and is ignored, while Right from -1 highlights the
            // first programme; neither end wraps around.
            if (target >= 0 && target < programs)
                highlightProgram(target);
        }
        return true;
    }
    default:
        return false;
    }
}

void CatchUpScreenController::clickProgram(int row)
{
    // The row is read before the playerClosed check, and either a null programme or an open player
    // ends the call here.
    const ProgramPtr program = m_dayPrograms.at(row);
    if (!program || !m_playerClosed)
        return;
    // A programme without archive is still highlighted, then a localised notice with an English
    // fallback is shown.
    if (!program->hasArchive) {
        highlightProgram(row);
        DialogHost::instance().showToast(UtilRepository::getText(QStringLiteral("unavailable_program"),
                                                             QStringLiteral("Unavailable to play the program")));
        return;
    }
    // The player reads the selected programme from the content state: it
    // opens once the state holds this one.
    m_waitingForProgram = row;
    highlightProgram(row);
    // When the state already holds this row, onState runs directly, so the pending click is
    // answered even if no stateChanged follows.
    if (m_bloc && m_bloc->state().selectedProgramIndex == row)
        onState();
}
