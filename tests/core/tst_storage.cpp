#include <QCoroTask>
#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

#include "logger_setup.h"
#include "platform/termination.h"
#include "repositories/storage/storage_repository.h"

using namespace StorageKeys;

namespace {

// Child-process modes: the test runs itself to prove data survive the end of
// a process, whichever way it ends.
int runChild(const QStringList &args)
{
    const QString mode = args.value(2);
    const QString dir = args.value(3);
    StorageRepository storage;
    storage.setRootFolder(dir);
    QCoro::waitFor(storage.initCoreStorage());
    QCoro::waitFor(storage.initDataStroage(QStringLiteral("playlist-a")));
    if (mode == QLatin1String("write")) {
        storage.saveCoreData(contentCategoryViewMode, QStringLiteral("grid"));
        storage.saveCoreListData({QVariantMap{{"code", "fr"}, {"name", "Français"},
                                              {"words", QVariantMap{{"live", "Direct"}}}}});
        storage.saveStringData(favoriteMovies, QStringLiteral("1,2,3"));
        return 0; // leaves through the destructor, as a normal exit does
    }
    if (mode == QLatin1String("write-and-wait")) {
        installTerminationHandlers(*QCoreApplication::instance());
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [] { KeyValueStore::flushAll(); });
        // Many writes at once so that some are still pending when the signal lands.
        for (int i = 0; i < 2000; ++i)
            storage.saveStringData(QStringLiteral("k%1").arg(i), QString(200, QLatin1Char('x')));
        storage.saveStringData(watchedMovies, QStringLiteral("42"));
        std::printf("READY\n");
        std::fflush(stdout);
        return QCoreApplication::exec();
    }
    if (mode == QLatin1String("read")) {
        std::printf("%s|%s|%s|%d\n", qPrintable(storage.getCoreData(contentCategoryViewMode)),
                    qPrintable(storage.getStringData(favoriteMovies)),
                    qPrintable(storage.getStringData(watchedMovies)),
                    int(storage.getCoreListData().size()));
        return 0;
    }
    return 2;
}

} // namespace

class TestStorage : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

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
            QCOMPARE(switched.count(), 2); // opened, then closed
        }
        QVERIFY(!storage.hasDataStorage());
        QStringList lines;
        static QStringList *captured = nullptr;
        captured = &lines;
        vlog::setSink([](const QString &line) { captured->append(line); });
        vlog::Logger::get(QStringLiteral("StorageRepository")).setLevel(vlog::WARNING);

        QCOMPARE(storage.getStringData(favoriteMovies), QString());
        QVERIFY(storage.getFavoriteContents(ContentsType::movie).isEmpty());
        QVERIFY(storage.getLockedCategories(ContentsType::movie).isEmpty());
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
        QVERIFY_THROWS_EXCEPTION(StorageError, storage.getCoreData(languages));
    }

    void playlistsAreIsolated()
    {
        QTemporaryDir dir;
        StorageRepository storage;
        storage.setRootFolder(dir.path());
        QCoro::waitFor(storage.initCoreStorage());
        storage.saveCoreData(contentUpdatePeriod, QStringLiteral("2"));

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
        QTest::addRow("movie") << int(ContentsType::movie) << QStringList{"m1"} << QStringList{"fm"} << locks;
        QTest::addRow("series") << int(ContentsType::series) << QStringList{"s1"} << QStringList{"fs"} << locks;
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
        QCOMPARE(child("write", dir.path()), QByteArray());
        QCOMPARE(child("read", dir.path()), QByteArray("grid|1,2,3||1"));
    }

    void flushedOnSigterm()
    {
        QTemporaryDir dir;
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {"--child", "write-and-wait", dir.path()});
        QVERIFY(p.waitForReadyRead(30000));
        QCOMPARE(p.readLine().trimmed(), QByteArray("READY"));
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);

        StorageRepository storage;
        storage.setRootFolder(dir.path());
        QCoro::waitFor(storage.initCoreStorage());
        QCoro::waitFor(storage.initDataStroage(QStringLiteral("playlist-a")));
        QCOMPARE(storage.getStringData(watchedMovies), QStringLiteral("42"));
        QCOMPARE(storage.getStringData(QStringLiteral("k1999")).size(), 200);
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
        const QString file = KeyValueStore::fileNameFor(name);
        QVERIFY(!file.contains('/'));
        QVERIFY(!file.startsWith('.'));
        QTemporaryDir dir;
        auto store = KeyValueStore::open(dir.path(), name);
        QVERIFY(QFileInfo(store->filePath()).absolutePath() == QFileInfo(dir.path()).absoluteFilePath());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return runChild(app.arguments());
    TestStorage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_storage.moc"
