// Notices, framed dialogs, the yes/no question and the busy indicator, shown
// by the dialog layer of the real window.

#include <QQmlComponent>
#include <QQmlEngine>

#include <QElapsedTimer>

#include "shared/utils/notices.h"
#include "ui_fixture.h"

class TestDialogs : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        uitest::setUpProcess(m_dir);
    }

    // Each row gives the notice width and bottom offset, with -1 meaning the default, and the
    // expected side margin and gap to the lower edge. The two side margins are compared against
    // one value, so the notice must be centred. In a 1280-wide window, width 500 leaves (1280 -
    // 500) / 2 = 390. The default leaves 490, the same as an explicit 300. The default bottom
    // offset is 330.
    void noticePlacement_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<qreal>("margin");     // left and right
        QTest::addColumn<qreal>("lowerEdge");  // distance above the window's lower edge
        QTest::addRow("width 500") << 500.0 << -1.0 << 390.0 << 330.0;
        QTest::addRow("default width") << -1.0 << -1.0 << 490.0 << 330.0;
        QTest::addRow("bottom 50") << -1.0 << 50.0 << 490.0 << 50.0;
        QTest::addRow("bottom 0") << 300.0 << 0.0 << 490.0 << 0.0;
    }
    void noticePlacement()
    {
        QFETCH(double, width);
        QFETCH(double, bottom);
        QFETCH(qreal, margin);
        QFETCH(qreal, lowerEdge);
        uitest::Window w(QStringLiteral("SplashScreen"));
        DialogHost::instance().showToast(QStringLiteral("Copied MAC address"), width, bottom);
        auto *toast = w.find(QStringLiteral("toast"));
        QVERIFY(toast);
        QVERIFY(toast->isVisible());
        // The item's own rectangle is mapped into scene coordinates, so the margins are measured
        // against the window rather than the notice's parent.
        const QRectF r = toast->mapRectToScene(QRectF(0, 0, toast->width(), toast->height()));
        QCOMPARE(r.left(), margin);
        QCOMPARE(w.window->width() - r.right(), margin);
        QCOMPARE(w.window->height() - r.bottom(), lowerEdge);
        // A notice does not take the keyboard from the screen.
        QCOMPARE(DialogHost::instance().openDialogs(), 0);
    }

    // Three notices are queued at once and must each be shown in turn, in the order given.
    void noticesQueueOneAfterAnother()
    {
        uitest::Window w(QStringLiteral("SplashScreen"));
        auto *toast = w.find(QStringLiteral("toast"));
        QStringList shown;
        // Records the text each time the notice becomes visible, which catches the first notice
        // and any that follows a hide.
        QObject::connect(toast, &QQuickItem::visibleChanged, this, [&] {
            if (toast->isVisible())
                shown << toast->property("text").toString();
        });
        // The string-based connection also records a text change while the notice stays visible,
        // which the visibility handler alone would miss. recordToast reads m_toast and m_texts, so
        // both are set right after this.
        QMetaObject::Connection textChanges = connect(
            toast, SIGNAL(textChanged()), this, SLOT(recordToast()));
        m_toast = toast;
        m_texts = &shown;
        for (const char *text : {"first", "second", "third"})
            DialogHost::instance().showToast(QString::fromLatin1(text));
        // Queueing does not replace the notice on screen; the first text stays until its time runs
        // out.
        QCOMPARE(toast->property("text").toString(), QStringLiteral("first"));
        QTRY_VERIFY_WITH_TIMEOUT(!toast->isVisible(), 10000);
        // Both handlers can record the same notice, once on becoming visible and once on its text
        // change, so repeats are dropped before the order is checked.
        shown.removeDuplicates();
        QCOMPARE(shown, (QStringList{QStringLiteral("first"), QStringLiteral("second"),
                                     QStringLiteral("third")}));
        // Cutting the connection and clearing m_texts stops recordToast from writing through a
        // pointer to the local list after this test returns.
        disconnect(textChanges);
        m_texts = nullptr;
    }
    // A notice the user must read (a damaged store set aside) stays at least
    // five seconds, unless it is clicked away; the next notice then follows.
    void lastingNotice_data()
    {
        QTest::addColumn<bool>("clicked");
        QTest::addRow("left alone") << false;
        QTest::addRow("clicked away") << true;
    }
    void lastingNotice()
    {
        QFETCH(bool, clicked);
        uitest::Window w(QStringLiteral("SplashScreen"));
        auto *toast = w.find(QStringLiteral("toast"));
        // The lasting notice is queued before "next", so "next" has to wait behind it.
        Notices::instance().toast(QStringLiteral("The settings file was damaged."), 520, Notices::kLastingMs);
        DialogHost::instance().showToast(QStringLiteral("next"));
        // Timing starts while the lasting notice is on screen, so the elapsed time covers its
        // whole stay.
        QElapsedTimer shown;
        shown.start();
        QCOMPARE(toast->property("text").toString(), QStringLiteral("The settings file was damaged."));
        QVERIFY(toast->isVisible());
        if (clicked)
            w.click(toast);
        // The switch to "next" marks the end of the lasting notice. Without a click the stay must
        // reach 5000 ms; a click must end it sooner.
        QTRY_COMPARE_WITH_TIMEOUT(toast->property("text").toString(), QStringLiteral("next"), 10000);
        if (clicked)
            QVERIFY2(shown.elapsed() < 5000, "a click did not take the notice away");
        else
            QVERIFY2(shown.elapsed() >= 5000, qPrintable(QString::number(shown.elapsed())));
        // The queue then empties and the notice hides, leaving nothing showing for the next test.
        QTRY_VERIFY_WITH_TIMEOUT(!toast->isVisible(), 10000);
    }

    void yesNoAnswers_data()
    {
        // `how`: a button to click, "escape", "outside", or "keys" (the key column).
        QTest::addColumn<QString>("how");
        // Key codes are sent in order; this column is used only when `how` is "keys".
        QTest::addColumn<QList<int>>("keys");
        // When set, YES is passed as the safe answer and takes the first focus; otherwise NO does.
        QTest::addColumn<bool>("yesIsSafe");
        QTest::addColumn<bool>("yes");
        const QList<int> none;
        QTest::addRow("YES clicked") << "yesButton" << none << false << true;
        QTest::addRow("NO clicked") << "noButton" << none << false << false;
        QTest::addRow("Escape") << "escape" << none << false << false;
        QTest::addRow("click outside") << "outside" << none << false << false;
        // The rows trace focus between the two buttons. With NO first, Left or Tab moves to YES,
        // and Right returns to NO. In "Left stops at YES, Tab wraps", the second Left stays on
        // YES, Tab goes to NO, and the next Tab wraps back to YES, so Enter answers yes.
        QTest::addRow("Enter presses NO, focused first")
            << "keys" << QList<int>{Qt::Key_Return} << false << false;
        QTest::addRow("Left then Enter") << "keys" << QList<int>{Qt::Key_Left, Qt::Key_Return} << false << true;
        QTest::addRow("Tab then Enter") << "keys" << QList<int>{Qt::Key_Tab, Qt::Key_Return} << false << true;
        QTest::addRow("Space on YES") << "keys" << QList<int>{Qt::Key_Left, Qt::Key_Space} << false << true;
        QTest::addRow("Left, Right, Enter")
            << "keys" << QList<int>{Qt::Key_Left, Qt::Key_Right, Qt::Key_Return} << false << false;
        QTest::addRow("Left stops at YES, Tab wraps")
            << "keys" << QList<int>{Qt::Key_Left, Qt::Key_Left, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}
            << false << true;
        QTest::addRow("Escape after moving to YES")
            << "keys" << QList<int>{Qt::Key_Left, Qt::Key_Escape} << false << false;
        QTest::addRow("YES safe: Enter presses YES")
            << "keys" << QList<int>{Qt::Key_Return} << true << true;
        QTest::addRow("YES safe: Right then Enter")
            << "keys" << QList<int>{Qt::Key_Right, Qt::Key_Return} << true << false;
    }
    void yesNoAnswers()
    {
        QFETCH(QString, how);
        QFETCH(QList<int>, keys);
        QFETCH(bool, yesIsSafe);
        QFETCH(bool, yes);
        uitest::Window w(QStringLiteral("SplashScreen"));
        // openAtYes keeps -1 unless the YES action runs, so the final check can only pass if the
        // action actually ran.
        int yesCalls = 0, noCalls = 0, openAtYes = -1;
        DialogHost::instance().showYesNoAlertDialog(
            QStringLiteral("Delete Playlist"), QStringLiteral("Click Yes to delete the playlist."),
            [&] {
                ++yesCalls;
                openAtYes = DialogHost::instance().openDialogs();
            },
            [&] { ++noCalls; },
            yesIsSafe ? DialogHost::SafeAnswer::Yes : DialogHost::SafeAnswer::No);
        QCOMPARE(DialogHost::instance().openDialogs(), 1);
        auto *box = w.find(QStringLiteral("dialogBox"));
        QCOMPARE(box->size(), QSizeF(600, 220));
        // The focus starts on the answer that loses nothing, and it is drawn.
        QTRY_COMPARE(w.focusedName(), yesIsSafe ? QStringLiteral("yesButton") : QStringLiteral("noButton"));
        if (how == QLatin1String("escape"))
            w.key(Qt::Key_Escape);
        else if (how == QLatin1String("outside"))
            QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 700));
        else if (how == QLatin1String("keys"))
            for (int key : keys)
                w.key(key);
        else
            w.click(w.find(how));
        // Every way of answering closes the question and runs exactly one of the two actions.
        QCOMPARE(DialogHost::instance().openDialogs(), 0);
        QCOMPARE(yesCalls, yes ? 1 : 0);
        QCOMPARE(noCalls, yes ? 0 : 1);
        if (yes)
            QCOMPARE(openAtYes, 0); // closed before the action ran
    }

    void framedDialog()
    {
        uitest::Window w(QStringLiteral("SplashScreen"));
        QQmlComponent content(&w.app->engine());
        // A minimal QML item is built inline. Its `dialog` property receives the frame that hosts
        // it, and `note` receives a value from contentProps.
        content.setData("import QtQuick\nItem { objectName: 'content'; property var dialog\n"
                        " property string note\n}\n",
                        QUrl());
        QVERIFY2(content.isReady(), qPrintable(content.errorString()));
        DialogHost::instance().showAlertDialog(QVariantMap{
            {QStringLiteral("title"), QStringLiteral("Change Layout")},
            {QStringLiteral("width"), 400},
            {QStringLiteral("height"), 250},
            {QStringLiteral("content"), QVariant::fromValue<QObject *>(&content)},
            {QStringLiteral("contentProps"), QVariantMap{{QStringLiteral("note"), QStringLiteral("n")}}},
        });
        QCOMPARE(DialogHost::instance().openDialogs(), 1);
        auto *box = w.find(QStringLiteral("dialogBox"));
        QCOMPARE(box->size(), QSizeF(400, 250));
        auto *item = w.find(QStringLiteral("content"));
        QVERIFY(item);
        QCOMPARE(item->property("note").toString(), QStringLiteral("n"));
        // Default padding 15/30/15/20 under the 55-high title bar and a gap of 10.
        const QPointF at = item->mapToItem(box, QPointF());
        // Working from these numbers, the content sits 15 in from the left and 55 + 10 + 30 = 95
        // down. Its size loses 15 + 15 = 30 across and 55 + 10 + 30 + 20 = 115 down. So the
        // padding runs left 15, top 30, right 15, bottom 20.
        QCOMPARE(at, QPointF(15, 55 + 10 + 30));
        QCOMPARE(item->size(), QSizeF(400 - 30, 250 - 55 - 10 - 50));
        // The content closes its dialog itself.
        QObject *frame = item->property("dialog").value<QObject *>();
        QVERIFY(frame);
        // Closing through the frame object must also drop the host's open-dialog count, so a
        // content item can dismiss itself.
        QMetaObject::invokeMethod(frame, "close");
        QCOMPARE(DialogHost::instance().openDialogs(), 0);
        // A click inside the box does not close it; Escape does.
        DialogHost::instance().showAlertDialog(QStringLiteral("Title"), QStringLiteral("Message"));
        box = w.find(QStringLiteral("dialogBox"));
        // (20, 20) in box coordinates lies inside the box, so this click must leave the dialog
        // open.
        QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier,
                          box->mapToScene(QPointF(20, 20)).toPoint());
        QCOMPARE(DialogHost::instance().openDialogs(), 1);
        w.key(Qt::Key_Escape);
        QCOMPARE(DialogHost::instance().openDialogs(), 0);
    }

    void busyIndicator()
    {
        uitest::Window w(QStringLiteral("SplashScreen"));
        auto &host = DialogHost::instance();
        // The busy indicator counts as an open dialog while it shows.
        host.showProgressing(true);
        QCOMPARE(host.openDialogs(), 1);
        QVERIFY(w.find(QStringLiteral("busyLayer")));
        host.showProgressing(false);
        QCOMPARE(host.openDialogs(), 0);
        // Closed by a click outside: the flag drops, the caller's later close is harmless.
        host.showProgressing(true);
        // (10, 10) is outside the indicator's own content, so the click dismisses it. The host
        // must then report that it is no longer progressing, or later calls would think it still
        // shows.
        QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(host.openDialogs(), 0);
        QCOMPARE(host.progressing(), false);
        // Hiding an indicator that is already gone, and closing with no dialog open, must both
        // leave the count at zero rather than making it negative.
        host.showProgressing(false);
        host.closeDialog();
        QCOMPARE(host.openDialogs(), 0);
    }

    void keysStayInTheDialog()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        QTRY_COMPARE(w.focusedName(), QStringLiteral("liveButton"));
        // The same checks run twice, once closing with Escape and once with Enter on the focused
        // OK button.
        for (const int closeKey : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
            DialogHost::instance().showAlertDialog(QStringLiteral("Title"), QStringLiteral("Message"));
            QTRY_COMPARE(w.focusedName(), QStringLiteral("messageOkButton"));
            // Arrow keys must not reach the home screen behind the message. The screen stack and
            // dialog count stay the same, and focus stays on OK.
            w.key(Qt::Key_Right);
            w.key(Qt::Key_Down);
            QCOMPARE(Navigator::instance().screens(), QStringList{QStringLiteral("HomeScreen")});
            QCOMPARE(DialogHost::instance().openDialogs(), 1);
            // Escape closes the message, and so does Enter on its OK.
            w.key(closeKey);
            QCOMPARE(DialogHost::instance().openDialogs(), 0);
            // Focus returns to where it was.
            QCOMPARE(w.focusedName(), QStringLiteral("liveButton"));
        }
    }

public slots:
    void recordToast()
    {
        // Does nothing once m_texts is cleared, and skips text changes while the notice is hidden.
        if (m_texts && m_toast->isVisible())
            *m_texts << m_toast->property("text").toString();
    }

private:
    QQuickItem *m_toast = nullptr;
    QStringList *m_texts = nullptr;
};

int main(int argc, char **argv)
{
    // The graphics API has to be chosen before the application and any window are created.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogs.moc"
