// The control bar over a real playing engine in a real window.
#include <QCoroTask>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include "player/mpv_player.h"
#include "player/player_qml.h"
#include "player_test_env.h"
#include "player_test_media.h"
#include "shared/navigation/dialog_host.h"
#include "support/test_support.h"

namespace {

// The scene every showScene test loads: an engine, a video view filling the item, and the bar
// covering the whole 1280×720 area, bound to that engine. `kind` is set per test as an initial
// property. `backed` turns true when the bar emits back, which is how the key test sees whether
// Escape left at once. The item map supplies the title the screenshot test reads back.
const char *kScene = R"(
import QtQuick
import Vantiro
Item {
    width: 1280; height: 720
    property alias engine: engine
    property alias bar: bar
    property string kind: "movie"
    property bool backed: false
    MpvPlayer { id: engine }
    VideoView { anchors.fill: parent; player: engine }
    PlayerControlBar {
        id: bar
        width: parent.width
        height: parent.height
        player: engine
        contentKind: parent.kind
        item: ({ id: "77", title: "Test Movie" })
        onBack: parent.backed = true
    }
}
)";

} // namespace

// Each test builds its own view through showScene. cleanup drops the view before the services, the
// reverse of the order in which init and showScene create them.
class TestPlayerControlBar : public QObject {
    Q_OBJECT

    std::unique_ptr<playertest::Services> m_services;
    std::unique_ptr<QQuickView> m_view;

    // Valid only after showScene has set m_view; before that m_view is empty.
    QQuickItem *root() const { return m_view->rootObject(); }
    // The engine and the bar are reached through the aliases the scene declares on its root. If an
    // alias is missing or has another name, the property is an invalid QVariant and value() yields
    // null.
    MpvPlayer *engine() const { return root()->property("engine").value<MpvPlayer *>(); }
    QQuickItem *bar() const { return root()->property("bar").value<QQuickItem *>(); }
    // Searches the bar's descendants by objectName and returns null when nothing matches, so the
    // names used by the tests must match the QML objectNames exactly.
    QQuickItem *child(const char *name) const { return bar()->findChild<QQuickItem *>(QString::fromLatin1(name)); }

    // Returns false on a QML error, an empty root, or a window that is never exposed or activated.
    // The QVERIFY around each call then stops the test before any key or pointer event is sent.
    bool showScene(const QString &kind)
    {
        // Assigning a new view destroys any earlier one, so a second call replaces the scene
        // instead of stacking windows.
        m_view = std::make_unique<QQuickView>();
        // The qrc:/ import path is what lets `import Vantiro` resolve to the module built into the
        // resources.
        m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(m_view->engine());
        // The inline source needs a URL of its own. Placing it under qrc:/test puts it inside the
        // resource tree next to the module.
        component.setData(kScene, QUrl(QStringLiteral("qrc:/test/Scene.qml")));
        if (component.isError()) {
            qWarning() << component.errors();
            return false;
        }
        // kind goes in as an initial property, so contentKind holds the test's value from the
        // bar's first binding onward and is never changed after creation.
        m_view->setContent(QUrl(), &component, component.createWithInitialProperties(
                                                    {{QStringLiteral("kind"), kind}}));
        m_view->resize(1280, 720);
        m_view->show();
        if (!root() || !QTest::qWaitForWindowExposed(m_view.get()))
            return false;
        // Key clicks go to the active window and then to the focused item. Without activation and
        // focus on the bar, Space, Up and Escape would be lost.
        m_view->requestActivate();
        if (!QTest::qWaitForWindowActive(m_view.get()))
            return false;
        bar()->forceActiveFocus();
        return bar()->hasActiveFocus();
    }

private slots:
    // QML types are registered once for the whole run, before any scene is built.
    void initTestCase() { registerPlayerQmlTypes(); }
    // Fresh services for each test, created before showScene and destroyed in cleanup after the
    // view.
    void init() { m_services = std::make_unique<playertest::Services>(); }
    void cleanup()
    {
        m_view.reset();
        m_services.reset();
    }

