// The start-up flow as a user meets it in the real window: a device service
// that is down, then back; the splash screen's message, Retry and Exit by
// keyboard; and the home screen saying when the provider login failed or the
// device service is away.

#include <QQmlApplicationEngine>
#include <QRegularExpression>
#include <QSignalSpy>

#include "blocs/playlist/playlist_bloc.h"
#include "blocs/user/user_bloc.h"
#include "blocs/playlist/opening_flow.h"
#include "shared/utils/app_values.h"
#include "support/devserver.h"
#include "ui_fixture.h"
#include "views/splash_screen/splash_flow.h"
#include "views/splash_screen/startup_failure.h"

class TestSplashScreen : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        uitest::setUpProcess(m_dir);
        SplashFlow::setFirstRetryDelayMs(300);
    }

    // The service is down when the player starts: the splash says so, Retry
    // and Exit take the keyboard, and once the service is back the player
    // reaches the home screen by itself.
    void serviceDownThenBack()
    {
        testsupport::DevServer service{{QStringLiteral("--demo")}};
        QVERIFY2(service.start(), qPrintable(service.errorString()));
        service.stop(); // its port is known now and nothing answers there
        appValues().setServiceBaseUrl(service.baseUrl());
        OpeningFlow::setHomeDelayMs(300);
        AppBridge::instance().setTestMode(false);
        uitest::Window w(QStringLiteral("SplashScreen"));
        AppBridge::instance().setTestMode(true);
        QVERIFY(w.window);

        QTRY_VERIFY_WITH_TIMEOUT(w.find(QStringLiteral("failure"))->isVisible(), 20000);
        const QString message = w.find(QStringLiteral("failureMessage"))->property("text").toString();
        QVERIFY2(message.contains(QStringLiteral("cannot be reached")), qPrintable(message));
        QTRY_COMPARE(w.focusedName(), QStringLiteral("retryButton"));
        w.key(Qt::Key_Right);
        QCOMPARE(w.focusedName(), QStringLiteral("exitButton"));
        w.key(Qt::Key_Left);
        QCOMPARE(w.focusedName(), QStringLiteral("retryButton"));
        // Enter on Exit asks the program to end.
        QSignalSpy exits(&AppBridge::instance(), &AppBridge::exitRequested);
        w.key(Qt::Key_Right);
        w.key(Qt::Key_Return);
        QCOMPARE(exits.count(), 1);
        QCOMPARE(Navigator::instance().currentScreen(), QStringLiteral("SplashScreen"));

        // Back: the next automatic try gets through, without a restart.
        QVERIFY2(service.start(), qPrintable(service.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance().currentScreen(), QStringLiteral("HomeScreen"),
                                  60000);
        QTRY_VERIFY(!w.find(QStringLiteral("offlineLine"))->isVisible());
    }

    // The window shown when the data folder cannot be used: the program's
    // look, its reason, and a labelled Exit taken by Enter and by a click.
    void startupFailureWindow_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addRow("Enter") << true;
        QTest::addRow("click") << false;
    }
    void startupFailureWindow()
    {
        QFETCH(bool, byKey);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*(Error|not defined|Unable).*")));
        const auto engine = createStartupFailureWindow(
            QStringLiteral("Vantiro Player Pro cannot use its data folder /d: the disk is full"));
        QCOMPARE(engine->rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        QCOMPARE(window->color(), QColor(QStringLiteral("#130942")));
        auto *message = uitest::findItem(window->contentItem(), QStringLiteral("failureMessage"));
        QVERIFY(message->property("text").toString().endsWith(QStringLiteral("the disk is full")));
        auto *exit = uitest::findItem(window->contentItem(), QStringLiteral("exitButton"));
        QCOMPARE(exit->property("label").toString(), QStringLiteral("Exit"));
        const QRectF area = exit->mapRectToScene(QRectF(0, 0, exit->width(), exit->height()));
        QVERIFY(QRectF(0, 0, window->width(), window->height()).contains(area));
        QTRY_COMPARE(window->activeFocusItem(), exit);

        QSignalSpy quits(engine.get(), &QQmlEngine::quit);
        if (byKey)
            QTest::keyClick(window, Qt::Key_Return);
        else
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, area.center().toPoint());
        QTRY_COMPARE(quits.count(), 1);
    }

    // A failed login is said where the expiry is shown; a device service
    // that is away is said too.
    void homeTellsLoginFailureAndOffline_data()
    {
        QTest::addColumn<int>("problem");
        QTest::addColumn<QString>("line");
        QTest::addRow("login refused") << int(AccountProblem::refused) << "The provider refused the login";
        QTest::addRow("provider down") << int(AccountProblem::unreachable) << "The provider is not reachable";
        QTest::addRow("account expired") << int(AccountProblem::expired) << "The provider account has expired";
        QTest::addRow("a good login") << int(AccountProblem::none) << "Current playlist expires: Unlimited";
    }
    void homeTellsLoginFailureAndOffline()
    {
        QFETCH(int, problem);
        QFETCH(QString, line);
        uitest::Window w(QStringLiteral("HomeScreen"));
        QVERIFY(w.window);
        auto &context = w.app->context();
        context.read<UserBloc>().reportLogin(AccountProblem(problem));
        context.read<PlayListBloc>().setOffline(problem == int(AccountProblem::unreachable));
        QTRY_COMPARE(w.find(QStringLiteral("expiryLine"))->property("text").toString(), line);
        QCOMPARE(w.find(QStringLiteral("offlineLine"))->isVisible(),
                 problem == int(AccountProblem::unreachable));
    }
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestSplashScreen test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_splash_screen.moc"
