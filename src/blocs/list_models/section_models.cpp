#include "blocs/list_models/section_models.h"

#include <algorithm>

// --- cards --------------------------------------------------------------------

SectionContentModel::SectionContentModel(QObject *parent) : RecordListModelBase(parent) {}

int SectionContentModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> SectionContentModel::roleNames() const
{
    return {{ItemIdRole, "itemId"},   {CategoryIdRole, "categoryId"}, {TitleRole, "title"},
            {IconRole, "icon"},       {RatingRole, "rating"},         {AddedRole, "added"},
            {LikedRole, "liked"},     {WatchedRole, "watched"},       {ProgressRole, "progress"},
            {IsM3uRole, "isM3u"}};
}

QVariant SectionContentModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ContentModel *c = m_index.at(m_rows[size_t(index.row())]).get();
    if (!c)
        return {};
    switch (role) {
    case ItemIdRole: return c->id;
    case CategoryIdRole: return c->categoryId;
    case TitleRole: return c->title;
    case IconRole: return c->icon;
    case RatingRole: return c->rating;
    case AddedRole: return c->added;
    case LikedRole: return c->liked;
    case WatchedRole: return c->watched;
    case ProgressRole: return c->progress;
    case IsM3uRole: return !c->m3uUrl.isEmpty();
    default: return {};
    }
}

bool SectionContentModel::setSource(const ContentList &items)
{
    if (m_index.holds(items))
        return false;
    beginResetModel();
    m_index.build(items);
    m_rows = computeRows();
    endResetModel();
    emit countChanged();
    return true;
}

std::vector<int> SectionContentModel::computeRows() const
{
    if (m_categoryId.isNull()) // no category selected
        return {};
    std::vector<int> rows = m_index.members(m_categoryId);
    if (!m_search.isEmpty())
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](int i) { return !m_index.titleContains(i, m_folded); }),
                   rows.end());
    if (m_order != SectionIndex::Order::Number)
        m_index.sort(rows, m_order);
    return rows;
}

void SectionContentModel::setQuery(const QString &categoryId, const QString &searchText,
                                   SectionIndex::Order order)
{
    if (categoryId == m_categoryId && searchText == m_search && order == m_order)
        return;
    const QByteArray folded = SectionIndex::fold(searchText);
    const bool narrowing = categoryId == m_categoryId && order == m_order && !m_search.isEmpty()
                           && folded.contains(m_folded);
    m_categoryId = categoryId;
    m_search = searchText;
    m_folded = folded;
    m_order = order;
    if (narrowing) {
        // Rows that no longer match go; the rest keep their order.
        std::vector<int> rows = m_rows;
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](int i) { return !m_index.titleContains(i, m_folded); }),
                   rows.end());
        applyRows(std::move(rows));
    } else {
        applyRows(computeRows());
    }
}

void SectionContentModel::applyRows(std::vector<int> rows)
{
    if (rows == m_rows)
        return;
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

bool SectionContentModel::remark(const QString &id)
{
    const int item = m_index.positionOf(id);
    if (item < 0 || !m_index.remark(item))
        return false;
    const auto at = std::find(m_rows.begin(), m_rows.end(), item);
    const bool shown = at != m_rows.end();
    const bool belongs = m_index.isMember(item, m_categoryId)
                         && (m_search.isEmpty() || m_index.titleContains(item, m_folded));
    if (shown && belongs) {
        const QModelIndex changed = index(int(at - m_rows.begin()));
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
                                            [this](int a, int b) { return m_index.before(a, b, m_order); });
        const int row = int(place - m_rows.begin());
        beginInsertRows({}, row, row);
        m_rows.insert(place, item);
        endInsertRows();
        emit countChanged();
    }
    return true;
}

ContentPtr SectionContentModel::at(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_index.at(m_rows[size_t(row)]) : ContentPtr();
}

int SectionContentModel::rowOf(const QString &id) const
{
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (const ContentModel *c = m_index.at(m_rows[row]).get(); c && c->id == id)
            return int(row);
    return -1;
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
    case CountRole: return m_counts ? m_counts->countOf(c->id) : 0;
    case IsVirtualRole: return SectionIndex::isVirtual(c->id);
    default: return {};
    }
}

bool SectionCategoryModel::setCategories(const CategoryList &categories,
                                         const QStringList &hiddenIds, const QString &titleFilter)
{
    if (categories == m_all && hiddenIds == m_hidden && titleFilter == m_filter)
        return false;
    m_all = categories;
    m_hidden = hiddenIds;
    m_filter = titleFilter;
    const QSet<QString> hidden(hiddenIds.cbegin(), hiddenIds.cend());
    CategoryList rows;
    rows.reserve(categories.size());
    for (const CategoryPtr &c : categories)
        if (c && !hidden.contains(c->id)
            && (titleFilter.isEmpty() || c->title.contains(titleFilter, Qt::CaseInsensitive)))
            rows.append(c);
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
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : CategoryPtr();
}

int SectionCategoryModel::rowOf(const QString &id) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row) && m_rows.at(row)->id == id)
            return row;
    return -1;
}
