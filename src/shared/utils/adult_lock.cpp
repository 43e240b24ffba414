/*
 * Combines the stored hide setting with an unlock flag that lasts for the run, and picks out adult
 * categories by their titles.
 */
#include "shared/utils/adult_lock.h"

#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/config/service_locator.h"

AdultLock &AdultLock::instance()
{
    static AdultLock *lock = new AdultLock; // lives for the whole run
    return *lock;
}

StorageRepository *AdultLock::storage() const
{
    // Without a registered StorageRepository, for example after a locator reset, the lock works
    // with no store. Otherwise getIt may create the store here.
    return ServiceLocator::instance().isRegistered<StorageRepository>() ? &getIt<StorageRepository>() : nullptr;
}

bool AdultLock::settingOn() const
{
    const StorageRepository *store = storage();
    // No store counts as on, and so does any stored value other than "off".
    return !store || store->getCoreData(QString::fromLatin1(settingKey)) != QLatin1String("off");
}

void AdultLock::setSettingOn(bool on)
{
    if (on == settingOn())
        return;
    if (StorageRepository *store = storage())
        store->saveCoreData(QString::fromLatin1(settingKey), on ? QStringLiteral("on") : QStringLiteral("off"));
    emit changed();
}

bool AdultLock::hides() const
{
    return !m_unlocked && settingOn();
}

void AdultLock::unlock()
{
    // Unlocking is one-way for the run; only the first call announces it.
    if (m_unlocked)
        return;
    m_unlocked = true;
    emit changed();
}

QSet<QString> AdultLock::adultCategoryIds(const CategoryList &categories)
{
    QSet<QString> ids;
    for (const CategoryPtr &c : categories)
        if (c && UtilRepository::isAdult(c->title))
            ids.insert(c->id);
    return ids;
}