    void screenshotShowsVideoUnderTheBar()
    {
        QVERIFY(showScene(QStringLiteral("movie")));
        QVERIFY(QCoro::waitFor(engine()->open({playertest::shortClip()}, 0)));
        // Waits, for up to 15 s, until more than 1.5 s of the clip has played, so that real frames
        // are under the bar when it is grabbed.
        QTRY_VERIFY_WITH_TIMEOUT(engine()->position() > 1.5, 15000);
        QTRY_COMPARE(bar()->property("status").toString(), QStringLiteral("playing"));
        // As a key would: shown, and the wait before it hides starts again.
        QVERIFY(QMetaObject::invokeMethod(bar(), "wake"));
        // Gives the bar 500 ms to appear after wake before the window is grabbed.
        QTest::qWait(500);
        const QImage shot = m_view->grabWindow();
        // The image is kept beside the test binary so a person can look at it after the run.
        const QString file = testsupport::binaryDir() + QStringLiteral("/player-control-bar.png");
        QVERIFY(shot.save(file));
        QCOMPARE(child("titleText")->property("text").toString(), QStringLiteral("Test Movie"));
        // The bottom panel is translucent: the moving picture shows through it.
        QQuickItem *panel = child("bottomPanel");
        QVERIFY(panel && panel->isVisible());
        const QPointF topLeft = panel->mapToScene(QPointF(0, 0));
        // grabWindow returns device pixels while the sample points are logical, so each point is
        // scaled by the ratio. At a ratio of 2, the point (100, y) is read at (200, 2y).
        const qreal dpr = shot.devicePixelRatio();
        int coloured = 0;
        int samples = 0;
        // The columns run from x = 100 to 1160 in steps of 20, which gives 54 columns. The rows
        // start 5 px below the panel's top and step by 15 until y reaches 715, staying inside the
        // window.
        for (int x = 100; x < 1180; x += 20)
            for (int y = int(topLeft.y()) + 5; y < 715; y += 15) {
                const QColor c = shot.pixelColor(int(x * dpr), int(y * dpr));
                ++samples;
                // A sample counts as coloured only when its brightest channel is above 40 and its
                // saturation is above 40. Black, grey and white parts of the bar itself therefore
                // never count; only picture showing through does.
                if (qMax(c.red(), qMax(c.green(), c.blue())) > 40 && c.saturation() > 40)
                    ++coloured;
            }
        // More than a fifth of the samples must be coloured. For example, 54 columns × 10 rows
        // gives 540 samples, which need at least 109 coloured ones.
        QVERIFY2(coloured > samples / 5, qPrintable(QStringLiteral("%1 of %2 coloured").arg(coloured).arg(samples)));
    }

    void errorShowsTheNoSignalPicture()
    {
        QVERIFY(showScene(QStringLiteral("movie")));
        // Opening a path that does not exist must resolve to false, and the bar's status must then
        // become error.
        QVERIFY(!QCoro::waitFor(engine()->open({QStringLiteral("/nonexistent/movie.mkv")}, 0)));
        QTRY_COMPARE(bar()->property("status").toString(), QStringLiteral("error"));
        QVERIFY(child("noSignal")->isVisible());
        // Over black, not over the last frame of what played before.
        QVERIFY(child("noSignalShade")->isVisible());
        // The shade must be exactly opaque black, not a translucent colour.
        QCOMPARE(child("noSignalShade")->property("color").value<QColor>(), QColor(Qt::black));
        // Opening a working clip after the error must hide both the picture and the shade, within
        // 10 s.
        QVERIFY(QCoro::waitFor(engine()->open({playertest::shortClip()}, 0)));
        QTRY_VERIFY_WITH_TIMEOUT(!child("noSignal")->isVisible(), 10000);
        QVERIFY(!child("noSignalShade")->isVisible());
    }

