/*
 * Backs the movies and series browser by rebuilding its category and card models from a
 * ContentBloc's state on each state change, parental lock change, hidden-category reload and local
 * choice. rebuild picks the selected category (the stored row, or row 1 when none is chosen and at
 * least two show), gives the card model its query and order, then derives the header and status.
 * Keys, clicks, pages and hovers move the category and card marks through setCategoryIndex and
 * setContentIndex, and ask the QML side by signals to scroll, open a card or ask for a PIN. An
 * adult category given its PIN stays unlocked only while it remains the selected one.
 */
#include "views/contents/content_screen_controller.h"

#include "shared/utils/adult_lock.h"

#include <algorithm>

#include "blocs/bloc_context.h"
#include "blocs/content/content_bloc.h"
#include "blocs/episods/episods_bloc.h"
#include "shared/utils/app_values.h"
#include "logger_setup.h"
#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"
#include "views/app/my_app.h"

ContentScreenController::ContentScreenController(QObject *parent) : QObject(parent)
{
    // Both models are members, so the counts model's pointer into the card model's index lives as
    // long as the controller.
    m_categories.setCounts(&m_contents.sectionIndex());
    m_scrollDelay.setSingleShot(true);
    // Single-shot and restarted on each move, so a run of quick moves scrolls only to the last
    // row; row 3 brings row 2 to the top, row 0 stays 0, and the grid layout never scrolls here.
    connect(&m_scrollDelay, &QTimer::timeout, this, [this] {
        // The list layout brings the row above the marked one to the top.
        if (!m_grid && m_pendingScrollRow >= 0)
            emit categoryScrollRequested(std::max(m_pendingScrollRow - 1, 0), 200);
    });
    connect(&AdultLock::instance(), &AdultLock::changed, this, &ContentScreenController::rebuild);
    // The application's content state (tests hand in their own with setBloc).
    if (MyApp *app = MyApp::instance())
        connectBloc(&app->context().read<ContentBloc>());
}

QStringList ContentScreenController::orderLabels()
{
    const auto word = [](const char *key, const char *text) {
        return UtilRepository::getText(QString::fromLatin1(key), QString::fromLatin1(text));
    };
    return {word("order_by_number", "Order by number"), word("order_by_added", "Order by added"),
            word("order_by_rating", "Order by rating"), word("order_by_a_z", "Order by A-Z"),
            word("order_by_z_a", "Order by Z-A")};
}

bool ContentScreenController::isAdultTitle(const QString &text)
{
    return UtilRepository::isAdult(text);
}

void ContentScreenController::setBloc(ContentBloc *bloc)
{
    connectBloc(bloc);
}

void ContentScreenController::connectBloc(ContentBloc *bloc)
{
    // Only the old holder's connections to this controller are dropped; reloadHidden then always
    // rebuilds, which with no holder gives NoContent.
    if (m_bloc)
        disconnect(m_bloc, nullptr, this, nullptr);
    m_bloc = bloc;
    if (m_bloc) {
        connect(m_bloc, &BlocBase::stateChanged, this, &ContentScreenController::rebuild);
        connect(m_bloc, &ContentBloc::marked, this, &ContentScreenController::onMarked);
    }
    reloadHidden();
}

void ContentScreenController::reloadHidden()
{
    // No playlist open (a device without playlists): nothing is hidden.
    QStringList hidden = getIt<StorageRepository>().getLockedCategories(m_type);
    // Empty ids are removed from the stored list before it is used as the hidden set.
    hidden.removeAll(QString());
    m_hidden = hidden;
    rebuild();
}

// --- inputs -----------------------------------------------------------------

void ContentScreenController::setContentType(const QString &type)
{
    const ContentsType next = ContentBloc::contentsTypeFromName(type);
    if (next == m_type)
        return;
    // The new section starts from the category it had when the user left it
    // (none the first time), with no card marked.
    m_categoryOfSection.insert(int(m_type), m_categoryIndex);
    m_type = next;
    // A PIN given in one section does not carry to the other.
    m_unlockedCategoryId.clear();
    // -1 for a section never left before, which rebuild reads as row 1 when there are two rows.
    setCategoryIndex(m_categoryOfSection.value(int(next), -1));
    setContentIndex(-1);
    emit contentTypeChanged();
    reloadHidden();
}

