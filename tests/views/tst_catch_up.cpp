// The catch-up screen's rules: days by local date under time zones east and
// west of UTC (with the devserver's guide, and the catch-up address the panel
// must accept for a past programme), today highlighted, the keyboard table,
// programmes without archive, and a channel without guide.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

#include "repositories/player/player_repository.h"
#include "shared/navigation/dialog_host.h"
#include "state/state_env.h"
#include "support/devserver.h"
#include "views/channels/catch_up_screen_controller.h"

namespace {

class FixtureBloc : public ContentBloc {
public:
    using ContentBloc::ContentBloc;
    void show(const ChannelList &channels)
    {
        publish(state().copyWith(ContentProcessStatus::LOADED, {.channels = channels}));
    }
};

void setZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

ProgramPtr program(qint64 start)
{
    auto p = std::make_shared<ProgramModel>();
    p->startTimestamp = QString::number(start);
    p->stopTimestamp = QString::number(start + 1800);
    return p;
}

// The status of a GET, read as soon as the headers are in.
int statusOf(const QString &address)
{
    QNetworkAccessManager net;
    QNetworkReply *reply = net.get(QNetworkRequest(QUrl(address)));
    QSignalSpy ready(reply, &QNetworkReply::metaDataChanged);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QTest::qWaitFor([&] { return !ready.isEmpty() || !finished.isEmpty(); }, 10000);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->abort();
    reply->deleteLater();
    return status;
}

} // namespace

class TestCatchUp : public QObject {
    Q_OBJECT
    testsupport::DevServer m_server;
    QByteArray m_zone = qgetenv("TZ");

    struct Screen {
        statetest::Env env;
        FixtureBloc *bloc = nullptr;
        CatchUpScreenController ctl;

