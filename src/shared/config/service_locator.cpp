#include "shared/config/service_locator.h"

ServiceLocator &ServiceLocator::instance()
{
    static ServiceLocator locator;
    return locator;
}

QStringList ServiceLocator::registrationOrder() const
{
    QStringList names;
    for (const auto &key : m_order)
        names << m_entries.at(key).name;
    return names;
}

void ServiceLocator::reset()
{
    // Destroy in reverse creation order of registration so later services,
    // which may hold references to earlier ones, go first.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it)
        m_entries.at(*it).instance.reset();
    m_entries.clear();
    m_order.clear();
    m_created.clear();
}