void ContentScreenController::setGridLayout(bool on)
{
    if (on == m_grid)
        return;
    m_grid = on;
    emit gridLayoutChanged();
    rebuild();
}

void ContentScreenController::setCategoryOpened(bool on)
{
    if (on == m_opened)
        return;
    m_opened = on;
    emit categoryOpenedChanged();
    rebuild();
    // In the grid layout only one column shows at a time; the keys act on it.
    if (m_grid) {
        // Opening a category in the grid marks its first card if none is marked and moves the keys
        // to the cards; closing gives them back to the tiles.
        if (on && m_contentIndex < 0 && m_contents.rowCount() > 0)
            setContentIndex(0);
        setCategoryFocused(!on);
    }
}

void ContentScreenController::setCategoryFocused(bool on)
{
    if (on == m_categoryFocused)
        return;
    m_categoryFocused = on;
    emit categoryFocusedChanged();
}

void ContentScreenController::setCategoryIndex(int index)
{
    if (index == m_categoryIndex)
        return;
    m_categoryIndex = index;
    emit categoryIndexChanged();
}

void ContentScreenController::setContentIndex(int index)
{
    if (index == m_contentIndex)
        return;
    m_contentIndex = index;
    emit contentIndexChanged();
}

void ContentScreenController::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

// --- building ---------------------------------------------------------------

void ContentScreenController::rebuild()
{
    ContentBloc *b = m_bloc;
    if (!b) {
        // No state holder: nothing to show.
        setStatus(Status::NoContent);
        return;
    }
    const ContentState &s = b->state();
    // While loading, the models and header keep what they last showed.
    if (s.status == ContentProcessStatus::LOADING) {
        setStatus(Status::Loading);
        return;
    }
    // In the grid's tile view the search title filters categories; otherwise it filters the cards
    // of the selected category.
    const bool tiles = m_grid && !m_opened;
    const bool movies = m_type == ContentsType::movie;
    const CategoryList &all = movies ? s.movieCategories : s.seriesCategories;
    const QString titleFilter = tiles ? s.searchTitle : QString();
    const QByteArray foldedFilter = SectionIndex::fold(titleFilter);
    // Whether any category survives the filter; with an empty filter any non-null category counts.
    const bool anyLeft = std::any_of(all.cbegin(), all.cend(), [&](const CategoryPtr &c) {
        return c && (foldedFilter.isEmpty() || SectionIndex::fold(c->title).contains(foldedFilter));
    });
    m_contents.setAdultFilter(AdultLock::adultCategoryIds(all), AdultLock::instance().hides());
    // Counts are refreshed only when setSource returns true.
    if (m_contents.setSource(movies ? s.movies : s.series))
        m_categories.refreshCounts();
    // With no category left the list is emptied, which also ends in NoContent below.
    m_categories.setCategories(anyLeft ? all : CategoryList(), m_hidden, titleFilter);

    const int shown = m_categories.rowCount();
    CategoryPtr selected;
    // With no stored row and 5 shown, row 1 is selected; with 1 shown, row 0; a stored row 7 with
    // 5 shown falls back to row 0 for the selection only.
    if (shown > 0)
        selected = m_categoryIndex == -1 ? m_categories.at(shown >= 2 ? 1 : 0)
                                         : m_categories.at(m_categoryIndex < shown ? m_categoryIndex : 0);
    m_selectedCategoryId = selected ? selected->id : QString();
    // The unlock holds only while its category stays selected; any other selection forgets it.
    if (m_unlockedCategoryId != m_selectedCategoryId)
        m_unlockedCategoryId.clear();
    // Tiles give the cards no title filter, since the title already filtered the categories.
    m_contents.setQuery(m_selectedCategoryId, tiles ? QString() : s.searchTitle,
                        SectionIndex::Order(m_orderIndex));

    const QString header = selected
        ? selected->title + QLatin1Char('(') + QString::number(m_contents.rowCount()) + QLatin1Char(')')
        : QString();
    // Header example: category "Action" with 25 cards gives "Action(25)"; no selected category
    // gives "".
    if (header != m_headerText) {
        m_headerText = header;
        emit headerTextChanged();
    }
    setStatus(anyLeft ? Status::Ready : Status::NoContent);
}

