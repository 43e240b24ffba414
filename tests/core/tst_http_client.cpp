// The HTTP client against a local server that misbehaves in every way a
// provider or the device service has been seen to.

#include <QCoroTask>
#include <QTest>

#include "repositories/net/http_client.h"
#include "support/fault_server.h"

using testsupport::FaultServer;
using Kind = HttpError::Kind;

namespace {

struct Outcome {
    std::optional<QByteArray> body;
    std::optional<HttpError> error;
};

QCoro::Task<Outcome> fetch(HttpClient &http, QUrl url, HttpClient::Pace pace)
{
    Outcome outcome;
    try {
        QCoro::Task<QByteArray> request = http.get(url, pace);
        outcome.body = co_await request;
    } catch (const HttpError &e) {
        outcome.error = e;
    }
    co_return outcome;
}

const QByteArray kBody = QByteArray(2000, 'x');

} // namespace

class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
    void faults_data()
    {
        QTest::addColumn<FaultServer::Reply>("reply");
        QTest::addColumn<bool>("list");
        QTest::addColumn<int>("expected"); // -1: the body arrives whole
        using M = FaultServer::Mode;
        QTest::addRow("whole answer") << FaultServer::Reply{.body = kBody} << false << -1;
        QTest::addRow("whole chunked answer")
            << FaultServer::Reply{.body = kBody, .chunked = true} << false << -1;
        QTest::addRow("closed mid-body")
            << FaultServer::Reply{.body = kBody, .mode = M::cutAfter, .bytes = 700} << false
            << int(Kind::cutShort);
        // Not in the table: a chunked answer whose connection drops mid-chunk.
        // Qt 6.4 reports that as an error only some of the time (it depends on
        // which of its socket signals comes first); JSON answers cut that way
        // fail to parse, and M3U copies are kept only when they end a line.
        QTest::addRow("stalled mid-body")
            << FaultServer::Reply{.body = kBody, .mode = M::stallAfter, .bytes = 700} << false
            << int(Kind::timedOut);
        QTest::addRow("1 byte at a time past the deadline")
            << FaultServer::Reply{.body = kBody, .mode = M::trickle, .intervalMs = 100} << false
            << int(Kind::timedOut);
        QTest::addRow("a list below the minimum rate")
            << FaultServer::Reply{.body = kBody, .mode = M::trickle, .intervalMs = 100} << true
            << int(Kind::timedOut);
        QTest::addRow("oversize, declared")
            << FaultServer::Reply{.body = QByteArray(70000, 'y')} << true << int(Kind::tooLarge);
        QTest::addRow("oversize, chunked")
            << FaultServer::Reply{.body = QByteArray(70000, 'y'), .chunked = true} << true
            << int(Kind::tooLarge);
        QTest::addRow("status 500") << FaultServer::Reply{.status = 500, .body = "{}"} << false
                                    << int(Kind::status);
        QTest::addRow("no answer at all") << FaultServer::Reply{.mode = M::hang} << false
                                          << int(Kind::timedOut);
        QTest::addRow("connection closed at once")
            << FaultServer::Reply{.mode = M::closeAtOnce} << false << int(Kind::network);
        QTest::addRow("garbage instead of HTTP")
            << FaultServer::Reply{.rawHeaders = "\x16\x03\x01 garbage \xff\xfe\r\n\r\n"} << false
            << int(Kind::network);
    }

    void faults()
    {
        QFETCH(FaultServer::Reply, reply);
        QFETCH(bool, list);
        QFETCH(int, expected);
        FaultServer server;
        server.route(QStringLiteral("/answer"), reply);
        HttpClient http;
        http.setTimeoutMs(1000);
        http.setDeadlineMs(1500);
        http.setMinListBytesPerSecond(1000);
        http.setMaxBodyBytes(64 * 1024);
        const Outcome outcome = QCoro::waitFor(
            fetch(http, server.url(QStringLiteral("/answer?username=u&password=secret")),
                  list ? HttpClient::Pace::list : HttpClient::Pace::small));
        if (expected < 0) {
            QVERIFY2(!outcome.error, outcome.error ? outcome.error->what() : "");
            QCOMPARE(*outcome.body, reply.body);
            return;
        }
        QVERIFY2(!outcome.body, "a faulty answer was taken as complete");
        QCOMPARE(int(outcome.error->kind()), expected);
        QVERIFY(!QString::fromUtf8(outcome.error->what()).contains(QStringLiteral("secret")));
        QVERIFY(!QString::fromUtf8(outcome.error->what()).contains(QStringLiteral("answer?")));
    }

    // A list that keeps arriving at a good pace may take longer than the deadline.
    void steadyListOutlastsTheDeadline()
    {
        FaultServer server;
        server.route(QStringLiteral("/list"),
                     {.body = QByteArray(60, 'z'), .mode = FaultServer::Mode::trickle,
                      .intervalMs = 20});
        HttpClient http;
        http.setDeadlineMs(300);
        http.setMinListBytesPerSecond(10);
        const Outcome outcome = QCoro::waitFor(
            fetch(http, server.url(QStringLiteral("/list")), HttpClient::Pace::list));
        QVERIFY2(!outcome.error, outcome.error ? outcome.error->what() : "");
        QCOMPARE(*outcome.body, QByteArray(60, 'z'));
    }

    // A guide may be slow to start and long, but not stuck or crawling.
    void guidePace_data()
    {
        QTest::addColumn<FaultServer::Reply>("reply");
        QTest::addColumn<QString>("failure"); // empty: the body arrives whole
        using M = FaultServer::Mode;
        const QByteArray guide(3000, 'g');
        // 3000 B/s for a second, well past the deadline of small answers,
        // after a first byte that comes later than the idle limit.
        QTest::addRow("late start, then steady")
            << FaultServer::Reply{.body = guide, .mode = M::trickle, .bytes = 60, .intervalMs = 20,
                                  .delayMs = 1200}
            << QString();
        QTest::addRow("no first byte")
            << FaultServer::Reply{.body = guide, .delayMs = 5000} << QStringLiteral("did not start");
        QTest::addRow("stalls after its first bytes")
            << FaultServer::Reply{.body = guide, .mode = M::stallAfter, .bytes = 500}
            << QStringLiteral("timed out");
        // Each byte comes well within the idle limit, but 50 B/s is under the rate.
        QTest::addRow("below the minimum rate")
            << FaultServer::Reply{.body = guide, .mode = M::trickle, .intervalMs = 20}
            << QStringLiteral("too slowly");
    }
    void guidePace()
    {
        QFETCH(FaultServer::Reply, reply);
        QFETCH(QString, failure);
        FaultServer server;
        server.route(QStringLiteral("/guide.xml"), reply);
        HttpClient http;
        http.setTimeoutMs(1000);
        http.setDeadlineMs(300);
        http.setGuideFirstByteMs(3000);
        http.setMinGuideRate(300, 1500);
        const Outcome outcome = QCoro::waitFor(
            fetch(http, server.url(QStringLiteral("/guide.xml")), HttpClient::Pace::guide));
        if (failure.isEmpty()) {
            QVERIFY2(!outcome.error, outcome.error ? outcome.error->what() : "");
            QCOMPARE(*outcome.body, reply.body);
            return;
        }
        QVERIFY2(!outcome.body, "a guide that should be given up was taken");
        QCOMPARE(outcome.error->kind(), Kind::timedOut);
        QVERIFY2(QString::fromUtf8(outcome.error->what()).contains(failure), outcome.error->what());
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
