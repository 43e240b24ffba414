#include "repositories/storage/key_value_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "logger_setup.h"

namespace {

std::mutex g_registryMutex;
std::vector<std::weak_ptr<KeyValueStore>> &registry()
{
    static std::vector<std::weak_ptr<KeyValueStore>> stores;
    return stores;
}

const auto &log() { return vlog::Logger::get(QStringLiteral("KeyValueStore")); }

// How long a writer waits for another process that holds the file.
constexpr int kBusyTimeoutMs = 5000;
// Tries left for pending values when the store closes on a failing file.
constexpr int kTriesOnClose = 3;

// A failed SQLite call: its result code and SQLite's own message.
struct SqliteFailure {
    int rc;
    QString message;
};

void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw SqliteFailure{rc, QStringLiteral("%1: %2").arg(QLatin1String(what),
                                                             QString::fromUtf8(sqlite3_errmsg(db)))};
}

// The file is there but is no usable database: it is moved aside, not fixed.
bool isDamage(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// The stores hold addresses with passwords: nobody but the owner may read
// them. Bits are only taken away, never added, so a folder made read-only on
// purpose stays so.
void keepPrivate(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    if (::stat(p.constData(), &st) == 0 && (st.st_mode & 077) != 0)
        ::chmod(p.constData(), st.st_mode & 07700);
#else
    Q_UNUSED(path);
#endif
}

void prepareFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        throw StorageError(QStringLiteral("%1 is not a folder").arg(folder));
    if (!info.exists()) {
        if (!QDir().mkpath(folder))
            throw StorageError(QStringLiteral("cannot create the data folder %1").arg(folder));
    }
    keepPrivate(folder);
}

// Creates an empty store file readable by its owner only; SQLite gives its
// -wal and -shm files the same mode.
void createPrivateFile(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
#else
    Q_UNUSED(path);
#endif
}

// Moves a damaged store (and its write-ahead log) to "<path>.broken-<date>".
QString moveAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".broken-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".broken-%1-%2").arg(stamp).arg(n);
    if (!QDir().rename(path, target))
        throw StorageError(QStringLiteral("%1 is damaged and cannot be moved aside").arg(path));
    // A log left by the damaged file must not be played into the fresh one.
    const QString wal = path + QStringLiteral("-wal");
    if (QFileInfo::exists(wal) && !QDir().rename(wal, target + QStringLiteral("-wal")))
        QFile::remove(wal);
    QFile::remove(path + QStringLiteral("-shm"));
    return target;
}

std::chrono::milliseconds retryDelay(int failures)
{
    return std::chrono::milliseconds(std::min(100 << std::min(failures - 1, 6), 5000));
}

} // namespace

QString KeyValueStore::fileNameFor(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.-]{1,80}$"));
    if (plain.match(name).hasMatch() && !name.startsWith(QLatin1Char('.')))
        return name + QStringLiteral(".sqlite");
    const QByteArray digest =
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("store-%1.sqlite").arg(QString::fromLatin1(digest));
}

KeyValueStore::KeyValueStore(QString name, QString path)
    : m_name(std::move(name)), m_path(std::move(path))
{
}

namespace {

struct Loaded {
    sqlite3 *db = nullptr;
    bool readOnly = false;
};

// Opens the file and hands every row to `row`. Throws SqliteFailure; the
// handle is closed again on failure.
Loaded loadFile(const QString &path,
                       const std::function<void(QString, bool, const char *, int)> &row)
{
    createPrivateFile(path);
    keepPrivate(path);
    keepPrivate(path + QStringLiteral("-wal"));
    keepPrivate(path + QStringLiteral("-shm"));
    Loaded loaded;
    const QByteArray pathBytes = QFile::encodeName(path);
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(pathBytes.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        SqliteFailure failure{rc, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("?")};
        sqlite3_close(db);
        throw failure;
    }
    try {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        loaded.readOnly = sqlite3_db_readonly(db, "main") == 1;
        if (!loaded.readOnly) {
            check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr,
                               nullptr, nullptr),
                  db, "pragma");
            check(sqlite3_exec(db,
                               "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, "
                               "is_list INTEGER NOT NULL DEFAULT 0, value TEXT NOT NULL)",
                               nullptr, nullptr, nullptr),
                  db, "create table");
        }
        sqlite3_stmt *stmt = nullptr;
        int step = sqlite3_prepare_v2(db, "SELECT key, is_list, value FROM kv", -1, &stmt, nullptr);
        // A read-only file that never held a value has no table: it is empty.
        if (!(loaded.readOnly && step != SQLITE_OK && (step & 0xff) == SQLITE_ERROR)) {
            check(step, db, "select");
            while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
                const auto *k = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
                const auto *v = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2));
                row(QString::fromUtf8(k), sqlite3_column_int(stmt, 1) != 0, v,
                    sqlite3_column_bytes(stmt, 2));
            }
            sqlite3_finalize(stmt);
            check(step, db, "read");
        }
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    loaded.db = db;
    return loaded;
}

} // namespace

