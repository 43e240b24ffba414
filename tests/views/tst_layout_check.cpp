// The layout check itself, on small windows made for each fault it must
// find (and the look-alikes it must let pass): without this a check that
// finds nothing would look like a screen without faults.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "layout_check.h"

// Each data row wraps a QML fragment in a window, runs layoutcheck::findings on it and compares
// the result with one expected finding prefix or with none. The engine is a member, so every row's
// component is built on the same engine.
class TestLayoutCheck : public QObject {
    Q_OBJECT
    QQmlEngine m_engine;

private slots:
    // Fault rows sit next to pass rows that differ only in what makes the fault, for example the
    // same 40-wide title with and without elide. This shows the check finds the fault and spares
    // its look-alike.
    void findings_data()
    {
        QTest::addColumn<QByteArray>("body");  // items inside a 400 x 300 window
        QTest::addColumn<QString>("expected"); // start of every finding; "" = none
        QTest::addRow("text wider than its item") << QByteArray(R"(
            Text { width: 40; text: "A long title that cannot fit" })") << "text cut";
        QTest::addRow("elided text passes") << QByteArray(R"(
            Text { width: 40; elide: Text.ElideRight; text: "A long title that cannot fit" })") << "";
        QTest::addRow("lines dropped without elision") << QByteArray(R"(
            Text { width: 60; wrapMode: Text.WordWrap; maximumLineCount: 1; text: "one two three four" })")
            << "text lines dropped";
        QTest::addRow("child outside its clipping parent") << QByteArray(R"(
            Rectangle { width: 100; height: 50; clip: true
                Rectangle { y: 30; width: 100; height: 40 } })") << "outside its clipping parent";
        QTest::addRow("a clip that reveals part on purpose passes") << QByteArray(R"(
            Item { width: 10; height: 30; clip: true; property bool partialReveal: true
                Rectangle { width: 20; height: 30 } })") << "";
        // The list scrolls sideways, so its 120-high entry can never be brought whole into the
        // 100-high view, unlike the vertical rows below that only need scrolling.
        QTest::addRow("entry higher than its view") << QByteArray(R"(
            ListView { width: 300; height: 100; clip: true; orientation: ListView.Horizontal
                model: 1; delegate: Rectangle { width: 90; height: 120 } })") << "larger than its view";
        QTest::addRow("scrolled-off entries pass") << QByteArray(R"(
            ListView { width: 300; height: 100; clip: true; model: 20
                delegate: Rectangle { width: 300; height: 30 } })") << "";
        // cacheBuffer 400 keeps delegates built beyond the view, so row 8, at y = 8 × 30 = 240,
        // exists as an item while lying past the 100-high view; row 1 in the next case spans 30 to
        // 60 and stays inside.
        QTest::addRow("marked item scrolled off") << QByteArray(R"(
            ListView { width: 300; height: 100; clip: true; model: 20; cacheBuffer: 400
                delegate: Rectangle { property bool marked: index === 8; width: 300; height: 30 } })")
            << "marked item not whole on screen";
        QTest::addRow("marked item in view passes") << QByteArray(R"(
            ListView { width: 300; height: 100; clip: true; model: 20
                delegate: Rectangle { property bool marked: index === 1; width: 300; height: 30 } })") << "";
        // x 350 plus width 100 reaches 450, past the 400-wide window.
        QTest::addRow("focused item outside the window") << QByteArray(R"(
            Rectangle { x: 350; width: 100; height: 30; focus: true })") << "focused item not whole on screen";
        // One item takes Tab focus and the other holds a MouseArea; they share x 60 to 100, a part
        // of each.
        QTest::addRow("buttons overlapping in part") << QByteArray(R"(
            Item { width: 100; height: 40; activeFocusOnTab: true }
            Item { x: 60; width: 100; height: 40; MouseArea { anchors.fill: parent } })") << "controls overlap";
        // Here the control lies wholly inside the clickable area, which the check must not count
        // as an overlap.
        QTest::addRow("a control layered inside a clickable area passes") << QByteArray(R"(
            Item { width: 300; height: 200; MouseArea { anchors.fill: parent } }
            Item { x: 10; y: 10; width: 50; height: 30; activeFocusOnTab: true })") << "";
        // Both texts would be cut at width 10, so any finding here means hidden or fully
        // transparent items were checked.
        QTest::addRow("invisible items pass") << QByteArray(R"(
            Text { visible: false; width: 10; text: "Hidden long text" }
            Item { opacity: 0; Text { width: 10; text: "Transparent long text" } })") << "";
    }
    void findings()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nWindow { width: 400; height: 300; visible: true\n" + body + "\n}",
                          QUrl(QStringLiteral("memory:/fixture.qml")));
        QTRY_VERIFY(!component.isLoading()); // the first use loads the imports
        // The window is owned here and destroyed when the row ends, so windows from earlier rows
        // do not remain for later ones.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        QTest::qWait(50); // layouts and focus settle
        const QStringList found = layoutcheck::findings(window);
        if (expected.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        } else {
            QVERIFY(!found.isEmpty());
            // Each finding must start with the expected text, so a fixture that also trips some
            // other fault fails the row.
            for (const QString &finding : found) // that fault only
                QVERIFY2(finding.startsWith(expected), qPrintable(finding));
        }
    }
};

int main(int argc, char **argv)
{
    // The graphics API has to be chosen before any QQuickWindow is created.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestLayoutCheck test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_layout_check.moc"
