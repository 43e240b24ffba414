// The movie player and the live player over the real state holders, a real
// catalogue from the local devserver and real libmpv playing its media.
#include <QCoroTask>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include "player/mpv_player.h"
#include "player/player_qml.h"
#include "player/video_view.h"
#include "player_test_env.h"
#include "shared/navigation/dialog_host.h"
#include "state/state_env.h"
#include "support/devserver.h"
#include "support/test_support.h"
#include "views/contents/channel_player_controller.h"
#include "views/contents/player_screen_controller.h"

using namespace statetest;

// One devserver serves every test, started in initTestCase. Each test builds its own Env, and
// cleanup drops the view that show created.
class TestPlayerScreens : public QObject {
    Q_OBJECT

    testsupport::DevServer m_server;
    std::unique_ptr<QQuickView> m_view;

    // Opens storage under its own name, marks the playlist as M3U, and loads the server's demo
    // list. The 1 ms settle delay keeps env.settle() short. The catalogue must contain both movies
    // and channels.
    void loadCatalogue(Env &env)
    {
        QCoro::waitFor(env.storage().initDataStroage(QStringLiteral("player-test")));
        openPlaylist().setIsM3uPlaylist(true);
        env.content().setSettleDelayMs(1);
        env.content().loadContents(m_server.baseUrl() + QStringLiteral("/lists/demo.m3u"));
        env.settle();
        QVERIFY(!env.content().state().movies.isEmpty());
        QVERIFY(!env.content().state().channels.isEmpty());
    }

    bool show(MpvPlayer *player) { return playertest::showVideo(m_view, player); }

    // Returns the first movie whose address ends in .mkv or .mp4, or null when there is none;
    // callers check for null with QVERIFY.
    ContentPtr playableMovie(Env &env)
    {
        for (const ContentPtr &m : env.content().state().movies)
            if (m->m3uUrl.toString().endsWith(QLatin1String(".mkv")) || m->m3uUrl.toString().endsWith(QLatin1String(".mp4")))
                return m;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        registerPlayerQmlTypes();
        // Skipped rather than failed when the devserver binary has not been built, so the rest of
        // the suite still runs.
        if (!QFile::exists(testsupport::devserverPath()))
            QSKIP("the devserver is not built");
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    }
    void cleanup() { m_view.reset(); }

    void resumePromptThenSaveRules()
    {
        Env env;
        loadCatalogue(env);
        ContentPtr movie = playableMovie(env);
        QVERIFY(movie);
        // A progress of 0.40 makes the screen ask about resuming. The answer is expected at 40 %
        // of the real duration: a 60 s movie gives 24 s and the text "Resume from 0:24?".
        movie->progress = 0.40;
        PlayerScreenController screen;
        screen.setBlocContext(env.context.get());
        QVERIFY(show(screen.player()));
        QSignalSpy questions(&DialogHost::instance(), &DialogHost::yesNoRequested);
        QSignalSpy resume(&screen, &PlayerScreenController::resumeRequested);
        screen.startMovie(movie);
        QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 1, 20000);
        QCOMPARE(questions.first().at(1).toString(), QStringLiteral("Resume"));
        // Asked before anything plays: the movie waits at its start.
        QVERIFY(screen.resumePending());
        QVERIFY(!screen.player()->playing());
        QVERIFY(screen.player()->position() < 1.0);
        const qint64 duration = qint64(screen.player()->duration());
        QVERIFY(duration > 0);
        const qint64 target = resume.first().at(0).toLongLong();
        QCOMPARE(target, qint64(duration * 0.40));
        QCOMPARE(questions.first().at(2).toString(),
                 QStringLiteral("Resume from %1?").arg(PlayerScreenController::clockDuration(target)));
        DialogHost::instance().answerYesNo(questions.first().at(0).toInt(), true);
        // Answering yes must seek to within 3 s of the target and then play.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(screen.player()->position() - target) < 3, 10000);
        QTRY_VERIFY(screen.player()->playing());
        QVERIFY(!screen.resumePending());
        // Waits half a second so that a second prompt, if one were raised, would be counted.
        QTest::qWait(500);
        QCOMPARE(questions.size(), 1); // asked once per item

