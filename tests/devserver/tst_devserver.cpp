/*
 * Starts a local development server for each test and checks its HTTP behaviour end to end: demo
 * device sign-up, byte ranges on media, the panel's login and guide, the M3U lists against the
 * panel's own counts, repeatable generated catalogues, the streamed guide and catch-up addresses.
 * Each test builds its own DevServer, calls start() before asking it for any URL, and talks to it
 * only through httpCall, whose answer carries status, body and headers. Tests that need generated
 * media files skip when those files are absent, so the other checks still run without them.
 */
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "repositories/content/m3u/m3u_parser.h"
#include "repositories/player/m3u_catchup_address.h"
#include "repositories/content/xmltv/xmltv_guide.h"
#include "support/devserver.h"
#include "support/http_call.h"
#include "support/test_support.h"

using testsupport::DevServer;
using testsupport::httpCall;

// Each slot is an independent scenario with its own server instance, so a failed or skipped test
// leaves no state behind for the next.
class TestDevServer : public QObject {
    Q_OBJECT

private slots:
    void demoDeviceGetsPlaylistsOnThisServer();
    void rangeRequestsOnMedia();
    void panelLoginAndGuide();
    void m3uListsMatchThePanel_data();
    void m3uListsMatchThePanel();
    void generatedCatalogueIsDeterministic();
    void guideIsSentAsItIsWritten();
    void m3uCatchUpArchives_data();
    void m3uCatchUpArchives();
};

// The device service itself is tested in tests/service; here only what the
// demo adds to it: a new device owns the panel account and the plain list.
void TestDevServer::demoDeviceGetsPlaylistsOnThisServer()
{
    // The answer to /authenticate is wrapped: the request goes out through transportEnvelope, and
    // the reply's "data" text has to pass through transportDecode before its fields can be read.
    DevServer server({"--demo"});
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    const QJsonObject request{{"app_device_id", QString::fromLatin1(QByteArray("WINDOWS-demo").toBase64())},
                              {"app_type", "windows"},
                              {"version", "1.0.0"}};
    const auto answer = httpCall(server.url("/authenticate"), "POST", testsupport::transportEnvelope(request));
    QCOMPARE(answer.status, 200);
    const QJsonObject device = testsupport::transportDecode(answer.object().value("data").toString().toLatin1());
    const QJsonArray demo = device.value("urls").toArray();
    // Order matters: the Xtream playlist must come first and the M3U list second, each pointing at
    // this same server.
    QCOMPARE(demo.size(), 2);
    QCOMPARE(demo[0]["url"].toString(), server.xtreamPlaylistUrl());
    QCOMPARE(demo[1]["url"].toString(), server.m3uPlaylistUrl());
    QCOMPARE(device.value("languages").toArray().size(), 3);
}

void TestDevServer::rangeRequestsOnMedia()
{
    QFile file(testsupport::mediaDir() + "/movie.mkv");
    if (!file.open(QIODevice::ReadOnly))
        QSKIP("media not generated (scripts/gen-media.sh)");
    const QByteArray content = file.readAll();

    DevServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    const QUrl movie = server.url("/movie/demo/demo/5001.mkv");

    // HTTP ranges include both ends, so bytes=1000-1999 asks for exactly 1000 bytes, which is
    // content.mid(1000, 1000).
    const testsupport::HttpAnswer part = httpCall(movie, "GET", {}, {{"Range", "bytes=1000-1999"}});
    QCOMPARE(part.status, 206);
    QCOMPARE(part.body, content.mid(1000, 1000));
    // The header is looked up in lower case, and its total after the slash is the full file size,
    // not the size of the part.
    QCOMPARE(part.headers.value("content-range"), QByteArray("bytes 1000-1999/") + QByteArray::number(content.size()));

    // An open-ended range starting 10 bytes before the end must return exactly the last 10 bytes.
    const testsupport::HttpAnswer tail = httpCall(movie, "GET", {}, {{"Range", "bytes=" + QByteArray::number(content.size() - 10) + "-"}});
    QCOMPARE(tail.status, 206);
    QCOMPARE(tail.body, content.right(10));

    // A start equal to the size lies one byte past the last index (size - 1), so the range cannot
    // be satisfied and the answer is 416.
    QCOMPARE(httpCall(movie, "GET", {}, {{"Range", "bytes=" + QByteArray::number(content.size()) + "-"}}).status, 416);

    // Without a Range header the whole file comes back with 200 rather than 206.
    const testsupport::HttpAnswer whole = httpCall(movie, "GET");
    QCOMPARE(whole.status, 200);
    QCOMPARE(whole.body.size(), content.size());

    // Wrong credentials and unknown ids are refused.
    QCOMPARE(httpCall(server.url("/movie/demo/wrong/5001.mkv"), "GET").status, 403);
    // 99999 is an id the catalogue does not hold, so the answer is 404; the wrong password above
    // gives 403 instead.
    QCOMPARE(httpCall(server.url("/movie/demo/demo/99999.mkv"), "GET").status, 404);
}

