// The Xtream Codes catalogue client against the local panel: lists with their
// virtual categories and marks, malformed answers, the content cache over
// whole loads, the guide, details, and the real-world answers of the corpus.

#include <QCoroTask>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "content_env.h"
#include "repositories/content/m3u/guide_sources.h"
#include "repositories/content/m3u/m3u_guide.h"
#include "repositories/content/xtream/xtream_lists.h"
#include "support/test_support.h"

using namespace contenttest;

namespace {

// Builds a one-element JSON list for each list kind, with id "900" and name "Cached", to seed as
// the stored copy; source() reads id 900 as "came from the copy".
QByteArray sentinel(XtreamList which)
{
    switch (which) {
    case XtreamList::movieCategories:
    case XtreamList::seriesCategories:
    case XtreamList::channelCategories:
        return R"([{"category_id":"900","category_name":"Cached"}])";
    case XtreamList::movies: return R"([{"stream_id":900,"name":"Cached","category_id":"900"}])";
    case XtreamList::series: return R"([{"series_id":900,"name":"Cached","category_id":"900"}])";
    case XtreamList::channels: return R"([{"stream_id":900,"name":"Cached","category_id":"900"}])";
    }
    // Reached only for a value outside the listed enumerators, and then gives an empty answer.
    return {};
}

// Parallel to kCacheLists: entry i is the storage key holding the copy of list i. The order is the
// load order used by sources() and by the copies column.
const char *const kCacheKeys[] = {"saved-movie-categories", "saved-series-categories",
                                  "saved-channel-categories", "saved-movies", "saved-series",
                                  "saved-channels"};
// Same order as kCacheKeys, so index i pairs a key with the list kind whose sentinel is written
// under it.
const XtreamList kCacheLists[] = {XtreamList::movieCategories, XtreamList::seriesCategories,
                                  XtreamList::channelCategories, XtreamList::movies,
                                  XtreamList::series, XtreamList::channels};

// One letter per list, in load order: C from the cached copy, F fetched from
// the panel, - empty.
template <typename List>
QChar source(const List &list)
{
    // An empty list is "-"; otherwise any record with id 900 marks it "C", and anything else is
    // "F".
    if (list.isEmpty())
        return QLatin1Char('-');
    for (const auto &r : list)
        if (r->id == QLatin1String("900"))
            return QLatin1Char('C');
    return QLatin1Char('F');
}

// Six letters in load order: movie, series and channel categories, then movies, series and
// channels. For example, "CCCFCC" means only the movies were fetched.
QString sources(const Catalogue &c)
{
    return QString() + source(c.movieCategories) + source(c.seriesCategories)
           + source(c.channelCategories) + source(c.movies) + source(c.series) + source(c.channels);
}

// Parses local time in a fixed format; text in any other shape gives an invalid QDateTime.
QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Returns the first record with a matching id, or a default-constructed (null) pointer when none
// matches, so QVERIFY(find(...)) tests for presence.
template <typename List>
auto find(const List &list, const QString &id)
{
    for (const auto &r : list)
        if (r->id == id)
            return r;
    return typename List::value_type();
}

} // namespace

// The server starts once; init calls openPanel before every test function and data row.
class TestXtream : public QObject {
    Q_OBJECT

