/*
 * Drives the search screen by filtering the content state holder's channels, movies and series
 * into three result models by the search title, keeping a highlighted card that the arrow keys
 * move, and turning a card open into a navigator push, with a PIN step for adult titles. The
 * controller records its navigator key when built. It filters, takes text changes and opens
 * screens only while that key is on top of the stack, and when it comes back to the top it sends
 * its own text to the state holder again. A channel open sends two selections and pushes the
 * contents screen after a single-shot wait. Each open detail screen is kept by card key until the
 * navigator reports it closed.
 */
#include "views/search/search_screen_controller.h"

#include <algorithm>

#include "shared/utils/adult_lock.h"

#include "blocs/bloc_context.h"
#include "blocs/content/content_bloc.h"
#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "shared/navigation/navigator.h"
#include "views/app/my_app.h"

namespace {

// These names are the row identifiers QML passes in, and also the contentType handed to pushed
// screens; highlight, rowCount and open compare against them.
const QString channelRow = QStringLiteral("channel");
const QString movieRow = QStringLiteral("movie");
const QString seriesRow = QStringLiteral("series");

// Linear scan that skips null entries and gives null when no category has the id, which makes both
// open paths stop without doing anything.
CategoryPtr findCategory(const CategoryList &categories, const QString &id)
{
    for (const CategoryPtr &category : categories)
        if (category && category->id == id)
            return category;
    return nullptr;
}

} // namespace

SearchScreenController::SearchScreenController(QObject *parent)
    : QObject(parent),
      // Built while its screen is being pushed: the top screen is ours.
      m_screenKey(Navigator::instance().currentKey())
{
    // Giving or withdrawing the PIN reruns the filter, so adult titles appear or vanish at once.
    connect(&AdultLock::instance(), &AdultLock::changed, this, &SearchScreenController::rebuild);
    m_liveDelay.setSingleShot(true);
    // The default settling wait, which setSettleDelayMs overrides. While it runs, openChannel
    // ignores further channel opens.
    m_liveDelay.setInterval(100);
    connect(&m_liveDelay, &QTimer::timeout, this, [this] {
        // Checked again at timeout because another screen may have been pushed during the wait.
        if (onTop())
            Navigator::instance().push(QStringLiteral("ContentsScreen"),
                                       {{QStringLiteral("contentType"), channelRow},
                                        {QStringLiteral("fromSearch"), true}});
    });
    Navigator &navigator = Navigator::instance();
    connect(&navigator, &Navigator::stackChanged, this, &SearchScreenController::onStackChanged);
    connect(&navigator, &Navigator::closed, this, [this](int key) {
        // Drops the card whose detail screen was just closed, so that card can open its detail
        // screen again; the loop stops at the first entry holding that key.
        for (auto it = m_openedDetails.begin(); it != m_openedDetails.end(); ++it)
            if (it.value() == key) {
                m_openedDetails.erase(it);
                return;
            }
    });
    // Without an application instance m_blocs stays null, connectBloc leaves m_bloc null, and
    // rebuild and open do nothing until setBlocContext is called.
    if (MyApp *app = MyApp::instance())
        m_blocs = &app->context();
    connectBloc();
}

void SearchScreenController::setBlocContext(BlocContext *context)
{
    m_blocs = context;
    connectBloc();
}

void SearchScreenController::connectBloc()
{
    // Removes every connection from the previous state holder so that a replaced context does not
    // drive this controller twice.
    if (m_bloc)
        disconnect(m_bloc, nullptr, this, nullptr);
    m_bloc = m_blocs ? &m_blocs->read<ContentBloc>() : nullptr;
    if (!m_bloc)
        return;
    connect(m_bloc, &BlocBase::stateChanged, this, &SearchScreenController::rebuild);
    connect(m_bloc, &ContentBloc::secondSearchTextChanged, this, [this] {
        // Only the top screen takes the state holder's text, so a search screen stacked above
        // cannot overwrite the text remembered by the one below.
        if (onTop() && m_bloc->secondSearchText() != m_text) {
            m_text = m_bloc->secondSearchText();
            emit textChanged();
        }
    });
    // Takes the text and emits even when it is unchanged, then filters once, so a new or swapped
    // state holder shows at once.
    m_text = m_bloc->secondSearchText();
    emit textChanged();
    rebuild();
}

bool SearchScreenController::onTop() const
{
    // Without a navigator entry (tests of the controller alone) it counts as on top.
    return m_screenKey == 0 || Navigator::instance().currentKey() == m_screenKey;
}

