// The engine over real libmpv, drawn by a VideoView in a real window.
#include <QCoroTask>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include "player/mpv_player.h"
#include "player/player_controls.h"
#include "player/player_qml.h"
#include "player/video_view.h"
#include "player_test_env.h"
#include "player_test_media.h"
#include "shared/navigation/dialog_host.h"
#include "support/devserver.h"
#include "support/test_support.h"

using namespace std::chrono_literals;

// Drives MpvPlayer over real libmpv. Each slot builds its own player, while init and cleanup
// rebuild the shared services and the window around every slot.
class TestMpvPlayer : public QObject {
    Q_OBJECT

private:
    // Created in init and destroyed in cleanup, so every test slot gets fresh services.
    std::unique_ptr<playertest::Services> m_services;
    // The window that showVideo creates or reuses. It is held here so it outlives the VideoView
    // that showView returns.
    std::unique_ptr<QQuickView> m_view;

    // A window with one VideoView filling it, showing `player`.
    VideoView *showView(MpvPlayer *player) { return playertest::showVideo(m_view, player); }

    // QCoro::waitFor spins the event loop until the open coroutine finishes, then returns its
    // boolean result. Every test passes 0 as the second argument of open.
    static bool openAndWait(MpvPlayer &player, const QString &address)
    {
        return QCoro::waitFor(player.open({address}, 0));
    }

private slots:
    void initTestCase()
    {
        // QML types are registered once, before any VideoView is created.
        registerPlayerQmlTypes();
        // The whole suite stops here if the generated clip is absent.
        QVERIFY2(QFile::exists(playertest::shortClip()), "ffmpeg could not make the test clip");
    }

    void init() { m_services = std::make_unique<playertest::Services>(); }

    void cleanup()
    {
        // The window and its VideoView are destroyed before the services they were built with.
        m_view.reset();
        m_services.reset();
    }

    void openingStartsPlaybackAndPositionAdvances()
    {
        MpvPlayer player;
        // The spy is attached before open, so the switch to playing is captured.
        QSignalSpy playing(&player, &MpvPlayer::playingChanged);
        QVERIFY(showView(&player));
        QVERIFY(openAndWait(player, playertest::shortClip()));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
        // At least one playingChanged was emitted, and the last one carried true.
        QVERIFY(!playing.isEmpty());
        QCOMPARE(playing.last().at(0).toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > 1.0, 15000);
        QCOMPARE(player.snapshot().medias, QStringList{playertest::shortClip()});
        // The duration is in microseconds: more than 11 000 000 means the short clip runs over 11
        // s.
        QVERIFY(player.snapshot().durationUs > 11'000'000);
        // A growing frame count shows that the VideoView really draws, not just that mpv decodes.
        QTRY_VERIFY_WITH_TIMEOUT(player.framesRendered() > 5, 10000);

        player.pause();
        // playing() turns false at once on pause, while mpv's own "pause" property is awaited with
        // QTRY because it arrives later.
        QVERIFY(!player.playing());
        QTRY_COMPARE(player.mpvProperty(QStringLiteral("pause")), QStringLiteral("yes"));
        player.playOrPause();
        QTRY_VERIFY(player.playing());
    }

    void openingWaitsForTheVideoView()
    {
        // Nothing may load before the render context exists: the opening
        // stays pending until a view shows the engine, then plays.
        MpvPlayer player;
        // The open starts with no view shown, so no render context exists yet.
        auto task = player.open({playertest::shortClip()}, 0);
        // Gives the engine 300 ms in which it would have loaded the file if it did not wait.
        QTest::qWait(300);
        QVERIFY(!player.playing());
        // "yes" means mpv is still idle with nothing loaded.
        QCOMPARE(player.mpvProperty(QStringLiteral("idle-active")), QStringLiteral("yes"));
        QVERIFY(showView(&player));
        // The same task completes, and with true, only after the view appears.
        QVERIFY(QCoro::waitFor(std::move(task)));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
    }

