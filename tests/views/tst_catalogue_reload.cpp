// Reload on the home screen in the real window, over a real device service and
// provider (the devserver): the start-up runs again and the open playlist's
// catalogue comes from the provider now, whatever the refresh period; when the
// provider cannot be reached the saved copy stays and a notice says so.

#include "blocs/content/content_bloc.h"
#include "shared/utils/app_values.h"
#include "support/devserver.h"
#include "ui_fixture.h"

class TestCatalogueReload : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    testsupport::DevServer m_server{{QStringLiteral("--demo")}};

    ContentBloc &content() { return MyApp::instance()->context().read<ContentBloc>(); }
    qsizetype movies() { return content().state().movies.size(); }
    // Waits for the home screen with a loaded catalogue.
    bool homeWithCatalogue(const uitest::Window &w)
    {
        return QTest::qWaitFor([&] {
            return Navigator::instance().screens() == QStringList{QStringLiteral("HomeScreen")}
                && w.currentScreen() && w.currentScreen()->objectName() == QLatin1String("homeScreen")
                && content().processStatus() == ContentProcessStatus::LOADED;
        }, 30000);
    }
    void pressReload(const uitest::Window &w)
    {
        auto *reload = w.find(QStringLiteral("reloadButton"));
        reload->forceActiveFocus(Qt::TabFocusReason);
        w.key(Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        uitest::setUpProcess(m_dir);
        // The splash screen runs the real start-up flow here.
        AppBridge::instance().setTestMode(false);
        appValues().setServiceBaseUrl(m_server.baseUrl());
        appValues().setDeviceId(QStringLiteral("catalogue-reload"));
    }

    void reloadFetchesTheChangedCatalogue()
    {
        uitest::Window w(QStringLiteral("SplashScreen"));
        QVERIFY(w.window);
        QVERIFY(homeWithCatalogue(w));
        const qsizetype before = movies();
        QVERIFY(before > 0);
        QVERIFY(before != 40);

        // The provider's catalogue changes; the refresh period (a day) has not
        // passed, so only Reload can bring the new one.
        m_server.setExtraArgs({QStringLiteral("--demo"), QStringLiteral("--catalog"), QStringLiteral("generated"),
                               QStringLiteral("--movies"), QStringLiteral("40"), QStringLiteral("--series"),
                               QStringLiteral("5"), QStringLiteral("--channels"), QStringLiteral("7")});
        QVERIFY2(m_server.restart(), qPrintable(m_server.errorString()));

        QSignalSpy toasts(&DialogHost::instance(), &DialogHost::toastRequested);
        pressReload(w);
        QTRY_COMPARE(Navigator::instance().screens(), QStringList{QStringLiteral("SplashScreen")});
        QVERIFY(homeWithCatalogue(w));
        QCOMPARE(movies(), 40);
        QCOMPARE(content().state().channels.size(), 7);
        QVERIFY(!w.find(QStringLiteral("catalogueProgress"))->isVisible());
        for (const QList<QVariant> &toast : toasts)
            QVERIFY2(!toast.first().toString().contains(QLatin1String("could not be refreshed")),
                     qPrintable(toast.first().toString()));

        // The provider is gone: Reload keeps the catalogue it had and says so.
        m_server.stop();
        pressReload(w);
        QVERIFY(homeWithCatalogue(w));
        QCOMPARE(movies(), 40);
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(toasts.cbegin(), toasts.cend(), [](const QList<QVariant> &t) {
            return t.first().toString() == QLatin1String(
                       "The catalogue could not be refreshed from the provider: the saved copy is shown.");
        }), 15000);
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    }
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestCatalogueReload test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_catalogue_reload.moc"
