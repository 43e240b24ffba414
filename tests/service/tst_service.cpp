// The device service as users run it: the real vantiro-service over HTTP,
// spoken to by the player's own client, by hand-made requests and by a
// visitor of its web site; its file across crashes and versions; its limits.

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <sqlite3.h>

#include "repositories/data_encode/transport_alphabet.h"
#include "blocs/playlist/opening_flow.h"
#include "shared/navigation/navigator.h"
#include "state/state_env.h"
#include "support/devserver.h"
#include "support/http_call.h"

#include "postgres_cluster.h"

using namespace testsupport;

namespace {

// The device id travels as the Base64 of its UTF-8 bytes, so ids with non-ASCII letters, such as
// the one playersClientRegistersAndEdits uses, still become plain Latin-1 text.
QString deviceField(const QString &deviceId) { return QString::fromLatin1(deviceId.toUtf8().toBase64()); }

QJsonObject authRequest(const QString &deviceId)
{
    return {{"app_device_id", deviceField(deviceId)}, {"app_type", "windows"}, {"version", "1.0.0"}};
}

// An empty id asks for an add and an existing id for an edit of that playlist, as the cases below
// use it.
QJsonObject playlistRequest(const QString &deviceId, const QString &mac, const QString &id, const QString &name,
                            const QString &url, const QString &type)
{
    return {{"app_device_id", deviceField(deviceId)}, {"app_type", "windows"}, {"mac_address", mac},
            {"playlist_id", id}, {"playlist_name", name}, {"playlist_url", url}, {"playlist_type", type}};
}

QJsonObject deleteRequest(const QString &deviceId, const QString &mac, const QString &id)
{
    return {{"app_device_id", deviceField(deviceId)}, {"app_type", "windows"}, {"mac_address", mac},
            {"playlist_id", id}};
}

// The request object goes through transportEnvelope before it is posted, as the player sends it;
// the answer is returned whatever its status.
HttpAnswer post(const DevServer &server, const char *path, const QJsonObject &request)
{
    return httpCall(server.url(QString::fromLatin1(path)), "POST", transportEnvelope(request));
}

// A raw connection to the server from a local address of our choosing
// (any 127.x.y.z reaches it), connected or empty.
std::unique_ptr<QTcpSocket> rawConnection(const DevServer &server, const QString &from = QStringLiteral("127.0.0.1"))
{
    // Binding first picks the source address the service sees; callers QVERIFY the result, because
    // a failed bind or connect returns an empty pointer.
    auto s = std::make_unique<QTcpSocket>();
    if (!s->bind(QHostAddress(from)))
        return {};
    s->connectToHost(QStringLiteral("127.0.0.1"), quint16(server.port()));
    if (!s->waitForConnected(5000))
        return {};
    return s;
}

// The status codes of the answers (interim ones included) in `bytes`.
QList<int> statuses(const QByteArray &bytes)
{
    // The trailing space keeps the match to status lines, so "HTTP/1.1 100 Continue" followed
    // later by "HTTP/1.1 200 OK" gives {100, 200}.
    static const QRegularExpression re(QStringLiteral("HTTP/1\\.1 (\\d{3}) "));
    QList<int> out;
    for (auto it = re.globalMatch(QString::fromLatin1(bytes)); it.hasNext();)
        out << it.next().captured(1).toInt();
    return out;
}

// A complete request with no body; under HTTP/1.1 the connection stays open afterwards, which the
// keep-alive cases rely on.
const QByteArray kCssRequest = "GET /site.css HTTP/1.1\r\nHost: x\r\n\r\n";

// The decoded answer of /authenticate, or an empty object.
QJsonObject authenticate(const DevServer &server, const QString &deviceId)
{
    const HttpAnswer a = post(server, "/authenticate", authRequest(deviceId));
    // Any status other than 200 gives an empty object, which callers then see as missing fields;
    // otherwise the "data" text is decoded back into the answer object.
    return a.status == 200 ? transportDecode(a.object().value("data").toString().toLatin1()) : QJsonObject();
}

// Ids may arrive as JSON numbers or as strings; both are turned into decimal text so they compare
// equal with ids taken from the site or the player.
QString idText(const QJsonValue &v) { return v.isString() ? v.toString() : QString::number(v.toInteger()); }

QStringList names(const QJsonArray &urls)
{
    QStringList out;
    for (const QJsonValue &u : urls)
        out << u["name"].toString();
    return out;
}

// Appended to a service's data folder, hence the leading slash.
const QString kDbFile = QStringLiteral("/vantiro-service.sqlite");

// One value of a query on an SQLite file, as text.
QString sqliteValue(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    QString out;
    // The file is opened with create, so asking a missing path makes an empty database and gives
    // an empty string; any failure, or a query that yields no row, also gives an empty string.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    // The handle is closed whether or not the open succeeded.
    sqlite3_close(db);
    return out;
}

bool sqliteRun(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    // sqlite3_exec runs every statement in the text, so the several-statement setups of
    // startAndSchema_data go through in one call.
    bool ok = sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK
        && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The whole suite runs once for each back end: SQLite files in each
// service's data folder, or (VANTIRO_TEST_BACKEND=postgresql) a real
// PostgreSQL server started for the run, with a new database for each case
// that every service started in it is given through VANTIRO_SERVICE_DATABASE.
bool onPostgres() { return qgetenv("VANTIRO_TEST_BACKEND") == "postgresql"; }

// SQL run on the database the service of the case uses.
bool databaseRun(const DevServer &svc, const char *sql)
{
    // On PostgreSQL the target is the database init() created for this case, read back from the
    // variable the services also read.
    if (onPostgres())
        return PostgresCluster::run(QString::fromUtf8(qgetenv("VANTIRO_SERVICE_DATABASE")), QString::fromUtf8(sql));
    return sqliteRun(svc.dataDir() + kDbFile, sql);
}
QString databaseValue(const DevServer &svc, const char *sql)
{
    if (onPostgres())
        return PostgresCluster::value(QString::fromUtf8(qgetenv("VANTIRO_SERVICE_DATABASE")), QString::fromUtf8(sql));
    return sqliteValue(svc.dataDir() + kDbFile, sql);
}

// A visitor of the web site: keeps the cookies it is given, sends them back,
// and reads the form token of the last page.
class Visitor {
public:
    // An empty forwardedFor sends no X-Forwarded-For header; the language goes out with every
    // request as Accept-Language.
    explicit Visitor(const DevServer &server, QByteArray language = "en", QByteArray forwardedFor = {})
        : m_server(server), m_language(std::move(language)), m_forwardedFor(std::move(forwardedFor))
    {
    }

    // Goes through take(), so cookies and the page are updated from each answer.
    HttpAnswer get(const QString &pathAndQuery) { return take(httpCall(m_server.url(pathAndQuery), "GET", {}, headers(), {})); }

    // Posts a form; "csrf" is added from the last page unless `withToken` is false.
    HttpAnswer post(const QString &path, QList<QPair<QString, QString>> fields, bool withToken = true)
    {
        // The token comes from the last page kept, so a get of a page with a form has to come
        // first; without one the token is empty.
        if (withToken)
            fields.append({QStringLiteral("csrf"), formToken()});
        QByteArray body;
        for (const auto &[k, v] : fields)
            body += (body.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(k) + '=' + QUrl::toPercentEncoding(v);
        return take(httpCall(m_server.url(path), "POST", body, headers(), "application/x-www-form-urlencoded"));
    }

    // Signs in from the sign-in page; the status of the sign-in post.
    int signIn(const QString &mac, const QString &key)
    {
        get(QStringLiteral("/"));
        // Loading "/" first puts a fresh sign-in form, and so a fresh token, into the page before
        // the post.
        return post(QStringLiteral("/login"), {{"mac", mac}, {"key", key}}).status;
    }

    QString formToken() const
    {
        // Only lowercase hex is taken, and only the first such field of the page.
        static const QRegularExpression re(QStringLiteral("name=\"csrf\" value=\"([0-9a-f]*)\""));
        return re.match(QString::fromUtf8(page)).captured(1);
    }

    // Keyed by name, so a later cookie of the same name replaces the earlier one; public so a case
    // can hand one visitor's session to another.
    QMap<QByteArray, QNetworkCookie> cookies;
    QByteArray page;

private:
    HeaderList headers() const
    {
        // The Accept-Language header goes out always; the other two only when there is something
        // to send.
        HeaderList h{{"Accept-Language", m_language}};
        if (!m_forwardedFor.isEmpty())
            h.append({"X-Forwarded-For", m_forwardedFor});
        QByteArray cookie;
        for (const QNetworkCookie &c : cookies)
            cookie += (cookie.isEmpty() ? "" : "; ") + c.name() + '=' + c.value();
        if (!cookie.isEmpty())
            h.append({"Cookie", cookie});
        return h;
    }

    HttpAnswer take(HttpAnswer a)
    {
        for (const QNetworkCookie &c : a.cookies) {
            // A cookie given with an empty value removes the kept one; that is how signing out
            // drops vantiro_session here.
            if (c.value().isEmpty())
                cookies.remove(c.name());
            else
                cookies.insert(c.name(), c);
        }
        // A redirect with an empty body keeps the previous page, so the form token of the last
        // shown page survives a 303.
        if (a.status == 200 || !a.body.isEmpty())
            page = a.body;
        return a;
    }

    // Held by reference: the server must outlive the visitor.
    const DevServer &m_server;
    QByteArray m_language;
    QByteArray m_forwardedFor;
};

// The id is the one sent; the MAC address and the key are the ones the service handed out, empty
// when registration failed.
struct Device {
    QString id;
    QString mac;
    QString key;
};

Device registerDevice(const DevServer &server, const QString &id)
{
    const QJsonObject a = authenticate(server, id);
    return {id, a.value("mac_address").toString(), a.value("device_key").toString()};
}

// Every key that must have non-empty text in each language of /authenticate; each adjacent literal
// ends with a space, since without it two keys would run together after the split.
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
    "trailer unselect_all url_post user_name watch_now watch_season xtream_code_api "
    // Notices, questions and labels of the screens.
    "added_to_favorite answer_too_large cast_label copied_device_key copied_mac_address date_added "
    "delete_playlist_question disabled_edit_playlist exit_question failed_add_playlist failed_delete_playlist "
    "failed_edit_playlist failed_load_details manage_playlists_values name_hint no no_playlists_yet "
    "order_by_a_z order_by_added order_by_number order_by_rating order_by_z_a playlist_data_set_aside "
    "playlist_expires playlist_no_contents protected removed_from_favorite resume resume_question retry "
    "service_unreachable service_not_understood playlist_not_opened provider_refused provider_unreachable "
    "provider_expired device_no_playlists "
    "scan_qr_add_playlist screen_not_available service_offline settings_cannot_be_saved settings_set_aside "
    "signal_lost_reconnecting stop_playback stop_playback_question success_add_playlist "
    "success_delete_playlist success_edit_playlist unavailable_program wrong_pin yes")
    .split(QLatin1Char(' '));

} // namespace

// Each case starts its own ServiceServer; only the provider server and, on PostgreSQL, the cluster
// live for the whole run.
class TestService : public QObject {
    Q_OBJECT

