/*
 * Opens the core store and the per-playlist stores and gives the screens typed reads and writes
 * over them. A store is opened on a QtConcurrent worker and awaited from a coroutine; a failure
 * comes back as a message and is thrown again as StorageError on the awaiting side. m_open keeps
 * one store per playlist id and m_data points at the current one, and playlist reads and writes go
 * through data(), which is null when none is current or it was closed. Every store reports write
 * problems through one shared flag.
 */
#include "repositories/storage/storage_repository.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QStandardPaths>
#include <QtConcurrent>

#include <utility>

#include "logger_setup.h"
#include "repositories/util/util_repository.h"
#include "shared/utils/notices.h"

// The root is chosen once; openStore copies m_root when it runs, so setRootFolder takes effect
// only for stores opened after it.
StorageRepository::StorageRepository() : m_root(defaultRootFolder()) {}

StorageRepository::~StorageRepository()
{
    // The current store always comes from m_open, so closing these and the core store closes every
    // store this object opened; close also flushes.
    for (auto &store : m_open)
        store->close();
    if (m_core)
        m_core->close();
}

QString StorageRepository::defaultRootFolder()
{
    const QString fromEnv = qEnvironmentVariable("VANTIRO_DATA_DIR");
    // An empty variable counts as unset.
    if (!fromEnv.isEmpty())
        return fromEnv;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // writableLocation may give "" when no such folder is known; home/.local/share is used then.
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share");
    return folder + QStringLiteral("/vantiro-player-pro");
}

namespace {

// The worker's result: either a store or the message of the exception that prevented it.
struct Opened {
    std::shared_ptr<KeyValueStore> store;
    QString error;
};

// Notices go through the interface thread, whichever thread finds the problem.
void showNotice(const QString &text)
{
    // Without an application instance the notice is dropped; otherwise it is queued to the
    // application object's thread.
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [text] { Notices::instance().toast(text, 520, Notices::kLastingMs); },
            Qt::QueuedConnection);
}

} // namespace

QString StorageRepository::cannotSaveNotice(const QString &reason)
{
    return UtilRepository::getText(QStringLiteral("settings_cannot_be_saved"),
                                   QStringLiteral("Settings cannot be saved: %1"))
        .arg(reason);
}

QCoro::Task<std::shared_ptr<KeyValueStore>> StorageRepository::openStore(QString name)
{
    // Copied so the worker lambda holds only values and never reads this object.
    const QString root = m_root;
    // Caught on the worker: an exception crossing QtConcurrent arrives as a
    // bare std::exception without its message.
    auto job = [root, name] {
        Opened opened;
        try {
            opened.store = KeyValueStore::open(root, name);
        } catch (const std::exception &e) {
            opened.error = QString::fromUtf8(e.what());
        }
        return opened;
    };
    QFuture<Opened> future = QtConcurrent::run(job);
    const Opened opened = co_await future;
    // A null store means open threw; the worker's message is thrown again here, on the awaiting
    // side.
    if (!opened.store)
        throw StorageError(opened.error);
    watchProblems(*opened.store);
    co_return opened.store;
}

void StorageRepository::watchProblems(KeyValueStore &store)
{
    // The lambda holds its own share of the flag, so it stays valid while a store keeps the
    // listener. std::exchange sets it and returns the old value: only the first problem, from any
    // store, shows the notice.
    const auto told = m_toldCannotSave;
    const auto tell = [told](const QString &reason) {
        if (std::exchange(*told, true))
            return;
        showNotice(cannotSaveNotice(reason));
    };
    // A read-only file is reported at once, through the same once-only path.
    if (store.isReadOnly())
        tell(QStringLiteral("the file %1 is read-only").arg(store.filePath()));
    store.setProblemListener(tell);
}

QCoro::Task<> StorageRepository::initCoreStorage()
{
    // An open core store is kept; a closed one is opened again.
    if (m_core && m_core->isOpen())
        co_return;
    QCoro::Task<std::shared_ptr<KeyValueStore>> opening =
        openStore(QString::fromLatin1(StorageKeys::coreStoreName));
    // Assigned only on success: a throw leaves m_core unchanged.
    m_core = co_await opening;
}

