#include "blocs/list_models/section_index.h"

#include <algorithm>
#include <cmath>
#include <numeric>

const QString SectionIndex::allId = QStringLiteral("all");
const QString SectionIndex::recentId = QStringLiteral("recent");
const QString SectionIndex::continueId = QStringLiteral("continue-watching");
const QString SectionIndex::favoritesId = QStringLiteral("favorites");

bool SectionIndex::isVirtual(const QString &categoryId)
{
    return categoryId == allId || categoryId == recentId || categoryId == continueId
           || categoryId == favoritesId;
}

std::uint8_t SectionIndex::markOf(const QString &categoryId)
{
    if (categoryId == recentId)
        return Watched;
    if (categoryId == continueId)
        return InProgress;
    if (categoryId == favoritesId)
        return Liked;
    return 0;
}

qint64 SectionIndex::addedValue(const QString &added)
{
    bool ok = false;
    const qint64 value = added.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

float SectionIndex::ratingValue(const QString &rating)
{
    bool ok = false;
    const double value = rating.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? float(value) : 0.0f;
}

void SectionIndex::rebuild(int count, const std::function<Facts(int)> &factsOf)
{
    m_slotOf.clear();
    m_slotMembers.clear();
    m_marks.assign(size_t(count), 0);
    m_added.assign(size_t(count), 0);
    m_rating.assign(size_t(count), 0.0f);
    m_titleRank.assign(size_t(count), 0);
    std::fill(std::begin(m_markCount), std::end(m_markCount), 0);

    // Lower-cased titles live only while the A-Z ranks are made.
    std::vector<QString> lowered(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Facts f = factsOf(i);
        auto slot = m_slotOf.constFind(f.categoryId);
        if (slot == m_slotOf.constEnd()) {
            slot = m_slotOf.insert(f.categoryId, int(m_slotMembers.size()));
            m_slotMembers.emplace_back();
        }
        m_slotMembers[size_t(*slot)].push_back(i);
        m_added[size_t(i)] = addedValue(f.added);
        m_rating[size_t(i)] = ratingValue(f.rating);
        lowered[size_t(i)] = f.title.toLower();
        setMarks(i, f.marks);
    }
    std::vector<int> byTitle(static_cast<size_t>(count));
    std::iota(byTitle.begin(), byTitle.end(), 0);
    // Code unit by code unit, as QString's operator< compares.
    std::sort(byTitle.begin(), byTitle.end(),
              [&lowered](int a, int b) { return lowered[size_t(a)] < lowered[size_t(b)]; });
    int rank = 0;
    for (size_t k = 0; k < byTitle.size(); ++k) {
        if (k > 0 && lowered[size_t(byTitle[k])] != lowered[size_t(byTitle[k - 1])])
            ++rank;
        m_titleRank[size_t(byTitle[k])] = rank;
    }
}

bool SectionIndex::setMarks(int item, std::uint8_t marks)
{
    std::uint8_t &current = m_marks[size_t(item)];
    if (current == marks)
        return false;
    for (int bit = 0; bit < 3; ++bit) {
        const bool was = current & (1 << bit);
        const bool is = marks & (1 << bit);
        m_markCount[bit] += int(is) - int(was);
    }
    current = marks;
    return true;
}

int SectionIndex::countOf(const QString &categoryId) const
{
    if (categoryId == allId)
        return size();
    if (const std::uint8_t mark = markOf(categoryId))
        return m_markCount[mark == Liked ? 0 : mark == Watched ? 1 : 2];
    const auto slot = m_slotOf.constFind(categoryId);
    return slot == m_slotOf.constEnd() ? 0 : int(m_slotMembers[size_t(*slot)].size());
}

bool SectionIndex::isMember(int item, const QString &categoryId) const
{
    if (item < 0 || item >= size())
        return false;
    if (categoryId == allId)
        return true;
    if (const std::uint8_t mark = markOf(categoryId))
        return m_marks[size_t(item)] & mark;
    const auto slot = m_slotOf.constFind(categoryId);
    if (slot == m_slotOf.constEnd())
        return false;
    const auto &list = m_slotMembers[size_t(*slot)];
    return std::binary_search(list.begin(), list.end(), item);
}

std::vector<int> SectionIndex::members(const QString &categoryId) const
{
    std::vector<int> out;
    if (categoryId == allId) {
        out.resize(size_t(size()));
        std::iota(out.begin(), out.end(), 0);
    } else if (const std::uint8_t mark = markOf(categoryId)) {
        for (int i = 0; i < size(); ++i)
            if (m_marks[size_t(i)] & mark)
                out.push_back(i);
    } else if (const auto slot = m_slotOf.constFind(categoryId); slot != m_slotOf.constEnd()) {
        out = m_slotMembers[size_t(*slot)];
    }
    return out;
}

bool SectionIndex::before(int a, int b, Order order) const
{
    const auto i = size_t(a), j = size_t(b);
    switch (order) {
    case Order::Number: return a < b;
    case Order::Added: return m_added[i] < m_added[j];
    case Order::Rating: return m_rating[i] > m_rating[j];
    case Order::AZ: return m_titleRank[i] < m_titleRank[j];
    case Order::ZA: return m_titleRank[i] > m_titleRank[j];
    }
    return false;
}

void SectionIndex::sort(std::vector<int> &items, Order order) const
{
    std::sort(items.begin(), items.end(), [this, order](int a, int b) { return before(a, b, order); });
}
