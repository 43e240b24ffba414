#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include "repositories/data_encode/transport_alphabet.h"
#include "support/devserver.h"
#include "support/test_support.h"

using testsupport::DevServer;

namespace {

struct Answer {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QMap<QByteArray, QByteArray> headers;
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
};

Answer send(const QUrl &url, const QByteArray &verb, const QByteArray &body = {},
            const QList<QPair<QByteArray, QByteArray>> &headers = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto &[k, v] : headers)
        request.setRawHeader(k, v);
    QNetworkReply *reply = nam.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.error = reply->error();
    for (const auto &[k, v] : reply->rawHeaderPairs())
        a.headers.insert(k.toLower(), v);
    delete reply;
    return a;
}

// The transport text, written independently of the player's encoder.
QByteArray encode(const QByteArray &json, int position = -1, int filler = -1)
{
    const QByteArray b = json.toBase64();
    auto *rng = QRandomGenerator::global();
    if (position < 0)
        position = rng->bounded(42) + 2;
    if (filler < 0)
        filler = rng->bounded(62);
    QByteArray out = b.left(position);
    for (int i = 0; i < filler; ++i)
        out += TransportAlphabet::chars[rng->bounded(TransportAlphabet::size)];
    out += b.mid(position);
    out += TransportAlphabet::chars[position];
    out += TransportAlphabet::chars[filler];
    return out;
}

QJsonObject decode(const QByteArray &text)
{
    const int p = TransportAlphabet::indexOf(text.at(text.size() - 2));
    const int n = TransportAlphabet::indexOf(text.at(text.size() - 1));
    const QByteArray u = text.left(text.size() - 2);
    return QJsonDocument::fromJson(QByteArray::fromBase64(u.left(p) + u.mid(p + n))).object();
}

QByteArray envelope(const QJsonObject &request)
{
    return QJsonDocument(QJsonObject{{"data", QString::fromLatin1(encode(
                             QJsonDocument(request).toJson(QJsonDocument::Compact)))}})
        .toJson(QJsonDocument::Compact);
}

const QString kDevice = QString::fromUtf8("WINDOWS-é3f1c2-Ω-4711");

QString deviceField() { return QString::fromLatin1(kDevice.toUtf8().toBase64()); }

QJsonObject authRequest()
{
    return {{"app_device_id", deviceField()}, {"app_type", "windows"}, {"version", "1.0.0"}};
}

// The decoded answer of /authenticate, or an empty object.
QJsonObject authenticate(const DevServer &server)
{
    const Answer a = send(server.url("/authenticate"), "POST", envelope(authRequest()));
    if (a.status != 200)
        return {};
    return decode(a.object().value("data").toString().toLatin1());
}

QJsonObject playlistRequest(const QString &mac, const QString &id, const QString &name, const QString &url,
                            const QString &type)
{
    return {{"app_device_id", deviceField()}, {"app_type", "windows"}, {"mac_address", mac},
            {"playlist_id", id},              {"playlist_name", name}, {"playlist_url", url},
            {"playlist_type", type}};
}

QJsonObject deleteRequest(const QString &mac, const QString &id)
{
    return {{"app_device_id", deviceField()}, {"app_type", "windows"}, {"mac_address", mac}, {"playlist_id", id}};
}

QString idText(const QJsonValue &v) { return v.isString() ? v.toString() : QString::number(v.toInteger()); }

