// Cast lookups against the local movie-database stand-in.

#include <QCoroTask>
#include <QTest>

#include "content_env.h"

using namespace contenttest;

// All tests share one Services object and one local server. init() points the movie-database host
// and key back at the local server before each test, so a test that changes them does not affect
// the next one.
class TestCast : public QObject {
    Q_OBJECT

    Server m_server;
    std::unique_ptr<Services> m_services;

    // ContentRepository takes its host from this environment variable, as hostSetting checks. Each
    // call replaces the value for the rest of the process.
    void useHost(const QString &host) { qputenv("VANTIRO_TMDB_API_HOST", host.toUtf8()); }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.server.errorString()));
        m_services = std::make_unique<Services>();
    }
    void init()
    {
        useHost(m_server.base());
        appValues().setTmdbKey(testsupport::DevServer::tmdbKey());
    }
    void cleanupTestCase() { m_services.reset(); }

    void hostSetting()
    {
        useHost(QStringLiteral("http://127.0.0.1:9/3/"));
        // The given host comes back without its trailing "/3/".
        QCOMPARE(ContentRepository::tmdbApiHost(), QStringLiteral("http://127.0.0.1:9"));
        qunsetenv("VANTIRO_TMDB_API_HOST");
        // With the variable unset, some default host starting with http is used; the test does not
        // pin down which one.
        QVERIFY(ContentRepository::tmdbApiHost().startsWith(QLatin1String("http")));
    }

    void castAndTheirMovies()
    {
        ContentRepository &content = m_services->content;
        // 550 is a movie id that the local server's catalogue answers. Its cast must not be empty,
        // and each portrait must sit under the face image base.
        const CastList cast = QCoro::waitFor(content.getCasts(QStringLiteral("550")));
        QVERIFY(!cast.isEmpty());
        for (const auto &person : cast) {
            QVERIFY(!person->id.isEmpty());
            QVERIFY(person->image.startsWith(tmdbFaceImageBase()));
        }
        // Next the first cast member's filmography is fetched. The catalogue must give at least
        // four movies, and at least one of them must have the vote average "0.0".
        const CastMovieList movies = QCoro::waitFor(content.getMoviesOfCast(cast.first()->id));
        QVERIFY(movies.size() >= 4);
        bool withoutVote = false;
        for (const auto &movie : movies)
            withoutVote = withoutVote || movie->voteAverage == QLatin1String("0.0");
        QVERIFY(withoutVote); // new titles come without a vote average
    }

    // Three key settings that the service refuses: a wrong key, the literal text "null", and an
    // empty key.
    void refusedKeysGiveEmptyLists_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addRow("wrong key") << "not-the-key";
        QTest::addRow("no key configured") << "null";
        QTest::addRow("empty key") << "";
    }
    void refusedKeysGiveEmptyLists()
    {
        QFETCH(QString, key);
        appValues().setTmdbKey(key);
        QVERIFY(QCoro::waitFor(m_services->content.getCasts(QStringLiteral("550"))).isEmpty());
        QVERIFY(QCoro::waitFor(m_services->content.getMoviesOfCast(QStringLiteral("287"))).isEmpty());
        // A refused request is no unreadable answer: nothing is reported.
        QVERIFY(!QCoro::waitFor(m_services->content.readMoviesOfCast(QStringLiteral("287"))).unreadable);
    }

    // The movies of a cast member: an answer that arrives but cannot be read
    // is told apart (the screen says "Failed to load the details").
    void moviesOfCastAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("movies");
        QTest::addColumn<bool>("unreadable");
        QTest::addRow("two movies") << QByteArray(R"({"cast":[{"id":1,"title":"A"},{"id":2,"title":"B"}]})") << 2 << false;
        QTest::addRow("no cast") << QByteArray(R"({"id":1})") << 0 << false;
        QTest::addRow("cast not a list") << QByteArray(R"({"cast":{"id":1}})") << 0 << true;
        // One bad entry makes the whole answer unreadable: the good first entry is not kept
        // either, so movies is 0.
        QTest::addRow("a good entry, then a bad one") << QByteArray(R"({"cast":[{"id":1,"title":"A"},3]})") << 0 << true;
        QTest::addRow("a list") << QByteArray("[]") << 0 << true;
        QTest::addRow("not JSON") << QByteArray("<html>busy</html>") << 0 << true;
    }
    void moviesOfCastAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, movies);
        QFETCH(bool, unreadable);
        // The answer is written where the request for person 1 lands once the host is the
        // media/tmdb folder, so the request path has the form /3/person/<id>/movie_credits.
        m_server.serve(QStringLiteral("tmdb/3/person/1/movie_credits"), answer);
        useHost(m_server.base() + QStringLiteral("/media/tmdb"));
        const auto read = QCoro::waitFor(m_services->content.readMoviesOfCast(QStringLiteral("1")));
        QCOMPARE(read.movies.size(), movies);
        QCOMPARE(read.unreadable, unreadable);
    }

    void answerShapes_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("images"); // "" = the bare image prefix
        QTest::addRow("no cast") << QByteArray(R"({"id":1})") << QStringList();
        QTest::addRow("cast null") << QByteArray(R"({"cast":null})") << QStringList();
        QTest::addRow("empty object") << QByteArray("{}") << QStringList();
        QTest::addRow("without a portrait")
            << QByteArray(R"({"cast":[{"id":1,"name":"A"},{"id":2,"name":"B","profile_path":"/b.jpg"}]})")
            << QStringList{"", "/b.jpg"};
        QTest::addRow("cast not a list") << QByteArray(R"({"cast":{"id":1}})") << QStringList();
        QTest::addRow("an entry that is not an object") << QByteArray(R"({"cast":[{"id":1},3]})") << QStringList();
        QTest::addRow("a name that is a number") << QByteArray(R"({"cast":[{"id":1,"name":5}]})") << QStringList();
        QTest::addRow("a list") << QByteArray("[]") << QStringList();
    }
    // Compares what follows the image base in each person's image. A person without profile_path
    // gets the bare base, so the rest is empty. Any malformed part (a cast that is not a list, an
    // entry that is not an object, a name that is not text) leaves the whole list empty.
    void answerShapes()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, images);
        m_server.serve(QStringLiteral("tmdb/3/movie/1/credits"), answer);
        useHost(m_server.base() + QStringLiteral("/media/tmdb"));
        const CastList cast = QCoro::waitFor(m_services->content.getCasts(QStringLiteral("1")));
        QStringList got;
        for (const auto &person : cast)
            got << person->image.mid(tmdbFaceImageBase().size());
        QCOMPARE(got, images);
    }

    // An id is data: whatever it holds, it cannot reach another address.
    void idStaysInItsSegment()
    {
        // Only the file for movie 1 exists, so the first lookup finds one person. The next two ids
        // carry "/", "?" and "#". Pasted into the path unescaped, they would reach that same file,
        // so the empty lists show that each id stays inside its own path segment.
        m_server.serve(QStringLiteral("tmdb/3/movie/1/credits"), R"({"cast":[{"id":1,"name":"A"}]})");
        useHost(m_server.base() + QStringLiteral("/media/tmdb"));
        ContentRepository &content = m_services->content;
        QCOMPARE(QCoro::waitFor(content.getCasts(QStringLiteral("1"))).size(), 1);
        QVERIFY(QCoro::waitFor(content.getCasts(QStringLiteral("1/credits?x="))).isEmpty());
        QVERIFY(QCoro::waitFor(content.getCasts(QStringLiteral("1/credits#"))).isEmpty());
    }
};

// Runs the tests under a QCoreApplication, which gives the network and timers without a display.
QTEST_GUILESS_MAIN(TestCast)
#include "tst_cast.moc"
