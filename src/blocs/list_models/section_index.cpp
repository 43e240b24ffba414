/*
 * Builds and queries a per-section index of items. rebuild makes one pass over the items: it
 * groups positions into category slots, parses added and rating into numbers, appends each folded
 * title to one buffer of offsets, and counts mark bits. A-Z ranks are sorted on a worker thread
 * and collected only when titleRank is first needed. countOf, isMember and members handle "all"
 * first, then the mark-based virtual categories, and finally the provider slots. setMarks keeps
 * m_markCount equal to the bit totals in m_marks.
 */
#include "blocs/list_models/section_index.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>

#include <QtConcurrent/QtConcurrentRun>

const QString SectionIndex::allId = QStringLiteral("all");
const QString SectionIndex::recentId = QStringLiteral("recent");
const QString SectionIndex::continueId = QStringLiteral("continue-watching");
const QString SectionIndex::favoritesId = QStringLiteral("favorites");

bool SectionIndex::isVirtual(const QString &categoryId)
{
    return categoryId == allId || categoryId == recentId || categoryId == continueId
           || categoryId == favoritesId;
}

// "all" also yields 0, so every caller checks allId before it tests this result.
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

// Unreadable text becomes 0: " 42 " gives 42, while "N/A" or "" gives 0.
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

namespace {

// Letters that compatibility decomposition leaves whole but that users type
// as plain Latin letters.
QStringView plainLetters(char16_t u)
{
    // These letters survive NFKD as single characters, so they are spelled out here, for example ß
    // becomes "ss".
    switch (u) {
    case u'ß': return u"ss";
    case u'æ': return u"ae";
    case u'œ': return u"oe";
    case u'ø': return u"o";
    case u'đ': return u"d";
    case u'ð': return u"d";
    case u'ł': return u"l";
    case u'ı': return u"i";
    case u'þ': return u"th";
    default: return {};
    }
}

QByteArray foldUnicode(QStringView text)
{
    // Accents become combining marks of their own, which are dropped.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        // After decomposition an accented letter is a base letter plus a mark, so "é" leaves only
        // "e".
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing
            || category == QChar::Mark_SpacingCombining)
            continue;
        const QStringView plain = plainLetters(c.unicode());
        if (plain.isEmpty())
            out.append(c);
        else
            out.append(plain);
    }
    // Returned as UTF-8, the same byte form as the ASCII fast path, so results from both paths
    // compare directly.
    return out.toUtf8();
}

} // namespace

QByteArray SectionIndex::fold(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Pure ASCII is lowercased byte by byte ("ABC" gives "abc"). The first non-ASCII character
        // discards the partial output and folds the whole text again.
        if (u >= 0x80) // anything beyond ASCII takes the full path
            return foldUnicode(text);
        out.append(char(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u));
    }
    return out;
}