void TestDevServer::panelLoginAndGuide()
{
    DevServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    // Credentials travel in the query string; a valid pair must give both user_info and
    // server_info, with auth set to 1.
    const QJsonObject login = httpCall(server.url("/player_api.php?username=demo&password=demo"), "GET").object();
    QVERIFY(login.value("user_info").isObject());
    QVERIFY(login.value("server_info").isObject());
    QVERIFY(login["user_info"]["exp_date"].isString());
    QCOMPARE(login["user_info"]["auth"].toInt(), 1);

    // A wrong password still gets a JSON object, but with auth 0 and without server_info.
    const QJsonObject refused = httpCall(server.url("/player_api.php?username=demo&password=nope"), "GET").object();
    QCOMPARE(refused["user_info"]["auth"].toInt(), 0);
    QVERIFY(!refused.contains("server_info"));

    // The guide always has a programme running now, and archive entries on catch-up channels.
    const QJsonObject guide = httpCall(server.url("/player_api.php?username=demo&password=demo"
                                              "&action=get_simple_data_table&stream_id=1001"),
                                   "GET")
                                  .object();
    // The clock is read after the guide has been fetched, so the programme found running is the
    // one that covers the moment of the check.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int running = 0, archived = 0;
    // Zero marks the first listing, which has no predecessor to join up with.
    qint64 previousStop = 0;
    for (const QJsonValue &v : guide.value("epg_listings").toArray()) {
        // The panel sends its timestamps as JSON strings, so they are converted to integers before
        // they are compared.
        const qint64 start = v["start_timestamp"].toString().toLongLong();
        const qint64 stop = v["stop_timestamp"].toString().toLongLong();
        QVERIFY(start < stop);
        if (previousStop)
            QCOMPARE(start, previousStop); // no gaps, no overlaps
        previousStop = stop;
        // A bool adds 0 or 1, so exactly one listing must cover the current second.
        running += start <= now && now < stop;
        archived += v["has_archive"].toInt();
        // Titles are Base64 text and must decode to something non-empty.
        QVERIFY(!QByteArray::fromBase64(v["title"].toString().toLatin1()).isEmpty());
    }
    QCOMPARE(running, 1);
    QVERIFY(archived > 0);
    // The last listing must end more than 12 hours (43200 s) after now.
    QVERIFY(previousStop > now + 12 * 3600);
}

// Two rows: the panel's m3u_plus export and the plain list, each with the path prefixes its movie
// and episode addresses start with.
void TestDevServer::m3uListsMatchThePanel_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("moviePath");
    QTest::addColumn<QString>("episodePath");
    QTest::addRow("panel export") << "/get.php?username=demo&password=demo&type=m3u_plus&output=ts"
                                  << "/movie/demo/demo/" << "/series/demo/demo/";
    QTest::addRow("plain list") << "/lists/demo.m3u" << "/plain/movies/" << "/plain/series/";
}