        Screen(const testsupport::DevServer &server, const QString &channelId)
        {
            server.openDemoAccount();
            bloc = new FixtureBloc(env.context.get());
            auto channel = std::make_shared<ChannelModel>();
            channel->id = channelId;
            channel->title = QStringLiteral("Channel ") + channelId;
            bloc->show({channel});
            ctl.setBloc(bloc);
            ctl.setChannelId(channelId);
            ctl.load();
            QTRY_VERIFY_WITH_TIMEOUT(ctl.loaded(), 10000);
            settle();
        }
        ~Screen() { delete bloc; }
        void settle() { QTRY_COMPARE(bloc->pendingHandlers(), 0); }
        ProgramList shared() { return bloc->state().programs.value_or(ProgramList{}); }
    };

private slots:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.errorString())); }
    void cleanupTestCase() { setZone(m_zone); }

    // 23:30 UTC and 02:00 UTC the next day fall on one local day in one zone
    // and on two in the other.
    void localDays_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QStringList>("days");
        QTest::addRow("UTC") << QByteArray("UTC") << QStringList{"2026-03-10", "2026-03-11"};
        QTest::addRow("east: Tokyo") << QByteArray("Asia/Tokyo") << QStringList{"2026-03-11"};
        QTest::addRow("west: New York") << QByteArray("America/New_York") << QStringList{"2026-03-10"};
    }
    void localDays()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QStringList, days);
        setZone(zone);
        const qint64 lateEvening = QDateTime(QDate(2026, 3, 10), QTime(23, 30), Qt::UTC).toSecsSinceEpoch();
        const ProgramList programs{program(lateEvening), program(lateEvening + 2 * 3600 + 1800), program(0)};
        programs.last()->startTimestamp = QStringLiteral("soon"); // unreadable: no day
        QCOMPARE(CatchUpScreenController::daysOf(programs), days);
        setZone(m_zone);
    }

    // The devserver's guide of a catch-up channel runs from local midnight two
    // days back to the end of tomorrow: four days, today highlighted with its
    // programmes in the content state; a past programme's catch-up address
    // is one the panel plays. The server runs in the same zone as the viewer.
    void guideByDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addRow("east of UTC") << QByteArray("Asia/Kolkata");
        QTest::addRow("west of UTC") << QByteArray("America/Los_Angeles");
    }
    void guideByDay()
    {
        QFETCH(QByteArray, zone);
        setZone(zone);
        QVERIFY(m_server.restart());
        {
            Screen s(m_server, QStringLiteral("1001"));
            QCOMPARE(s.ctl.days().size(), 4);
            QCOMPARE(s.ctl.dayIndex(), 2);
            const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
            QCOMPARE(s.ctl.days().at(2).toMap().value(QStringLiteral("day")).toString(), today);
            const ProgramList day = s.ctl.programs()->items();
            QVERIFY(!day.isEmpty());
            QCOMPARE(s.shared(), day);
            for (const ProgramPtr &p : day)
                QCOMPARE(CatchUpScreenController::dayOf(*p), today);
            QVERIFY(!s.ctl.liveProgramId().isEmpty());

            s.ctl.chooseDay(1);
            s.settle();
            const ProgramPtr past = s.ctl.programs()->at(0);
            QVERIFY(past->hasArchive);
            const QString address = getIt<PlayerRepository>().getProgramPlayUrl(QStringLiteral("1001"), *past);
            QCOMPARE(statusOf(address), 200);
        }
        setZone(m_zone);
        QVERIFY(m_server.restart());
    }

    void keys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("program");
        QTest::addColumn<bool>("daysActive");
        const int left = Qt::Key_Left, right = Qt::Key_Right, tab = Qt::Key_Tab;
        QTest::addRow("right: tomorrow") << QList<int>{right} << 3 << -1 << true;
        QTest::addRow("right at the last day stays") << QList<int>{right, right} << 3 << -1 << true;
        QTest::addRow("left twice") << QList<int>{left, left} << 0 << -1 << true;
        QTest::addRow("left at the first day stays") << QList<int>{left, left, left} << 0 << -1 << true;
        QTest::addRow("tab: programmes, none highlighted") << QList<int>{tab} << 2 << -1 << false;
        QTest::addRow("tab, right: the first programme") << QList<int>{tab, right} << 2 << 0 << false;
        QTest::addRow("tab, right, right, left") << QList<int>{tab, right, right, left} << 2 << 0 << false;
        QTest::addRow("left at the first programme stays") << QList<int>{tab, right, left} << 2 << 0 << false;
        QTest::addRow("tab twice: days again") << QList<int>{tab, tab, right} << 3 << -1 << true;
    }
    void keys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, day);
        QFETCH(int, program);
        QFETCH(bool, daysActive);
        Screen s(m_server, QStringLiteral("1001"));
        for (int key : keys) {
            QVERIFY(s.ctl.handleKey(key));
            s.settle();
        }
        QCOMPARE(s.ctl.dayIndex(), day);
        QCOMPARE(s.ctl.programIndex(), program);
        QCOMPARE(s.bloc->state().selectedProgramIndex, program);
        QCOMPARE(s.ctl.daysActive(), daysActive);
        // The programmes shown are the highlighted day's, and the player's.
        QCOMPARE(s.shared(), s.ctl.programs()->items());
        QCOMPARE(CatchUpScreenController::dayOf(*s.ctl.programs()->at(0)),
                 s.ctl.days().at(day).toMap().value(QStringLiteral("day")).toString());
    }

    // A future programme says so and opens nothing; a past one opens the
    // player once, however often it is clicked while it is open.
    void clicks()
    {
        Screen s(m_server, QStringLiteral("1001"));
        QSignalSpy toasts(&DialogHost::instance(), &DialogHost::toastRequested);
        QSignalSpy plays(&s.ctl, &CatchUpScreenController::playRequested);
        s.ctl.chooseDay(3); // tomorrow
        s.settle();
        s.ctl.clickProgram(0);
        s.settle();
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().at(0).toString(), QStringLiteral("Unavailable to play the program"));
        QCOMPARE(plays.size(), 0);

        s.ctl.chooseDay(0);
        s.settle();
        s.ctl.clickProgram(2);
        s.ctl.clickProgram(2);
        QTRY_COMPARE(plays.size(), 1);
        s.settle();
        QCOMPARE(plays.size(), 1);
        QVERIFY(!s.ctl.playerClosed());
        QCOMPARE(s.bloc->state().selectedProgramIndex, 2);
        QVERIFY(!s.ctl.handleKey(Qt::Key_Right)); // keys wait for the player to close
        s.ctl.setPlayerClosed(true);
        QVERIFY(s.ctl.handleKey(Qt::Key_Right));
    }

    // A channel without guide: no days, empty programmes handed on, and no
    // key reads a day or a programme that is not there.
    void emptyGuide()
    {
        Screen s(m_server, QStringLiteral("1020"));
        QVERIFY(s.ctl.days().isEmpty());
        QCOMPARE(s.ctl.programs()->rowCount(), 0);
        QVERIFY(s.bloc->state().programs.has_value());
        QVERIFY(s.bloc->state().programs->isEmpty());
        QSignalSpy scrolls(&s.ctl, &CatchUpScreenController::programScrollRequested);
        for (int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Tab, Qt::Key_Right, Qt::Key_Left})
            QVERIFY(s.ctl.handleKey(key));
        s.ctl.chooseDay(0);
        s.ctl.clickProgram(0);
        s.settle();
        QCOMPARE(s.ctl.dayIndex(), 0);
        QCOMPARE(s.ctl.programIndex(), -1);
        QCOMPARE(scrolls.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCatchUp)
#include "tst_catch_up.moc"
