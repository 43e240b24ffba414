/*
 * Keeps named key-value stores, each in its own SQLite file with a `kv` table. Open loads every
 * row into an in-memory hash, where values above kLargeValueChars are only marked as on disk and
 * are read from the file when asked for. Writes change the hash at once and queue the full value
 * in m_pending. A writer thread swaps that queue into m_writing and saves it in one transaction,
 * retrying with growing delays on failure. Reads of on-disk values look in pending, then writing,
 * then the file, under m_mutex. A global registry of weak pointers lets flushAll and closeAll
 * reach every live store.
 */
#include "repositories/storage/key_value_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "logger_setup.h"
#include "repositories/storage/store_file.h"

namespace {

using store_file::check;
using store_file::SqliteFailure;

// The registry holds weak pointers so it never keeps a store alive. Entries that have expired are
// pruned in openStores.
std::mutex g_registryMutex;
std::vector<std::weak_ptr<KeyValueStore>> &registry()
{
    static std::vector<std::weak_ptr<KeyValueStore>> stores;
    return stores;
}

const auto &log() { return vlog::Logger::get(QStringLiteral("KeyValueStore")); }

// Tries left for pending values when the store closes on a failing file.
constexpr int kTriesOnClose = 3;

// The delay starts at 100 ms and doubles per failure, with the shift capped at 6 and the result at
// 5000 ms. 1 gives 100, 3 gives 400, 6 gives 3200, and 7 or more gives 5000. It is called only
// with failures of at least 1.
std::chrono::milliseconds retryDelay(int failures)
{
    return std::chrono::milliseconds(std::min(100 << std::min(failures - 1, 6), 5000));
}

} // namespace

// A name of 1 to 80 letters, digits, '_', '.' or '-' that does not start with '.' is used as is,
// so "core" becomes "core.sqlite". Any other name, such as ".x" or "a/b", becomes "store-" plus
// the 40 hex digits of its SHA-1.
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

std::shared_ptr<KeyValueStore> KeyValueStore::open(const QString &folder, const QString &name)
{
    store_file::prepareFolder(folder);
    const QString path = QDir(folder).filePath(fileNameFor(name));
    std::shared_ptr<KeyValueStore> store(new KeyValueStore(name, path));

    // A row longer than kLargeValueChars bytes is kept as an on-disk marker with no text. Shorter
    // rows keep their text in memory.
    const auto row = [raw = store.get()](QString key, bool isList, const char *v, int bytes) {
        Value value{isList, bytes > kLargeValueChars, QString()};
        if (!value.onDisk)
            value.text = QString::fromUtf8(v, bytes);
        raw->m_values.insert(key, std::move(value));
    };
    const auto load = [&] {
        // The hash is cleared so a retry after a damaged file was moved aside starts empty.
        store->m_values.clear();
        const store_file::Loaded loaded = store_file::loadFile(path, row);
        store->m_db = loaded.db;
        store->m_readOnly = loaded.readOnly;
    };

    const QFileInfo info(path);
    // Anything that is not a file at the path, such as a folder, is moved aside first so loadFile
    // can create the file.
    if (info.exists() && !info.isFile()) {
        store->m_setAside = store_file::moveAside(path);
        log().warning(QStringLiteral("store %1: a folder stood in place of its file; moved to %2")
                          .arg(name, store->m_setAside));
    }
    try {
        load();
    } catch (const SqliteFailure &first) {
        // Only damage leads to moving the file aside and one fresh attempt. Any other failure, or
        // a second failure, throws StorageError.
        if (!store_file::isDamage(first.rc))
            throw StorageError(QStringLiteral("cannot open %1: %2")
                                   .arg(path, store_file::readableReason(first, path)));
        store->m_setAside = store_file::moveAside(path);
        log().warning(QStringLiteral("store %1 is damaged (%2); moved to %3, starting afresh")
                          .arg(name, first.message, store->m_setAside));
        try {
            load();
        } catch (const SqliteFailure &second) {
            throw StorageError(QStringLiteral("cannot open %1: %2")
                                   .arg(path, store_file::readableReason(second, path)));
        }
    }
    // The store counts as open only after a successful load. A read-only file gets no writer
    // thread, so its changes stay in memory.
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

// Closing here stops and joins the writer, which first drains the queue (see writerLoop).
KeyValueStore::~KeyValueStore()
{
    close();
}

void KeyValueStore::ensureOpen() const
{
    if (!m_open)
        throw StorageError(QStringLiteral("store %1 is closed").arg(m_name));
}

// A missing key gives nullopt, and a key holding a list throws.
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
    // An on-disk value always counts as text here. An empty in-memory text does not.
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
    // A missing on-disk row gives empty text, which parses to an empty list.
    const QString json = it->onDisk ? readStoredText(key).value_or(QString()) : it->text;
    return QJsonDocument::fromJson(json.toUtf8()).array().toVariantList();
}

