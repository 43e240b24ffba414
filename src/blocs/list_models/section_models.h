#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QStringList>

#include <vector>

#include "blocs/list_models/record_list_model.h"
#include "blocs/list_models/section_index.h"
#include "models/category_model.h"
#include "models/content_model.h"

// The cards of one browsing section: the items of the selected category that
// match the search text, in the chosen order. Rows are positions into the
// section's list; nothing is copied from the records. A changed mark moves or
// updates only the rows it concerns.
class SectionContentModel : public RecordListModelBase {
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

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A new catalogue list. The same list object again changes nothing.
    // Returns true when the index was rebuilt.
    bool setSource(const ContentList &items);
    // Which items to show. Typing that extends the text narrows the rows
    // already shown instead of scanning the whole section again.
    void setQuery(const QString &categoryId, const QString &searchText, SectionIndex::Order order);
    // The record with that id changed its marks: update its row, and add or
    // drop it when it joins or leaves a virtual category shown now. True when
    // the marks changed.
    bool remark(const QString &id);

    const SectionIndex &sectionIndex() const { return m_index; }
    ContentPtr at(int row) const;
    int rowOf(const QString &id) const;
    // The section's record with that id, shown or not.
    ContentPtr find(const QString &id) const { return m_index.at(m_index.positionOf(id)); }
    const QString &categoryId() const { return m_categoryId; }

private:
    std::vector<int> computeRows() const;
    void applyRows(std::vector<int> rows);

    SectionIndexOf<ContentModel> m_index;
    std::vector<int> m_rows;
    QString m_categoryId;
    QString m_search;
    QByteArray m_folded; // m_search as the index compares it
    SectionIndex::Order m_order = SectionIndex::Order::Number;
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
