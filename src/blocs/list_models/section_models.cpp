/*
 * Turns a section's list of records, held in a SectionIndex, into Qt list models whose rows are
 * item positions into that list. SectionRowsModel picks the positions to show: the members of the
 * selected category, minus adult items when hiding applies, minus titles that lack the folded
 * search text, sorted unless the order is Number. The query and filter setters rebuild the row
 * vector and reset the model only when it differs, while remark patches a single row with an
 * insert, a removal or dataChanged. The content and channel subclasses supply the index and turn a
 * position into role values. The category model filters a category list by hidden ids and a title
 * text, and reads counts from a SectionIndex it does not own.
 */
#include "blocs/list_models/section_models.h"

#include <QDateTime>

#include <algorithm>

// --- rows ---------------------------------------------------------------------

int SectionRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

void SectionRowsModel::resetRows(const std::function<void()> &rebuildIndex)
{
    // rebuildIndex runs inside the reset, so a view never reads rows whose positions point into
    // the old list while the new index is being built.
    beginResetModel();
    rebuildIndex();
    // The adult flags are stored per item position of the old list. Clearing the flag makes
    // isAdult compute them again for the new list the first time they are needed.
    m_adultKnown = false;
    m_rows = computeRows();
    endResetModel();
    // countChanged is always emitted here, whether or not the count actually moved.
    emit countChanged();
}

std::vector<int> SectionRowsModel::computeRows() const
{
    // Only a null id means no selection. An empty but non-null id is still passed to members as a
    // category.
    if (m_categoryId.isNull()) // no category selected
        return {};
    const SectionIndex &index = sectionIndex();
    std::vector<int> rows = index.members(m_categoryId);
    // hidesAdult limits this filter to virtual categories, so real categories keep their adult
    // items.
    if (hidesAdult())
        rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int i) { return isAdult(i); }), rows.end());
    if (!m_search.isEmpty())
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](int i) { return !index.titleContains(i, m_folded); }),
                   rows.end());
    // With Number order the rows keep the order that members returns, and no sort is run.
    if (m_order != SectionIndex::Order::Number)
        index.sort(rows, m_order);
    return rows;
}

void SectionRowsModel::setQuery(const QString &categoryId, const QString &searchText,
                                SectionIndex::Order order)
{
    // The extra isNull test is needed because QString treats a null string and an empty one as
    // equal. Without it, going from no category (null) to an empty id would return here and show
    // nothing.
    if (categoryId == m_categoryId && searchText == m_search && order == m_order
        && categoryId.isNull() == m_categoryId.isNull())
        return;
    const QByteArray folded = SectionIndex::fold(searchText);
    // Narrowing is used only when the category and order stay the same, the old search was not
    // empty, and the new folded text contains the old one. For example, going from "ma" to "mat"
    // qualifies, because every title containing "mat" also contains "ma", so filtering the current
    // rows gives what a full scan would. Deleting back to "ma" does not qualify and scans again.
    const bool narrowing = categoryId == m_categoryId && order == m_order && !m_search.isEmpty()
                           && folded.contains(m_folded);
    m_categoryId = categoryId;
    m_search = searchText;
    m_folded = folded;
    m_order = order;
    if (narrowing) {
        // Rows that no longer match go; the rest keep their order.
        const SectionIndex &index = sectionIndex();
        // The rows are copied so that applyRows can compare them with m_rows and skip the reset
        // when no row was dropped.
        std::vector<int> rows = m_rows;
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](int i) { return !index.titleContains(i, m_folded); }),
                   rows.end());
        applyRows(std::move(rows));
    } else {
        applyRows(computeRows());
    }
}

void SectionRowsModel::setAdultFilter(const QSet<QString> &adultCategoryIds, bool hide)
{
    // With the same flag and the same set nothing is recomputed. Otherwise the adult cache is
    // cleared, since it was built from the old set.
    if (hide == m_hideAdult && adultCategoryIds == m_adultCategories)
        return;
    m_hideAdult = hide;
    m_adultCategories = adultCategoryIds;
    m_adultKnown = false;
    applyRows(computeRows());
}

bool SectionRowsModel::hidesAdult() const
{
    return m_hideAdult && SectionIndex::isVirtual(m_categoryId);
}

bool SectionRowsModel::isAdult(int item) const
{
    // The flags are computed lazily, once per index and adult set. They are mutable so that the
    // const computeRows can fill them. Items outside the vector count as not adult.
    if (!m_adultKnown) {
        m_adult = sectionIndex().adultItems(m_adultCategories);
        m_adultKnown = true;
    }
    return item >= 0 && size_t(item) < m_adult.size() && m_adult[size_t(item)];
}

