// Play addresses and the viewing history kept in the playlist's store.

#include <QCoroTask>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include "repositories/player/player_repository.h"
#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"
#include "shared/utils/app_values.h"

// Registers ContentsType with the meta-type system so QFETCH can carry it in a data column, as
// kindsWithoutListsStoreNothing does.
Q_DECLARE_METATYPE(ContentsType)

namespace {

// One call made against the player repository in historyLists: op chooses between watched, liked
// and saveToContinueWatching, entry is the id handed over, and progress is read only by the resume
// case.
struct Step {
    enum Op { watched, liked, resume } op;
    ContentsType type;
    QString entry;
    double progress = 0;
};

} // namespace
// Lets a whole sequence of steps travel as one data column, so a row can chain several calls on
// the same store.
Q_DECLARE_METATYPE(QList<Step>)

class TestPlayerHistory : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StorageRepository> m_storage;
    std::unique_ptr<UtilRepository> m_util;
    std::unique_ptr<PlayerRepository> m_player;

private slots:
    // Runs before every test function and every data row, so no row sees another row's lists.
    // Storage is pointed at the temporary folder, its core store opened, and only then the
    // playlist store "p" opened, before the repositories that hold references to it are built. The
    // server, credentials and live format set on openPlaylist are what the addresses in
    // playAddresses are built from.
    void init()
    {
        // Fresh stores for every case.
        m_dir = std::make_unique<QTemporaryDir>();
        m_storage = std::make_unique<StorageRepository>();
        m_storage->setRootFolder(m_dir->path());
        QCoro::waitFor(m_storage->initCoreStorage());
        QCoro::waitFor(m_storage->initDataStroage(QStringLiteral("p")));
        m_util = std::make_unique<UtilRepository>(*m_storage);
        m_player = std::make_unique<PlayerRepository>(*m_util, *m_storage);
        auto &open = openPlaylist();
        open.setServerUrl(QStringLiteral("http://h:8080"));
        open.setUsername(QStringLiteral("u1"));
        open.setPassword(QStringLiteral("p1"));
        open.setLiveStreamFormat(QStringLiteral("m3u8"));
    }
    // Tears down in reverse order of creation: the player and util repositories hold references to
    // the storage, so they must go first, and the temporary folder is deleted last, after nothing
    // writes into it.
    void cleanup()
    {
        m_player.reset();
        m_util.reset();
        m_storage.reset();
        m_dir.reset();
    }

    // key is the storage key read back at the end, before is seeded into it when not empty, and
    // after is the full stored text expected once all steps ran.
    void historyLists_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("before"); // "" = absent
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QString>("after");

        using S = Step;
        const auto movie = ContentsType::movie;
        // Traced: watched 5 stores "5", watched 9 puts the new id in front giving "9,5", and a
        // second watched 5 leaves "9,5" because an entry already present is neither added again
        // nor moved.
        QTest::addRow("watched: newest first, once")
            << "watched-movies" << "" << QList<S>{{S::watched, movie, "5"}, {S::watched, movie, "9"}, {S::watched, movie, "5"}}
            << "9,5";
        QTest::addRow("watched: an entry present is not moved")
            << "watched-movies" << "9,5" << QList<S>{{S::watched, movie, "5"}} << "9,5";
        QTest::addRow("liked: appended in order")
            << "favorite-channels" << "" << QList<S>{{S::liked, ContentsType::channel, "12"}, {S::liked, ContentsType::channel, "30"}}
            << "12,30";
        // Liking an id already in the list takes it out, so "12,30" becomes "30".
        QTest::addRow("liked: a second time removes")
            << "favorite-channels" << "12,30" << QList<S>{{S::liked, ContentsType::channel, "12"}} << "30";
        // Resume entries are id-progress pairs. Saving 77 at 0.5 drops the old "77-0.10" and
        // writes "77-0.50" at the front, ahead of "31-0.20".
        QTest::addRow("resume: replaces the item's entry and goes to the front")
            << "continue-watch-movies" << "31-0.20,77-0.10" << QList<S>{{S::resume, movie, "77", 0.5}}
            << "77-0.50,31-0.20";
        QTest::addRow("resume: episodes have their own list")
            << "continue-watch-episods" << "" << QList<S>{{S::resume, ContentsType::episod, "412:9001", 0.25}}
            << "412:9001-0.25";
        // 0.456 is stored as "0.46" and 0.37 as "0.37"; the later call, for id 2, ends up first.
        QTest::addRow("resume: two decimals, rounded")
            << "continue-watch-movies" << "" << QList<S>{{S::resume, movie, "1", 0.456}, {S::resume, movie, "2", 0.37}}
            << "2-0.37,1-0.46";
        QTest::addRow("watched episodes: series and episode ids")
            << "watched-episods" << "" << QList<S>{{S::watched, ContentsType::episod, "412-9001"}} << "412-9001";
        QTest::addRow("first entry stored alone")
            << "favorite-series" << "" << QList<S>{{S::liked, ContentsType::series, "7"}} << "7";
    }
    // The store is seeded only when before is not empty, so an empty before means the key was
    // never written. Every step must report true, and the whole stored text is then compared at
    // once.
    void historyLists()
    {
        QFETCH(QString, key);
        QFETCH(QString, before);
        QFETCH(QList<Step>, steps);
        QFETCH(QString, after);
        if (!before.isEmpty())
            m_storage->saveStringData(key, before);
        for (const Step &s : steps) {
            bool ok = false;
            switch (s.op) {
            case Step::watched: ok = QCoro::waitFor(m_player->watched(s.type, s.entry)); break;
            case Step::liked: ok = QCoro::waitFor(m_player->liked(s.type, s.entry)); break;
            case Step::resume:
                ok = QCoro::waitFor(m_player->saveToContinueWatching(s.type, s.entry, s.progress));
                break;
            }
            QVERIFY(ok);
        }
        QCOMPARE(m_storage->getStringData(key), after);
    }

    // Kinds for which the player keeps no watched or favourite list.
    void kindsWithoutListsStoreNothing_data()
    {
        QTest::addColumn<ContentsType>("type");
        QTest::addRow("program") << ContentsType::program;
        QTest::addRow("m3u") << ContentsType::m3u;
        QTest::addRow("none") << ContentsType::none;
    }
    // Both calls must return false, and none of the four checked movie or channel keys may hold
    // anything afterwards.
    void kindsWithoutListsStoreNothing()
    {
        QFETCH(ContentsType, type);
        QVERIFY(!QCoro::waitFor(m_player->watched(type, QStringLiteral("1"))));
        QVERIFY(!QCoro::waitFor(m_player->liked(type, QStringLiteral("1"))));
        for (const char *key : {"watched-movies", "favorite-movies", "watched-channels", "favorite-channels"})
            QCOMPARE(m_storage->getStringData(QString::fromLatin1(key)), QString());
    }

    // Closing the current playlist store makes every write fail; each of the three calls must then
    // answer false.
    void storageFailureGivesFalse()
    {
        m_storage->closeDataStorage(m_storage->currentPlaylistStoreName());
        QVERIFY(!QCoro::waitFor(m_player->watched(ContentsType::movie, QStringLiteral("1"))));
        QVERIFY(!QCoro::waitFor(m_player->liked(ContentsType::movie, QStringLiteral("1"))));
        QVERIFY(!QCoro::waitFor(m_player->saveToContinueWatching(ContentsType::movie, QStringLiteral("1"), 0.5)));
    }

    // format is written to the "stream-format" core setting, and "-" leaves it unset so the
    // playlist's own live format, "m3u8" from init, applies.
    void playAddresses_data()
    {
        QTest::addColumn<QString>("format"); // "stream-format"; "-" = absent
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("address");
        // For live streams the passed extension is ignored: an unset setting, 0 or 2 give .m3u8,
        // and 1 gives .ts, as the next rows show.
        QTest::addRow("live, playlist default") << "-" << "live" << "1203" << "ts" << "http://h:8080/live/u1/p1/1203.m3u8";
        QTest::addRow("live, setting 0") << "0" << "live" << "1203" << "ts" << "http://h:8080/live/u1/p1/1203.m3u8";
        QTest::addRow("live, TS chosen") << "1" << "live" << "1203" << "m3u8" << "http://h:8080/live/u1/p1/1203.ts";
        QTest::addRow("live, HLS chosen") << "2" << "live" << "1203" << "ts" << "http://h:8080/live/u1/p1/1203.m3u8";
        // Movies and series always take the extension they are given, whatever the stream-format
        // setting is.
        QTest::addRow("movie keeps its extension") << "1" << "movie" << "77" << "mkv" << "http://h:8080/movie/u1/p1/77.mkv";
        QTest::addRow("episodes are addressed as series") << "2" << "series" << "9001" << "mp4" << "http://h:8080/series/u1/p1/9001.mp4";
    }
    // The address is built from openPlaylist's server, username and password, as set in init, plus
    // kind, id and extension.
    void playAddresses()
    {
        QFETCH(QString, format);
        QFETCH(QString, kind);
        QFETCH(QString, id);
        QFETCH(QString, extension);
        QFETCH(QString, address);
        if (format != QLatin1String("-"))
            m_storage->saveCoreData(QStringLiteral("stream-format"), format);
        QCOMPARE(m_player->getPlayUrl(kind, id, extension), address);
    }

    // Catch-up address: the start is parsed in local time and written as yyyy-MM-dd:HH-mm. The
    // duration is in whole minutes: 5440 s is 90 min 40 s, and 90 is sent.
    void catchUpAddress()
    {
        const QDateTime start = QDateTime::fromString(QStringLiteral("2024-03-09 21:05:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        ProgramModel program;
        program.startTimestamp = QString::number(start.toSecsSinceEpoch());
        program.stopTimestamp = QString::number(start.toSecsSinceEpoch() + 5440); // 90 min 40 s
        QCOMPARE(m_player->getProgramPlayUrl(QStringLiteral("1001"), program),
                 QStringLiteral("http://h:8080/streaming/timeshift.php?username=u1&password=p1&stream=1001"
                                "&start=2024-03-09:21-05&duration=90"));
        // A stop stamp that is not a number gives an empty address instead of a partial one.
        program.stopTimestamp = QStringLiteral("soon");
        QCOMPARE(m_player->getProgramPlayUrl(QStringLiteral("1001"), program), QString());
    }
};

// No GUI application is needed; QCoro::waitFor spins an event loop of its own while each call
// runs.
QTEST_GUILESS_MAIN(TestPlayerHistory)
#include "tst_player_history.moc"