    // Channels switched faster than the engine opens them: each opening
    // replaced by the next ends false at once, the last one plays.
    void rapidOpeningsEndInOrder()
    {
        MpvPlayer player;
        QVERIFY(showView(&player));
        // The first file is already open, so the burst below replaces a loaded stream.
        QVERIFY(openAndWait(player, playertest::shortClip()));
        QList<int> ended;
        QList<bool> results;
        const QStringList clip{playertest::shortClip()};
        // The coroutine captures the lists by reference and appends, in completion order, its
        // number and its result.
        const auto openOne = [&](int n) -> QCoro::Task<> {
            const bool ok = co_await player.open(clip, 0);
            ended << n;
            results << ok;
        };
        // The tasks are not awaited: each runs to its first suspension here and finishes later
        // from the event loop. The captured locals stay alive because the test waits below for all
        // four.
        for (int n = 0; n < 4; ++n)
            openOne(n);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 4, 15000);
        // Openings 0 to 2 are each replaced by the next and end false; only opening 3 ends true.
        QCOMPARE(results, (QList<bool>{false, false, false, true}));
        QCOMPARE(ended.last(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
    }

    void missingAddressRaisesTheErrorNotification()
    {
        // The test needs the devserver binary and is skipped without it.
        if (!QFile::exists(testsupport::devserverPath()))
            QSKIP("the devserver is not built");
        testsupport::DevServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        MpvPlayer player;
        QSignalSpy errors(&player, &MpvPlayer::errorOccurred);
        QVERIFY(showView(&player));
        // An address on the running server with id 999999, which the test treats as absent.
        const QString missing = server.baseUrl() + QStringLiteral("/movie/demo/demo/999999.mkv");
        QVERIFY(!openAndWait(player, missing));
        // Exactly one errorOccurred arrives, and its message text is not empty.
        QTRY_COMPARE(errors.size(), 1);
        QVERIFY(!errors.first().at(0).toString().isEmpty());
        QVERIFY(!player.playing());
        // A failed open leaves neither the playing nor the buffering state set.
        QVERIFY(!player.buffering());

        // The next good address plays again.
        QVERIFY(openAndWait(player, playertest::shortClip()));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
        // A successful open also clears the previous error text.
        QVERIFY(player.errorText().isEmpty());
    }

    // Each row gives a start in seconds, a direction and the expected target on the roughly 620 s
    // long clip. An expected value of 620 stands for the clip's real end.
    void seekSteps_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<double>("expected");
        // A backward step is 30 s, as the next row shows (95 − 30 = 65). From 20 it clamps at 0.
        QTest::addRow("20 s back goes to 0") << 20.0 << false << 0.0;
        QTest::addRow("30 s back from 95") << 95.0 << false << 65.0;
        // 600 + 30 = 630 passes the end, so the target clamps to the end.
        QTest::addRow("10:00 of 10:20 ahead goes to the end") << 600.0 << true << 620.0;
        QTest::addRow("ahead from 60") << 60.0 << true << 90.0;
        // 590 + 30 = 620 lands exactly on the end.
        QTest::addRow("ahead exactly 30 s before the end") << 590.0 << true << 620.0;
    }

