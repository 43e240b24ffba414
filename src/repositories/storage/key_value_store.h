#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariantList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

struct sqlite3;

class StorageError : public std::runtime_error {
public:
    explicit StorageError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// One named store: one SQLite file. Reads come from memory; writes change the
// memory at once and are persisted by the store's own writer thread, which
// batches whatever is pending into one transaction.
//
// Large values (cached catalogues) are not kept in memory once they are on
// disk: reading one reads it back from the file.
//
// Several processes may use one file: writers wait for each other (busy
// time-out), and a batch that still fails is put back and tried again, so no
// write is dropped while the process runs.
class KeyValueStore {
public:
    // Values longer than this (in characters) live on disk only.
    static constexpr qsizetype kLargeValueChars = 64 * 1024;

    // Opens (creating if needed) the store named `name` in `folder` and loads
    // it into memory. A damaged file (not a database, malformed, a folder in
    // its place) is moved aside as "<file>.broken-<date>" and a fresh store is
    // started; setAsidePath() then names the moved file. Throws StorageError
    // when the folder or the file cannot be used at all.
    static std::shared_ptr<KeyValueStore> open(const QString &folder, const QString &name);
    ~KeyValueStore();

    KeyValueStore(const KeyValueStore &) = delete;
    KeyValueStore &operator=(const KeyValueStore &) = delete;

    const QString &name() const { return m_name; }
    const QString &filePath() const { return m_path; }
    bool isOpen() const { return m_open; }
    // Where a damaged file was moved when this store was opened; "" if none.
    const QString &setAsidePath() const { return m_setAside; }
    // The file can be read but not written: writes stay in memory for the run.
    bool isReadOnly() const { return m_readOnly; }

    // Absent keys give nothing; a key holding a list fails with StorageError.
    std::optional<QString> text(const QString &key) const;
    // Absent keys give an empty list; a key holding a text fails with StorageError.
    QVariantList list(const QString &key) const;
    // The key holds a text that is not empty (without reading a large one).
    bool hasText(const QString &key) const;

    // The latest text written under `key`, read from what is waiting to be
    // persisted or from the file, never from the in-memory view: callable
    // from any thread (workers read large cached values this way).
    std::optional<QString> readStoredText(const QString &key) const;
    // The same as the UTF-8 bytes the file keeps, without a UTF-16 copy on
    // the way (large cached lists are parsed from these).
    std::optional<QByteArray> readStoredUtf8(const QString &key) const;

    void putText(const QString &key, const QString &value);
    // A text given as its UTF-8 bytes, kept and written as they are (a large
    // downloaded list is stored without a UTF-16 copy). Invalid UTF-8 is
    // stored as putText would: each bad sequence replaced.
    void putUtf8Text(const QString &key, const QByteArray &utf8);
    void putList(const QString &key, const QVariantList &value);

    // Waits until everything written so far is on disk, or until a try to
    // persist it has failed (the values stay pending and are tried again).
    void flush();
    // Flushes and closes; reads and writes afterwards fail.
    void close();

    // Told (on the writer's thread) when persisting starts failing, with
    // SQLite's own reason; once per streak of failures.
    void setProblemListener(std::function<void(const QString &reason)> listener);

    // File name used for a store name: names from outside never reach the
    // path unchanged unless they are plain.
    static QString fileNameFor(const QString &name);

    // Flushes every store open in this process (normal exit, SIGTERM).
    static void flushAll();
    // Flushes and closes every store open in this process: the last step of
    // the run, before anything the writers report through goes away.
    static void closeAll();

private:
    KeyValueStore(QString name, QString path);
    void writerLoop();
    void ensureOpen() const;

    struct Value {
        bool isList = false;
        bool onDisk = false; // large: the text is not kept in the in-memory view
        QString text;        // the text, or the JSON text of a list
        QByteArray utf8;     // or the text as UTF-8 (putUtf8Text), then `text` is empty
        qsizetype length() const { return utf8.isNull() ? text.size() : utf8.size(); }
        QString asText() const { return utf8.isNull() ? text : QString::fromUtf8(utf8); }
        QByteArray asUtf8() const { return utf8.isNull() ? text.toUtf8() : utf8; }
    };
    void put(const QString &key, Value value);
    // The value under `key` as the file has it; m_mutex held.
    std::optional<QByteArray> readFromFile(const QString &key) const;
    // Persists one batch in a transaction; the SQLite error text on failure.
    std::optional<QString> persist(const QHash<QString, Value> &batch);

    QString m_name;
    QString m_path;
    QString m_setAside;
    bool m_open = false;
    bool m_readOnly = false;
    QHash<QString, Value> m_values;

    sqlite3 *m_db = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    QHash<QString, Value> m_pending; // guarded by m_mutex
    QHash<QString, Value> m_writing; // the batch being persisted; guarded by m_mutex
    bool m_busy = false;             // guarded by m_mutex
    bool m_stop = false;             // guarded by m_mutex
    quint64 m_attempts = 0;          // finished tries to persist; guarded by m_mutex
    bool m_lastFailed = false;       // guarded by m_mutex
    std::function<void(const QString &)> m_problemListener; // guarded by m_mutex
    std::thread m_writer;
};
