#include "repositories/storage/key_value_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <sqlite3.h>

#include <vector>

#include "logger_setup.h"

namespace {

std::mutex g_registryMutex;
std::vector<std::weak_ptr<KeyValueStore>> &registry()
{
    static std::vector<std::weak_ptr<KeyValueStore>> stores;
    return stores;
}

void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw StorageError(QStringLiteral("%1: %2").arg(QLatin1String(what),
                                                        QString::fromUtf8(sqlite3_errmsg(db))));
}

const auto &log() { return vlog::Logger::get(QStringLiteral("KeyValueStore")); }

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

std::shared_ptr<KeyValueStore> KeyValueStore::open(const QString &folder, const QString &name)
{
    if (!QDir().mkpath(folder))
        throw StorageError(QStringLiteral("cannot create the data folder %1").arg(folder));
    const QString path = QDir(folder).filePath(fileNameFor(name));
    std::shared_ptr<KeyValueStore> store(new KeyValueStore(name, path));

    sqlite3 *db = nullptr;
    const QByteArray pathBytes = path.toUtf8();
    int rc = sqlite3_open_v2(pathBytes.constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("?");
        sqlite3_close(db);
        throw StorageError(QStringLiteral("cannot open %1: %2").arg(path, message));
    }
    store->m_db = db;
    try {
        check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr,
                           nullptr, nullptr),
              db, "pragma");
        check(sqlite3_exec(db,
                           "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, "
                           "is_list INTEGER NOT NULL DEFAULT 0, value TEXT NOT NULL)",
                           nullptr, nullptr, nullptr),
              db, "create table");
        sqlite3_stmt *stmt = nullptr;
        check(sqlite3_prepare_v2(db, "SELECT key, is_list, value FROM kv", -1, &stmt, nullptr), db,
              "select");
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto *k = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            const auto *v = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2));
            const int vlen = sqlite3_column_bytes(stmt, 2);
            store->m_values.insert(QString::fromUtf8(k),
                                   Value{sqlite3_column_int(stmt, 1) != 0,
                                         QString::fromUtf8(v, vlen)});
        }
        sqlite3_finalize(stmt);
        check(rc, db, "read");
    } catch (...) {
        sqlite3_close(db);
        store->m_db = nullptr;
        throw;
    }
    store->m_open = true;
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
    return it->text;
}

QVariantList KeyValueStore::list(const QString &key) const
{
    ensureOpen();
    auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return {};
    if (!it->isList)
        throw StorageError(QStringLiteral("%1 holds a text, not a list").arg(key));
    return QJsonDocument::fromJson(it->text.toUtf8()).array().toVariantList();
}

void KeyValueStore::putText(const QString &key, const QString &value)
{
    ensureOpen();
    const Value v{false, value};
    m_values.insert(key, v);
    {
        std::lock_guard lock(m_mutex);
        m_pending.insert(key, v);
    }
    m_cv.notify_all();
}

void KeyValueStore::putList(const QString &key, const QVariantList &value)
{
    ensureOpen();
    const Value v{true, QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(value))
                                              .toJson(QJsonDocument::Compact))};
    m_values.insert(key, v);
    {
        std::lock_guard lock(m_mutex);
        m_pending.insert(key, v);
    }
    m_cv.notify_all();
}

void KeyValueStore::writerLoop()
{
    sqlite3_stmt *upsert = nullptr;
    sqlite3_prepare_v2(m_db,
                       "INSERT INTO kv(key, is_list, value) VALUES(?1, ?2, ?3) "
                       "ON CONFLICT(key) DO UPDATE SET is_list = ?2, value = ?3",
                       -1, &upsert, nullptr);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [this] { return m_stop || !m_pending.isEmpty(); });
        if (m_pending.isEmpty() && m_stop)
            break;
        QHash<QString, Value> batch;
        batch.swap(m_pending);
        m_writing = true;
        lock.unlock();

        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        bool ok = true;
        for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
            const QByteArray k = it.key().toUtf8();
            const QByteArray v = it->text.toUtf8();
            sqlite3_bind_text(upsert, 1, k.constData(), k.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int(upsert, 2, it->isList ? 1 : 0);
            sqlite3_bind_text(upsert, 3, v.constData(), v.size(), SQLITE_TRANSIENT);
            if (sqlite3_step(upsert) != SQLITE_DONE)
                ok = false;
            sqlite3_reset(upsert);
        }
        if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK || !ok) {
            log().warning(QStringLiteral("persisting store %1 failed: %2")
                              .arg(m_name, QString::fromUtf8(sqlite3_errmsg(m_db))));
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }

        lock.lock();
        m_writing = false;
        m_cv.notify_all();
    }
    sqlite3_finalize(upsert);
}

void KeyValueStore::flush()
{
    if (!m_writer.joinable())
        return;
    std::unique_lock lock(m_mutex);
    m_cv.notify_all();
    m_cv.wait(lock, [this] { return m_pending.isEmpty() && !m_writing; });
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
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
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