    DevServer m_media; // the provider stand-in the playlists point at
    // Null on the SQLite back end; init() uses that to skip creating databases.
    std::unique_ptr<PostgresCluster> m_postgres;
    // Counts the cases so each gets a database of its own: the third case gets "case3".
    int m_databases = 0;

private slots:
    void initTestCase()
    {
        // Every playlist address in the cases points at this server, so it must be up before any
        // service starts.
        QVERIFY2(m_media.start(), qPrintable(m_media.errorString()));
        if (onPostgres()) {
            m_postgres = std::make_unique<PostgresCluster>();
            QVERIFY2(m_postgres->start(), qPrintable(m_postgres->errorString()));
        }
    }
    void init()
    {
        if (!m_postgres)
            return;
        // The variable is set before the case body runs, so every service that case starts uses
        // the new database.
        const QString url = m_postgres->createDatabase(QStringLiteral("case%1").arg(++m_databases));
        QVERIFY2(!url.isEmpty(), qPrintable(PostgresCluster::lastError()));
        qputenv("VANTIRO_SERVICE_DATABASE", url.toUtf8());
    }
    void cleanupTestCase()
    {
        // The variable is cleared first, then the cluster is stopped and its folder removed with
        // it.
        qunsetenv("VANTIRO_SERVICE_DATABASE");
        m_postgres.reset();
    }

