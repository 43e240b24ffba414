#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

#include "repositories/storage/key_value_store.h"
#include "repositories/storage/storage_keys.h"
#include "shared/utils/enums.h"

// Tells listeners (the settings object of the screens) what changed in the
// stores, so they need not poll. Signals come on the interface thread, right
// after the change is visible to reads.
class StorageEvents : public QObject {
    Q_OBJECT
signals:
    // Another per-playlist store became current, or the current one was
    // closed (then hasDataStorage() is false).
    void dataStoreChanged();
    void coreDataChanged(const QString &key);
    // A key of the current per-playlist store was written.
    void dataChanged(const QString &key);
};

// The program's only persistent storage: the core store and one store per
// playlist. Every key is listed in storage_keys.h.
class StorageRepository {
public:
    StorageRepository();
    ~StorageRepository();

    // The folder of the stores: $VANTIRO_DATA_DIR when set, else the platform's
    // application-data folder (never a temporary folder the system may wipe).
    static QString defaultRootFolder();
    void setRootFolder(const QString &folder) { m_root = folder; }
    const QString &rootFolder() const { return m_root; }

    // Both throw StorageError with the real reason when the store cannot be
    // used. A damaged store file is moved aside and a fresh one started, with
    // a notice for the user.
    QCoro::Task<> initCoreStorage();
    QCoro::Task<> initDataStroage(const QString &playlistId);
    // initCoreStorage for callers that wait with QCoro::waitFor: "" when the
    // core store is open, else the reason it cannot be.
    QCoro::Task<QString> openCoreStorage();
    // Where a damaged core store file was moved at start-up; "" if none.
    QString coreSetAsidePath() const { return m_core ? m_core->setAsidePath() : QString(); }
    // The current playlist's store, for workers that read large values
    // (KeyValueStore::readStoredText); null when none is open.
    std::shared_ptr<KeyValueStore> currentDataStore() const { return m_data; }
    // Closes a playlist's store (its data stay on disk); if it was the current
    // one, no per-playlist store is current afterwards.
    void closeDataStorage(const QString &playlistId);
    bool hasDataStorage() const { return m_data && m_data->isOpen(); }
    QString currentPlaylistStoreName() const { return m_data ? m_data->name() : QString(); }

    QString getCoreData(const QString &key) const;
    void saveCoreData(const QString &key, const QString &value);
    QVariantList getCoreListData() const;
    void saveCoreListData(const QVariantList &languages);

    // With no per-playlist store current (no playlist opened yet, or the
    // current one was closed) a read gives "" and a write is refused: false,
    // and one log line per key. A device without playlists is a normal state,
    // not an error for the screens.
    QString getStringData(const QString &key) const;
    bool saveStringData(const QString &key, const QString &value);
    // The same with the text as UTF-8 bytes, stored without a UTF-16 copy.
    bool saveUtf8Data(const QString &key, const QByteArray &utf8);
    // A text that is not empty is stored under the key (a large one is not read).
    bool hasStringData(const QString &key) const;

    QStringList getWatchedContents(ContentsType type) const;
    QStringList getFavoriteContents(ContentsType type) const;
    QStringList getLockedCategories(ContentsType type) const;

    StorageEvents &events() { return m_events; }

    // Persists everything written so far (every open store).
    void flush();

    static QString watchedKey(ContentsType type);
    static QString favoriteKey(ContentsType type);
    static QStringList splitList(const QString &text);

    // The notice shown (once per run) when settings cannot be saved.
    static QString cannotSaveNotice(const QString &reason);

private:
    // Opens a store on a worker; throws StorageError with the real reason.
    QCoro::Task<std::shared_ptr<KeyValueStore>> openStore(QString name);
    void watchProblems(KeyValueStore &store);
    KeyValueStore &core() const;
    KeyValueStore *data() const;
    bool saveData(const QString &key, const std::function<void(KeyValueStore &, const QString &)> &put);
    void setCurrentData(std::shared_ptr<KeyValueStore> store);

    QString m_root;
    std::shared_ptr<KeyValueStore> m_core;
    std::shared_ptr<KeyValueStore> m_data;
    QHash<QString, std::shared_ptr<KeyValueStore>> m_open;
    QSet<QString> m_refusedKeys; // keys whose refused write was logged already
    StorageEvents m_events;
    std::shared_ptr<bool> m_toldCannotSave = std::make_shared<bool>(false);
};
