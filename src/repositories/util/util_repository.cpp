#include "repositories/util/util_repository.h"

#include <QDir>

#include "logger_setup.h"
#include "platform/machine_id.h"
#include "repositories/storage/storage_repository.h"
#include "shared/utils/app_values.h"
#include "shared/utils/language_strings.h"

UtilRepository::UtilRepository(StorageRepository &storage) : m_storage(storage) {}

// --- words and device identity ---------------------------------------------

QString UtilRepository::getText(const QString &key, const QString &defaultText)
{
    const WordTable &words = LanguageStrings::data();
    const auto it = words.constFind(key);
    return it == words.cend() ? defaultText : it.value();
}

QCoro::Task<bool> UtilRepository::getDeviceId()
{
    static const QString prefix = QStringLiteral("WINDOWS-");
    const QString idKey = QString::fromLatin1(StorageKeys::windowsDeviceId);
    const QString macKey = QString::fromLatin1(StorageKeys::macAddress);

    // The core store is open from start-up on; should it not be, the device
    // still gets its identity for this run rather than none at all.
    QString stored;
    bool storeUsable = true;
    try {
        stored = m_storage.getCoreData(idKey);
        const QString mac = m_storage.getCoreData(macKey);
        if (!mac.isEmpty())
            appValues().setMacAddress(mac);
    } catch (const StorageError &e) {
        storeUsable = false;
        vlog::Logger::get(QStringLiteral("UtilRepository"))
            .warning(QStringLiteral("device identity not kept: %1").arg(e.what()));
    }

    if (stored.isEmpty()) {
        stored = machineIdProvider().machineId();
        // Without a usable identifier every such machine would be one and the
        // same device, sharing playlists and passwords.
        if (SystemMachineIdProvider::guidFromMachineIdText(stored).isEmpty())
            stored = keptRandomMachineId(
                QDir(m_storage.rootFolder()).filePath(QStringLiteral("machine-id")));
        stored.remove(QLatin1Char('{'));
        stored.remove(QLatin1Char('}'));
        if (storeUsable)
            m_storage.saveCoreData(idKey, stored);
    }
    appValues().setDeviceId(prefix + stored);
    co_return true;
}