    void playersClientRegistersAndEdits();
    void answerShapes();
    void refusedRequestsChangeNothing_data();
    void refusedRequestsChangeNothing();
    void answeredChangesSurviveAKill();
    void startAndSchema_data();
    void startAndSchema();
    void secondInstance();
    void limits_data();
    void limits();
    void slowClientsAreDropped();
    void parkedConnectionsHoldNoWorker_data();
    void parkedConnectionsHoldNoWorker();
    void parkedConnectionsAreDropped_data();
    void parkedConnectionsAreDropped();
    void connectionsPerClient_data();
    void connectionsPerClient();
    void requestFraming_data();
    void requestFraming();
    void rateLimits_data();
    void rateLimits();
    void healthAndMetrics();
    void signInLockOut_data();
    void signInLockOut();
    void siteManagesPlaylists();
    void formsRefuseBadInput_data();
    void formsRefuseBadInput();
    void userTextIsShownAsText();
    void siteLanguages_data();
    void siteLanguages();
};

// Register, list, add, edit and delete with the player's own client code.
void TestService::playersClientRegistersAndEdits()
{
    // A device that registers gets one starter playlist named "Welcome", pointing at the
    // provider's M3U list.
    ServiceServer svc({"--starter-playlist", "general,Welcome," + m_media.m3uPlaylistUrl()});
    QVERIFY2(svc.start(), qPrintable(svc.errorString()));
    statetest::Env env;
    // The service address and the device id must be in place before the flow starts, since
    // registration sends this id.
    appValues().setServiceBaseUrl(svc.baseUrl());
    appValues().setDeviceId(QStringLiteral("WINDOWS-état-設備-1"));
    Navigator::instance().replaceAll(QStringLiteral("SplashScreen"));
    auto &flow = env.context->read<OpeningFlow>();
    // With no delay the flow goes to home as soon as loading ends, which the waits below expect.
    OpeningFlow::setHomeDelayMs(0);

    // The start opens the device's one playlist; the opening ends with its catalogue.
    QCoro::waitFor(flow.load());
    QTRY_COMPARE_WITH_TIMEOUT(env.content().statusName(), QStringLiteral("ContentProcessStatus.LOADED"), 30000);
    env.settle();
    QCOMPARE(env.playlists().state().playlistsOrEmpty().size(), 1);
    const QString mac = appValues().macAddress();
    // Six uppercase hex pairs separated by colons.
    QVERIFY(QRegularExpression(QStringLiteral("^([0-9A-F]{2}:){5}[0-9A-F]{2}$")).match(mac).hasMatch());
    // Six digits whose first digit is not zero.
    QVERIFY(QRegularExpression(QStringLiteral("^[1-9][0-9]{5}$")).match(appValues().deviceKey()).hasMatch());
    const QString welcome = env.playlists().state().playlistsOrEmpty().first()->id;

    // An empty id adds a new playlist; the call returns whether the service took it.
    QVERIFY(QCoro::waitFor(flow.editPlaylist(QString(), QStringLiteral("Mine"),
                                             m_media.m3uPlaylistUrl(), QStringLiteral("general"))));
    env.settle();
    // The added playlist is the last one in the list the player shows.
    const QString mine = env.playlists().state().playlistsOrEmpty().last()->id;
    // The same id now renames the playlist and switches it to an Xtream address.
    QVERIFY(QCoro::waitFor(flow.editPlaylist(mine, QStringLiteral("Renommée"),
                                             m_media.xtreamPlaylistUrl(), QStringLiteral("xc"))));
    env.settle();
    // Deleting the open playlist opens its neighbour.
    QVERIFY(QCoro::waitFor(flow.deletePlaylist(welcome)));
    // Selection, stored playlist and content each follow the deletion on their own, so each one is
    // awaited.
    QTRY_COMPARE_WITH_TIMEOUT(env.playlists().selectedPlaylistId(), mine, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(env.storage().currentPlaylistStoreName(), mine, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(env.content().statusName(), QStringLiteral("ContentProcessStatus.LOADED"), 30000);
    env.settle();

    // The service holds what the player shows; the same device keeps its address and key.
    const QJsonObject again = authenticate(svc, appValues().deviceId());
    // Authenticating the same device id again returns the same address and key, not a new
    // registration.
    QCOMPARE(again.value("mac_address").toString(), mac);
    QCOMPARE(again.value("device_key").toString(), appValues().deviceKey());
    const QJsonArray urls = again.value("urls").toArray();
    // Only the added and edited playlist remains after the starter one was deleted.
    QCOMPARE(urls.size(), 1);
    QCOMPARE(idText(urls.at(0)["id"]), mine);
    QCOMPARE(urls.at(0)["name"].toString(), QStringLiteral("Renommée"));
    QCOMPARE(urls.at(0)["url"].toString(), m_media.xtreamPlaylistUrl());
    const PlayListList shown = env.playlists().state().playlistsOrEmpty();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first()->title, QStringLiteral("Renommée"));
}

// The answers as the player reads them: every word key in every language,
// numbers for ids and flags, the stored entry after an add.
void TestService::answerShapes()
{
    ServiceServer svc;
    QVERIFY2(svc.start(), qPrintable(svc.errorString()));
    // A fresh service: the device has no starter playlist, hence the empty list checked below.
    const Device d = registerDevice(svc, QStringLiteral("WINDOWS-shapes"));
    const QJsonObject first = authenticate(svc, d.id);
    QStringList codes;
    for (const QJsonValue &l : first.value("languages").toArray()) {
        codes << l["code"].toString();
        const QJsonObject words = l["words"].toObject();
        // Every listed key must have text in every language, and the failure names both the
        // language and the key.
        for (const QString &key : kWordKeys)
            QVERIFY2(!words.value(key).toString().isEmpty(), qPrintable(l["code"].toString() + ": " + key));
    }
    // Exactly these three languages, in this order.
    QCOMPARE(codes, (QStringList{"en", "fr", "es"}));
    QCOMPARE(first.value("urls").toArray().size(), 0);

    const HttpAnswer added = post(svc, "/playlists", playlistRequest(d.id, d.mac, "", "Été", "http://h/a.m3u", "general"));
    QCOMPARE(added.status, 200);
    // The id comes back as a JSON number, and is_protected as the number 0 rather than a boolean.
    QVERIFY(added.object().value("id").isDouble());
    QCOMPARE(added.object().value("is_protected"), QJsonValue(0));
    QCOMPARE(added.object().value("name").toString(), QStringLiteral("Été"));
    const HttpAnswer gone = post(svc, "/playlists/delete", deleteRequest(d.id, d.mac, idText(added.object()["id"])));
    // A delete answers only with a true status and no other field.
    QCOMPARE(gone.object(), (QJsonObject{{"status", true}}));
}

void TestService::refusedRequestsChangeNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");      // sent as it is when there is no request
    QTest::addColumn<QJsonObject>("request");  // sent as a transport text; "%MAC%" and "%ID%" stand for
                                               // the device's address and its playlist
    QTest::addColumn<int>("status");

    const QString dev = QStringLiteral("WINDOWS-refused");
    // The valid authentication request as compact JSON, from which the broken transport texts
    // below are built.
    const QByteArray goodJson = QJsonDocument(authRequest(dev)).toJson(QJsonDocument::Compact);
    // The second-to-last character is overwritten with the alphabet's first, the case the row
    // below calls a position marker of zero.
    QByteArray emptyHead = transportEncode(goodJson, 2, 0);
    emptyHead[emptyHead.size() - 2] = TransportAlphabet::chars[0];
    // The last 60 characters are dropped and two alphabet characters appended in their place, the
    // case the row calls filler past the end.
    QByteArray pastEnd = transportEncode(goodJson, 43, 61);
    pastEnd.chop(60);
    pastEnd += TransportAlphabet::chars[43];
    pastEnd += TransportAlphabet::chars[61];
    // Puts a text into the "data" field as is, for rows that send a hand-made transport text.
    auto wrap = [](const QByteArray &text) { return QByteArray("{\"data\":\"") + text + "\"}"; };
    const QJsonObject none;

    // These rows have no request object, so their body is sent exactly as written.
    QTest::addRow("not json") << "/authenticate" << QByteArray("data=xyz") << none << 400;
    QTest::addRow("json list") << "/authenticate" << QByteArray("[1,2]") << none << 400;
    QTest::addRow("no data field") << "/playlists" << QByteArray("{\"x\":1}") << none << 400;
    QTest::addRow("data not text") << "/playlists" << QByteArray("{\"data\":42}") << none << 400;
    // A valid text with its last character replaced by '+', which the row names as outside the
    // alphabet.
    QTest::addRow("marker outside alphabet") << "/authenticate" << wrap(transportEncode(goodJson).chopped(1) + "+") << none << 400;
    QTest::addRow("position marker zero") << "/authenticate" << wrap(emptyHead) << none << 400;
    QTest::addRow("filler past the end") << "/authenticate" << wrap(pastEnd) << none << 400;
    QTest::addRow("not base64") << "/authenticate" << wrap("!!!!notbase64!!!!aa") << none << 400;
    // The payload decodes to a JSON array, not the object the service expects.
    QTest::addRow("payload not object") << "/authenticate" << wrap(transportEncode(R"(["a","b","c","d","e","f","g","h","i","j","k"])")) << none << 400;
    // The envelope is fine, but the device id field is not Base64.
    QTest::addRow("device id not base64") << "/playlists/delete" << QByteArray()
        << QJsonObject{{"app_device_id", "###"}, {"app_type", "windows"}, {"mac_address", "%MAC%"}, {"playlist_id", "%ID%"}} << 400;
    QTest::addRow("missing playlist_url") << "/playlists" << QByteArray()
        << QJsonObject{{"app_device_id", deviceField(dev)}, {"app_type", "windows"}, {"mac_address", "%MAC%"},
                       {"playlist_id", ""}, {"playlist_name", "x"}, {"playlist_type", "xc"}} << 400;
    // "m3u" is not among the types accepted here, which in these tests are "general" and "xc".
    QTest::addRow("unknown playlist type") << "/playlists" << QByteArray() << playlistRequest(dev, "%MAC%", "", "x", "http://h/l.m3u", "m3u") << 400;
    // A playlist id that is not made of digits alone is refused with 400, before any playlist is
    // looked up.
    QTest::addRow("playlist id not a number") << "/playlists" << QByteArray() << playlistRequest(dev, "%MAC%", "1 OR 1=1", "x", "http://h/l.m3u", "xc") << 400;
    // 201 characters, one past the 200 the site's form names as the limit.
    QTest::addRow("name too long") << "/playlists" << QByteArray() << playlistRequest(dev, "%MAC%", "", QString(201, QChar(0xe9)), "http://h/l.m3u", "general") << 400;
    QTest::addRow("address too long") << "/playlists" << QByteArray() << playlistRequest(dev, "%MAC%", "", "x", "http://h/" + QString(4100, 'a'), "general") << 400;
    // A well-formed delete whose MAC address is not the device's own is forbidden, not just
    // unknown.
    QTest::addRow("another device's address") << "/playlists/delete" << QByteArray() << deleteRequest(dev, "02:00:00:00:00:01", "%ID%") << 403;
    // A device id the service never registered gives 404, even with a real MAC address and
    // playlist id.
    QTest::addRow("unknown device") << "/playlists" << QByteArray() << playlistRequest("WINDOWS-stranger", "%MAC%", "%ID%", "x", "http://h/l.m3u", "general") << 404;
    QTest::addRow("unknown playlist") << "/playlists/delete" << QByteArray() << deleteRequest(dev, "%MAC%", "999999") << 404;
    QTest::addRow("edit unknown playlist") << "/playlists" << QByteArray() << playlistRequest(dev, "%MAC%", "999999", "x", "http://h/l.m3u", "xc") << 404;
}

void TestService::refusedRequestsChangeNothing()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QJsonObject, request);
    QFETCH(int, status);

    // The starter playlist gives the device one playlist whose id "%ID%" can stand for.
    ServiceServer svc({"--starter-playlist", "general,Kept,http://h/kept.m3u"});
    QVERIFY2(svc.start(), qPrintable(svc.errorString()));
    const QString dev = QStringLiteral("WINDOWS-refused");
    // Registering here also records the full answer, which must come back unchanged after the
    // refused request.
    const QJsonObject before = authenticate(svc, dev);
    const QString mac = before.value("mac_address").toString();
    QVERIFY(!mac.isEmpty());

    // Rows with a request object replace their placeholders with the device's values and send that
    // encoded; their body column is ignored.
    if (!request.isEmpty()) {
        for (auto it = request.begin(); it != request.end(); ++it) {
            if (it.value() == QJsonValue("%MAC%"))
                it.value() = mac;
            else if (it.value() == QJsonValue("%ID%"))
                it.value() = idText(before["urls"][0]["id"]);
        }
        body = transportEnvelope(request);
    }
    const HttpAnswer a = httpCall(svc.url(path), "POST", body);
    QCOMPARE(a.status, status);
    // Every refusal has the same shape: status false and an error text.
    QCOMPARE(a.object().value("status"), QJsonValue(false));
    QVERIFY2(a.object().value("error").isString(), a.body.constData());
    // The whole answer, address, key, playlists and words alike, must equal the one from before,
    // so nothing was stored by the refused request.
    QCOMPARE(authenticate(svc, dev), before);
}

