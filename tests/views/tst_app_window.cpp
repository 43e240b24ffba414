// The window of the application root: title, fixed size, the screen stack
// following the navigator, and screenshots of the splash and home screens
// (saved into the build folder) that must not be blank.

#include <QDir>
#include <QImage>
#include <QSet>

#include "shared/utils/app_values.h"
#include "ui_fixture.h"
#include "views/app/app_bridge.h"
#include "views/app/qr_image_provider.h"
#include "views/app/screen_registry.h"

namespace {

// Distinct colours in a coarse sample of the picture; a blank or single-colour
// window has one or two.
int distinctColours(const QImage &image)
{
    // Every seventh pixel on each axis is sampled, and masking with 0xf0f0f0 drops alpha and the
    // low four bits of each channel, so near-identical shades count as one colour. A 1280×720
    // window gives 183×103 samples.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y) & 0xf0f0f0);
    return int(colours.size());
}

int brightPixels(const QImage &image, const QRect &area)
{
    // Counts samples with a grey level above 200, stepping by two. QRect right and bottom are
    // inclusive, hence the <= bounds: for QRect(300, 120, 680, 460), x runs 300..978 and y
    // 120..578, so 340×230 samples.
    int bright = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            if (qGray(image.pixel(x, y)) > 200)
                ++bright;
    return bright;
}

QString shotPath(const QString &name)
{
    // VANTIRO_BINARY_DIR is joined to the suffix as a string literal, so the folder is fixed at
    // build time. mkpath runs on every call and succeeds when the folder already exists.
    const QString dir = QStringLiteral(VANTIRO_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

} // namespace

class TestAppWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The temporary folder is a member, so it outlives every test in this object.
        uitest::setUpProcess(m_dir);
    }

