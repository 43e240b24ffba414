// The M3U copy kept for later loads: only a complete answer that reads as a
// playlist is kept, the copy belongs to its address, and a refresh that fails
// serves the copy and leaves the refresh stamp for the next try.

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include "content_env.h"
#include "shared/navigation/dialog_host.h"
#include "support/fault_server.h"

using namespace contenttest;
using testsupport::FaultServer;

namespace {

const QByteArray kPlaylist = "#EXTM3U\n"
                             "#EXTINF:-1 tvg-id=\"a\" tvg-name=\"One\" group-title=\"News\",One\n"
                             "http://h/live/u/p/1.ts\n"
                             "#EXTINF:-1 tvg-id=\"b\" tvg-name=\"Two\" group-title=\"News\",Two\n"
                             "http://h/live/u/p/2.ts\n";

} // namespace

class TestContentCache : public QObject {
    Q_OBJECT

private slots:
    void onlyAPlaylistIsKept_data()
    {
        QTest::addColumn<FaultServer::Reply>("reply");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("failed");
        using M = FaultServer::Mode;
        QTest::addRow("a whole playlist") << FaultServer::Reply{.body = kPlaylist} << 2 << true << false;
        QTest::addRow("cut short after the headers")
            << FaultServer::Reply{.body = kPlaylist, .mode = M::cutAfter, .bytes = 90} << 0 << false << true;
        // Qt does not always see this one as cut (see the HTTP client's test):
        // what it gives is never kept all the same.
        QTest::addRow("chunked and cut mid-line")
            << FaultServer::Reply{.body = kPlaylist, .mode = M::cutAfter, .bytes = 150, .chunked = true}
            << -1 << false << true;
        QTest::addRow("random bytes") << FaultServer::Reply{.body = QByteArray(3000, '\x9c')} << 0 << false << true;
        QTest::addRow("a JSON answer") << FaultServer::Reply{.body = R"({"user_info":{"auth":0}})"} << 0 << false << true;
        QTest::addRow("an empty playlist") << FaultServer::Reply{.body = "#EXTM3U\n"} << 0 << false << false;
        QTest::addRow("status 500") << FaultServer::Reply{.status = 500, .body = "{}"} << 0 << false << true;
    }
    void onlyAPlaylistIsKept()
    {
        QFETCH(FaultServer::Reply, reply);
        QFETCH(int, channels);
        QFETCH(bool, kept);
        QFETCH(bool, failed);
        FaultServer server;
        server.route(QStringLiteral("/get.php"), reply);
        Services s;
        s.content.http().setTimeoutMs(1000);
        const QString url = server.baseUrl() + QStringLiteral("/get.php?username=u&password=p&type=m3u_plus");
        const Catalogue c = QCoro::waitFor(s.content.parseM3U(url));
        QCOMPARE(!s.get(StorageKeys::savedM3uData).isEmpty(), kept);
        if (channels < 0)
            return;
        QCOMPARE(c.channels.size(), channels);
        QCOMPARE(!c.failure.isEmpty(), failed);
        // Nothing was fetched: the period is not restarted.
        QCOMPARE(s.setting(StorageKeys::savedContentUpdateDate).isEmpty(), failed);
    }

    void refreshThatFailsServesTheCopy()
    {
        FaultServer server;
        server.route(QStringLiteral("/list.m3u"), {.body = kPlaylist});
        Services s;
        QDateTime clock = QDateTime::fromString(QStringLiteral("2026-06-13 12:00"), QStringLiteral("yyyy-MM-dd HH:mm"));
        s.content.setClock([&clock] { return clock; });
        const QString url = server.baseUrl() + QStringLiteral("/list.m3u");
        QCOMPARE(QCoro::waitFor(s.content.parseM3U(url)).channels.size(), 2);
        QCOMPARE(s.setting(StorageKeys::savedContentUpdateDate), QStringLiteral("2026-06-13 12"));

        // Two days on, the provider fails: the copy serves and the stamp stays.
        clock = clock.addDays(2);
        server.route(QStringLiteral("/list.m3u"), {.status = 503, .body = "busy"});
        const Catalogue down = QCoro::waitFor(s.content.parseM3U(url));
        QCOMPARE(down.channels.size(), 2);
        QVERIFY(!down.failure.isEmpty());
        QCOMPARE(s.setting(StorageKeys::savedContentUpdateDate), QStringLiteral("2026-06-13 12"));
        QCOMPARE(server.hits(QStringLiteral("/list.m3u")), 2);

        // Back: the next load refreshes and restarts the period.
        server.route(QStringLiteral("/list.m3u"), {.body = kPlaylist});
        QVERIFY(QCoro::waitFor(s.content.parseM3U(url)).failure.isEmpty());
        QCOMPARE(s.setting(StorageKeys::savedContentUpdateDate), QStringLiteral("2026-06-15 12"));
    }

    void copyBelongsToItsAddress()
    {
        FaultServer server;
        server.route(QStringLiteral("/a.m3u"), {.body = kPlaylist});
        server.route(QStringLiteral("/b.m3u"), {.body = kPlaylist.left(kPlaylist.lastIndexOf("#EXTINF"))});
        Services s;
        QCOMPARE(QCoro::waitFor(s.content.parseM3U(server.baseUrl() + "/a.m3u")).channels.size(), 2);
        // Within the period, the same address reads its copy; another one fetches.
        QCOMPARE(QCoro::waitFor(s.content.parseM3U(server.baseUrl() + "/a.m3u")).channels.size(), 2);
        QCOMPARE(server.hits(QStringLiteral("/a.m3u")), 1);
        QCOMPARE(QCoro::waitFor(s.content.parseM3U(server.baseUrl() + "/b.m3u")).channels.size(), 1);
        QCOMPARE(server.hits(QStringLiteral("/b.m3u")), 1);
    }

    // An answer over the size limit is refused with a notice, not loaded.
    void oversizeAnswerIsRefused()
    {
        FaultServer server;
        QByteArray big = kPlaylist;
        while (big.size() < 3 * 1024 * 1024)
            big += "#EXTINF:-1 group-title=\"Filler\",x\nhttp://h/live/u/p/3.ts\n";
        server.route(QStringLiteral("/big.m3u"), {.body = big});
        Services s;
        s.putSetting(StorageKeys::maxAnswerSize, QStringLiteral("2"));
        QSignalSpy notices(&DialogHost::instance(), &DialogHost::toastRequested);
        const Catalogue c = QCoro::waitFor(s.content.parseM3U(server.baseUrl() + "/big.m3u"));
        QVERIFY(c.isEmpty());
        QVERIFY(!c.failure.isEmpty());
        QCOMPARE(notices.count(), 1);
        QVERIFY(notices.first().first().toString().contains(QStringLiteral("2 MiB")));
        QVERIFY(s.get(StorageKeys::savedM3uData).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestContentCache)
#include "tst_content_cache.moc"