        // The saved value is a comma-separated list whose first entry is the id, a dash, and the
        // fraction with two decimals.
        const QString key = QStringLiteral("continue-watch-movies");
        // 50 %: saved with two decimals at the front.
        screen.player()->pause();
        screen.player()->seek(duration / 2);
        screen.savePosition();
        env.settle();
        QCOMPARE(env.storage().getStringData(key).split(',').first(), movie->id + QStringLiteral("-0.50"));
        QCOMPARE(movie->progress, 0.5);
        // 3 %: nothing saved, the earlier entry stays.
        screen.player()->seek(duration * 0.03);
        screen.savePosition();
        env.settle();
        QCOMPARE(env.storage().getStringData(key).split(',').first(), movie->id + QStringLiteral("-0.50"));
        // The end: nothing saved either.
        screen.player()->seek(duration);
        screen.savePosition();
        env.settle();
        QCOMPARE(env.storage().getStringData(key).split(',').first(), movie->id + QStringLiteral("-0.50"));
    }

    void movieWithoutProgressIsNotAsked()
    {
        Env env;
        loadCatalogue(env);
        ContentPtr movie = playableMovie(env);
        QVERIFY(movie);
        movie->progress = 0;
        PlayerScreenController screen;
        screen.setBlocContext(env.context.get());
        QVERIFY(show(screen.player()));
        QSignalSpy questions(&DialogHost::instance(), &DialogHost::yesNoRequested);
        screen.startMovie(movie);
        // With no progress, playback starts at once and passes 3 s without any question being
        // raised.
        QTRY_VERIFY_WITH_TIMEOUT(screen.player()->position() > 3.0, 20000);
        QCOMPARE(questions.size(), 0);
        QCOMPARE(screen.playAddressForTests(), movie->m3uUrl); // M3U: the own address, unchanged
    }

    void liveRedrawDoesNotReopen()
    {
        Env env;
        loadCatalogue(env);
        ChannelPlayerController live;
        live.setBlocContext(env.context.get());
        live.setChannel(env.content().state().channels.first());
        MpvPlayer *player = live.player();
        // When no engine is given, the controller creates one and owns it.
        QVERIFY(live.ownsPlayer());
        QVERIFY(show(player));
        QSignalSpy loaded(player, &MpvPlayer::fileLoaded);
        // The first redraw opens the channel. Later redraws while it is playing must not load it
        // again, so fileLoaded stays at 1.
        live.redraw();
        QTRY_VERIFY_WITH_TIMEOUT(player->playing(), 20000);
        // Subtitles go off once the opening has finished, a turn after playback began.
        QTRY_COMPARE(player->subtitleTrackId(), QStringLiteral("no"));
        live.redraw();
        live.redraw();
        QTest::qWait(1000);
        QCOMPARE(loaded.size(), 1);
        QVERIFY(player->playing());
        // Paused by the input; playing again reopens at the live point.
        live.setPlay(false);
        live.redraw();
        QTRY_VERIFY(!player->playing());
        live.setPlay(true);
        live.redraw();
        // After a pause, playing again opens the stream anew, which gives a second fileLoaded.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 20000);
        QTRY_VERIFY(player->playing());
    }

    void givenEngineIsShared()
    {
        Env env;
        loadCatalogue(env);
        MpvPlayer shared;
        {
            ChannelPlayerController preview;
            preview.setBlocContext(env.context.get());
            // An engine passed in from outside is not owned by the controller, so destroying the
            // controller leaves it usable.
            preview.setPlayer(&shared);
            QVERIFY(!preview.ownsPlayer());
        }
        QVERIFY(!shared.isReleased()); // a given engine stays with its owner
    }

    void catchUpAddress()
    {
        Env env;
        openPlaylist().setIsM3uPlaylist(false);
        // A non-M3U playlist builds the catch-up address from the server, the credentials and the
        // stream id. The start is written as date and time with dashes, and the length in whole
        // minutes: 5440 s / 60 = 90.67, which becomes 90.
        openPlaylist().setServerUrl(QStringLiteral("http://panel.example:8080"));
        openPlaylist().setUsername(QStringLiteral("u"));
        openPlaylist().setPassword(QStringLiteral("p"));
        auto channel = ChannelModel::fromJson(QVariantMap{{"stream_id", 1203}, {"name", "News"}, {"m3u_url", "http://live/1203"}});
        const qint64 start = QDateTime(QDate(2024, 3, 9), QTime(21, 5)).toSecsSinceEpoch();
        auto program = ProgramModel::fromJson(QVariantMap{{"id", "1"},
                                                          {"title", "TmV3cw=="},
                                                          {"start_timestamp", QString::number(start)},
                                                          {"stop_timestamp", QString::number(start + 5440)},
                                                          {"description", ""},
                                                          {"has_archive", "1"}});
        // The programme has to be in the content state and selected before chooseAddress can use
        // its times.
        env.content().updatePrograms(ProgramList{program});
        env.content().selectProgram(0);
        env.settle();
        ChannelPlayerController catchUp;
        catchUp.setBlocContext(env.context.get());
        catchUp.setContentKind(QStringLiteral("program"));
        catchUp.setChannel(channel);
        QCOMPARE(catchUp.chooseAddress(),
                 QStringLiteral("http://panel.example:8080/streaming/timeshift.php?username=u&password=p"
                                "&stream=1203&start=2024-03-09:21-05&duration=90"));
        // An M3U channel plays back through its own mode, and only with one.
        openPlaylist().setIsM3uPlaylist(true);
        // An M3U channel with no catch-up mode gives an empty address.
        QCOMPARE(catchUp.chooseAddress(), QString());
        // With shift mode and a window of 100000 days, the programme is always inside the window.
        // The channel's own address then gets utc set to the start, followed by lutc.
        auto mode = std::make_shared<M3uCatchup>();
        mode->mode = M3uCatchup::Mode::shift;
        mode->days = 100000;
        channel->catchup = mode;
        QVERIFY(catchUp.chooseAddress().startsWith(QStringLiteral("http://live/1203?utc=%1&lutc=").arg(start)));
        // As a live channel, the same controller plays the channel's own address unchanged.
        catchUp.setContentKind(QStringLiteral("channel"));
        QCOMPARE(catchUp.chooseAddress(), QStringLiteral("http://live/1203"));
    }

    void programSkipWithoutArchive()
    {
        Env env;
        openPlaylist().setIsM3uPlaylist(true);
        ProgramList programs;
        // Three programmes, where only index 0 has no archive. Programme 1 is selected.
        for (int i = 0; i < 3; ++i)
            programs.append(ProgramModel::fromJson(QVariantMap{{"id", QString::number(i)},
                                                               {"title", "eA=="},
                                                               {"start_timestamp", "1000"},
                                                               {"stop_timestamp", "2000"},
                                                               {"description", ""},
                                                               {"has_archive", i == 0 ? "0" : "1"}}));
        env.content().updatePrograms(programs);
        env.content().selectProgram(1);
        env.settle();
        ChannelPlayerController catchUp;
        catchUp.setBlocContext(env.context.get());
        catchUp.setContentKind(QStringLiteral("program"));
        QSignalSpy toasts(&DialogHost::instance(), &DialogHost::toastRequested);
        // Stepping back to a programme without archive raises one toast and leaves the selection
        // at 1.
        catchUp.programSkip(false); // to a programme without archive
        env.settle();
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().at(0).toString(), QStringLiteral("Unavailable to play the program"));
        QCOMPARE(env.content().state().selectedProgramIndex, 1);
        catchUp.programSkip(true);
        env.settle();
        // Stepping forward to programme 2, which has an archive, moves the selection there.
        QTRY_COMPARE(env.content().state().selectedProgramIndex, 2);
        catchUp.programSkip(true); // the last: nothing
        env.settle();
        QCOMPARE(env.content().state().selectedProgramIndex, 2);
    }
};

QTEST_MAIN(TestPlayerScreens)
#include "tst_player_screens.moc"