void SectionRowsModel::applyRows(std::vector<int> rows)
{
    // Identical rows cause no reset and no signal. countChanged follows only a change in size: the
    // same 10 rows reordered reset the model but leave the count alone.
    if (rows == m_rows)
        return;
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

bool SectionRowsModel::remark(const QString &id)
{
    const int item = positionOf(id);
    // An unknown id, or marks that did not change, return false and leave the rows untouched.
    if (item < 0 || !remarkItem(item))
        return false;
    const SectionIndex &index = sectionIndex();
    const auto at = std::find(m_rows.begin(), m_rows.end(), item);
    const bool shown = at != m_rows.end();
    // belongs repeats the three tests of computeRows against the record's new marks, so a mark
    // that moves the record into or out of the shown category takes effect.
    const bool belongs = index.isMember(item, m_categoryId)
                         && (m_search.isEmpty() || index.titleContains(item, m_folded))
                         && !(hidesAdult() && isAdult(item));
    // There are three cases. Still shown and still matching only refreshes the row; shown but no
    // longer matching removes it; not shown but now matching inserts it. In every other case the
    // rows stay as they are and true is still returned.
    if (shown && belongs) {
        const QModelIndex changed = this->index(int(at - m_rows.begin()));
        emit dataChanged(changed, changed);
    } else if (shown) {
        const int row = int(at - m_rows.begin());
        beginRemoveRows({}, row, row);
        m_rows.erase(at);
        endRemoveRows();
        emit countChanged();
    } else if (belongs) {
        // Where the order puts it among the rows shown (they are sorted by it).
        const auto place = std::upper_bound(m_rows.begin(), m_rows.end(), item,
                                            [&](int a, int b) { return index.before(a, b, m_order); });
        // upper_bound places the item after any rows that compare equal to it under m_order.
        const int row = int(place - m_rows.begin());
        beginInsertRows({}, row, row);
        m_rows.insert(place, item);
        endInsertRows();
        emit countChanged();
    }
    return true;
}

int SectionRowsModel::rowOf(const QString &id) const
{
    const int item = positionOf(id);
    if (item < 0)
        return -1;
    const auto at = std::find(m_rows.begin(), m_rows.end(), item);
    // This is a linear search over the shown rows, giving -1 when the id is unknown or its item is
    // not shown.
    return at == m_rows.end() ? -1 : int(at - m_rows.begin());
}

// --- cards --------------------------------------------------------------------

SectionContentModel::SectionContentModel(QObject *parent) : SectionRowsModel(parent) {}

QHash<int, QByteArray> SectionContentModel::roleNames() const
{
    return {{ItemIdRole, "itemId"},   {CategoryIdRole, "categoryId"}, {TitleRole, "title"},
            {IconRole, "icon"},       {RatingRole, "rating"},         {AddedRole, "added"},
            {LikedRole, "liked"},     {WatchedRole, "watched"},       {ProgressRole, "progress"},
            {IsM3uRole, "isM3u"}};
}

QVariant SectionContentModel::data(const QModelIndex &index, int role) const
{
    // checkIndex rejects rows out of range and any index that has a valid parent. A null record
    // for the row also yields an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ContentModel *c = at(index.row()).get();
    if (!c)
        return {};
    switch (role) {
    case ItemIdRole: return c->id;
    case CategoryIdRole: return c->categoryId;
    case TitleRole: return c->title;
    case IconRole: return c->icon.toString();
    case RatingRole: return c->rating;
    case AddedRole: return c->added;
    case LikedRole: return c->liked;
    case WatchedRole: return c->watched;
    case ProgressRole: return c->progress;
    // The IsM3u value is derived: it is true when the record has a non-empty m3uUrl.
    case IsM3uRole: return !c->m3uUrl.isEmpty();
    default: return {};
    }
}

bool SectionContentModel::setSource(const ContentList &items)
{
    // When the index already holds this list, the rows keep their state and false is returned.
    if (m_index.holds(items))
        return false;
    resetRows([&] { m_index.build(items); });
    return true;
}

// --- channels -----------------------------------------------------------------

SectionChannelModel::SectionChannelModel(QObject *parent) : SectionRowsModel(parent) {}

QHash<int, QByteArray> SectionChannelModel::roleNames() const
{
    return {{ItemIdRole, "itemId"}, {CategoryIdRole, "categoryId"}, {TitleRole, "title"},
            {IconRole, "icon"},     {TvArchiveRole, "tvArchive"},   {LikedRole, "liked"},
            {WatchedRole, "watched"}, {NumberRole, "number"}, {NowPlayingRole, "nowPlaying"}};
}

// The first programme whose half-open span contains nowSecs wins. With start 1000 and stop 2000,
// nowSecs 1999 matches but 2000 does not. Null entries are skipped.
QString SectionChannelModel::currentTitle(const ProgramList &programs, qint64 nowSecs)
{
    for (const ProgramPtr &p : programs)
        if (p && p->startTimestamp.toLongLong() <= nowSecs && nowSecs < p->stopTimestamp.toLongLong())
            return p->title;
    return {};
}

void SectionChannelModel::refreshNowPlaying()
{
    // Only NowPlayingRole is signalled, across every row. An empty model emits nothing, since
    // index(-1) would be invalid.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {NowPlayingRole});
}

QVariant SectionChannelModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChannelModel *c = at(index.row()).get();
    if (!c)
        return {};
    switch (role) {
    case ItemIdRole: return c->id;
    case CategoryIdRole: return c->categoryId;
    case TitleRole: return c->title;
    case IconRole: return c->icon.toString();
    case TvArchiveRole: return c->tvArchive;
    case LikedRole: return c->liked;
    case WatchedRole: return c->watched;
    case NumberRole: return c->number;
    case NowPlayingRole:
        // A source set through setNowPlayingSource takes precedence. Otherwise the clock is read
        // on each call, so the title moves only when a view asks again, for example after
        // refreshNowPlaying.
        if (m_nowPlaying)
            return m_nowPlaying(*c);
        return c->programs ? currentTitle(*c->programs, QDateTime::currentSecsSinceEpoch()) : QString();
    default: return {};
    }
}