void TestDevServer::m3uListsMatchThePanel()
{
    QFETCH(QString, list);
    QFETCH(QString, moviePath);
    QFETCH(QString, episodePath);
    DevServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    // The body is read as a header line followed by pairs of #EXTINF and address lines.
    const testsupport::HttpAnswer m3u = httpCall(server.url(list), "GET");
    QCOMPARE(m3u.status, 200);
    QVERIFY(m3u.body.startsWith("#EXTM3U"));
    int movies = 0, episodes = 0, channels = 0, catchUp = 0;
    QStringList addresses;
    const QList<QByteArray> lines = m3u.body.split('\n');
    // i + 1 < size keeps every #EXTINF paired with an address. For example, a header, two entries
    // and the empty piece after the final newline make 6 lines: i takes 1 and 3, then stops at 5.
    for (int i = 1; i + 1 < lines.size(); i += 2) {
        QVERIFY2(lines[i].startsWith("#EXTINF:-1 tvg-id=\""), lines[i].constData());
        QVERIFY(lines[i].contains(" tvg-name=\"") && lines[i].contains(" group-title=\""));
        const QString address = QString::fromUtf8(lines[i + 1]);
        QVERIFY2(address.startsWith(server.baseUrl()), qPrintable(address));
        // Classification goes by the path after the base URL, so the server's host and port play
        // no part in it.
        const QString path = address.mid(server.baseUrl().size());
        // The catch-up group is tested first, so its entries are not also counted as live
        // channels.
        if (lines[i].contains(" group-title=\"Catch-up\"")) {
            ++catchUp; // the catalogue's channels once more, one per catch-up mode
        } else if (path.startsWith(moviePath)) {
            ++movies;
            addresses << address;
        } else if (path.startsWith(episodePath)) {
            ++episodes;
            addresses << address;
        } else {
            ++channels;
        }
    }
    // Counts the entries of the JSON array the panel API returns for one action.
    auto count = [&](const char *action) {
        return QJsonDocument::fromJson(httpCall(QUrl(server.apiBaseUrl() + "&action=" + action), "GET").body)
            .array()
            .size();
    };
    // Only the plain list carries catch-up entries: five, one per mode exercised in
    // m3uCatchUpArchives_data. The panel export carries none.
    QCOMPARE(catchUp, list.startsWith("/lists/") ? 5 : 0);
    QCOMPARE(movies, count("get_vod_streams"));
    QCOMPARE(channels, count("get_live_streams"));
    // Episodes must outnumber the series themselves.
    QVERIFY(episodes > count("get_series"));

    // The skip comes after the counts, so the list checks still run when no media was generated.
    if (!QFile::exists(testsupport::mediaDir() + "/movie.mp4"))
        QSKIP("media not generated (scripts/gen-media.sh)");
    for (const QString &address : std::as_const(addresses)) {
        // bytes=0-187 asks for 188 bytes, the size of one MPEG transport stream packet; every
        // movie and episode address must answer it with 206.
        const testsupport::HttpAnswer a = httpCall(QUrl(address), "GET", {}, {{"Range", "bytes=0-187"}});
        QVERIFY2(a.status == 206 && a.body.size() == 188, qPrintable(address));
    }
}

void TestDevServer::generatedCatalogueIsDeterministic()
{
    // Each call starts a fresh server, so two calls with the same arguments can still differ in
    // port. The port is masked before the bodies are compared.
    auto fetch = [](const QStringList &args, const char *action) {
        DevServer server(args);
        // A server that fails to start yields an empty body, which then fails the size and
        // equality checks below.
        if (!server.start())
            return QByteArray();
        QByteArray body = httpCall(QUrl(server.apiBaseUrl() + "&action=" + action), "GET").body;
        // Only the address: the port's digits can also stand inside an id or a date.
        return body.replace("127.0.0.1:" + QByteArray::number(server.port()), "127.0.0.1:PORT");
    };
    // The same size with seeds 11 and 12: the seed alone must change the catalogue.
    const QStringList a{"--catalog", "generated", "--size", "300", "--seed", "11"};
    const QStringList b{"--catalog", "generated", "--size", "300", "--seed", "12"};
    const QByteArray first = fetch(a, "get_vod_streams");
    QCOMPARE(QJsonDocument::fromJson(first).array().size(), 300);
    // The same seed must give a byte-identical list once the port is masked.
    QCOMPARE(fetch(a, "get_vod_streams"), first);
    QVERIFY(fetch(b, "get_vod_streams") != first);
    // With --size 300 the generated catalogue is expected to hold 60 series.
    QCOMPARE(QJsonDocument::fromJson(fetch(a, "get_series")).array().size(), 60);
}

