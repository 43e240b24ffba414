// Live streams that drop come back by themselves: the growing waits, and over
// real HTTP a devserver that cuts every live stream after a few seconds, with
// the live section's preview in the real window: the no-signal notice shows,
// the stream is opened again and draws new frames; choosing another channel
// during a wait cancels it.

#include "blocs/content/content_bloc.h"
#include "player/mpv_player.h"
#include "player/player_qml.h"
#include "shared/utils/app_values.h"
#include "support/devserver.h"
#include "views/channels/channels_screen_controller.h"
#include "views/contents/channel_player_controller.h"
#include "views/contents/live_reconnect.h"
#include "views/ui_fixture.h"

class TestLiveReconnect : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    testsupport::DevServer m_server{{QStringLiteral("--cut-live"), QStringLiteral("3")}};

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        uitest::setUpProcess(m_dir);
        registerPlayerQmlTypes();
    }

    void waits_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<int>("seconds");
        QTest::addRow("first") << 0 << 1;
        QTest::addRow("second") << 1 << 2;
        QTest::addRow("fourth") << 3 << 8;
        QTest::addRow("fifth") << 4 << 16;
        QTest::addRow("capped") << 5 << 30;
        QTest::addRow("long after") << 40 << 30;
    }
    void waits()
    {
        QFETCH(int, attempt);
        QFETCH(int, seconds);
        QCOMPARE(LiveReconnect::delayFor(attempt), seconds);
    }

    // Failed attempts make the wait grow; the error and the end of one drop
    // count once; playing again starts from the shortest wait.
    void policy()
    {
        LiveReconnect r;
        r.setSecondMs(1);
        QSignalSpy retries(&r, &LiveReconnect::retry);
        r.dropped();
        r.dropped();
        QCOMPARE(r.delaySeconds(), 1);
        QTRY_COMPARE(retries.size(), 1);
        r.dropped(); // the attempt failed
        QCOMPARE(r.delaySeconds(), 2);
        QTRY_COMPARE(retries.size(), 2);
        r.dropped();
        QCOMPARE(r.delaySeconds(), 4);
        r.reset();
        QVERIFY(!r.waiting());
        r.dropped();
        QCOMPARE(r.delaySeconds(), 1);
        r.reset();
        QTest::qWait(20);
        QCOMPARE(retries.size(), 2);
    }

    void reconnectAfterCut()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        m_server.openDemoAccount();
        openPlaylist().setLiveStreamFormat(QStringLiteral("ts"));
        auto &storage = getIt<StorageRepository>();
        QCoro::waitFor(storage.initDataStroage(QStringLiteral("ui-reconnect")));
        auto &content = MyApp::instance()->context().read<ContentBloc>();
        content.loadContents();
        QTRY_COMPARE_WITH_TIMEOUT(content.processStatus(), ContentProcessStatus::LOADED, 15000);
        Navigator::instance().push(QStringLiteral("ContentsScreen"), {{"contentType", "channel"}});
        QTRY_VERIFY(w.find(QStringLiteral("channelsScreen")));
        QQuickItem *screen = w.find(QStringLiteral("channelsScreen"));
        auto *engine = screen->property("engine").value<MpvPlayer *>();
        auto *channels = screen->property("controller").value<ChannelsScreenController *>();
        QTRY_VERIFY(w.find(QStringLiteral("previewPlayer"))->property("item").value<QQuickItem *>());
        QQuickItem *preview = w.find(QStringLiteral("previewPlayer"))->property("item").value<QQuickItem *>();
        auto *player = preview->property("controller").value<ChannelPlayerController *>();
        QTRY_VERIFY_WITH_TIMEOUT(engine->framesRendered() > 0, 15000);
        const QString address = engine->medias().value(0);

        // The server cuts the stream: the notice shows while the player waits.
        QTRY_VERIFY_WITH_TIMEOUT(player->reconnecting(), 20000);
        QTRY_VERIFY(w.find(QStringLiteral("reconnectNotice"))->isVisible());
        QVERIFY(w.find(QStringLiteral("noSignal"))->isVisible());
        const int framesAtDrop = engine->framesRendered();
        // It comes back on the same address and draws again.
        QTRY_VERIFY_WITH_TIMEOUT(!player->reconnecting(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(engine->framesRendered() > framesAtDrop, 10000);
        QCOMPARE(engine->medias().value(0), address);
        QVERIFY(!w.find(QStringLiteral("reconnectNotice"))->isVisible());

        // Another channel chosen during a wait: the wait ends with it.
        QTRY_VERIFY_WITH_TIMEOUT(player->reconnecting(), 20000);
        channels->chooseChannel(1);
        QVERIFY(!player->reconnecting());
        QTRY_COMPARE(player->channelId(), channels->channelId());
        QTRY_VERIFY_WITH_TIMEOUT(engine->medias().value(0) != address, 10000);

        w.key(Qt::Key_Escape);
        QTRY_COMPARE(Navigator::instance().depth(), 1);
        storage.closeDataStorage(QStringLiteral("ui-reconnect"));
    }
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestLiveReconnect test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_live_reconnect.moc"