void SearchScreenController::onStackChanged()
{
    // Acts only on the change from covered to top. m_wasOnTop starts true, so stack changes while
    // the screen is still on top do nothing. It searches again only when the state holder's text
    // differs from this screen's, and it rebuilds in either case.
    const bool top = onTop();
    if (top && !m_wasOnTop && m_bloc) {
        // Back from a screen opened above: what was typed here applies again.
        if (m_bloc->secondSearchText() != m_text)
            m_bloc->searchTitle(false, m_text);
        rebuild();
    }
    m_wasOnTop = top;
}

void SearchScreenController::rebuild()
{
    if (!m_bloc)
        return;
    const ContentState &s = m_bloc->state();
    // The loading flag follows the state holder even while the screen is covered; the results are
    // left untouched while loading or covered.
    const bool loading = s.status == ContentProcessStatus::LOADING;
    if (loading != m_loading) {
        m_loading = loading;
        emit loadingChanged();
    }
    if (loading || !onTop())
        return;
    // Adult titles stay out of the results until the PIN was given once.
    const bool hideAdult = AdultLock::instance().hides();
    // Each model gets the adult category ids of its own section along with the hide flag.
    m_channels.setAdultFilter(AdultLock::adultCategoryIds(s.channelCategories), hideAdult);
    m_movies.setAdultFilter(AdultLock::adultCategoryIds(s.movieCategories), hideAdult);
    m_series.setAdultFilter(AdultLock::adultCategoryIds(s.seriesCategories), hideAdult);
    m_channels.setSource(s.channels);
    m_movies.setSource(s.movies);
    m_series.setSource(s.series);
    // All three rows filter by the state's secondSearchTitle, not by m_text.
    m_channels.setSearch(s.secondSearchTitle);
    m_movies.setSearch(s.secondSearchTitle);
    m_series.setSearch(s.secondSearchTitle);
    // A highlight past the end of its row's new results goes.
    const RecordListModelBase *row = m_highlightRow == channelRow ? static_cast<RecordListModelBase *>(&m_channels)
                                   : m_highlightRow == movieRow   ? &m_movies
                                   : m_highlightRow == seriesRow  ? &m_series
                                                                  : nullptr;
    // With movie index 5 highlighted and a new search that leaves 3 movies, 5 >= 3 clears the
    // highlight. When no row is highlighted, row is null and nothing changes.
    if (row && m_highlightIndex >= row->rowCount())
        highlight(QString(), -1);
}

void SearchScreenController::highlight(const QString &row, int index)
{
    // Equal values emit nothing, so repeated hover over the same card does not refresh the
    // bindings.
    if (row == m_highlightRow && index == m_highlightIndex)
        return;
    // Any negative index becomes the empty row and -1, the state that handleKey treats as nothing
    // highlighted.
    m_highlightRow = index < 0 ? QString() : row;
    m_highlightIndex = index < 0 ? -1 : index;
    emit highlightChanged();
}

int SearchScreenController::rowCount(const QString &row) const
{
    // An empty or unknown row name counts as zero results.
    return row == channelRow ? m_channels.rowCount()
         : row == movieRow   ? m_movies.rowCount()
         : row == seriesRow  ? m_series.rowCount()
                             : 0;
}