std::optional<QString> KeyValueStore::readStoredText(const QString &key) const
{
    std::optional<QByteArray> utf8;
    {
        std::lock_guard lock(m_mutex);
        // m_pending is checked before m_writing because it holds the newer value. The file is read
        // under the same lock so the writer cannot swap or clear either queue meanwhile.
        for (const auto *waiting : {&m_pending, &m_writing}) {
            auto it = waiting->constFind(key);
            if (it != waiting->cend())
                return it->asText();
        }
        utf8 = readFromFile(key);
    }
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(*utf8);
}

std::optional<QByteArray> KeyValueStore::readStoredUtf8(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    for (const auto *waiting : {&m_pending, &m_writing}) {
        auto it = waiting->constFind(key);
        if (it != waiting->cend())
            return it->asUtf8();
    }
    return readFromFile(key);
}

// The row's id and byte length are read first. The value is then read through a blob handle into a
// buffer of that size. A step that finds no row leaves the result empty after passing rc to check.
// Each SqliteFailure finalises the statement and becomes a StorageError.
std::optional<QByteArray> KeyValueStore::readFromFile(const QString &key) const
{
    if (!m_db)
        throw StorageError(QStringLiteral("store %1 is closed").arg(m_name));
    sqlite3_stmt *stmt = nullptr;
    std::optional<QByteArray> result;
    try {
        check(sqlite3_prepare_v2(m_db, "SELECT rowid, length(CAST(value AS BLOB)) FROM kv WHERE key = ?1",
                                 -1, &stmt, nullptr),
              m_db, "select");
        const QByteArray k = key.toUtf8();
        sqlite3_bind_text(stmt, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const sqlite3_int64 row = sqlite3_column_int64(stmt, 0);
            const int bytes = sqlite3_column_int(stmt, 1);
            sqlite3_finalize(stmt);
            stmt = nullptr;
            // Read straight into the result: a large value is copied once,
            // not assembled by SQLite first and then copied again.
            QByteArray value(bytes, Qt::Uninitialized);
            sqlite3_blob *blob = nullptr;
            check(sqlite3_blob_open(m_db, "main", "kv", "value", row, 0, &blob), m_db, "read");
            const int read = sqlite3_blob_read(blob, value.data(), bytes, 0);
            sqlite3_blob_close(blob);
            check(read, m_db, "read");
            result = std::move(value);
        } else {
            check(rc, m_db, "read");
        }
    } catch (const SqliteFailure &e) {
        sqlite3_finalize(stmt);
        throw StorageError(QStringLiteral("store %1: %2").arg(m_name, e.message));
    }
    sqlite3_finalize(stmt);
    return result;
}

// A read-only store keeps the whole text in memory and never marks it on disk. Otherwise only
// small values keep their text in memory. The full value is queued, replacing any value still
// pending for the key, so only the latest one is written.
void KeyValueStore::put(const QString &key, Value value)
{
    ensureOpen();
    if (m_readOnly) {
        m_values.insert(key, Value{value.isList, false, value.asText(), QByteArray()});
        return;
    }
    Value inMemory{value.isList, value.length() > kLargeValueChars, QString(), QByteArray()};
    if (!inMemory.onDisk)
        inMemory.text = value.asText();
    m_values.insert(key, std::move(inMemory));
    {
        std::lock_guard lock(m_mutex);
        m_pending.insert(key, std::move(value));
    }
    m_cv.notify_all();
}