std::shared_ptr<KeyValueStore> KeyValueStore::open(const QString &folder, const QString &name)
{
    prepareFolder(folder);
    const QString path = QDir(folder).filePath(fileNameFor(name));
    std::shared_ptr<KeyValueStore> store(new KeyValueStore(name, path));

    const auto row = [raw = store.get()](QString key, bool isList, const char *v, int bytes) {
        Value value{isList, bytes > kLargeValueChars, QString()};
        if (!value.onDisk)
            value.text = QString::fromUtf8(v, bytes);
        raw->m_values.insert(key, std::move(value));
    };
    const auto load = [&] {
        store->m_values.clear();
        const Loaded loaded = loadFile(path, row);
        store->m_db = loaded.db;
        store->m_readOnly = loaded.readOnly;
    };

    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        store->m_setAside = moveAside(path);
        log().warning(QStringLiteral("store %1: a folder stood in place of its file; moved to %2")
                          .arg(name, store->m_setAside));
    }
    try {
        load();
    } catch (const SqliteFailure &first) {
        if (!isDamage(first.rc))
            throw StorageError(QStringLiteral("cannot open %1: %2").arg(path, first.message));
        store->m_setAside = moveAside(path);
        log().warning(QStringLiteral("store %1 is damaged (%2); moved to %3, starting afresh")
                          .arg(name, first.message, store->m_setAside));
        try {
            load();
        } catch (const SqliteFailure &second) {
            throw StorageError(QStringLiteral("cannot open %1: %2").arg(path, second.message));
        }
    }
    store->m_open = true;
    if (store->m_readOnly)
        log().warning(QStringLiteral("store %1 is read-only: changes last for this run only").arg(name));
    else
        store->m_writer = std::thread([raw = store.get()] { raw->writerLoop(); });
    {
        std::lock_guard lock(g_registryMutex);
        registry().push_back(store);
    }
    return store;
}

KeyValueStore::~KeyValueStore()
{
    close();
}

void KeyValueStore::ensureOpen() const
{
    if (!m_open)
        throw StorageError(QStringLiteral("store %1 is closed").arg(m_name));
}

std::optional<QString> KeyValueStore::text(const QString &key) const
{
    ensureOpen();
    auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    if (it->isList)
        throw StorageError(QStringLiteral("%1 holds a list, not a text").arg(key));
    if (it->onDisk)
        return readStoredText(key);
    return it->text;
}

bool KeyValueStore::hasText(const QString &key) const
{
    ensureOpen();
    auto it = m_values.constFind(key);
    return it != m_values.cend() && !it->isList && (it->onDisk || !it->text.isEmpty());
}

QVariantList KeyValueStore::list(const QString &key) const
{
    ensureOpen();
    auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return {};
    if (!it->isList)
        throw StorageError(QStringLiteral("%1 holds a text, not a list").arg(key));
    const QString json = it->onDisk ? readStoredText(key).value_or(QString()) : it->text;
    return QJsonDocument::fromJson(json.toUtf8()).array().toVariantList();
}

std::optional<QString> KeyValueStore::readStoredText(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    for (const auto *waiting : {&m_pending, &m_writing}) {
        auto it = waiting->constFind(key);
        if (it != waiting->cend())
            return it->text;
    }
    if (!m_db)
        throw StorageError(QStringLiteral("store %1 is closed").arg(m_name));
    sqlite3_stmt *stmt = nullptr;
    std::optional<QString> result;
    try {
        check(sqlite3_prepare_v2(m_db, "SELECT value FROM kv WHERE key = ?1", -1, &stmt, nullptr),
              m_db, "select");
        const QByteArray k = key.toUtf8();
        sqlite3_bind_text(stmt, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)),
                                       sqlite3_column_bytes(stmt, 0));
        else
            check(rc, m_db, "read");
    } catch (const SqliteFailure &e) {
        sqlite3_finalize(stmt);
        throw StorageError(QStringLiteral("store %1: %2").arg(m_name, e.message));
    }
    sqlite3_finalize(stmt);
    return result;
}