bool SearchScreenController::handleKey(int key)
{
    // The rows in screen order, those with results only.
    QStringList rows;
    // Rows without results are skipped, so Up and Down pass over them: with no movies, Down from
    // the channels goes straight to the series.
    for (const QString &row : {QString(channelRow), QString(movieRow), QString(seriesRow)})
        if (rowCount(row) > 0)
            rows << row;
    // A highlight on a row that now has no results gives -1 here and is handled as nothing
    // highlighted.
    const int at = rows.indexOf(m_highlightRow);
    if (at < 0) {
        // Nothing highlighted yet: Down enters the first row.
        if (key != Qt::Key_Down || rows.isEmpty())
            return false;
        highlight(rows.first(), 0);
        return true;
    }
    const int count = rowCount(m_highlightRow);
    switch (key) {
    case Qt::Key_Left:
        // Left and Right are taken even at the ends of a row, so the keys do not leave the cards.
        if (m_highlightIndex > 0)
            highlight(m_highlightRow, m_highlightIndex - 1);
        return true;
    case Qt::Key_Right:
        if (m_highlightIndex < count - 1)
            highlight(m_highlightRow, m_highlightIndex + 1);
        return true;
    case Qt::Key_Down:
        if (at + 1 < rows.size())
            highlight(rows.at(at + 1), std::min(m_highlightIndex, rowCount(rows.at(at + 1)) - 1));
        return true;
    case Qt::Key_Up:
        if (at > 0) {
            highlight(rows.at(at - 1), std::min(m_highlightIndex, rowCount(rows.at(at - 1)) - 1));
        } else {
            // Up from the first row with results clears the highlight and hands the keys back to
            // the field.
            highlight(QString(), -1);
            emit fieldRequested();
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter opens with unlocked false, so adult cards still ask for the PIN.
        open(m_highlightRow, m_highlightIndex);
        return true;
    default:
        return false;
    }
}

void SearchScreenController::open(const QString &row, int index, bool unlocked)
{
    // Covered screens ignore opens. A null state holder also stops here, and openChannel and
    // openContent depend on this check before they use m_bloc.
    if (!m_bloc || !onTop())
        return;
    if (row == channelRow)
        openChannel(index, unlocked);
    else if (row == movieRow || row == seriesRow)
        openContent(row, index, unlocked);
}

void SearchScreenController::openChannel(int index, bool unlocked)
{
    const ChannelPtr channel = m_channels.at(index);
    // A null channel stops here, as does an open that comes during the settling wait after a
    // previous channel open.
    if (!channel || m_liveDelay.isActive())
        return;
    const ContentState &s = m_bloc->state();
    const CategoryPtr category = findCategory(s.channelCategories, channel->categoryId);
    if (!category)
        return;
    // Either an adult category title or an adult channel title asks for the PIN. pinRequested
    // carries the same row and index, so QML can call open again with unlocked true.
    if (!unlocked && (UtilRepository::isAdult(category->title) || UtilRepository::isAdult(channel->title))) {
        emit pinRequested(channelRow, index);
        return;
    }
    // A category the user hid is never selected: the channel opens under All.
    const QStringList hidden = getIt<StorageRepository>().getLockedCategories(ContentsType::channel);
    const QString categoryId = hidden.contains(category->id) ? SectionIndex::allId : category->id;

    // Index of the chosen category in the state's channel category list; it stays -1 when no
    // category has that id.
    int categoryPosition = -1;
    for (int i = 0; i < s.channelCategories.size(); ++i)
        if (s.channelCategories.at(i) && s.channelCategories.at(i)->id == categoryId) {
            categoryPosition = i;
            break;
        }
    int channelPosition = -1;
    int inCategory = 0;
    // Counts only the channels of the chosen category, or every channel under All, so
    // channelPosition is the index inside that filtered list. Matching is by pointer identity, and
    // the value stays -1 when the channel is not found.
    for (const ChannelPtr &c : s.channels) {
        if (!c || (categoryId != SectionIndex::allId && c->categoryId != categoryId))
            continue;
        if (c == channel) {
            channelPosition = inCategory;
            break;
        }
        ++inCategory;
    }
    // The category selection is sent first and the channel selection second; the contents screen
    // is pushed only after the wait.
    m_bloc->selectChannel(true, categoryPosition, categoryId);
    m_bloc->selectChannel(false, channelPosition, channel->id);
    m_liveDelay.start();
}

void SearchScreenController::openContent(const QString &row, int index, bool unlocked)
{
    const bool movie = row == movieRow;
    const ContentPtr item = movie ? m_movies.at(index) : m_series.at(index);
    if (!item)
        return;
    // The key has the form "movie:12". A card whose detail screen is still open is not pushed
    // again.
    const QString key = row + QLatin1Char(':') + item->id;
    if (m_openedDetails.contains(key))
        return;
    const ContentState &s = m_bloc->state();
    // Movies and series look up categories in their own section's list.
    const CategoryPtr category = findCategory(movie ? s.movieCategories : s.seriesCategories, item->categoryId);
    if (!category)
        return;
    if (!unlocked && (UtilRepository::isAdult(category->title) || UtilRepository::isAdult(item->title))) {
        emit pinRequested(row, index);
        return;
    }
    // Keeps the navigator key that push returns so that the closed handler can find this entry.
    m_openedDetails.insert(key, Navigator::instance().push(
                                    QStringLiteral("ContentDetailScreen"),
                                    {{QStringLiteral("contentType"), row}, {QStringLiteral("itemId"), item->id}}));
}

void SearchScreenController::goBack()
{
    if (!onTop())
        return;
    // The search text is cleared in the state holder before the screen closes itself by its own
    // key.
    if (m_bloc)
        m_bloc->clearSearch(false);
    Navigator::instance().close(m_screenKey);
}
