// The item screens' logic over the real state holders and the local
// devserver (its panel, plain M3U list and movie-database stand-in): details
// of Xtream and M3U items, answers that arrive after the user left, the season
// screen's keys (empty rows included), cast movies and the search screen
// (results, opening each kind, a search opened above another one).

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include "shared/utils/adult_lock.h"
#include "platform/desktop_services.h"
#include "repositories/content/content_repository.h"
#include "shared/navigation/dialog_host.h"
#include "shared/navigation/navigator.h"
#include "state/state_env.h"
#include "support/devserver.h"
#include "views/contents/cast_movies_controller.h"
#include "views/contents/content_detail_controller.h"
#include "views/contents/detail_values.h"
#include "views/contents/series_season_controller.h"
#include "views/search/search_screen_controller.h"

using namespace statetest;

namespace {

// Remembers the addresses the program asked the desktop to open.
struct RecordingOpener : UrlOpener {
    // Every URL handed to the opener, in call order; init() empties it so each case counts its own
    // opens from zero.
    QList<QUrl> opened;
    // Keeps the URL and reports success without passing it anywhere, so a case can check exactly
    // which address a controller asked for.
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return true;
    }
};

// Linear scan that skips null entries and returns the first item whose id matches, or nullptr when
// none does; callers check the result with QVERIFY before they dereference it.
ContentPtr findItem(const ContentList &list, const QString &id)
{
    for (const ContentPtr &item : list)
        if (item && item->id == id)
            return item;
    return nullptr;
}

// The navigator holds one first screen under whatever a case pushes.
void resetNavigator()
{
    // replaceAll leaves exactly one screen, so screen counts and isOpen checks in a case see only
    // what that case pushed, and searchOpensEachKind can expect HomeScreen once its search screen
    // closes.
    Navigator::instance().replaceAll(QStringLiteral("HomeScreen"));
}

} // namespace

// The cases share one devserver and one recording opener for the whole run, but each case builds
// its own Env, so state holders never carry over between cases.
class TestItemScreens : public QObject {
    Q_OBJECT
    testsupport::DevServer m_server{{QStringLiteral("--verbose")}};
    // Held by shared pointer so the same object can be installed with setUrlOpener while the cases
    // keep reading its list.
    std::shared_ptr<RecordingOpener> m_opener = std::make_shared<RecordingOpener>();

    // Order matters: storage is initialised first, then the server's demo account and the
    // movie-database key are set, the settle delays are shortened, and only then is the catalogue
    // loaded and settled before its status is checked.
    void openPanel(Env &env)
    {
        // A storage name of its own keeps this Xtream data apart from the M3U cases' data.
        QCoro::waitFor(env.storage().initDataStroage(QStringLiteral("items-xtream")));
        m_server.openDemoAccount();
        appValues().setTmdbKey(testsupport::DevServer::tmdbKey());
        // A 1 ms settle delay on both holders keeps each env.settle() wait short.
        env.content().setSettleDelayMs(1);
        env.episods().setSettleDelayMs(1);
        env.content().loadContents();
        env.settle();
        QCOMPARE(env.content().processStatus(), ContentProcessStatus::LOADED);
    }
    // Loads the catalogue from the devserver's plain M3U list rather than a provider account, with
    // the M3U flag set before the load so the playlist is treated as M3U.
    void openM3u(Env &env)
    {
        QCoro::waitFor(env.storage().initDataStroage(QStringLiteral("items-m3u")));
        openPlaylist().setIsM3uPlaylist(true);
        // Any provider request would go here and show in the server's log.
        openPlaylist().setApiBaseUrl(m_server.apiBaseUrl());
        // The same 1 ms settle delays as openPanel, set before the load.
        env.content().setSettleDelayMs(1);
        env.episods().setSettleDelayMs(1);
        env.content().loadContents(m_server.m3uPlaylistUrl());
        env.settle();
        QCOMPARE(env.content().processStatus(), ContentProcessStatus::LOADED);
    }
    // Counts "player_api" in the server's request log; m3uItems reads it before and after opening
    // items to show that no provider request was made.
    int panelRequests() const { return int(m_server.log().count(QStringLiteral("player_api"))); }

    // A controller of the screen named `screen`, built as the navigator pushes it.
    template <typename Controller>
    std::unique_ptr<Controller> push(Env &env, const QString &screen)
    {
        // The screen is pushed before the controller exists, so the navigator's current screen and
        // key already belong to it when a case reads currentKey() right after.
        Navigator::instance().push(screen);
        auto controller = std::make_unique<Controller>();
        // Binds the controller to this case's state holders, so what it shows comes from the Env
        // the case loaded.
        controller->setBlocContext(env.context.get());
        return controller;
    }

private slots:
    // Runs once before all cases; the server must be up and the hosts set before any Env asks the
    // movie database for anything.
    void initTestCase()
    {
        // These cases are about the PIN question: adult titles are found as
        // they are once the PIN was given.
        AdultLock::instance().unlock();
        // A server that cannot start stops the whole run, with the server's own error text as the
        // message.
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        // These variables point the movie-database API and image hosts at the devserver, so cast,
        // images and person lookups are served locally.
        qputenv("VANTIRO_TMDB_API_HOST", m_server.baseUrl().toUtf8());
        qputenv("VANTIRO_TMDB_IMAGE_HOST", m_server.tmdbImageBase().toUtf8());
        // Installs the recording opener in place of the desktop, so trailer opens are caught
        // rather than launched.
        setUrlOpener(m_opener);
    }
    void init()
    {
        // Runs before each case: one home screen on the stack and no opened URLs.
        resetNavigator();
        m_opener->opened.clear();
    }
    // Removes the opener once all cases are done, so nothing global still refers to the test's
    // object.
    void cleanupTestCase() { setUrlOpener(nullptr); }

