/*
 * Keeps devices, their playlists and the shared state of the service's instances in one SQLite
 * file in WAL mode, creating or migrating its schema in open. Every write goes through the single
 * writer connection while holding m_writeMutex, normally inside a Transaction that rolls back
 * unless committed. Reads borrow one of at most four query-only pooled connections inside a
 * Reader, so several statements see one snapshot. Statement wraps prepare, bind, step and
 * finalize, and reports every error except constraint failures. open must succeed before any other
 * call, because it makes m_writer and brings the schema up to date.
 */
#include "device_store.h"

#include "metrics.h"
#include "secure_random.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace service {

namespace {

// Each entry brings the schema from its position to the next version. An
// entry is never changed once released: later changes are new entries.
// Version 1 adopts files written before the schema was versioned, whose
// tables have the same shape.
const char *const kMigrations[] = {
    "CREATE TABLE IF NOT EXISTS devices("
    " id INTEGER PRIMARY KEY,"
    " device_id TEXT NOT NULL,"
    " app_type TEXT NOT NULL,"
    " mac_address TEXT NOT NULL UNIQUE,"
    " device_key TEXT NOT NULL,"
    " version TEXT,"
    " created_at INTEGER NOT NULL,"
    " last_seen INTEGER,"
    " UNIQUE(device_id, app_type));"
    "CREATE TABLE IF NOT EXISTS playlists("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " device INTEGER NOT NULL REFERENCES devices(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL,"
    " url TEXT NOT NULL,"
    " type TEXT NOT NULL,"
    " is_protected INTEGER NOT NULL DEFAULT 0,"
    " created_at INTEGER NOT NULL,"
    " updated_at INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS playlists_device ON playlists(device);",
    // Version 2: the version in a table of its own (as every back end keeps
    // it), and what the instances of the service share.
    "CREATE TABLE schema_version(version INTEGER NOT NULL);"
    "INSERT INTO schema_version VALUES(0);"
    "CREATE TABLE shared_state("
    " kind TEXT NOT NULL,"
    " key TEXT NOT NULL,"
    " value TEXT NOT NULL,"
    " expires_at INTEGER NOT NULL,"
    " PRIMARY KEY(kind, key)) WITHOUT ROWID;"
    "CREATE INDEX shared_state_expiry ON shared_state(expires_at);",
};
// Adding a schema version means adding one entry here and raising kSchemaVersion to match, or this
// fails to compile.
static_assert(std::size(kMigrations) == kSchemaVersion);

// A device seen again within this time is not written back: the answer to a
// start of the player stays a read.
constexpr long long kLastSeenResolution = 3600;
// Read connections the pool opens at most. Further readers wait on m_readerFree until one is
// released.
constexpr int kMaxReaders = 4;

long long now() { return static_cast<long long>(std::time(nullptr)); }

// Every storage error goes both to stderr and to the database error counter in Metrics.
void report(sqlite3 *db, const char *what)
{
    std::fprintf(stderr, "vantiro-service: storage: %s: %s\n", what, db ? sqlite3_errmsg(db) : "no connection");
    Metrics::instance().databaseError();
}

// A string may hold several statements. Any error message is printed, counted and freed, and only
// SQLITE_OK counts as success.
bool exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (err) {
        std::fprintf(stderr, "vantiro-service: storage: %s\n", err);
        Metrics::instance().databaseError();
        sqlite3_free(err);
    }
    return rc == SQLITE_OK;
}

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql) : m_db(db)
    {
        // A failed prepare leaves m_stmt null. step then returns SQLITE_ERROR without running
        // anything, and sqlite3_finalize accepts a null statement.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            report(db, "prepare");
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int i, const std::string &v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be gone before step
        // runs.
        sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &bind(int i, long long v)
    {
        sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code (reported).
    int step()
    {
        const int rc = m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR;
        // Constraint failures, such as a clashing address or an existing device, are left for the
        // caller to handle, so they are neither printed nor counted. The mask & 0xff takes the
        // primary code out of an extended one.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE && (sqlite3_extended_errcode(m_db) & 0xff) != SQLITE_CONSTRAINT)
            report(m_db, "step");
        return rc;
    }
    // Ready to run again with new values.
    void reset()
    {
        sqlite3_reset(m_stmt);
        // Clearing the bindings means a parameter not bound again runs as NULL instead of keeping
        // the previous row's value.
        sqlite3_clear_bindings(m_stmt);
    }
    long long integer(int col) const { return sqlite3_column_int64(m_stmt, col); }
    std::string text(int col) const
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
        // The length comes from sqlite3_column_bytes, so embedded NUL bytes survive. A NULL column
        // reads as an empty string.
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, col))) : std::string();
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

