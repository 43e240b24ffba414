// The main flows by keys alone, as with a remote, in the real window over the
// devserver and real libmpv, at the window's size and at full-screen size:
// movies to the player and back, a series to an episode, live to the full
// view, the search, every settings dialog, and the yes/no questions. Each
// step asserts what is on screen (the open screen, the focused or marked
// item) and runs the layout check over the whole window.

#include <QDir>

#include "blocs/content/content_bloc.h"
#include "blocs/playlist/opening_flow.h"
#include "blocs/playlist/playlist_bloc.h"
#include "layout_check.h"
#include "player/player_qml.h"
#include "shared/utils/app_values.h"
#include "support/devserver.h"
#include "ui_fixture.h"

class TestKeyboardJourneys : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    testsupport::DevServer m_server;

    ContentBloc &content() { return MyApp::instance()->context().read<ContentBloc>(); }
    StorageRepository &storage() { return getIt<StorageRepository>(); }

    void loadXtream()
    {
        QCoro::waitFor(storage().initDataStroage(QStringLiteral("ui-journeys")));
        m_server.openDemoAccount();
        openPlaylist().setLiveStreamFormat(QStringLiteral("ts"));
        appValues().setTmdbKey(testsupport::DevServer::tmdbKey());
        content().loadContents();
        QTRY_COMPARE_WITH_TIMEOUT(content().processStatus(), ContentProcessStatus::LOADED, 15000);
    }

    static QString screenName(const uitest::Window &w)
    {
        return w.currentScreen() ? w.currentScreen()->objectName() : QString();
    }
    static bool marked(const uitest::Window &w, const QString &name)
    {
        QQuickItem *item = w.find(name);
        return item && item->isVisible() && item->property("marked").toBool();
    }
    // The window at the size the row asks for, on the home screen.
    bool open(uitest::Window &w)
    {
        QFETCH(QSize, size);
        if (!w.window || !layoutcheck::resize(w.window, size))
            return false;
        return QTest::qWaitFor([&] { return w.focusedName() == QLatin1String("liveButton"); }, 5000);
    }
    // Presses `key` until `name` holds the focus (at most `most` presses).
    static bool pressTo(const uitest::Window &w, int key, const QString &name, int most = 8)
    {
        for (int i = 0; i < most && w.focusedName() != name; ++i)
            w.key(key);
        return QTest::qWaitFor([&] { return w.focusedName() == name; }, 2000);
    }
    // Lets pictures and layouts settle before the layout check looks.
    static void settle(const uitest::Window &w)
    {
        QTest::qWait(200);
        w.waitForFrame();
    }
    void shot(const uitest::Window &w, const QString &name)
    {
        // Pictures for people to look at, not compared here.
        const QString folder = QStringLiteral(VANTIRO_BINARY_DIR "/screenshots/journeys");
        QDir().mkpath(folder);
        w.window->grabWindow().save(QStringLiteral("%1/%2-%3x%4.png")
                                        .arg(folder, name)
                                        .arg(w.window->width())
                                        .arg(w.window->height()));
    }
    // A yes/no question is open: the safe answer holds the focus; Left and
    // Enter answer YES.
    static bool answerYesByKeys(const uitest::Window &w)
    {
        if (!QTest::qWaitFor([&] { return w.focusedName() == QLatin1String("noButton"); }, 5000))
            return false;
        w.key(Qt::Key_Left);
        if (w.focusedName() != QLatin1String("yesButton"))
            return false;
        w.key(Qt::Key_Return);
        return QTest::qWaitFor([] { return DialogHost::instance().openDialogs() == 0; }, 2000);
    }

    void sizes()
    {
        QTest::addColumn<QSize>("size");
        QTest::addRow("1280x720") << QSize(1280, 720);
        QTest::addRow("1920x1080") << QSize(1920, 1080);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        qputenv("VANTIRO_TMDB_API_HOST", m_server.baseUrl().toUtf8());
        qputenv("VANTIRO_TMDB_IMAGE_HOST", m_server.tmdbImageBase().toUtf8());
        uitest::setUpProcess(m_dir);
        registerPlayerQmlTypes();
    }
    void cleanup() { storage().closeDataStorage(QStringLiteral("ui-journeys")); }

    // Home -> Movies -> the fifth row of cards -> details -> Watch Now ->
    // Escape -> Stop Playback? YES -> details -> back home.
    void movieToThePlayerAndBack_data() { sizes(); }
    void movieToThePlayerAndBack()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QVERIFY(open(w));
        loadXtream();
        VERIFY_LAYOUT(w.window, "home");
        shot(w, QStringLiteral("home"));
        QVERIFY(pressTo(w, Qt::Key_Right, QStringLiteral("moviesButton")));
        w.key(Qt::Key_Return);
        QTRY_COMPARE(screenName(w), QStringLiteral("contentsScreen"));
        QTRY_VERIFY(w.find(QStringLiteral("card0")));
        QTRY_COMPARE(w.focusedName(), QStringLiteral("categoryColumn"));
        settle(w);
        VERIFY_LAYOUT(w.window, "movies");

        // Tab goes to the cards; four rows down the marked card is on screen.
        w.key(Qt::Key_Tab);
        QTRY_VERIFY(marked(w, QStringLiteral("card0")));
        auto *browser = w.find(QStringLiteral("contentScreen"))->property("controller").value<QObject *>();
        const int columns = browser->property("columns").toInt();
        const int cards = w.find(QStringLiteral("contentGrid"))->property("count").toInt();
        for (int i = 0; i < 4; ++i)
            w.key(Qt::Key_Down);
        // Four rows down, or the last row when there are fewer.
        const int expected = std::min(4, (cards - 1) / columns) * columns;
        QVERIFY(expected >= 2 * columns); // far enough down to leave the first screenful
        QTRY_COMPARE(browser->property("contentIndex").toInt(), expected);
        const QString card = QStringLiteral("card%1").arg(expected);
        QTRY_VERIFY(marked(w, card));
        settle(w);
        VERIFY_LAYOUT(w.window, "movies, a lower row marked");
        shot(w, QStringLiteral("movies-marked"));

        // Enter opens the marked card.
        w.key(Qt::Key_Return);
        QTRY_COMPARE(screenName(w), QStringLiteral("contentDetailScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.find(QStringLiteral("detailsLoading"))->isVisible(), 10000);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("watchButton"));
        settle(w);
        VERIFY_LAYOUT(w.window, "details");
        shot(w, QStringLiteral("details"));

        w.key(Qt::Key_Return);
        QTRY_COMPARE(screenName(w), QStringLiteral("playerScreen"));
        settle(w);
        VERIFY_LAYOUT(w.window, "movie player");
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(DialogHost::instance().openDialogs(), 1);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("noButton"));
        settle(w);
        VERIFY_LAYOUT(w.window, "Stop Playback?");
        shot(w, QStringLiteral("stop-playback"));
        QVERIFY(answerYesByKeys(w));
        QTRY_COMPARE(screenName(w), QStringLiteral("contentDetailScreen"));

        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screenName(w), QStringLiteral("contentsScreen"));
        QTRY_COMPARE(w.focusedName(), QStringLiteral("contentColumn")); // the keys are back on the cards
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screenName(w), QStringLiteral("homeScreen"));
        QTRY_COMPARE(w.focusedName(), QStringLiteral("moviesButton"));
    }

    // Home -> Series -> a series -> Watch Season -> an episode -> Stop
    // Playback? YES -> the seasons -> back home.
    void seriesToAnEpisode_data() { sizes(); }
    void seriesToAnEpisode()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QVERIFY(open(w));
        loadXtream();
        QVERIFY(pressTo(w, Qt::Key_Right, QStringLiteral("seriesButton")));
        w.key(Qt::Key_Return);
        QTRY_COMPARE(screenName(w), QStringLiteral("contentsScreen"));
        QTRY_VERIFY(w.find(QStringLiteral("card0")));
        w.key(Qt::Key_Tab);
        QTRY_VERIFY(marked(w, QStringLiteral("card0")));
        settle(w);
        VERIFY_LAYOUT(w.window, "series");
        w.key(Qt::Key_Return);
        QTRY_COMPARE(screenName(w), QStringLiteral("contentDetailScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.find(QStringLiteral("detailsLoading"))->isVisible(), 10000);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("watchButton"));
        settle(w);
        VERIFY_LAYOUT(w.window, "series details");

        w.key(Qt::Key_Return);
        QTRY_COMPARE(screenName(w), QStringLiteral("seriesSeasonScreen"));
        QTRY_VERIFY(w.find(QStringLiteral("episode0")));
        settle(w);
        VERIFY_LAYOUT(w.window, "seasons");
        shot(w, QStringLiteral("seasons"));
        w.key(Qt::Key_Down); // into the episodes, the first marked
        QTRY_VERIFY(marked(w, QStringLiteral("episode0")));
        w.key(Qt::Key_Right);
        QTRY_VERIFY(marked(w, QStringLiteral("episode1")));
        settle(w);
        VERIFY_LAYOUT(w.window, "seasons, second episode marked");
        w.key(Qt::Key_Return);
        QTRY_COMPARE(screenName(w), QStringLiteral("playerScreen"));
        settle(w);
        VERIFY_LAYOUT(w.window, "episode player");
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(DialogHost::instance().openDialogs(), 1);
        QVERIFY(answerYesByKeys(w));
        QTRY_COMPARE(screenName(w), QStringLiteral("seriesSeasonScreen"));

        for (const char *back : {"contentDetailScreen", "contentsScreen", "homeScreen"}) {
            w.key(Qt::Key_Escape);
            QTRY_COMPARE(screenName(w), QString::fromLatin1(back));
        }
    }

    // Home -> Live -> the cursor down a row (drawn) -> Enter plays it ->
    // Enter again: the full view -> Escape -> Escape home.
    void liveToTheFullView_data() { sizes(); }
    void liveToTheFullView()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QVERIFY(open(w));
        loadXtream();
        w.key(Qt::Key_Return);
        QTRY_COMPARE(screenName(w), QStringLiteral("contentsScreen"));
        QTRY_COMPARE(w.focusedName(), QStringLiteral("channel0"));
        QTRY_VERIFY(w.focused()->property("marked").toBool());
        w.key(Qt::Key_Down);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("channel1"));
        QVERIFY(w.focused()->property("marked").toBool());
        QVERIFY(!marked(w, QStringLiteral("channel0")));
        settle(w);
        VERIFY_LAYOUT(w.window, "live");
        shot(w, QStringLiteral("live"));
        // The categories' cursor is drawn too.
        w.key(Qt::Key_Left);
        QTRY_VERIFY(w.focusedName().startsWith(QLatin1String("category")));
        QVERIFY(w.focused()->property("marked").toBool());
        w.key(Qt::Key_Right);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("channel1"));

        auto *ctl = w.find(QStringLiteral("channelsScreen"))->property("controller").value<QObject *>();
        w.key(Qt::Key_Return);
        QTRY_COMPARE(ctl->property("channelIndex").toInt(), 1);
        w.key(Qt::Key_Return);
        QTRY_VERIFY(ctl->property("fullView").toBool());
        QTRY_VERIFY(w.find(QStringLiteral("playerControlBar")));
        settle(w);
        VERIFY_LAYOUT(w.window, "live full view");
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(!ctl->property("fullView").toBool());
        QTRY_COMPARE(w.focusedName(), QStringLiteral("channel1"));
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screenName(w), QStringLiteral("homeScreen"));
    }

    // Movies -> Up to the Search button -> type -> Down to the results ->
    // Enter opens the highlighted movie.
    void searchAndOpen_data() { sizes(); }
    void searchAndOpen()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QVERIFY(open(w));
        loadXtream();
        QVERIFY(pressTo(w, Qt::Key_Right, QStringLiteral("moviesButton")));
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("categoryColumn"));
        w.key(Qt::Key_Up);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("headerSearchButton"));
        w.key(Qt::Key_Return);
        QTRY_COMPARE(screenName(w), QStringLiteral("searchScreen"));
        QTRY_COMPARE(w.focusedName(), QStringLiteral("searchInput"));
        w.type(QStringLiteral("test"));
        QTRY_VERIFY(w.find(QStringLiteral("foundMovie0")));
        w.key(Qt::Key_Down);
        QQuickItem *first = nullptr;
        QTRY_VERIFY((first = uitest::findItem(w.currentScreen(), QStringLiteral("moviesRowList"))) != nullptr);
        auto *ctl = w.currentScreen()->property("controller").value<QObject *>();
        QTRY_VERIFY(!ctl->property("highlightRow").toString().isEmpty());
        for (int i = 0; i < 3; ++i)
            w.key(Qt::Key_Right);
        settle(w);
        VERIFY_LAYOUT(w.window, "search, a card highlighted");
        shot(w, QStringLiteral("search"));
        const QString row = ctl->property("highlightRow").toString();
        w.key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(screenName(w), row == QLatin1String("channel") ? QStringLiteral("contentsScreen")
                                                                                 : QStringLiteral("contentDetailScreen"),
                                  15000);
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screenName(w), QStringLiteral("searchScreen"));
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screenName(w), QStringLiteral("contentsScreen"));
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screenName(w), QStringLiteral("homeScreen"));
    }

    // Settings -> every dialog by keys: each opens with Enter and its
    // options all show; the choice dialogs close with OK by keys, the others
    // with Escape.
    void everySettingsDialog_data() { sizes(); }
    void everySettingsDialog()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QVERIFY(open(w));
        loadXtream();
        QVERIFY(pressTo(w, Qt::Key_Right, QStringLiteral("settingsButton")));
        w.key(Qt::Key_Return);
        QTRY_COMPARE(screenName(w), QStringLiteral("settingScreen"));
        QTRY_VERIFY(w.find(QStringLiteral("settingEntry14")));
        w.find(QStringLiteral("settingEntry0"))->forceActiveFocus(Qt::TabFocusReason);
        settle(w);
        VERIFY_LAYOUT(w.window, "settings");
        for (int entry = 0; entry < 15; ++entry) {
            const QString name = QStringLiteral("settingEntry%1").arg(entry);
            if (entry > 0) {
                // Reading order: right along a row, then down and back to its start.
                if (entry % 4 != 0) {
                    w.key(Qt::Key_Right);
                } else {
                    w.key(Qt::Key_Down);
                    QVERIFY(pressTo(w, Qt::Key_Left, name));
                }
            }
            QTRY_COMPARE(w.focusedName(), name);
            if (entry == 1)
                continue; // Change Playlist is a screen of its own
            w.key(Qt::Key_Return);
            QTRY_COMPARE(DialogHost::instance().openDialogs(), 1);
            settle(w);
            VERIFY_LAYOUT(w.window, QStringLiteral("settings dialog %1").arg(entry));
            shot(w, QStringLiteral("setting-%1").arg(entry));
            QQuickItem *rows = uitest::findItem(layoutcheck::topDialog(w.window), QStringLiteral("rowList"));
            QQuickItem *ok = uitest::findItem(layoutcheck::topDialog(w.window), QStringLiteral("okButton"));
            const bool choice = uitest::findItem(layoutcheck::topDialog(w.window), QStringLiteral("settingChoiceWidget"));
            if (rows && choice) {
                // Every option shows at once above the buttons (a short list does not scroll).
                QVERIFY2(rows->property("contentHeight").toDouble() <= rows->height() + 1,
                         qPrintable(QStringLiteral("entry %1: rows %2 high in %3")
                                        .arg(entry)
                                        .arg(rows->property("contentHeight").toDouble())
                                        .arg(rows->height())));
                // Down through the options reaches OK; Enter presses it.
                for (int i = 0; i < 16 && !ok->hasActiveFocus(); ++i)
                    w.key(Qt::Key_Down);
                QVERIFY2(ok->hasActiveFocus(), qPrintable(QStringLiteral("entry %1, focus on %2").arg(entry).arg(w.focusedName())));
                w.key(Qt::Key_Return);
            } else {
                w.key(Qt::Key_Escape);
            }
            QTRY_COMPARE(DialogHost::instance().openDialogs(), 0);
            QTRY_COMPARE(w.focusedName(), name);
        }
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screenName(w), QStringLiteral("homeScreen"));
    }

    // Change Playlist -> the playlist's tile -> its menu -> Delete -> YES, all
    // by keys, on a device that the device service has given one playlist.
    void deleteAPlaylist_data() { sizes(); }
    void deleteAPlaylist()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QVERIFY(open(w));
        static int device = 0;
        appValues().setServiceBaseUrl(m_server.baseUrl());
        appValues().setDeviceId(QStringLiteral("keyboard-journeys-%1").arg(++device));
        auto &playlists = MyApp::instance()->context().read<PlayListBloc>();
        QCoro::waitFor(MyApp::instance()->context().read<OpeningFlow>().load());
        // A new device lands on the playlist screen; back home to start from there.
        QTRY_COMPARE(Navigator::instance().currentScreen(), QStringLiteral("PlaylistScreen"));
        DialogHost::instance().closeDialog(); // the start-up notice, if any
        QSignalSpy added(&playlists, &PlayListBloc::editFinished);
        playlists.editPlaylist(QString(), QStringLiteral("Keys list"), m_server.m3uPlaylistUrl(), QStringLiteral("general"));
        QVERIFY(added.wait(15000));
        QVERIFY(added.first().first().toBool());
        QTRY_COMPARE(DialogHost::instance().openDialogs(), 0);
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screenName(w), QStringLiteral("homeScreen"));

        QTRY_VERIFY(!w.focusedName().isEmpty());
        QVERIFY(pressTo(w, Qt::Key_Right, QStringLiteral("seriesButton")));
        QVERIFY(pressTo(w, Qt::Key_Down, QStringLiteral("changePlaylistButton")));
        w.key(Qt::Key_Return);
        QTRY_COMPARE(screenName(w), QStringLiteral("playlistScreen"));
        QTRY_VERIFY(w.focusedName().startsWith(QLatin1String("playlistTile_")));
        const QString tile = w.focusedName();
        settle(w);
        VERIFY_LAYOUT(w.window, "playlists");
        shot(w, QStringLiteral("playlists"));
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("connectButton"));
        VERIFY_LAYOUT(w.window, "playlist menu");
        QVERIFY(pressTo(w, Qt::Key_Down, QStringLiteral("deleteButton")));
        QSignalSpy toasts(&DialogHost::instance(), &DialogHost::toastRequested);
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.find(QStringLiteral("yesNoDialog")));
        settle(w);
        VERIFY_LAYOUT(w.window, "Delete Playlist?");
        QVERIFY(answerYesByKeys(w));
        QTRY_VERIFY_WITH_TIMEOUT(!toasts.isEmpty(), 15000);
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("Success to delete playlist"));
        QTRY_VERIFY(!w.find(tile));
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screenName(w), QStringLiteral("homeScreen"));
    }

    // A tile under the pointer opens a screen; the pointer moves on while the
    // screen covers the tiles. Back home, no tile keeps a hover look.
    void hoverLookDoesNotOutliveACoveringScreen()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QTRY_COMPARE(w.focusedName(), QStringLiteral("liveButton"));
        QQuickItem *settings = w.find(QStringLiteral("settingsButton"));
        QTest::mouseMove(w.window, uitest::Window::centreOf(settings));
        QTRY_VERIFY(settings->property("hovered").toBool());
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier, uitest::Window::centreOf(settings));
            QTRY_COMPARE(screenName(w), QStringLiteral("settingScreen"));
            QTest::mouseMove(w.window, QPoint(w.window->width() - 5, w.window->height() - 5));
            w.key(Qt::Key_Escape);
            QTRY_COMPARE(screenName(w), QStringLiteral("homeScreen"));
            w.waitForFrame();
            QTRY_VERIFY(!settings->property("hovered").toBool());
            QTest::mouseMove(w.window, uitest::Window::centreOf(settings));
            QTRY_VERIFY(settings->property("hovered").toBool()); // and it comes back under the pointer
        }
    }

    // The exit question by keys: Enter on the focused NO keeps the program;
    // Left, Enter says YES.
    void exitQuestion()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QTRY_COMPARE(w.focusedName(), QStringLiteral("liveButton"));
        QVERIFY(pressTo(w, Qt::Key_Right, QStringLiteral("settingsButton")));
        QVERIFY(pressTo(w, Qt::Key_Down, QStringLiteral("exitButton")));
        QSignalSpy exits(&AppBridge::instance(), &AppBridge::exitRequested);
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("noButton"));
        VERIFY_LAYOUT(w.window, "exit question");
        w.key(Qt::Key_Return);
        QTRY_COMPARE(DialogHost::instance().openDialogs(), 0);
        QCOMPARE(exits.count(), 0);
        QTRY_COMPARE(w.focusedName(), QStringLiteral("exitButton"));
        w.key(Qt::Key_Return);
        QVERIFY(answerYesByKeys(w));
        QCOMPARE(exits.count(), 1);
    }
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestKeyboardJourneys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyboard_journeys.moc"