// Four writers add and rename playlists as fast as the service answers; the
// service is killed in the middle. The file passes the integrity check and
// holds every change that was answered.
void TestService::answeredChangesSurviveAKill()
{
    // One client writing as fast as it can: more than a player would, so the
    // per-address rate limit is off.
    ServiceServer svc({"--rate-device", "off"});
    QVERIFY2(svc.start(), qPrintable(svc.errorString()));
    const Device d = registerDevice(svc, QStringLiteral("WINDOWS-burst"));

    // One chain of requests: a writer sends its next request only after the previous one is
    // answered, so it never has two in flight.
    struct Writer {
        QString playlist;         // renamed over and over
        // -1 while no rename of this writer has been answered yet.
        int lastAnsweredName = -1;
        int next = 0;
        QStringList answeredAdds; // ids
        bool busy = false;
    };
    // Each writer first adds its own playlist, named "w0 #0" through "w3 #0", that it then renames
    // over and over.
    QList<Writer> writers(4);
    for (int i = 0; i < writers.size(); ++i) {
        const HttpAnswer a = post(svc, "/playlists", playlistRequest(d.id, d.mac, "", QStringLiteral("w%1 #0").arg(i), "http://h/0.m3u", "general"));
        QCOMPARE(a.status, 200);
        writers[i].playlist = idText(a.object()["id"]);
    }

    QNetworkAccessManager nam;
    int answered = 0;
    bool killed = false;
    // Odd steps add a new playlist and even steps rename the writer's own; writer 2's fourth step,
    // for instance, renames it to "w2 #4".
    std::function<void(int)> sendNext = [&](int w) {
        Writer &writer = writers[w];
        if (killed)
            return;
        const int n = ++writer.next;
        const bool rename = n % 2 == 0;
        const QJsonObject request = rename
            ? playlistRequest(d.id, d.mac, writer.playlist, QStringLiteral("w%1 #%2").arg(w).arg(n), "http://h/r.m3u", "general")
            : playlistRequest(d.id, d.mac, "", QStringLiteral("w%1 add %2").arg(w).arg(n), "http://h/a.m3u", "general");
        QNetworkRequest r(svc.url(QStringLiteral("/playlists")));
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = nam.post(r, transportEnvelope(request));
        writer.busy = true;
        // Captures locals by reference; the test does not return until no writer is busy, so no
        // reply runs after they are gone.
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, w, n, rename, reply] {
            reply->deleteLater();
            Writer &wr = writers[w];
            wr.busy = false;
            // A reply cut by the kill after its status line was not answered.
            if (reply->error() != QNetworkReply::NoError
                || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                return;
            const QJsonObject stored = QJsonDocument::fromJson(reply->readAll()).object();
            if (rename)
                wr.lastAnsweredName = n;
            else
                wr.answeredAdds << idText(stored["id"]);
            // The 120th answer across all writers triggers the kill; requests of other writers
            // still in flight may be cut or may already be committed.
            if (++answered == 120) {
                killed = true;
                svc.kill();
                return;
            }
            // The chain goes on only after an answer, which keeps each writer to one request at a
            // time.
            sendNext(w);
        });
    };
    for (int w = 0; w < writers.size(); ++w)
        sendNext(w);
    QTRY_VERIFY_WITH_TIMEOUT(killed, 60000);
    // The cut replies still finish with an error; waiting for them keeps their handlers from
    // running after the test returns.
    QTRY_VERIFY(std::none_of(writers.begin(), writers.end(), [](const Writer &w) { return w.busy; }));

    if (!onPostgres())
        QCOMPARE(sqliteValue(svc.dataDir() + kDbFile, "PRAGMA integrity_check"), QStringLiteral("ok"));
    // The service is started again on the same data to read back what survived.
    QVERIFY2(svc.start(), qPrintable(svc.errorString()));
    QMap<QString, QString> stored;
    for (const QJsonValue &u : authenticate(svc, d.id).value("urls").toArray())
        stored.insert(idText(u["id"]), u["name"].toString());
    for (int w = 0; w < writers.size(); ++w) {
        for (const QString &id : writers[w].answeredAdds)
            QVERIFY2(stored.contains(id), qPrintable(id));
        // The last answered name, or one sent after it that was committed
        // before the kill but not answered.
        const QString name = stored.value(writers[w].playlist);
        // The number after '#' in the stored name: "w1 #6" gives 6.
        const int n = name.section(QLatin1Char('#'), 1).toInt();
        // With no answered rename, max() makes 0 the floor, so the original "#0" name still
        // passes.
        QVERIFY2(name.startsWith(QStringLiteral("w%1 #").arg(w)) && n >= std::max(0, writers[w].lastAnsweredName),
                 qPrintable(name));
    }
}

void TestService::startAndSchema_data()
{
    QTest::addColumn<QString>("setup"); // SQL run on the database before the start; "junk": not a database
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("refusal"); // part of the message; empty: the service starts

    if (onPostgres()) {
        QTest::addRow("a newer schema is refused")
            << "CREATE TABLE schema_version(version INTEGER NOT NULL); INSERT INTO schema_version VALUES(9);"
            << QStringList() << "schema version 9";
    } else {
        // A file in the table layout, but with no schema_version table and no user_version: one
        // device with one protected playlist, id 7.
        const QString unversioned = QStringLiteral(
            "CREATE TABLE devices(id INTEGER PRIMARY KEY, device_id TEXT NOT NULL, app_type TEXT NOT NULL,"
            " mac_address TEXT NOT NULL UNIQUE, device_key TEXT NOT NULL, version TEXT, created_at INTEGER NOT NULL,"
            " last_seen INTEGER, UNIQUE(device_id, app_type));"
            "CREATE TABLE playlists(id INTEGER PRIMARY KEY AUTOINCREMENT, device INTEGER NOT NULL REFERENCES devices(id)"
            " ON DELETE CASCADE, name TEXT NOT NULL, url TEXT NOT NULL, type TEXT NOT NULL, is_protected INTEGER NOT NULL"
            " DEFAULT 0, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);"
            "INSERT INTO devices VALUES(1, 'WINDOWS-old', 'windows', '02:00:00:00:00:0A', '123456', '1.0.0', 0, 0);"
            "INSERT INTO playlists VALUES(7, 1, 'Old list', 'http://h/old.m3u', 'general', 1, 0, 0);");
        QTest::addRow("a file from before versions is adopted") << unversioned << QStringList() << QString();
        QTest::addRow("a newer schema is refused") << "PRAGMA user_version = 9;" << QStringList() << "schema version 9";
        QTest::addRow("a newer schema in its table is refused")
            << "CREATE TABLE schema_version(version INTEGER NOT NULL); INSERT INTO schema_version VALUES(3);"
               "PRAGMA user_version = 2;"
            << QStringList() << "schema version 3";
        // 4096 bytes of 'x' that SQLite cannot open; the message only needs to contain "database".
        QTest::addRow("a file that is not a database") << "junk" << QStringList() << "database";
    }
    // Listening on all addresses without --allow-plain-http is refused, and the next row shows
    // that with it the service starts.
    QTest::addRow("a public address needs consent") << "" << QStringList{"--host", "0.0.0.0"} << "refusing to listen on 0.0.0.0";
    QTest::addRow("a public address with consent") << "" << QStringList{"--host", "0.0.0.0", "--allow-plain-http"} << QString();
}

void TestService::startAndSchema()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, args);
    QFETCH(QString, refusal);
    ServiceServer svc(args);
    const QString file = svc.dataDir() + kDbFile;
    // The junk file is written before the start, in the place the service opens its database.
    if (setup == QLatin1String("junk")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    } else if (!setup.isEmpty()) {
        // On SQLite this creates the file in the service's data folder before the service first
        // opens it.
        QVERIFY(databaseRun(svc, setup.toUtf8().constData()));
    }
    const bool started = svc.start();
    QCOMPARE(started, refusal.isEmpty());
    if (!started) {
        QVERIFY2(svc.errorString().contains(refusal), qPrintable(svc.errorString()));
        return;
    }
    // Only the adopted file holds this device; its address, key, playlist and protection flag come
    // back as the file had them.
    if (setup.contains("WINDOWS-old")) {
        const QJsonObject old = authenticate(svc, QStringLiteral("WINDOWS-old"));
        QCOMPARE(old.value("mac_address").toString(), QStringLiteral("02:00:00:00:00:0A"));
        QCOMPARE(old.value("device_key").toString(), QStringLiteral("123456"));
        QCOMPARE(names(old.value("urls").toArray()), QStringList{"Old list"});
        QCOMPARE(old["urls"][0]["is_protected"], QJsonValue(1));
    }
    // The service is stopped first, so the version read below is what it left behind.
    svc.stop();
    // After any successful start the recorded schema version is 2, also for the adopted file.
    QCOMPARE(databaseValue(svc, "SELECT version FROM schema_version"), QStringLiteral("2"));
    if (!onPostgres()) {
        QCOMPARE(sqliteValue(file, "PRAGMA user_version"), QStringLiteral("2"));
        // Only the owner may read a file that holds keys and passwords.
        QCOMPARE(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }
}