    void windowTitleAndFixedSize()
    {
        uitest::Window w(QStringLiteral("SplashScreen"));
        QVERIFY(w.window);
        QCOMPARE(w.window->title(), QStringLiteral("Vantiro Player Pro"));
        QCOMPARE(w.window->size(), QSize(1280, 720));
        // Not resizable by the user.
        QCOMPARE(w.window->minimumSize(), QSize(1280, 720));
        QCOMPARE(w.window->maximumSize(), QSize(1280, 720));
        QCOMPARE(w.currentScreen()->objectName(), QStringLiteral("splashScreen"));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("file");
        // accountPanel rows open the account dialog on the home screen before the shot is taken.
        QTest::addColumn<bool>("accountPanel");
        QTest::addRow("splash") << "SplashScreen" << "splash.png" << false;
        QTest::addRow("home") << "HomeScreen" << "home.png" << false;
        QTest::addRow("account panel") << "HomeScreen" << "account.png" << true;
    }
    void screenshots()
    {
        QFETCH(QString, screen);
        QFETCH(QString, file);
        QFETCH(bool, accountPanel);
        uitest::Window w(screen);
        QVERIFY(w.window);
        if (accountPanel) {
            // The MAC address and device key are set before the panel opens so its rows have
            // values; only the MAC is checked among them.
            appValues().setMacAddress(QStringLiteral("00:1a:79:4c:be:12"));
            appValues().setDeviceKey(QStringLiteral("482913"));
            // Polls until the button can be found, then clicks it.
            QTRY_VERIFY(w.find(QStringLiteral("accountButton")));
            w.click(w.find(QStringLiteral("accountButton")));
            QCOMPARE(DialogHost::instance().openDialogs(), 1);
            QStringList values;
            // Rows accountRow0, accountRow1 and so on are read until find returns null; the
            // condition declares row while i counts up.
            for (int i = 0; auto *row = w.find(QStringLiteral("accountRow%1").arg(i)); ++i)
                values << uitest::findItem(row, QStringLiteral("value"))->property("text").toString();
            QVERIFY2(values.contains(appValues().macAddress()), qPrintable(values.join(u',')));
        }
        // Let the pictures load and a few frames pass.
        for (int i = 0; i < 5; ++i)
            w.waitForFrame();
        QTest::qWait(300);
        w.waitForFrame();
        const QImage shot = w.window->grabWindow();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(shotPath(file)));
        QVERIFY2(distinctColours(shot) > 40, "the window looks blank");
        // The logo's white letters in the upper middle of the window (or the
        // panel's white text over the dimmed screen).
        const QRect area = accountPanel ? QRect(300, 120, 680, 460)
                                        : QRect(shot.width() / 4, 0, shot.width() / 2, shot.height() / 2);
        // The home and splash rows check the middle half of the width in the top half: for
        // 1280×720 that is x 320..958 and y 0..358, sampled by two.
        QVERIFY(brightPixels(shot, area) > 200);
    }

    void stackFollowsTheNavigator()
    {
        // Both the QML stack's depth and the navigator's depth are checked, so the two must agree.
        uitest::Window w(QStringLiteral("HomeScreen"));
        auto *stack = w.find(QStringLiteral("screenStack"));
        auto &nav = Navigator::instance();
        // A screen nobody has written yet shows a placeholder that Escape closes.
        nav.push(QStringLiteral("NoSuchScreenYet"));
        // Depth 2 means the home screen plus the placeholder.
        QCOMPARE(stack->property("depth").toInt(), 2);
        w.key(Qt::Key_Escape);
        QCOMPARE(stack->property("depth").toInt(), 1);
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(w.currentScreen()->objectName(), QStringLiteral("homeScreen"));
        nav.push(QStringLiteral("SplashScreen"));
        // replace swaps only the top entry, so Splash becomes Home and the depth stays 2.
        nav.replace(QStringLiteral("HomeScreen"));
        QCOMPARE(stack->property("depth").toInt(), 2);
        // replaceAll leaves a single entry.
        nav.replaceAll(QStringLiteral("SplashScreen"));
        QCOMPARE(stack->property("depth").toInt(), 1);
        QCOMPARE(w.currentScreen()->objectName(), QStringLiteral("splashScreen"));
    }

    void screensAreFoundByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addRow("splash") << "SplashScreen" << "qrc:/Vantiro/views/splash_screen/SplashScreen.qml";
        QTest::addRow("by file name") << "PlaylistNoContentView" << "qrc:/Vantiro/views/widgets/PlaylistNoContentView.qml";
        // An unknown name and a relative path both give an empty URL.
        QTest::addRow("unknown") << "NoSuchScreenYet" << "";
        QTest::addRow("not a name") << "../app/Main" << "";
    }
    void screensAreFoundByName()
    {
        QFETCH(QString, name);
        QFETCH(QString, url);
        QCOMPARE(ScreenRegistry::urlFor(name).toString(), url);
    }

    void registeredScreenWins()
    {
        // A name registered by hand maps to the given file; the shown screen's objectName tells
        // which QML file was loaded.
        ScreenRegistry::registerScreen(QStringLiteral("Elsewhere"),
                                       QUrl(QStringLiteral("qrc:/Vantiro/views/home_screen/HomeScreen.qml")));
        uitest::Window w(QStringLiteral("Elsewhere"));
        QCOMPARE(w.currentScreen()->objectName(), QStringLiteral("homeScreen"));
    }

    // The QR code and the web site link open the device's sign-in with its
    // MAC address filled in, once the device service has given one.
    void webSiteLinkCarriesTheMac_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("link");
        const QString mac = QStringLiteral("02:AB:CD:EF:12:34");
        // Without an address the site stays as it is. With one, mac is added as a query item:
        // after / at the root, and with & when a query already exists. No site gives an empty
        // link.
        QTest::addRow("no address yet") << "http://127.0.0.1:8766" << QString() << "http://127.0.0.1:8766";
        QTest::addRow("site at the root") << "http://127.0.0.1:8766" << mac << "http://127.0.0.1:8766/?mac=" + mac;
        QTest::addRow("site under a path, with a query")
            << "https://example.org/tv?lang=fr" << mac << "https://example.org/tv?lang=fr&mac=" + mac;
        QTest::addRow("no site") << QString() << mac << QString();
    }

    void webSiteLinkCarriesTheMac()
    {
        QFETCH(QString, site);
        QFETCH(QString, mac);
        QFETCH(QString, link);
        AppBridge &app = AppBridge::instance();
        // The shared site and address are restored before the comparison, so a failing QCOMPARE,
        // which returns from the test, leaves nothing changed for later tests.
        const QString siteBefore = app.webSiteUrl();
        const QString macBefore = appValues().macAddress();
        app.setWebSiteUrl(site);
        appValues().setMacAddress(mac);
        app.refresh();
        const QString shown = app.webSiteLink();
        app.setWebSiteUrl(siteBefore);
        appValues().setMacAddress(macBefore);
        app.refresh();
        QCOMPARE(shown, link);
    }

    void qrCodeIsDrawn()
    {
        // The image may come out larger than the 300 asked for, but it must be square.
        const QImage qr = QrImageProvider::render(QStringLiteral("https://example.org/playlists"), 300);
        QVERIFY(!qr.isNull());
        QVERIFY(qr.width() >= 300);
        QCOMPARE(qr.width(), qr.height());
        // A white quiet zone, then the finder patterns at the top corners.
        int d = 0;
        // Walks down the diagonal from the top-left while pixels are pure white; d stops at the
        // first non-white pixel, the corner of the top-left finder pattern.
        while (d < qr.width() / 2 && qGray(qr.pixel(d, d)) == 255)
            ++d;
        QVERIFY(d > 0 && d < qr.width() / 4);
        // The same inset d from the top-right and bottom-left corners must be black, where the
        // other two finder patterns start.
        QCOMPARE(qGray(qr.pixel(qr.width() - 1 - d, d)), 0);
        QCOMPARE(qGray(qr.pixel(d, qr.height() - 1 - d)), 0);
    }
};

int main(int argc, char **argv)
{
    // A hand-written main forces OpenGL before QGuiApplication and any window exist, which a QTEST
    // main macro would not allow.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestAppWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_window.moc"
