// Several instances of the device service on one real PostgreSQL server:
// behind a real HAProxy while one of them is killed, with the database
// stopped and started again, and what a start does with a database address
// that is wrong or a migration that was cut short.

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

#include "repositories/data_encode/transport_alphabet.h"
#include "support/devserver.h"
#include "support/http_call.h"
#include "support/test_support.h"

#include "postgres_cluster.h"

#include <functional>

using namespace testsupport;

namespace {

QString deviceField(const QString &deviceId) { return QString::fromLatin1(deviceId.toUtf8().toBase64()); }

QJsonObject authRequest(const QString &deviceId)
{
    return {{"app_device_id", deviceField(deviceId)}, {"app_type", "windows"}, {"version", "1.0.0"}};
}

QJsonObject addRequest(const QString &deviceId, const QString &mac, const QString &name)
{
    return {{"app_device_id", deviceField(deviceId)}, {"app_type", "windows"}, {"mac_address", mac},
            {"playlist_id", ""}, {"playlist_name", name}, {"playlist_url", "http://h/" + name + ".m3u"},
            {"playlist_type", "general"}};
}

// The decoded answer of /authenticate at `base`, or an empty object.
QJsonObject authenticate(const QString &base, const QString &deviceId)
{
    const HttpAnswer a = httpCall(QUrl(base + "/authenticate"), "POST", transportEnvelope(authRequest(deviceId)));
    return a.status == 200 ? transportDecode(a.object().value("data").toString().toLatin1()) : QJsonObject();
}

QSet<QString> playlistNames(const QJsonObject &auth)
{
    QSet<QString> out;
    for (const QJsonValue &u : auth.value("urls").toArray())
        out << u["name"].toString();
    return out;
}

int freePort()
{
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost, 0) ? s.serverPort() : 0;
}

// A real HAProxy in front of the given instances (the deployment's own
// configuration, with the addresses of this test put in).
class LoadBalancer {
public:
    ~LoadBalancer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool start(const QList<int> &instancePorts)
    {
        QFile source(QDir::cleanPath(QStringLiteral(VANTIRO_FIXTURES_DIR "/../../service/deploy/haproxy.cfg")));
        if (!source.open(QIODevice::ReadOnly))
            return fail("cannot read " + source.fileName());
        QString config = QString::fromUtf8(source.readAll());
        m_port = freePort();
        // The test's addresses for the deployment's: plain HTTP on a free
        // port, the instances where the test started them.
        config.replace(QStringLiteral("bind 127.0.0.1:8080"), QStringLiteral("bind 127.0.0.1:%1").arg(m_port));
        for (int i = 0; i < instancePorts.size(); ++i)
            config.replace(QStringLiteral("127.0.0.1:%1\n").arg(8766 + i), QStringLiteral("127.0.0.1:%1\n").arg(instancePorts[i]));
        QFile file(m_dir.filePath(QStringLiteral("haproxy.cfg")));
        if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
            return fail("cannot write the configuration");
        file.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("haproxy"), {QStringLiteral("-db"), QStringLiteral("-f"), file.fileName()});
        if (!m_process.waitForStarted(10000))
            return fail("haproxy does not start (Debian package haproxy): " + m_process.errorString());
        return true;
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QString errorString() { return m_error + QString::fromUtf8(m_process.readAll()); }

private:
    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

// The instances' view of /readyz, polled until it answers `status` or `limitMs` pass; the time it took, or -1.
qint64 timeUntilReady(const DevServer &svc, int status, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limitMs) {
        if (httpCall(svc.url("/readyz"), "GET").status == status)
            return t.elapsed();
        QTest::qWait(100);
    }
    return -1;
}

} // namespace

class TestServiceCluster : public QObject {
    Q_OBJECT

    PostgresCluster m_postgres;
    int m_databases = 0;
    QString m_url; // the database of the case

private slots:
    void initTestCase()
    {
        QVERIFY2(m_postgres.start(), qPrintable(m_postgres.errorString()));
    }
    void init()
    {
        // A case that failed with the server stopped leaves it so.
        if (!m_postgres.isRunning())
            QVERIFY2(m_postgres.startServer(), qPrintable(m_postgres.errorString()));
        m_url = m_postgres.createDatabase(QStringLiteral("cluster%1").arg(++m_databases));
        QVERIFY2(!m_url.isEmpty(), qPrintable(PostgresCluster::lastError()));
    }