bool SectionChannelModel::setSource(const ChannelList &items)
{
    if (m_index.holds(items))
        return false;
    resetRows([&] { m_index.build(items); });
    return true;
}

// --- categories ---------------------------------------------------------------

SectionCategoryModel::SectionCategoryModel(QObject *parent) : RecordListModelBase(parent) {}

int SectionCategoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> SectionCategoryModel::roleNames() const
{
    return {{ItemIdRole, "itemId"}, {TitleRole, "title"}, {CountRole, "count"},
            {IsVirtualRole, "isVirtual"}};
}

QVariant SectionCategoryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CategoryModel *c = m_rows.at(index.row()).get();
    if (!c)
        return {};
    switch (role) {
    case ItemIdRole: return c->id;
    case TitleRole: return c->title;
    // The count is read from the counts index on each call; without one every count is 0.
    case CountRole: return m_counts ? m_counts->countOf(c->id) : 0;
    case IsVirtualRole: return SectionIndex::isVirtual(c->id);
    default: return {};
    }
}

bool SectionCategoryModel::setCategories(const CategoryList &categories,
                                         const QStringList &hiddenIds, const QString &titleFilter)
{
    // The inputs are compared before any filtering, so repeating the same three values costs
    // nothing and returns false.
    if (categories == m_all && hiddenIds == m_hidden && titleFilter == m_filter)
        return false;
    m_all = categories;
    m_hidden = hiddenIds;
    m_filter = titleFilter;
    // Null records and hidden ids are dropped. An empty filter keeps every title; otherwise both
    // sides go through SectionIndex::fold, the same folding the item search uses.
    const QSet<QString> hidden(hiddenIds.cbegin(), hiddenIds.cend());
    const QByteArray folded = SectionIndex::fold(titleFilter);
    CategoryList rows;
    rows.reserve(categories.size());
    for (const CategoryPtr &c : categories)
        if (c && !hidden.contains(c->id)
            && (folded.isEmpty() || SectionIndex::fold(c->title).contains(folded)))
            rows.append(c);
    // New inputs can still give the same rows, for example hiding an id the filter had already
    // excluded. Then there is no reset and the result is false.
    if (rows == m_rows)
        return false;
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = rows;
    endResetModel();
    if (countChanges)
        emit countChanged();
    return true;
}

void SectionCategoryModel::refreshVirtualCounts()
{
    // Only rows with virtual ids are signalled, each on its own, for CountRole alone.
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row) && SectionIndex::isVirtual(m_rows.at(row)->id))
            emit dataChanged(index(row), index(row), {CountRole});
}

void SectionCategoryModel::refreshCounts()
{
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {CountRole});
}

CategoryPtr SectionCategoryModel::at(int row) const
{
    // An out-of-range row yields a null pointer instead of an assertion.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : CategoryPtr();
}

int SectionCategoryModel::rowOf(const QString &id) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row) && m_rows.at(row)->id == id)
            return row;
    return -1;
}