// SQLite files cannot be shared by two programs: a second one on the same
// folder, by its own path or through a symbolic link, is refused. On
// PostgreSQL two instances share everything: devices, site sessions, form
// tokens, lock-outs and rate counts, whichever of them is asked.
void TestService::secondInstance()
{
    if (onPostgres()) {
        ServiceServer a({"--trusted-proxy", "127.0.0.1", "--rate-register", "0.001,2"});
        ServiceServer b({"--trusted-proxy", "127.0.0.1", "--rate-register", "0.001,2"});
        QVERIFY2(a.start(), qPrintable(a.errorString()));
        QVERIFY2(b.start(), qPrintable(b.errorString()));
        // Registered on a, the device is known to b with the same address and key.
        const Device d = registerDevice(a, QStringLiteral("WINDOWS-shared"));
        const QJsonObject onB = authenticate(b, d.id);
        QCOMPARE(onB.value("mac_address").toString(), d.mac);
        QCOMPARE(onB.value("device_key").toString(), d.key);
        // The registration limit (two a client) counts on both.
        QCOMPARE(post(b, "/authenticate", authRequest(QStringLiteral("WINDOWS-shared-2"))).status, 200);
        QCOMPARE(post(a, "/authenticate", authRequest(QStringLiteral("WINDOWS-shared-3"))).status, 429);

        // Signed in on one, the session and its form token hold on the other.
        Visitor visitor(a);
        // 303 is the redirect that follows a successful sign-in.
        QCOMPARE(visitor.signIn(d.mac, d.key), 303);
        Visitor onOther(b);
        // Copying the cookies hands the session made on a to a visitor of b.
        onOther.cookies = visitor.cookies;
        QVERIFY(onOther.get(QStringLiteral("/")).body.contains("playlist"));
        // The token sent here comes from the page b served, within the session a created, and b
        // accepts it.
        QCOMPARE(onOther.post(QStringLiteral("/add"), {{"name", "Shared"}, {"kind", "m3u"}, {"url", "http://h/s.m3u"}}).status, 303);
        QCOMPARE(names(authenticate(a, d.id).value("urls").toArray()), QStringList{"Shared"});

        // Wrong keys tried on both lock the device out on both.
        Visitor attacker(a, "en", "198.51.100.8");
        // The wrong-key visitor first loads the sign-in page on a, for its cookies and form token.
        attacker.get(QStringLiteral("/"));
        Visitor attackerOnB(b, "en", "198.51.100.8");
        attackerOnB.cookies = attacker.cookies;
        // The page is copied too, so posts to b carry the token from a's page.
        attackerOnB.page = attacker.page;
        // The wrong key is picked so that it can never equal the device's real key.
        const QString wrong = d.key == QLatin1String("999999") ? QStringLiteral("999998") : QStringLiteral("999999");
        // Tries alternate between a and b; the first four answer 401 and the fifth 429, so both
        // services count the same failures.
        for (int i = 0; i < 5; ++i) {
            Visitor &v = i % 2 ? attackerOnB : attacker;
            QCOMPARE(v.post(QStringLiteral("/login"), {{"mac", d.mac}, {"key", wrong}}).status, i < 4 ? 401 : 429);
        }
        // Another address with the right key is still held back: the lock is on the device, on
        // both services.
        Visitor owner(b, "en", "203.0.113.10");
        QCOMPARE(owner.signIn(d.mac, d.key), 429);
        // A restart signs nobody out.
        a.stop();
        QVERIFY2(a.start(), qPrintable(a.errorString()));
        QVERIFY(visitor.get(QStringLiteral("/")).body.contains("Shared"));
        return;
    }
    ServiceServer first;
    QVERIFY2(first.start(), qPrintable(first.errorString()));
    QTemporaryDir links;
    // A symbolic link to the first service's data folder, the second way in for another instance.
    const QString link = links.filePath(QStringLiteral("data"));
    QVERIFY(QFile::link(first.dataDir(), link));
    // The folder is refused by its own path and through the link alike.
    for (const QString &dir : {first.dataDir(), link}) {
        ServiceServer second({"--data", dir});
        QVERIFY(!second.start());
        QVERIFY2(second.errorString().contains(QStringLiteral("another instance is using the data folder")),
                 qPrintable(second.errorString()));
    }
    // The first service keeps serving after both refusals.
    QCOMPARE(httpCall(first.url("/livez"), "GET").status, 200);
    first.stop();
    // Once the first service has stopped, a new one starts on the same folder, so stopping gives
    // the folder up.
    ServiceServer after({"--data", first.dataDir()});
    QVERIFY2(after.start(), qPrintable(after.errorString()));
}

void TestService::limits_data()
{
    QTest::addColumn<QByteArray>("request"); // raw bytes sent on a fresh connection
    QTest::addColumn<int>("status");
    const QByteArray headers = "POST /authenticate HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
    // 70000 bytes is more than 65536, so the body is refused with 413.
    QTest::addRow("body over 64 KiB")
        << headers + "Content-Length: 70000\r\n\r\n" + QByteArray(70000, 'x') << 413;
    // Each filler header is about 1014 bytes, so twenty of them come to over 20000 bytes, past the
    // 16384 of 16 KiB.
    QByteArray many = "GET / HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 20; ++i)
        many += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(1000, 'a') + "\r\n";
    QTest::addRow("headers over 16 KiB") << many + "\r\n" << 400;
    // A request line of more than 9000 bytes, past the 8192 of 8 KiB, answers 414.
    QTest::addRow("request line over 8 KiB") << "GET /?" + QByteArray(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n" << 414;
}

void TestService::limits()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    ServiceServer svc;
    QVERIFY2(svc.start(), qPrintable(svc.errorString()));
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(svc.port()));
    QVERIFY(socket.waitForConnected(5000));
    socket.write(request);
    QByteArray answer;
    // Reads until the end of the answer's head or until the service closes, since it may close
    // right after refusing.
    QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("\r\n\r\n") || socket.state() != QAbstractSocket::ConnectedState, 15000);
    answer += socket.readAll();
    // Only the status line is checked; the first 200 bytes are shown on failure.
    QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status)), answer.left(200).constData());
    // The service goes on serving.
    QCOMPARE(httpCall(svc.url("/site.css"), "GET").status, 200);
}

// More clients than threads hold connections and never finish their
// headers: each is dropped when its time is up, and the others are served.
void TestService::slowClientsAreDropped()
{
    // Two threads and a request time of two seconds, so the four slow connections outnumber the
    // threads and are dropped soon.
    ServiceServer svc({"--threads", "2", "--request-timeout", "2"});
    QVERIFY2(svc.start(), qPrintable(svc.errorString()));
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 4; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QStringLiteral("127.0.0.1"), quint16(svc.port()));
        QVERIFY(s->waitForConnected(5000));
        // The header line is never ended, so each request stays incomplete.
        s->write("GET / HTTP/1.1\r\nHost: x\r\nX-Slow: ");
        s->flush();
        slow.push_back(std::move(s));
    }
    // A normal request is answered while all four slow ones are still held.
    QCOMPARE(httpCall(svc.url("/site.css"), "GET").status, 200);
    for (auto &s : slow)
        QTRY_COMPARE_WITH_TIMEOUT(s->state(), QAbstractSocket::UnconnectedState, 20000);
}

// Connections that wait (for the rest of their headers, for a first request,
// or between requests of a kept-alive connection) far outnumber the threads
// and their time is not up: others are still served at once, and a
// kept-alive connection still gets its next answer.
void TestService::parkedConnectionsHoldNoWorker_data()
{
    QTest::addColumn<QByteArray>("sent"); // what each parked connection sent before it waits
    QTest::addRow("unfinished headers") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\nX-Slow: ");
    QTest::addRow("nothing") << QByteArray();
    QTest::addRow("one request, kept alive") << kCssRequest;
}

void TestService::parkedConnectionsHoldNoWorker()
{
    QFETCH(QByteArray, sent);
    // Times long enough that no parked connection is dropped while the case runs.
    ServiceServer svc({"--threads", "2", "--request-timeout", "120", "--idle-timeout", "120"});
    QVERIFY2(svc.start(), qPrintable(svc.errorString()));
    std::vector<std::unique_ptr<QTcpSocket>> parked;
    // 24 connections against two threads.
    for (int i = 0; i < 24; ++i) {
        auto s = rawConnection(svc);
        QVERIFY(s);
        s->write(sent);
        s->flush();
        parked.push_back(std::move(s));
    }
    // For the keep-alive row, each connection must first get its one answer so that it then waits
    // between requests.
    if (sent == kCssRequest)
        for (auto &s : parked)
            QTRY_COMPARE_WITH_TIMEOUT(statuses(s->peek(1 << 20)), QList<int>{200}, 15000);

    // Three fresh requests are served while all 24 connections wait.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(httpCall(svc.url("/site.css"), "GET").status, 200);
    // None of the parked connections was closed to make room.
    for (auto &s : parked)
        QCOMPARE(s->state(), QAbstractSocket::ConnectedState);
    if (sent == kCssRequest) {
        QTcpSocket &kept = *parked.front();
        // The first answer is read away so that peek then sees only the next one.
        kept.readAll();
        kept.write(kCssRequest);
        QTRY_COMPARE_WITH_TIMEOUT(statuses(kept.peek(1 << 20)), QList<int>{200}, 15000);
    }
}

// Each kind of waiting ends when its time is up.
void TestService::parkedConnectionsAreDropped_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("sent");
    QTest::addRow("headers not finished in the request time")
        << QStringList{"--request-timeout", "1"} << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n");
    QTest::addRow("body not finished in the request time")
        << QStringList{"--request-timeout", "1"}
        << QByteArray("POST /authenticate HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"da");
    QTest::addRow("no request in the idle time") << QStringList{"--idle-timeout", "1"} << QByteArray();
    QTest::addRow("no next request in the idle time") << QStringList{"--idle-timeout", "1"} << kCssRequest;
}

void TestService::parkedConnectionsAreDropped()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, sent);
    ServiceServer svc(args);
    QVERIFY2(svc.start(), qPrintable(svc.errorString()));
    auto s = rawConnection(svc);
    QVERIFY(s);
    s->write(sent);
    QTRY_COMPARE_WITH_TIMEOUT(s->state(), QAbstractSocket::UnconnectedState, 15000);
    // Only a complete request was answered.
    QCOMPARE(statuses(s->readAll()), sent == kCssRequest ? QList<int>{200} : QList<int>{});
}

// One address may hold so many connections; beyond, 429 and closed, while
// other addresses are served. A closed connection frees its place. A proxy
// in front, which carries everybody's connections, is not capped. When the
// service holds all the connections it may, an idle one makes way.
void TestService::connectionsPerClient_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("fifth"); // the status of the fifth connection's request
    // Idle connections are kept long: only a close frees a place.
    QTest::addRow("capped at four") << QStringList{"--max-connections-per-client", "4", "--idle-timeout", "120"} << 429;
    QTest::addRow("a trusted proxy is not capped")
        << QStringList{"--max-connections-per-client", "4", "--trusted-proxy", "127.0.0.1", "--idle-timeout", "120"} << 200;
    QTest::addRow("when all are taken the idlest makes way")
        << QStringList{"--max-connections", "4", "--idle-timeout", "120"} << 200;
}

