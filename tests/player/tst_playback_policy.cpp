// When playback pauses by itself and when the display is kept awake, decided
// without an engine: the policy is told the state and asks for a pause.
#include <QSignalSpy>
#include <QTest>

#include "platform/screen_saver.h"
#include "player/playback_policy.h"

namespace {

// Counts what reaches the desktop.
class CountingInhibitor : public ScreenSaverInhibitor {
public:
    int inhibits = 0;
    int uninhibits = 0;
    bool isActive() const override { return inhibits > uninhibits; }

protected:
    void inhibit(const QString &) override { ++inhibits; }
    void uninhibit() override { ++uninhibits; }
};

} // namespace

class TestPlaybackPolicy : public QObject {
    Q_OBJECT
private slots:
    void pausesWhenSentAway_data()
    {
        QTest::addColumn<int>("applicationState"); // -1: none
        QTest::addColumn<int>("visibility");       // -1: none
        QTest::addColumn<bool>("pauses");
        QTest::addRow("suspended") << int(Qt::ApplicationSuspended) << -1 << true;
        QTest::addRow("hidden application") << int(Qt::ApplicationHidden) << -1 << true;
        QTest::addRow("inactive application") << int(Qt::ApplicationInactive) << -1 << false;
        QTest::addRow("active application") << int(Qt::ApplicationActive) << -1 << false;
        QTest::addRow("minimised window") << -1 << int(QWindow::Minimized) << true;
        QTest::addRow("hidden window") << -1 << int(QWindow::Hidden) << true;
        QTest::addRow("full-screen window") << -1 << int(QWindow::FullScreen) << false;
        QTest::addRow("windowed") << -1 << int(QWindow::Windowed) << false;
    }
    void pausesWhenSentAway()
    {
        QFETCH(int, applicationState);
        QFETCH(int, visibility);
        QFETCH(bool, pauses);
        CountingInhibitor screen;
        PlaybackPolicy policy(screen);
        QSignalSpy pauseAsked(&policy, &PlaybackPolicy::pauseRequested);
        if (applicationState >= 0)
            policy.applicationStateChanged(Qt::ApplicationState(applicationState));
        if (visibility >= 0)
            policy.windowVisibilityChanged(QWindow::Visibility(visibility));
        QCOMPARE(pauseAsked.count(), pauses ? 1 : 0);
    }

    // One hold while playing, whatever the player repeats; given back when
    // playback stops and when the policy goes with a hold still taken.
    void holdsTheDisplayWhilePlaying()
    {
        CountingInhibitor screen;
        {
            PlaybackPolicy policy(screen);
            policy.setPlaying(false);
            QCOMPARE(screen.inhibits, 0);
            policy.setPlaying(true);
            policy.setPlaying(true);
            QCOMPARE(screen.holds(), 1);
            QVERIFY(screen.isActive());
            policy.setPlaying(false);
            QCOMPARE(screen.holds(), 0);
            QVERIFY(!screen.isActive());
            policy.setPlaying(true);
            QVERIFY(policy.holdsScreen());
        }
        QCOMPARE(screen.holds(), 0);
        QCOMPARE(screen.inhibits, 2);
        QCOMPARE(screen.uninhibits, 2);
    }
};

QTEST_GUILESS_MAIN(TestPlaybackPolicy)
#include "tst_playback_policy.moc"
