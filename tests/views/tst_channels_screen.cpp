// The live section and the catch-up screen in the real window, over the
// devserver's panel and real libmpv: the first visit plays ALL's first channel
// with its guide, the full view and Skip, catch-up by day (the preview pauses
// and comes back), the grid layout, and screenshots of each.

#include <QDir>

#include <QSignalSpy>

#include "blocs/content/content_bloc.h"
#include "repositories/content/content_repository.h"
#include "repositories/content/m3u/m3u_guide.h"
#include "player/mpv_player.h"
#include "player/player_qml.h"
#include "shared/utils/app_values.h"
#include "support/devserver.h"
#include "ui_fixture.h"
#include "views/channels/catch_up_screen_controller.h"
#include "views/channels/channels_screen_controller.h"

class TestChannelsScreen : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    testsupport::DevServer m_server;

    ContentBloc &content() { return MyApp::instance()->context().read<ContentBloc>(); }
    StorageRepository &storage() { return getIt<StorageRepository>(); }

    // The panel's catalogue loaded into the application's content state, and
    // the live section opened on it.
    QQuickItem *openLive(const uitest::Window &w)
    {
        m_server.openDemoAccount();
        openPlaylist().setLiveStreamFormat(QStringLiteral("ts"));
        QCoro::waitFor(storage().initDataStroage(QStringLiteral("ui-live")));
        content().loadContents();
        [&] { QTRY_COMPARE_WITH_TIMEOUT(content().processStatus(), ContentProcessStatus::LOADED, 15000); }();
        Navigator::instance().push(QStringLiteral("ContentsScreen"), {{"contentType", "channel"}});
        QQuickItem *screen = nullptr;
        [&] { QTRY_VERIFY((screen = w.find(QStringLiteral("channelsScreen")))); }();
        return screen;
    }
    static ChannelsScreenController *controllerOf(QQuickItem *screen)
    {
        return screen ? screen->property("controller").value<ChannelsScreenController *>() : nullptr;
    }
    static MpvPlayer *engineOf(QQuickItem *screen)
    {
        return screen->property("engine").value<MpvPlayer *>();
    }
    bool shown(const uitest::Window &w, const QString &name) const
    {
        QQuickItem *item = w.find(name);
        return item && item->isVisible();
    }
    void shoot(const uitest::Window &w, const QString &name)
    {
        w.waitForFrame();
        const QString folder = QStringLiteral(VANTIRO_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        const QImage shot = w.window->grabWindow();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(folder + QStringLiteral("/%1.png").arg(name)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        uitest::setUpProcess(m_dir);
        registerPlayerQmlTypes();
    }
    void cleanup()
    {
        storage().closeDataStorage(QStringLiteral("ui-live"));
        storage().saveCoreData(QString::fromLatin1(StorageKeys::contentCategoryViewMode), QString());
    }

    // ALL selected, its first channel drawn in the preview, at most four
    // guide lines with the first one current, and the control bar's channel
    // carrying the guide; then the full view, Skip at the first channel and
    // forward, and Escape back to the columns.
    void firstVisitAndFullView()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QQuickItem *screen = openLive(w);
        ChannelsScreenController *ctl = controllerOf(screen);
        QVERIFY(ctl);
        QTRY_COMPARE(ctl->status(), ChannelsScreenController::Status::Ready);
        QCOMPARE(ctl->categoryIndex(), ctl->categories()->rowOf(QStringLiteral("all")));
        QCOMPARE(ctl->channelIndex(), 0);
        MpvPlayer *engine = engineOf(screen);
        QTRY_VERIFY_WITH_TIMEOUT(engine->framesRendered() > 0, 15000);
        QTRY_VERIFY(ctl->guideLoaded());
        QVERIFY(ctl->guide()->rowCount() >= 1 && ctl->guide()->rowCount() <= 4);
        QTRY_VERIFY(w.find(QStringLiteral("program0")));
        QCOMPARE(w.find(QStringLiteral("program0"))->property("current").toBool(), true);
        QQuickItem *preview = nullptr;
        QTRY_VERIFY((preview = w.find(QStringLiteral("previewPlayer"))->property("item").value<QQuickItem *>()));
        QTRY_VERIFY(!preview->property("controller").value<QObject *>()->property("item")
                         .toMap().value(QStringLiteral("programs")).toList().isEmpty());
        // The keyboard is with the channel list (its current row), not the preview's bar.
        QTRY_COMPARE(w.focusedName(), QStringLiteral("channel0"));
        shoot(w, QStringLiteral("live-list"));

        // A second choice of the playing channel opens the full view.
        w.click(w.find(QStringLiteral("channel0")));
        QTRY_VERIFY(ctl->fullView());
        QTRY_VERIFY(shown(w, QStringLiteral("fullPlayer")));
        const QString first = ctl->channelId();
        ctl->skip(false);
        QCOMPARE(ctl->channelId(), first);
        QQuickItem *full = nullptr;
        QTRY_VERIFY((full = w.find(QStringLiteral("fullPlayer"))->property("item").value<QQuickItem *>()));
        QTRY_VERIFY(w.find(QStringLiteral("playerControlBar")));
        QMetaObject::invokeMethod(w.find(QStringLiteral("playerControlBar")), "skip", Q_ARG(bool, true));
        QTRY_COMPARE(ctl->channelIndex(), 1);
        QVERIFY(ctl->channelId() != first);
        QTRY_COMPARE(engine->medias().value(0).section(QLatin1Char('/'), -1),
                     ctl->channelId() + QStringLiteral(".ts"));
        QTest::mouseMove(w.window, uitest::Window::centreOf(full) + QPoint(5, 5));
        QTest::qWait(300);
        shoot(w, QStringLiteral("live-full"));
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(!ctl->fullView());
        QTRY_COMPARE(w.focusedName(), QStringLiteral("channel1"));
        QCOMPARE(Navigator::instance().depth(), 2); // the full view's Escape stays in the section
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(Navigator::instance().screens(), QStringList{QStringLiteral("HomeScreen")});
    }

    // Catch Up pauses the preview and lists the guide by day with today
    // highlighted; a past programme with archive plays from its start in a
    // player of its own; closing the screen brings the live preview back.
    void catchUp()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QQuickItem *screen = openLive(w);
        ChannelsScreenController *ctl = controllerOf(screen);
        MpvPlayer *engine = engineOf(screen);
        QTRY_VERIFY_WITH_TIMEOUT(engine->playing(), 15000);
        QCOMPARE(ctl->channelId(), QStringLiteral("1001")); // a channel with archive
        w.click(w.find(QStringLiteral("catchUpButton")));
        QTRY_COMPARE(Navigator::instance().currentScreen(), QStringLiteral("CatchUpScreen"));
        QTRY_VERIFY(!engine->playing());
        QQuickItem *catchUp = w.currentScreen();
        auto *cu = catchUp->property("controller").value<CatchUpScreenController *>();
        QTRY_VERIFY(cu->loaded());
        // Two days back, today and tomorrow.
        QCOMPARE(cu->days().size(), 4);
        QCOMPARE(cu->dayIndex(), 2);
        QVERIFY(cu->programs()->rowCount() > 0);
        QTRY_VERIFY(w.find(QStringLiteral("catchUpProgram0")));
        shoot(w, QStringLiteral("catch-up"));

        // The day before: its programmes have archive; the first one plays.
        w.click(w.find(QStringLiteral("day1")));
        QTRY_COMPARE(cu->dayIndex(), 1);
        QVERIFY(cu->programs()->at(0)->hasArchive);
        QTRY_VERIFY(w.find(QStringLiteral("catchUpProgram0")));
        w.click(w.find(QStringLiteral("catchUpProgram0")));
        QTRY_VERIFY(w.find(QStringLiteral("catchUpPlayer"))->property("item").value<QQuickItem *>());
        QQuickItem *page = w.find(QStringLiteral("catchUpPlayer"))->property("item").value<QQuickItem *>();
        QVERIFY(page);
        auto *own = page->property("engine").value<MpvPlayer *>();
        QVERIFY(own && own != engine);
        QTRY_VERIFY_WITH_TIMEOUT(own->framesRendered() > 0, 15000);
        QVERIFY(own->medias().value(0).contains(QStringLiteral("/streaming/timeshift.php?")));
        QMetaObject::invokeMethod(page, "back");
        QTRY_VERIFY(!w.find(QStringLiteral("catchUpPlayer"))->property("item").value<QQuickItem *>());
        QVERIFY(cu->playerClosed());

        w.key(Qt::Key_Escape);
        QTRY_COMPARE(Navigator::instance().currentScreen(), QStringLiteral("ContentsScreen"));
        QCOMPARE(controllerOf(w.find(QStringLiteral("channelsScreen"))), ctl); // the same screen, not a new one
        QTRY_VERIFY_WITH_TIMEOUT(engine->playing(), 15000);
    }

    // An M3U list's channel with catch-up: the demo list's guide gives its
    // programmes archive, and a past one plays in the real window from the
    // address its mode builds (the devserver answers it only when the
    // placeholders check out).
    void m3uCatchUp()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        openPlaylist().setIsM3uPlaylist(true);
        QCoro::waitFor(storage().initDataStroage(QStringLiteral("ui-live")));
        M3uGuide &guide = getIt<ContentRepository>().m3uGuide();
        QSignalSpy guideLoaded(&guide, &M3uGuide::loaded);
        content().loadContents(m_server.m3uPlaylistUrl());
        QTRY_COMPARE_WITH_TIMEOUT(content().processStatus(), ContentProcessStatus::LOADED, 15000);
        QVERIFY(guide.isLoaded() || guideLoaded.wait(15000));
        Navigator::instance().push(QStringLiteral("ContentsScreen"), {{"contentType", "channel"}});
        QQuickItem *screen = nullptr;
        QTRY_VERIFY((screen = w.find(QStringLiteral("channelsScreen"))));
        ChannelsScreenController *ctl = controllerOf(screen);
        QTRY_COMPARE(ctl->status(), ChannelsScreenController::Status::Ready);
        const int group = ctl->categories()->rowOf(QStringLiteral("Catch-up"));
        QVERIFY(group >= 0);
        ctl->chooseCategory(group);
        QTRY_COMPARE(ctl->channelAt(0).value(QStringLiteral("title")).toString(), QStringLiteral("Catch-up Default"));
        QVERIFY(ctl->channelAt(0).value(QStringLiteral("tvArchive")).toBool()); // the clock icon
        ctl->chooseChannel(0);
        QTRY_VERIFY(w.find(QStringLiteral("catchUpButton")));
        w.click(w.find(QStringLiteral("catchUpButton")));
        QTRY_COMPARE(Navigator::instance().currentScreen(), QStringLiteral("CatchUpScreen"));
        auto *cu = w.currentScreen()->property("controller").value<CatchUpScreenController *>();
        QTRY_VERIFY(cu->loaded());
        QVERIFY(cu->dayIndex() > 0);
        w.click(w.find(QStringLiteral("day%1").arg(cu->dayIndex() - 1)));
        QTRY_VERIFY(w.find(QStringLiteral("catchUpProgram0")));
        QVERIFY(cu->programs()->at(0)->hasArchive);
        w.click(w.find(QStringLiteral("catchUpProgram0")));
        QQuickItem *page = nullptr;
        QTRY_VERIFY((page = w.find(QStringLiteral("catchUpPlayer"))->property("item").value<QQuickItem *>()));
        auto *own = page->property("engine").value<MpvPlayer *>();
        QVERIFY(own);
        QTRY_VERIFY_WITH_TIMEOUT(own->framesRendered() > 0, 15000);
        QVERIFY2(own->medias().value(0).contains(QStringLiteral("/catchup/archive/")), qPrintable(own->medias().value(0)));
        QVERIFY(own->medias().value(0).contains(QStringLiteral("start=%1").arg(cu->programs()->at(0)->startTimestamp)));
        QMetaObject::invokeMethod(page, "back");
        QTRY_VERIFY(!w.find(QStringLiteral("catchUpPlayer"))->property("item").value<QQuickItem *>());
        openPlaylist().clear();
    }

    // The grid layout: tiles first; a tile opens its channels beside the preview.
    void gridLayout()
    {
        storage().saveCoreData(QString::fromLatin1(StorageKeys::contentCategoryViewMode),
                               QStringLiteral("grid"));
        uitest::Window w(QStringLiteral("HomeScreen"));
        QQuickItem *screen = openLive(w);
        ChannelsScreenController *ctl = controllerOf(screen);
        QTRY_VERIFY(shown(w, QStringLiteral("channelCategoryTiles")));
        QVERIFY(!shown(w, QStringLiteral("channelColumn")));
        shoot(w, QStringLiteral("live-grid-tiles"));
        const int news = ctl->categories()->rowOf(QStringLiteral("1"));
        QTRY_VERIFY(w.find(QStringLiteral("tile%1").arg(news)));
        w.click(w.find(QStringLiteral("tile%1").arg(news)));
        QTRY_VERIFY(shown(w, QStringLiteral("channelColumn")));
        QVERIFY(!shown(w, QStringLiteral("channelCategoryTiles")));
        QCOMPARE(ctl->categoryIndex(), news);
        QTRY_VERIFY_WITH_TIMEOUT(engineOf(screen)->framesRendered() > 0, 15000);
        QTest::qWait(300);
        shoot(w, QStringLiteral("live-grid"));
        // The shell's Back returns to the tiles.
        w.click(w.find(QStringLiteral("shellBackButton")));
        QTRY_VERIFY(shown(w, QStringLiteral("channelCategoryTiles")));
    }
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestChannelsScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_channels_screen.moc"