QCoro::Task<QString> StorageRepository::openCoreStorage()
{
    // QCoro 0.8's waitFor never returns when the awaited task throws (its
    // helper coroutine keeps the exception and never quits its event loop),
    // so the failure is turned into a value before it gets there.
    QString error;
    // An empty result means success; any exception becomes its message.
    try {
        QCoro::Task<> opening = initCoreStorage();
        co_await opening;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    co_return error;
}

QCoro::Task<> StorageRepository::initDataStroage(const QString &playlistId)
{
    auto it = m_open.find(playlistId);
    // A cached but closed store is not reused: it is opened again and the insert below replaces
    // the entry.
    if (it != m_open.end() && (*it)->isOpen()) {
        setCurrentData(*it);
        co_return;
    }
    QCoro::Task<std::shared_ptr<KeyValueStore>> opening = openStore(playlistId);
    auto store = co_await opening;
    // A set-aside path means the damaged file was moved and this store starts empty.
    if (!store->setAsidePath().isEmpty())
        showNotice(UtilRepository::getText(QStringLiteral("playlist_data_set_aside"),
                                           QStringLiteral("The saved data of this playlist were "
                                                          "damaged and have been set aside; the "
                                                          "catalogue is loaded again.")));
    m_open.insert(playlistId, store);
    setCurrentData(store);
}

void StorageRepository::setCurrentData(std::shared_ptr<KeyValueStore> store)
{
    // Selecting the store that is already current emits nothing.
    if (m_data == store)
        return;
    m_data = std::move(store);
    emit m_events.dataStoreChanged();
}

void StorageRepository::closeDataStorage(const QString &playlistId)
{
    // take removes the entry, so a later initDataStroage opens the file afresh; an unknown id does
    // nothing.
    auto store = m_open.take(playlistId);
    if (!store)
        return;
    store->close();
    if (m_data == store)
        setCurrentData(nullptr);
}

KeyValueStore &StorageRepository::core() const
{
    // Only checks that the core store was opened; a closed one fails inside KeyValueStore.
    if (!m_core)
        throw StorageError(QStringLiteral("the core store is not open"));
    return *m_core;
}

KeyValueStore *StorageRepository::data() const
{
    // A closed current store counts as none, so reads give "" and writes are refused.
    return m_data && m_data->isOpen() ? m_data.get() : nullptr;
}

QString StorageRepository::getCoreData(const QString &key) const
{
    // An absent key gives ""; a key holding a list throws StorageError.
    return core().text(key).value_or(QString());
}

void StorageRepository::saveCoreData(const QString &key, const QString &value)
{
    core().putText(key, value);
    // Emitted after putText, when the new value already reads back from memory.
    emit m_events.coreDataChanged(key);
}

QVariantList StorageRepository::getCoreListData() const
{
    return core().list(QString::fromLatin1(StorageKeys::languages));
}

void StorageRepository::saveCoreListData(const QVariantList &languages)
{
    core().putList(QString::fromLatin1(StorageKeys::languages), languages);
}

QString StorageRepository::getStringData(const QString &key) const
{
    const KeyValueStore *store = data();
    return store ? store->text(key).value_or(QString()) : QString();
}

bool StorageRepository::hasStringData(const QString &key) const
{
    const KeyValueStore *store = data();
    return store && store->hasText(key);
}

bool StorageRepository::saveStringData(const QString &key, const QString &value)
{
    // The lambda holds value by reference; saveData calls it before it returns.
    return saveData(key, [&value](KeyValueStore &store, const QString &k) { store.putText(k, value); });
}

bool StorageRepository::saveUtf8Data(const QString &key, const QByteArray &utf8)
{
    return saveData(key, [&utf8](KeyValueStore &store, const QString &k) { store.putUtf8Text(k, utf8); });
}

bool StorageRepository::saveData(const QString &key,
                                 const std::function<void(KeyValueStore &, const QString &)> &put)
{
    KeyValueStore *store = data();
    if (!store) {
        // The set is never cleared, so each key is logged at most once per run, even after a store
        // opens.
        if (!m_refusedKeys.contains(key)) {
            m_refusedKeys.insert(key);
            vlog::Logger::get(QStringLiteral("StorageRepository"))
                .warning(QStringLiteral("no playlist is open: \"%1\" not stored").arg(key));
        }
        return false;
    }
    put(*store, key);
    // Only accepted writes emit dataChanged.
    emit m_events.dataChanged(key);
    return true;
}

QStringList StorageRepository::splitList(const QString &text)
{
    // Without this check split would give one empty entry for an empty text.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char(','));
}

QString StorageRepository::watchedKey(ContentsType type)
{
    switch (type) {
    case ContentsType::movie: return QString::fromLatin1(StorageKeys::watchedMovies);
    case ContentsType::episod: return QString::fromLatin1(StorageKeys::watchedEpisods);
    case ContentsType::series: return QString::fromLatin1(StorageKeys::watchedSeries);
    case ContentsType::channel: return QString::fromLatin1(StorageKeys::watchedChannels);
    // Other types give "", and the getters below return an empty list for it.
    default: return {};
    }
}

QString StorageRepository::favoriteKey(ContentsType type)
{
    switch (type) {
    case ContentsType::movie: return QString::fromLatin1(StorageKeys::favoriteMovies);
    case ContentsType::episod: return QString::fromLatin1(StorageKeys::favoriteEpisods);
    case ContentsType::series: return QString::fromLatin1(StorageKeys::favoriteSeries);
    case ContentsType::channel: return QString::fromLatin1(StorageKeys::favoriteChannels);
    default: return {};
    }
}

QStringList StorageRepository::getWatchedContents(ContentsType type) const
{
    const QString key = watchedKey(type);
    return key.isEmpty() ? QStringList() : splitList(getStringData(key));
}

QStringList StorageRepository::getFavoriteContents(ContentsType type) const
{
    const QString key = favoriteKey(type);
    return key.isEmpty() ? QStringList() : splitList(getStringData(key));
}

QStringList StorageRepository::getLockedCategories(ContentsType type) const
{
    // Movies, series and channels share one list of locked categories.
    if (type != ContentsType::movie && type != ContentsType::series
        && type != ContentsType::channel)
        return {};
    return splitList(getStringData(QString::fromLatin1(StorageKeys::lockedChannels)));
}

void StorageRepository::flush()
{
    // Core first, then every cached playlist store still open; each flush waits until its writer
    // has persisted or failed.
    if (m_core)
        m_core->flush();
    for (auto &store : m_open)
        if (store->isOpen())
            store->flush();
}