sqlite3 *openConnection(const std::string &path, int flags, std::string *error)
{
    sqlite3 *db = nullptr;
    // NOMUTEX drops SQLite's own per-connection locking. Each connection is used by one thread at
    // a time, through the pool or the writer mutex.
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        *error = db ? sqlite3_errmsg(db) : "cannot open the database";
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to 5 s for a lock held by another connection or process before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 5000);
    // FULL: a commit is on disk when it returns, so an answered change
    // survives a crash of the machine too, not only of the process.
    if (!exec(db, "PRAGMA foreign_keys=ON; PRAGMA synchronous=FULL;")) {
        *error = sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

std::optional<Device> selectDevice(sqlite3 *db, const std::string &deviceId, const std::string &appType,
                                   long long *lastSeen = nullptr, std::string *version = nullptr)
{
    // lastSeen and version are optional outputs. authenticate uses them to decide whether the
    // device needs a write.
    Statement st(db, "SELECT id, mac_address, device_key, last_seen, version FROM devices"
                     " WHERE device_id = ?1 AND app_type = ?2");
    st.bind(1, deviceId).bind(2, appType);
    if (st.step() != SQLITE_ROW)
        return std::nullopt;
    if (lastSeen)
        *lastSeen = st.integer(3);
    if (version)
        *version = st.text(4);
    return Device{st.integer(0), st.text(1), st.text(2)};
}

Playlist playlistRow(const Statement &st)
{
    return Playlist{st.integer(0), st.text(1), st.text(2), st.text(3), st.integer(4) != 0};
}

std::vector<Playlist> selectPlaylists(sqlite3 *db, long long deviceRow)
{
    std::vector<Playlist> out;
    Statement st(db, "SELECT id, name, url, type, is_protected FROM playlists WHERE device = ?1 ORDER BY id");
    st.bind(1, deviceRow);
    while (st.step() == SQLITE_ROW)
        out.push_back(playlistRow(st));
    return out;
}

std::optional<Playlist> selectPlaylist(sqlite3 *db, long long deviceRow, long long id)
{
    Statement st(db, "SELECT id, name, url, type, is_protected FROM playlists WHERE device = ?1 AND id = ?2");
    st.bind(1, deviceRow).bind(2, id);
    if (st.step() != SQLITE_ROW)
        return std::nullopt;
    return playlistRow(st);
}

long long insertPlaylist(sqlite3 *db, long long deviceRow, const PlaylistFields &f)
{
    Statement st(db, "INSERT INTO playlists(device, name, url, type, is_protected, created_at, updated_at)"
                     " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?6)");
    st.bind(1, deviceRow).bind(2, f.name).bind(3, f.url).bind(4, f.type)
        .bind(5, static_cast<long long>(f.isProtected.value_or(false))).bind(6, now());
    // Returns 0 on failure. Rowids that AUTOINCREMENT hands out start at 1, so 0 never stands for
    // a stored playlist.
    return st.step() == SQLITE_DONE ? sqlite3_last_insert_rowid(db) : 0;
}

} // namespace

// A read of several statements that sees one state of the file.
class DeviceStore::Reader {
public:
    explicit Reader(DeviceStore &store) : m_store(store), m_db(store.acquireReader())
    {
        // A plain BEGIN starts the snapshot at the first read and keeps it until the COMMIT in the
        // destructor, so every query through this Reader sees the same state.
        m_ok = m_db && exec(m_db, "BEGIN");
    }
    ~Reader()
    {
        if (m_ok)
            exec(m_db, "COMMIT");
        if (m_db)
            m_store.releaseReader(m_db);
    }
    // Null when BEGIN failed, so callers treat that case just like having no connection.
    sqlite3 *db() const { return m_ok ? m_db : nullptr; }

private:
    DeviceStore &m_store;
    sqlite3 *m_db;
    bool m_ok = false;
};

