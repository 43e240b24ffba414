// The shared controls on their own: sizes, hover, which keys press what, the
// copy line, the after-first-layout hook and the large-window test.

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "shared/navigation/dialog_host.h"
#include "ui_fixture.h"

namespace {

using uitest::findItem;

// A window holding one control built from `body`, with the id `c`.
struct Harness {
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    QQuickItem *control = nullptr;

    // Builds a Window of the given size (800 by 600 unless told otherwise) around `body`, with a
    // `clicks` counter that test bodies raise from their handlers and `Ui.windowHeight` bound to
    // the window height; for 1280 by 721 the text reads "width: 1280; height: 721". window and
    // control point into objects the engine owns, so they live only as long as this Harness.
    explicit Harness(const QByteArray &body, int width = 800, int height = 600)
    {
        // Adds the resource root as an import path so that `import Vantiro` in the generated text
        // can be resolved.
        engine.addImportPath(QStringLiteral("qrc:/"));
        const QByteArray qml = "import QtQuick\nimport Vantiro\nWindow {\n width: "
            + QByteArray::number(width) + "; height: " + QByteArray::number(height)
            + "; visible: true\n property int clicks: 0\n"
            + " Component.onCompleted: Ui.windowHeight = Qt.binding(() => height)\n"
            + " Item { anchors.fill: parent\n"
            + body + "\n }\n}\n";
        engine.loadData(qml);
        // When the text fails to load there is no root object; returning here leaves window and
        // control null, so each test's QVERIFY(h.control) fails instead of dereferencing null.
        if (engine.rootObjects().isEmpty())
            return;
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        // Looks under the content item for the control the body named 'c'.
        control = findItem(window->contentItem(), QStringLiteral("c"));
        (void)QTest::qWaitForWindowExposed(window);
    }
    // Reads the control's `face` property, the inner part whose size changes on hover in the size
    // tests.
    QQuickItem *face() const { return control->property("face").value<QQuickItem *>(); }
    int clicks() const { return window->property("clicks").toInt(); }
    QPoint centre(QQuickItem *item) const
    {
        // Maps the item's middle to scene coordinates, which are the window coordinates QTest
        // mouse calls take; toPoint rounds the fractions.
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
};

} // namespace

class TestControls : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the button size and hover inset; the last row checks that an inset of 0
    // leaves the face at full size all the time.
    void iconBtnSizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("inset");
        QTest::addRow("250x70 inset 10") << 250 << 70 << 10;
        QTest::addRow("225x150 inset 10") << 225 << 150 << 10;
        QTest::addRow("no inset") << 200 << 80 << 0;
    }
    // Worked for 250x70 inset 10: the control stays 260x80, the face is 240x60 at rest, 260x80
    // while hovered and 240x60 again once the pointer leaves.
    void iconBtnSizes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, inset);
        Harness h(QStringLiteral("IconBtn { objectName: 'c'; x: 100; y: 100; icon: 'setting.png'; "
                                 "label: 'Settings'; buttonWidth: %1; buttonHeight: %2; "
                                 "hoverInset: %3 }")
                      .arg(width).arg(height).arg(inset).toUtf8());
        QVERIFY(h.control);
        // It occupies the size plus the inset, whether hovered or not.
        QCOMPARE(h.control->size(), QSizeF(width + inset, height + inset));
        QCOMPARE(h.face()->size(), QSizeF(width + inset - 2 * inset, height + inset - 2 * inset));
        QTest::mouseMove(h.window, h.centre(h.control));
        QTRY_COMPARE(h.face()->size(), QSizeF(width + inset, height + inset));
        QCOMPARE(h.control->size(), QSizeF(width + inset, height + inset));
        // The control sits at x 100, y 100, so (5, 5) is outside it and ends the hover.
        QTest::mouseMove(h.window, QPoint(5, 5));
        QTRY_COMPARE(h.face()->size(), QSizeF(width - inset, height - inset));
    }

    // Each row names a QML snippet whose click handler raises `clicks`, a key, and how many clicks
    // that key must give.
    void whichKeysPress_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("clicks");
        const QString icon = QStringLiteral("IconBtn { objectName: 'c'; label: 'A'; onClicked: clicks++ }");
        const QString normal = QStringLiteral("NormalBtn { objectName: 'c'; label: 'A'; onClicked: clicks++ }");
        const QString text = QStringLiteral("TextBtn { objectName: 'c'; label: 'A'; onClicked: clicks++ }");
        const QString back = QStringLiteral("BackBtn { objectName: 'c'; onClicked: clicks++ }");
        const QString check = QStringLiteral("CheckItem { objectName: 'c'; title: 'A'; width: 300; onTap: clicks++ }");
        QTest::addRow("IconBtn Enter") << icon << int(Qt::Key_Return) << 1;
        QTest::addRow("IconBtn keypad Enter") << icon << int(Qt::Key_Enter) << 1;
        QTest::addRow("IconBtn Space") << icon << int(Qt::Key_Space) << 1;
        QTest::addRow("IconBtn other key") << icon << int(Qt::Key_A) << 0;
        // NormalBtn rows expect 0: Enter and Space must not press it.
        QTest::addRow("NormalBtn Enter") << normal << int(Qt::Key_Return) << 0;
        QTest::addRow("NormalBtn Space") << normal << int(Qt::Key_Space) << 0;
        QTest::addRow("TextBtn Enter") << text << int(Qt::Key_Return) << 1;
        QTest::addRow("BackBtn Space") << back << int(Qt::Key_Space) << 1;
        QTest::addRow("CheckItem Enter") << check << int(Qt::Key_Return) << 1;
    }
    void whichKeysPress()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, clicks);
        Harness h(control.toUtf8());
        QVERIFY(h.control);
        // The control needs active focus before keyClick, since the key goes to the focused item.
        h.control->forceActiveFocus();
        QTest::keyClick(h.window, Qt::Key(key));
        QCOMPARE(h.clicks(), clicks);
        // Every one of them is pressed by a click.
        QTest::mouseClick(h.window, Qt::LeftButton, Qt::NoModifier, h.centre(h.control));
        QCOMPARE(h.clicks(), clicks + 1);
    }

    // Focus starts on the first button; one Tab must land on 't', past the NormalBtn 'n' between
    // them.
    void keyboardButtonsTakeFocusOnTab()
    {
        Harness h("Row { IconBtn { objectName: 'c'; label: 'A' } NormalBtn { objectName: 'n'; label: 'B' }"
                  " TextBtn { objectName: 't'; label: 'C' } }");
        QVERIFY(h.control);
        h.control->forceActiveFocus();
        QTest::keyClick(h.window, Qt::Key_Tab);
        // The NormalBtn is skipped: it is a mouse button.
        QCOMPARE(h.window->activeFocusItem()->objectName(), QStringLiteral("t"));
    }

    void normalBtnSize()
    {
        Harness h("NormalBtn { objectName: 'c'; label: 'YES'; buttonWidth: 150; buttonHeight: 40 }");
        QVERIFY(h.control);
        // 150x40 plus a 10 pixel hover inset gives a 160x50 control whose face fills it only on
        // hover.
        QCOMPARE(h.control->size(), QSizeF(160, 50));
        QCOMPARE(h.face()->size(), QSizeF(150, 40));
        QTest::mouseMove(h.window, h.centre(h.control));
        QTRY_COMPARE(h.face()->size(), QSizeF(160, 50));
    }

    void textBtnLook()
    {
        // With `current` true the label is amber and 18 pixels; hover raises it to 20, and
        // clearing `current` turns it white.
        Harness h("TextBtn { objectName: 'c'; label: 'Live'; current: true }");
        QVERIFY(h.control);
        auto *label = findItem(h.control, QStringLiteral("label"));
        QCOMPARE(h.control->width(), 110.0);
        QCOMPARE(label->property("color").value<QColor>(), QColor("#ffc107"));
        QCOMPARE(label->property("font").value<QFont>().pixelSize(), 18);
        QTest::mouseMove(h.window, h.centre(h.control));
        QTRY_COMPARE(label->property("font").value<QFont>().pixelSize(), 20);
        h.control->setProperty("current", false);
        QCOMPARE(label->property("color").value<QColor>(), QColor(Qt::white));
    }

    void inputLeavesOnEnterAndReportsChanges()
    {
        // onTextEdited writes the text length into `clicks`, so after "abc" it must be 3.
        Harness h("Column { NormalInputWidget { objectName: 'c'; width: 300; label: 'Name'; hint: 'name';"
                  " onTextEdited: (t) => clicks = t.length } }");
        QVERIFY(h.control);
        auto *input = h.control->property("input").value<QQuickItem *>();
        QTest::mouseClick(h.window, Qt::LeftButton, Qt::NoModifier, h.centre(input));
        QVERIFY(input->hasActiveFocus());
        for (char ch : {'a', 'b', 'c'})
            QTest::keyClick(h.window, ch);
        QCOMPARE(h.control->property("text").toString(), QStringLiteral("abc"));
        QCOMPARE(h.clicks(), 3);
        // Return takes focus out of the field, which is why the 'd' typed afterwards leaves the
        // text as "abc".
        QTest::keyClick(h.window, Qt::Key_Return);
        QVERIFY(!input->hasActiveFocus());
        QTest::keyClick(h.window, 'd');
        QCOMPARE(h.control->property("text").toString(), QStringLiteral("abc"));
        // The invalid mark is a red border on the box.
        auto *box = findItem(h.control, QStringLiteral("box"));
        // Border width 0 means no invalid mark; setting `invalid` must make it 1.
        QCOMPARE(box->property("border").value<QObject *>()->property("width").toReal(), 0.0);
        h.control->setProperty("invalid", true);
        QCOMPARE(box->property("border").value<QObject *>()->property("width").toReal(), 1.0);
    }

    // An empty notice text must send no toast; a non-empty one sends exactly one carrying that
    // text.
    void copyLine_data()
    {
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("notices");
        QTest::addRow("with a notice") << "Copied MAC address" << 1;
        QTest::addRow("without a notice") << "" << 0;
    }
    void copyLine()
    {
        QFETCH(QString, notice);
        QFETCH(int, notices);
        Harness h(QStringLiteral("CopyTextWidget { objectName: 'c'; text: '00:1a:79:4c:be:12'; "
                                 "noticeText: '%1'; spaceWidth: 30 }").arg(notice).toUtf8());
        QVERIFY(h.control);
        // Clearing the clipboard first means the comparison below can only pass if this Space
        // press copied the text.
        QGuiApplication::clipboard()->clear();
        QSignalSpy toasts(&DialogHost::instance(), &DialogHost::toastRequested);
        auto *copy = h.control->property("copyButton").value<QQuickItem *>();
        copy->forceActiveFocus();
        QTest::keyClick(h.window, Qt::Key_Space);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("00:1a:79:4c:be:12"));
        QCOMPARE(toasts.count(), notices);
        // Only checked when a toast is expected; first().first() is the first argument of the
        // first emission.
        if (notices)
            QCOMPARE(toasts.first().first().toString(), notice);
    }

    void afterFirstLayoutRunsOnce()
    {
        // The Rectangle's width follows `rebuilds`, so each change below forces a new layout and
        // frame, and the mixin's callback must still count only the first.
        Harness h("Item { objectName: 'c'; property int runs: 0; property real seenWidth: -1;"
                  " width: 200; height: 100; property int rebuilds: 0;"
                  " Rectangle { width: parent.width + parent.rebuilds; height: 10; color: 'red' }"
                  " AfterLayoutMixin { onAfterFirstLayout: { parent.runs++; parent.seenWidth = parent.width } } }");
        QVERIFY(h.control);
        QTRY_COMPARE(h.control->property("runs").toInt(), 1);
        QCOMPARE(h.control->property("seenWidth").toReal(), 200.0);
        // Each pass waits for a swapped frame, so three real frames go by after the first layout.
        for (int i = 1; i <= 3; ++i) {
            QSignalSpy frames(h.window, &QQuickWindow::frameSwapped);
            h.control->setProperty("rebuilds", i);
            QVERIFY(frames.wait(2000));
        }
        // Gives queued calls time to arrive before `runs` is read.
        QTest::qWait(50);
        QCOMPARE(h.control->property("runs").toInt(), 1);
    }

    void afterFirstLayoutSkipsWhatClosedMeanwhile()
    {
        // Closed between its first frame and the call: a dialog must not take
        // the keyboard from the screen under it then. The item hides itself
        // the moment the mixin has seen its first frame.
        Harness h("Loader { id: l; objectName: 'c'; active: false; property int runs: 0;"
                  " sourceComponent: Item { width: 200; height: 100;"
                  " AfterLayoutMixin { onDoneChanged: if (done) parent.visible = false;"
                  " onAfterFirstLayout: l.runs++ } } }");
        QVERIFY(h.control);
        h.control->setProperty("active", true);
        auto *item = h.control->property("item").value<QQuickItem *>();
        QVERIFY(item);
        // The item hides itself as soon as the mixin reports `done`, before the after-first-layout
        // call is made.
        QTRY_VERIFY(!item->isVisible());
        // Frames and events enough for the call to have come round.
        QSignalSpy more(h.window, &QQuickWindow::frameSwapped);
        // Nothing else changes here, so update() is what asks for the frame that `more` waits for.
        h.window->update();
        QVERIFY(more.wait(2000));
        QCOMPARE(h.control->property("runs").toInt(), 0);
    }

    // 720 is the boundary: a window counts as large only from 721 pixels high.
    void isFullScreen_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("large");
        QTest::addRow("720") << 720 << false;
        QTest::addRow("721") << 721 << true;
        QTest::addRow("1080") << 1080 << true;
    }
    void isFullScreen()
    {
        QFETCH(int, height);
        QFETCH(bool, large);
        // Ui.isFullScreen follows the window height through the binding the Harness sets up.
        Harness h("Item { objectName: 'c'; property bool large: Ui.isFullScreen }", 1280, height);
        QVERIFY(h.control);
        // Waits until the window reports the requested height before reading the flag.
        QTRY_COMPARE(h.window->height(), height);
        QCOMPARE(h.control->property("large").toBool(), large);
    }

    void checkItemLook()
    {
        Harness h("CheckItem { objectName: 'c'; title: 'English'; checked: true; width: 300;"
                  " checkedBorderColor: '#ffc107' }");
        QCOMPARE(h.control->height(), 50.0);
        auto *box = findItem(h.control, QStringLiteral("checkBox"));
        // A checked box is filled blue; unchecked, its colour must be fully transparent.
        QCOMPARE(box->property("color").value<QColor>(), QColor("#2196f3"));
        h.control->setProperty("checked", false);
        QCOMPARE(box->property("color").value<QColor>().alpha(), 0);
    }
};

// A hand-written main rather than QTEST_MAIN, so the graphics API can be chosen before
// QGuiApplication and any window exist, as Qt requires.
int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestControls test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_controls.moc"