    void failoverBehindHaproxy();
    void databaseStoppedAndStarted();
    void badDatabaseAtStart_data();
    void badDatabaseAtStart();
    void migrationCutShort();
};

// Six clients read and write playlists through HAProxy on two instances;
// one instance is killed in the middle. Only requests it had in hand may
// fail; every answered write is there afterwards, and each client reads its
// own answered writes back whichever instance answers.
void TestServiceCluster::failoverBehindHaproxy()
{
    const QStringList args{"--database", m_url, "--rate-device", "off", "--rate-register", "off",
                           "--trusted-proxy", "127.0.0.1"};
    ServiceServer a(args), b(args);
    QVERIFY2(a.start(), qPrintable(a.errorString()));
    QVERIFY2(b.start(), qPrintable(b.errorString()));
    LoadBalancer haproxy;
    QVERIFY2(haproxy.start({a.port(), b.port()}), qPrintable(haproxy.errorString()));
    const QString front = haproxy.baseUrl();
    QTRY_COMPARE_WITH_TIMEOUT(httpCall(QUrl(front + "/readyz"), "GET").status, 200, 10000);

    struct Client {
        QString device;
        QString mac;
        QStringList acknowledged; // names of the answered adds
        int sent = 0;
        bool busy = false;
    };
    QList<Client> clients(6);
    for (int i = 0; i < clients.size(); ++i) {
        clients[i].device = QStringLiteral("WINDOWS-failover-%1").arg(i);
        clients[i].mac = authenticate(front, clients[i].device).value("mac_address").toString();
        QVERIFY(!clients[i].mac.isEmpty());
    }

    QNetworkAccessManager nam;
    QElapsedTimer clock;
    clock.start();
    qint64 killedAt = -1;
    bool stopping = false;
    int answered = 0;
    QStringList failures;       // what failed, and when after the kill
    QStringList lostReads;      // answered writes a later read did not show
    std::function<void(int)> next = [&](int c) {
        Client &client = clients[c];
        if (stopping)
            return;
        const int n = ++client.sent;
        const bool write = n % 2 == 1;
        const QString name = QStringLiteral("c%1-%2").arg(c).arg(n);
        const QStringList expected = client.acknowledged;
        QNetworkRequest r(QUrl(front + (write ? "/playlists" : "/authenticate")));
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        r.setTransferTimeout(10000);
        QNetworkReply *reply = nam.post(r, transportEnvelope(write ? addRequest(client.device, client.mac, name)
                                                                   : authRequest(client.device)));
        client.busy = true;
        const qint64 sentAt = clock.elapsed();
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, c, write, name, expected, reply, sentAt] {
            reply->deleteLater();
            Client &cl = clients[c];
            cl.busy = false;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray body = reply->readAll();
            if (reply->error() != QNetworkReply::NoError || status != 200) {
                failures << QStringLiteral("%1 sent at %2 ms (kill at %3 ms): %4 %5")
                                .arg(write ? "write" : "read").arg(sentAt).arg(killedAt).arg(status)
                                .arg(reply->errorString());
            } else if (write) {
                cl.acknowledged << name;
            } else {
                const QSet<QString> seen = playlistNames(
                    transportDecode(QJsonDocument::fromJson(body).object().value("data").toString().toLatin1()));
                for (const QString &e : expected)
                    if (!seen.contains(e))
                        lostReads << e;
            }
            ++answered;
            next(c);
        });
    };
    for (int c = 0; c < clients.size(); ++c)
        next(c);
    QTRY_VERIFY_WITH_TIMEOUT(answered >= 300, 60000);
    const int beforeKill = answered;
    killedAt = clock.elapsed();
    a.kill();
    QTRY_VERIFY_WITH_TIMEOUT(answered >= beforeKill + 300, 60000);
    stopping = true;
    QTRY_VERIFY_WITH_TIMEOUT(std::none_of(clients.begin(), clients.end(), [](const Client &c) { return c.busy; }), 15000);

    // At most the requests in flight at the kill (one a client) failed.
    QVERIFY2(failures.size() <= clients.size(), qPrintable(failures.join('\n')));
    for (const QString &f : failures)
        QVERIFY2(f.section(QLatin1String(" sent at "), 1).section(QLatin1String(" ms"), 0, 0).toLongLong() <= killedAt, qPrintable(f));
    QVERIFY2(lostReads.isEmpty(), qPrintable(lostReads.join(", ")));
    // Every answered write is stored, as the instance still up reads it.
    // A write the killed instance had in hand is not sent again to the other
    // by the balancer; the test's own client, though, may send its one
    // unanswered request again when the connection closes under it, so one
    // name of a client may stand twice, never more.
    for (const Client &client : clients) {
        const QJsonObject auth = authenticate(b.baseUrl(), client.device);
        const QSet<QString> stored = playlistNames(auth);
        const qsizetype twice = auth.value("urls").toArray().size() - stored.size();
        QVERIFY2(twice >= 0 && twice <= 1, qPrintable(QString::number(twice)));
        for (const QString &name : client.acknowledged)
            QVERIFY2(stored.contains(name), qPrintable(name));
    }
    qInfo("%d requests answered, %d failed, all at the kill", answered, int(failures.size()));
}

