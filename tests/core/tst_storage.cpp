/*
 * Tests storage against real SQLite files: StorageRepository with its core store of shared
 * settings and one per-playlist data store at a time, over KeyValueStore, whose writes are queued
 * and persisted in batches by flush. Several tests run this same executable again with --child so
 * that writing and reading happen in separate processes. main sends those runs to runChild before
 * QTest starts, and the parent compares the child's standard output or exit code. Other tests
 * damage store files through the SQLite C API or plain file operations. They then check that the
 * store moves the file aside, reports the damage and keeps serving new values.
 */
#include <QCoroTask>
#include <QDir>
#include <QSignalSpy>
#include <QtConcurrent>
#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logger_setup.h"
#include "platform/termination.h"
#include "repositories/storage/storage_repository.h"
#include "shared/utils/notices.h"
#include "shared/navigation/dialog_host.h"

using namespace StorageKeys;

namespace {

const QString coreFile = KeyValueStore::fileNameFor(QString::fromLatin1(coreStoreName));

// On a failed open QVERIFY returns from this helper and records the failure for the running test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Returns only the permission bits, for example 0600 for an owner read-write file. It returns 0
// when stat fails, so a missing file never matches an expected mode.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Child-process modes: the test runs itself to prove data survive the end of
// a process, whichever way it ends.
int runChild(const QStringList &args)
{
    // The arguments are the program, --child, the mode, the folder and, for burst, a prefix; value
    // gives an empty text for a missing one, which ends in exit code 2.
    const QString mode = args.value(2);
    const QString dir = args.value(3);
    StorageRepository storage;
    storage.setRootFolder(dir);
    QCoro::waitFor(storage.initCoreStorage());
    // Every mode opens the core store and the playlist-a data store in the given folder before
    // acting.
    QCoro::waitFor(storage.initDataStroage(QStringLiteral("playlist-a")));
    if (mode == QLatin1String("write")) {
        // One core value, a one-entry language list and one playlist value, which read mode prints
        // back as grid, 1,2,3 and a list size of 1.
        storage.saveCoreData(contentCategoryViewMode, QStringLiteral("grid"));
        storage.saveCoreListData({QVariantMap{{"code", "fr"}, {"name", "Français"},
                                              {"words", QVariantMap{{"live", "Direct"}}}}});
        storage.saveStringData(favoriteMovies, QStringLiteral("1,2,3"));
        return 0; // leaves through the destructor, as a normal exit does
    }
    if (mode == QLatin1String("write-and-wait")) {
        installTerminationHandlers(*QCoreApplication::instance());
        // flushAll is tied to aboutToQuit, so whatever ends the event loop first persists the
        // pending writes of every store.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [] { KeyValueStore::flushAll(); });
        // Many writes at once so that some are still pending when the signal lands.
        for (int i = 0; i < 2000; ++i)
            storage.saveStringData(QStringLiteral("k%1").arg(i), QString(200, QLatin1Char('x')));
        // Written last, so reading it back proves the whole queue was persisted, not only its
        // start.
        storage.saveStringData(watchedMovies, QStringLiteral("42"));
        // Printed only after every write is queued; the parent waits for this line before it sends
        // SIGTERM.
        std::printf("READY\n");
        std::fflush(stdout);
        return QCoreApplication::exec();
    }
    if (mode == QLatin1String("burst")) {
        // One of two copies of the program writing to one store at once:
        // many small transactions, each waiting for the other copy.
        const QString prefix = args.value(4);
        // Each prefix keeps the two processes on different keys. A flush at every i divisible by
        // three, 100 flushes for i = 0, 3, …, 297, makes many separate transactions that contend
        // for the one file.
        for (int i = 0; i < 300; ++i) {
            storage.saveStringData(QStringLiteral("%1-%2").arg(prefix).arg(i), QString::number(i));
            if (i % 3 == 0)
                storage.flush();
        }
        return 0;
    }
    if (mode == QLatin1String("read")) {
        // Prints the view mode, favorite movies, watched movies and the language list size,
        // separated by bars; write mode never sets watched movies, hence the empty third field in
        // grid|1,2,3||1.
        std::printf("%s|%s|%s|%d\n", qPrintable(storage.getCoreData(contentCategoryViewMode)),
                    qPrintable(storage.getStringData(favoriteMovies)),
                    qPrintable(storage.getStringData(watchedMovies)),
                    int(storage.getCoreListData().size()));
        return 0;
    }
    // An unknown or missing mode exits with code 2.
    return 2;
}

} // namespace

