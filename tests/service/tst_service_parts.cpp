// The rules of the device service that do not need a server: failed-attempt
// lock-outs, request rates, whose address a request counts against, session
// ends, and what a playlist address may be.

#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include "attempt_limiter.h"
#include "client_address.h"
#include "device_store.h"
#include "playlist_address.h"
#include "rate_limiter.h"
#include "session_store.h"

using namespace service;
using namespace std::chrono;

namespace {

// A clock the test moves by hand.
struct FakeClock {
    // The clock reads start plus elapsed, and each step sets elapsed outright rather than adding
    // to it, so every time in a script is an offset from this one instant.
    system_clock::time_point start = system_clock::now();
    seconds elapsed{0};
    system_clock::time_point operator()() const { return start + elapsed; }
};

// The counts and sessions live in the store: a real SQLite file of its own
// for each case.
struct TestStore {
    // Members are built in declaration order, so the folder exists before the store is given a
    // path inside it, and the store is destroyed before the folder is removed.
    QTemporaryDir dir;
    DeviceStore store{dir.filePath(QStringLiteral("s.sqlite")).toStdString()};
    TestStore()
    {
        // A store that cannot open ends the whole test run through qFatal, not just this case,
        // since nothing after it could pass.
        std::string error;
        if (!store.open(&error))
            qFatal("store: %s", error.c_str());
    }
};

} // namespace

// Every case builds its own FakeClock and TestStore, so no count, bucket or session carries over
// between rows or cases.
class TestServiceParts : public QObject {
    Q_OBJECT

private slots:
    void lockOuts_data()
    {
        // A script of steps at whole seconds: "f30" fails at 30 s and starts
        // no lock-out, "f40=60" fails and starts one of 60 s, "s50" succeeds,
        // "?70=30" finds 30 s of lock-out left. Policy: 5 failures within a
        // minute, lock-outs from 60 s doubling up to 3600 s, forgotten after a day.
        QTest::addColumn<QString>("script");
        // Failures at 0, 10, 20, 30 and 40 s are five within a minute, so the fifth starts a 60 s
        // lock-out ending at 100 s: at 99 s 1 s is left and at 100 s none.
        QTest::addRow("five within a minute lock for a minute")
            << "f0 f10 f20 f30 f40=60 ?40=60 ?99=1 ?100=0";
        // No five failures fall within 60 s: the tightest run of five, from 61 to 125 s, spans 64
        // s, so no failure starts a lock-out.
        QTest::addRow("failures spread over more than a minute do not lock")
            << "f0 f20 f40 f61 f81 f101 f125 ?125=0";
        // Each lock-out starts when the previous one ends: 4+60 = 64, 68+120 = 188, and so on.
        // Doubling 1920 would give 3840, so it is held at 3600, and the next one also stays at
        // 3600.
        QTest::addRow("each lock-out doubles, up to an hour")
            << "f0 f1 f2 f3 f4=60 f64 f65 f66 f67 f68=120 f188 f189 f190 f191 f192=240 "
               "f432 f433 f434 f435 f436=480 f916 f917 f918 f919 f920=960 f1880 f1881 f1882 f1883 f1884=1920 "
               "f3804 f3805 f3806 f3807 f3808=3600 f7408 f7409 f7410 f7411 f7412=3600";
        // The success at 4 s drops the four earlier failures, so 5 to 8 s are only four and lock
        // nothing; the ninth failure, at 9 s, is the fifth since the success. Had the earlier
        // failures counted, 5 s would already have locked.
        QTest::addRow("a success starts afresh")
            << "f0 f1 f2 f3 s4 f5 f6 f7 f8 ?8=0 f9=60";
        // 90000 s is 25 hours, and the last lock-out ended at 188 s, so it is forgotten. The next
        // lock-out starts again at 60 s instead of 240 s.
        QTest::addRow("a quiet day forgets earlier lock-outs")
            << "f0 f1 f2 f3 f4=60 f64 f65 f66 f67 f68=120 f90000 f90001 f90002 f90003 f90004=60";
    }