void SectionIndex::rebuild(int count, const std::function<Facts(int)> &factsOf)
{
    // Everything is reset, so a later rebuild on a new list leaves no slots, counts or titles from
    // the previous one.
    m_slotOf.clear();
    m_slotMembers.clear();
    m_marks.assign(size_t(count), 0);
    m_added.assign(size_t(count), 0);
    m_rating.assign(size_t(count), 0.0f);
    m_titleRank.clear();
    std::fill(std::begin(m_markCount), std::end(m_markCount), 0);
    m_folded.clear();
    // A leading 0 gives count+1 offsets, so item i's title spans [at[i], at[i+1]).
    m_foldedAt.assign(1, 0);
    m_foldedAt.reserve(size_t(count) + 1);

    for (int i = 0; i < count; ++i) {
        const Facts f = factsOf(i);
        // Slots are numbered in first-seen order. Items are pushed with increasing i, so each slot
        // list stays ascending, which the binary search in isMember relies on.
        auto slot = m_slotOf.constFind(f.categoryId);
        if (slot == m_slotOf.constEnd()) {
            slot = m_slotOf.insert(f.categoryId, int(m_slotMembers.size()));
            m_slotMembers.emplace_back();
        }
        m_slotMembers[size_t(*slot)].push_back(i);
        m_added[size_t(i)] = addedValue(f.added);
        m_rating[size_t(i)] = ratingValue(f.rating);
        m_folded.append(fold(f.title));
        m_foldedAt.push_back(quint32(m_folded.size()));
        // m_marks and m_markCount were just zeroed, so each call adds exactly this item's bits to
        // the counts.
        setMarks(i, f.marks);
    }

    // The folded titles are shared with the worker (read only on both sides).
    const QByteArray folded = m_folded;
    const std::vector<quint32> at = m_foldedAt;
    m_titleRankLater = QtConcurrent::run([folded, at, count] {
        const auto title = [&](int i) {
            return std::string_view(folded.constData() + at[size_t(i)], at[size_t(i) + 1] - at[size_t(i)]);
        };
        std::vector<int> byTitle(static_cast<size_t>(count));
        std::iota(byTitle.begin(), byTitle.end(), 0);
        // Titles are compared as raw bytes of their folded UTF-8 form.
        std::sort(byTitle.begin(), byTitle.end(), [&](int a, int b) { return title(a) < title(b); });
        std::vector<int> rank(static_cast<size_t>(count));
        // Equal titles share one rank: for titles "b", "a", "a" the sorted order is items 1, 2, 0,
        // giving ranks 1, 0, 0.
        int r = 0;
        for (size_t k = 0; k < byTitle.size(); ++k) {
            if (k > 0 && title(byTitle[k]) != title(byTitle[k - 1]))
                ++r;
            rank[size_t(byTitle[k])] = r;
        }
        return rank;
    });
}

std::vector<std::uint8_t> SectionIndex::adultItems(const QSet<QString> &adultCategoryIds) const
{
    // Category membership is applied first; the word check then runs only on items not already
    // marked.
    std::vector<std::uint8_t> adult(m_marks.size(), 0);
    for (const QString &id : adultCategoryIds) {
        const auto slot = m_slotOf.constFind(id);
        if (slot != m_slotOf.constEnd())
            for (int item : m_slotMembers[size_t(*slot)])
                adult[size_t(item)] = 1;
    }
    // The same words as the parental rule, on the folded (lower-case) titles.
    for (int i = 0; i < size(); ++i)
        if (!adult[size_t(i)]
            && (titleContains(i, "adult") || titleContains(i, "xxx") || titleContains(i, "porn")))
            adult[size_t(i)] = 1;
    return adult;
}

const std::vector<int> &SectionIndex::titleRank() const
{
    // result() blocks until the worker is done. The future is then cleared, so the ranks are taken
    // once per build.
    if (m_titleRank.size() != m_marks.size() && m_titleRankLater.isValid()) {
        m_titleRank = m_titleRankLater.result();
        m_titleRankLater = {};
    }
    return m_titleRank;
}

bool SectionIndex::setMarks(int item, std::uint8_t marks)
{
    std::uint8_t &current = m_marks[size_t(item)];
    if (current == marks)
        return false;
    // Each of the three bits moves its count by +1, -1 or 0. For example, going from 1 to 6 gives
    // liked -1, watched +1 and in progress +1.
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
    // Maps Liked, Watched and InProgress to positions 0, 1 and 2 of m_markCount.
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
    // The comparison is reversed so that higher ratings come first.
    case Order::Rating: return m_rating[i] > m_rating[j];
    case Order::AZ: return titleRank()[i] < titleRank()[j];
    case Order::ZA: return titleRank()[i] > titleRank()[j];
    }
    return false;
}

void SectionIndex::sort(std::vector<int> &items, Order order) const
{
    if (order == Order::AZ || order == Order::ZA)
        titleRank(); // made before the comparisons start
    std::sort(items.begin(), items.end(), [this, order](int a, int b) { return before(a, b, order); });
}
