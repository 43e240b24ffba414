#pragma once

#include <QString>

#include <functional>

struct sqlite3;

// The key-value store's file on disk: kept private to its owner, opened (or
// created) and read row by row, and set aside when it is damaged. The store
// itself (key_value_store.h) keeps the values and writes them back.
namespace store_file {

// A failed SQLite call: its result code and SQLite's own message.
struct SqliteFailure {
    int rc;
    QString message;
};

// Throws SqliteFailure (with `what` and SQLite's message) unless `rc` is a success.
void check(int rc, sqlite3 *db, const char *what);

// The file is there but is no usable database: it is moved aside, not fixed.
bool isDamage(int rc);

// What a user can act on, for a failure to open or write the store file at
// `path`: "the disk is full" (SQLite often says only "disk I/O error" then),
// "the folder is read-only", else SQLite's own message.
QString readableReason(const SqliteFailure &failure, const QString &path);

// The stores hold addresses with passwords: nobody but the owner may read
// them. Bits are only taken away, never added, so a folder made read-only on
// purpose stays so.
void keepPrivate(const QString &path);

// Makes the folder (private) when it is missing; throws StorageError when it
// cannot be had.
void prepareFolder(const QString &folder);

// Creates an empty store file readable by its owner only; SQLite gives its
// -wal and -shm files the same mode.
void createPrivateFile(const QString &path);

// Moves a damaged store (and its write-ahead log) to "<path>.broken-<date>".
// Gives the new path; throws StorageError when the file cannot be moved.
QString moveAside(const QString &path);

struct Loaded {
    sqlite3 *db = nullptr;
    bool readOnly = false;
};

// Opens the file and hands every row to `row`. Throws SqliteFailure; the
// handle is closed again on failure.
Loaded loadFile(const QString &path, const std::function<void(QString, bool, const char *, int)> &row);

} // namespace store_file