const QStringList kWordKeys = QStringLiteral(
    "_12_hour_format _24_hour_format account add_m3u_url add_playlist add_to_favorite all audio_track auto "
    "automatic back cancel catch_up change_language change_layout change_playlist channels clear_channel_title "
    "clear_movie_title clear_series_title confirm_password connect connected continue_watching "
    "current_password_does_not_match current_password_is_required default delelte_playlist delete device_key "
    "edit enable_subtitles enter_m3u exit favorite favorites find_moive grid_layout home list_layout live "
    "live_sort live_tv mac_address movies new_password new_password_is_required no_audio_track_exists "
    "no_subtitles_exists off ok parent_account_password_changed parent_control password "
    "password_confirm_is_required password_not_match playlist playlist_expire_date playlist_name "
    "playlsit_description playlsit_title recently_viewed reload remove_favorites resume_to_watch search season "
    "select_all select_categories_you_want_to_hide series settings str_edit_playlist str_update_playlist "
    "stream_format subtitel_background subtitel_color subtitel_size subtitle subtitle_settings time_format "
    "trailer unselect_all url_post user_name watch_now watch_season xtream_code_api")
    .split(QLatin1Char(' '));

} // namespace

class TestDevServer : public QObject {
    Q_OBJECT

private slots:
    void authenticateAndPlaylistRoundTrip();
    void malformedRequestsChangeNothing_data();
    void malformedRequestsChangeNothing();
    void dataSurvivesRestart_data();
    void dataSurvivesRestart();
    void rangeRequestsOnMedia();
    void panelLoginAndGuide();
    void m3uListsMatchThePanel_data();
    void m3uListsMatchThePanel();
    void generatedCatalogueIsDeterministic();
};

void TestDevServer::authenticateAndPlaylistRoundTrip()
{
    DevServer server({"--demo"});
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    const QJsonObject first = authenticate(server);
    const QString mac = first.value("mac_address").toString();
    QVERIFY(QRegularExpression("^([0-9A-F]{2}:){5}[0-9A-F]{2}$").match(mac).hasMatch());
    QVERIFY(!first.value("device_key").toString().isEmpty());

    // Every word key in every language.
    const QJsonArray languages = first.value("languages").toArray();
    QStringList codes;
    for (const QJsonValue &l : languages) {
        codes << l["code"].toString();
        const QJsonObject words = l["words"].toObject();
        for (const QString &key : kWordKeys)
            QVERIFY2(words.value(key).isString() && !words.value(key).toString().isEmpty(),
                     qPrintable(l["code"].toString() + ": " + key));
    }
    QCOMPARE(codes, (QStringList{"en", "fr", "es"}));

    // A new device in demo mode owns an Xtream account and an M3U list on this server.
    const QJsonArray demo = first.value("urls").toArray();
    QCOMPARE(demo.size(), 2);
    QVERIFY(demo[0]["url"].toString().startsWith(server.baseUrl() + "/get.php?username="));
    QCOMPARE(demo[1]["url"].toString(), server.baseUrl() + "/lists/demo.m3u");

    // Same identity, same address and key.
    const QJsonObject again = authenticate(server);
    QCOMPARE(again.value("mac_address").toString(), mac);
    QCOMPARE(again.value("device_key"), first.value("device_key"));

    const QString name = QString::fromUtf8("Mes chaînes — été");
    Answer added = send(server.url("/playlists"), "POST",
                        envelope(playlistRequest(mac, "", name, "http://h:8080/list.m3u", "general")));
    QCOMPARE(added.status, 200);
    const QString id = idText(added.object().value("id"));
    QCOMPARE(added.object().value("name").toString(), name);
    QCOMPARE(added.object().value("url").toString(), QStringLiteral("http://h:8080/list.m3u"));
    QCOMPARE(added.object().value("is_protected").toInt(), 0);

    Answer edited = send(server.url("/playlists"), "POST",
                         envelope(playlistRequest(mac, id, "Renamed", "http://h:8080/get.php?username=a&password=b",
                                                  "xc")));
    QCOMPARE(edited.status, 200);
    QCOMPARE(idText(edited.object().value("id")), id);
    QCOMPARE(edited.object().value("name").toString(), QStringLiteral("Renamed"));

    const QJsonArray urls = authenticate(server).value("urls").toArray();
    QCOMPARE(urls.size(), 3);
    QCOMPARE(idText(urls[2]["id"]), id);
    QCOMPARE(urls[2]["name"].toString(), QStringLiteral("Renamed"));

    const Answer deleted = send(server.url("/playlists/delete"), "POST", envelope(deleteRequest(mac, id)));
    QCOMPARE(deleted.status, 200);
    QCOMPARE(deleted.object().value("status"), QJsonValue(true));
    QCOMPARE(authenticate(server).value("urls").toArray().size(), 2);

    // Deleting it again finds nothing.
    QCOMPARE(send(server.url("/playlists/delete"), "POST", envelope(deleteRequest(mac, id))).status, 404);
}

