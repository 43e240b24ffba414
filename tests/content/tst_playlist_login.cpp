// Playlist addresses, the provider login and the account state, against the
// local panel.

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include "blocs/user/user_bloc.h"
#include "content_env.h"
#include "repositories/data_encode/data_encode_repository.h"
#include "repositories/playlist/playlist_repository.h"
#include "support/fault_server.h"

using namespace contenttest;

// One local panel server and one repository set serve every test here (initTestCase, not init), so
// openPlaylist's state carries from row to row; every row therefore sets whatever it reads.
class TestPlaylistLogin : public QObject {
    Q_OBJECT

    Server m_server;
    // The playlist repository holds references into these services and into m_encode, so both are
    // declared before it and reset after it.
    std::unique_ptr<Services> m_services;
    std::unique_ptr<DataEncodeRepository> m_encode;
    std::unique_ptr<PlaylistRepository> m_playlists;

    // Base address of the local server; it replaces "{S}" in the data rows.
    QString S() const { return m_server.base(); }

private slots:
    // Fails at once with the server's error text if the local panel cannot listen. The repository
    // takes ownership of its own HttpClient and borrows storage, util and the encoder, which is
    // why cleanupTestCase resets it before them.
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.server.errorString()));
        m_services = std::make_unique<Services>();
        m_encode = std::make_unique<DataEncodeRepository>();
        m_playlists = std::make_unique<PlaylistRepository>(std::make_unique<HttpClient>(),
                                                           m_services->storage, m_services->util,
                                                           *m_encode);
    }
    void cleanupTestCase()
    {
        m_playlists.reset();
        m_encode.reset();
        m_services.reset();
    }

    // checkIsXtreme returns whether the address led to a panel login, and fills openPlaylist's
    // server, username, password and API base address either way.
    void classifiesAddressAndLogsIn_data()
    {
        QTest::addColumn<QString>("address"); // "{S}" is the local server
        QTest::addColumn<QString>("serverUrl");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("xtream");

        // With credentials in the query, the server address keeps only the scheme, host and port.
        QTest::addRow("credentials in the query")
            << "{S}/get.php?username=demo&password=demo&type=m3u_plus&output=ts" << "{S}" << "demo" << "demo" << true;
        // When username appears twice, the empty first value does not override the later "demo".
        QTest::addRow("an empty value does not clear a later one")
            << "{S}/get.php?username=&username=demo&password=demo" << "{S}" << "demo" << "demo" << true;
        // Key matching is case-sensitive: capital keys are not read, so the whole address stays as
        // the server address and both credentials stay empty.
        QTest::addRow("keys in capitals are not credentials")
            << "{S}/get.php?USERNAME=demo&PASSWORD=demo"
            << "{S}/get.php?USERNAME=demo&PASSWORD=demo" << "" << "" << false;
        // A wrong password still fills in the fields, but the login answer makes the result false.
        QTest::addRow("wrong password") << "{S}/get.php?username=demo&password=nope" << "{S}" << "demo" << "nope" << false;
        // An explicit :80 on http, and :443 on https in the next row, is removed from the server
        // address.
        QTest::addRow("the default port is dropped")
            << "http://127.0.0.1:80/get.php?username=a&password=b" << "http://127.0.0.1" << "a" << "b" << false;
        QTest::addRow("https default port too")
            << "https://127.0.0.1:443/get.php?username=a&password=b" << "https://127.0.0.1" << "a" << "b" << false;
        // Path form: /playlist/username/password/...; with the password missing, as in the next
        // row, the result is false.
        QTest::addRow("playlist path form") << "{S}/playlist/demo/demo/m3u_plus" << "{S}" << "demo" << "demo" << true;
        QTest::addRow("playlist path without a password")
            << "{S}/playlist/demo" << "{S}" << "demo" << "" << false;
        // A plain list address with no credentials is kept whole as the server address.
        QTest::addRow("a plain M3U address") << "{S}/lists/demo.m3u" << "{S}/lists/demo.m3u" << "" << "" << false;
    }
    void classifiesAddressAndLogsIn()
    {
        QFETCH(QString, address);
        QFETCH(QString, serverUrl);
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(bool, xtream);
        address.replace(QStringLiteral("{S}"), S());
        serverUrl.replace(QStringLiteral("{S}"), S());
        QCOMPARE(QCoro::waitFor(m_playlists->checkIsXtreme(address)), xtream);
        const auto &open = openPlaylist();
        QCOMPARE(open.serverUrl(), serverUrl);
        QCOMPARE(open.username(), username);
        QCOMPARE(open.password(), password);
        // The API base is always serverUrl + "/player_api.php?username=...&password=...", even
        // when both values are empty.
        QCOMPARE(open.apiBaseUrl(), serverUrl + "/player_api.php?username=" + username + "&password=" + password);
    }

    // What a login answer means: an account (its expiry as text or number),
    // a refusal, an address that is no panel (plain list), or a provider
    // that failed just now (which must not turn the account into a list).
    // "earlier": the login found no expiry, so the account state keeps the
    // date it had.
    void loginAnswers_data()
    {
        using Reply = testsupport::FaultServer::Reply;
        using M = testsupport::FaultServer::Mode;
        // What the fault server answers at /player_api.php: status, body, content type, and a mode
        // for hanging, cutting or closing.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<int>("outcome"); // LoginOutcome
        QTest::addColumn<QString>("expireAt"); // the expiry the login found
        const int account = int(LoginOutcome::account), refused = int(LoginOutcome::refused),
                  notPanel = int(LoginOutcome::notPanel), down = int(LoginOutcome::unreachable);

        // exp_date sent as text or as a number yields the same expiry string.
        QTest::addRow("expiry as text") << Reply{.body = R"({"user_info":{"exp_date":"1767542400"},"server_info":{}})"} << account << "1767542400";
        QTest::addRow("expiry as a number") << Reply{.body = R"({"user_info":{"exp_date":1767542400},"server_info":{}})"} << account << "1767542400";
        // A null exp_date leaves expireAt empty; the comparison then sees "earlier".
        QTest::addRow("no expiry keeps the earlier one") << Reply{.body = R"({"user_info":{"exp_date":null},"server_info":{}})"} << account << "earlier";
        // Status "Expired" with auth 1 gives the expired outcome, and the date is still reported.
        QTest::addRow("expired account")
            << Reply{.body = R"({"user_info":{"auth":1,"status":"Expired","exp_date":"1600000000"},"server_info":{}})"}
            << int(LoginOutcome::expired) << "1600000000";
        // auth 0 or status 401 is a refusal.
        QTest::addRow("failed authentication") << Reply{.body = R"({"user_info":{"auth":0}})"} << refused << "earlier";
        QTest::addRow("status 401") << Reply{.status = 401, .body = "{}"} << refused << "earlier";
        // Missing server_info, null user_info, a JSON list, an HTML page or 404 mean the address
        // is no panel.
        QTest::addRow("no server_info") << Reply{.body = R"({"user_info":{"auth":1}})"} << notPanel << "earlier";
        QTest::addRow("null user_info") << Reply{.body = R"({"user_info":null,"server_info":{}})"} << notPanel << "earlier";
        QTest::addRow("a list") << Reply{.body = "[]"} << notPanel << "earlier";
        QTest::addRow("a web page") << Reply{.body = "<html>panel</html>", .contentType = "text/html"} << notPanel << "earlier";
        QTest::addRow("status 404") << Reply{.status = 404, .body = "<html>no</html>"} << notPanel << "earlier";
        // Server errors, no answer, a cut body or a closed connection count as unreachable, never
        // as "not a panel", so a failing provider does not turn the account into a list.
        QTest::addRow("status 500") << Reply{.status = 500, .body = "{}"} << down << "earlier";
        QTest::addRow("status 503") << Reply{.status = 503, .body = "busy"} << down << "earlier";
        QTest::addRow("no answer in time") << Reply{.mode = M::hang} << down << "earlier";
        // The body is cut after 20 bytes: the reply starts like a valid account but cannot be
        // parsed, so it counts as unreachable, not as a list.
        QTest::addRow("answer cut short")
            << Reply{.body = R"({"user_info":{"exp_date":"1767542400"},"server_info":{}})", .mode = M::cutAfter, .bytes = 20}
            << down << "earlier";
        QTest::addRow("connection closed") << Reply{.mode = M::closeAtOnce} << down << "earlier";
    }
    // Each row gets its own fault server. The receive timeout (500 ms) and overall deadline (1000
    // ms) are shortened so the hang row ends quickly, and they are restored to the HttpClient
    // defaults before any comparison can fail, because later tests share this repository.
    void loginAnswers()
    {
        QFETCH(testsupport::FaultServer::Reply, reply);
        QFETCH(int, outcome);
        QFETCH(QString, expireAt);
        testsupport::FaultServer panel;
        panel.route(QStringLiteral("/player_api.php"), reply);
        m_playlists->http().setTimeoutMs(500);
        m_playlists->http().setDeadlineMs(1000);
        openPlaylist().setApiBaseUrl(panel.baseUrl() + QStringLiteral("/player_api.php?username=u&password=p"));
        const LoginResult result = QCoro::waitFor(m_playlists->tryLogin());
        m_playlists->http().setTimeoutMs(HttpClient::kReceiveTimeoutMs);
        m_playlists->http().setDeadlineMs(HttpClient::kDeadlineMs);
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.expireAt.value_or(QStringLiteral("earlier")), expireAt);
    }

    // Against the local panel: the "unlimited" account logs in with expireAt left empty; the demo
    // account, after checkIsXtreme sets it as the open playlist, reports an expiry later than the
    // present moment, and login() succeeds.
    void panelAccounts()
    {
        // An account without expiry answers null: logged in, no expiry.
        m_playlists->setOpenPlaylistAddress(S() + "/get.php?username=unlimited&password=unlimited");
        LoginResult result = QCoro::waitFor(m_playlists->tryLogin());
        QVERIFY(result.loggedIn());
        QVERIFY(!result.expireAt);
        // The demo account has one.
        QVERIFY(QCoro::waitFor(m_playlists->checkIsXtreme(S() + "/get.php?username=demo&password=demo")));
        result = QCoro::waitFor(m_playlists->tryLogin());
        QCOMPARE(int(result.outcome), int(LoginOutcome::account));
        QVERIFY(result.expireAt && result.expireAt->toLongLong() > QDateTime::currentSecsSinceEpoch());
        QVERIFY(QCoro::waitFor(m_playlists->login()));
    }

    // updateExpired publishes two states, EXPIRE_UPDATE then EXPIRE_UPDATED, and then emits idle.
    // The lambda records each status as it is published, so the order is checked as well as the
    // count.
    void accountStatePublishesTwice()
    {
        UserBloc user;
        QSignalSpy changed(&user, &BlocBase::stateChanged);
        QSignalSpy idle(&user, &BlocBase::idle);
        QStringList seen;
        connect(&user, &BlocBase::stateChanged, this, [&] { seen << toString(user.state().status); });
        user.updateExpired(QStringLiteral("1767542400"));
        QVERIFY(idle.wait());
        QCOMPARE(seen, (QStringList{"UserProcessStatus.EXPIRE_UPDATE", "UserProcessStatus.EXPIRE_UPDATED"}));
        QCOMPARE(user.state().toString(), QStringLiteral("state is {1767542400}"));
        // The same date again still passes through EXPIRE_UPDATE.
        user.updateExpired(QStringLiteral("1767542400"));
        // The second update with an unchanged date publishes both states again: 2 + 2 = 4.
        QVERIFY(idle.wait());
        QCOMPARE(changed.count(), 4);
    }

    // The output parameter selects the live format: ts and mpegts give "ts", m3u8 and hls give
    // "m3u8", and a missing value gives "ts".
    void streamFormat_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("format");
        const QString base = QStringLiteral("http://h:8080/get.php?username=a&password=b&type=m3u_plus&");
        QTest::addRow("ts") << base + "output=ts" << "ts";
        QTest::addRow("mpegts") << base + "output=mpegts" << "ts";
        QTest::addRow("m3u8") << base + "output=m3u8" << "m3u8";
        QTest::addRow("hls") << base + "output=hls" << "m3u8";
        QTest::addRow("value followed by more parameters") << "http://h/get.php?output=m3u8&type=m3u_plus" << "ts";
        QTest::addRow("no output") << "http://h/get.php?username=a&password=b" << "ts";
        // Matching is case-sensitive: "HLS" is not recognised and falls back to "ts".
        QTest::addRow("HLS in capitals") << base + "output=HLS" << "ts";
    }
    void streamFormat()
    {
        QFETCH(QString, address);
        QFETCH(QString, format);
        // Writing "unset" first proves that setStreamFormat writes a value in every row, including
        // the "ts" fallback.
        openPlaylist().setLiveStreamFormat(QStringLiteral("unset"));
        m_playlists->setStreamFormat(address);
        QCOMPARE(openPlaylist().liveStreamFormat(), format);
    }
};

// No GUI application is needed; QCoro::waitFor runs its own event loop while each request is
// pending.
QTEST_GUILESS_MAIN(TestPlaylistLogin)
#include "tst_playlist_login.moc"
