// Playlist addresses, the provider login and the account state, against the
// local panel.

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include "blocs/bloc_context.h"
#include "blocs/user/user_bloc.h"
#include "content_env.h"
#include "repositories/data_encode/data_encode_repository.h"
#include "repositories/playlist/playlist_repository.h"

using namespace contenttest;

class TestPlaylistLogin : public QObject {
    Q_OBJECT

    Server m_server;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<DataEncodeRepository> m_encode;
    std::unique_ptr<PlaylistRepository> m_playlists;

    QString S() const { return m_server.base(); }

private slots:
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

    void classifiesAddressAndLogsIn_data()
    {
        QTest::addColumn<QString>("address"); // "{S}" is the local server
        QTest::addColumn<QString>("serverUrl");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("xtream");

        QTest::addRow("credentials in the query")
            << "{S}/get.php?username=demo&password=demo&type=m3u_plus&output=ts" << "{S}" << "demo" << "demo" << true;
        QTest::addRow("an empty value does not clear a later one")
            << "{S}/get.php?username=&username=demo&password=demo" << "{S}" << "demo" << "demo" << true;
        QTest::addRow("keys in capitals are not credentials")
            << "{S}/get.php?USERNAME=demo&PASSWORD=demo"
            << "{S}/get.php?USERNAME=demo&PASSWORD=demo" << "" << "" << false;
        QTest::addRow("wrong password") << "{S}/get.php?username=demo&password=nope" << "{S}" << "demo" << "nope" << false;
        QTest::addRow("the default port is dropped")
            << "http://127.0.0.1:80/get.php?username=a&password=b" << "http://127.0.0.1" << "a" << "b" << false;
        QTest::addRow("https default port too")
            << "https://127.0.0.1:443/get.php?username=a&password=b" << "https://127.0.0.1" << "a" << "b" << false;
        QTest::addRow("playlist path form") << "{S}/playlist/demo/demo/m3u_plus" << "{S}" << "demo" << "demo" << true;
        QTest::addRow("playlist path without a password")
            << "{S}/playlist/demo" << "{S}" << "demo" << "" << false;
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
        BlocContext context;
        QCOMPARE(QCoro::waitFor(m_playlists->checkIsXtreme(&context, address)), xtream);
        const auto &open = openPlaylist();
        QCOMPARE(open.serverUrl, serverUrl);
        QCOMPARE(open.username, username);
        QCOMPARE(open.password, password);
        QCOMPARE(open.apiBaseUrl, serverUrl + "/player_api.php?username=" + username + "&password=" + password);
    }

    void loginAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("expireAt"); // the account state afterwards

        QTest::addRow("expiry as text") << QByteArray(R"({"user_info":{"exp_date":"1767542400"},"server_info":{}})") << true << "1767542400";
        QTest::addRow("no expiry keeps the earlier one") << QByteArray(R"({"user_info":{"exp_date":null},"server_info":{}})") << true << "earlier";
        QTest::addRow("expiry as a number") << QByteArray(R"({"user_info":{"exp_date":1767542400},"server_info":{}})") << false << "earlier";
        QTest::addRow("no server_info") << QByteArray(R"({"user_info":{"auth":1}})") << false << "earlier";
        QTest::addRow("null user_info") << QByteArray(R"({"user_info":null,"server_info":{}})") << false << "earlier";
        QTest::addRow("failed authentication") << QByteArray(R"({"user_info":{"auth":0}})") << false << "earlier";
        QTest::addRow("a list") << QByteArray("[]") << false << "earlier";
        QTest::addRow("not JSON") << QByteArray("<html>panel</html>") << false << "earlier";
    }
    void loginAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, result);
        QFETCH(QString, expireAt);
        BlocContext context;
        UserBloc &user = context.read<UserBloc>();
        user.setSettleDelayMs(1);
        user.updateExpired(QStringLiteral("earlier"));
        QSignalSpy idle(&user, &BlocBase::idle);
        QVERIFY(idle.wait());

        openPlaylist().apiBaseUrl = m_server.serve(QStringLiteral("login.json"), answer) + QStringLiteral("?username=u&password=p");
        QCOMPARE(QCoro::waitFor(m_playlists->login(&context)), result);
        if (user.pendingHandlers() > 0)
            QVERIFY(idle.wait());
        QCOMPARE(user.state().expireAt, expireAt);
    }

    void panelAccounts()
    {
        BlocContext context;
        UserBloc &user = context.read<UserBloc>();
        QSignalSpy idle(&user, &BlocBase::idle);
        // An account without expiry answers null: logged in, state untouched.
        QVERIFY(QCoro::waitFor(m_playlists->checkIsXtreme(&context, S() + "/get.php?username=unlimited&password=unlimited")));
        QCOMPARE(user.pendingHandlers(), 0);
        QVERIFY(user.state().status == UserProcessStatus::INIT);
        // The demo account has one.
        QVERIFY(QCoro::waitFor(m_playlists->checkIsXtreme(&context, S() + "/get.php?username=demo&password=demo")));
        QVERIFY(idle.wait());
        QVERIFY(user.state().status == UserProcessStatus::EXPIRE_UPDATED);
        QVERIFY(user.state().expireAt.toLongLong() > QDateTime::currentSecsSinceEpoch());
        // A login without a state holder to tell still works.
        QVERIFY(QCoro::waitFor(m_playlists->login(nullptr)));
    }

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
        QVERIFY(idle.wait());
        QCOMPARE(changed.count(), 4);
    }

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
        QTest::addRow("HLS in capitals") << base + "output=HLS" << "ts";
    }
    void streamFormat()
    {
        QFETCH(QString, address);
        QFETCH(QString, format);
        openPlaylist().liveStreamFormat = QStringLiteral("unset");
        m_playlists->setStreamFormat(address);
        QCOMPARE(openPlaylist().liveStreamFormat, format);
    }
};

QTEST_GUILESS_MAIN(TestPlaylistLogin)
#include "tst_playlist_login.moc"
