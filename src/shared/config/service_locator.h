#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

// Maps a service type to its single instance. Each entry is created on its
// first request by its factory, which may request the services it needs.
class ServiceLocator {
public:
    static ServiceLocator &instance();

    template <typename T>
    void registerLazySingleton(std::function<std::shared_ptr<T>()> factory, QString name = {})
    {
        const std::type_index key(typeid(T));
        if (m_entries.count(key))
            throw std::logic_error("service registered twice");
        m_entries.emplace(key, Entry{[f = std::move(factory)] { return std::shared_ptr<void>(f()); },
                                     nullptr, std::move(name)});
        m_order.push_back(key);
    }

    template <typename T>
    T &get()
    {
        auto it = m_entries.find(std::type_index(typeid(T)));
        if (it == m_entries.end())
            throw std::logic_error(std::string("service not registered: ") + typeid(T).name());
        if (!it->second.instance) {
            auto made = it->second.factory();
            it->second.instance = std::move(made);
            m_created.push_back(it->second.name);
        }
        return *static_cast<T *>(it->second.instance.get());
    }

    template <typename T>
    bool isRegistered() const { return m_entries.count(std::type_index(typeid(T))) > 0; }

    template <typename T>
    bool isCreated() const
    {
        auto it = m_entries.find(std::type_index(typeid(T)));
        return it != m_entries.end() && it->second.instance != nullptr;
    }

    QStringList registrationOrder() const;
    // Names of the entries in the order they were created.
    QStringList creationOrder() const { return m_created; }

    // Drops every entry and instance (tests start each case from a clean registry).
    void reset();

private:
    struct Entry {
        std::function<std::shared_ptr<void>()> factory;
        std::shared_ptr<void> instance;
        QString name;
    };
    std::unordered_map<std::type_index, Entry> m_entries;
    std::vector<std::type_index> m_order;
    QStringList m_created;
};

template <typename T>
T &getIt() { return ServiceLocator::instance().get<T>(); }
