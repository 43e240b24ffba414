#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QStringList>

#include <functional>
#include <vector>

#include "shared/utils/record_list_model.h"
#include "blocs/list_models/section_index.h"
#include "models/category_model.h"
#include "models/channel_model.h"
#include "models/content_model.h"

// The rows of one browsing section: the items of the selected category that
// match the search text, in the chosen order. Rows are positions into the
// section's list; nothing is copied from the records. A changed mark moves or
// updates only the rows it concerns. The records' kind (and so the roles) is
// left to the two models below.
class SectionRowsModel : public RecordListModelBase {
    Q_OBJECT
public:
    using RecordListModelBase::RecordListModelBase;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;

    // Which items to show. Typing that extends the text narrows the rows
    // already shown instead of scanning the whole section again.
    void setQuery(const QString &categoryId, const QString &searchText, SectionIndex::Order order);
    // The record with that id changed its marks: update its row, and add or
    // drop it when it joins or leaves a virtual category shown now. True when
    // the marks changed.
    bool remark(const QString &id);
    // Row of the record with that id, or -1 when it is not shown.
    int rowOf(const QString &id) const;
    // `hide`: the virtual categories (All, Recently Viewed, Favorites, ...)
    // leave out adult content: items of `adultCategoryIds` and items with an
    // adult word in their title. The real categories show what they hold.
    void setAdultFilter(const QSet<QString> &adultCategoryIds, bool hide);

    virtual const SectionIndex &sectionIndex() const = 0;
    const QString &categoryId() const { return m_categoryId; }

protected:
    // A new source list: `rebuildIndex` builds the index, inside the model reset.
    void resetRows(const std::function<void()> &rebuildIndex);
    // Item position in the section's list of the row (valid rows only).
    int itemAt(int row) const { return m_rows[size_t(row)]; }
    bool validRow(int row) const { return row >= 0 && row < int(m_rows.size()); }

private:
    virtual int positionOf(const QString &id) const = 0;
    virtual bool remarkItem(int item) = 0;
    std::vector<int> computeRows() const;
    void applyRows(std::vector<int> rows);
    bool hidesAdult() const;
    bool isAdult(int item) const;

    std::vector<int> m_rows;
    QString m_categoryId;
    QString m_search;
    QByteArray m_folded; // m_search as the index compares it
    SectionIndex::Order m_order = SectionIndex::Order::Number;
    bool m_hideAdult = false;
    QSet<QString> m_adultCategories;
    mutable std::vector<std::uint8_t> m_adult; // per item; empty until asked for
    mutable bool m_adultKnown = false;
};

// The cards of the movies or the series section.
class SectionContentModel : public SectionRowsModel {
    Q_OBJECT
public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        CategoryIdRole,
        TitleRole,
        IconRole,
        RatingRole,
        AddedRole,
        LikedRole,
        WatchedRole,
        ProgressRole,
        IsM3uRole,
    };

    explicit SectionContentModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A new catalogue list. The same list object again changes nothing.
    // Returns true when the index was rebuilt.
    bool setSource(const ContentList &items);

    const SectionIndex &sectionIndex() const override { return m_index; }
    ContentPtr at(int row) const { return validRow(row) ? m_index.at(itemAt(row)) : ContentPtr(); }
    // The section's record with that id, shown or not.
    ContentPtr find(const QString &id) const { return m_index.at(m_index.positionOf(id)); }

private:
    int positionOf(const QString &id) const override { return m_index.positionOf(id); }
    bool remarkItem(int item) override { return m_index.remark(item); }

    SectionIndexOf<ContentModel> m_index;
};

// The channels of the live section.
class SectionChannelModel : public SectionRowsModel {
    Q_OBJECT
public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        CategoryIdRole,
        TitleRole,
        IconRole,
        TvArchiveRole,
        LikedRole,
        WatchedRole,
        NumberRole,
        NowPlayingRole, // the current programme's title ("" when no guide knows it)
    };

    explicit SectionChannelModel(QObject *parent = nullptr);

    // Where the current programme of a channel comes from (an M3U list's
    // guide); by default the programmes kept on the channel's record.
    void setNowPlayingSource(std::function<QString(const ChannelModel &)> source)
    {
        m_nowPlaying = std::move(source);
    }
    // The guide changed or time went on: the rows ask for their programme again.
    void refreshNowPlaying();
    // The programme running now among `programs` ("" for none).
    static QString currentTitle(const ProgramList &programs, qint64 nowSecs);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool setSource(const ChannelList &items);

    const SectionIndex &sectionIndex() const override { return m_index; }
    ChannelPtr at(int row) const { return validRow(row) ? m_index.at(itemAt(row)) : ChannelPtr(); }
    ChannelPtr find(const QString &id) const { return m_index.at(m_index.positionOf(id)); }

private:
    int positionOf(const QString &id) const override { return m_index.positionOf(id); }
    bool remarkItem(int item) override { return m_index.remark(item); }

    SectionIndexOf<ChannelModel> m_index;
    std::function<QString(const ChannelModel &)> m_nowPlaying;
};

// The categories of one section as shown: hidden ones left out, optionally
// narrowed by a title text, each with the count of its items.
class SectionCategoryModel : public RecordListModelBase {
    Q_OBJECT
public:
    enum Role { ItemIdRole = Qt::UserRole + 1, TitleRole, CountRole, IsVirtualRole };

    explicit SectionCategoryModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // `counts` gives the numbers shown; it must outlive the model's use.
    void setCounts(const SectionIndex *counts) { m_counts = counts; }
    // Returns true when the rows changed.
    bool setCategories(const CategoryList &categories, const QStringList &hiddenIds,
                       const QString &titleFilter);
    // The counts of the virtual categories may have moved.
    void refreshVirtualCounts();
    // Every count may have moved (a new catalogue under the same categories).
    void refreshCounts();

    CategoryPtr at(int row) const;
    int rowOf(const QString &id) const;

private:
    const SectionIndex *m_counts = nullptr;
    CategoryList m_all;
    QStringList m_hidden;
    QString m_filter;
    CategoryList m_rows;
};