// The guide leaves in pieces as it is written (no length known in advance),
// plain or compressed, and both forms read as the same guide.
void TestDevServer::guideIsSentAsItIsWritten()
{
    // A large generated catalogue with 300 channels makes the guide big enough to be sent in
    // several pieces.
    DevServer server({"--catalog", "generated", "--size", "300", "--channels", "300"});
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    const testsupport::HttpAnswer plain = httpCall(server.url("/guide/demo.xml"), "GET");
    const testsupport::HttpAnswer packed = httpCall(server.url("/guide/demo.xml.gz"), "GET");
    // One error string serves both parses; it must still be empty after each of them.
    QString error;
    const XmltvGuide fromPlain = XmltvGuide::parse(plain.body, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const XmltvGuide fromPacked = XmltvGuide::parse(packed.body, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const testsupport::HttpAnswer *answer : {&plain, &packed}) {
        QCOMPARE(answer->status, 200);
        // Both forms must be sent chunked, with no Content-Length header.
        QCOMPARE(answer->headers.value("transfer-encoding"), QByteArray("chunked"));
        QVERIFY(!answer->headers.contains("content-length"));
    }
    // 4 * 64 * 1024 = 262144 bytes: the plain guide must exceed this.
    QVERIFY(plain.body.size() > 4 * 64 * 1024);
    // The closing tag at the end shows the last piece arrived whole.
    QVERIFY(plain.body.endsWith("</tv>\n"));
    QVERIFY(fromPlain.channels().size() > 100);
    // The compressed form must read as the same guide: the same numbers of channels and programmes
    // as the plain one.
    QCOMPARE(fromPacked.channels().size(), fromPlain.channels().size());
    QCOMPARE(fromPacked.programmes().size(), fromPlain.programmes().size());
}

QTEST_GUILESS_MAIN(TestDevServer)
// The demo list's catch-up channels: the address each mode builds for a
// programme of yesterday plays; one whose placeholders do not fit is refused.
void TestDevServer::m3uCatchUpArchives_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("startShift"); // seconds the start given to the server is off by
    QTest::addColumn<double>("correction"); // hours; moves the local date fields with the times
    QTest::addColumn<int>("status");
    // Each of the five modes, with no shift and no correction, must build an address that plays
    // (200).
    for (const char *name : {"Catch-up Default", "Catch-up Append", "Catch-up Shift", "Catch-up Flussonic",
                             "Catch-up Xtream"})
        QTest::addRow("%s", name) << QString::fromLatin1(name) << qint64(0) << 0.0 << 200;
    // Moving the start by 3600 s after the address is built leaves the address's date fields
    // describing the old start, so the server refuses it with 400.
    QTest::addRow("date fields that are not the start's") << "Catch-up Default" << qint64(3600) << 0.0 << 400;
    // A correction of -30 hours is given to the mode, with 404 expected for this row.
    QTest::addRow("a start in the future") << "Catch-up Default" << qint64(0) << -30.0 << 404;
    // A correction of 96 hours (four days) is given to the mode, with 404 expected for this row.
    QTest::addRow("a start outside the archive") << "Catch-up Xtream" << qint64(0) << 96.0 << 404;
}

void TestDevServer::m3uCatchUpArchives()
{
    QFETCH(QString, name);
    QFETCH(qint64, startShift);
    QFETCH(double, correction);
    QFETCH(int, status);
    // Playback needs the generated live.ts file; without it the test skips.
    if (!QFile::exists(testsupport::mediaDir() + "/live.ts"))
        QSKIP("media not generated (scripts/gen-media.sh)");
    DevServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    const testsupport::HttpAnswer m3u = httpCall(server.url("/lists/demo.m3u"), "GET");
    QCOMPARE(m3u.status, 200);
    // The plain list is parsed the way the program parses M3U text, so each channel comes with its
    // own catch-up mode.
    const Catalogue c = parseM3uText(QByteArrayView(m3u.body), {}, VirtualTitles::forM3u());
    ChannelPtr channel;
    // Channels are matched by title; if several share a title, the last one found is used.
    for (const ChannelPtr &ch : c.channels)
        if (ch->title == name)
            channel = ch;
    QVERIFY(channel && channel->catchup);
    // A copy of the mode is taken so the row's correction can be set without touching the
    // catalogue.
    M3uCatchup mode = *channel->catchup;
    mode.correction = correction;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Yesterday rounded down to a half hour. For example, now = 1000000 gives 913600, then 913600
    // / 1800 = 507, then 507 * 1800 = 912600. The programme then runs 1800 s from there.
    const qint64 start = (now - 86400) / 1800 * 1800;
    // The address is built from the channel's M3U URL for the programme [start, start + 1800). An
    // empty result would mean the mode produced no address.
    QString address = m3u_catchup::address(channel->m3uUrl.toString(), mode, {start, start + 1800, {}}, now, 0);
    QVERIFY(!address.isEmpty());
    // The text start=<start> is replaced only where the built address contains it exactly; an
    // address without it is left unchanged.
    if (startShift)
        address.replace(QStringLiteral("start=%1").arg(start), QStringLiteral("start=%1").arg(start + startShift));
    const testsupport::HttpAnswer a = httpCall(QUrl(address), "GET", {}, {{"Range", "bytes=0-187"}});
    // 206 is mapped to 200, so the data rows can state plain success for a ranged play.
    QCOMPARE(a.status == 206 ? 200 : a.status, status);
}

#include "tst_devserver.moc"