void TestService::connectionsPerClient()
{
    QFETCH(QStringList, args);
    QFETCH(int, fifth);
    ServiceServer svc(args);
    QVERIFY2(svc.start(), qPrintable(svc.errorString()));
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(rawConnection(svc));
        QVERIFY(held.back());
    }
    // Opens a new connection from the given address, sends the CSS request, and reads until a
    // status line arrives, the connection is closed and drained, or 15 seconds pass; empty if it
    // cannot connect.
    const auto ask = [&](const QString &from) {
        auto s = rawConnection(svc, from);
        if (!s)
            return QList<int>{};
        s->write(kCssRequest);
        QByteArray got;
        QDeadlineTimer deadline(15000);
        // Reading goes on while bytes remain after a close, so a 429 followed at once by a close
        // is still seen.
        while (statuses(got).isEmpty() && !deadline.hasExpired()
               && (s->state() == QAbstractSocket::ConnectedState || s->bytesAvailable() > 0)) {
            s->waitForReadyRead(100);
            got += s->readAll();
        }
        return statuses(got);
    };
    // The fifth connection from the same address gets the row's status.
    QCOMPARE(ask(QStringLiteral("127.0.0.1")), QList<int>{fifth});
    // Only the row with a total cap closes a held connection; the one held longest made way for
    // the fifth.
    if (args.contains(QStringLiteral("--max-connections"))) // the one waiting longest was closed for it
        QTRY_COMPARE_WITH_TIMEOUT(held.front()->state(), QAbstractSocket::UnconnectedState, 10000);
    // Another local address is served in every row.
    QCOMPARE(ask(QStringLiteral("127.0.0.2")), QList<int>{200});
    // Closing a held connection frees its place for the address.
    held.front()->abort();
    // Each ask opens a connection of its own: asked once more after a success
    // (as QTRY_COMPARE does), it could find the last one not yet closed.
    QVERIFY(QTest::qWaitFor([&] { return ask(QStringLiteral("127.0.0.1")) == QList<int>{200}; }, 10000));
}

// Requests as clients send them: several in one write, one across several,
// chunked, and waiting for "100 Continue" before the body.
void TestService::requestFraming_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<int>("answersBetween"); // answers to wait for before `rest` is sent
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<QList<int>>("expected");
    // The body of every POST row: the transport text of a valid authentication request.
    const QByteArray body = transportEnvelope(authRequest(QStringLiteral("WINDOWS-framing")));
    const QByteArray post = "POST /authenticate HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
    QTest::addRow("two requests in one write") << kCssRequest + kCssRequest << 0 << QByteArray() << QList<int>{200, 200};
    QTest::addRow("one request in two writes")
        << kCssRequest.left(20) << 0 << kCssRequest.mid(20) << QList<int>{200};
    QByteArray chunked = post + "Transfer-Encoding: chunked\r\n\r\n";
    // Chunks of at most 50 bytes, each size in hex: a full chunk is "32", and the last holds
    // whatever remains.
    for (int at = 0; at < body.size(); at += 50)
        chunked += QByteArray::number(qMin<int>(50, body.size() - at), 16) + "\r\n" + body.mid(at, 50) + "\r\n";
    // The zero-size chunk ends the body.
    QTest::addRow("chunked body") << chunked + "0\r\n\r\n" << 0 << QByteArray() << QList<int>{200};
    // The head alone must draw the interim 100 before the body is sent, and the body then gets its
    // 200.
    QTest::addRow("body after 100 Continue")
        << post + "Expect: 100-continue\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" << 1 << body
        << QList<int>{100, 200};
}

void TestService::requestFraming()
{
    QFETCH(QByteArray, first);
    QFETCH(int, answersBetween);
    QFETCH(QByteArray, rest);
    QFETCH(QList<int>, expected);
    ServiceServer svc;
    QVERIFY2(svc.start(), qPrintable(svc.errorString()));
    auto s = rawConnection(svc);
    QVERIFY(s);
    s->write(first);
    // Waits until exactly answersBetween status lines have come; with 0 this holds at once, and 20
    // bytes of a request draw no answer yet.
    QTRY_COMPARE_WITH_TIMEOUT(statuses(s->peek(1 << 20)).size(), answersBetween, 15000);
    s->write(rest);
    QTRY_COMPARE_WITH_TIMEOUT(statuses(s->peek(1 << 20)), expected, 15000);
    // The connection stays open for more.
    s->readAll();
    s->write(kCssRequest);
    QTRY_COMPARE_WITH_TIMEOUT(statuses(s->peek(1 << 20)), QList<int>{200}, 15000);
}

// Per client address: registrations, the player's requests and sign-ins are
// rate-limited (429 with Retry-After); the address is the connection's
// unless the connection comes from a trusted proxy.
void TestService::rateLimits_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("kind"); // "register" new devices, ask as the "same device", "sign-in"
    QTest::addColumn<QByteArrayList>("forwardedFor"); // X-Forwarded-For of each request ("" for none)
    QTest::addColumn<QList<int>>("expected");
    // In each row the last number of the limit matches the count of requests that pass before the
    // 429.
    QTest::addRow("registrations")
        << QStringList{"--rate-register", "0.001,3"} << "register" << QByteArrayList{"", "", "", ""}
        << QList<int>{200, 200, 200, 429};
    QTest::addRow("device requests")
        << QStringList{"--rate-device", "0.001,3"} << "same device" << QByteArrayList{"", "", "", ""}
        << QList<int>{200, 200, 200, 429};
    QTest::addRow("sign-ins")
        << QStringList{"--rate-sign-in", "0.001,2"} << "sign-in" << QByteArrayList{"", "", ""}
        << QList<int>{303, 303, 429};
    QTest::addRow("a forwarded address from an untrusted connection counts as the connection's")
        << QStringList{"--rate-register", "0.001,1"} << "register" << QByteArrayList{"198.51.100.1", "198.51.100.2"}
        << QList<int>{200, 429};
    QTest::addRow("a trusted proxy forwards each client's own address")
        << QStringList{"--rate-register", "0.001,1", "--trusted-proxy", "127.0.0.1"} << "register"
        << QByteArrayList{"198.51.100.1", "198.51.100.2", "198.51.100.1"} << QList<int>{200, 200, 429};
}

void TestService::rateLimits()
{
    QFETCH(QStringList, args);
    QFETCH(QString, kind);
    QFETCH(QByteArrayList, forwardedFor);
    QFETCH(QList<int>, expected);
    ServiceServer svc(args);
    QVERIFY2(svc.start(), qPrintable(svc.errorString()));
    // Only the sign-in row needs a device to sign in to.
    const Device known = kind == QLatin1String("sign-in") ? registerDevice(svc, QStringLiteral("WINDOWS-rate-known"))
                                                          : Device{};
    QList<int> got;
    HttpAnswer last;
    for (int i = 0; i < forwardedFor.size(); ++i) {
        if (kind == QLatin1String("sign-in")) {
            // A new visitor each time, so each sign-in is a page load and a post with no session
            // carried over.
            Visitor v(svc);
            got << v.signIn(known.mac, known.key);
            continue;
        }
        const HeaderList headers = forwardedFor[i].isEmpty() ? HeaderList{} : HeaderList{{"X-Forwarded-For", forwardedFor[i]}};
        // "register" uses a new id each time, "same device" always WINDOWS-rate-0.
        const QString id = QStringLiteral("WINDOWS-rate-%1").arg(kind == QLatin1String("register") ? i : 0);
        last = httpCall(svc.url("/authenticate"), "POST", transportEnvelope(authRequest(id)), headers);
        got << last.status;
    }
    QCOMPARE(got, expected);
    if (kind != QLatin1String("sign-in")) {
        // In these rows the last request is the refused one, and it must carry a positive
        // Retry-After and an error starting with "too many".
        QVERIFY(last.headers.value("retry-after").toInt() > 0);
        QVERIFY(last.object().value("error").toString().startsWith(QStringLiteral("too many")));
    }
    // Authenticating WINDOWS-rate-0 again passes although the address is over its limit, since the
    // device is already known.
    if (kind == QLatin1String("register")) {
        // A device already known is not a registration.
        QCOMPARE(post(svc, "/authenticate", authRequest(QStringLiteral("WINDOWS-rate-0"))).status, 200);
    }
}