void ContentScreenController::onMarked(ContentsType type, const QString &id)
{
    // A mark in the other section, or one remark does not apply, changes nothing.
    if (type != m_type || !m_contents.remark(id))
        return;
    m_categories.refreshVirtualCounts();
    rebuild(); // only the header's count can still differ
}

// --- moves ------------------------------------------------------------------

bool ContentScreenController::handleKey(int key)
{
    const int categories = m_categories.rowCount();
    const int cards = m_contents.rowCount();
    const int cols = columns();
    switch (key) {
    case Qt::Key_Escape:
        // The same as the shell's Back: from a category's cards in the grid
        // layout back to the tiles, else out of the shell.
        if (m_grid && m_opened)
            emit closeCategoryRequested();
        else
            emit goBackRequested();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_categoryFocused) {
            // Enter opens a card only when the mark is within the current cards.
            if (m_contentIndex >= 0 && m_contentIndex < cards)
                emit openContentRequested(m_contentIndex);
        } else if (m_grid) {
            if (m_categoryIndex >= 0 && m_categoryIndex < categories)
                chooseCategory(m_categoryIndex);
        } else if (cards > 0) {
            // A remote has no Tab: Enter on the category goes to its cards.
            setCategoryFocused(false);
            setContentIndex(0);
            // -1 keeps the new mark and only brings the selected category back into view.
            contentScrollMove(-1);
        }
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // In the grid layout the other column is hidden.
        if (m_grid)
            return true;
        if (m_categoryFocused) {
            setCategoryFocused(false);
            // An empty grid keeps no mark.
            setContentIndex(cards > 0 ? 0 : -1);
            contentScrollMove(-1);
        } else {
            setCategoryFocused(true);
        }
        return true;
    case Qt::Key_Down:
        if (m_categoryFocused) {
            // Categories stop at the last row; cards move one row, e.g. 5 columns from card 3 to
            // card 8 when there are at least 9 cards.
            if (m_categoryIndex < categories - 1)
                categoryScrollMove(m_categoryIndex + 1);
        } else if (m_contentIndex + cols < cards) {
            contentScrollMove(m_contentIndex + cols);
        }
        return true;
    case Qt::Key_Up:
        if (m_categoryFocused) {
            // The min pulls a stale row back into range, e.g. row 9 with 4 rows goes to row 3.
            if (m_categoryIndex > 0 && categories > 0)
                categoryScrollMove(std::min(m_categoryIndex - 1, categories - 1));
        } else if (m_contentIndex >= cols && m_contentIndex < cards) {
            contentScrollMove(m_contentIndex - cols);
        }
        return true;
    case Qt::Key_Right:
        if (m_categoryFocused) {
            if (categories > 0)
                categoryScrollMove(0);
        } else if (m_contentIndex < cards - 1) {
            contentScrollMove(m_contentIndex + 1);
        }
        return true;
    case Qt::Key_Left:
        if (m_categoryFocused) {
            if (categories > 0)
                categoryScrollMove(0);
        } else if (m_contentIndex > 0 && m_contentIndex < cards) {
            contentScrollMove(m_contentIndex - 1);
        }
        return true;
    default:
        // Unhandled keys go back to the screen.
        return false;
    }
}

bool ContentScreenController::categoryNeedsPin(int row) const
{
    const CategoryPtr category = m_categories.at(row);
    // An out-of-range row yields no category and needs no PIN.
    return category && isAdultTitle(category->title) && category->id != m_unlockedCategoryId;
}

void ContentScreenController::categoryScrollMove(int row)
{
    // Moving onto an adult category shows its cards: the same question as a click.
    if (categoryNeedsPin(row)) {
        emit pinRequested(row, true);
        return;
    }
    // Keyboard moves mark without opening; the scroll waits for the settling delay.
    moveToCategory(row);
}