class TestStorage : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Runs this executable in child mode and returns its trimmed output, or the text timeout after
    // 30 seconds, which no expected output equals.
    QByteArray child(const QString &mode, const QString &dir)
    {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {"--child", mode, dir});
        if (!p.waitForFinished(30000))
            return "timeout";
        return p.readAllStandardOutput().trimmed();
    }

private slots:
    void freshInstallationIsEmpty()
    {
        QTemporaryDir dir;
        StorageRepository storage;
        storage.setRootFolder(dir.path());
        QCoro::waitFor(storage.initCoreStorage());
        // A fresh core store gives empty text for each settings key and an empty language list
        // rather than throwing.
        for (const char *key : {windowsDeviceId, languageCode, recentPlaylistId, streamFormat,
                                contentUpdatePeriod, lockCode})
            QCOMPARE(storage.getCoreData(key), QString());
        QVERIFY(storage.getCoreListData().isEmpty());
    }

    void readAfterWriteBeforePersisting()
    {
        QTemporaryDir dir;
        StorageRepository storage;
        storage.setRootFolder(dir.path());
        QCoro::waitFor(storage.initCoreStorage());
        // The value is read back before any flush, so reads see writes that are still queued.
        storage.saveCoreData(contentCategoryViewMode, QStringLiteral("list"));
        QCOMPARE(storage.getCoreData(contentCategoryViewMode), QStringLiteral("list"));
    }

    // A device without playlists (or whose open playlist was deleted) has no
    // per-playlist store: reads are empty, writes are refused, nothing throws.
    void perPlaylistCallsWithoutStore_data()
    {
        QTest::addColumn<bool>("openedThenClosed");
        QTest::addRow("never opened") << false;
        QTest::addRow("closed after deletion") << true;
    }
    // Both rows end with no current data store, after which reads are empty and writes return
    // false.
    void perPlaylistCallsWithoutStore()
    {
        QFETCH(bool, openedThenClosed);
        QTemporaryDir dir;
        StorageRepository storage;
        storage.setRootFolder(dir.path());
        QCoro::waitFor(storage.initCoreStorage());
        QSignalSpy switched(&storage.events(), &StorageEvents::dataStoreChanged);
        if (openedThenClosed) {
            QCoro::waitFor(storage.initDataStroage(QStringLiteral("gone")));
            QVERIFY(storage.saveStringData(lockedChannels, QStringLiteral("7")));
            storage.closeDataStorage(QStringLiteral("gone"));
            // Opening and closing each emit dataStoreChanged once.
            QCOMPARE(switched.count(), 2); // opened, then closed
        }
        QVERIFY(!storage.hasDataStorage());
        QStringList lines;
        // The sink is a capture-less lambda that reaches the local list through a static pointer,
        // and it is removed again before lines goes out of scope.
        static QStringList *captured = nullptr;
        captured = &lines;
        vlog::setSink([](const QString &line) { captured->append(line); });
        // WARNING makes the refusal messages reach the sink; the level is cleared below so other
        // tests keep the usual level.
        vlog::Logger::get(QStringLiteral("StorageRepository")).setLevel(vlog::WARNING);

        QCOMPARE(storage.getStringData(favoriteMovies), QString());
        QVERIFY(storage.getFavoriteContents(ContentsType::movie).isEmpty());
        QVERIFY(storage.getLockedCategories(ContentsType::movie).isEmpty());
        // Three refusals, two of them for favoriteMovies, give two log lines, so a key refused
        // again is not logged twice.
        QVERIFY(!storage.saveStringData(favoriteMovies, QStringLiteral("1")));
        QVERIFY(!storage.saveStringData(favoriteMovies, QStringLiteral("2")));
        QVERIFY(!storage.saveStringData(lockedChannels, QStringLiteral("9")));
        QCOMPARE(storage.getStringData(favoriteMovies), QString());

        vlog::setSink(nullptr);
        vlog::Logger::get(QStringLiteral("StorageRepository")).clearLevel();
        // One line per refused key, naming it.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).contains(QLatin1String(favoriteMovies)));
        QVERIFY(lines.at(1).contains(QLatin1String(lockedChannels)));

        // The data of a closed store are kept for when its playlist comes back.
        if (openedThenClosed) {
            QCoro::waitFor(storage.initDataStroage(QStringLiteral("gone")));
            // lockedChannels was saved as 7 before closing, and getLockedCategories for series
            // reads that same key.
            QCOMPARE(storage.getLockedCategories(ContentsType::series), QStringList{"7"});
        }
    }

    void wrongValueKindFails()
    {
        QTemporaryDir dir;
        StorageRepository storage;
        storage.setRootFolder(dir.path());
        QCoro::waitFor(storage.initCoreStorage());
        storage.saveCoreListData({QVariantMap{{"code", "en"}}});
        // saveCoreListData put a list under languages, so reading that key as text throws
        // StorageError.
        QVERIFY_THROWS_EXCEPTION(StorageError, storage.getCoreData(languages));
    }

    void playlistsAreIsolated()
    {
        QTemporaryDir dir;
        StorageRepository storage;
        storage.setRootFolder(dir.path());
        QCoro::waitFor(storage.initCoreStorage());
        storage.saveCoreData(contentUpdatePeriod, QStringLiteral("2"));

        // Switching data stores with initDataStroage swaps every playlist value, while core values
        // stay the same across switches.
        QCoro::waitFor(storage.initDataStroage(QStringLiteral("A")));
        storage.saveStringData(favoriteMovies, QStringLiteral("a1,a2"));
        QCoro::waitFor(storage.initDataStroage(QStringLiteral("B")));
        QVERIFY(storage.getFavoriteContents(ContentsType::movie).isEmpty());
        storage.saveStringData(favoriteMovies, QStringLiteral("b1"));
        QCOMPARE(storage.getFavoriteContents(ContentsType::movie), QStringList{"b1"});
        QCoro::waitFor(storage.initDataStroage(QStringLiteral("A")));
        QCOMPARE(storage.getFavoriteContents(ContentsType::movie), (QStringList{"a1", "a2"}));
        // Settings are shared by every playlist.
        QCOMPARE(storage.getCoreData(contentUpdatePeriod), QStringLiteral("2"));
    }

    void listReadsByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("watched");
        QTest::addColumn<QStringList>("favorites");
        QTest::addColumn<QStringList>("locked");
        const QStringList locks{"7", "9"};
        // Locked lists come from lockedChannels for movie, series and channel; episod has no
        // locked list, and program, m3u and none read nothing.
        QTest::addRow("movie") << int(ContentsType::movie) << QStringList{"m1"} << QStringList{"fm"} << locks;
        QTest::addRow("series") << int(ContentsType::series) << QStringList{"s1"} << QStringList{"fs"} << locks;
        // favoriteChannels was saved as an empty text, which reads back as an empty list rather
        // than one empty item.
        QTest::addRow("channel") << int(ContentsType::channel) << QStringList{"c1", "c2"} << QStringList{} << locks;
        QTest::addRow("episod") << int(ContentsType::episod) << QStringList{"s1-e1"} << QStringList{"s1-e2"} << QStringList{};
        QTest::addRow("program") << int(ContentsType::program) << QStringList{} << QStringList{} << QStringList{};
        QTest::addRow("m3u") << int(ContentsType::m3u) << QStringList{} << QStringList{} << QStringList{};
        QTest::addRow("none") << int(ContentsType::none) << QStringList{} << QStringList{} << QStringList{};
    }

    void listReadsByKind()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, watched);
        QFETCH(QStringList, favorites);
        QFETCH(QStringList, locked);
        QTemporaryDir dir;
        StorageRepository storage;
        storage.setRootFolder(dir.path());
        QCoro::waitFor(storage.initCoreStorage());
        QCoro::waitFor(storage.initDataStroage(QStringLiteral("p")));
        storage.saveStringData(watchedMovies, "m1");
        storage.saveStringData(watchedSeries, "s1");
        // Values are comma-separated ids: c1,c2 splits into two items.
        storage.saveStringData(watchedChannels, "c1,c2");
        storage.saveStringData(watchedEpisods, "s1-e1");
        storage.saveStringData(favoriteMovies, "fm");
        storage.saveStringData(favoriteSeries, "fs");
        storage.saveStringData(favoriteChannels, "");
        storage.saveStringData(favoriteEpisods, "s1-e2");
        storage.saveStringData(lockedChannels, "7,9");
        const auto type = ContentsType(kind);
        QCOMPARE(storage.getWatchedContents(type), watched);
        QCOMPARE(storage.getFavoriteContents(type), favorites);
        QCOMPARE(storage.getLockedCategories(type), locked);
    }

    void survivesProcessRestart()
    {
        QTemporaryDir dir;
        // Write mode prints nothing, so an empty output also shows the child finished within the
        // timeout.
        QCOMPARE(child("write", dir.path()), QByteArray());
        QCOMPARE(child("read", dir.path()), QByteArray("grid|1,2,3||1"));
    }

    void flushedOnSigterm()
    {
        QTemporaryDir dir;
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {"--child", "write-and-wait", dir.path()});
        // READY arrives only after the 2000 writes are queued, so the signal lands while some of
        // them may still be pending.
        QVERIFY(p.waitForReadyRead(30000));
        QCOMPARE(p.readLine().trimmed(), QByteArray("READY"));
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(30000));
        // The child must exit normally, not be killed by the signal, so its quit path ran.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);

        StorageRepository storage;
        storage.setRootFolder(dir.path());
        QCoro::waitFor(storage.initCoreStorage());
        QCoro::waitFor(storage.initDataStroage(QStringLiteral("playlist-a")));
        QCOMPARE(storage.getStringData(watchedMovies), QStringLiteral("42"));
        // k1999 is the last bulk key, each bulk value 200 characters long.
        QCOMPARE(storage.getStringData(QStringLiteral("k1999")).size(), 200);
    }

    // A damaged store file, whatever the damage, is moved aside as
    // "<file>.broken-<date>" and a fresh store serves (and keeps) new values.
    void damagedStoreIsSetAside_data()
    {
        // damage is random, half or folder, or otherwise an SQL statement run on a new database
        // file: five kinds for each of the core and playlist stores.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("core");
        for (bool core : {true, false}) {
            const char *which = core ? "core" : "playlist";
            QTest::addRow("%s: random bytes", which) << "random" << core;
            QTest::addRow("%s: cut in half", which) << "half" << core;
            QTest::addRow("%s: folder in place of the file", which) << "folder" << core;
            // These two are valid SQLite files, so only a check of the kv table's layout can tell
            // them from a usable store.
            QTest::addRow("%s: a database of another layout", which)
                << "create table kv(k text)" << core;
            QTest::addRow("%s: the table without its key", which)
                << "create table kv(key text, is_list integer, value text)" << core;
        }
    }

    void damagedStoreIsSetAside()
    {
        QFETCH(QString, damage);
        QFETCH(bool, core);
        QTemporaryDir dir;
        // The playlist store is named 42 here; the core store uses coreStoreName.
        const QString name = core ? QString::fromLatin1(coreStoreName) : QStringLiteral("42");
        const QString file = dir.filePath(KeyValueStore::fileNameFor(name));
        {
            // A populated store is written and flushed first, so the damage applies to an existing
            // file with content.
            auto store = KeyValueStore::open(dir.path(), name);
            for (int i = 0; i < 400; ++i)
                store->putText(QStringLiteral("key-%1").arg(i), QString(300, QLatin1Char('v')));
            store->flush();
        }
        if (damage == QLatin1String("random")) {
            QByteArray junk(64 * 1024, '\0');
            for (qsizetype i = 0; i < junk.size(); ++i)
                junk[i] = char((i * 7919 + 13) % 251);
            // The log and shared-memory files are removed so the junk is the only copy of the
            // store.
            QFile::remove(file + "-wal");
            QFile::remove(file + "-shm");
            writeFile(file, junk);
        } else if (damage == QLatin1String("half")) {
            // The log carries the rows too: fold it in first, then cut.
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
            // A truncating checkpoint moves the logged rows into the main file, and leaving WAL
            // mode stops the log from being used, so halving the main file loses rows.
            sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE;",
                         nullptr, nullptr, nullptr);
            sqlite3_close(db);
            QFile f(file);
            QVERIFY(f.resize(f.size() / 2));
        } else if (damage == QLatin1String("folder")) {
            QVERIFY(QFile::remove(file));
            // A folder with content now sits at the store's file path, where no database file can
            // be opened.
            QVERIFY(QDir().mkpath(file + "/inside"));
        } else {
            // The old store's files are removed so the new database stands alone.
            for (const QString &part : {file, file + "-wal", file + "-shm"})
                QFile::remove(part);
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, damage.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }

        StorageRepository storage;
        storage.setRootFolder(dir.path());
        // Notices are spied on before opening; only the playlist branch expects one.
        QSignalSpy notices(&DialogHost::instance(), &DialogHost::toastRequested);
        // An empty error text means the damage was recovered from, not reported as a failure to
        // open.
        QCOMPARE(QCoro::waitFor(storage.openCoreStorage()), QString());
        QString setAside;
        if (core) {
            setAside = storage.coreSetAsidePath();
            QVERIFY(storage.getCoreData(QStringLiteral("key-1")).isEmpty());
            storage.saveCoreData(QStringLiteral("fresh"), QStringLiteral("yes"));
        } else {
            QCoro::waitFor(storage.initDataStroage(name));
            setAside = storage.currentDataStore()->setAsidePath();
            QVERIFY(storage.getStringData(QStringLiteral("key-1")).isEmpty());
            storage.saveStringData(QStringLiteral("fresh"), QStringLiteral("yes"));
            // The notice comes asynchronously, hence QTRY_COMPARE; argument 3 of toastRequested is
            // its duration.
            QTRY_COMPARE(notices.count(), 1);
            // Long enough to be read, not the short notice of a copied text.
            QCOMPARE(notices.first().at(3).toInt(), Notices::kLastingMs);
        }
        // The moved file keeps the store's file name followed by .broken- and a suffix.
        QVERIFY2(QFileInfo(setAside).fileName().startsWith(QFileInfo(file).fileName() + ".broken-"),
                 qPrintable(setAside));
        QVERIFY(QFileInfo::exists(setAside));
        storage.flush();

        // After the flush a reopened store finds nothing to set aside and still has the fresh
        // value.
        auto reopened = KeyValueStore::open(dir.path(), name);
        QCOMPARE(reopened->setAsidePath(), QString());
        QCOMPARE(reopened->text(QStringLiteral("fresh")), std::optional<QString>(QStringLiteral("yes")));
    }

    // A data folder that cannot be used is reported with its reason, at once
    // (it used to hang the start-up for ever).
    void unusableFolderIsReported_data()
    {
        QTest::addColumn<QString>("kind");
        // In both rows openCoreStorage must return an error text that names the folder.
        QTest::addRow("the data path is a file") << "file";
        QTest::addRow("read-only folder") << "read-only";
    }

    void unusableFolderIsReported()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString root = dir.filePath(QStringLiteral("data"));
        if (kind == QLatin1String("file")) {
            writeFile(root, "not a folder");
        } else {
            // Permission bits do not stop the superuser, so the read-only row is skipped then.
            if (::geteuid() == 0)
                QSKIP("the superuser writes into read-only folders");
            QVERIFY(QDir().mkpath(root));
            QVERIFY(QFile::setPermissions(root, QFile::ReadOwner | QFile::ExeOwner));
        }
        StorageRepository storage;
        storage.setRootFolder(root);
        const QString error = QCoro::waitFor(storage.openCoreStorage());
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(root), qPrintable(error));
        // Write access is restored so that QTemporaryDir can remove the folder.
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The stores hold play addresses with passwords: owner access only.
    void filesAreKeptPrivate()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("data"));
        StorageRepository storage;
        storage.setRootFolder(root);
        QCoro::waitFor(storage.initCoreStorage());
        QCoro::waitFor(storage.initDataStroage(QStringLiteral("7")));
        storage.saveStringData(savedM3uData, QStringLiteral("\"http://h/u/p/1.ts\""));
        storage.flush();
        // The folder must be 0700 and every file in it 0600; the core and playlist stores make at
        // least two files.
        QCOMPARE(modeOf(root), mode_t(0700));
        const QStringList files = QDir(root).entryList(QDir::Files);
        QVERIFY(files.size() >= 2);
        for (const QString &f : files)
            QVERIFY2(modeOf(QDir(root).filePath(f)) == 0600, qPrintable(f));

        // A folder and files left open by an older version are closed up too.
        storage.closeDataStorage(QStringLiteral("7"));
        ::chmod(QFile::encodeName(root).constData(), 0755);
        const QString store7 = QDir(root).filePath(KeyValueStore::fileNameFor(QStringLiteral("7")));
        ::chmod(QFile::encodeName(store7).constData(), 0644);
        // Opening the store tightens permissions: the folder loosened to 0755 and the file to 0644
        // are back to 0700 and 0600 after open.
        auto reopened = KeyValueStore::open(root, QStringLiteral("7"));
        QCOMPARE(modeOf(root), mode_t(0700));
        QCOMPARE(modeOf(store7), mode_t(0600));
    }

    // Two copies of the program on one store: every write of both is there
    // after reopening.
    void twoProcessesOnOneStore()
    {
        QTemporaryDir dir;
        QProcess a;
        QProcess b;
        // Both children write to playlist-a in the same folder under different prefixes. Every key
        // of both must then hold its own index, and any that does not is listed in the failure
        // message.
        a.start(QCoreApplication::applicationFilePath(), {"--child", "burst", dir.path(), "a"});
        b.start(QCoreApplication::applicationFilePath(), {"--child", "burst", dir.path(), "b"});
        QVERIFY(a.waitForFinished(120000));
        QVERIFY(b.waitForFinished(120000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);

        auto store = KeyValueStore::open(dir.path(), QStringLiteral("playlist-a"));
        QStringList missing;
        for (const char *prefix : {"a", "b"})
            for (int i = 0; i < 300; ++i)
                if (store->text(QStringLiteral("%1-%2").arg(prefix).arg(i)) != QString::number(i))
                    missing << QStringLiteral("%1-%2").arg(prefix).arg(i);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(',')));
    }

    // A batch that meets a store held by someone else is reported with
    // SQLite's own reason and written once the store is free again.
    void lockedBatchIsPutBack()
    {
        QTemporaryDir dir;
        auto store = KeyValueStore::open(dir.path(), QStringLiteral("p"));
        QStringList problems;
        // The listener posts each reason to qApp, so problems is only appended on the main thread,
        // where QTRY_COMPARE reads it.
        store->setProblemListener([&problems](const QString &reason) {
            QMetaObject::invokeMethod(qApp, [&problems, reason] { problems << reason; });
        });
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(store->filePath()).constData(), &other), SQLITE_OK);
        // An exclusive transaction on a second connection keeps the store from writing until
        // COMMIT.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

        store->putText(QStringLiteral("k"), QStringLiteral("old"));
        // The long timeout still counts a report that comes only after the store has waited on the
        // lock.
        QTRY_COMPARE_WITH_TIMEOUT(problems.size(), 1, 30000);
        QVERIFY2(problems.first().contains(QStringLiteral("locked")), qPrintable(problems.first()));
        // k is written again after the failed batch, and reopening must show new, so the batch put
        // back does not overwrite the later value.
        store->putText(QStringLiteral("k"), QStringLiteral("new")); // newer than the failed batch
        store->putText(QStringLiteral("j"), QStringLiteral("also"));
        QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        store->flush();
        store->flush();
        store.reset();

        auto reopened = KeyValueStore::open(dir.path(), QStringLiteral("p"));
        QCOMPARE(reopened->text(QStringLiteral("k")), std::optional<QString>(QStringLiteral("new")));
        QCOMPARE(reopened->text(QStringLiteral("j")), std::optional<QString>(QStringLiteral("also")));
    }

    // Large values are read back from the file, from any thread, whether or
    // not they were persisted yet.
    void largeValuesReadBack()
    {
        QTemporaryDir dir;
        auto store = KeyValueStore::open(dir.path(), QStringLiteral("p"));
        // Three times kLargeValueChars plus a non-ASCII character gives a value above the
        // large-value size whose encoding also has to round-trip.
        const QString big = QString(KeyValueStore::kLargeValueChars * 3, QLatin1Char('x')) + "é";
        store->putText(QStringLiteral("big"), big);
        QCOMPARE(store->text(QStringLiteral("big")), std::optional<QString>(big));
        store->flush();
        // The lambda holds the shared_ptr, so the store lives until the pool-thread read returns.
        auto job = [store] { return store->readStoredText(QStringLiteral("big")); };
        QCOMPARE(QtConcurrent::run(job).result(), std::optional<QString>(big));
        QCOMPARE(store->text(QStringLiteral("big")), std::optional<QString>(big));
        store.reset();
        auto reopened = KeyValueStore::open(dir.path(), QStringLiteral("p"));
        QCOMPARE(reopened->text(QStringLiteral("big")), std::optional<QString>(big));
    }

    // A text given as UTF-8 reads back as the same text in both forms, small
    // or large, pending or persisted; bad UTF-8 is replaced as a text's is.
    void utf8ValuesReadBack_data()
    {
        // Each row is checked through text, readStoredText and readStoredUtf8 while pending, after
        // flush and after reopening.
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QString>("text");
        const QByteArray large = QByteArray(KeyValueStore::kLargeValueChars * 3, 'x') + "\xC3\xA9";
        QTest::addRow("small") << QByteArray("caf\xC3\xA9 \"x\"") << QStringLiteral("café \"x\"");
        QTest::addRow("large") << large << QString::fromUtf8(large);
        // An empty value reads back as an empty text that is present, not absent.
        QTest::addRow("empty") << QByteArray("") << QString();
        // kLargeValueChars + 1 ASCII bytes put the value over the limit; the trailing invalid
        // bytes read back as QString::fromUtf8 makes them, and readStoredUtf8 gives that text
        // encoded again.
        const QByteArray bad = QByteArray(KeyValueStore::kLargeValueChars + 1, 'a') + "\xFF\xC3";
        QTest::addRow("bad UTF-8, large") << bad << QString::fromUtf8(bad);
    }
    void utf8ValuesReadBack()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(QString, text);
        QTemporaryDir dir;
        auto store = KeyValueStore::open(dir.path(), QStringLiteral("p"));
        const QString key = QStringLiteral("k");
        const auto check = [&](const std::shared_ptr<KeyValueStore> &s) {
            QCOMPARE(s->text(key), std::optional<QString>(text));
            QCOMPARE(s->readStoredText(key), std::optional<QString>(text));
            QCOMPARE(s->readStoredUtf8(key), std::optional<QByteArray>(text.toUtf8()));
        };
        store->putUtf8Text(key, utf8);
        check(store);
        store->flush();
        check(store);
        store.reset();
        check(KeyValueStore::open(dir.path(), QStringLiteral("p")));
        // A key never written gives an empty optional.
        QVERIFY(!KeyValueStore::open(dir.path(), QStringLiteral("p"))->readStoredUtf8(QStringLiteral("absent")));
    }

    void storeNamesFromOutsideStayInTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addRow("plain") << "12345";
        QTest::addRow("traversal") << "../../etc/evil";
        QTest::addRow("absolute") << "/tmp/evil";
        QTest::addRow("dot") << ".hidden";
        QTest::addRow("unicode") << QStringLiteral("liste é");
    }

    void storeNamesFromOutsideStayInTheFolder()
    {
        QFETCH(QString, name);
        // fileNameFor must give, for any name, a file name with no slash and no leading dot, so
        // traversal, absolute and dot names all map to a plain file inside the folder.
        const QString file = KeyValueStore::fileNameFor(name);
        QVERIFY(!file.contains('/'));
        QVERIFY(!file.startsWith('.'));
        QTemporaryDir dir;
        auto store = KeyValueStore::open(dir.path(), name);
        // The store's file ends up directly in the given folder.
        QVERIFY(QFileInfo(store->filePath()).absolutePath() == QFileInfo(dir.path()).absoluteFilePath());
    }
};

// A first argument of --child turns this process into one of runChild's helper modes, which the
// tests start through QProcess; otherwise QTest runs the tests. The QCoreApplication is created
// first because the children use its event loop and arguments.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return runChild(app.arguments());
    TestStorage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_storage.moc"
