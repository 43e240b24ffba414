#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

// Untyped part of the record list models: what QML sees besides the roles.
class RecordListModelBase : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;

    int count() const { return rowCount(); }
    // All roles of one row by role name (an empty map outside the list).
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void countChanged();
};

// A list model over shared records. Setting a list made of the same records in
// the same order keeps the rows and, when asked, tells the views that their
// marks may have changed; anything else resets the model.
template <typename Record>
class RecordListModel : public RecordListModelBase {
public:
    using Ptr = std::shared_ptr<Record>;
    using Getter = std::function<QVariant(const Record &)>;

    explicit RecordListModel(QObject *parent = nullptr) : RecordListModelBase(parent) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_items.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const int at = role - Qt::UserRole - 1;
        if (at < 0 || at >= int(m_getters.size()) || !m_items.at(index.row()))
            return {};
        return m_getters[size_t(at)](*m_items.at(index.row()));
    }

    QHash<int, QByteArray> roleNames() const override { return m_roleNames; }

    const QList<Ptr> &items() const { return m_items; }
    Ptr at(int row) const { return row >= 0 && row < m_items.size() ? m_items.at(row) : Ptr(); }

    void setItems(const QList<Ptr> &items, bool refreshSameRows = true)
    {
        if (items == m_items) {
            m_items = items;
            if (refreshSameRows && !m_items.isEmpty())
                emit dataChanged(index(0), index(int(m_items.size()) - 1));
            return;
        }
        const bool countChanges = items.size() != m_items.size();
        beginResetModel();
        m_items = items;
        endResetModel();
        if (countChanges)
            emit countChanged();
    }

    // Rows holding `record` are told that it changed.
    void refresh(const Record *record)
    {
        for (int row = 0; row < m_items.size(); ++row)
            if (m_items.at(row).get() == record)
                emit dataChanged(index(row), index(row));
    }

protected:
    void addRole(const QByteArray &name, Getter getter)
    {
        m_roleNames.insert(Qt::UserRole + 1 + int(m_getters.size()), name);
        m_getters.push_back(std::move(getter));
    }

private:
    QList<Ptr> m_items;
    std::vector<Getter> m_getters;
    QHash<int, QByteArray> m_roleNames;
};