void KeyValueStore::put(const QString &key, Value value)
{
    ensureOpen();
    if (m_readOnly) {
        m_values.insert(key, std::move(value));
        return;
    }
    Value inMemory{value.isList, value.text.size() > kLargeValueChars, QString()};
    if (!inMemory.onDisk)
        inMemory.text = value.text;
    m_values.insert(key, std::move(inMemory));
    {
        std::lock_guard lock(m_mutex);
        m_pending.insert(key, std::move(value));
    }
    m_cv.notify_all();
}

void KeyValueStore::putText(const QString &key, const QString &value)
{
    put(key, Value{false, false, value});
}

void KeyValueStore::putList(const QString &key, const QVariantList &value)
{
    put(key, Value{true, false,
                   QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(value))
                                         .toJson(QJsonDocument::Compact))});
}

void KeyValueStore::setProblemListener(std::function<void(const QString &)> listener)
{
    std::lock_guard lock(m_mutex);
    m_problemListener = std::move(listener);
}

std::optional<QString> KeyValueStore::persist(const QHash<QString, Value> &batch)
{
    // SQLite's message is taken before ROLLBACK, which would replace it.
    const auto failed = [this] {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return reason;
    };
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_stmt *upsert = nullptr;
    if (sqlite3_prepare_v2(m_db,
                           "INSERT INTO kv(key, is_list, value) VALUES(?1, ?2, ?3) "
                           "ON CONFLICT(key) DO UPDATE SET is_list = ?2, value = ?3",
                           -1, &upsert, nullptr)
        != SQLITE_OK)
        return failed();
    for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
        const QByteArray k = it.key().toUtf8();
        const QByteArray v = it->text.toUtf8();
        sqlite3_bind_text(upsert, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(upsert, 2, it->isList ? 1 : 0);
        sqlite3_bind_text(upsert, 3, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(upsert) != SQLITE_DONE) {
            const QString reason = failed();
            sqlite3_finalize(upsert);
            return reason;
        }
        sqlite3_reset(upsert);
    }
    sqlite3_finalize(upsert);
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    return std::nullopt;
}

void KeyValueStore::writerLoop()
{
    std::unique_lock lock(m_mutex);
    int failures = 0;
    for (;;) {
        if (failures == 0)
            m_cv.wait(lock, [this] { return m_stop || !m_pending.isEmpty(); });
        else
            m_cv.wait_for(lock, retryDelay(failures), [this] { return m_stop; });
        if (m_pending.isEmpty()) {
            if (m_stop)
                break;
            continue;
        }
        m_writing.swap(m_pending);
        m_busy = true;
        lock.unlock();
        const std::optional<QString> error = persist(m_writing);
        lock.lock();
        if (error) {
            // Put the batch back behind anything written meanwhile: newer values win.
            for (auto it = m_writing.cbegin(); it != m_writing.cend(); ++it)
                if (!m_pending.contains(it.key()))
                    m_pending.insert(it.key(), *it);
            if (++failures == 1) {
                log().warning(QStringLiteral("persisting store %1 failed: %2").arg(m_name, *error));
                if (m_problemListener)
                    m_problemListener(*error);
            }
        } else {
            failures = 0;
        }
        m_lastFailed = error.has_value();
        m_writing.clear();
        m_busy = false;
        ++m_attempts;
        m_cv.notify_all();
        if (error && m_stop && failures >= kTriesOnClose) {
            log().warning(QStringLiteral("store %1 closed with %2 values not saved: %3")
                              .arg(m_name)
                              .arg(m_pending.size())
                              .arg(*error));
            m_pending.clear();
            break;
        }
    }
}

void KeyValueStore::flush()
{
    if (!m_writer.joinable())
        return;
    std::unique_lock lock(m_mutex);
    const quint64 start = m_attempts;
    m_cv.notify_all();
    m_cv.wait(lock, [this, start] {
        if (m_busy)
            return false;
        return m_pending.isEmpty() || (m_attempts > start && m_lastFailed);
    });
}

void KeyValueStore::close()
{
    if (m_writer.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        m_writer.join();
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_db) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    m_open = false;
}

void KeyValueStore::flushAll()
{
    std::vector<std::shared_ptr<KeyValueStore>> open;
    {
        std::lock_guard lock(g_registryMutex);
        auto &stores = registry();
        for (auto it = stores.begin(); it != stores.end();) {
            if (auto s = it->lock()) {
                open.push_back(std::move(s));
                ++it;
            } else {
                it = stores.erase(it);
            }
        }
    }
    for (auto &s : open)
        s->flush();
}