    void lockOuts()
    {
        QFETCH(QString, script);
        FakeClock clock;
        TestStore db;
        AttemptLimiter limiter(db.store, {}, [&clock] { return clock(); });
        for (const QString &step : script.split(QLatin1Char(' '))) {
            // A step is one letter followed by "time" or "time=expected"; with no '=' the expected
            // value is 0, so "s" steps and plain failures must report 0.
            const QStringList parts = step.mid(1).split(QLatin1Char('='));
            clock.elapsed = seconds(parts[0].toLongLong());
            const long long expected = parts.size() > 1 ? parts[1].toLongLong() : 0;
            long long got = 0;
            switch (step.at(0).toLatin1()) {
            // fail returns the length of the lock-out that this failure starts, and zero when it
            // starts none.
            case 'f': got = limiter.fail("mac:02:00:00:00:00:01").count(); break;
            case 's': limiter.succeed("mac:02:00:00:00:00:01"); break;
            case '?': got = limiter.lockedFor("mac:02:00:00:00:00:01").count(); break;
            }
            QVERIFY2(got == expected, qPrintable(QStringLiteral("%1 gave %2").arg(step).arg(got)));
            // Other keys are never held by this one's failures.
            QCOMPARE(limiter.lockedFor("mac:02:00:00:00:00:02").count(), 0);
        }
    }

    void requestRates_data()
    {
        // Steps at whole seconds: "t3=0" takes a token at 3 s and may go
        // ahead, "t3=2" is refused with 2 s to wait.
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QString>("script");
        // Rate 1 per second with a burst of 3: three tokens go at 0 s and the fourth waits 1 s. At
        // 1 s one token has come back and is taken, so the next waits 1 s. At 2 s there is one
        // token again.
        QTest::addRow("a burst, then the rate") << "1,3" << "t0=0 t0=0 t0=0 t0=1 t1=0 t1=1 t2=0";
        // At 0.25 per second a token takes 4 s. At 2 s half a token has come back, so the wait is
        // 2 s. At 4 s there is a whole token. At 5 s there is 0.25, so 3 s are left, the whole
        // remaining wait and not just one second.
        QTest::addRow("a slow rate tells the whole wait") << "0.25,1" << "t0=0 t0=4 t2=2 t4=0 t5=3";
        // After 100 quiet seconds the bucket holds only its burst of 2, so the third take at 100 s
        // waits 1 s.
        QTest::addRow("a quiet key fills up to its burst only") << "1,2" << "t0=0 t0=0 t100=0 t100=0 t100=1";
        QTest::addRow("off never refuses") << "off" << "t0=0 t0=0 t0=0 t0=0";
    }

    void requestRates()
    {
        QFETCH(QString, policy);
        QFETCH(QString, script);
        RatePolicy p;
        // Each policy in these rows must parse; an invalid policy ends the row here.
        QVERIFY(parseRatePolicy(policy.toStdString(), &p));
        FakeClock clock;
        TestStore db;
        RateLimiter limiter(db.store, "test", p, [&clock] { return clock(); });
        for (const QString &step : script.split(QLatin1Char(' '))) {
            const QStringList parts = step.mid(1).split(QLatin1Char('='));
            clock.elapsed = seconds(parts[0].toLongLong());
            // take returns how long the caller must wait; zero means the request may go ahead.
            const long long got = limiter.take("198.51.100.1").count();
            QVERIFY2(got == parts[1].toLongLong(), qPrintable(QStringLiteral("%1 gave %2").arg(step).arg(got)));
        }
        // Another address has its own bucket.
        QCOMPARE(limiter.take("198.51.100.2").count(), 0);
    }