    Server m_server;

private slots:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.server.errorString())); }
    void init() { m_server.openPanel(); }

    // Loads the whole catalogue from the local panel with fresh services.
    void listsFromThePanel()
    {
        Services s;
        const Catalogue c = QCoro::waitFor(s.content.loadProviderCatalogue());

        auto firstThree = [](const CategoryList &l) {
            QStringList out;
            for (int i = 0; i < 3 && i < l.size(); ++i)
                out << l.at(i)->id + QLatin1Char(':') + l.at(i)->title;
            return out;
        };
        // Each category list starts with three virtual entries: movies open with continue-watching
        // titled "Resume to Watch", while series and channels open with "recent"; "all" and
        // "favorites" follow.
        QCOMPARE(firstThree(c.movieCategories),
                 (QStringList{"continue-watching:Resume to Watch", "all:ALL", "favorites:Favorites"}));
        QCOMPARE(firstThree(c.seriesCategories),
                 (QStringList{"recent:Recently Viewed", "all:ALL", "favorites:Favorites"}));
        QCOMPARE(firstThree(c.channelCategories),
                 (QStringList{"recent:Recently Viewed", "all:ALL", "favorites:Favorites"}));
        // Three virtual categories plus the panel's six movie categories.
        QCOMPARE(c.movieCategories.size(), 3 + 6);
        // A category id sent as a JSON number is read as its text "7".
        QVERIFY(find(c.channelCategories, QStringLiteral("7"))); // sent as a number

        QCOMPARE(c.movies.size(), 15);
        // Movie 5008 comes without an extension and is given "mp4".
        const auto noExtension = find(c.movies, QStringLiteral("5008"));
        QVERIFY(noExtension);
        QCOMPARE(noExtension->extension, QStringLiteral("mp4"));
        QCOMPARE(find(c.movies, QStringLiteral("5006"))->rating, QStringLiteral("6.8"));
        QCOMPARE(find(c.movies, QStringLiteral("5001"))->tmdbId, QStringLiteral("550"));
        QCOMPARE(find(c.movies, QStringLiteral("5004"))->tmdbId, QString());

        const auto series = find(c.series, QStringLiteral("2001"));
        QVERIFY(series);
        // The panel's stamp for a series is 1710000000 + id × 100, kept as text.
        QCOMPARE(series->added, QString::number(1710000000 + 2001 * 100));
        QCOMPARE(series->trailer, QStringLiteral("aqz-KE-bpKQ"));
        // A trailer sent as null becomes an empty string, not a skipped record.
        QCOMPARE(find(c.series, QStringLiteral("2003"))->trailer, QString()); // sent as null

        QCOMPARE(c.channels.size(), 21);
        QCOMPARE(find(c.channels, QStringLiteral("1010"))->title, QStringLiteral("ComedyCentral HD"));
        // The panel's record for channel 1021 yields the title "Unknown".
        QCOMPARE(find(c.channels, QStringLiteral("1021"))->title, QStringLiteral("Unknown"));
        // tvArchive is set for 1001 and not for 1003, following the panel's archive flag.
        QVERIFY(find(c.channels, QStringLiteral("1001"))->tvArchive);
        QVERIFY(!find(c.channels, QStringLiteral("1003"))->tvArchive);

        // Every list was kept for the next load, as received.
        for (const char *key : kCacheKeys)
            QVERIFY2(s.get(key).startsWith(QLatin1Char('[')), key);
    }

    // Marks come from the stored lists and are merged into the records during the load: favourites
    // set liked, watched lists set watched, and continue-watching entries set progress.
    void marksAreMergedIn()
    {
        Services s;
        s.put(StorageKeys::favoriteMovies, QStringLiteral("5002,5005"));
        s.put(StorageKeys::watchedMovies, QStringLiteral("5003"));
        s.put(StorageKeys::continueWatchMovies, QStringLiteral("5002-0.35,5002-0.50,5003-0.10"));
        s.put(StorageKeys::favoriteSeries, QStringLiteral("2001"));
        s.put(StorageKeys::watchedSeries, QStringLiteral("2002"));
        s.put(StorageKeys::favoriteChannels, QStringLiteral("1007,1001"));
        s.put(StorageKeys::watchedChannels, QStringLiteral("1002"));
        const Catalogue c = QCoro::waitFor(s.content.loadProviderCatalogue());

        const auto m2 = find(c.movies, QStringLiteral("5002"));
        QVERIFY(m2->liked && !m2->watched);
        // With 5002 listed twice in continue-watching, the first pair (0.35) counts and the later
        // 0.50 is ignored.
        QCOMPARE(m2->progress, 0.35); // the first entry of the id counts
        const auto m3 = find(c.movies, QStringLiteral("5003"));
        QVERIFY(!m3->liked && m3->watched);
        QCOMPARE(m3->progress, 0.10);
        // An item with no continue-watching entry has progress 0.0.
        QCOMPARE(find(c.movies, QStringLiteral("5001"))->progress, 0.0);
        QVERIFY(find(c.series, QStringLiteral("2001"))->liked);
        QVERIFY(find(c.series, QStringLiteral("2002"))->watched);
        QCOMPARE(find(c.series, QStringLiteral("2002"))->progress, 0.0);
        // Ids are compared as text, so a channel whose stream_id arrives as a number still matches
        // "1001".
        QVERIFY(find(c.channels, QStringLiteral("1007"))->liked); // id sent as text
        QVERIFY(find(c.channels, QStringLiteral("1001"))->liked); // id sent as a number
        QVERIFY(find(c.channels, QStringLiteral("1002"))->watched);
        QVERIFY(!find(c.channels, QStringLiteral("1003"))->liked);
    }

    // The API base points at port 1, where the test expects no panel. Episode categories, channel
    // contents and saved program data all come back empty, and the update-date setting stays
    // unset, showing the freshness check was never consulted.
    void unsupportedKindsAskNothing()
    {
        Services s;
        openPlaylist().setApiBaseUrl(QStringLiteral("http://127.0.0.1:1/nothing?"));
        QVERIFY(QCoro::waitFor(s.content.getCategories(ContentsType::episod)).isEmpty());
        QVERIFY(QCoro::waitFor(s.content.getContents(ContentsType::channel)).isEmpty());
        QVERIFY(s.content.getSavedData(ContentsType::program, true).isEmpty());
        QCOMPARE(s.setting(StorageKeys::savedContentUpdateDate), QString()); // the gate was not asked
    }

    // One malformed element is skipped (with a line naming its position and
    // field); the rest of its list stays. Numbers where a text is expected
    // read as their text for every kind of record. An answer that is not a
    // list gives an empty list and is not kept.
    void badAnswers_data()
    {
        // The list kind is carried as an int; only movieCategories, movies, series and channels
        // drive the switch in badAnswers.
        QTest::addColumn<int>("list"); // XtreamList
        QTest::addColumn<QByteArray>("answer");
        // Categories count the three virtual entries: one valid category plus the three virtual
        // ones gives 4.
        QTest::addColumn<int>("size"); // records built (categories: with the three virtual ones)
        QTest::addColumn<bool>("kept");

        const int cats = int(XtreamList::movieCategories), movies = int(XtreamList::movies),
                  series = int(XtreamList::series), channels = int(XtreamList::channels);
        QTest::addRow("a category that is not an object")
            << cats << QByteArray(R"([{"category_id":"1","category_name":"A"},5])") << 4 << true;
        QTest::addRow("a category whose name is a list")
            << cats << QByteArray(R"([{"category_id":"1","category_name":[]},{"category_id":2,"category_name":"B"}])") << 4 << true;
        // An icon sent as a number is read as text, so both movies are kept.
        QTest::addRow("a movie whose icon is a number")
            << movies << QByteArray(R"([{"stream_id":1,"name":"A","category_id":"1"},{"stream_id":2,"name":"B","category_id":"1","stream_icon":7}])") << 2 << true;
        // A name that is an object costs that movie; the other movie's numeric category_id is
        // fine, leaving 1.
        QTest::addRow("a movie whose name is an object")
            << movies << QByteArray(R"([{"stream_id":1,"name":{},"category_id":"1"},{"stream_id":2,"name":"B","category_id":1}])") << 1 << true;
        QTest::addRow("a series whose trailer is a list")
            << series << QByteArray(R"([{"series_id":1,"name":"A","category_id":"1","youtube_trailer":[]},{"series_id":2,"name":"B"}])") << 1 << true;
        QTest::addRow("a channel whose category id is a number")
            << channels << QByteArray(R"([{"stream_id":1,"name":"A","category_id":"1"},{"stream_id":2,"name":"B","category_id":5}])") << 2 << true;
        QTest::addRow("a channel whose added stamp is a number")
            << channels << QByteArray(R"([{"stream_id":1,"name":"A","category_id":"1","added":5}])") << 1 << true;
        // An icon that is a list drops that channel, while the second channel, with no category_id
        // at all, stays.
        QTest::addRow("a channel whose icon is a list")
            << channels << QByteArray(R"([{"stream_id":1,"name":"A","stream_icon":[1]},{"stream_id":2,"name":"B"}])") << 1 << true;
        // A raw TAB or invalid UTF-8 (next row) in a name does not cost the element.
        QTest::addRow("a raw TAB inside the name of a channel")
            << channels << QByteArray("[{\"stream_id\":1,\"name\":\"A\tB\"},{\"stream_id\":2,\"name\":\"C\"}]") << 2 << true;
        QTest::addRow("a byte that is not UTF-8 in the name of a movie")
            << movies << QByteArray("[{\"stream_id\":1,\"name\":\"A\xff\"},{\"stream_id\":2,\"name\":\"B\"}]") << 2 << true;
        // A NaN makes only its own element unreadable: 2 of 3 movies remain.
        QTest::addRow("a NaN in one movie")
            << movies << QByteArray(R"([{"stream_id":1,"name":"A","rating":NaN},{"stream_id":2,"name":"B"},{"stream_id":3,"name":"C"}])") << 2 << true;
        // Every element malformed still leaves a list, so 0 records are built but the answer is
        // stored.
        QTest::addRow("every element malformed")
            << channels << QByteArray(R"([1,2,"x"])") << 0 << true;
        // Anything that is not a complete JSON list — an object, a cut list, trailing text or HTML
        // — builds nothing and is not stored; an empty list is not stored either.
        QTest::addRow("an object instead of a list") << movies << QByteArray(R"({"user_info":{"auth":0}})") << 0 << false;
        QTest::addRow("a list cut short") << movies << QByteArray(R"([{"stream_id":1,"name":"A","category_id":"1"},)") << 0 << false;
        QTest::addRow("text after the list") << cats << QByteArray(R"([{"category_id":"1"}] x)") << 0 << false;
        QTest::addRow("an empty list") << cats << QByteArray("[]") << 0 << false;
        QTest::addRow("not JSON") << channels << QByteArray("<html>503</html>") << 0 << false;
    }
    // answerEverything serves this answer for every request, under a file name made from the data
    // tag with spaces turned into hyphens. The default branch stands for channels.
    void badAnswers()
    {
        QFETCH(int, list);
        QFETCH(QByteArray, answer);
        QFETCH(int, size);
        QFETCH(bool, kept);
        Services s;
        m_server.answerEverything(QStringLiteral("bad-%1.json").arg(QTest::currentDataTag()).replace(' ', '-'), answer);
        qsizetype built = -1;
        const char *key = nullptr;
        switch (XtreamList(list)) {
        case XtreamList::movieCategories:
            built = QCoro::waitFor(s.content.getCategories(ContentsType::movie)).size();
            key = "saved-movie-categories";
            break;
        case XtreamList::movies:
            built = QCoro::waitFor(s.content.getContents(ContentsType::movie)).size();
            key = "saved-movies";
            break;
        case XtreamList::series:
            built = QCoro::waitFor(s.content.getContents(ContentsType::series)).size();
            key = "saved-series";
            break;
        default:
            built = QCoro::waitFor(s.content.getChannels()).size();
            key = "saved-channels";
            break;
        }
        QCOMPARE(built, qsizetype(size));
        // When kept, the stored copy must equal the answer exactly, decoded as UTF-8; otherwise
        // the key must be empty.
        QCOMPARE(s.get(key), kept ? QString::fromUtf8(answer) : QString());
    }

    // The parser is called directly. The second element's category_id is an object, so it is
    // skipped; its note starts with its zero-based position, "element 1:", and names the field.
    // The third element, which has no name at all, is still built, so missing fields cost nothing
    // while wrong types do.
    void skippedElementsAreNamed()
    {
        const auto r = parseXtreamList(
            XtreamList::channels,
            QByteArrayView(R"([{"stream_id":1,"name":"A"},{"stream_id":2,"category_id":{}},{"stream_id":3}])"),
            {}, VirtualTitles::forProvider());
        QVERIFY(r.built);
        QCOMPARE(r.channels.size(), 2);
        QCOMPARE(r.skipped, 1);
        QVERIFY2(r.skippedNotes.value(0).startsWith(QStringLiteral("element 1:")), qPrintable(r.skippedNotes.value(0)));
        QVERIFY2(r.skippedNotes.value(0).contains(QStringLiteral("category_id")), qPrintable(r.skippedNotes.value(0)));
    }

    // Texts that strict JSON refuses read as the provider meant them, from
    // the answer and from its cached copy alike; an element that cannot be
    // read at all is the only one lost, and is counted.
    void lenientTexts_data()
    {
        // names are the channel titles expected in order; skipped is how many elements are lost.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("skipped");
        // A raw TAB and line feed are kept inside the title as they came.
        QTest::addRow("raw TAB and line feed") << QByteArray("[{\"stream_id\":1,\"name\":\"A\tB\nC\"},{\"stream_id\":2,\"name\":\"D\"}]")
                                               << QStringList{QStringLiteral("A\tB\nC"), QStringLiteral("D")} << 0;
        // Escaped quotes and backslash are decoded, while the raw TAB next to them is kept.
        QTest::addRow("escapes beside a raw TAB") << QByteArray("[{\"stream_id\":1,\"name\":\"\\\"Q\\\"\t\\\\\"}]")
                                                  << QStringList{QStringLiteral("\"Q\"\t\\")} << 0;
        // A lone \xe9 becomes U+FFFD, while the valid two-byte é after it is decoded normally.
        QTest::addRow("invalid UTF-8") << QByteArray("[{\"stream_id\":1,\"name\":\"Caf\xe9 \xc3\xa9\"}]")
                                       << QStringList{QStringLiteral("Caf\uFFFD \u00E9")} << 0;
        // A NaN makes its element unreadable; it is counted and noted as "element 0: not JSON",
        // and B survives.
        QTest::addRow("NaN") << QByteArray(R"([{"stream_id":1,"name":"A","epg_channel_id":NaN},{"stream_id":2,"name":"B"}])")
                             << QStringList{QStringLiteral("B")} << 1;
    }
    // Each row goes through both overloads, bytes as received and the QString the cache gives
    // back, and both must agree on titles and skips.
    void lenientTexts()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, names);
        QFETCH(int, skipped);
        const QString cached = QString::fromUtf8(answer);
        for (const XtreamListResult &r :
             {parseXtreamList(XtreamList::channels, QByteArrayView(answer), {}, VirtualTitles::forProvider()),
              parseXtreamList(XtreamList::channels, QStringView(cached), {}, VirtualTitles::forProvider())}) {
            QVERIFY2(r.built, qPrintable(r.error));
            QStringList got;
            for (const ChannelPtr &c : r.channels)
                got << c->title;
            QCOMPARE(got, names);
            QCOMPARE(r.skipped, qsizetype(skipped));
            if (skipped)
                QVERIFY2(r.skippedNotes.value(0).startsWith(QStringLiteral("element 0: not JSON")),
                         qPrintable(r.skippedNotes.value(0)));
        }
    }

    // The provider's "num" is the channel's number, whatever its form; a
    // channel without one takes its place in the list.
    void channelNumbers()
    {
        // num 12 and "40" are used as sent. A missing num, one that is an object, and 0 all take
        // the position in the list: 3, 4 and 5. This gives 12, 40, 3, 4, 5.
        const auto r = parseXtreamList(
            XtreamList::channels,
            QByteArrayView(R"([{"stream_id":1,"name":"A","num":12},{"stream_id":2,"name":"B","num":"40"},)"
                           R"({"stream_id":3,"name":"C"},{"stream_id":4,"name":"D","num":{}},{"stream_id":5,"name":"E","num":0}])"),
            {}, VirtualTitles::forProvider());
        QCOMPARE(r.skipped, 0); // a stray number costs only the number
        QList<int> numbers;
        for (const ChannelPtr &c : r.channels)
            numbers << c->number;
        QCOMPARE(numbers, (QList<int>{12, 40, 3, 4, 5}));
    }

    // The refresh decision is taken once per load: all six lists come from
    // the cached copies, or all six are fetched anew.
    void cacheFreshnessOverAWholeLoad_data()
    {
        // period is "content-update-period"; as the rows show, it counts in days.
        QTest::addColumn<QString>("period");  // "content-update-period"; "-" absent
        QTest::addColumn<QString>("stamp");   // "saved-content-update-date"; "-" absent
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("copies");  // which lists have a cached copy (1/0 per list)
        QTest::addColumn<QString>("sources"); // per list: C cached, F fetched, - empty
        // The stamp expected afterwards is written as "yyyy-MM-dd HH" of the clock whenever a
        // fetch succeeds.
        QTest::addColumn<QString>("stampAfter");
        QTest::addColumn<bool>("panelDown");

        const QString noon = QStringLiteral("2026-06-15 12:30:00");
        QTest::addRow("first start") << "-" << "-" << noon << "000000" << "FFFFFF" << "2026-06-15 12" << false;
        // The stamp is of the same hour, well inside one day, so all six lists come from the
        // copies.
        QTest::addRow("period 1, stamp of the same hour") << "1" << "2026-06-15 12" << noon << "111111" << "CCCCCC" << "2026-06-15 12" << false;
        QTest::addRow("period 1, two days old") << "1" << "2026-06-13 12" << noon << "111111" << "FFFFFF" << "2026-06-15 12" << false;
        // Period 0 refetches everything even with a stamp of the current hour.
        QTest::addRow("period 0 never uses the copies") << "0" << "2026-06-15 12" << noon << "111111" << "FFFFFF" << "2026-06-15 12" << false;
        // Period 2 with a stamp one day old keeps the copies, and the stamp is not rewritten.
        QTest::addRow("period 2, one day old") << "2" << "2026-06-14 12" << noon << "111111" << "CCCCCC" << "2026-06-14 12" << false;
        QTest::addRow("period 2, two days old") << "2" << "2026-06-13 12" << noon << "111111" << "FFFFFF" << "2026-06-15 12" << false;
        // The stamp has no minutes: "2026-06-14 10" to 2026-06-15 10:00:00 is exactly 24 h and
        // refetches, while 09:59:59 in the next row is one second short and keeps the copies.
        QTest::addRow("the stamp keeps only its hour: 24 hours")
            << "1" << "2026-06-14 10" << "2026-06-15 10:00:00" << "111111" << "FFFFFF" << "2026-06-15 10" << false;
        QTest::addRow("the stamp keeps only its hour: 23 hours")
            << "1" << "2026-06-14 10" << "2026-06-15 09:59:59" << "111111" << "CCCCCC" << "2026-06-14 10" << false;
        // Within the period, with the movies copy missing: only movies is fetched, and the stamp
        // moves to 12.
        QTest::addRow("a missing copy is fetched alone and restarts the stamp")
            << "1" << "2026-06-15 08" << noon << "111011" << "CCCFCC" << "2026-06-15 12" << false;
        // A period that is not a number, or a stamp that does not parse (next row), ends with all
        // six lists empty.
        QTest::addRow("a period that is not a number") << "x" << "2026-06-15 12" << noon << "111111" << "------" << "2026-06-15 12" << false;
        QTest::addRow("a stamp that does not parse") << "1" << "yesterday" << noon << "111111" << "------" << "yesterday" << false;
        // A refresh that fails keeps the copies and the stamp: it is tried again next time.
        QTest::addRow("period passed, provider down: the copies serve")
            << "1" << "2026-06-13 12" << noon << "111111" << "CCCCCC" << "2026-06-13 12" << true;
        QTest::addRow("provider down, one copy missing")
            << "1" << "2026-06-13 12" << noon << "110111" << "CC-CCC" << "2026-06-13 12" << true;
        // With no copies and no provider, everything is empty and no stamp is written.
        QTest::addRow("first start, provider down") << "-" << "-" << noon << "000000" << "------" << "" << true;
    }

    void cacheFreshnessOverAWholeLoad()
    {
        QFETCH(QString, period);
        QFETCH(QString, stamp);
        QFETCH(QString, now);
        QFETCH(QString, copies);
        QFETCH(QString, sources);
        QFETCH(QString, stampAfter);
        QFETCH(bool, panelDown);
        Services s;
        if (panelDown)
            openPlaylist().setApiBaseUrl(QStringLiteral("http://127.0.0.1:1/player_api.php?username=u&password=p"));
        if (period != QLatin1String("-"))
            s.putSetting(StorageKeys::contentUpdatePeriod, period);
        if (stamp != QLatin1String("-"))
            s.putSetting(StorageKeys::savedContentUpdateDate, stamp);
        // A copy of the sentinel is written for each '1' in copies.
        for (int i = 0; i < 6; ++i)
            if (copies.at(i) == QLatin1Char('1'))
                s.put(kCacheKeys[i], QString::fromUtf8(sentinel(kCacheLists[i])));
        const QDateTime clock = at(now);
        // Fixes the clock the content repository reads, so the freshness decision does not depend
        // on when the test runs.
        s.content.setClock([clock] { return clock; });

        const Catalogue c = QCoro::waitFor(s.content.loadProviderCatalogue());
        QCOMPARE(::sources(c), sources);
        QCOMPARE(s.setting(StorageKeys::savedContentUpdateDate), stampAfter);
    }

    // No period is set: the first load, two days past the stamp, fetches everything and stamps
    // "2026-06-15 12".
    void laterLoadWithinThePeriodUsesTheCopies()
    {
        Services s;
        s.putSetting(StorageKeys::savedContentUpdateDate, QStringLiteral("2026-06-13 12"));
        QDateTime clock = at(QStringLiteral("2026-06-15 12:30:00"));
        // The lambda captures clock by reference, so moving clock forward changes what later loads
        // see.
        s.content.setClock([&clock] { return clock; });
        const Catalogue first = QCoro::waitFor(s.content.loadProviderCatalogue());
        QCOMPARE(::sources(first), QStringLiteral("FFFFFF"));

        // An hour later everything comes from the copies (copiesBelongToTheirAddress
        // shows that nothing is asked for).
        clock = clock.addSecs(3600);
        const Catalogue second = QCoro::waitFor(s.content.loadProviderCatalogue());
        QCOMPARE(ids(second.movies), ids(first.movies));
        QCOMPARE(ids(second.channels), ids(first.channels));
        QCOMPARE(ids(second.seriesCategories), ids(first.seriesCategories));
        QCOMPARE(s.setting(StorageKeys::savedContentUpdateDate), QStringLiteral("2026-06-15 12"));
    }

    // Copies belong to the address they came from: another account (or a
    // changed address) fetches anew even within the period.
    void copiesBelongToTheirAddress()
    {
        Services s;
        QDateTime clock = at(QStringLiteral("2026-06-15 12:30:00"));
        s.content.setClock([&clock] { return clock; });
        QCOMPARE(::sources(QCoro::waitFor(s.content.loadProviderCatalogue())), QStringLiteral("FFFFFF"));
        for (int i = 0; i < 6; ++i)
            s.put(kCacheKeys[i], QString::fromUtf8(sentinel(kCacheLists[i])));
        clock = clock.addSecs(600);
        QCOMPARE(::sources(QCoro::waitFor(s.content.loadProviderCatalogue())), QStringLiteral("CCCCCC"));
        openPlaylist().setApiBaseUrl(m_server.base() + QStringLiteral("/player_api.php?username=test&password=test"));
        QCOMPARE(::sources(QCoro::waitFor(s.content.loadProviderCatalogue())), QStringLiteral("FFFFFF"));
    }

    // getSavedData answers a map with "key" (the storage key) and "data". The stamp is set to the
    // current real hour, because getSavedData here does not go through the injected clock.
    void gateAnswers()
    {
        Services s;
        s.put(StorageKeys::savedMovies, QStringLiteral(R"([{"stream_id":1,"rating":7.0}])"));
        s.put(StorageKeys::savedM3uData, ContentRepository::encodeJsonString(QStringLiteral("#EXTM3U\r\n\"x\"")));
        s.put(StorageKeys::savedSeries, QStringLiteral("[broken"));
        s.putSetting(StorageKeys::savedContentUpdateDate, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH")));

        const QVariantMap movies = s.content.getSavedData(ContentsType::movie, false);
        QCOMPARE(movies.value("key").toString(), QStringLiteral("saved-movies"));
        const QVariantList list = movies.value("data").toList();
        QCOMPARE(list.size(), 1);
        // The copy is parsed as JSON, so a rating of 7.0 comes back as a double.
        QCOMPARE(list.at(0).toMap().value("rating").typeId(), QMetaType::Double);

        // The M3U copy is stored via encodeJsonString and read back as the original text, with
        // CRLF and quotes intact.
        const QVariantMap m3u = s.content.getSavedData(ContentsType::m3u, true);
        QCOMPARE(m3u.value("key").toString(), QStringLiteral("saved-m3u-data"));
        QCOMPARE(m3u.value("data").toString(), QStringLiteral("#EXTM3U\r\n\"x\""));

        // A copy that is not JSON: "data" is absent, the key is there.
        const QVariantMap series = s.content.getSavedData(ContentsType::series, false);
        QVERIFY(!series.contains("data"));
        QCOMPARE(series.value("key").toString(), QStringLiteral("saved-series"));
        // The broken series copy is not replaced by a fetch inside the period, so the series
        // contents come back empty.
        QVERIFY(QCoro::waitFor(s.content.getContents(ContentsType::series)).isEmpty());

        // No copy: the empty value, which asks for a fetch.
        const QVariantMap channels = s.content.getSavedData(ContentsType::channel, true);
        QVERIFY(channels.contains("data"));
        QVERIFY(channels.value("data").toList().isEmpty());
    }

    // times holds start/stop pairs as offsets from now; current is the expected index of the
    // current program, or -1 for none.
    void guideCurrentProgram_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QList<qint64>>("times"); // start, stop pairs as offsets from now in seconds
        QTest::addColumn<int>("current");

        // The entry runs from 23:00 the previous day past 00:30, yet it is not current: only
        // entries starting today count.
        QTest::addRow("running since before midnight: never current")
            << "2026-06-15 00:30:00" << QList<qint64>{-5400, 1800} << -1;
        // The first entry is yesterday's; the second runs 00:10 to 01:00 and is current, at index
        // 1.
        QTest::addRow("midnight: the first entry of today that runs")
            << "2026-06-15 00:30:00" << QList<qint64>{-5400, -1200, -1200, 1800} << 1;
        // Both bounds are strict: a start equal to now, or a stop equal to now (next row), is not
        // current.
        QTest::addRow("start at the present second is not current")
            << "2026-06-15 12:00:00" << QList<qint64>{0, 3600} << -1;
        QTest::addRow("stop at the present second is not current")
            << "2026-06-15 12:00:00" << QList<qint64>{-3600, 0} << -1;
        QTest::addRow("one second in") << "2026-06-15 12:00:00" << QList<qint64>{-1, 3600} << 0;
        // Entries 1 (-3600 to 60) and 2 (-60 to 3600) both cover now; the earlier one in the list,
        // index 1, wins.
        QTest::addRow("the first running entry wins")
            << "2026-06-15 12:00:00" << QList<qint64>{-7200, -3600, -3600, 60, -60, 3600} << 1;
        QTest::addRow("nothing running") << "2026-06-15 12:00:00" << QList<qint64>{3600, 7200} << -1;
    }
    // Builds epg_listings with Base64 title and description and text timestamps, and serves it for
    // every request; every listing must come back as a program.
    void guideCurrentProgram()
    {
        QFETCH(QString, now);
        QFETCH(QList<qint64>, times);
        QFETCH(int, current);
        const QDateTime clock = at(now);
        const qint64 base = clock.toSecsSinceEpoch();
        QJsonArray listings;
        for (int i = 0; i + 1 < times.size(); i += 2)
            listings.append(QJsonObject{{"id", QString::number(i / 2)},
                                        {"title", "VGl0bGU="},
                                        {"description", "RGVzYw=="},
                                        {"start_timestamp", QString::number(base + times[i])},
                                        {"stop_timestamp", QString::number(base + times[i + 1])},
                                        {"has_archive", 0}});
        Services s;
        s.content.setClock([clock] { return clock; });
        m_server.answerEverything(QStringLiteral("epg.json"),
                                  QJsonDocument(QJsonObject{{"epg_listings", listings}}).toJson());
        const ProgramGuide guide = QCoro::waitFor(s.content.getPrograms(QStringLiteral("1")));
        QVERIFY(guide.found);
        QCOMPARE(guide.programs.size(), times.size() / 2);
        // indexOf maps the current-program pointer back to its position; -1 when there is none.
        QCOMPARE(guide.currentProgram ? guide.programs.indexOf(guide.currentProgram) : -1, current);
    }

    // found is false when the key is missing, null or not a list, when the top level is a list,
    // and when any single listing lacks a description or has a non-numeric start — then the whole
    // guide is dropped. An empty list is found.
    void guideAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("programs");
        const QByteArray ok = R"({"id":"1","title":"VA==","description":"RA==","start_timestamp":"1","stop_timestamp":"2"})";
        QTest::addRow("no listings key") << QByteArray("{}") << false << 0;
        QTest::addRow("null listings") << QByteArray(R"({"epg_listings":null})") << false << 0;
        QTest::addRow("empty listings") << QByteArray(R"({"epg_listings":[]})") << true << 0;
        // Listings at seconds 1 and 2 are long past: both are kept and found, but none is current.
        QTest::addRow("old listings only") << "{\"epg_listings\":[" + ok + "," + ok + "]}" << true << 2;
        QTest::addRow("a listing without description") << QByteArray(R"({"epg_listings":[{"id":"1","start_timestamp":"1","stop_timestamp":"2"}]})") << false << 0;
        QTest::addRow("a start that is not a number") << QByteArray(R"({"epg_listings":[{"id":"1","description":"","start_timestamp":"soon","stop_timestamp":"2"}]})") << false << 0;
        QTest::addRow("listings not a list") << QByteArray(R"({"epg_listings":{}})") << false << 0;
        QTest::addRow("a list instead of an object") << QByteArray("[]") << false << 0;
    }
    void guideAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, found);
        QFETCH(int, programs);
        Services s;
        m_server.answerEverything(QStringLiteral("guide.json"), answer);
        const ProgramGuide guide = QCoro::waitFor(s.content.getPrograms(QStringLiteral("1")));
        QCOMPARE(guide.found, found);
        QCOMPARE(guide.programs.size(), programs);
        QVERIFY(!guide.currentProgram);
    }

    // Against the panel's data: channel 1001 has more than ten programs and one running now, with
    // a title that decodes from Base64. Movie details carry "info", and the episod kind with
    // series 2001 carries "episodes".
    void guideAndDetailsFromThePanel()
    {
        Services s;
        const ProgramGuide guide = QCoro::waitFor(s.content.getPrograms(QStringLiteral("1001")));
        QVERIFY(guide.found);
        QVERIFY(guide.programs.size() > 10);
        QVERIFY(guide.currentProgram);
        QVERIFY(!UtilRepository::decodeBase64(guide.currentProgram->title).isEmpty());

        const QVariantMap movie = QCoro::waitFor(s.content.getDetails(ContentsType::movie, QStringLiteral("5001")));
        QVERIFY(movie.contains(QStringLiteral("info")));
        const QVariantMap series = QCoro::waitFor(s.content.getDetails(ContentsType::episod, QStringLiteral("2001")));
        QVERIFY(series.contains(QStringLiteral("episodes")));

        // With an unreachable panel, details come back empty and the guide reports not found.
        openPlaylist().setApiBaseUrl(QStringLiteral("http://127.0.0.1:1/player_api.php?username=u&password=p"));
        QVERIFY(QCoro::waitFor(s.content.getDetails(ContentsType::movie, QStringLiteral("5001"))).isEmpty());
        QVERIFY(!QCoro::waitFor(s.content.getPrograms(QStringLiteral("1001"))).found);
    }

    // A guide the user added to the account shows first for the channels it
    // knows (by the channel's epg_channel_id); the others, and catch-up, keep
    // the provider's table.
    void addedGuideComesFirst()
    {
        // The added XMLTV guide has one programme, from ten minutes ago to fifty minutes ahead,
        // with UTC times in yyyyMMddHHmmss +0000.
        Services s;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QString stamp = QDateTime::fromSecsSinceEpoch(now - 600, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss"));
        const QString end = QDateTime::fromSecsSinceEpoch(now + 3000, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss"));
        const QString added = m_server.serve(QStringLiteral("added-guide.xml"),
            QStringLiteral("<?xml version=\"1.0\"?><tv><channel id=\"ch1001.vantiro\"/>"
                           "<programme channel=\"ch1001.vantiro\" start=\"%1 +0000\" stop=\"%2 +0000\">"
                           "<title>Added Guide Show</title></programme></tv>").arg(stamp, end).toUtf8());
        const QString playlist = m_server.base() + QStringLiteral("/get.php?username=demo&password=demo&type=m3u_plus");
        openPlaylist().setPlaylistUrl(playlist);
        // Ties the added guide to this playlist address in storage, so the load picks it up.
        GuideSources::write(s.storage, playlist, {added});

        const Catalogue c = QCoro::waitFor(s.content.loadProviderCatalogue(true));
        QVERIFY(find(c.channels, QStringLiteral("1001")));
        QCOMPARE(find(c.channels, QStringLiteral("1001"))->epgChannelId, QStringLiteral("ch1001.vantiro"));
        // The added guide loads asynchronously after the catalogue; QTRY_VERIFY waits until it
        // reports loaded.
        QTRY_VERIFY(s.content.m3uGuide().isLoaded());

        const ProgramGuide shown = QCoro::waitFor(s.content.getPrograms(QStringLiteral("1001")));
        QCOMPARE(shown.programs.size(), 1);
        QVERIFY(shown.currentProgram);
        QCOMPARE(UtilRepository::decodeBase64(shown.currentProgram->title), QStringLiteral("Added Guide Show"));
        // Passing true asks for the catch-up table, which still comes from the provider, as does
        // channel 1002, which the added guide does not know.
        const ProgramGuide archive = QCoro::waitFor(s.content.getPrograms(QStringLiteral("1001"), true));
        QVERIFY(archive.programs.size() > 10);
        const ProgramGuide other = QCoro::waitFor(s.content.getPrograms(QStringLiteral("1002")));
        QVERIFY(other.programs.size() > 10);
        // openPlaylist is shared by later tests, so the playlist address is cleared again.
        openPlaylist().setPlaylistUrl(QString());
    }

    // decodeBase64 decodes UTF-8 text and returns input that is not Base64 unchanged.
    void textHelpers_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("decoded");
        QTest::addRow("ASCII") << "ZmFrZSBwcm9ncmFtbWU=" << "fake programme";
        QTest::addRow("UTF-8") << "VMOpbMOpIE1hdGlu" << "Télé Matin";
        QTest::addRow("empty") << "" << "";
        QTest::addRow("not Base64 stays as it is") << "News at 9!" << "News at 9!";
    }
    void textHelpers()
    {
        QFETCH(QString, input);
        QFETCH(QString, decoded);
        QCOMPARE(UtilRepository::decodeBase64(input), decoded);
        // getDateFromStamp formats seconds in local time, matching how at() parsed them; text that
        // is not a number gives an empty string.
        const qint64 stamp = at(QStringLiteral("2024-03-09 21:05:00")).toSecsSinceEpoch();
        QCOMPARE(UtilRepository::getDateFromStamp(QString::number(stamp), QStringLiteral("yyyy-MM-dd HH:mm")),
                 QStringLiteral("2024-03-09 21:05"));
        QCOMPARE(UtilRepository::getDateFromStamp(QStringLiteral("x"), QStringLiteral("yyyy")), QString());
    }

    // Real answers of real panels (and a few broken ones) through the list
    // parser, as received and as the cache gives them back.
    void corpusAnswers()
    {
        // The test is skipped when the corpus folder is absent.
        const QString dir = testsupport::corpusDir() + QStringLiteral("/xtream");
        if (!QDir(dir).exists())
            QSKIP("the corpus folder is not here");
        // Every .json file is parsed as each of these four kinds, from bytes and from QString.
        // Both paths must agree, and validList must hold exactly when the trimmed file starts with
        // '[' and its path does not contain "INVALID".
        const XtreamList all[] = {XtreamList::movieCategories, XtreamList::movies, XtreamList::series,
                                  XtreamList::channels};
        int files = 0;
        QDirIterator it(dir, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            ++files;
            const bool invalid = path.contains(QLatin1String("INVALID"));
            const bool isList = bytes.trimmed().startsWith('[');
            for (XtreamList which : all) {
                const auto a = parseXtreamList(which, QByteArrayView(bytes), {}, VirtualTitles::forProvider());
                const auto b = parseXtreamList(which, QStringView(QString::fromUtf8(bytes)), {},
                                               VirtualTitles::forProvider());
                QCOMPARE(a.validList, b.validList);
                QCOMPARE(a.built, b.built);
                QCOMPARE(ids(a.contents), ids(b.contents));
                QCOMPARE(ids(a.channels), ids(b.channels));
                QCOMPARE(ids(a.categories), ids(b.categories));
                QCOMPARE(a.validList, isList && !invalid);
            }
        }
        // The corpus must provide more than ten files, so an emptied folder does not pass quietly.
        QVERIFY(files > 10);

        // Known shapes: what the lists of one real panel give.
        auto load = [&](const char *name) {
            QFile f(dir + QLatin1Char('/') + QLatin1String(name));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const auto movies = parseXtreamList(XtreamList::movies, QByteArrayView(load("alessioCastro-iptv-webapp/get_vod_streams.json")),
                                            {}, VirtualTitles::forProvider());
        QVERIFY(movies.built);
        QCOMPARE(movies.contents.size(), 3);
        const auto series = parseXtreamList(XtreamList::series, QByteArrayView(load("alessioCastro-iptv-webapp/get_series.json")),
                                            {}, VirtualTitles::forProvider());
        QVERIFY(series.built); // null trailers and directors are fine
        const auto live = parseXtreamList(XtreamList::channels, QByteArrayView(load("alessioCastro-iptv-webapp/get_live_streams.json")),
                                          {}, VirtualTitles::forProvider());
        QVERIFY(live.built);
        const auto cats = parseXtreamList(XtreamList::channelCategories, QByteArrayView(load("itashi1604-d/get_live_categories.json")),
                                          {}, VirtualTitles::forProvider());
        QVERIFY(cats.built);
        // This panel's live categories give 106 entries, plus the three virtual ones.
        QCOMPARE(cats.categories.size(), 3 + 106);
    }
};

// No GUI application is needed; QCoro::waitFor drives its own event loop for each asynchronous
// call.
QTEST_GUILESS_MAIN(TestXtream)
#include "tst_xtream.moc"
