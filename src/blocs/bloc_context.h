#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

// The place that owns the state holders of one application root and hands
// them out by type. Screens and services that are given a context reach the
// holders through it (`context.read<PlayListBloc>()`). A holder is created on
// its first request and lives as long as the context; it must be
// constructible as `T(QObject *parent)` and finds its context again through
// `BlocContext::of(this)`.
class BlocContext : public QObject {
    Q_OBJECT
public:
    explicit BlocContext(QObject *parent = nullptr);
    ~BlocContext() override;

    template <typename T>
    T &read()
    {
        const std::type_index key(typeid(T));
        auto it = m_holders.find(key);
        if (it != m_holders.end())
            return *static_cast<T *>(it->second);
        auto *holder = new T(this);
        m_holders.emplace(key, holder);
        m_created.push_back(holder);
        return *holder;
    }

    template <typename T>
    bool isCreated() const
    {
        return m_holders.count(std::type_index(typeid(T))) > 0;
    }

    // The context that owns `holder`, or nullptr when it has none.
    static BlocContext *of(const QObject *holder);

private:
    std::unordered_map<std::type_index, QObject *> m_holders;
    std::vector<QPointer<QObject>> m_created;
};