    void ratePolicyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addRow("rate and burst") << "5,20" << true;
        QTest::addRow("a fraction") << "0.2,10" << true;
        QTest::addRow("off") << "off" << true;
        // A rate with no burst, a zero rate, a burst below one, words, and text after the number
        // are all refused, so the whole string must be a valid pair or "off".
        QTest::addRow("no burst") << "5" << false;
        QTest::addRow("zero rate") << "0,10" << false;
        QTest::addRow("burst under one") << "5,0" << false;
        QTest::addRow("words") << "fast,many" << false;
        QTest::addRow("trailing text") << "5,20x" << false;
    }

    void ratePolicyText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        RatePolicy p;
        QCOMPARE(parseRatePolicy(text.toStdString(), &p), valid);
    }

    void clientAddresses_data()
    {
        QTest::addColumn<QString>("from");          // the connection's address
        QTest::addColumn<QStringList>("headers");   // name, value, ...
        QTest::addColumn<QString>("client");
        // 127.0.0.1 and 10.0.0.5 are the trusted proxies in every row.
        QTest::addRow("no proxy: the connection")
            << "203.0.113.9" << QStringList{} << "203.0.113.9";
        // The connection is not a trusted proxy, so both forwarding headers are ignored and the
        // connection's own address counts.
        QTest::addRow("headers from an untrusted client are ignored")
            << "203.0.113.9" << QStringList{"X-Forwarded-For", "198.51.100.1", "X-Real-IP", "198.51.100.2"}
            << "203.0.113.9";
        QTest::addRow("a trusted proxy names the client")
            << "127.0.0.1" << QStringList{"X-Forwarded-For", "198.51.100.1"} << "198.51.100.1";
        // The entry left of the client's address was written by the client itself, so only what
        // the trusted proxy appended, the rightmost entry, is taken.
        QTest::addRow("what the client wrote before is not believed")
            << "127.0.0.1" << QStringList{"X-Forwarded-For", "192.0.2.66, 198.51.100.1"} << "198.51.100.1";
        // Trusted proxies at the right end of the chain are passed over until the first address
        // that is not one of them.
        QTest::addRow("proxies of our own are skipped")
            << "127.0.0.1" << QStringList{"X-Forwarded-For", "198.51.100.1, 10.0.0.5"} << "198.51.100.1";
        // The address comes back in its canonical form, so the spelled-out zero groups collapse to
        // "::".
        QTest::addRow("X-Real-IP when there is no X-Forwarded-For")
            << "127.0.0.1" << QStringList{"X-Real-IP", "2001:db8:0:0::1"} << "2001:db8::1";
        // When the chosen entry is not an address, the result falls back to the connection's
        // address.
        QTest::addRow("a malformed entry falls back to the proxy")
            << "127.0.0.1" << QStringList{"X-Forwarded-For", "not-an-address"} << "127.0.0.1";
    }

    void clientAddresses()
    {
        QFETCH(QString, from);
        QFETCH(QStringList, headers);
        QFETCH(QString, client);
        TrustedProxies proxies;
        QVERIFY(proxies.add("127.0.0.1"));
        QVERIFY(proxies.add("10.0.0.5"));
        // add takes only literal addresses, so a host name is refused and returns false.
        QVERIFY(!proxies.add("proxy.example"));
        httplib::Request req;
        req.remote_addr = from.toStdString();
        // Headers come in name/value pairs; an odd name left at the end is dropped.
        for (int i = 0; i + 1 < headers.size(); i += 2)
            req.headers.emplace(headers[i].toStdString(), headers[i + 1].toStdString());
        QCOMPARE(QString::fromStdString(proxies.clientOf(req)), client);
    }

    void sessionsEnd_data()
    {
        // Minutes after sign-in at which the session is used; the session
        // must still be found at each of them but the last.
        QTest::addColumn<QList<int>>("uses");
        // The gaps are 20, 20, 20, 29 and 31 minutes. Every use within 30 minutes of the last
        // keeps the session, and the 31-minute gap before 120 ends it.
        QTest::addRow("used within half an hour each time") << QList<int>{20, 40, 60, 89, 120};
        // A gap of exactly 30 minutes, from 20 to 50, already ends the session.
        QTest::addRow("idle for half an hour") << QList<int>{20, 50};
        // Uses every 25 minutes never leave it idle for 30, yet at 720 minutes, twelve hours after
        // creation, it is gone anyway.
        QTest::addRow("twelve hours after sign-in, however used")
            << [] { QList<int> l; for (int m = 25; m < 720; m += 25) l << m; return l << 720; }();
    }

    void sessionsEnd()
    {
        QFETCH(QList<int>, uses);
        FakeClock clock;
        TestStore db;
        SessionStore sessions(db.store, {}, [&clock] { return clock(); });
        const std::string token = sessions.create(7, "02:00:00:00:00:07");
        const std::string other = sessions.create(8, "02:00:00:00:00:08");
        // Tokens are 64 characters, and two sessions made in a row get different ones.
        QCOMPARE(token.size(), size_t(64));
        QVERIFY(token != other);
        for (int i = 0; i < uses.size(); ++i) {
            clock.elapsed = minutes(uses[i]);
            const auto found = sessions.find(token);
            // The session must be found at every use except the last one in the row.
            QCOMPARE(found.has_value(), i + 1 < uses.size());
            if (found) {
                QCOMPARE(found->deviceRow, 7LL);
                QCOMPARE(found->formToken.size(), size_t(64));
            }
        }
        QVERIFY(!sessions.find(token)); // an ended session does not come back
        // A string that was never issued finds nothing.
        QVERIFY(!sessions.find("not-a-token"));
    }

    void signOutEndsOnlyThatSession()
    {
        TestStore db;
        // Without a clock argument this store reads the real time; both sessions belong to the
        // same device.
        SessionStore sessions(db.store);
        const std::string a = sessions.create(1, "02:00:00:00:00:01");
        const std::string b = sessions.create(1, "02:00:00:00:00:01");
        // Removing one token leaves the other session of the same device untouched.
        sessions.remove(a);
        QVERIFY(!sessions.find(a));
        QVERIFY(sessions.find(b));
    }

    void httpAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("http") << "http://example.com/list.m3u" << true;
        // The scheme is matched regardless of case, and a port and query are allowed.
        QTest::addRow("https with port, upper case scheme") << "HTTPS://h.example:8443/get.php?u=1" << true;
        QTest::addRow("no scheme") << "example.com/list.m3u" << false;
        QTest::addRow("ftp") << "ftp://example.com/list.m3u" << false;
        QTest::addRow("script") << "javascript:alert(1)" << false;
        // A scheme with no host is refused, whether a path follows or nothing does.
        QTest::addRow("no host") << "http:///list.m3u" << false;
        QTest::addRow("space inside") << "http://exa mple.com/" << false;
        QTest::addRow("scheme only") << "https://" << false;
    }

    void httpAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QCOMPARE(address::isHttpAddress(address.toStdString()), accepted);
    }

    void xtreamAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("parts"); // server, user, password, rest; empty: not an account
        QTest::addColumn<QString>("masked");
        // Six bullet characters replace a password in the masked text.
        const QString dot = QString::fromUtf8("••••••");
        // The server is everything before "/get.php"; username and password come from the query.
        QTest::addRow("as the player writes it")
            << "http://h:8080/get.php?username=ann&password=pw1" << QStringList{"http://h:8080", "ann", "pw1", ""}
            << "http://h:8080/get.php?username=ann&password=" + dot;
        // The server keeps the slash typed before "/get.php", so joining the parts gives back the
        // double slash exactly.
        QTest::addRow("a trailing slash typed in the server")
            << "http://h:8080//get.php?username=ann&password=pw1" << QStringList{"http://h:8080/", "ann", "pw1", ""}
            << "http://h:8080//get.php?username=ann&password=" + dot;
        // Further parameters go into rest with their leading '&', so joining needs no separator.
        QTest::addRow("panel export with further parameters")
            << "http://h/get.php?username=u&password=p&type=m3u_plus&output=ts"
            << QStringList{"http://h", "u", "p", "&type=m3u_plus&output=ts"}
            << "http://h/get.php?username=u&password=" + dot + "&type=m3u_plus&output=ts";
        // Only username before password is taken as an account, but the password is masked
        // wherever it stands.
        QTest::addRow("parameters in another order are an M3U address")
            << "http://h/get.php?password=p&username=u" << QStringList{}
            << "http://h/get.php?password=" + dot + "&username=u";
        QTest::addRow("plain list") << "http://h/list.m3u" << QStringList{} << "http://h/list.m3u";
        // A password in the user part of the authority is masked too.
        QTest::addRow("password in the authority")
            << "http://bob:hunter2@h/list.m3u" << QStringList{} << "http://bob:" + dot + "@h/list.m3u";
    }

    void xtreamAddresses()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, parts);
        QFETCH(QString, masked);
        const auto account = address::splitXtream(url.toStdString());
        QCOMPARE(account.has_value(), !parts.isEmpty());
        if (account) {
            QCOMPARE(QString::fromStdString(account->server), parts[0]);
            QCOMPARE(QString::fromStdString(account->username), parts[1]);
            QCOMPARE(QString::fromStdString(account->password), parts[2]);
            QCOMPARE(QString::fromStdString(account->rest), parts[3]);
            // Joining the split parts must reproduce the input exactly, byte for byte.
            QCOMPARE(QString::fromStdString(address::joinXtream(*account)), url);
        }
        // Masking is checked on every row, whether or not it is an account.
        QCOMPARE(QString::fromStdString(address::masked(url.toStdString())), masked);
    }
};

QTEST_GUILESS_MAIN(TestServiceParts)
#include "tst_service_parts.moc"
