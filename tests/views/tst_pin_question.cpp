// The PIN question in the real window: which answers run the guarded action,
// the error line, unlimited tries, and the keyboard path through the dialog.

#include <QQmlComponent>
#include <QQmlEngine>

#include "repositories/util/util_repository.h"
#include "ui_fixture.h"

// Each row replays a list of input steps against the PIN dialog opened through
// Parental.showLockAlert from a small QML object. It then checks how often the guarded action ran,
// whether the dialog stays, its error line, and where the keyboard focus ends.
class TestPinQuestion : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        uitest::setUpProcess(m_dir);
    }

    // Steps: "type:TEXT", "key:Return|Enter|Tab|Down|Space|Escape", "click:OBJECTNAME".
    void answers_data()
    {
        // The right PIN comes from UtilRepository::defaultLockCode, so the rows follow whatever
        // code that returns.
        const QString pin = UtilRepository::defaultLockCode();
        QTest::addColumn<QStringList>("steps");
        // runs is how often the guarded action ran; error is the expected pinError text and is
        // only checked while the dialog stays open.
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("stillOpen");
        QTest::addColumn<QString>("error");
        const QString wrong = QStringLiteral("Please enter the correct PIN");
        QTest::addRow("right PIN, Enter") << QStringList{"type:" + pin, "key:Return"} << 1 << false << "";
        QTest::addRow("right PIN, keypad Enter") << QStringList{"type:" + pin, "key:Enter"} << 1 << false << "";
        QTest::addRow("right PIN, OK clicked") << QStringList{"type:" + pin, "click:okButton"} << 1 << false << "";
        QTest::addRow("right PIN, Tab to OK, Enter") << QStringList{"type:" + pin, "key:Tab", "key:Return"} << 1 << false << "";
        QTest::addRow("right PIN, Down to OK, Space") << QStringList{"type:" + pin, "key:Down", "key:Space"} << 1 << false << "";
        QTest::addRow("wrong PIN") << QStringList{"type:9999", "key:Return"} << 0 << true << wrong;
        QTest::addRow("wrong PIN, OK clicked") << QStringList{"type:12", "click:okButton"} << 0 << true << wrong;
        QTest::addRow("empty, OK") << QStringList{"click:okButton"} << 0 << true << wrong;
        // Two refused tries do not block the third, and the action runs once.
        QTest::addRow("wrong twice, then right") << QStringList{"type:1", "key:Return", "type:22", "key:Return",
                                                                "type:" + pin, "key:Return"} << 1 << false << "";
        QTest::addRow("right PIN, Cancel clicked") << QStringList{"type:" + pin, "click:cancelButton"} << 0 << false << "";
        // The first Tab reaches OK, as the Tab row above shows, and the second reaches Cancel.
        QTest::addRow("Tab twice to Cancel, Enter") << QStringList{"type:" + pin, "key:Tab", "key:Tab", "key:Return"} << 0 << false << "";
        QTest::addRow("Escape") << QStringList{"type:" + pin, "key:Escape"} << 0 << false << "";
        QTest::addRow("more than four characters") << QStringList{"type:" + pin + "1", "key:Return"} << 1 << false << "";
    }
    void answers()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, runs);
        QFETCH(bool, stillOpen);
        QFETCH(QString, error);
        uitest::Window w(QStringLiteral("HomeScreen"));
        QVERIFY(w.window);
        // The focus before the question is recorded here so the end of the test can see it
        // restored.
        QTRY_COMPARE(w.focusedName(), QStringLiteral("liveButton"));

        QQmlComponent asker(&w.app->engine());
        // The callback stores the number of open dialogs at the moment it runs, so openAtRun stays
        // -1 if the action never ran and reads 0 if the dialog had closed first.
        asker.setData("import QtQml\nimport Vantiro\nQtObject {\n property int runs: 0\n"
                      " property int openAtRun: -1\n"
                      " function ask() { Parental.showLockAlert(function() {\n"
                      "   openAtRun = DialogHost.openDialogs; runs++ }) }\n}\n",
                      QUrl());
        QVERIFY2(asker.isReady(), qPrintable(asker.errorString()));
        std::unique_ptr<QObject> screen(asker.create());
        QMetaObject::invokeMethod(screen.get(), "ask");

        // The dialog is counted right after ask() returns, with no waiting.
        QCOMPARE(DialogHost::instance().openDialogs(), 1);
        auto *box = w.find(QStringLiteral("dialogBox"));
        QCOMPARE(box->size(), QSizeF(400, 300));
        QCOMPARE(w.find(QStringLiteral("dialogFrame"))->property("title").toString(),
                 QStringLiteral("PARENT CONTROL"));
        QTRY_COMPARE(w.focusedName(), QStringLiteral("pinField"));

        for (const QString &step : steps) {
            // section from field 1 to the end keeps everything after the first colon, so
            // "type:a:b" gives "a:b".
            const QString arg = step.section(QLatin1Char(':'), 1);
            if (step.startsWith(QLatin1String("type:"))) {
                // Each character goes in as its own key click through toLatin1, so typed text must
                // be Latin-1.
                for (const QChar c : arg)
                    QTest::keyClick(w.window, c.toLatin1());
            } else if (step.startsWith(QLatin1String("click:"))) {
                auto *button = w.find(arg);
                QVERIFY2(button, qPrintable(arg));
                w.click(button);
            } else {
                // Only these six key names are known; any other makes the row fail with the name
                // as its message.
                static const QHash<QString, int> keys{
                    {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Tab", Qt::Key_Tab},
                    {"Down", Qt::Key_Down}, {"Space", Qt::Key_Space}, {"Escape", Qt::Key_Escape}};
                QVERIFY2(keys.contains(arg), qPrintable(arg));
                w.key(keys.value(arg));
            }
        }

        QCOMPARE(screen->property("runs").toInt(), runs);
        QCOMPARE(DialogHost::instance().openDialogs(), stillOpen ? 1 : 0);
        if (runs > 0)
            QCOMPARE(screen->property("openAtRun").toInt(), 0); // closed before the action ran
        // A refused answer leaves the dialog open; Escape then closes it without running the
        // action.
        if (stillOpen) {
            QCOMPARE(w.find(QStringLiteral("pinError"))->property("text").toString(), error);
            // The field is emptied and keeps the keyboard for the next try.
            QCOMPARE(w.find(QStringLiteral("pinField"))->property("text").toString(), QString());
            QCOMPARE(w.focusedName(), QStringLiteral("pinField"));
            w.key(Qt::Key_Escape);
            QCOMPARE(screen->property("runs").toInt(), 0);
        } else {
            // The keyboard is back where it was before the question.
            QCOMPARE(w.focusedName(), QStringLiteral("liveButton"));
        }
    }
};

int main(int argc, char **argv)
{
    // OpenGL is chosen before the application and any Quick window exist.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestPinQuestion test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pin_question.moc"