// The database goes away: the instances say so on /readyz within 5 s and
// answer device requests with a 503 that says why, at once. It comes back:
// ready within 5 s, and nothing answered before is lost.
void TestServiceCluster::databaseStoppedAndStarted()
{
    const QStringList args{"--database", m_url};
    ServiceServer a(args), b(args);
    QVERIFY2(a.start(), qPrintable(a.errorString()));
    QVERIFY2(b.start(), qPrintable(b.errorString()));
    const QString device = QStringLiteral("WINDOWS-outage");
    const QString mac = authenticate(a.baseUrl(), device).value("mac_address").toString();
    QVERIFY(!mac.isEmpty());
    QCOMPARE(httpCall(QUrl(b.baseUrl() + "/playlists"), "POST", transportEnvelope(addRequest(device, mac, "before"))).status, 200);

    QVERIFY(m_postgres.stopServer());
    for (const DevServer *svc : {&a, &b}) {
        const qint64 took = timeUntilReady(*svc, 503, 5000);
        QVERIFY2(took >= 0, "still ready 5 s after the database stopped");
        QElapsedTimer t;
        t.start();
        const HttpAnswer refused = httpCall(svc->url("/authenticate"), "POST", transportEnvelope(authRequest(device)));
        QCOMPARE(refused.status, 503);
        QVERIFY(t.elapsed() < 7000);
        QCOMPARE(refused.headers.value("retry-after"), QByteArray("1"));
        QCOMPARE(refused.object().value("error").toString(), QStringLiteral("the database is unavailable; try again shortly"));
        // The site too, for a signed-in visitor.
        const HttpAnswer page = httpCall(svc->url("/"), "GET", {},
                                         {{"Cookie", "vantiro_session=" + QByteArray(64, 'a')}}, {});
        QCOMPARE(page.status, 503);
        QCOMPARE(page.body, QByteArray("the database is unavailable; try again shortly\n"));
        QCOMPARE(httpCall(svc->url("/livez"), "GET").status, 200);
    }

    QVERIFY2(m_postgres.startServer(), qPrintable(m_postgres.errorString()));
    for (const DevServer *svc : {&a, &b}) {
        const qint64 took = timeUntilReady(*svc, 200, 5000);
        QVERIFY2(took >= 0, "not ready 5 s after the database came back");
        QCOMPARE(playlistNames(authenticate(svc->baseUrl(), device)), QSet<QString>{"before"});
    }
    QCOMPARE(httpCall(QUrl(a.baseUrl() + "/playlists"), "POST", transportEnvelope(addRequest(device, mac, "after"))).status, 200);
    QCOMPARE(playlistNames(authenticate(b.baseUrl(), device)), (QSet<QString>{"before", "after"}));
}