// One change: the writer's lock is held from BEGIN to COMMIT; anything not
// committed is rolled back.
class DeviceStore::Transaction {
public:
    explicit Transaction(DeviceStore &store) : m_lock(store.m_writeMutex), m_db(store.m_writer)
    {
        // IMMEDIATE takes SQLite's write lock at once. Another process sharing the file therefore
        // cannot write between this transaction's reads and its writes.
        m_open = m_db && exec(m_db, "BEGIN IMMEDIATE");
    }
    // The destructor body runs before the members are destroyed, and m_lock is destroyed last. The
    // ROLLBACK of an uncommitted change therefore still runs under the writer mutex.
    ~Transaction()
    {
        if (m_open)
            exec(m_db, "ROLLBACK");
    }
    sqlite3 *db() const { return m_open ? m_db : nullptr; }
    bool commit()
    {
        if (!m_open)
            return false;
        if (!exec(m_db, "COMMIT"))
            return false; // the destructor rolls back
        m_open = false;
        return true;
    }

private:
    std::lock_guard<std::mutex> m_lock;
    sqlite3 *m_db;
    bool m_open = false;
};

DeviceStore::DeviceStore(std::string path, int maxPlaylistsPerDevice)
    : m_path(std::move(path)), m_maxPlaylists(maxPlaylistsPerDevice)
{
}

DeviceStore::~DeviceStore()
{
    // The pooled readers are closed first and the writer last.
    for (sqlite3 *db : m_idleReaders)
        sqlite3_close(db);
    // The last connection to close folds the write-ahead log back into the file.
    if (m_writer)
        sqlite3_close(m_writer);
}