void ContentScreenController::moveToCategory(int row)
{
    setCategoryIndex(row);
    setContentIndex(-1);
    rebuild();
    m_pendingScrollRow = row;
    // Restarting the timer drops the scroll of any earlier pending move.
    m_scrollDelay.start(m_settleMs);
}

void ContentScreenController::chooseCategory(int row)
{
    // A click on a row with no category does nothing.
    if (!m_categories.at(row))
        return;
    if (categoryNeedsPin(row)) {
        emit pinRequested(row, false);
        return;
    }
    selectCategory(row);
}

void ContentScreenController::unlockCategory(int row, bool byKeyboard)
{
    const CategoryPtr category = m_categories.at(row);
    if (!category)
        return;
    // Set before the move because rebuild, run inside it, clears any unlock that is not the
    // selected category.
    m_unlockedCategoryId = category->id;
    if (byKeyboard)
        moveToCategory(row);
    else
        selectCategory(row);
}

void ContentScreenController::selectCategory(int row)
{
    setCategoryIndex(row);
    setContentIndex(-1);
    rebuild();
    // Unlike a keyboard move, a choice opens the cards in the grid and scrolls them to the top at
    // once.
    if (m_grid)
        emit categoryOpenRequested();
    emit contentsScrollToTopRequested();
}

void ContentScreenController::contentScrollMove(int row)
{
    if (row >= 0)
        setContentIndex(row);
    // In the list layout a category below row 2 is scrolled so that it stands third from the top,
    // e.g. index 5 puts row 3 at the top over 800 ms.
    if (!m_grid && m_categoryIndex > 2)
        emit categoryScrollRequested(m_categoryIndex - 2, 800);
}

void ContentScreenController::pageMove(int direction, int rows)
{
    // A page is at least one row and signed by direction; pageMove(+1, 0) moves one row.
    const int step = std::max(1, rows) * (direction < 0 ? -1 : 1);
    if (m_categoryFocused) {
        const int count = m_categories.rowCount();
        if (count > 0)
            categoryScrollMove(std::clamp(m_categoryIndex + step, 0, count - 1));
        return;
    }
    const int cards = m_contents.rowCount();
    if (cards == 0)
        return;
    // No mark counts as card 0.
    const int from = std::max(0, m_contentIndex);
    int to = from + step * columns();
    // Past the end by less than a page: the last row, same column if it has one.
    if (to >= cards)
        to = from + ((cards - 1 - from) / columns()) * columns();
    if (to < 0)
        to = from % columns();
    contentScrollMove(to);
}

bool ContentScreenController::jumpToCategory(int row)
{
    if (!m_categoryFocused || row < 0 || row >= m_categories.rowCount())
        return false;
    categoryScrollMove(row);
    return true;
}

void ContentScreenController::hoverContent(int row)
{
    if (row >= 0 && row < m_contents.rowCount())
        setContentIndex(row);
}

void ContentScreenController::setOrder(int index)
{
    // An out-of-range order is ignored; choosing the current one still scrolls the cards to the
    // top.
    if (index < 0 || index >= SectionIndex::orderCount)
        return;
    if (index != m_orderIndex) {
        m_orderIndex = index;
        emit orderIndexChanged();
        rebuild();
    }
    emit contentsScrollToTopRequested();
}

bool ContentScreenController::itemNeedsPin(int row) const
{
    const ContentPtr item = m_contents.at(row);
    if (!item || !m_bloc)
        return false;
    // The adult category the user opened with the PIN: its cards open directly.
    if (!m_unlockedCategoryId.isEmpty() && item->categoryId == m_unlockedCategoryId
        && m_unlockedCategoryId == m_selectedCategoryId)
        return false;
    // The item's category title and its own title are tested independently.
    const ContentState &s = m_bloc->state();
    const CategoryList &all = m_type == ContentsType::movie ? s.movieCategories : s.seriesCategories;
    // An unknown category counts as not adult; the title test still applies.
    const auto category = std::find_if(all.cbegin(), all.cend(), [&](const CategoryPtr &c) {
        return c && c->id == item->categoryId;
    });
    const bool adultCategory = category != all.cend() && isAdultTitle((*category)->title);
    return adultCategory || isAdultTitle(item->title);
}