void TestServiceCluster::badDatabaseAtStart_data()
{
    QTest::addColumn<QString>("database");    // %URL% the case's database, %DIR% the server's socket folder
    QTest::addColumn<QString>("file");        // the address in VANTIRO_SERVICE_DATABASE_FILE instead; "-": a missing file
    QTest::addColumn<QString>("message");     // part of the one line
    QTest::addRow("a database that does not exist")
        << "postgresql://vantiro@/nosuchdb?host=%DIR%&port=5432" << "" << "database \"nosuchdb\" does not exist";
    QTest::addRow("nobody listening") << "postgresql://vantiro:hunter2@127.0.0.1:1/x" << "" << "127.0.0.1";
    QTest::addRow("a malformed address") << "postgresql://vantiro:hunter2@[::1/x" << "" << "matching \"]\"";
    QTest::addRow("an unknown parameter") << "%URL%&sslfoo=1" << "" << "sslfoo";
    QTest::addRow("not PostgreSQL") << "mysql://h/x" << "" << "postgresql://";
    QTest::addRow("a missing file") << "" << "-" << "VANTIRO_SERVICE_DATABASE_FILE";
    QTest::addRow("a file with a wrong address") << "" << "postgresql://vantiro:hunter2@/nosuchdb?host=%DIR%&port=5432"
                                                 << "does not exist";
}

// A database that cannot be used at start: one line saying why (never the
// password), exit status 1, within seconds.
void TestServiceCluster::badDatabaseAtStart()
{
    QFETCH(QString, database);
    QFETCH(QString, file);
    QFETCH(QString, message);
    const auto fill = [&](QString s) { return s.replace("%URL%", m_url).replace("%DIR%", m_postgres.socketDir()); };
    QTemporaryDir dir;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VANTIRO_SERVICE_DATABASE"));
    QStringList args{"--port", "0", "--data", dir.filePath("data")};
    if (!database.isEmpty())
        args << "--database" << fill(database);
    if (file == QLatin1String("-")) {
        env.insert(QStringLiteral("VANTIRO_SERVICE_DATABASE_FILE"), dir.filePath("missing"));
    } else if (!file.isEmpty()) {
        QFile f(dir.filePath("database"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(fill(file).toUtf8() + "\n");
        env.insert(QStringLiteral("VANTIRO_SERVICE_DATABASE_FILE"), f.fileName());
    }
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(servicePath(), args);
    QVERIFY(p.waitForFinished(15000));
    QVERIFY(t.elapsed() < 10000);
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(err.count(QLatin1Char('\n')), 1);
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY2(!err.contains(QLatin1String("hunter2")), qPrintable(err));
    QVERIFY(p.readAllStandardOutput().isEmpty()); // never LISTENING
}

// A first start is killed while its migration waits half-way (another
// session is making a table of the same name): nothing of it stays, and
// the next start applies all of it.
void TestServiceCluster::migrationCutShort()
{
    PGconn *blocker = PQconnectdb(m_url.toUtf8().constData());
    QCOMPARE(PQstatus(blocker), CONNECTION_OK);
    PQclear(PQexec(blocker, "BEGIN; CREATE TABLE playlists(x INTEGER)"));

    ServiceServer first({"--database", m_url});
    QProcess process;
    process.start(servicePath(), {"--port", "0", "--database", m_url});
    QVERIFY(process.waitForStarted(10000));
    // Waiting for the lock: the devices table is made, playlists is not.
    const auto waiting = [&] {
        return PostgresCluster::value(m_postgres.url("postgres"),
                                      "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'vantiro-service'"
                                      " AND wait_event_type = 'Lock'");
    };
    QTRY_COMPARE_WITH_TIMEOUT(waiting(), QStringLiteral("1"), 15000);
    process.kill();
    QVERIFY(process.waitForFinished(5000));
    PQclear(PQexec(blocker, "ROLLBACK"));
    PQfinish(blocker);
    // The server ends the killed start's transaction once it notices.
    QTRY_COMPARE_WITH_TIMEOUT(PostgresCluster::value(m_postgres.url("postgres"),
                                                     "SELECT count(*) FROM pg_stat_activity"
                                                     " WHERE application_name = 'vantiro-service'"),
                              QStringLiteral("0"), 15000);
    QCOMPARE(PostgresCluster::value(m_url, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"),
             QStringLiteral("0"));

    QVERIFY2(first.start(), qPrintable(first.errorString()));
    QCOMPARE(PostgresCluster::value(m_url, "SELECT version FROM schema_version"), QStringLiteral("2"));
    QVERIFY(!authenticate(first.baseUrl(), QStringLiteral("WINDOWS-after-migration")).value("mac_address").toString().isEmpty());
}

QTEST_GUILESS_MAIN(TestServiceCluster)
#include "tst_service_cluster.moc"