bool DeviceStore::open(std::string *error)
{
    m_writer = openConnection(m_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
    if (!m_writer)
        return false;
    // The writer's page cache holds the indexes a burst of new devices
    // lands in (random addresses spread over the whole index): with
    // SQLite's 2 MiB a million new devices reread most pages from the file.
    if (!exec(m_writer, "PRAGMA journal_mode=WAL; PRAGMA cache_size=-65536;")) {
        *error = sqlite3_errmsg(m_writer);
        return false;
    }
    // Files of version 1 carry it in the header only; from version 2 on the
    // table schema_version has it too.
    int version = 0;
    {
        Statement st(m_writer, "PRAGMA user_version");
        if (st.step() != SQLITE_ROW) {
            *error = sqlite3_errmsg(m_writer);
            return false;
        }
        version = static_cast<int>(st.integer(0));
    }
    bool versionTable = false;
    {
        Statement st(m_writer, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'");
        versionTable = st.step() == SQLITE_ROW && st.integer(0) > 0;
    }
    if (versionTable) {
        Statement st(m_writer, "SELECT max(version) FROM schema_version");
        if (st.step() == SQLITE_ROW)
            version = std::max(version, static_cast<int>(st.integer(0)));
    }
    // A file written by a newer schema is refused, with the helper's message, before anything is
    // changed.
    if (const std::string refusal = newerSchemaRefusal(version, kSchemaVersion); !refusal.empty()) {
        *error = refusal;
        return false;
    }
    // Each step runs in its own transaction together with its version bump, so a failure leaves
    // the file at the last version that completed. A file at version 1 runs only kMigrations[1]
    // and ends at 2, in both the header and the table.
    for (int v = version; v < kSchemaVersion; ++v) {
        Transaction t(*this);
        std::string bump = "PRAGMA user_version = " + std::to_string(v + 1) + ";";
        // The schema_version table exists only from version 2 on, and its own migration inserts 0.
        // The UPDATE is added only for bumps that reach 2 or more.
        if (v + 1 >= 2)
            bump += "UPDATE schema_version SET version = " + std::to_string(v + 1) + ";";
        if (!t.db() || !exec(m_writer, kMigrations[v]) || !exec(m_writer, bump.c_str()) || !t.commit()) {
            *error = "migration to schema version " + std::to_string(v + 1) + " failed: " + sqlite3_errmsg(m_writer);
            return false;
        }
    }
    return true;
}

sqlite3 *DeviceStore::acquireReader()
{
    std::unique_lock lock(m_readerMutex);
    for (;;) {
        // An idle connection is reused last in, first out. Otherwise a new one is opened while
        // below kMaxReaders, or the caller waits for a release.
        if (!m_idleReaders.empty()) {
            sqlite3 *db = m_idleReaders.back();
            m_idleReaders.pop_back();
            return db;
        }
        if (m_readers < kMaxReaders) {
            ++m_readers;
            // The slot is counted before the lock is dropped, so callers opening connections at
            // the same time cannot push the count past kMaxReaders. The slow open then runs
            // without the lock held.
            lock.unlock();
            std::string error;
            sqlite3 *db = openConnection(m_path, SQLITE_OPEN_READWRITE, &error);
            // query_only=1 keeps a read connection from writing, even though it is opened
            // READWRITE.
            if (db && exec(db, "PRAGMA query_only=1;"))
                return db;
            std::fprintf(stderr, "vantiro-service: storage: no read connection: %s\n", error.c_str());
            sqlite3_close(db);
            lock.lock();
            // A failed open gives its slot back and returns null. The Reader then offers no
            // connection, and the calling method returns its empty result.
            --m_readers;
            return nullptr;
        }
        m_readerFree.wait(lock);
    }
}

void DeviceStore::releaseReader(sqlite3 *db)
{
    {
        std::lock_guard lock(m_readerMutex);
        m_idleReaders.push_back(db);
    }
    m_readerFree.notify_one();
}

std::optional<Device> DeviceStore::createDevice(sqlite3 *db, const std::string &deviceId,
                                                const std::string &appType, const std::string &version)
{
    // Each try uses a fresh random address and key. Only a constraint failure is tried again, up
    // to 100 times, and any other error gives up at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string mac = randomMacAddress();
        const std::string key = randomDeviceKey();
        Statement st(db, "INSERT INTO devices(device_id, app_type, mac_address, device_key, version, created_at,"
                         " last_seen) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?6)");
        st.bind(1, deviceId).bind(2, appType).bind(3, mac).bind(4, key).bind(5, version).bind(6, now());
        const int rc = st.step();
        if (rc == SQLITE_DONE)
            return Device{sqlite3_last_insert_rowid(db), mac, key};
        if ((rc & 0xff) != SQLITE_CONSTRAINT)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<DeviceStore::Registration> DeviceStore::authenticate(const std::string &deviceId,
                                                                   const std::string &appType,
                                                                   const std::string &version,
                                                                   const std::vector<PlaylistFields> &starters,
                                                                   const std::function<bool()> &mayRegister)
{
    bool known = false;
    {
        Reader r(*this);
        if (!r.db())
            return std::nullopt;
        long long lastSeen = 0;
        std::string knownVersion;
        auto device = selectDevice(r.db(), deviceId, appType, &lastSeen, &knownVersion);
        // A known device with the same version, seen within the last hour, is answered from the
        // snapshot without any write. If last_seen is 10:00 and the request comes at 10:30, 1800 <
        // 3600, so it stays a read.
        if (device && knownVersion == version && now() - lastSeen < kLastSeenResolution)
            return Registration{*device, selectPlaylists(r.db(), device->row)};
        known = device.has_value();
    }
    // The registration limit is asked before the write (it is a write of
    // its own); a device registered by another request meanwhile is found
    // below all the same.
    if (!known && mayRegister && !mayRegister())
        return std::nullopt;

    Transaction t(*this);
    if (!t.db())
        return std::nullopt;
    // The device is looked up again inside the write transaction, because another request may have
    // registered it after the read above.
    std::optional<Device> device = selectDevice(t.db(), deviceId, appType);
    if (!device) {
        device = createDevice(t.db(), deviceId, appType, version);
        if (!device)
            return std::nullopt;
        // Starter playlists go in within the same transaction. If one insert fails, the device is
        // rolled back with it, so a new device never exists without its starters.
        for (const PlaylistFields &p : starters)
            if (insertPlaylist(t.db(), device->row, p) == 0)
                return std::nullopt;
    } else {
        Statement st(t.db(), "UPDATE devices SET last_seen = ?1, version = ?2 WHERE id = ?3");
        st.bind(1, now()).bind(2, version).bind(3, device->row);
        if (st.step() != SQLITE_DONE)
            return std::nullopt;
    }
    // The playlists are read before commit, inside the transaction, so the answer matches what the
    // commit stores.
    Registration out{*device, selectPlaylists(t.db(), device->row)};
    if (!t.commit())
        return std::nullopt;
    return out;
}

// All or nothing: every device and its starters go into one transaction. *out is set only after
// the commit succeeds.
bool DeviceStore::registerDevices(const std::vector<std::string> &deviceIds, const std::string &appType,
                                  const std::string &version, const std::vector<PlaylistFields> &starters,
                                  std::vector<Device> *out)
{
    Transaction t(*this);
    if (!t.db())
        return false;
    std::vector<Device> made;
    made.reserve(deviceIds.size());
    // Each statement is prepared once for the whole load. A device that
    // exists already fails the insert (its id and type are unique).
    Statement device(t.db(), "INSERT INTO devices(device_id, app_type, mac_address, device_key, version, created_at,"
                             " last_seen) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?6)");
    Statement playlist(t.db(), "INSERT INTO playlists(device, name, url, type, is_protected, created_at, updated_at)"
                               " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?6)");
    const long long at = now();
    for (const std::string &id : deviceIds) {
        Device made1;
        // Both statements are prepared once before the loop. reset lets each insert reuse them
        // with new values.
        for (int attempt = 0;; ++attempt) {
            made1.macAddress = randomMacAddress();
            made1.deviceKey = randomDeviceKey();
            device.reset();
            device.bind(1, id).bind(2, appType).bind(3, made1.macAddress).bind(4, made1.deviceKey).bind(5, version)
                .bind(6, at);
            if (device.step() == SQLITE_DONE)
                break;
            // Only a clash of addresses is tried again.
            if (attempt == 100 || selectDevice(t.db(), id, appType))
                return false;
        }
        made1.row = sqlite3_last_insert_rowid(t.db());
        for (const PlaylistFields &p : starters) {
            playlist.reset();
            playlist.bind(1, made1.row).bind(2, p.name).bind(3, p.url).bind(4, p.type)
                .bind(5, static_cast<long long>(p.isProtected.value_or(false))).bind(6, at);
            if (playlist.step() != SQLITE_DONE)
                return false;
        }
        made.push_back(std::move(made1));
    }
    if (!t.commit())
        return false;
    *out = std::move(made);
    return true;
}

bool DeviceStore::ping(std::string *why)
{
    Reader r(*this);
    if (r.db()) {
        // Any row counts as success, even a count of 0 from an empty table. The check is that the
        // file can be read at all.
        Statement st(r.db(), "SELECT count(*) FROM (SELECT 1 FROM devices LIMIT 1)");
        if (st.step() == SQLITE_ROW)
            return true;
    }
    *why = "the database cannot be read";
    return false;
}

// Rows past their expires_at count as absent here, although they stay in the table until a sweep
// deletes them.
std::optional<std::string> DeviceStore::readShared(const std::string &kind, const std::string &key, long long now)
{
    Reader r(*this);
    if (!r.db())
        return std::nullopt;
    Statement st(r.db(), "SELECT value FROM shared_state WHERE kind = ?1 AND key = ?2 AND expires_at > ?3");
    st.bind(1, kind).bind(2, key).bind(3, now);
    if (st.step() != SQLITE_ROW)
        return std::nullopt;
    return st.text(0);
}

bool DeviceStore::changeShared(const std::string &kind, const std::string &key, long long now,
                               const SharedChange &change)
{
    // Holding the writer mutex keeps this call from overlapping any Transaction on the same
    // connection.
    std::lock_guard lock(m_writeMutex);
    // Counters and sessions are not worth a wait for the disk: their
    // commits go to the log without one (the next full commit syncs them).
    exec(m_writer, "PRAGMA synchronous=NORMAL;");
    bool ok = false;
    if (exec(m_writer, "BEGIN IMMEDIATE")) {
        std::optional<std::string> value;
        {
            Statement st(m_writer, "SELECT value FROM shared_state WHERE kind = ?1 AND key = ?2 AND expires_at > ?3");
            st.bind(1, kind).bind(2, key).bind(3, now);
            if (st.step() == SQLITE_ROW)
                value = st.text(0);
        }
        // The callback sees the value, or nullopt when the row is missing or expired. If it
        // returns nullopt, the row is deleted.
        const std::optional<SharedEntry> next = change(value);
        if (next) {
            Statement st(m_writer, "INSERT OR REPLACE INTO shared_state(kind, key, value, expires_at)"
                                   " VALUES(?1, ?2, ?3, ?4)");
            st.bind(1, kind).bind(2, key).bind(3, next->value).bind(4, next->expiresAt);
            ok = st.step() == SQLITE_DONE;
        } else {
            Statement st(m_writer, "DELETE FROM shared_state WHERE kind = ?1 AND key = ?2");
            st.bind(1, kind).bind(2, key);
            ok = st.step() == SQLITE_DONE;
        }
        // When the sweeper says a sweep is due, expired rows of every kind are removed in the same
        // transaction. The result of that delete is not checked.
        if (ok && m_sweeper.due(now)) {
            Statement st(m_writer, "DELETE FROM shared_state WHERE expires_at <= ?1");
            st.bind(1, now);
            st.step();
        }
        ok = ok && exec(m_writer, "COMMIT");
        if (!ok)
            exec(m_writer, "ROLLBACK");
    }
    // FULL is restored even when BEGIN failed, so later playlist and device commits keep waiting
    // for the disk.
    exec(m_writer, "PRAGMA synchronous=FULL;");
    return ok;
}

std::optional<Device> DeviceStore::findDevice(const std::string &deviceId, const std::string &appType)
{
    Reader r(*this);
    // A failed Reader gives the same result as a device that is not found.
    return r.db() ? selectDevice(r.db(), deviceId, appType) : std::nullopt;
}

std::optional<Device> DeviceStore::findDeviceByMac(const std::string &macAddress)
{
    Reader r(*this);
    if (!r.db())
        return std::nullopt;
    Statement st(r.db(), "SELECT id, mac_address, device_key FROM devices WHERE mac_address = ?1");
    st.bind(1, macAddress);
    if (st.step() != SQLITE_ROW)
        return std::nullopt;
    return Device{st.integer(0), st.text(1), st.text(2)};
}

std::vector<Playlist> DeviceStore::playlists(long long deviceRow)
{
    Reader r(*this);
    return r.db() ? selectPlaylists(r.db(), deviceRow) : std::vector<Playlist>{};
}

std::optional<Playlist> DeviceStore::playlist(long long deviceRow, long long id)
{
    Reader r(*this);
    return r.db() ? selectPlaylist(r.db(), deviceRow, id) : std::nullopt;
}

DeviceStore::Result DeviceStore::addPlaylist(long long deviceRow, const PlaylistFields &fields, Playlist *stored)
{
    Transaction t(*this);
    if (!t.db())
        return Result::Failed;
    // The count and the insert run in one IMMEDIATE transaction. Two adds made at the limit minus
    // one therefore cannot both pass the check.
    Statement count(t.db(), "SELECT count(*) FROM playlists WHERE device = ?1");
    count.bind(1, deviceRow);
    if (count.step() != SQLITE_ROW)
        return Result::Failed;
    // With a limit of 100, a device holding 99 playlists gets its 100th. One already holding 100
    // gets Full.
    if (count.integer(0) >= m_maxPlaylists)
        return Result::Full;
    const long long id = insertPlaylist(t.db(), deviceRow, fields);
    if (id == 0)
        return Result::Failed;
    // The playlist is read back so that *stored carries exactly what the database holds, including
    // the new id and the protected flag.
    const auto back = selectPlaylist(t.db(), deviceRow, id);
    if (!back || !t.commit())
        return Result::Failed;
    *stored = *back;
    return Result::Ok;
}

DeviceStore::Result DeviceStore::updatePlaylist(long long deviceRow, long long id, const PlaylistFields &fields,
                                                bool keepProtected, Playlist *stored)
{
    Transaction t(*this);
    if (!t.db())
        return Result::Failed;
    const auto before = selectPlaylist(t.db(), deviceRow, id);
    if (!before)
        return Result::NotFound;
    // With keepProtected set, a protected playlist is left untouched. When fields.isProtected is
    // unset, the old flag is kept.
    if (keepProtected && before->isProtected)
        return Result::Protected;
    Statement st(t.db(), "UPDATE playlists SET name = ?1, url = ?2, type = ?3, is_protected = ?4, updated_at = ?5"
                         " WHERE id = ?6 AND device = ?7");
    st.bind(1, fields.name).bind(2, fields.url).bind(3, fields.type)
        .bind(4, static_cast<long long>(fields.isProtected.value_or(before->isProtected)))
        .bind(5, now()).bind(6, id).bind(7, deviceRow);
    if (st.step() != SQLITE_DONE)
        return Result::Failed;
    const auto back = selectPlaylist(t.db(), deviceRow, id);
    if (!back || !t.commit())
        return Result::Failed;
    *stored = *back;
    return Result::Ok;
}

DeviceStore::Result DeviceStore::deletePlaylist(long long deviceRow, long long id)
{
    Transaction t(*this);
    if (!t.db())
        return Result::Failed;
    Statement st(t.db(), "DELETE FROM playlists WHERE id = ?1 AND device = ?2");
    st.bind(1, id).bind(2, deviceRow);
    if (st.step() != SQLITE_DONE)
        return Result::Failed;
    // If nothing was deleted, the id is unknown or belongs to another device. The transaction is
    // rolled back and NotFound is returned.
    if (sqlite3_changes(t.db()) == 0)
        return Result::NotFound;
    return t.commit() ? Result::Ok : Result::Failed;
}

} // namespace service
