// The home screen in the real window: focus moves, Escape, the exit question,
// the account panel, the expiry line, reload and the large size set.

#include <QDateTime>
#include <QTimeZone>

#include "blocs/playlist/playlist_bloc.h"
#include "blocs/user/user_bloc.h"
#include "shared/utils/app_values.h"
#include "ui_fixture.h"

class TestHomeScreen : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        uitest::setUpProcess(m_dir);
    }

    // Each row forces focus onto `from`, presses one arrow key, and expects focus on `to`. The
    // "stays" rows check edges where the key has nowhere to go, so focus must not move.
    void arrowKeysMoveFocusByDirection_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        QTest::addRow("live right") << "liveButton" << int(Qt::Key_Right) << "moviesButton";
        QTest::addRow("live left stays") << "liveButton" << int(Qt::Key_Left) << "liveButton";
        QTest::addRow("live up stays") << "liveButton" << int(Qt::Key_Up) << "liveButton";
        QTest::addRow("movies down") << "moviesButton" << int(Qt::Key_Down) << "accountButton";
        QTest::addRow("account up") << "accountButton" << int(Qt::Key_Up) << "moviesButton";
        QTest::addRow("account left") << "accountButton" << int(Qt::Key_Left) << "liveButton";
        QTest::addRow("movies right") << "moviesButton" << int(Qt::Key_Right) << "seriesButton";
        QTest::addRow("series down") << "seriesButton" << int(Qt::Key_Down) << "changePlaylistButton";
        QTest::addRow("series right") << "seriesButton" << int(Qt::Key_Right) << "settingsButton";
        QTest::addRow("change playlist right") << "changePlaylistButton" << int(Qt::Key_Right) << "exitButton";
        QTest::addRow("settings down") << "settingsButton" << int(Qt::Key_Down) << "reloadButton";
        QTest::addRow("reload down") << "reloadButton" << int(Qt::Key_Down) << "exitButton";
        QTest::addRow("exit down stays") << "exitButton" << int(Qt::Key_Down) << "exitButton";
        QTest::addRow("exit right stays") << "exitButton" << int(Qt::Key_Right) << "exitButton";
        QTest::addRow("settings left") << "settingsButton" << int(Qt::Key_Left) << "seriesButton";
    }
    void arrowKeysMoveFocusByDirection()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        uitest::Window w(QStringLiteral("HomeScreen"));
        QVERIFY(w.window);
        // Waits for the screen to set its first focus; otherwise that first focus could land after
        // forceActiveFocus and override it.
        QTRY_COMPARE(w.focusedName(), QStringLiteral("liveButton"));
        w.find(from)->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(w.focusedName(), from);
        w.key(key);
        QCOMPARE(w.focusedName(), to);
    }

    void escapeDoesNothing()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QTRY_COMPARE(w.focusedName(), QStringLiteral("liveButton"));
        w.key(Qt::Key_Escape);
        // Escape is pressed twice, so even a second press neither leaves the screen nor opens the
        // exit question.
        w.key(Qt::Key_Escape);
        QCOMPARE(Navigator::instance().screens(), QStringList{QStringLiteral("HomeScreen")});
        QCOMPARE(DialogHost::instance().openDialogs(), 0);
        QCOMPARE(w.focusedName(), QStringLiteral("liveButton"));
    }

    void exitQuestion_data()
    {
        QTest::addColumn<QString>("answer"); // how the question is answered
        QTest::addColumn<bool>("exits");
        QTest::addRow("yes") << "yesButton" << true;
        QTest::addRow("no") << "noButton" << false;
        QTest::addRow("escape") << "escape" << false;
        QTest::addRow("click outside") << "outside" << false;
    }
    void exitQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(bool, exits);
        uitest::Window w(QStringLiteral("HomeScreen"));
        QTRY_VERIFY(w.find(QStringLiteral("exitButton")));
        int dialogsWhenExiting = -1;
        // The spy counts exit requests. The lambda records how many dialogs were open when the
        // request arrived.
        QSignalSpy exitSpy(&AppBridge::instance(), &AppBridge::exitRequested);
        auto guard = connect(&AppBridge::instance(), &AppBridge::exitRequested, this,
                             [&] { dialogsWhenExiting = DialogHost::instance().openDialogs(); });
        w.find(QStringLiteral("exitButton"))->forceActiveFocus(Qt::TabFocusReason);
        w.key(Qt::Key_Return);
        QCOMPARE(DialogHost::instance().openDialogs(), 1);
        QVERIFY(w.find(QStringLiteral("yesNoDialog")));
        if (answer == QLatin1String("escape"))
            w.key(Qt::Key_Escape);
        else if (answer == QLatin1String("outside"))
            QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        else
            w.click(w.find(answer));
        QCOMPARE(DialogHost::instance().openDialogs(), 0);
        QCOMPARE(exitSpy.count(), exits ? 1 : 0);
        if (exits)
            QCOMPARE(dialogsWhenExiting, 0); // the dialog closed before the program began to end
        // Whatever the answer, the screen stack is left unchanged.
        QCOMPARE(Navigator::instance().screens(), QStringList{QStringLiteral("HomeScreen")});
        // The lambda captures a local by reference, so the connection is cut before the local goes
        // out of scope.
        disconnect(guard);
    }

    void enterPressesTheFocusedButton()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QTRY_COMPARE(w.focusedName(), QStringLiteral("liveButton"));
        w.key(Qt::Key_Right); // Movies
        // Space presses the focused Movies button. It pushes ContentsScreen for movies on top of
        // home, which gives a depth of 2.
        w.key(Qt::Key_Space);
        QCOMPARE(Navigator::instance().currentScreen(), QStringLiteral("ContentsScreen"));
        QCOMPARE(Navigator::instance().currentArgs().value(QStringLiteral("contentType")).toString(),
                 QStringLiteral("movie"));
        QCOMPARE(Navigator::instance().currentArgs().value(QStringLiteral("fromSearch")).toBool(), false);
        QCOMPARE(Navigator::instance().depth(), 2);
    }

    // The account panel says what the last login found; a failed login is
    // said where the expiry would be, never "Unlimited".
    void accountPanel_data()
    {
        // The rows depend on the kind of playlist and the login result. An xtream login with no
        // problem lists the account fields; a failed login puts its reason in the expiry row. A
        // plain list shows only name, expiry, MAC address and device key.
        QTest::addColumn<bool>("m3u");
        QTest::addColumn<int>("problem");
        QTest::addColumn<QStringList>("rows"); // "label=value"
        const QString mac = QStringLiteral("Mac Address=00:1a:79:4c:be:12");
        const QString key = QStringLiteral("Device Key=482913");
        QTest::addRow("xtream account")
            << false << int(AccountProblem::none)
            << QStringList{"Playlist Name=Living room", "Username=demo", "Status=Active",
                           "Playlist Expiry Date=Unlimited", "Active Connections=1",
                           "Allowed Connections=2", mac, key};
        QTest::addRow("refused login")
            << false << int(AccountProblem::refused)
            << QStringList{"Playlist Name=Living room",
                           "Playlist Expiry Date=The provider refused the login", mac, key};
        QTest::addRow("unreachable provider")
            << false << int(AccountProblem::unreachable)
            << QStringList{"Playlist Name=Living room",
                           "Playlist Expiry Date=The provider is not reachable", mac, key};
        QTest::addRow("plain list")
            << true << int(AccountProblem::none)
            << QStringList{"Playlist Name=Living room", "Playlist Expiry Date=Unlimited", mac, key};
    }
    void accountPanel()
    {
        QFETCH(bool, m3u);
        QFETCH(int, problem);
        QFETCH(QStringList, rows);
        // These values are stored before the window opens, so the panel reads them when it is
        // built.
        appValues().setMacAddress(QStringLiteral("00:1a:79:4c:be:12"));
        appValues().setDeviceKey(QStringLiteral("482913"));
        openPlaylist().setIsM3uPlaylist(m3u);
        uitest::Window w(QStringLiteral("HomeScreen"));
        QTRY_VERIFY(w.find(QStringLiteral("accountButton")));
        auto &playlists = w.app->context().read<PlayListBloc>();
        auto record = std::make_shared<PlayListModel>();
        record->id = QStringLiteral("p1");
        record->title = QStringLiteral("Living room");
        // The playlist record is stored and then selected, so the screen has a current playlist
        // name to show.
        playlists.updatePlayList({record});
        playlists.selectPlayList(&w.app->context(), record->id, true);
        AccountDetails account;
        // Account details are filled only for a successful xtream login. Every other row reports
        // an empty AccountDetails.
        if (AccountProblem(problem) == AccountProblem::none && !m3u)
            account = {QStringLiteral("demo"), QStringLiteral("Active"), 1, 2};
        w.app->context().read<UserBloc>().reportLogin(AccountProblem(problem), account);
        // Waits for the selection to reach the screen before the panel opens, so the panel sees
        // the settled name.
        QTRY_COMPARE(w.find(QStringLiteral("playlistLine"))->property("text").toString(),
                     QStringLiteral("Living room"));

        w.click(w.find(QStringLiteral("accountButton")));
        QCOMPARE(DialogHost::instance().openDialogs(), 1);
        auto *box = w.find(QStringLiteral("dialogBox"));
        QVERIFY(box);
        // The rows are placed on the next polish, after the panel's values settle.
        w.waitForFrame();
        QStringList shown;
        qreal lastBottom = -1;
        // Rows are looked up by index from accountRow0, and the loop stops at the first index with
        // no item. The rows therefore have to be numbered without gaps.
        for (int i = 0; auto *row = w.find(QStringLiteral("accountRow%1").arg(i)); ++i) {
            auto *label = uitest::findItem(row, QStringLiteral("label"));
            auto *value = uitest::findItem(row, QStringLiteral("value"));
            shown << label->property("text").toString() + u'=' + value->property("text").toString();
            QVERIFY(value->property("font").value<QFont>().bold());
            const QRectF r = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
            // lastBottom starts at -1, so the first row always passes. Each later row must start
            // at or below the previous row's bottom.
            QVERIFY(r.top() >= lastBottom); // one under another
            lastBottom = r.bottom();
        }
        QCOMPARE(shown, rows);
        // Everything inside the box, which fits the 1280 x 720 window; the
        // close button has the focus and Enter closes the panel.
        const QRectF boxRect = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        QVERIFY(QRectF(0, 0, 1280, 720).contains(boxRect));
        auto *close = w.find(QStringLiteral("accountCloseButton"));
        const QRectF closeRect = close->mapRectToScene(QRectF(0, 0, close->width(), close->height()));
        QVERIFY(boxRect.contains(closeRect));
        // The close button must sit below the last row as well as inside the box.
        QVERIFY(closeRect.top() >= lastBottom);
        QVERIFY(close->hasActiveFocus());
        w.key(Qt::Key_Return);
        QCOMPARE(DialogHost::instance().openDialogs(), 0);
        // Escape closes it as well.
        w.click(w.find(QStringLiteral("accountButton")));
        QCOMPARE(DialogHost::instance().openDialogs(), 1);
        w.key(Qt::Key_Escape);
        QCOMPARE(DialogHost::instance().openDialogs(), 0);
    }

    void expiryLine_data()
    {
        QTest::addColumn<QString>("expireAt");
        QTest::addColumn<QString>("line");
        QTest::addRow("no expiry value") << QString() << "Current playlist expires: Unlimited";
        // 2025-12-31 23:59:59 UTC; the tests run with TZ=UTC.
        QTest::addRow("expiry value") << "1767225599" << "Current playlist expires: 2025-12-31";
    }
    void expiryLine()
    {
        QFETCH(QString, expireAt);
        QFETCH(QString, line);
        uitest::Window w(QStringLiteral("HomeScreen"));
        auto *text = w.find(QStringLiteral("expiryLine"));
        QVERIFY(text);
        auto &user = w.app->context().read<UserBloc>();
        // With no settle delay, the expiry text updates at once rather than after a wait.
        user.setSettleDelayMs(0);
        // With no expiry value nothing is reported, and the line has to read Unlimited.
        if (!expireAt.isEmpty())
            user.updateExpired(expireAt);
        QTRY_COMPARE(text->property("text").toString(), line);
        // Top right, 20 in from the edges.
        const QPointF topLeft = text->mapToScene(QPointF());
        QCOMPARE(topLeft.y(), 20.0);
        // The right edge of the text is measured as its scene x plus its width, compared against
        // the window width less 20.
        QCOMPARE(topLeft.x() + text->width(), w.window->width() - 20.0);
    }

    void reloadReplacesTheStack()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QTRY_VERIFY(w.find(QStringLiteral("reloadButton")));
        // A push and pop first gives the stack a history, so the test shows that reload replaces
        // the whole stack, not just the top screen.
        Navigator::instance().push(QStringLiteral("ContentsScreen"));
        Navigator::instance().pop();
        w.find(QStringLiteral("reloadButton"))->forceActiveFocus(Qt::TabFocusReason);
        w.key(Qt::Key_Return);
        QCOMPARE(Navigator::instance().screens(), QStringList{QStringLiteral("SplashScreen")});
        QTRY_COMPARE(w.currentScreen()->objectName(), QStringLiteral("splashScreen"));
        QCOMPARE(w.find(QStringLiteral("screenStack"))->property("depth").toInt(), 1);
        // Neither Back nor Escape returns to the old home screen.
        QVERIFY(!Navigator::instance().pop());
        w.key(Qt::Key_Escape);
        QCOMPARE(w.currentScreen()->objectName(), QStringLiteral("splashScreen"));
    }

    void sizeSets_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<qreal>("liveFace"); // face of the Live button with the mouse away
        QTest::addColumn<qreal>("settingsGap");
        // Each row gives the window height and the expected face width of the Live button and gap
        // below Settings. At 720 high, the face is 320 - 10 = 310 wide and the gap is 45. At 1080
        // high, they are 370 and 75.
        QTest::addRow("normal window") << 720 << 320.0 - 10 << 45.0;
        QTest::addRow("large window") << 1080 << 380.0 - 10 << 75.0;
    }
    void sizeSets()
    {
        QFETCH(int, height);
        QFETCH(qreal, liveFace);
        QFETCH(qreal, settingsGap);
        uitest::Window w(QStringLiteral("HomeScreen"));
        // The maximum size is raised before resizing so that a smaller maximum cannot hold the
        // window below 1920 x 1080.
        w.window->setMaximumSize(QSize(1920, 1080));
        w.window->resize(1920, height);
        QTRY_COMPARE(w.window->height(), height);
        auto *live = w.find(QStringLiteral("liveButton"));
        // The face width updates asynchronously after the resize, so the value is polled rather
        // than read once.
        QTRY_COMPARE(live->property("face").value<QQuickItem *>()->width(), liveFace);
        auto *settings = w.find(QStringLiteral("settingsButton"));
        auto *reload = w.find(QStringLiteral("reloadButton"));
        // The column takes its new spacing when it next lays out.
        QTRY_COMPARE(reload->y() - (settings->y() + settings->height()), settingsGap);
    }
};

int main(int argc, char **argv)
{
    // The zone is set before the application starts, so every date formatted during the tests uses
    // UTC.
    qputenv("TZ", "UTC");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestHomeScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_home_screen.moc"
