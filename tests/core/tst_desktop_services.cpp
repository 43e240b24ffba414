/*
 * Checks the desktop helpers: SystemUrlOpener::isWebAddress decides which addresses count as web
 * pages, DesktopActions::openUrl must refuse the rest, and copyText must put text on the system
 * clipboard.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "platform/desktop_services.h"

// Only refusals are exercised for addresses: an accepted one would start the
// user's browser.
class TestDesktopServices : public QObject {
    Q_OBJECT

private slots:
    void webAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("https watch page") << "https://www.example.com/watch?v=abc123" << true;
        QTest::addRow("http with port") << "http://panel.example.net:8080/manage" << true;
        QTest::addRow("upper-case scheme") << "HTTPS://example.com/" << true;
        QTest::addRow("file") << "file:///etc/passwd" << false;
        QTest::addRow("custom handler") << "steam://run/10" << false;
        QTest::addRow("javascript") << "javascript:alert(1)" << false;
        QTest::addRow("no scheme") << "www.example.com/watch" << false;
        QTest::addRow("no host") << "https:///path" << false;
        QTest::addRow("empty") << "" << false;
    }

    void webAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        // Addresses are parsed in strict mode; only http or https with a host pass, whatever the
        // letter case of the scheme.
        QCOMPARE(SystemUrlOpener::isWebAddress(QUrl(address, QUrl::StrictMode)), accepted);
        if (!accepted) {
            DesktopActions actions;
            QVERIFY(!actions.openUrl(address));
        }
    }

    void copyToClipboard()
    {
        DesktopActions actions;
        const QString text = QStringLiteral("00:1A:79:12:34:56");
        QVERIFY(actions.copyText(text));
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }
};

// QTEST_MAIN supplies the GUI application object that the clipboard needs.
QTEST_MAIN(TestDesktopServices)
#include "tst_desktop_services.moc"