// The orchestrator's checks on the public port, the operator's metrics on
// their own: what was asked shows in them, and they are not public.
void TestService::healthAndMetrics()
{
    // Port 0 lets the system pick the metrics port, read back from the log; a limit of one
    // registration makes the second one a 429.
    ServiceServer svc({"--metrics-listen", "127.0.0.1:0", "--rate-register", "0.001,1"});
    QVERIFY2(svc.start(), qPrintable(svc.errorString()));
    const HttpAnswer live = httpCall(svc.url("/livez"), "GET");
    QCOMPARE(live.status, 200);
    QCOMPARE(live.body, QByteArray("ok\n"));
    QCOMPARE(httpCall(svc.url("/readyz"), "GET").status, 200);

    QCOMPARE(post(svc, "/authenticate", authRequest(QStringLiteral("WINDOWS-metrics-1"))).status, 200);
    // These give the counts checked below: one 200 and one 429 on /authenticate, and two 404s
    // under route "other", the unknown page and /metrics on the public port.
    QCOMPARE(post(svc, "/authenticate", authRequest(QStringLiteral("WINDOWS-metrics-2"))).status, 429);
    QCOMPARE(httpCall(svc.url("/no/such/page?secret=1"), "GET").status, 404);
    QCOMPARE(httpCall(svc.url("/metrics"), "GET").status, 404);

    static const QRegularExpression portLine(QStringLiteral("metrics on port (\\d+)"));
    // The metrics port as the service logged it.
    const int port = portLine.match(svc.log()).captured(1).toInt();
    QVERIFY(port > 0);
    const HttpAnswer m = httpCall(QUrl(QStringLiteral("http://127.0.0.1:%1/metrics").arg(port)), "GET");
    QCOMPARE(m.status, 200);
    QVERIFY(m.headers.value("content-type").startsWith("text/plain; version=0.0.4"));
    for (const char *line : {"vantiro_http_requests_total{route=\"/authenticate\",status=\"200\"} 1\n",
                             "vantiro_http_requests_total{route=\"/authenticate\",status=\"429\"} 1\n",
                             "vantiro_http_requests_total{route=\"other\",status=\"404\"} 2\n",
                             "vantiro_http_request_duration_seconds_count{route=\"/authenticate\"} 2\n",
                             "vantiro_http_request_duration_seconds_bucket{route=\"/authenticate\",le=\"+Inf\"} 2\n",
                             "vantiro_rate_limited_total{limit=\"registrations\"} 1\n",
                             "vantiro_database_errors_total 0\n", "vantiro_lockouts_total 0\n"})
        QVERIFY2(m.body.contains(line), line);
    // The start time is the value of a metric of its own, at the start of a line.
    QVERIFY(m.body.contains("\nprocess_start_time_seconds 1"));
    // The query string of the unknown page is not kept in any label.
    QVERIFY(!m.body.contains("secret"));

    // A database that cannot be read is not ready, and says so.
    QVERIFY(databaseRun(svc, "DROP TABLE playlists; DROP TABLE devices"));
    // With its tables gone the service answers 503 with a reason, while /livez still answers 200.
    const HttpAnswer ready = httpCall(svc.url("/readyz"), "GET");
    QCOMPARE(ready.status, 503);
    QVERIFY(ready.body.startsWith("not ready: "));
    QCOMPARE(httpCall(svc.url("/livez"), "GET").status, 200);
}

void TestService::signInLockOut_data()
{
    QTest::addColumn<bool>("sameDevice"); // wrong keys for the device, or for five unknown addresses
    QTest::addRow("five wrong keys for one device") << true;
    QTest::addRow("five addresses tried from one client") << false;
}

void TestService::signInLockOut()
{
    QFETCH(bool, sameDevice);
    ServiceServer svc({"--trusted-proxy", "127.0.0.1", "--log-requests"});
    QVERIFY2(svc.start(), qPrintable(svc.errorString()));
    const Device d = registerDevice(svc, QStringLiteral("WINDOWS-lock"));
    // The wrong key is picked so that it can never equal the real one.
    const QString wrongKey = d.key == QLatin1String("999999") ? QStringLiteral("999998") : QStringLiteral("999999");

    Visitor attacker(svc, "en", "198.51.100.7");
    attacker.get(QStringLiteral("/"));
    for (int i = 0; i < 5; ++i) {
        // On the second row, five MAC addresses that no device has, ending ":10" through ":14".
        const QString mac = sameDevice ? d.mac : QStringLiteral("02:00:00:00:00:%1").arg(i + 10);
        const HttpAnswer a = attacker.post(QStringLiteral("/login"), {{"mac", mac}, {"key", wrongKey}});
        // The first four answers are 401 with the wrong-key message, the fifth 429 with the
        // lock-out message.
        QCOMPARE(a.status, i < 4 ? 401 : 429);
        QVERIFY(a.body.contains(i < 4 ? "The MAC address or the device key is wrong." : "Too many wrong attempts. Try again in 1 min."));
    }
    QCOMPARE(attacker.signIn(d.mac, d.key), 429); // locked, even with the right key
    // An unrelated request is answered at once, not delayed by the lock-out.
    QCOMPARE(httpCall(svc.url("/"), "POST", {}).status, 404); // nothing else is held up

    // Another client: held back only when the device itself was attacked.
    Visitor owner(svc, "en", "203.0.113.9");
    // When one device was tried, the device itself is locked for everyone; when many addresses
    // were tried, only the trying client is.
    QCOMPARE(owner.signIn(d.mac, d.key), sameDevice ? 429 : 303);

    const QString log = svc.log();
    // The last tried address on the second row is the ":14" one.
    QVERIFY(log.contains(QStringLiteral("sign-in refused for %1 from 198.51.100.7").arg(sameDevice ? d.mac : "02:00:00:00:00:14")));
    QVERIFY(log.contains(QStringLiteral("locked out for 60 s")));
    // Neither the real key nor the wrong one appears in the log.
    QVERIFY(!log.contains(d.key));
    QVERIFY(!log.contains(wrongKey));
}

// Sign in, add an M3U address and an Xtream account, see them through the
// protocol, rename, protect, delete, sign out.
void TestService::siteManagesPlaylists()
{
    ServiceServer svc({"--log-requests"});
    QVERIFY2(svc.start(), qPrintable(svc.errorString()));
    const Device d = registerDevice(svc, QStringLiteral("WINDOWS-site"));
    const QString password = QStringLiteral("s3cret-PW");

    Visitor v(svc);
    // The address is accepted in lowercase with dashes, e.g. "02:AB:CD:EF:12:34" typed as
    // "02-ab-cd-ef-12-34".
    QCOMPARE(v.signIn(d.mac.toLower().replace(':', '-'), d.key), 303);
    const QNetworkCookie session = v.cookies.value("vantiro_session");
    // The session value is 64 lowercase hex characters.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(QString::fromLatin1(session.value())).hasMatch());
    QVERIFY(session.isHttpOnly());
    QCOMPARE(session.sameSitePolicy(), QNetworkCookie::SameSite::Strict);
    QVERIFY(!session.expirationDate().isValid()); // ends with the browser, or earlier on the server

    HttpAnswer home = v.get(QStringLiteral("/"));
    QCOMPARE(home.status, 200);
    QVERIFY(home.body.contains(d.mac.toUtf8()));
    // Each page of the site forbids every source by default, framing and caching.
    QVERIFY(home.headers.value("content-security-policy").contains("default-src 'none'"));
    QCOMPARE(home.headers.value("x-frame-options"), QByteArray("DENY"));
    QCOMPARE(home.headers.value("cache-control"), QByteArray("no-store"));

    // A successful add redirects to the home page with done=added.
    QCOMPARE(v.post(QStringLiteral("/add"), {{"kind", "m3u"}, {"name", "Family"}, {"url", "http://example.com/family.m3u"}}).headers.value("location"),
             QByteArray("/?done=added"));
    // An Xtream account, marked protected by the checkbox.
    QCOMPARE(v.post(QStringLiteral("/add"), {{"kind", "xc"}, {"name", "Sports"}, {"server", "http://panel.example:8080"},
                                             {"username", "ann"}, {"password", password}, {"protected", "on"}}).status,
             303);
    home = v.get(QStringLiteral("/?done=added"));
    QVERIFY(home.body.contains("Playlist added."));
    QVERIFY(home.body.contains("Family") && home.body.contains("Sports") && home.body.contains(">Protected<"));
    // The password is shown masked on the page, never in clear.
    QVERIFY(home.body.contains("password=••••••"));
    QVERIFY(!home.body.contains(password.toUtf8()));

    // The player sees them; it may not edit the protected one, but may the other.
    QJsonArray urls = authenticate(svc, d.id).value("urls").toArray();
    QCOMPARE(names(urls), (QStringList{"Family", "Sports"}));
    const QString sports = idText(urls.at(1)["id"]);
    // The player receives the Xtream account as a get.php address with the user name and password
    // in its query.
    QCOMPARE(urls.at(1)["url"].toString(), "http://panel.example:8080/get.php?username=ann&password=" + password);
    QCOMPARE(urls.at(1)["playlist_type"].toString(), QStringLiteral("xc"));
    QCOMPARE(urls.at(1)["is_protected"], QJsonValue(1));
    // The player may not edit a protected playlist: 403.
    QCOMPARE(post(svc, "/playlists", playlistRequest(d.id, d.mac, sports, "Mine now", "http://h/x.m3u", "general")).status, 403);
    // The unprotected one can be edited from the player.
    QCOMPARE(post(svc, "/playlists", playlistRequest(d.id, d.mac, idText(urls.at(0)["id"]), "Family", "http://example.com/f2.m3u", "general")).status, 200);

    // Rename and unprotect; the password field left empty keeps the password.
    const HttpAnswer editPage = v.get("/edit?id=" + sports);
    QCOMPARE(editPage.status, 200);
    QVERIFY(!editPage.body.contains(password.toUtf8()));
    QVERIFY(editPage.body.contains("Leave empty to keep the current password."));
    // No "protected" field clears the protection, and the empty password keeps the stored one, as
    // the URL check below shows.
    QCOMPARE(v.post(QStringLiteral("/edit"), {{"id", sports}, {"kind", "xc"}, {"name", "Sports HD"}, {"server", "http://panel.example:8080"},
                                              {"username", "ann"}, {"password", ""}}).headers.value("location"),
             QByteArray("/?done=saved"));
    urls = authenticate(svc, d.id).value("urls").toArray();
    QCOMPARE(urls.at(1)["name"].toString(), QStringLiteral("Sports HD"));
    QCOMPARE(urls.at(1)["url"].toString(), "http://panel.example:8080/get.php?username=ann&password=" + password);
    QCOMPARE(urls.at(1)["is_protected"], QJsonValue(0));

    // Delete, after the question.
    QVERIFY(v.get("/delete?id=" + sports).body.contains("Delete the playlist “Sports HD” from this device?"));
    QCOMPARE(v.post(QStringLiteral("/delete"), {{"id", sports}}).headers.value("location"), QByteArray("/?done=deleted"));
    QCOMPARE(names(authenticate(svc, d.id).value("urls").toArray()), QStringList{"Family"});

    // Another device's playlists are out of reach of this session.
    const Device other = registerDevice(svc, QStringLiteral("WINDOWS-other"));
    // A playlist added by the other device through the player.
    const QString theirs = idText(post(svc, "/playlists", playlistRequest(other.id, other.mac, "", "Theirs", "http://h/t.m3u", "general")).object()["id"]);
    // Another device's playlist answers 404, the same as one that does not exist.
    QCOMPARE(v.get("/edit?id=" + theirs).status, 404);
    // The 404 page is kept as the last page, so the home page is loaded again to get a form token
    // for the post.
    v.get(QStringLiteral("/"));
    QCOMPARE(v.post(QStringLiteral("/delete"), {{"id", theirs}}).status, 404);
    QCOMPARE(names(authenticate(svc, other.id).value("urls").toArray()), QStringList{"Theirs"});

    // Sign out: the old session opens nothing and changes nothing.
    v.get(QStringLiteral("/"));
    // The token and the session cookie are saved before signing out, so they can be sent again
    // afterwards.
    const QString token = v.formToken();
    const QNetworkCookie old = v.cookies.value("vantiro_session");
    QCOMPARE(v.post(QStringLiteral("/logout"), {}).headers.value("location"), QByteArray("/?signed_out=1"));
    // The sign-out answer cleared the session cookie.
    QVERIFY(!v.cookies.contains("vantiro_session"));
    v.cookies.insert("vantiro_session", old);
    // The old session is sent to the home page with ended=1 instead of the edit page.
    QCOMPARE(v.get(QStringLiteral("/edit?id=1")).headers.value("location"), QByteArray("/?ended=1"));
    // The old token is given by hand; the answer is a redirect, but the list below shows nothing
    // was added.
    QCOMPARE(v.post(QStringLiteral("/add"), {{"csrf", token}, {"kind", "m3u"}, {"name", "Late"}, {"url", "http://h/l.m3u"}}, false).status, 303);
    QCOMPARE(names(authenticate(svc, d.id).value("urls").toArray()), QStringList{"Family"});

    // Neither the account password nor the device key appears in the log.
    QVERIFY(!svc.log().contains(password));
    QVERIFY(!svc.log().contains(d.key));
}