void TestDevServer::malformedRequestsChangeNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QJsonObject>("request"); // sent as a transport text instead of body when given;
                                              // "%MAC%" stands for the device's own address
    QTest::addColumn<int>("status");

    auto env = [](const QJsonObject &o) { return o; };
    const QByteArray goodJson = QJsonDocument(authRequest()).toJson(QJsonDocument::Compact);
    QByteArray emptyHead = encode(goodJson, 2, 0);
    emptyHead[emptyHead.size() - 2] = TransportAlphabet::chars[0];
    QByteArray pastEnd = encode(goodJson, 43, 61);
    pastEnd.chop(60);
    pastEnd += TransportAlphabet::chars[43];
    pastEnd += TransportAlphabet::chars[61];
    auto wrap = [](const QByteArray &text) { return QByteArray("{\"data\":\"") + text + "\"}"; };

    QTest::addRow("not json") << "/authenticate" << QByteArray("data=xyz") << QJsonObject() << 400;
    QTest::addRow("json list") << "/authenticate" << QByteArray("[1,2]") << QJsonObject() << 400;
    QTest::addRow("no data field") << "/playlists" << QByteArray("{\"x\":1}") << QJsonObject() << 400;
    QTest::addRow("data not text") << "/playlists" << QByteArray("{\"data\":42}") << QJsonObject() << 400;
    QTest::addRow("marker outside alphabet") << "/authenticate" << wrap(encode(goodJson).chopped(1) + "+") << QJsonObject() << 400;
    QTest::addRow("position marker zero") << "/authenticate" << wrap(emptyHead) << QJsonObject() << 400;
    QTest::addRow("filler past the end") << "/authenticate" << wrap(pastEnd) << QJsonObject() << 400;
    QTest::addRow("not base64") << "/authenticate" << wrap(QByteArray("!!!!notbase64!!!!") + "aa") << QJsonObject() << 400;
    QTest::addRow("payload not object") << "/authenticate" << wrap(encode("[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"i\",\"j\",\"k\",\"l\"]")) << QJsonObject() << 400;
    QTest::addRow("device id not base64")
        << "/playlists/delete"
        << QByteArray() << env({{"app_device_id", "###"}, {"app_type", "windows"}, {"mac_address", "%MAC%"}, {"playlist_id", "1"}})
        << 400;
    QTest::addRow("missing playlist_url")
        << "/playlists"
        << QByteArray() << env({{"app_device_id", deviceField()}, {"app_type", "windows"}, {"mac_address", "%MAC%"},
                {"playlist_id", ""}, {"playlist_name", "x"}, {"playlist_type", "xc"}})
        << 400;
    QTest::addRow("unknown playlist type")
        << "/playlists" << QByteArray() << env(playlistRequest("%MAC%", "", "x", "http://h/l.m3u", "m3u")) << 400;
    QTest::addRow("playlist id not a number")
        << "/playlists" << QByteArray() << env(playlistRequest("%MAC%", "1 OR 1=1", "x", "http://h/l.m3u", "xc")) << 400;
    QTest::addRow("another device's address")
        << "/playlists/delete" << QByteArray() << env(deleteRequest("02:00:00:00:00:01", "1")) << 403;
    QTest::addRow("unknown playlist") << "/playlists/delete" << QByteArray() << env(deleteRequest("%MAC%", "999999")) << 404;
    QTest::addRow("edit unknown playlist")
        << "/playlists" << QByteArray() << env(playlistRequest("%MAC%", "999999", "x", "http://h/l.m3u", "xc")) << 404;
}