    void seekSteps()
    {
        QFETCH(double, from);
        QFETCH(bool, forward);
        QFETCH(double, expected);
        const QString clip = playertest::longClip();
        QVERIFY(QFile::exists(clip));
        MpvPlayer player;
        QVERIFY(showView(&player));
        QVERIFY(openAndWait(player, clip));
        // Waits until the engine has read the duration, within 0.5 s of 620.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player.duration() - 620.0) < 0.5, 10000);
        player.pause();
        player.seek(from);
        // The real seek only has to land within 0.6 s of the start.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player.mpvProperty(QStringLiteral("time-pos")).toDouble() - from) < 0.6,
                                 10000);
        // The engine's duration is not exactly 620 s: use the snapshot's.
        player.seekTo(qint64(from * 1e6));
        PlayerControls controls;
        // The forward control is seekForward; the backward one is seekPreview.
        if (forward)
            controls.seekForward(&player);
        else
            controls.seekPreview(&player);
        // The target is read straight after the control call, so the step must already be visible
        // in the snapshot.
        const double target = player.snapshot().positionUs / 1e6;
        const double end = player.snapshot().durationUs / 1e6;
        // Rows expecting 620 are compared with the snapshot's real end rather than the nominal
        // value.
        QCOMPARE_LE(qAbs(target - (expected == 620.0 ? end : expected)), 0.001);
        // The engine must reach the target within 1.1 s. qMin keeps the expectation at the end for
        // targets that clamp there.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player.mpvProperty(QStringLiteral("time-pos")).toDouble()
                                      - qMin(target, end)) < 1.1,
                                 10000);
    }

    void volumeSteps()
    {
        // No view is shown here, so volume changes work without a render context.
        MpvPlayer player;
        // volumeRequested carries the requested value before clamping; volume() holds the clamped
        // one.
        QSignalSpy asked(&player, &MpvPlayer::volumeRequested);
        PlayerControls controls;
        player.setVolume(195);
        // The step is 10: 195 + 10 asks for 205, and the player keeps 200.
        controls.volumUp(&player);
        QCOMPARE(asked.last().at(0).toDouble(), 205.0);
        QCOMPARE(player.volume(), 200.0); // the engine keeps 0..200
        // The step builds on the clamped value: 200 + 10 asks for 210.
        controls.volumUp(&player);
        QCOMPARE(asked.last().at(0).toDouble(), 210.0);
        QCOMPARE(player.volume(), 200.0);
        // 200 − 10 = 190 lies inside the range and is kept as is.
        controls.volumDown(&player);
        QCOMPARE(player.volume(), 190.0);
        // mpv's own volume property reaches 190 only after a delay, so QTRY polls for it.
        QTRY_COMPARE(player.mpvProperty(QStringLiteral("volume")).toDouble(), 190.0);
        player.setVolume(5);
        // 5 − 10 asks for −5, which is clamped to 0.
        controls.volumDown(&player);
        QCOMPARE(asked.last().at(0).toDouble(), -5.0);
        QCOMPARE(player.volume(), 0.0);
    }

    void offeredTracksOfARealFile()
    {
        const QString clip = playertest::tracksClip();
        QVERIFY(QFile::exists(clip));
        MpvPlayer player;
        QVERIFY(showView(&player));
        QVERIFY(openAndWait(player, clip));
        // Five rows are expected once the tracks load: "auto", "no", then the three real tracks.
        QTRY_COMPARE(player.snapshot().subtitleTracks.size(), 5);
        const auto subs = player.snapshot().subtitleTracks;
        QCOMPARE(subs.at(0).id, QStringLiteral("auto"));
        QCOMPARE(subs.at(1).id, QStringLiteral("no"));
        QCOMPARE(subs.at(2).language, QStringLiteral("eng"));
        QCOMPARE(subs.at(4).language, QStringLiteral("fre"));
        // The rows views bind to are the same tracks.
        const TrackListModel *rows = player.subtitleTracks();
        QCOMPARE(rows->count(), subs.size());
        for (int row = 0; row < subs.size(); ++row)
            QCOMPARE(rows->get(row).value(QStringLiteral("trackId")).toString(), subs.at(row).id);

        PlayerControls controls;
        // setSubtitle returns the dialog's description: its rows, size and preselected row.
        QVariantMap choice = controls.setSubtitle(&player);
        QStringList labels;
        for (const QVariant &t : choice.value(QStringLiteral("tracks")).toList())
            labels << t.toMap().value(QStringLiteral("label")).toString().section(QStringLiteral(" ("), 0, 0);
        // Every track, the two English ones included.
        QCOMPARE(labels, (QStringList{"Auto", "Off", "English", "English", "French"}));
        QCOMPARE(choice.value(QStringLiteral("width")).toInt(), 400);
        QCOMPARE(choice.value(QStringLiteral("height")).toInt(), 450);

        // The dialog opened right after a choice preselects that choice, and
        // still does once the engine has taken it.
        const QList<std::pair<QString, int>> choices{
            {subs.at(3).id, 3}, {subs.at(4).id, 4}, {QStringLiteral("no"), 1}, {subs.at(2).id, 2}};
        for (const auto &[id, preselected] : choices) {
            player.selectSubtitleTrack(id);
            // Checked right after the choice, before mpv confirms it, and again after sid matches.
            QCOMPARE(controls.setSubtitle(&player).value(QStringLiteral("preselected")).toInt(), preselected);
            QTRY_COMPARE(player.mpvProperty(QStringLiteral("sid")), id);
            QCOMPARE(controls.setSubtitle(&player).value(QStringLiteral("preselected")).toInt(), preselected);
        }
        // The last choice was subs[2], so row 2 is selected and the Off row is not.
        QVERIFY(rows->get(2).value(QStringLiteral("selected")).toBool()); // the last choice
        QVERIFY(!rows->get(1).value(QStringLiteral("selected")).toBool());

        const QVariantMap audio = controls.setAutioTrack(&player);
        // Four audio rows are offered: auto, no and the two real tracks.
        QCOMPARE(audio.value(QStringLiteral("tracks")).toList().size(), 4); // auto, no, eng, fre
        QCOMPARE(audio.value(QStringLiteral("title")).toString(), QStringLiteral("Audio Track"));
        // Row 3 of the audio tracks is the French one.
        const QString fre = player.snapshot().audioTracks.at(3).id;
        player.selectAudioTrack(fre);
        QCOMPARE(controls.setAutioTrack(&player).value(QStringLiteral("preselected")).toInt(), 3);
        QTRY_COMPARE(player.mpvProperty(QStringLiteral("aid")), fre);
    }

    void quickChangesNeverReadBackOlderValues_data()
    {
        QTest::addColumn<QString>("kind");
        // Each kind names an entry in the values map below; "position" stands for a seek.
        QTest::addRow("subtitle track") << "sid";
        QTest::addRow("audio track") << "aid";
        QTest::addRow("pause then play") << "pause";
        QTest::addRow("volume") << "volume";
        QTest::addRow("seek") << "position";
    }

    // Two changes in a row, as quick keys make them: from the second one on,
    // the player reports only the second value (the position: only forward
    // from the target), never the first one or the value from before.
    void quickChangesNeverReadBackOlderValues()
    {
        QFETCH(QString, kind);
        MpvPlayer player;
        QVERIFY(showView(&player));
        QVERIFY(openAndWait(player, playertest::tracksClip()));
        QTRY_COMPARE(player.snapshot().subtitleTracks.size(), 5);
        const auto subs = player.snapshot().subtitleTracks;
        const auto audio = player.snapshot().audioTracks;
        // Each kind has a first and a second value. For pause, false then true means pausing and
        // then playing. For position, the seek goes back from 6 to 2.
        const QMap<QString, QVariantList> values{
            {"sid", {subs.at(2).id, subs.at(4).id}},
            {"aid", {audio.at(2).id, audio.at(3).id}},
            {"pause", {false, true}}, // playing
            {"volume", {50.0, 80.0}},
            {"position", {6.0, 2.0}},
        };
        // Returns whatever the player currently reports for the kind under test.
        const auto reported = [&]() -> QVariant {
            if (kind == QLatin1String("sid"))
                return player.subtitleTrackId();
            if (kind == QLatin1String("aid"))
                return player.audioTrackId();
            if (kind == QLatin1String("pause"))
                return player.playing();
            if (kind == QLatin1String("volume"))
                return player.volume();
            return player.position();
        };
        const auto change = [&](const QVariant &v) {
            if (kind == QLatin1String("sid"))
                player.selectSubtitleTrack(v.toString());
            else if (kind == QLatin1String("aid"))
                player.selectAudioTrack(v.toString());
            else if (kind == QLatin1String("pause"))
                v.toBool() ? player.play() : player.pause();
            else if (kind == QLatin1String("volume"))
                player.setVolume(v.toDouble());
            else
                player.seek(v.toDouble());
        };
        QVariantList seen;
        bool recording = false;
        // Records only between the second change and the end of the wait. Late engine answers to
        // the first change land in that window and would show up as wrong values.
        const auto record = [&] {
            if (recording)
                seen << reported();
        };
        // Any of the four signals records the kind's current value, even a signal unrelated to
        // that kind.
        connect(&player, &MpvPlayer::currentTracksChanged, this, record);
        connect(&player, &MpvPlayer::playingChanged, this, record);
        connect(&player, &MpvPlayer::volumeChanged, this, record);
        connect(&player, &MpvPlayer::positionChanged, this, record);

        for (int round = 0; round < 6; ++round) {
            // Tracks and volume swap their two values every round; pause and
            // seek repeat theirs.
            const bool swap = round % 2 && kind != QLatin1String("pause") && kind != QLatin1String("position");
            const QVariant first = values[kind].at(swap ? 1 : 0);
            const QVariant second = values[kind].at(swap ? 0 : 1);
            change(first);
            seen.clear();
            recording = true;
            change(second);
            // Let the engine answer everything while playback moves on.
            const double from = player.position();
            // Waits until playback has run 0.3 s past its position. For the pause kind, this also
            // needs the play to have taken effect.
            QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > from + 0.3, 15000);
            recording = false;
            QVERIFY(!seen.isEmpty());
            if (kind == QLatin1String("position")) {
                // Position readings start at the target minus 0.05, 1.95 for a target of 2. Each
                // reading may not fall more than 0.001 below the one before, nor reach target +
                // 1.5.
                double last = second.toDouble() - 0.05;
                for (const QVariant &v : std::as_const(seen)) {
                    QVERIFY2(v.toDouble() >= last - 0.001 && v.toDouble() < second.toDouble() + 1.5,
                             qPrintable(QStringLiteral("round %1: %2 after %3").arg(round).arg(v.toDouble()).arg(last)));
                    last = v.toDouble();
                }
            } else {
                // For every other kind, each reading must equal the second value exactly.
                for (const QVariant &v : std::as_const(seen))
                    QCOMPARE(v, second);
            }
        }
    }

    void aStreamWithoutSubtitlesShowsTheNotice()
    {
        MpvPlayer player;
        // The toast is requested through the DialogHost singleton, so the spy watches it.
        QSignalSpy toasts(&DialogHost::instance(), &DialogHost::toastRequested);
        QVERIFY(showView(&player));
        QVERIFY(openAndWait(player, playertest::shortClip()));
        // Three audio rows (auto, no and one track) show that the tracks have loaded.
        QTRY_VERIFY(player.snapshot().audioTracks.size() == 3);
        PlayerControls controls;
        // An empty map means no dialog opens. Exactly one toast is raised instead.
        QVERIFY(controls.setSubtitle(&player).isEmpty());
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().at(0).toString(), QStringLiteral("No Subtitles exists"));
    }

    void successiveViewsKeepPlaying()
    {
        // The preview and the full view show the same engine one after the
        // other: the second view must not restart or stop the playback.
        MpvPlayer player;
        VideoView *first = showView(&player);
        QVERIFY(first);
        QSignalSpy loaded(&player, &MpvPlayer::fileLoaded);
        QVERIFY(openAndWait(player, playertest::shortClip()));
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > 1.0, 15000);
        // The first view is deleted while playing and followed by 200 ms with no view at all.
        delete first;
        QTest::qWait(200);
        // The second view is parented to the same window's content item and set up by hand rather
        // than through showView.
        auto *second = new VideoView(m_view->contentItem());
        second->setSize(QSizeF(320, 180));
        second->setPlayer(&player);
        // Baselines that the new view must move past.
        const int frames = player.framesRendered();
        const double at = player.position();
        QTRY_VERIFY_WITH_TIMEOUT(player.framesRendered() > frames + 5, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > at + 1.0, 10000);
        QVERIFY(player.playing());
        // fileLoaded fired only once, so the second view did not reload the file.
        QCOMPARE(loaded.size(), 1);
        // The video track is still 1, so swapping the view did not drop it.
        QCOMPARE(player.mpvProperty(QStringLiteral("vid")), QStringLiteral("1"));
    }

    void releaseStopsAndFrees()
    {
        // The player is held by pointer so the test can destroy it after release while the window
        // still exists.
        auto player = std::make_unique<MpvPlayer>();
        QVERIFY(showView(player.get()));
        QVERIFY(openAndWait(*player, playertest::shortClip()));
        QTRY_VERIFY_WITH_TIMEOUT(player->playing(), 10000);
        QSignalSpy playing(player.get(), &MpvPlayer::playingChanged);
        // release emits playingChanged with false.
        player->release();
        QVERIFY(player->isReleased());
        QVERIFY(!player->playing());
        QCOMPARE(playing.last().at(0).toBool(), false);
        // Operations after release are ignored; the window keeps drawing.
        player->play();
        player->seek(3);
        // An open after release resolves false.
        QVERIFY(!QCoro::waitFor(player->open({playertest::shortClip()}, 0)));
        QTest::qWait(300);
        // The waits let pending events run before and after the released player is destroyed.
        player.reset();
        QTest::qWait(100);
    }
};

// QTEST_MAIN creates the application object and runs every test slot.
QTEST_MAIN(TestMpvPlayer)
#include "tst_mpv_player.moc"
