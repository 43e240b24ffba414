// The desktop's media controls over a session bus of the test's own
// (dbus-run-session), reached from a second connection as the desktop's
// player applet reaches them, against real engines playing real media.
#include <QCoroTask>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QKeyEvent>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

#include "platform/mpris_service.h"
#include "player/mpv_player.h"
#include "player/player_media_session.h"
#include "player/player_qml.h"
#include "player/video_view.h"
#include "player_test_env.h"
#include "player_test_media.h"
#include "state/state_env.h"
#include "support/devserver.h"
#include "support/test_support.h"
#include "views/contents/channel_player_controller.h"
#include "views/contents/player_screen_controller.h"

namespace {

// The bus name and object path come from MprisService itself, so the desktop side addresses
// exactly what it registers.
const QString kName = QString::fromLatin1(MprisService::serviceName);
const QString kPath = QString::fromLatin1(MprisService::objectPath);
// Standard MPRIS and D-Bus interface names used in the calls below.
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The desktop's side: its own connection, so that every call goes through the
// bus daemon and is answered by the program's event loop.
class Desktop : public QObject {
    Q_OBJECT
public:
    // The connection name "desktop" is used again in the destructor to drop this connection. The
    // signals are matched from any sender on the MPRIS object path.
    Desktop() : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop")))
    {
        // The SLOT signature must match PropertiesChanged's arguments: interface, changed map and
        // invalidated names.
        bus.connect(QString(), kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                    SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        bus.connect(QString(), kPath, kPlayer, QStringLiteral("Seeked"), this, SLOT(onSeeked(qlonglong)));
    }
    ~Desktop() override { QDBusConnection::disconnectFromBus(QStringLiteral("desktop")); }

    // True while the program's name is registered on the bus.
    bool nameOnBus() const { return bus.interface()->isServiceRegistered(kName); }

    // An asynchronous call with a spy keeps the event loop running during the wait, which lets the
    // service in this same process answer.
    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &args = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kName, kPath, interface, method);
        message.setArguments(args);
        QDBusPendingCallWatcher watcher(bus.asyncCall(message));
        QSignalSpy done(&watcher, &QDBusPendingCallWatcher::finished);
        // Waits at most 10 s; after a timeout, reply() gives an error message rather than a reply.
        if (!watcher.isFinished())
            done.wait(10000);
        return watcher.reply();
    }
    QVariant property(const QString &name, const QString &interface = kPlayer)
    {
        // Properties.Get takes the interface and the property name. An error reply, or one without
        // arguments, gives an invalid QVariant.
        const QDBusMessage reply = call(kProperties, QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Get returns a D-Bus variant, which arrives wrapped in QDBusVariant.
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    QVariantMap metadata()
    {
        // Metadata is a string-to-variant map; it arrives as a QDBusArgument and has to be
        // demarshalled.
        return qdbus_cast<QVariantMap>(property(QStringLiteral("Metadata")).value<QDBusArgument>());
    }

    QDBusConnection bus;
    // Names from every PropertiesChanged signal, in order of arrival and with duplicates kept.
    QStringList changedProperties;
    // Positions carried by Seeked signals, in microseconds.
    QList<qlonglong> seeks;

public slots:
    void onPropertiesChanged(const QString &, const QVariantMap &changed, const QStringList &)
    {
        changedProperties << changed.keys();
    }
    void onSeeked(qlonglong position) { seeks << position; }
};

// What the code under test writes to the standard error meanwhile.
class StderrCapture {
public:
    // Points file descriptor 2 at a temporary file. stderr is flushed first so that output
    // buffered earlier does not end up in the file.
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        // Duplicate of the real standard error, used to put it back.
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    // Restores stderr before reading, so nothing written afterwards is captured and what was
    // written is in the file.
    QString text()
    {
        restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void restore()
    {
        // A negative m_saved means stderr was already restored, so text() followed by the
        // destructor restores only once.
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

// Each test builds its own services and engines; only the view and the devserver persist between
// tests.
class TestMpris : public QObject {
    Q_OBJECT

    std::unique_ptr<QQuickView> m_view;
    // One devserver for the whole test case, started the first time
    // nextAndPreviousAreTheScreensItems needs it.
    testsupport::DevServer m_server;

    // Each call replaces m_view, destroying the previous window; cleanup also resets it after
    // every test.
    bool show(MpvPlayer *player) { return playertest::showVideo(m_view, player); }

    // Opens the "mpris-test" data storage and loads the devserver's M3U playlist. A settle delay
    // of 1 ms lets env.settle finish loading quickly.
    void loadCatalogue(statetest::Env &env)
    {
        QCoro::waitFor(env.storage().initDataStroage(QStringLiteral("mpris-test")));
        openPlaylist().setIsM3uPlaylist(true);
        env.content().setSettleDelayMs(1);
        env.content().loadContents(m_server.m3uPlaylistUrl());
        env.settle();
    }

private slots:
    void initTestCase()
    {
        registerPlayerQmlTypes();
        // The test needs a session bus of its own.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        // The short clip is made once before any test, so ffmpeg's run falls outside the tests'
        // timeouts.
        QVERIFY(QFile::exists(playertest::shortClip()));
    }
    void cleanup() { m_view.reset(); }

    void onTheBusOnlyWhileMediaIsOpen()
    {
        // Declared before the player, so it is destroyed after it.
        playertest::Services services;
        Desktop desktop;
        // The name must not be on the bus before any media is open.
        QVERIFY(!desktop.nameOnBus());
        auto player = std::make_unique<MpvPlayer>();
        PlayerMediaSession::NowPlaying now{QStringLiteral("Test Clip"), QStringLiteral("http://127.0.0.1/poster1.jpg")};
        now.hasNext = true;
        now.skip = [](bool) {};
        player->mediaSession()->setNowPlaying(now);
        QVERIFY(show(player.get()));
        QVERIFY(!desktop.nameOnBus()); // an engine without media is not a player yet
        // Opens the clip at position 0; registering on the bus follows asynchronously, hence the
        // QTRY below.
        QVERIFY(QCoro::waitFor(player->open({playertest::shortClip()}, 0)));
        QTRY_VERIFY(desktop.nameOnBus());

        QCOMPARE(desktop.property(QStringLiteral("Identity"), kRoot).toString(), QStringLiteral("Vantiro Player Pro"));
        QCOMPARE(desktop.property(QStringLiteral("DesktopEntry"), kRoot).toString(), QStringLiteral("vantiro-player-pro"));
        QTRY_COMPARE(desktop.property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
        QTRY_VERIFY(desktop.property(QStringLiteral("CanSeek")).toBool());
        QCOMPARE(desktop.property(QStringLiteral("CanGoNext")).toBool(), true);
        QCOMPARE(desktop.property(QStringLiteral("CanGoPrevious")).toBool(), false);
        const QVariantMap metadata = desktop.metadata();
        QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Test Clip"));
        QCOMPARE(metadata.value(QStringLiteral("mpris:artUrl")).toString(), QStringLiteral("http://127.0.0.1/poster1.jpg"));
        // mpris:length is in microseconds: the 12 s clip, allowing half a second either way.
        QVERIFY(qAbs(metadata.value(QStringLiteral("mpris:length")).toLongLong() - 12'000'000) < 500'000);
        QVERIFY(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path().startsWith(kPath));
        // A position past 0.5 s shows that playback is moving.
        QTRY_VERIFY(desktop.property(QStringLiteral("Position")).toLongLong() > 500'000);

        // Releasing the media takes the name off the bus again.
        player->release();
        QTRY_VERIFY(!desktop.nameOnBus());
    }

    void desktopControlsDriveTheEngine()
    {
        playertest::Services services;
        Desktop desktop;
        MpvPlayer player;
        QVERIFY(show(&player));
        QVERIFY(QCoro::waitFor(player.open({playertest::shortClip()}, 0)));
        QTRY_VERIFY(desktop.nameOnBus());
        QTRY_VERIFY(player.playing());

        // Toggles from playing to paused; mpv reports pause as "yes".
        desktop.call(kPlayer, QStringLiteral("PlayPause"));
        QTRY_COMPARE(player.mpvProperty(QStringLiteral("pause")), QStringLiteral("yes"));
        QCOMPARE(desktop.property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
        QTRY_VERIFY(desktop.changedProperties.contains(QStringLiteral("PlaybackStatus")));

        // Absolute position for the media now playing; a stale track id is ignored.
        const QDBusObjectPath track = desktop.metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
        // A track id that is not the current media's: this SetPosition is ignored, so the check
        // below finds 6 s, not 9 s.
        desktop.call(kPlayer, QStringLiteral("SetPosition"),
                     {QVariant::fromValue(QDBusObjectPath(kPath + QStringLiteral("/vantiro/media/999"))),
                      qlonglong(9'000'000)});
        desktop.call(kPlayer, QStringLiteral("SetPosition"), {QVariant::fromValue(track), qlonglong(6'000'000)});
        // Engine position in seconds, 6 s give or take 0.3 s.
        QTRY_VERIFY(qAbs(player.mpvProperty(QStringLiteral("time-pos")).toDouble() - 6.0) < 0.3);
        // Seeked reports the new position, 6,000,000 microseconds.
        QTRY_VERIFY(desktop.seeks.contains(6'000'000));
        // Relative, from there.
        desktop.call(kPlayer, QStringLiteral("Seek"), {qlonglong(-2'000'000)});
        // 6 s minus 2 s gives 4 s, within 0.3 s.
        QTRY_VERIFY(qAbs(player.mpvProperty(QStringLiteral("time-pos")).toDouble() - 4.0) < 0.3);

        desktop.call(kPlayer, QStringLiteral("Play"));
        QTRY_COMPARE(player.mpvProperty(QStringLiteral("pause")), QStringLiteral("no"));
        QTRY_COMPARE(desktop.property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));

        // Stop pauses, goes back to the start and is reported as Stopped.
        desktop.call(kPlayer, QStringLiteral("Stop"));
        QTRY_COMPARE(player.mpvProperty(QStringLiteral("pause")), QStringLiteral("yes"));
        QCOMPARE(desktop.property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        QTRY_VERIFY(player.mpvProperty(QStringLiteral("time-pos")).toDouble() < 0.3);

        // Volume 0..1 on the bus is 0..100 % of the engine.
        QDBusMessage set = QDBusMessage::createMethodCall(kName, kPath, kProperties, QStringLiteral("Set"));
        // Sets Volume through Properties.Set; 0.5 on the bus must become 50 on mpv's volume.
        set.setArguments({kPlayer, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(0.5))});
        // The watcher only keeps the call alive; the result is read from the engine, not from the
        // reply.
        QDBusPendingCallWatcher watcher(desktop.bus.asyncCall(set));
        QTRY_COMPARE(player.mpvProperty(QStringLiteral("volume")).toDouble(), 50.0);
    }

    // No Desktop here: the keys go straight to the window.
    void mediaKeysInTheWindow()
    {
        playertest::Services services;
        MpvPlayer player;
        QVERIFY(show(&player));
        QVERIFY(QCoro::waitFor(player.open({playertest::shortClip()}, 0)));
        QTRY_VERIFY(player.playing());
        QKeyEvent press(QEvent::KeyPress, Qt::Key_MediaTogglePlayPause, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view.get(), &press);
        // playing() turns false as soon as sendEvent returns, while mpv's pause property follows
        // later.
        QVERIFY(!player.playing());
        QTRY_COMPARE(player.mpvProperty(QStringLiteral("pause")), QStringLiteral("yes"));
        QKeyEvent play(QEvent::KeyPress, Qt::Key_MediaPlay, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view.get(), &play);
        QTRY_COMPARE(player.mpvProperty(QStringLiteral("pause")), QStringLiteral("no"));
    }

    void nextAndPreviousAreTheScreensItems()
    {
        if (!QFile::exists(testsupport::devserverPath()))
            QSKIP("the devserver is not built");
        // Starts the server only if an earlier run of this test has not already started it.
        QVERIFY2(m_server.isRunning() || m_server.start(), qPrintable(m_server.errorString()));
        statetest::Env env;
        loadCatalogue(env);
        ContentPtr first;
        // The first movie whose address ends in .mkv or .mp4; later ones are skipped.
        for (const ContentPtr &m : env.content().state().movies)
            if (m->m3uUrl.toString().endsWith(QLatin1String(".mkv")) || m->m3uUrl.toString().endsWith(QLatin1String(".mp4"))) {
                first = m;
                break;
            }
        QVERIFY(first);
        // Zero progress makes the movie start from the beginning.
        first->progress = 0;
        Desktop desktop;
        PlayerScreenController screen;
        screen.setBlocContext(env.context.get());
        QVERIFY(show(screen.player()));
        // Counts loaded files: the first movie and the one after Next make 2.
        QSignalSpy loaded(screen.player(), &MpvPlayer::fileLoaded);
        screen.startMovie(first);
        QTRY_VERIFY_WITH_TIMEOUT(desktop.nameOnBus(), 20000);
        QTRY_COMPARE(desktop.metadata().value(QStringLiteral("xesam:title")).toString(), first->title);
        QCOMPARE(desktop.metadata().value(QStringLiteral("mpris:artUrl")).toString(), first->icon);
        QCOMPARE(desktop.property(QStringLiteral("CanGoNext")).toBool(), true);

        desktop.call(kPlayer, QStringLiteral("Next"));
        // Next moves the screen to another item; its title is read once the id has changed.
        QTRY_VERIFY(screen.item().value(QStringLiteral("id")).toString() != first->id);
        const QString second = screen.item().value(QStringLiteral("title")).toString();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 20000);
        QTRY_COMPARE(desktop.metadata().value(QStringLiteral("xesam:title")).toString(), second);
        // Once on the second item there is a previous one.
        QCOMPARE(desktop.property(QStringLiteral("CanGoPrevious")).toBool(), true);
        desktop.call(kPlayer, QStringLiteral("Previous"));
        QTRY_COMPARE(screen.item().value(QStringLiteral("id")).toString(), first->id);

        // A live channel has no length and no seeking.
        ChannelPlayerController live;
        // A live channel's controller against the same catalogue, shown in a fresh window.
        live.setBlocContext(env.context.get());
        live.setChannel(env.content().state().channels.first());
        QVERIFY(show(live.player()));
        // Starts the channel's stream.
        live.redraw();
        QTRY_COMPARE_WITH_TIMEOUT(desktop.metadata().value(QStringLiteral("xesam:title")).toString(),
                                  env.content().state().channels.first()->title, 20000);
        QVERIFY(!desktop.metadata().contains(QStringLiteral("mpris:length")));
        QCOMPARE(desktop.property(QStringLiteral("CanSeek")).toBool(), false);
        QCOMPARE(desktop.property(QStringLiteral("CanGoNext")).toBool(), false);
        // Next and previous are the screen's channels, where it has them.
        QSignalSpy skips(&live, &ChannelPlayerController::skipRequested);
        // Next while the controller reports no next channel is ignored; the spy ends up counting
        // only the Next further down.
        desktop.call(kPlayer, QStringLiteral("Next"));
        live.setProperty("canSkipNext", true);
        QTRY_VERIFY(desktop.property(QStringLiteral("CanGoNext")).toBool());
        QCOMPARE(desktop.property(QStringLiteral("CanGoPrevious")).toBool(), false);
        // Previous is ignored while CanGoPrevious is false; the following Next asks for a skip
        // whose argument is true.
        desktop.call(kPlayer, QStringLiteral("Previous"));
        desktop.call(kPlayer, QStringLiteral("Next"));
        QTRY_COMPARE(skips.size(), 1);
        QCOMPARE(skips.first().first().toBool(), true);
    }

    void withoutASessionBusNothingIsRegistered()
    {
        playertest::Services services;
        MpvPlayer player;
        // An address under a folder that does not exist yields a connection that is not connected,
        // registered under the name "dead".
        QDBusConnection dead = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/vantiro-test-bus"), QStringLiteral("dead"));
        QVERIFY(!dead.isConnected());
        MprisService service(dead);
        // Capture starts after the connection attempt, so only what the service writes is counted.
        StderrCapture err;
        service.setSession(player.mediaSession());
        service.endSession(player.mediaSession());
        service.setSession(player.mediaSession());
        QCOMPARE(service.registeredName(), QString());
        const QString text = err.text();
        // Two setSession calls with an endSession between them write exactly one line: the
        // missing-bus notice appears once.
        QCOMPARE(text.count(QLatin1Char('\n')), 1);
        QVERIFY2(text.contains(QStringLiteral("no D-Bus session bus")), qPrintable(text));
        // Drops the "dead" connection by its name.
        QDBusConnection::disconnectFromBus(QStringLiteral("dead"));
    }
};

// A GUI application object, since the tests show windows.
QTEST_MAIN(TestMpris)
#include "tst_mpris.moc"