void TestDevServer::malformedRequestsChangeNothing()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QJsonObject, request);
    QFETCH(int, status);

    DevServer server({"--demo"});
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    const QJsonObject before = authenticate(server);
    const QString mac = before.value("mac_address").toString();
    QVERIFY(!mac.isEmpty());

    if (!request.isEmpty()) {
        if (request.value("mac_address") == QJsonValue("%MAC%"))
            request.insert("mac_address", mac);
        body = envelope(request);
    }
    const Answer a = send(server.url(path), "POST", body);
    QCOMPARE(a.status, status);
    QVERIFY2(a.object().value("error").isString(), a.body.constData());

    const QJsonObject after = authenticate(server);
    QCOMPARE(after.value("urls"), before.value("urls"));
    QCOMPARE(after.value("mac_address"), before.value("mac_address"));
}

void TestDevServer::dataSurvivesRestart_data()
{
    QTest::addColumn<bool>("crash");
    QTest::addRow("terminated") << false;
    QTest::addRow("killed") << true;
}

void TestDevServer::dataSurvivesRestart()
{
    QFETCH(bool, crash);
    DevServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    const QJsonObject first = authenticate(server);
    QCOMPARE(first.value("urls").toArray().size(), 0); // not in demo mode
    const QString mac = first.value("mac_address").toString();
    const Answer added = send(server.url("/playlists"), "POST",
                              envelope(playlistRequest(mac, "", "Kept", "http://h/kept.m3u", "general")));
    QCOMPARE(added.status, 200);

    if (crash)
        server.kill();
    else
        server.stop();
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    const QJsonObject later = authenticate(server);
    QCOMPARE(later.value("mac_address").toString(), mac);
    QCOMPARE(later.value("device_key"), first.value("device_key"));
    const QJsonArray urls = later.value("urls").toArray();
    QCOMPARE(urls.size(), 1);
    QCOMPARE(urls[0]["name"].toString(), QStringLiteral("Kept"));
    QCOMPARE(idText(urls[0]["id"]), idText(added.object().value("id")));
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

    const Answer part = send(movie, "GET", {}, {{"Range", "bytes=1000-1999"}});
    QCOMPARE(part.status, 206);
    QCOMPARE(part.body, content.mid(1000, 1000));
    QCOMPARE(part.headers.value("content-range"), QByteArray("bytes 1000-1999/") + QByteArray::number(content.size()));

    const Answer tail = send(movie, "GET", {}, {{"Range", "bytes=" + QByteArray::number(content.size() - 10) + "-"}});
    QCOMPARE(tail.status, 206);
    QCOMPARE(tail.body, content.right(10));

    QCOMPARE(send(movie, "GET", {}, {{"Range", "bytes=" + QByteArray::number(content.size()) + "-"}}).status, 416);

    const Answer whole = send(movie, "GET");
    QCOMPARE(whole.status, 200);
    QCOMPARE(whole.body.size(), content.size());

    // Wrong credentials and unknown ids are refused.
    QCOMPARE(send(server.url("/movie/demo/wrong/5001.mkv"), "GET").status, 403);
    QCOMPARE(send(server.url("/movie/demo/demo/99999.mkv"), "GET").status, 404);
}

