/*
 * Opens the store's SQLite file and hands its rows to a callback, while keeping the file, its -wal
 * and -shm companions and the data folder readable by the owner only on Unix. loadFile needs a
 * fixed order: create the file private, clear wider permission bits, open it, turn on write-ahead
 * logging and create the kv table only when the file is writable, check the table's layout, then
 * read every row. The open handle then passes to the caller in Loaded. check turns SQLite result
 * codes into SqliteFailure, which isDamage and readableReason classify, and moveAside renames a
 * damaged file so that a fresh one can take its place.
 */
#include "repositories/storage/store_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "repositories/storage/key_value_store.h"

namespace store_file {

namespace {

// How long a writer waits for another process that holds the file.
constexpr int kBusyTimeoutMs = 5000;

// A database of another layout under a store's name (another program's, or a
// table made by hand) can be neither read nor written as a store: it counts
// as damage. A file without the table at all is an empty store.
void checkLayout(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, "PRAGMA table_info(kv)", -1, &stmt, nullptr), db, "layout");
    QStringList columns;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        // table_info gives one row per column: column 1 is the name, and column 5 is the column's
        // place in the primary key, which is 0 when the column is not part of it.
        const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1));
        // The key must be the primary key: writes replace a row by its key.
        columns << QString::fromUtf8(name).toLower()
                       + (sqlite3_column_int(stmt, 5) != 0 ? QStringLiteral("*") : QString());
    }
    sqlite3_finalize(stmt);
    // step holds SQLITE_DONE after a clean end of the rows, or the error code that check then
    // throws.
    check(step, db, "layout");
    // No rows means there is no kv table, which can happen in a read-only file; that is an empty
    // store.
    if (columns.isEmpty())
        return;
    // Sorting makes the column order irrelevant: value, key (primary), is_list become is_list,
    // key*, value and pass, while a key that is not the primary key gives "key" and fails.
    columns.sort();
    if (columns != QStringList{QStringLiteral("is_list"), QStringLiteral("key*"), QStringLiteral("value")})
        throw SqliteFailure{SQLITE_CORRUPT,
                            QStringLiteral("the file holds a table of another layout (%1)")
                                .arg(columns.join(QStringLiteral(", ")))};
}

} // namespace

void check(int rc, sqlite3 *db, const char *what)
{
    // SQLITE_DONE and SQLITE_ROW are normal results of sqlite3_step, so they pass just like
    // SQLITE_OK.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw SqliteFailure{rc, QStringLiteral("%1: %2").arg(QLatin1String(what),
                                                             QString::fromUtf8(sqlite3_errmsg(db)))};
}

bool isDamage(int rc)
{
    // Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB (267) masks
    // to SQLITE_CORRUPT (11).
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

QString readableReason(const SqliteFailure &failure, const QString &path)
{
    const int primary = failure.rc & 0xff;
    const QString folder = QFileInfo(path).absolutePath();
    if (primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) {
        // Less than a few pages left: a new page, the log or its index cannot be had.
        const QStorageInfo volume(folder);
        // 64 KiB is the threshold: 10 KiB free gives "the disk is full", while 1 MiB free falls
        // through to SQLite's message. A volume that cannot be queried is skipped.
        if (volume.isValid() && volume.bytesAvailable() < 64 * 1024)
            return QStringLiteral("the disk is full");
    }
    if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM) {
        // The folder is tested because SQLite creates the -wal and -shm files beside the store.
        const QFileInfo info(folder);
        if (info.isDir() && !info.isWritable())
            return QStringLiteral("the folder %1 is read-only").arg(folder);
    }
    return failure.message;
}

void keepPrivate(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    // Only the group and other bits are cleared, and the owner and special bits stay: 0755 becomes
    // 0700, while 0500 stays 0500. A missing path or a failed stat leaves everything unchanged.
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
        // mkpath also creates missing parent folders, but only the last folder is then made
        // private.
        if (!QDir().mkpath(folder))
            throw StorageError(QStringLiteral("cannot create the data folder %1").arg(folder));
    }
    keepPrivate(folder);
}