void TestService::formsRefuseBadInput_data()
{
    QTest::addColumn<QStringList>("fields"); // name, value, name, value...; the form token is added unless "csrf" is given
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString form = QStringLiteral("This form has expired or did not come from this site.");
    // Because "csrf" is among the fields, no token is added and an empty one is sent.
    QTest::addRow("no form token") << QStringList{"csrf", "", "kind", "m3u", "name", "A", "url", "http://h/a.m3u"} << 403 << form;
    QTest::addRow("another form token") << QStringList{"csrf", QString(64, 'a'), "kind", "m3u", "name", "A", "url", "http://h/a.m3u"} << 403 << form;
    QTest::addRow("empty name") << QStringList{"kind", "m3u", "name", "  ", "url", "http://h/a.m3u"} << 400 << "Enter a name.";
    QTest::addRow("name too long") << QStringList{"kind", "m3u", "name", QString(201, 'n'), "url", "http://h/a.m3u"} << 400 << "The name is too long (200 characters at most).";
    QTest::addRow("address not http") << QStringList{"kind", "m3u", "name", "A", "url", "ftp://h/a.m3u"} << 400 << "The address must start with http:// or https://.";
    QTest::addRow("server without scheme") << QStringList{"kind", "xc", "name", "A", "server", "panel:8080", "username", "u", "password", "p"} << 400 << "The address must start with http:// or https://.";
    QTest::addRow("account without password") << QStringList{"kind", "xc", "name", "A", "server", "http://p:8080", "username", "u", "password", ""} << 400 << "Enter the password.";
    // '&' in a user name would change the query of the get.php address, so it is refused.
    QTest::addRow("user name with &") << QStringList{"kind", "xc", "name", "A", "server", "http://p:8080", "username", "u&x=1", "password", "p"} << 400 << "Spaces and the characters & ? # / cannot be used here.";
}

void TestService::formsRefuseBadInput()
{
    QFETCH(QStringList, fields);
    QFETCH(int, status);
    QFETCH(QString, message);
    ServiceServer svc;
    QVERIFY2(svc.start(), qPrintable(svc.errorString()));
    const Device d = registerDevice(svc, QStringLiteral("WINDOWS-forms"));
    Visitor v(svc);
    QCOMPARE(v.signIn(d.mac, d.key), 303);
    v.get(QStringLiteral("/"));
    QList<QPair<QString, QString>> form;
    // Pairs are read two at a time; an odd last field would be dropped.
    for (int i = 0; i + 1 < fields.size(); i += 2)
        form.append({fields[i], fields[i + 1]});
    const HttpAnswer a = v.post(QStringLiteral("/add"), form, !fields.contains(QStringLiteral("csrf")));
    QCOMPARE(a.status, status);
    // The page shows the message HTML-escaped, so it is escaped before the search.
    QVERIFY2(a.body.contains(message.toHtmlEscaped().toUtf8()), a.body.constData());
    // No refused form added a playlist.
    QCOMPARE(authenticate(svc, d.id).value("urls").toArray().size(), 0);
}

// Names and addresses are the user's text, from the player or the site:
// they are shown as text, never as markup.
void TestService::userTextIsShownAsText()
{
    ServiceServer svc;
    QVERIFY2(svc.start(), qPrintable(svc.errorString()));
    const Device d = registerDevice(svc, QStringLiteral("WINDOWS-escape"));
    const QStringList texts{"<script>alert(1)</script>", "\"><img src=x onerror=alert(1)>", "Tom & Jerry's"};
    for (const QString &t : texts)
        QCOMPARE(post(svc, "/playlists", playlistRequest(d.id, d.mac, "", t, "http://h/?q=" + t, "general")).status, 200);
    Visitor v(svc);
    QCOMPARE(v.signIn(d.mac, d.key), 303);
    const QByteArray page = v.get(QStringLiteral("/")).body;
    for (const QString &t : texts) {
        // toHtmlEscaped leaves apostrophes, which the page writes as &#39;: "Tom & Jerry's"
        // becomes "Tom &amp; Jerry&#39;s".
        const QByteArray escaped = t.toHtmlEscaped().replace('\'', "&#39;").toUtf8();
        QVERIFY2(page.contains("<span class=\"name\">" + escaped + "</span>"), qPrintable(t));
        QVERIFY(page.contains("http://h/?q=" + escaped));
    }
    // Neither text turned into a tag on the page.
    QVERIFY(!page.contains("<script>") && !page.contains("<img"));
}

void TestService::siteLanguages_data()
{
    QTest::addColumn<QByteArray>("acceptLanguage");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("heading");
    // The browser's first language with a site translation wins: French here, although English is
    // also listed.
    QTest::addRow("French browser") << QByteArray("fr-CA,fr;q=0.9,en;q=0.5") << "" << "Gérez vos playlists";
    QTest::addRow("Spanish browser") << QByteArray("es") << "" << "Gestione sus listas";
    // German has no translation, so the listed English is used.
    QTest::addRow("a language the site lacks") << QByteArray("de-DE, en;q=0.5") << "" << "Manage your playlists";
    // The lang query overrides the browser's French.
    QTest::addRow("a choice on the site wins") << QByteArray("fr") << "?lang=es" << "Gestione sus listas";
}

void TestService::siteLanguages()
{
    QFETCH(QByteArray, acceptLanguage);
    QFETCH(QString, query);
    QFETCH(QString, heading);
    ServiceServer svc;
    QVERIFY2(svc.start(), qPrintable(svc.errorString()));
    Visitor v(svc, acceptLanguage);
    QVERIFY(v.get("/" + query).body.contains(heading.toUtf8()));
    // The choice is remembered; the QR code's address fills in the MAC address.
    const QByteArray qr = v.get(QStringLiteral("/?mac=02-ab-cd-ef-12-34")).body;
    QVERIFY(qr.contains(heading.toUtf8()));
    QVERIFY(qr.contains("value=\"02:AB:CD:EF:12:34\""));
}

QTEST_GUILESS_MAIN(TestService)
#include "tst_service.moc"