void TestDevServer::panelLoginAndGuide()
{
    DevServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    const QJsonObject login = send(server.url("/player_api.php?username=demo&password=demo"), "GET").object();
    QVERIFY(login.value("user_info").isObject());
    QVERIFY(login.value("server_info").isObject());
    QVERIFY(login["user_info"]["exp_date"].isString());
    QCOMPARE(login["user_info"]["auth"].toInt(), 1);

    const QJsonObject refused = send(server.url("/player_api.php?username=demo&password=nope"), "GET").object();
    QCOMPARE(refused["user_info"]["auth"].toInt(), 0);
    QVERIFY(!refused.contains("server_info"));

    // The guide always has a programme running now, and archive entries on catch-up channels.
    const QJsonObject guide = send(server.url("/player_api.php?username=demo&password=demo"
                                              "&action=get_simple_data_table&stream_id=1001"),
                                   "GET")
                                  .object();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int running = 0, archived = 0;
    qint64 previousStop = 0;
    for (const QJsonValue &v : guide.value("epg_listings").toArray()) {
        const qint64 start = v["start_timestamp"].toString().toLongLong();
        const qint64 stop = v["stop_timestamp"].toString().toLongLong();
        QVERIFY(start < stop);
        if (previousStop)
            QCOMPARE(start, previousStop); // no gaps, no overlaps
        previousStop = stop;
        running += start <= now && now < stop;
        archived += v["has_archive"].toInt();
        QVERIFY(!QByteArray::fromBase64(v["title"].toString().toLatin1()).isEmpty());
    }
    QCOMPARE(running, 1);
    QVERIFY(archived > 0);
    QVERIFY(previousStop > now + 12 * 3600);
}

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

    const Answer m3u = send(server.url(list), "GET");
    QCOMPARE(m3u.status, 200);
    QVERIFY(m3u.body.startsWith("#EXTM3U"));
    int movies = 0, episodes = 0, channels = 0;
    QStringList addresses;
    const QList<QByteArray> lines = m3u.body.split('\n');
    for (int i = 1; i + 1 < lines.size(); i += 2) {
        QVERIFY2(lines[i].startsWith("#EXTINF:-1 tvg-id=\""), lines[i].constData());
        QVERIFY(lines[i].contains(" tvg-name=\"") && lines[i].contains(" group-title=\""));
        const QString address = QString::fromUtf8(lines[i + 1]);
        QVERIFY2(address.startsWith(server.baseUrl()), qPrintable(address));
        const QString path = address.mid(server.baseUrl().size());
        if (path.startsWith(moviePath)) {
            ++movies;
            addresses << address;
        } else if (path.startsWith(episodePath)) {
            ++episodes;
            addresses << address;
        } else {
            ++channels;
        }
    }
    auto count = [&](const char *action) {
        return QJsonDocument::fromJson(send(QUrl(server.apiBaseUrl() + "&action=" + action), "GET").body)
            .array()
            .size();
    };
    QCOMPARE(movies, count("get_vod_streams"));
    QCOMPARE(channels, count("get_live_streams"));
    QVERIFY(episodes > count("get_series"));

    if (!QFile::exists(testsupport::mediaDir() + "/movie.mp4"))
        QSKIP("media not generated (scripts/gen-media.sh)");
    for (const QString &address : std::as_const(addresses)) {
        const Answer a = send(QUrl(address), "GET", {}, {{"Range", "bytes=0-187"}});
        QVERIFY2(a.status == 206 && a.body.size() == 188, qPrintable(address));
    }
}

void TestDevServer::generatedCatalogueIsDeterministic()
{
    auto fetch = [](const QStringList &args, const char *action) {
        DevServer server(args);
        if (!server.start())
            return QByteArray();
        QByteArray body = send(QUrl(server.apiBaseUrl() + "&action=" + action), "GET").body;
        return body.replace(QByteArray::number(server.port()), "PORT");
    };
    const QStringList a{"--catalog", "generated", "--size", "300", "--seed", "11"};
    const QStringList b{"--catalog", "generated", "--size", "300", "--seed", "12"};
    const QByteArray first = fetch(a, "get_vod_streams");
    QCOMPARE(QJsonDocument::fromJson(first).array().size(), 300);
    QCOMPARE(fetch(a, "get_vod_streams"), first);
    QVERIFY(fetch(b, "get_vod_streams") != first);
    QCOMPARE(QJsonDocument::fromJson(fetch(a, "get_series")).array().size(), 60);
}

QTEST_GUILESS_MAIN(TestDevServer)
#include "tst_devserver.moc"
