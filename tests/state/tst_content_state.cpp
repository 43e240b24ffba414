// The content state over a real catalogue (an M3U list served by the local
// devserver): search texts and live positions, favourite / watched / resume
// marks, clearing the history, the guide, and overlapping requests.

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "support/devserver.h"
#include "state_env.h"

using namespace statetest;

// One local server serves the list to every case and is started once; each case builds its own
// Env, so no state is carried from one case to the next.
class TestContentState : public QObject {
    Q_OBJECT

    testsupport::DevServer m_server;

    QString m3uUrl() const { return m_server.baseUrl() + QStringLiteral("/lists/demo.m3u"); }

    // An M3U playlist open and its catalogue loaded.
    void loadCatalogue(Env &env)
    {
        // The data storage is set up under this name before the catalogue is loaded, and the open
        // playlist is marked as M3U.
        QCoro::waitFor(env.storage().initDataStroage(QStringLiteral("content-test")));
        openPlaylist().setIsM3uPlaylist(true);
        env.content().setSettleDelayMs(1);
        env.content().loadContents(m3uUrl());
        env.settle();
        QCOMPARE(env.content().statusName(), QStringLiteral("ContentProcessStatus.LOADED"));
        // The cases index into these lists (movies 0 and 1, series 0 and 1, channels 0 to 2), so
        // empty lists would fail here instead of in those cases.
        QVERIFY(!env.content().state().movies.isEmpty());
        QVERIFY(!env.content().state().series.isEmpty());
        QVERIFY(!env.content().state().channels.isEmpty());
    }

private slots:
    // The message from the server's errorString is shown if it cannot start.
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.errorString())); }

    void searchTexts_data()
    {
        QTest::addColumn<bool>("primary");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QString>("searchTitle");
        QTest::addColumn<QString>("secondSearchTitle");
        QTest::addColumn<int>("categoryIndex");
        QTest::addColumn<int>("channelIndex");
        // Before each row: searchTitle "one", secondSearchTitle "two", live
        // positions 2 and 4.
        QTest::addRow("browsing search") << true << false << "news" << "two" << 2 << 4;
        QTest::addRow("same text again still passes through SEARCH") << true << false << "one" << "two" << 2 << 4;
        QTest::addRow("search screen text") << false << false << "one" << "news" << 2 << 4;
        // Clearing the primary search empties searchTitle and sets both live positions back to -1.
        QTest::addRow("clearing the browsing search resets the live positions") << true << true << "" << "two" << -1 << -1;
        // Clearing the secondary search empties only secondSearchTitle; the positions 2 and 4
        // stay.
        QTest::addRow("clearing the search screen keeps them") << false << true << "one" << "" << 2 << 4;
    }

    void searchTexts()
    {
        QFETCH(bool, primary);
        QFETCH(bool, clear);
        QFETCH(QString, searchTitle);
        QFETCH(QString, secondSearchTitle);
        QFETCH(int, categoryIndex);
        QFETCH(int, channelIndex);
        Env env;
        auto &content = env.content();
        content.setSettleDelayMs(1);
        // Both texts and both live positions are set and allowed to finish before the log starts,
        // so the log sees only this row's request.
        content.searchTitle(true, QStringLiteral("one"));
        content.searchTitle(false, QStringLiteral("two"));
        content.selectChannel(true, 2);
        content.selectChannel(false, 4);
        env.settle();

        StatusLog log(content);
        if (clear)
            content.clearSearch(primary);
        else
            content.searchTitle(primary, primary ? searchTitle : secondSearchTitle);
        env.settle();
        // Exactly two statuses are published, SEARCH and then SEARCHED, and nothing more.
        QCOMPARE(log.statuses, QStringList({"ContentProcessStatus.SEARCH", "ContentProcessStatus.SEARCHED"}));
        QCOMPARE(content.state().searchTitle, searchTitle);
        QCOMPARE(content.state().secondSearchTitle, secondSearchTitle);
        QCOMPARE(content.selectedChannelCategoryIndex(), categoryIndex);
        QCOMPARE(content.selectedChannelIndex(), channelIndex);
    }

    void livePositions_data()
    {
        QTest::addColumn<bool>("isCategory");
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<int>("categoryIndex");
        QTest::addColumn<int>("channelIndex");
        // Before each row: category 1, channel 3.
        QTest::addRow("same category: nothing") << true << 1 << QStringList() << 1 << 3;
        // A new category publishes SELECTED_CATEGORY and sets the channel to -1.
        QTest::addRow("another category resets the channel") << true << 2 << QStringList{"ContentProcessStatus.SELECTED_CATEGORY"} << 2 << -1;
        QTest::addRow("same channel: nothing") << false << 3 << QStringList() << 1 << 3;
        QTest::addRow("another channel") << false << 0 << QStringList{"ContentProcessStatus.SELECTED_CONTENT"} << 1 << 0;
        // Category -1 leaves the live section and also sets the channel to -1.
        QTest::addRow("leaving the section") << true << -1 << QStringList{"ContentProcessStatus.SELECTED_CATEGORY"} << -1 << -1;
    }

    void livePositions()
    {
        QFETCH(bool, isCategory);
        QFETCH(int, position);
        QFETCH(QStringList, statuses);
        QFETCH(int, categoryIndex);
        QFETCH(int, channelIndex);
        Env env;
        auto &content = env.content();
        content.selectChannel(true, 1);
        content.selectChannel(false, 3);
        env.settle();
        StatusLog log(content);
        content.selectChannel(isCategory, position);
        env.settle();
        QCOMPARE(log.statuses, statuses);
        QCOMPARE(content.selectedChannelCategoryIndex(), categoryIndex);
        QCOMPARE(content.selectedChannelIndex(), channelIndex);
    }

    void marks_data()
    {
        QTest::addColumn<QString>("request"); // like, unlike, watch, resume
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("listed");    // the id is one of the catalogue's
        QTest::addColumn<QString>("finalStatus");
        QTest::addColumn<QString>("storedKey");
        QTest::addRow("like a movie") << "like" << "movie" << true << "LIKED" << "favorite-movies";
        QTest::addRow("like a series") << "like" << "series" << true << "LIKED" << "favorite-series";
        QTest::addRow("like a channel") << "like" << "channel" << true << "LIKED" << "favorite-channels";
        // An id that is not in the catalogue is still stored, but the state stays LIKE or WATCH
        // instead of reaching LIKED or WATCHED.
        QTest::addRow("like an unlisted movie: stored, state stays LIKE") << "like" << "movie" << false << "LIKE" << "favorite-movies";
        QTest::addRow("watch a movie") << "watch" << "movie" << true << "WATCHED" << "watched-movies";
        QTest::addRow("watch a channel") << "watch" << "channel" << true << "WATCHED" << "watched-channels";
        QTest::addRow("watch an unlisted series: stored, state stays WATCH") << "watch" << "series" << false << "WATCH" << "watched-series";
        // An episode id is stored under its own key and reaches WATCHED, although no list record
        // carries it.
        QTest::addRow("watch an episode: stored, no list changes") << "watch" << "episod" << false << "WATCHED" << "watched-episods";
        QTest::addRow("resume a movie") << "resume" << "movie" << true << "WATCHED" << "continue-watch-movies";
        QTest::addRow("resume an unlisted movie") << "resume" << "movie" << false << "WATCH" << "continue-watch-movies";
    }

    void marks()
    {
        QFETCH(QString, request);
        QFETCH(QString, kind);
        QFETCH(bool, listed);
        QFETCH(QString, finalStatus);
        QFETCH(QString, storedKey);
        Env env;
        loadCatalogue(env);
        auto &content = env.content();
        QAbstractItemModelTester movies(content.moviesModel());
        QAbstractItemModelTester channels(content.channelsModel());

        // The copy's lists hold pointers to the catalogue's records, so the flag pointers taken
        // below reach the records the state still uses.
        const ContentState before = content.state();
        QString id = QStringLiteral("unlisted");
        bool *likedFlag = nullptr;
        bool *watchedFlag = nullptr;
        double *progress = nullptr;
        if (listed) {
            if (kind == QLatin1String("movie")) {
                // Fixed picks: movie 1, series 0, channel 2.
                const auto &m = before.movies.at(1);
                id = m->id, likedFlag = &m->liked, watchedFlag = &m->watched, progress = &m->progress;
            } else if (kind == QLatin1String("series")) {
                const auto &s = before.series.at(0);
                id = s->id, likedFlag = &s->liked, watchedFlag = &s->watched;
            } else {
                const auto &c = before.channels.at(2);
                id = c->id, likedFlag = &c->liked, watchedFlag = &c->watched;
            }
        } else if (kind == QLatin1String("episod")) {
            id = QStringLiteral("12-34");
        }

        // The spy listens only to the movies model, so it is used only for movie rows.
        QSignalSpy rows(content.moviesModel(), &QAbstractItemModel::dataChanged);
        if (request == QLatin1String("like"))
            content.liked(kind, id, true);
        else if (request == QLatin1String("watch"))
            content.watched(kind, id);
        else
            content.addToContinueMovies(id, 0.5);
        env.settle();

        QCOMPARE(content.statusName(), QStringLiteral("ContentProcessStatus.") + finalStatus);
        const QString stored = env.storage().getStringData(storedKey);
        // A resume mark is stored as the id, '-' and the progress to two decimals, so 0.5 gives
        // "…-0.50"; other marks are stored as the bare id, since the store starts empty.
        QCOMPARE(stored, request == QLatin1String("resume") ? id + QStringLiteral("-0.50") : id);
        if (likedFlag && request == QLatin1String("like"))
            QVERIFY(*likedFlag);
        if (watchedFlag && request == QLatin1String("watch"))
            QVERIFY(*watchedFlag);
        if (progress && request == QLatin1String("resume"))
            QCOMPARE(*progress, 0.5);
        // The catalogue's records stay the same objects: the mark is on them.
        QCOMPARE(content.state().movies, before.movies);
        QCOMPARE(content.state().channels, before.channels);
        // Views of the movies hear that the rows' marks changed.
        if (kind == QLatin1String("movie") && finalStatus.endsWith(QLatin1String("ED")))
            QVERIFY(rows.count() >= 1);
    }

    void clearHistory_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<QString>("extraKey");
        QTest::addColumn<QString>("extraBefore");
        QTest::addColumn<QString>("extraAfter");
        // %1 and %2 become the two cleared ids, so their resume entries go and the entry for
        // "keep" stays.
        QTest::addRow("movies") << "movie" << "watched-movies" << "continue-watch-movies"
                                << "%1-0.20,keep-0.30,%2-0.40" << "keep-0.30";
        // Episode entries that start with a cleared series id followed by '-' are removed; keep-6
        // remains.
        QTest::addRow("series") << "series" << "watched-series" << "watched-episods"
                                << "%1-5,keep-6,%2-7" << "keep-6";
        // Channels have no second key, so this row checks only the watched list.
        QTest::addRow("channels") << "channel" << "watched-channels" << "" << "" << "";
    }

    void clearHistory()
    {
        QFETCH(QString, kind);
        QFETCH(QString, listKey);
        QFETCH(QString, extraKey);
        QFETCH(QString, extraBefore);
        QFETCH(QString, extraAfter);
        Env env;
        loadCatalogue(env);
        auto &content = env.content();
        const ContentState &s = content.state();
        QString a, b;
        if (kind == QLatin1String("movie"))
            a = s.movies.at(0)->id, b = s.movies.at(1)->id;
        else if (kind == QLatin1String("series"))
            a = s.series.at(0)->id, b = s.series.at(1)->id;
        else
            a = s.channels.at(0)->id, b = s.channels.at(1)->id;
        content.watched(kind, a);
        content.watched(kind, b);
        // "keep" is watched but not cleared, so after the clear it is the whole watched list.
        content.watched(kind, QStringLiteral("keep"));
        if (kind == QLatin1String("movie"))
            content.addToContinueMovies(a, 0.2);
        env.settle();
        // The second key is written by hand after the handlers have settled, so their own writes
        // cannot overwrite it before the clear.
        if (!extraKey.isEmpty())
            env.storage().saveStringData(extraKey, extraBefore.arg(a, b));

        content.clearLocalContent(kind, {a, b});
        env.settle();
        QCOMPARE(content.statusName(), QStringLiteral("ContentProcessStatus.CLEARED"));
        // Only "keep" is left of the three watched ids.
        QCOMPARE(env.storage().getStringData(listKey), QStringLiteral("keep"));
        if (!extraKey.isEmpty())
            QCOMPARE(env.storage().getStringData(extraKey), extraAfter);
        if (kind == QLatin1String("movie")) {
            // Clearing a movie's history takes away both its watched mark and its progress.
            QVERIFY(!s.movies.at(0)->watched);
            QCOMPARE(s.movies.at(0)->progress, 0.0);
        } else if (kind == QLatin1String("series")) {
            QVERIFY(!s.series.at(0)->watched && !s.series.at(1)->watched);
        } else {
            QVERIFY(!s.channels.at(0)->watched && !s.channels.at(1)->watched);
        }
    }

    void guide()
    {
        Env env;
        auto &content = env.content();
        // Two programmes that follow each other: 100 to 200 and 200 to 300.
        const ProgramList programs{
            ProgramModel::fromJson(QVariantMap{{"id", "1"}, {"description", ""}, {"start_timestamp", "100"}, {"stop_timestamp", "200"}}),
            ProgramModel::fromJson(QVariantMap{{"id", "2"}, {"description", ""}, {"start_timestamp", "200"}, {"stop_timestamp", "300"}})};
        QAbstractItemModelTester tester(content.programsModel());
        // A programme is chosen before any list exists; after updatePrograms the selection is -1,
        // so a new guide drops the earlier choice.
        content.selectProgram(1);
        env.settle();
        StatusLog log(content);
        content.updatePrograms(programs);
        env.settle();
        QCOMPARE(log.statuses, QStringList({"ContentProcessStatus.UPDATE_PROGRAMS", "ContentProcessStatus.UPDATED_PROGRAMS"}));
        QCOMPARE(content.selectedProgramIndex(), -1);
        QCOMPARE(content.programsModel()->rowCount(), 2);
        content.selectProgram(1);
        content.selectProgram(1); // passes through SELECT_PROGRAM each time
        env.settle();
        // Choosing the same programme twice still publishes SELECTED_PROGRAM twice.
        QCOMPARE(log.statuses.count(QStringLiteral("ContentProcessStatus.SELECTED_PROGRAM")), 2);
        QCOMPARE(content.selectedProgramIndex(), 1);
    }

    // A load overlapping with quicker requests: every publication starts from
    // the state current at that moment, so none of them loses another's field.
    void overlappingRequestsKeepEachOthersFields()
    {
        Env env;
        QCoro::waitFor(env.storage().initDataStroage(QStringLiteral("content-test")));
        openPlaylist().setIsM3uPlaylist(true);
        auto &content = env.content();
        content.setSettleDelayMs(1);
        QAbstractItemModelTester movies(content.moviesModel());
        // Category 5 is set before the load and the other requests are sent before it settles, so
        // they all overlap the load.
        content.selectChannel(true, 5);
        content.loadContents(m3uUrl());
        content.searchTitle(false, QStringLiteral("cast search"));
        content.selectChannel(false, 2);
        content.searchTitle(true, QStringLiteral("news"));
        env.settle();
        // The load finishes last with LOADED, yet each quicker request's field survives it.
        QCOMPARE(content.statusName(), QStringLiteral("ContentProcessStatus.LOADED"));
        QVERIFY(!content.state().channels.isEmpty());
        QCOMPARE(content.state().searchTitle, QStringLiteral("news"));
        QCOMPARE(content.state().secondSearchTitle, QStringLiteral("cast search"));
        QCOMPARE(content.selectedChannelCategoryIndex(), 5); // kept by the load
        QCOMPARE(content.selectedChannelIndex(), 2);
        // The movies model ends up with one row for each movie in the state.
        QCOMPARE(content.moviesModel()->rowCount(), int(content.state().movies.size()));
    }

    // Typing in the search screen sends one request per key; the requests
    // overlap, and the last text must be the one that stays.
    void typingInTheSearchScreenKeepsTheLastText()
    {
        Env env;
        auto &content = env.content();
        // Three search texts are sent one after another with no wait in between, so their handlers
        // overlap.
        content.setSettleDelayMs(5);
        for (const QString &text : {QStringLiteral("b"), QStringLiteral("br"), QStringLiteral("bre")})
            content.searchTitle(false, text);
        env.settle();
        // The text that stays is the last one sent, not whichever handler finished last.
        QCOMPARE(content.secondSearchText(), QStringLiteral("bre"));
        QCOMPARE(content.statusName(), QStringLiteral("ContentProcessStatus.SEARCHED"));
        content.clearSearch(false);
        env.settle();
        // Clearing the secondary search empties the text.
        QCOMPARE(content.secondSearchText(), QString());
    }

    // Clearing (the open playlist was deleted) while its catalogue still
    // loads: the late catalogue must not come back.
    void clearWinsOverAnEarlierLoad()
    {
        Env env;
        QCoro::waitFor(env.storage().initDataStroage(QStringLiteral("content-test")));
        openPlaylist().setIsM3uPlaylist(true);
        auto &content = env.content();
        content.loadContents(m3uUrl());
        // clear is called while the load is still running, before anything has been allowed to
        // settle.
        content.clear();
        env.settle();
        // The state ends as INIT with empty lists and an empty channels model, so the late load
        // publishes nothing.
        QCOMPARE(content.statusName(), QStringLiteral("ContentProcessStatus.INIT"));
        QVERIFY(content.state().movies.isEmpty());
        QVERIFY(content.state().channels.isEmpty());
        QCOMPARE(content.channelsModel()->rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestContentState)
#include "tst_content_state.moc"