void KeyValueStore::putText(const QString &key, const QString &value)
{
    put(key, Value{false, false, value, QByteArray()});
}

// Valid UTF-8 is kept as bytes, so no conversion is needed. A null array becomes "" so the value
// is empty text. Invalid bytes go through fromUtf8, which replaces them.
void KeyValueStore::putUtf8Text(const QString &key, const QByteArray &utf8)
{
    if (utf8.isValidUtf8())
        put(key, Value{false, false, QString(), utf8.isNull() ? QByteArray("") : utf8});
    else
        put(key, Value{false, false, QString::fromUtf8(utf8), QByteArray()});
}

void KeyValueStore::putList(const QString &key, const QVariantList &value)
{
    // Lists are stored as compact JSON array text with isList set. list() parses that text back.
    put(key, Value{true, false,
                   QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(value))
                                         .toJson(QJsonDocument::Compact)),
                   QByteArray()});
}

// The writer calls the listener on its own thread while holding m_mutex, so the listener must not
// call store methods that take that lock.
void KeyValueStore::setProblemListener(std::function<void(const QString &)> listener)
{
    std::lock_guard lock(m_mutex);
    m_problemListener = std::move(listener);
}

// Runs on the writer thread without m_mutex. The whole batch is one IMMEDIATE transaction, so any
// failure rolls back all of it and returns SQLite's reason. A successful commit returns nullopt.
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
        const QByteArray v = it->asUtf8();
        sqlite3_bind_text(upsert, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(upsert, 2, it->isList ? 1 : 0);
        // `v` outlives the step: SQLite need not copy a large value first.
        sqlite3_bind_text(upsert, 3, v.constData(), int(v.size()), SQLITE_STATIC);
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
        // After a failure the loop waits out the retry delay and wakes early only on stop. Once
        // stop is set, that wait returns at once, so retries on close have no delay.
        if (failures == 0)
            m_cv.wait(lock, [this] { return m_stop || !m_pending.isEmpty(); });
        else
            m_cv.wait_for(lock, retryDelay(failures), [this] { return m_stop; });
        if (m_pending.isEmpty()) {
            if (m_stop)
                break;
            continue;
        }
        // The batch moves to m_writing so put can keep queueing, and readers can still find its
        // values, while persist runs unlocked.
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
            // The warning and the problem listener fire only on the first failure in a row. A
            // success resets the count.
            if (++failures == 1) {
                log().warning(QStringLiteral("persisting store %1 failed: %2").arg(m_name, *error));
                if (m_problemListener)
                    m_problemListener(*error);
            }
        } else {
            failures = 0;
        }
        // m_attempts and m_lastFailed let flush tell that an attempt after its start failed.
        m_lastFailed = error.has_value();
        m_writing.clear();
        m_busy = false;
        ++m_attempts;
        m_cv.notify_all();
        // On stop the loop keeps writing until the queue is empty. With a failing file it drops
        // what is left after the third failure in a row.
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

// Returns once nothing is pending and no batch is being written, or once an attempt made after the
// call failed. Without a writer thread, for a read-only or closed store, it returns at once.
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

// Stopping and joining first lets the writer drain the queue before the database closes. A second
// call finds no joinable thread and a null handle, and only marks the store closed again.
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

namespace {
// Strong pointers are taken under the registry lock. flushAll and closeAll then work on them
// outside that lock, and the stores cannot be destroyed meanwhile.
std::vector<std::shared_ptr<KeyValueStore>> openStores()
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
    return open;
}
} // namespace

void KeyValueStore::flushAll()
{
    for (auto &s : openStores())
        s->flush();
}

void KeyValueStore::closeAll()
{
    for (auto &s : openStores())
        s->close();
}
