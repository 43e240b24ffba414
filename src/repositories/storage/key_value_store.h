#pragma once

#include <QHash>
#include <QString>
#include <QVariantList>

#include <condition_variable>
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
class KeyValueStore {
public:
    // Opens (creating if needed) the store named `name` in `folder` and loads
    // all of it into memory. Throws StorageError when the file cannot be used.
    static std::shared_ptr<KeyValueStore> open(const QString &folder, const QString &name);
    ~KeyValueStore();

    KeyValueStore(const KeyValueStore &) = delete;
    KeyValueStore &operator=(const KeyValueStore &) = delete;

    const QString &name() const { return m_name; }
    const QString &filePath() const { return m_path; }
    bool isOpen() const { return m_open; }

    // Absent keys give nothing; a key holding a list fails with StorageError.
    std::optional<QString> text(const QString &key) const;
    // Absent keys give an empty list; a key holding a text fails with StorageError.
    QVariantList list(const QString &key) const;

    void putText(const QString &key, const QString &value);
    void putList(const QString &key, const QVariantList &value);

    // Waits until everything written so far is on disk.
    void flush();
    // Flushes and closes; reads and writes afterwards fail.
    void close();

    // File name used for a store name: names from outside never reach the
    // path unchanged unless they are plain.
    static QString fileNameFor(const QString &name);

    // Flushes every store open in this process (normal exit, SIGTERM).
    static void flushAll();

private:
    KeyValueStore(QString name, QString path);
    void writerLoop();
    void ensureOpen() const;

    struct Value {
        bool isList = false;
        QString text; // the text, or the JSON text of a list
    };

    QString m_name;
    QString m_path;
    bool m_open = false;
    QHash<QString, Value> m_values;

    sqlite3 *m_db = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    QHash<QString, Value> m_pending; // guarded by m_mutex
    bool m_writing = false;          // guarded by m_mutex
    bool m_stop = false;             // guarded by m_mutex
    std::thread m_writer;
};
