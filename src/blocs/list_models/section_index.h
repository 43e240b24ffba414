#pragma once

#include <QSet>

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "models/category_model.h"

// What the browsing screens need to know about one section's items (movies,
// series or channels) to answer "which items belong to this category, in this
// order, matching this text" and "how many items has each category" without
// touching the records' texts on every keystroke.
//
// Built once per catalogue load (a few linear passes); afterwards filtering
// and ordering work on small per-item keys. Marks (favourite, watched,
// progress) live on the shared records and change after the build: `remark`
// brings one item's keys and the virtual counts up to date.
class SectionIndex {
public:
    // Bits of `marks`.
    enum Mark : std::uint8_t { Liked = 1, Watched = 2, InProgress = 4 };

    enum class Order { Number = 0, Added = 1, Rating = 2, AZ = 3, ZA = 4 };
    static constexpr int orderCount = 5;

    // Ids of the virtual categories placed in front of the provider's ones.
    static const QString allId;
    static const QString recentId;
    static const QString continueId;
    static const QString favoritesId;
    static bool isVirtual(const QString &categoryId);

    // The mark bit that makes an item a member of a virtual category (0 for
    // "all" and for provider categories).
    static std::uint8_t markOf(const QString &categoryId);

    // Loose provider values as numbers: anything unreadable (empty, "N/A",
    // "nan", ...) counts as 0, so orderings stay strict weak orders.
    static qint64 addedValue(const QString &added);
    static float ratingValue(const QString &rating);

    int size() const { return int(m_marks.size()); }
    // Items of the category, whatever the search text (the counts shown beside
    // a category).
    int countOf(const QString &categoryId) const;
    bool isMember(int item, const QString &categoryId) const;
    // Positions (in the section's list) of the category's items, in list order.
    std::vector<int> members(const QString &categoryId) const;
    std::uint8_t marks(int item) const { return m_marks[size_t(item)]; }
    // Per item, 1 for adult content: in one of `adultCategoryIds`, or with an
    // adult word in its own title.
    std::vector<std::uint8_t> adultItems(const QSet<QString> &adultCategoryIds) const;

    // A title in the form the search compares, as UTF-8: case folded, accents
    // dropped and compatibility forms made plain ("Amélie" and "AMELIE" both
    // give "amelie"), so a search typed without accents finds accented titles.
    static QByteArray fold(QStringView text);
    // Whether the item's folded title contains `folded` (from fold()).
    bool titleContains(int item, QByteArrayView folded) const
    {
        const auto from = m_foldedAt[size_t(item)], to = m_foldedAt[size_t(item) + 1];
        return QByteArrayView(m_folded.constData() + from, qsizetype(to - from)).contains(folded);
    }

    // Orders item positions in place.
    void sort(std::vector<int> &items, Order order) const;
    // The strict weak order `sort` uses: true when item a comes before b.
    bool before(int a, int b, Order order) const;

protected:
    struct Facts {
        QString categoryId;
        QString title;
        QString added;
        QString rating;
        std::uint8_t marks = 0;
    };
    // Rebuilds everything from `count` items whose facts `factsOf` gives.
    void rebuild(int count, const std::function<Facts(int)> &factsOf);
    // Updates one item's marks; true when they changed.
    bool setMarks(int item, std::uint8_t marks);

private:
    QHash<QString, int> m_slotOf;                 // category id -> slot
    std::vector<std::vector<int>> m_slotMembers;  // slot -> item positions
    std::vector<std::uint8_t> m_marks;            // per item
    std::vector<qint64> m_added;                  // per item
    std::vector<float> m_rating;                  // per item
    // Every title folded, one after the other; item i is [m_foldedAt[i], m_foldedAt[i+1]).
    QByteArray m_folded;
    std::vector<quint32> m_foldedAt;
    // Per item: place in A-Z order. Made on a worker after each build (the
    // counts do not wait for it); the first A-Z or Z-A order waits if needed.
    mutable QFuture<std::vector<int>> m_titleRankLater;
    mutable std::vector<int> m_titleRank;
    const std::vector<int> &titleRank() const;
    int m_markCount[3] = {0, 0, 0};               // liked, watched, in progress
};

// The index over a list of shared records of one kind (ContentModel or
// ChannelModel; channels have no progress).
template <typename Record>
class SectionIndexOf : public SectionIndex {
public:
    using Ptr = std::shared_ptr<Record>;
    using List = QList<Ptr>;

    static std::uint8_t marksOf(const Record &r)
    {
        std::uint8_t m = 0;
        if (r.liked)
            m |= Liked;
        if (r.watched)
            m |= Watched;
        if constexpr (requires { r.progress; }) {
            if (r.progress > 0)
                m |= InProgress;
        }
        return m;
    }

    void build(const List &items)
    {
        m_items = items;
        m_positionOf.clear();
        rebuild(int(items.size()), [&items](int i) {
            const Record *r = items.at(i).get();
            if (!r)
                return Facts{};
            Facts f{r->categoryId, r->title, {}, {}, marksOf(*r)};
            if constexpr (requires { r->added; r->rating; }) {
                f.added = r->added;
                f.rating = r->rating;
            }
            return f;
        });
    }

    const List &items() const { return m_items; }
    Ptr at(int item) const { return item >= 0 && item < m_items.size() ? m_items.at(item) : Ptr(); }
    // Same list object (no copy was made since): a mark change, not a new catalogue.
    bool holds(const List &items) const
    {
        return items.size() == m_items.size() && items.constData() == m_items.constData();
    }
    // Re-reads the marks of the record at `item`; true when they changed.
    bool remark(int item)
    {
        const Record *r = m_items.at(item).get();
        return r && setMarks(item, marksOf(*r));
    }
    // Position of the record with that id, or -1. The id table is made on
    // the first call after a build (marks are rare next to loads).
    int positionOf(const QString &id) const
    {
        if (m_positionOf.isEmpty() && !m_items.isEmpty()) {
            m_positionOf.reserve(m_items.size());
            for (int i = 0; i < m_items.size(); ++i)
                if (m_items.at(i))
                    m_positionOf.insert(m_items.at(i)->id, i);
        }
        const auto it = m_positionOf.constFind(id);
        return it == m_positionOf.constEnd() ? -1 : *it;
    }

private:
    List m_items;
    mutable QHash<QString, int> m_positionOf;
};