    // Only a live channel leaves on Escape without asking. Catch-up programmes and movies both
    // raise a yes/no question first.
    void keys_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("leavesAtOnce");
        QTest::addRow("live channel leaves at once") << "channel" << true;
        QTest::addRow("catch-up asks first") << "program" << false;
        QTest::addRow("movie asks first") << "movie" << false;
    }
    // Space pauses and then resumes, Up raises the volume by 10 from a known 100, and Escape
    // either leaves at once or asks, depending on the row's kind.
    void keys()
    {
        QFETCH(QString, kind);
        QFETCH(bool, leavesAtOnce);
        QVERIFY(showScene(kind));
        QVERIFY(QCoro::waitFor(engine()->open({playertest::shortClip()}, 0)));
        QTRY_VERIFY_WITH_TIMEOUT(engine()->playing(), 10000);
        // The spy is created before any key is sent, so a question raised by Escape is recorded.
        QSignalSpy questions(&DialogHost::instance(), &DialogHost::yesNoRequested);
        QTest::keyClick(m_view.get(), Qt::Key_Space);
        QTRY_VERIFY(!engine()->playing());
        QTest::keyClick(m_view.get(), Qt::Key_Space);
        QTRY_VERIFY(engine()->playing());
        engine()->setVolume(100);
        QTest::keyClick(m_view.get(), Qt::Key_Up);
        // The volume is compared right after the key, with no wait, so the step must be applied to
        // the engine synchronously.
        QCOMPARE(engine()->volume(), 110.0);
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QCOMPARE(root()->property("backed").toBool(), leavesAtOnce);
        QCOMPARE(questions.size(), leavesAtOnce ? 0 : 1);
        if (!leavesAtOnce) {
            // In the signal's arguments, index 0 is the question's id and index 1 its title.
            // Answering yes to that id must then emit back.
            QCOMPARE(questions.first().at(1).toString(), QStringLiteral("Stop Playback?"));
            DialogHost::instance().answerYesNo(questions.first().at(0).toInt(), true);
            QTRY_VERIFY(root()->property("backed").toBool());
        }
    }

    // With a real pointer: moving over the picture shows the bar, the bar
    // stays while the pointer rests on one of its buttons, and the click
    // reaches the button; leaving the window hides it.
    void pointerShowsTheBarAndReachesItsButtons()
    {
        QVERIFY(showScene(QStringLiteral("movie")));
        QVERIFY(QCoro::waitFor(engine()->open({playertest::shortClip()}, 0)));
        QTRY_VERIFY_WITH_TIMEOUT(engine()->playing(), 15000);
        // Two moves 10 px apart, so the scene receives pointer motion over the picture rather than
        // a single position.
        QTest::mouseMove(m_view.get(), QPoint(640, 300));
        QTest::mouseMove(m_view.get(), QPoint(650, 310));
        QTRY_VERIFY(bar()->property("overlayVisible").toBool());
        QQuickItem *play = child("playPauseButton");
        QVERIFY(play);
        QTRY_VERIFY(play->isVisible());
        // For a QQuickView, scene coordinates are window coordinates, so this point can be passed
        // straight to the mouse functions.
        const QPoint centre = play->mapToScene(QPointF(play->width() / 2, play->height() / 2)).toPoint();
        // The pointer approaches from 3 px to the left, so the last move arrives on the button as
        // a hover.
        QTest::mouseMove(m_view.get(), centre - QPoint(3, 0));
        QTest::mouseMove(m_view.get(), centre);
        // After 100 ms of resting on the button, the bar must still be showing.
        QTest::qWait(100);
        QVERIFY(bar()->property("overlayVisible").toBool());
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_VERIFY(!engine()->playing());
        // The click pauses playback, and the bar stays up afterwards.
        QVERIFY(bar()->property("overlayVisible").toBool());
    }

    // No clip is opened here. The test only watches which volume the bar asks the engine for
    // through volumeRequested.
    void volumeButtonChecksBeforeTheStep()
    {
        QVERIFY(showScene(QStringLiteral("movie")));
        QSignalSpy asked(engine(), &MpvPlayer::volumeRequested);
        engine()->setVolume(195);
        // The overlay is forced visible so that the button becomes visible and can be clicked.
        bar()->setProperty("overlayVisible", true);
        QQuickItem *up = child("volumeUpButton");
        QVERIFY(up);
        QTRY_VERIFY(up->isVisible());
        // Emits the button's clicked signal directly, with no pointer. The request is 195 + 10 =
        // 205, so the button checks the value before the step and does not clip the result.
        QVERIFY(QMetaObject::invokeMethod(up, "clicked"));
        QCOMPARE(asked.last().at(0).toDouble(), 205.0);
        // The count is taken before the second click, so an unchanged count proves that nothing
        // was asked.
        const int before = int(asked.size());
        bar()->setProperty("overlayVisible", true);
        QVERIFY(QMetaObject::invokeMethod(up, "clicked"));
        QCOMPARE(int(asked.size()), before); // at 200 the button does nothing
        // The Up key still asks for one step above 200, so the limit the button keeps does not
        // apply to the key.
        QTest::keyClick(m_view.get(), Qt::Key_Up);
        QCOMPARE(asked.last().at(0).toDouble(), 210.0);
    }

    void screensLoad_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addRow("movie and episode player") << "qrc:/Vantiro/views/contents/PlayerScreen.qml";
        QTest::addRow("live player") << "qrc:/Vantiro/views/contents/ChannelPlayer.qml";
    }
    // Each screen is loaded from the resources on its own. It must load without errors and contain
    // the items named playerControlBar and videoView.
    void screensLoad()
    {
        QFETCH(QString, file);
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setSource(QUrl(file));
        // The message reads the first error only when one exists. The ternary keeps first() from
        // being called on an empty list.
        QVERIFY2(view.errors().isEmpty(), qPrintable(view.errors().isEmpty() ? QString() : view.errors().first().toString()));
        QVERIFY(view.rootObject()->findChild<QQuickItem *>(QStringLiteral("playerControlBar")));
        QVERIFY(view.rootObject()->findChild<QQuickItem *>(QStringLiteral("videoView")));
    }

    // The row holds 10 episodes and starts at index 9. The test checks the ends of the row,
    // stepping left, choosing, and cancelling.
    void episodeRowKeys()
    {
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setInitialProperties({});
        QQmlComponent component(view.engine());
        component.setData(R"(
import QtQuick
import Vantiro
Item {
    width: 1280; height: 720
    property var answers: []
    PlayerEpisodList {
        id: row
        objectName: "row"
        width: parent.width
        anchors.bottom: parent.bottom
        focus: true
        episodes: [{title: "1"}, {title: "2"}, {title: "3"}, {title: "4"}, {title: "5"}, {title: "6"},
                   {title: "7"}, {title: "8"}, {title: "9"}, {title: "10"}]
        startIndex: 9
        onChosen: (index) => parent.answers = parent.answers.concat([index])
    }
}
)", QUrl(QStringLiteral("qrc:/test/Row.qml")));
        // create() returns null when the inline QML fails, and errorString() then carries the
        // reason into the failure message.
        auto *rootItem = qobject_cast<QQuickItem *>(component.create());
        QVERIFY2(rootItem, qPrintable(component.errorString()));
        view.setContent(QUrl(), &component, rootItem);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto *row = rootItem->findChild<QQuickItem *>(QStringLiteral("row"));
        row->forceActiveFocus();
        // The row takes its startIndex only after its first layout, so the test polls for it
        // instead of reading it once.
        QTRY_COMPARE(row->property("selectedIndex").toInt(), 9); // after the first layout
        QTest::keyClick(&view, Qt::Key_Right);                    // the last: stays
        QCOMPARE(row->property("selectedIndex").toInt(), 9);
        // Six Left presses from 9 land on 3; none of these steps reaches the first entry, so there
        // is no clamping.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(&view, Qt::Key_Left);
        QCOMPARE(row->property("selectedIndex").toInt(), 3);
        QTest::keyClick(&view, Qt::Key_Return);
        QTest::keyClick(&view, Qt::Key_Escape);
        // Return reports the selected index 3, and Escape reports -1, so the list of answers
        // becomes [3, -1] in the order the keys were pressed.
        QCOMPARE(rootItem->property("answers").toList(), (QVariantList{3, -1}));
    }

    void narrowBarNeverShowsTheOverlay()
    {
        QVERIFY(showScene(QStringLiteral("channel")));
        // 500 is less than half of the 1280 px window, so the overlay must stay hidden even though
        // overlayVisible is set. At full width the same flag shows it.
        bar()->setWidth(500); // less than half the window
        bar()->setProperty("overlayVisible", true);
        QVERIFY(!child("overlay")->isVisible());
        bar()->setWidth(1280);
        QVERIFY(child("overlay")->isVisible());
    }
};

QTEST_MAIN(TestPlayerControlBar)
#include "tst_player_control_bar.moc"
