#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <vector>

#include "shared/utils/record_list_model.h"
#include "blocs/list_models/section_index.h"

// The items of one whole section (channels, movies or series) whose title
// contains a text, ignoring case, in the section's order. No text: no rows.
// Rows are positions into the section's list; typing that extends the text
// narrows the rows already found instead of scanning the section again.
template <typename Record>
class SearchResultModel : public RecordListModelBase {
public:
    using Ptr = std::shared_ptr<Record>;
    using List = QList<Ptr>;
    enum Role { ItemIdRole = Qt::UserRole + 1, TitleRole, IconRole, CategoryIdRole };

    explicit SearchResultModel(QObject *parent = nullptr) : RecordListModelBase(parent) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QHash<int, QByteArray> roleNames() const override
    {
        return {{ItemIdRole, "itemId"}, {TitleRole, "title"}, {IconRole, "icon"},
                {CategoryIdRole, "categoryId"}};
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const Record *r = m_index.at(m_rows[size_t(index.row())]).get();
        if (!r)
            return {};
        switch (role) {
        case ItemIdRole: return r->id;
        case TitleRole: return r->title;
        case IconRole: return r->icon.toString();
        case CategoryIdRole: return r->categoryId;
        default: return {};
        }
    }

    // A new catalogue list; the same list object again changes nothing.
    void setSource(const List &items)
    {
        if (m_index.holds(items))
            return;
        m_index.build(items);
        m_adult.clear();
        m_adultKnown = false;
        apply(scan(), true);
    }
    // `hide`: adult content (items of `adultCategoryIds`, titles with an adult
    // word) is left out of the results.
    void setAdultFilter(const QSet<QString> &adultCategoryIds, bool hide)
    {
        if (hide == m_hideAdult && adultCategoryIds == m_adultCategories)
            return;
        m_hideAdult = hide;
        m_adultCategories = adultCategoryIds;
        m_adultKnown = false;
        apply(scan(), false);
    }
    void setSearch(const QString &text)
    {
        if (text == m_search)
            return;
        const QByteArray folded = SectionIndex::fold(text);
        const bool narrowing = !m_folded.isEmpty() && folded.contains(m_folded);
        m_search = text;
        m_folded = folded;
        if (!narrowing) {
            apply(scan(), false);
            return;
        }
        std::vector<int> rows = m_rows;
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [this](int i) { return !m_index.titleContains(i, m_folded); }),
                   rows.end());
        apply(std::move(rows), false);
    }

    Ptr at(int row) const
    {
        return row >= 0 && row < int(m_rows.size()) ? m_index.at(m_rows[size_t(row)]) : Ptr();
    }
    const QString &search() const { return m_search; }

private:
    std::vector<int> scan() const
    {
        std::vector<int> rows;
        if (m_folded.isEmpty())
            return rows;
        if (m_hideAdult && !m_adultKnown) {
            m_adult = m_index.adultItems(m_adultCategories);
            m_adultKnown = true;
        }
        for (int i = 0; i < m_index.size(); ++i)
            if (m_index.titleContains(i, m_folded) && !(m_hideAdult && m_adult[size_t(i)]))
                rows.push_back(i);
        return rows;
    }
    void apply(std::vector<int> rows, bool newSource)
    {
        if (!newSource && rows == m_rows)
            return;
        const bool countChanges = rows.size() != m_rows.size();
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        if (countChanges)
            emit countChanged();
    }

    SectionIndexOf<Record> m_index;
    std::vector<int> m_rows;
    QString m_search;
    QByteArray m_folded;
    bool m_hideAdult = false;
    QSet<QString> m_adultCategories;
    mutable std::vector<std::uint8_t> m_adult; // per item, while m_adultKnown
    mutable bool m_adultKnown = false;
};