    // --- values -------------------------------------------------------------

    void values_data()
    {
        // A ten-point rating text and the five-star value expected from it.
        QTest::addColumn<QString>("rating");
        QTest::addColumn<double>("stars");
        QTest::addRow("empty") << "" << 0.0;
        // 7.6 halves to 3.8; 10 gives the top value of 5.
        QTest::addRow("7.6") << "7.6" << 3.8;
        QTest::addRow("10") << "10" << 5.0;
        // Values outside 0..10 are clamped: 12.5 gives 5 and -3 gives 0.
        QTest::addRow("above the scale") << "12.5" << 5.0;
        QTest::addRow("below zero") << "-3" << 0.0;
        // Text that is not a finite number, such as "N/A" or "nan", gives 0 instead of propagating
        // a NaN.
        QTest::addRow("not a number") << "N/A" << 0.0;
        QTest::addRow("nan") << "nan" << 0.0;
    }
    void values()
    {
        QFETCH(QString, rating);
        QFETCH(double, stars);
        // DetailValues::starRating is static, so it is checked with no controller or Env.
        QCOMPARE(DetailValues::starRating(rating), stars);
    }

    // Trailer ids, including ones with characters that would split the query, add a fragment or
    // change the path if they were pasted into the address raw.
    void trailerAddress_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addRow("plain") << "dQw4w9WgXcQ";
        QTest::addRow("query breakers") << "a&list=evil#frag=1 +x";
        QTest::addRow("path breakers") << "../../x?y=z";
    }
    void trailerAddress()
    {
        QFETCH(QString, id);
        // The checks below require the whole id to travel as one encoded value:
        // "a&list=evil#frag=1 +x" must not become an extra "list" query item or a fragment.
        const QUrl url = DetailValues::trailerUrl(id);
        QVERIFY(url.isValid());
        // With the query removed, the address must be exactly the watch page, so "../../x?y=z"
        // cannot change the path.
        QCOMPARE(url.adjusted(QUrl::RemoveQuery).toString(), DetailValues::trailerPage());
        QVERIFY(url.fragment().isEmpty());
        const QUrlQuery query(url);
        // Exactly one query item, and its fully decoded "v" value gives back the id unchanged.
        QCOMPARE(query.queryItems().size(), 1);
        QCOMPARE(query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded), id);
        // An empty id yields an invalid URL, not a bare watch page.
        QVERIFY(!DetailValues::trailerUrl(QString()).isValid());
    }

    // --- details ------------------------------------------------------------

    // An Xtream movie: catalogue values at once, then the provider's details
    // and the cast; the trailer opens the watch page; the star toggles.
    void xtreamMovie()
    {
        // Runs against the demo account's catalogue, in which movie 5001 carries a movie-database
        // id, so its cast can be fetched.
        Env env;
        openPanel(env);
        const ContentPtr movie = findItem(env.content().state().movies, QStringLiteral("5001"));
        QVERIFY(movie && !movie->tmdbId.isEmpty());
        // The expected values come from the same repository call the controller uses, read from
        // the answer's "info" map.
        const QVariantMap info = QCoro::waitFor(getIt<ContentRepository>().getDetails(ContentsType::movie, movie->id))
                                     .value(QStringLiteral("info")).toMap();

        auto ctl = push<ContentDetailController>(env, QStringLiteral("ContentDetailScreen"));
        QSignalSpy finished(ctl.get(), &ContentDetailController::loadsFinished);
        // open() starts the details request, which finishes asynchronously.
        ctl->open(QStringLiteral("movie"), movie->id);
        // Straight after open() the request is still in flight, while the title and star rating
        // already come from the catalogue item.
        QVERIFY(ctl->detailsLoading());
        QCOMPARE(ctl->title(), movie->title);
        QCOMPARE(ctl->starRating(), DetailValues::starRating(movie->rating));
        // Waits up to 10 s for the details and cast loads to report that they finished.
        QVERIFY(finished.wait(10000));
        QVERIFY(!ctl->detailsLoading());
        // After the answer, description, release date, cover and trailer come from the provider's
        // "info" fields rather than from the catalogue.
        QCOMPARE(ctl->description(), info.value(QStringLiteral("description")).toString());
        QCOMPARE(ctl->releaseDate(), info.value(QStringLiteral("releasedate")).toString());
        QCOMPARE(ctl->coverUrl(), info.value(QStringLiteral("cover_big")).toString());
        QCOMPARE(ctl->trailerId(), info.value(QStringLiteral("youtube_trailer")).toString());
        // The cast list is filled, and its first face image is served from the movie-database
        // image base set in initTestCase.
        QVERIFY(ctl->casts()->rowCount() >= 4);
        QVERIFY(ctl->casts()->get(0).value(QStringLiteral("image")).toString().startsWith(tmdbFaceImageBase()));

        // Opening the trailer hands exactly one URL to the opener, and its "v" value is the
        // trailer id shown on the screen.
        ctl->openYoutubeTrailer();
        QCOMPARE(m_opener->opened.size(), 1);
        QCOMPARE(QUrlQuery(m_opener->opened.first()).queryItemValue(QStringLiteral("v")), ctl->trailerId());

        // The star twice: favourite, then not, with both notices.
        QSignalSpy toasts(&DialogHost::instance(), &DialogHost::toastRequested);
        // Two presses of the star should leave the item's liked flag as it was before them.
        const bool was = movie->liked;
        ctl->onLike();
        ctl->onLike();
        // settle() lets the favourite changes run before the notices are counted.
        env.settle();
        // Exactly one notice per press, in order, with the texts compared exactly as the program
        // sends them.
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("Added to favorite"));
        QCOMPARE(toasts.at(1).at(0).toString(), QStringLiteral("Remvoed from favoriate"));
        // Two toggles return the item's flag to its value before the presses.
        QCOMPARE(movie->liked, was);

        // A cast member opens their movies above.
        ctl->goToMovies(ctl->casts()->get(0).value(QStringLiteral("itemId")).toString());
        // goToMovies pushes the cast screen above the details and passes the cast row's itemId as
        // its "castId" argument.
        QCOMPARE(Navigator::instance().currentScreen(), QStringLiteral("CastMoviesScreen"));
        QCOMPARE(Navigator::instance().currentArgs().value(QStringLiteral("castId")),
                 ctl->casts()->get(0).value(QStringLiteral("itemId")));
    }

    // A movie whose details carry no trailer loses the catalogue's one; a
    // details answer with a list where a text belongs says so and keeps the
    // catalogue values.
    void detailsAnswers()
    {
        // Built directly rather than through push(), since this case only feeds applyDetails
        // hand-made answers.
        ContentDetailController ctl;
        auto movie = std::make_shared<ContentModel>();
        movie->id = QStringLiteral("1");
        movie->trailer = QStringLiteral("fromCatalogue");
        Env env;
        ctl.setBlocContext(env.context.get());
        openPlaylist().setIsM3uPlaylist(true); // nothing is loaded: only the answers below count
        // Opening with a model object shows the model's own values, including its catalogue
        // trailer.
        ctl.open(ContentsType::movie, movie);
        QCOMPARE(ctl.trailerId(), QStringLiteral("fromCatalogue"));
        // An "info" map with no "youtube_trailer" clears the catalogue trailer, while its
        // description is applied.
        ctl.applyDetails({{QStringLiteral("info"), QVariantMap{{QStringLiteral("description"), QStringLiteral("d")}}}});
        QCOMPARE(ctl.trailerId(), QString());
        QCOMPARE(ctl.description(), QStringLiteral("d"));
        ctl.applyDetails({{QStringLiteral("info"), QVariantList()}}); // no "info" object: nothing changes
        QCOMPARE(ctl.description(), QStringLiteral("d"));
        // A list where the description text belongs throws ModelError.
        QVERIFY_THROWS_EXCEPTION(ModelError, ctl.applyDetails({{QStringLiteral("info"),
            QVariantMap{{QStringLiteral("description"), QVariantList{1, 2}},
                        {QStringLiteral("youtube_trailer"), QStringLiteral("new")}}}}));
        // The throwing answer changed nothing: the description stays "d", and its "new" trailer
        // did not land either, so no part of it was applied.
        QCOMPARE(ctl.description(), QStringLiteral("d"));
        QCOMPARE(ctl.trailerId(), QString());
    }

    // An Xtream series: its details fill the episodes state; Enter opens the
    // seasons once, Escape does nothing while they are open, and leaving
    // clears the episodes.
    void xtreamSeries()
    {
        // Series 2001 of the demo account has three seasons in its provider details.
        Env env;
        openPanel(env);
        auto ctl = push<ContentDetailController>(env, QStringLiteral("ContentDetailScreen"));
        // The detail screen's key is taken now, while it is on top, so the case can later ask
        // whether that screen is still open.
        const int detailKey = Navigator::instance().currentKey();
        QSignalSpy finished(ctl.get(), &ContentDetailController::loadsFinished);
        ctl->open(QStringLiteral("series"), QStringLiteral("2001"));
        // Once the details arrive and settle, they have filled the shared episodes state rather
        // than the controller alone.
        QVERIFY(finished.wait(10000));
        env.settle();
        QCOMPARE(env.episods().state().seasons.size(), 3);
        QVERIFY(!ctl->coverUrl().isEmpty());
        QCOMPARE(ctl->casts()->rowCount(), 0); // series have no cast row

        // Both Enter presses report as handled, yet only one season screen is pushed.
        QVERIFY(ctl->handleKey(Qt::Key_Return));
        QVERIFY(ctl->handleKey(Qt::Key_Return));
        QCOMPARE(Navigator::instance().screens().count(QStringLiteral("SeriesSeasonScreen")), 1);
        // While the season screen is above, the detail controller is not ready.
        QVERIFY(!ctl->ready());
        // Escape in that state leaves the detail screen open and the episodes kept.
        ctl->handleKey(Qt::Key_Escape);
        QVERIFY(Navigator::instance().isOpen(detailKey));
        QCOMPARE(env.episods().state().seasons.size(), 3);

        // Popping the season screen makes the controller ready again.
        Navigator::instance().pop();
        QVERIFY(ctl->ready());
        // Now Escape closes the detail screen, and after settle the episodes state is empty.
        ctl->handleKey(Qt::Key_Escape);
        QVERIFY(!Navigator::instance().isOpen(detailKey));
        env.settle();
        QVERIFY(env.episods().state().seasons.isEmpty());
    }

    // An M3U item: no provider request, no loading indicator, no cast row,
    // the date of "0"; an M3U series brings its own seasons to the episodes
    // state, whoever opened it.
    void m3uItems()
    {
        // M3U items carry their own values, so opening them should cost no provider request.
        Env env;
        openM3u(env);
        // Request count before any item opens, compared at the end.
        const int before = panelRequests();
        const ContentPtr movie = env.content().state().movies.value(0);
        auto ctl = push<ContentDetailController>(env, QStringLiteral("ContentDetailScreen"));
        ctl->open(QStringLiteral("movie"), movie->id);
        // No provider call means no loading phase: detailsLoading is false right after open().
        QVERIFY(!ctl->detailsLoading());
        QCOMPARE(ctl->casts()->rowCount(), 0);
        // An added time of "0" shows as the Unix epoch day; with TZ set to UTC in main() that is
        // 01/01/1970.
        QCOMPARE(ctl->addedDate(), QStringLiteral("01/01/1970"));

        ContentPtr series;
        // Takes the last series in the list that carries its own non-empty seasons.
        for (const ContentPtr &s : env.content().state().series)
            if (s->seasons && !s->seasons->isEmpty())
                series = s;
        QVERIFY(series);
        // The second detail controller is pushed above the first, and the seasons still reach the
        // shared episodes state.
        auto seriesCtl = push<ContentDetailController>(env, QStringLiteral("ContentDetailScreen"));
        seriesCtl->open(QStringLiteral("series"), series->id);
        QVERIFY(!seriesCtl->detailsLoading());
        env.settle();
        // The episodes state holds exactly the series' own seasons, and the request count has not
        // moved.
        QCOMPARE(env.episods().state().seasons, *series->seasons);
        QCOMPARE(panelRequests(), before);
    }

    // Details that arrive after the user left change nothing: no field, and
    // no episodes load over the clear that leaving sent.
    void detailsAfterLeaving()
    {
        // Answers that land after goBack() must leave the controller's fields and the episodes
        // state untouched.
        Env env;
        openPanel(env);
        // Records every state change of the episodes holder, used for the screen that is destroyed
        // below.
        QSignalSpy episodStates(&env.episods(), &BlocBase::stateChanged);
        auto ctl = push<ContentDetailController>(env, QStringLiteral("ContentDetailScreen"));
        QSignalSpy finished(ctl.get(), &ContentDetailController::loadsFinished);
        ctl->open(QStringLiteral("series"), QStringLiteral("2001"));
        // Leaving right after open(), before the answer, which still arrives and signals
        // loadsFinished.
        ctl->goBack();
        QVERIFY(finished.wait(10000));
        env.settle();
        // The late answer filled no field and left the episodes holder at its initial status with
        // no seasons.
        QCOMPARE(ctl->description(), QString());
        QCOMPARE(ctl->coverUrl(), QString());
        QCOMPARE(env.episods().statusName(), QStringLiteral("EpisodsProcessStatus.INIT"));
        QVERIFY(env.episods().state().seasons.isEmpty());

        // The same for a movie's cast, and for a screen that is gone altogether.
        auto movieCtl = push<ContentDetailController>(env, QStringLiteral("ContentDetailScreen"));
        QSignalSpy movieFinished(movieCtl.get(), &ContentDetailController::loadsFinished);
        // A movie left the same way gets no cast rows from its late answer.
        movieCtl->open(QStringLiteral("movie"), QStringLiteral("5001"));
        movieCtl->goBack();
        QVERIFY(movieFinished.wait(10000));
        QCOMPARE(movieCtl->casts()->rowCount(), 0);

        // This controller is destroyed while its request for series 2002 is still out.
        auto gone = push<ContentDetailController>(env, QStringLiteral("ContentDetailScreen"));
        gone->open(QStringLiteral("series"), QStringLiteral("2002"));
        gone.reset();
        // Earlier state changes are cleared so that only changes caused by the late answer are
        // counted.
        episodStates.clear();
        // Asks the repository for the same series again and waits, so any pending answer has
        // arrived before the count.
        QCoro::waitFor(getIt<ContentRepository>().getDetails(ContentsType::series, QStringLiteral("2002")));
        env.settle();
        // No episodes state change at all: a destroyed screen loads nothing.
        QCOMPARE(episodStates.size(), 0);
    }

    // --- seasons ------------------------------------------------------------

    void seasonKeys_data()
    {
        // Columns: the details JSON; keys pressed to mark a season and an episode first; the key
        // under test; then the expected season, episode and episode count.
        QTest::addColumn<QString>("details"); // "" = a failed load
        QTest::addColumn<int>("season");      // marked with keys first
        QTest::addColumn<bool>("episodes");   // the episode list focused (Tab)
        QTest::addColumn<int>("episode");     // marked with keys first (-1: none)
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("seasonAfter");
        QTest::addColumn<int>("episodeAfter");
        QTest::addColumn<int>("shownAfter"); // episodes listed
        // Three seasons with 2, 3 and 0 episodes, so the expected count is 2 on season index 0, 3
        // on index 1 and 0 on index 2.
        const QString three = R"({"seasons":[],"episodes":{"1":[{"id":"11","season":"1"},{"id":"12","season":"1"}],"2":[{"id":"21","season":"2"},{"id":"22","season":"2"},{"id":"23","season":"2"}],"3":[]}})";
        // Key codes are stored as ints in the table and passed back to handleKey.
        const int left = Qt::Key_Left, right = Qt::Key_Right, tab = Qt::Key_Tab, up = Qt::Key_Up;
        // Up with the seasons focused changes nothing: first season, no episode, two episodes
        // listed.
        QTest::addRow("opens on the first season, no episode") << three << 0 << false << -1 << up << 0 << -1 << 2;
        QTest::addRow("right marks the next season") << three << 0 << false << -1 << right << 1 << -1 << 3;
        // Season index 2 is the last, so Right keeps it and lists that season's zero episodes.
        QTest::addRow("right on the last season stays") << three << 2 << false << -1 << right << 2 << -1 << 0;
        QTest::addRow("left on the first season stays") << three << 0 << false << -1 << left << 0 << -1 << 2;
        QTest::addRow("left marks the season before") << three << 1 << false << -1 << left << 0 << -1 << 2;
        // Tab only moves focus to the episode list; no episode is marked until a key moves in it.
        QTest::addRow("tab leaves no episode marked") << three << 1 << false << -1 << tab << 1 << -1 << 3;
        QTest::addRow("right from none marks the first") << three << 1 << true << -1 << right << 1 << 0 << 3;
        // Setup: one Right marks season 1, Tab, then three Rights mark episodes 0, 1 and 2; a
        // fourth Right stays on 2, the last of three.
        QTest::addRow("right on the last episode stays") << three << 1 << true << 2 << right << 1 << 2 << 3;
        QTest::addRow("left from none does nothing") << three << 1 << true << -1 << left << 1 << -1 << 3;
        QTest::addRow("left on the first stays") << three << 1 << true << 0 << left << 1 << 0 << 3;
        QTest::addRow("an empty season: right does nothing") << three << 2 << true << -1 << right << 2 << -1 << 0;
        // An empty details text stands for a failed load: no seasons, so every key leaves 0, -1
        // and an empty list.
        QTest::addRow("no seasons: right") << "" << 0 << false << -1 << right << 0 << -1 << 0;
        QTest::addRow("no seasons: left") << "" << 0 << false << -1 << left << 0 << -1 << 0;
        QTest::addRow("no seasons: episodes right") << "" << 0 << true << -1 << right << 0 << -1 << 0;
        // The remote's keys: Down into the episodes, Up back, Enter on a season.
        const int down = Qt::Key_Down, enter = Qt::Key_Return;
        // With the seasons focused, Down moves into the episode list and marks its first episode,
        // but only if the season has any.
        QTest::addRow("down marks the first episode") << three << 1 << false << -1 << down << 1 << 0 << 3;
        QTest::addRow("down on an empty season stays") << three << 2 << false << -1 << down << 2 << -1 << 0;
        // Up returns to the seasons and keeps both marks, season 1 and episode 1.
        QTest::addRow("up back to the seasons keeps the marks") << three << 1 << true << 1 << up << 1 << 1 << 3;
        // Enter on a season marks its first episode, like Down.
        QTest::addRow("enter on a season marks its first episode") << three << 1 << false << -1 << enter << 1 << 0 << 3;
        QTest::addRow("no seasons: enter") << "" << 0 << false << -1 << enter << 0 << -1 << 0;
    }
    void seasonKeys()
    {
        QFETCH(QString, details);
        QFETCH(int, season);
        QFETCH(bool, episodes);
        QFETCH(int, episode);
        QFETCH(int, key);
        QFETCH(int, seasonAfter);
        QFETCH(int, episodeAfter);
        QFETCH(int, shownAfter);
        Env env;
        // Runs as an Xtream playlist, with the episodes given straight to the holder instead of
        // fetched.
        openPlaylist().setIsM3uPlaylist(false);
        auto series = std::make_shared<ContentModel>();
        series->id = QStringLiteral("77");
        series->title = QStringLiteral("Lost");
        // The JSON text becomes the details map; text that does not parse gives an empty map,
        // which is the failed-load rows.
        env.episods().loadEpisods(series, QJsonDocument::fromJson(details.toUtf8()).toVariant().toMap());
        env.settle();
        auto ctl = push<SeriesSeasonController>(env, QStringLiteral("SeriesSeasonScreen"));
        ctl->setSettleDelayMs(1);
        // Each Right marks the next season, so `season` presses reach that index.
        for (int i = 0; i < season; ++i)
            ctl->handleKey(Qt::Key_Right);
        if (episodes)
            ctl->handleKey(Qt::Key_Tab);
        // Runs episode + 1 times: none for -1, one for 0, which marks the first episode from none.
        for (int i = 0; i <= episode; ++i)
            ctl->handleKey(Qt::Key_Right);
        // Only this last key is under test; the expectations follow from the marks set above.
        ctl->handleKey(key);
        QCOMPARE(ctl->seasonIndex(), seasonAfter);
        QCOMPARE(ctl->episodeIndex(), episodeAfter);
        QCOMPARE(ctl->episods()->rowCount(), shownAfter);
    }

    // A season marked with the keys becomes the state's season before its
    // episode plays, so the player lists that season; leaving starts the next
    // visit on the first season.
    void clickPlaysTheMarkedSeason()
    {
        // Uses real provider details for series 2001, loaded into the episodes state before the
        // season screen opens.
        Env env;
        openPanel(env);
        auto series = findItem(env.content().state().series, QStringLiteral("2001"));
        const QVariantMap details = QCoro::waitFor(getIt<ContentRepository>().getDetails(ContentsType::series, series->id));
        env.episods().loadEpisods(series, details);
        env.settle();
        auto ctl = push<SeriesSeasonController>(env, QStringLiteral("SeriesSeasonScreen"));
        // Key of the season screen, checked after it is left.
        const int seasonKey = Navigator::instance().currentKey();
        ctl->open(series->id);
        QCOMPARE(ctl->title(), series->title);
        // Right marks season index 1 on screen, while the state's selected season stays 0 until an
        // episode plays.
        ctl->handleKey(Qt::Key_Right);
        QCOMPARE(env.episods().state().selectedSeasonIndex, 0);
        // The id of the second episode in the marked season, expected as the player's itemId.
        const QString wanted = ctl->episods()->at(1)->id;
        ctl->selectEpisod(1);
        // The second click must not push a second player.
        ctl->selectEpisod(1); // a second click plays nothing more
        // The player push happens later, so the check retries until it shows.
        QTRY_COMPARE(Navigator::instance().currentScreen(), QStringLiteral("PlayerScreen"));
        env.settle();
        // Exactly one player screen, on the wanted episode, and only now does the state hold
        // season 1, episode 1.
        QCOMPARE(Navigator::instance().screens().count(QStringLiteral("PlayerScreen")), 1);
        QCOMPARE(Navigator::instance().currentArgs().value(QStringLiteral("itemId")).toString(), wanted);
        QCOMPARE(env.episods().state().selectedSeasonIndex, 1);
        QCOMPARE(env.episods().state().selectedEpisodIndex, 1);

        // Back from the player, Escape closes the season screen.
        Navigator::instance().pop();
        ctl->handleKey(Qt::Key_Escape);
        env.settle();
        QVERIFY(!Navigator::instance().isOpen(seasonKey));
        // Leaving resets the state's season, so the next visit starts on the first season.
        QCOMPARE(env.episods().state().selectedSeasonIndex, 0);
    }

    // --- cast movies --------------------------------------------------------

    void castMovies()
    {
        Env env;
        openPanel(env);
        auto ctl = push<CastMoviesController>(env, QStringLiteral("CastMoviesScreen"));
        ctl->setSettleDelayMs(1);
        QSignalSpy loaded(ctl.get(), &CastMoviesController::moviesLoadingChanged);
        // The controller reports loading before open() is even called.
        QVERIFY(ctl->moviesLoading());
        ctl->open(QStringLiteral("1234"));
        // Waits for the loading flag to change, which marks that the answer was applied.
        QVERIFY(loaded.wait(10000));
        QVERIFY(ctl->castMovies()->rowCount() >= 3);
        // The first movie starts selected, and the title follows the selection.
        QCOMPARE(ctl->selectedMovieIndex(), 0);
        QCOMPARE(ctl->title(), ctl->castMovies()->at(0)->title);
        // Selecting row 2 moves both the index and the title to that movie.
        ctl->select(2);
        QCOMPARE(ctl->selectedMovieIndex(), 2);
        QCOMPARE(ctl->title(), ctl->castMovies()->at(2)->title);
        // The selected movie's star value lies on the 0..5 scale.
        QVERIFY(ctl->starRating() >= 0 && ctl->starRating() <= 5);

        // Enter twice: one search screen, on the chosen movie's title.
        QVERIFY(ctl->handleKey(Qt::Key_Return));
        // Key_Enter is handled as well as Key_Return, yet the second press pushes no second
        // search.
        QVERIFY(ctl->handleKey(Qt::Key_Enter));
        // The search push happens later, so the check retries until it shows.
        QTRY_COMPARE(Navigator::instance().currentScreen(), QStringLiteral("SearchScreen"));
        env.settle();
        // Exactly one search screen, whose text is the chosen movie's title.
        QCOMPARE(Navigator::instance().screens().count(QStringLiteral("SearchScreen")), 1);
        QCOMPARE(env.content().secondSearchText(), ctl->title());
        // While the search is above, the cast controller is not ready; popping it makes it ready
        // again.
        QVERIFY(!ctl->ready());
        Navigator::instance().pop();
        QVERIFY(ctl->ready());
    }

    // Which of a cast member's movies are in the open playlist.
    void castMovieInPlaylist_data()
    {
        // A cast movie's movie-database id and title, and the id of the playlist movie expected to
        // match it, or "" for none.
        QTest::addColumn<QString>("tmdbId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("found"); // the playlist movie's id, "" for none
        // A matching movie-database id wins even though the titles differ: "603" finds m1, titled
        // "The Matrix".
        QTest::addRow("same movie-database id") << "603" << "Another Title" << "m1";
        QTest::addRow("same title") << "1" << "Golden River" << "m2";
        // "amelie" finds "Amélie", so the match ignores accents as well as case.
        QTest::addRow("accents and case") << "1" << QStringLiteral("amelie") << "m3";
        // "Night Train" finds "Night Train (1998)": a bracketed year at the end does not count.
        QTest::addRow("year in brackets") << "1" << "Night Train" << "m4";
        // "Golden" does not find "GOLDEN RIVER": titles must match whole, not in part.
        QTest::addRow("part of a title is not the title") << "1" << "Golden" << "";
        QTest::addRow("nothing alike") << "1" << "Silent Harbour" << "";
    }
    void castMovieInPlaylist()
    {
        QFETCH(QString, tmdbId);
        QFETCH(QString, title);
        QFETCH(QString, found);
        // Builds one playlist movie from its id, title and movie-database id.
        const auto movie = [](const char *id, const QString &name, const char *tmdb) {
            auto m = std::make_shared<ContentModel>();
            m->id = QString::fromLatin1(id);
            m->title = name;
            m->tmdbId = QString::fromLatin1(tmdb);
            return m;
        };
        // Only m1 carries a movie-database id, so the other rows are matched by title.
        const ContentList playlist{movie("m1", QStringLiteral("The Matrix"), "603"),
                                   movie("m2", QStringLiteral("GOLDEN RIVER"), ""),
                                   movie("m3", QStringLiteral("Amélie"), ""),
                                   movie("m4", QStringLiteral("Night Train (1998)"), "")};
        CastMovieModel cast;
        cast.id = tmdbId;
        cast.title = title;
        // matchInPlaylist is static and gives the matching playlist movie's id, or an empty string
        // when none matches.
        QCOMPARE(CastMoviesController::matchInPlaylist(cast, playlist), found);
    }

    // A failed or empty answer: nothing to choose, Enter does nothing; an
    // answer after leaving is dropped.
    void castMoviesWithoutMovies()
    {
        // A cast screen whose answer has no movies must offer nothing to search for.
        Env env;
        openPanel(env);
        auto ctl = push<CastMoviesController>(env, QStringLiteral("CastMoviesScreen"));
        QSignalSpy loaded(ctl.get(), &CastMoviesController::moviesLoadingChanged);
        ctl->open(QStringLiteral("0")); // the movie database knows no person 0
        QVERIFY(loaded.wait(10000));
        // No rows and no movie chosen.
        QCOMPARE(ctl->castMovies()->rowCount(), 0);
        QVERIFY(!ctl->hasMovie());
        // Enter is still reported as handled, but it starts nothing.
        QVERIFY(ctl->handleKey(Qt::Key_Return));
        // findMovie with no movie pushes no search, so the controller stays ready and the search
        // text stays empty.
        ctl->findMovie();
        env.settle();
        QVERIFY(ctl->ready()); // no search is on its way
        QCOMPARE(env.content().secondSearchText(), QString());

        // A second cast screen is left before its answer arrives.
        auto left = push<CastMoviesController>(env, QStringLiteral("CastMoviesScreen"));
        QSignalSpy ended(left.get(), &CastMoviesController::loadFinished);
        left->open(QStringLiteral("1234"));
        left->goBack();
        // The answer still ends with loadFinished, and it fills no rows.
        QVERIFY(ended.wait(10000));
        QCOMPARE(left->castMovies()->rowCount(), 0);
        QVERIFY(!left->hasMovie());
    }

    // --- search -------------------------------------------------------------

    void searchResults_data()
    {
        // Search text and the exact titles expected in each result list, in order.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QStringList>("movies");
        QTest::addColumn<QStringList>("series");
        // An empty text shows no rows in any list.
        QTest::addRow("empty: no rows at all") << "" << QStringList() << QStringList() << QStringList();
        // "NEWS" finds "News 24 HD" and "World News": case is ignored.
        QTest::addRow("NEWS ignores case") << "NEWS" << QStringList{"News 24 HD", "World News"} << QStringList() << QStringList();
        // "test" finds one movie and one series and no channel.
        QTest::addRow("test in movies and series") << "test" << QStringList() << QStringList{"Big Buck Test (2023)"} << QStringList{"The Test Pattern"};
        QTest::addRow("nothing found") << "zzzz" << QStringList() << QStringList() << QStringList();
    }
    void searchResults()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, channels);
        QFETCH(QStringList, movies);
        QFETCH(QStringList, series);
        Env env;
        openPanel(env);
        // The search screen reads its results from the content holder, which receives the text
        // below.
        auto ctl = push<SearchScreenController>(env, QStringLiteral("SearchScreen"));
        // Typed one letter at a time, as the field sends it.
        for (int i = 1; i <= text.size(); ++i)
            env.content().searchTitle(false, text.left(i));
        // A single settle after all the letters, so only the results for the full text are
        // checked.
        env.settle();
        // Collects the "title" role of every row of a result model, in row order.
        const auto titles = [](RecordListModelBase &model) {
            QStringList out;
            for (int row = 0; row < model.rowCount(); ++row)
                out << model.get(row).value(QStringLiteral("title")).toString();
            return out;
        };
        // The whole title lists are compared, so order and extra rows count too.
        QCOMPARE(titles(ctl->channels()), channels);
        QCOMPARE(titles(ctl->movies()), movies);
        QCOMPARE(titles(ctl->series()), series);
    }

    // Each kind opens: a channel selects its category and itself and the
    // live section opens above; an adult one asks first; a hidden category is
    // never selected; movies and series open their details once per card.
    void searchOpensEachKind()
    {
        // One search screen serves every part below; each part pops what it opened before the next
        // one starts.
        Env env;
        openPanel(env);
        auto ctl = push<SearchScreenController>(env, QStringLiteral("SearchScreen"));
        ctl->setSettleDelayMs(1);
        // Each PIN request carries the kind and row that asked for it.
        QSignalSpy pin(ctl.get(), &SearchScreenController::pinRequested);
        const ContentState &s = env.content().state();
        // Position of a category id in a list, or -1 when it is absent.
        const auto positionOf = [](const CategoryList &list, const QString &id) {
            for (int i = 0; i < list.size(); ++i)
                if (list.at(i)->id == id)
                    return i;
            return -1;
        };

        // "world news" gives exactly one channel row.
        env.content().searchTitle(false, QStringLiteral("world news"));
        env.settle();
        QCOMPARE(ctl->channels().rowCount(), 1);
        // Opening a channel pushes the contents screen later, with "channel" as its content type
        // and "fromSearch" set.
        ctl->open(QStringLiteral("channel"), 0);
        QTRY_COMPARE(Navigator::instance().currentScreen(), QStringLiteral("ContentsScreen"));
        QCOMPARE(Navigator::instance().currentArgs().value(QStringLiteral("contentType")).toString(), QStringLiteral("channel"));
        QVERIFY(Navigator::instance().currentArgs().value(QStringLiteral("fromSearch")).toBool());
        env.settle();
        // The channel's own category, id "1", is selected, and the channel inside it.
        QCOMPARE(env.content().selectedChannelCategoryIndex(), positionOf(s.channelCategories, QStringLiteral("1")));
        QCOMPARE(env.content().selectedChannelIndex(), 1); // "World News" is the second of its category
        Navigator::instance().pop();

        // Hidden: the channel opens under All.
        env.storage().saveStringData(QStringLiteral("locked-channels"), QStringLiteral("1"));
        // With category "1" stored as locked, the same channel opens under the "all" category
        // instead.
        ctl->open(QStringLiteral("channel"), 0);
        QTRY_COMPARE(Navigator::instance().currentScreen(), QStringLiteral("ContentsScreen"));
        env.settle();
        QCOMPARE(env.content().selectedChannelCategoryIndex(), positionOf(s.channelCategories, QStringLiteral("all")));
        // Index of "World News" in the full channel list, the last one if the title repeats.
        int inAll = -1;
        for (int i = 0; i < s.channels.size(); ++i)
            if (s.channels.at(i)->title == QLatin1String("World News"))
                inAll = i;
        QCOMPARE(env.content().selectedChannelIndex(), inAll);
        Navigator::instance().pop();
        // Clears the locked list so the later parts see the category again.
        env.storage().saveStringData(QStringLiteral("locked-channels"), QString());

        // Adult: the PIN first; once given the live section opens.
        env.content().searchTitle(false, QStringLiteral("adult night"));
        // The settled results for "adult night" are the ones row 0 below refers to.
        env.settle();
        // An adult channel first asks for the PIN with ("channel", 0) and stays on the search
        // screen.
        ctl->open(QStringLiteral("channel"), 0);
        QCOMPARE(pin.size(), 1);
        QCOMPARE(pin.first(), (QVariantList{QStringLiteral("channel"), 0}));
        QCOMPARE(Navigator::instance().currentScreen(), QStringLiteral("SearchScreen"));
        // The third argument opens it as if the PIN was given, and the live section follows.
        ctl->open(QStringLiteral("channel"), 0, true);
        QTRY_COMPARE(Navigator::instance().currentScreen(), QStringLiteral("ContentsScreen"));
        Navigator::instance().pop();

        // A series card: its details, once while they are open.
        env.content().searchTitle(false, QStringLiteral("pattern"));
        // The settled results for "pattern" hold the series card opened below.
        env.settle();
        // Two opens give one detail screen, whose arguments are exactly the content type and the
        // series id 2001.
        ctl->open(QStringLiteral("series"), 0);
        ctl->open(QStringLiteral("series"), 0);
        QCOMPARE(Navigator::instance().screens().count(QStringLiteral("ContentDetailScreen")), 1);
        QCOMPARE(Navigator::instance().currentArgs(),
                 (QVariantMap{{QStringLiteral("contentType"), QStringLiteral("series")}, {QStringLiteral("itemId"), QStringLiteral("2001")}}));
        // Once the details are popped, the same card opens them again.
        Navigator::instance().pop();
        ctl->open(QStringLiteral("series"), 0);
        QCOMPARE(Navigator::instance().currentScreen(), QStringLiteral("ContentDetailScreen"));
        Navigator::instance().pop();

        // An adult movie title asks too.
        env.content().searchTitle(false, QStringLiteral("xxx after"));
        env.settle();
        // An adult movie title asks for the PIN as well, the second request, and navigates
        // nowhere.
        ctl->open(QStringLiteral("movie"), 0);
        QCOMPARE(pin.size(), 2);
        QCOMPARE(Navigator::instance().currentScreen(), QStringLiteral("SearchScreen"));

        // Escape clears the text and closes.
        ctl->goBack();
        // Leaving the search clears its text in the content holder and returns to the home screen.
        env.settle();
        QCOMPARE(env.content().secondSearchText(), QString());
        QCOMPARE(Navigator::instance().currentScreen(), QStringLiteral("HomeScreen"));
    }

    // search -> details -> cast -> Find Movie -> search, then back: the lower
    // search has its own text and results again.
    void nestedSearch()
    {
        // Only the two search screens get controllers; the detail and cast screens between them
        // exist only on the navigator.
        Env env;
        openPanel(env);
        auto lower = push<SearchScreenController>(env, QStringLiteral("SearchScreen"));
        // "test" gives the lower search its one movie.
        env.content().searchTitle(false, QStringLiteral("test"));
        env.settle();
        QCOMPARE(lower->movies().rowCount(), 1);
        Navigator::instance().push(QStringLiteral("ContentDetailScreen"));
        Navigator::instance().push(QStringLiteral("CastMoviesScreen"));
        // The text is set before the upper search is pushed, as Find Movie does, so the upper
        // screen opens on "harbour".
        env.content().searchTitle(false, QStringLiteral("harbour"));
        env.settle();
        auto upper = push<SearchScreenController>(env, QStringLiteral("SearchScreen"));
        QCOMPARE(upper->text(), QStringLiteral("harbour"));
        QCOMPARE(upper->movies().rowCount(), 1);
        // The lower screen keeps its own text while the upper one is open.
        QCOMPARE(lower->text(), QStringLiteral("test"));

        // The upper search leaves, then the cast and detail screens are popped, bringing the lower
        // search back to the top.
        upper->goBack();
        Navigator::instance().pop();
        Navigator::instance().pop();
        env.settle();
        // The shared search text is "test" again, and the lower screen shows its own result once
        // more.
        QCOMPARE(env.content().secondSearchText(), QStringLiteral("test"));
        QCOMPARE(lower->text(), QStringLiteral("test"));
        QCOMPARE(lower->movies().rowCount(), 1);
        QCOMPARE(lower->movies().get(0).value(QStringLiteral("title")).toString(), QStringLiteral("Big Buck Test (2023)"));
    }

    // While the catalogue loads only the indicator shows; the results come
    // with the loaded state.
    void searchWhileLoading()
    {
        // Reloads an already loaded catalogue and searches before the load settles.
        Env env;
        openPanel(env);
        auto ctl = push<SearchScreenController>(env, QStringLiteral("SearchScreen"));
        // Counts the screen's loading flag changes.
        QSignalSpy loading(ctl.get(), &SearchScreenController::loadingChanged);
        env.content().loadContents();
        env.content().searchTitle(false, QStringLiteral("news"));
        env.settle();
        // Exactly two changes, on and then off, and after them the results for "news": two
        // channels.
        QCOMPARE(loading.size(), 2); // on, then off with the loaded state
        QVERIFY(!ctl->loading());
        QCOMPARE(ctl->channels().rowCount(), 2);
    }
};

// Runs the single test object with Qt's test runner.
int main(int argc, char **argv)
{
    // Set before the application exists, so dates are formatted in UTC, as m3uItems expects.
    qputenv("TZ", "UTC");
    QGuiApplication app(argc, argv);
    // The test object, and with it the devserver member, is built after the application object.
    TestItemScreens test;
    // Runs initTestCase, then every case with init() before it, then cleanupTestCase.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_item_screens.moc"