void createPrivateFile(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray p = QFile::encodeName(path);
    // O_EXCL makes the call fail on an existing file, so an existing store keeps its contents and
    // mode. This failure and any other are ignored here, and the open in loadFile reports real
    // problems.
    const int fd = ::open(p.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
#else
    Q_UNUSED(path);
#endif
}

QString moveAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".broken-") + stamp;
    // Appends -2, -3 and so on while a name is taken, for example when the file breaks twice
    // within the same second.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".broken-%1-%2").arg(stamp).arg(n);
    if (!QDir().rename(path, target))
        throw StorageError(QStringLiteral("%1 is damaged and cannot be moved aside").arg(path));
    // A log left by the damaged file must not be played into the fresh one.
    const QString wal = path + QStringLiteral("-wal");
    // The log goes beside the broken copy as "<target>-wal"; if it cannot be moved, it is deleted
    // instead.
    if (QFileInfo::exists(wal) && !QDir().rename(wal, target + QStringLiteral("-wal")))
        QFile::remove(wal);
    // The -shm file only indexes the log, and SQLite rebuilds it when the database opens.
    QFile::remove(path + QStringLiteral("-shm"));
    return target;
}

Loaded loadFile(const QString &path,
                const std::function<void(QString, bool, const char *, int)> &row)
{
    createPrivateFile(path);
    // Files left by earlier runs may have wider modes; their extra bits are cleared before SQLite
    // opens them.
    keepPrivate(path);
    keepPrivate(path + QStringLiteral("-wal"));
    keepPrivate(path + QStringLiteral("-shm"));
    Loaded loaded;
    const QByteArray pathBytes = QFile::encodeName(path);
    sqlite3 *db = nullptr;
    // With READWRITE, SQLite falls back to a read-only handle when the file cannot be written.
    const int rc = sqlite3_open_v2(pathBytes.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        // db can be null when SQLite could not allocate a handle; sqlite3_close accepts null.
        SqliteFailure failure{rc, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("?")};
        sqlite3_close(db);
        throw failure;
    }
    try {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        loaded.readOnly = sqlite3_db_readonly(db, "main") == 1;
        if (!loaded.readOnly) {
            // Switching the journal mode writes to the file, so it, like the table creation, runs
            // only on a writable handle.
            check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr,
                               nullptr, nullptr),
                  db, "pragma");
            check(sqlite3_exec(db,
                               "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, "
                               "is_list INTEGER NOT NULL DEFAULT 0, value TEXT NOT NULL)",
                               nullptr, nullptr, nullptr),
                  db, "create table");
        }
        checkLayout(db);
        sqlite3_stmt *stmt = nullptr;
        // Preparing fails with SQLITE_ERROR when the kv table does not exist, which only a
        // read-only file can reach here.
        int step = sqlite3_prepare_v2(db, "SELECT key, is_list, value FROM kv", -1, &stmt, nullptr);
        // A read-only file that never held a value has no table: it is empty.
        if (!(loaded.readOnly && step != SQLITE_OK && (step & 0xff) == SQLITE_ERROR)) {
            check(step, db, "select");
            while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
                const auto *k = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
                const auto *v = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2));
                // v points into SQLite's row buffer, which is valid only until the next step, so
                // the callback must copy it; the byte count excludes any terminator.
                row(QString::fromUtf8(k), sqlite3_column_int(stmt, 1) != 0, v,
                    sqlite3_column_bytes(stmt, 2));
            }
            sqlite3_finalize(stmt);
            check(step, db, "read");
        }
    } catch (...) {
        // Any exception, including one thrown by the callback, closes the handle before it is
        // rethrown.
        sqlite3_close(db);
        throw;
    }
    // From here on the caller owns the handle and must close it.
    loaded.db = db;
    return loaded;
}

} // namespace store_file
