// Seasons and episodes of a series: built from provider details (an
// "episodes" object or a list of lists) or taken from an M3U series, with
// marks, selection, and the series marks sent on the first episode.

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "state_env.h"
#include "repositories/content/content_repository.h"
#include "repositories/storage/storage_repository.h"

using namespace statetest;

namespace {

// Parses a literal provider body through the repository's own parser, so each test feeds
// loadEpisods the same map shape that real details would have.
QVariantMap details(const char *json)
{
    return ContentRepository::detailsFromJson(QByteArray(json));
}

ContentPtr lost()
{
    // Series 77 is the series in every test. Its id is the seriesId expected on each episode and
    // the prefix of the mark keys ("77-1", "77:2"). Its title gives made-up names such as
    // "Lost-4", and its icon is the fallback cover.
    return ContentModel::fromJson(QVariantMap{{"id", "77"},
                                              {"category_id", "3"},
                                              {"title", "Lost"},
                                              {"icon", "http://img/lost.jpg"}});
}

// Flattens seasons to "number|title|cover" joined by spaces, so a single string comparison checks
// the count, the order and all three fields.
QString describeSeasons(const SeasonList &seasons)
{
    QStringList out;
    for (const auto &s : seasons)
        out << s->seasonNumber + QLatin1Char('|') + s->title + QLatin1Char('|') + s->cover;
    return out.join(QLatin1Char(' '));
}

// Same flattening for episodes. An empty icon leaves a trailing bar, as in "101|X|".
QString describeEpisods(const EpisodList &episods)
{
    QStringList out;
    for (const auto &e : episods)
        out << e->id + QLatin1Char('|') + e->title + QLatin1Char('|') + e->icon;
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestEpisodsState : public QObject {
    Q_OBJECT

    // A data store for the marks and an Xtream playlist open.
    void prepare(Env &env)
    {
        // Marks are read from and written to the data store, so it has to be ready before any load
        // or mark call.
        QCoro::waitFor(env.storage().initDataStroage(QStringLiteral("episods-test")));
        // An Xtream playlist makes loadEpisods parse the details map. With an M3U playlist the
        // loader takes the series' own records instead.
        openPlaylist().setIsM3uPlaylist(false);
        env.episods().setSettleDelayMs(1);
    }

    void load(Env &env, const ContentPtr &series, const QVariantMap &d)
    {
        // Settling after the load lets the queued work finish, so the state read next is the final
        // one.
        env.episods().loadEpisods(series, d);
        env.settle();
    }

private slots:
    void buildsSeasonsAndEpisods_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("seasons"); // number|title|cover ...
        QTest::addColumn<QString>("episods"); // id|title|picture ...

        // Seasons follow the key order of the "episodes" object (2, then 1), not the order of the
        // "seasons" list. Titles and covers are looked up in that list by number.
        QTest::addRow("seasons in the order the provider sent them")
            << QByteArray(R"({"seasons":[{"season_number":1,"name":"First","cover":"c1"},
                                          {"season_number":2,"name":"Second","cover":"c2"}],
                              "episodes":{"2":[{"id":"21","title":"B1","season":2,"info":{"movie_image":"i21"}}],
                                          "1":[{"id":"11","title":"A1","season":1,"info":{"movie_image":"i11"}},
                                               {"id":"12","title":"A2","season":1,"info":{"movie_image":"i12"}}]}})")
            << "2|Second|c2 1|First|c1"
            << "21|B1|i21 11|A1|i11 12|A2|i12";
        // With an empty seasons list, each key yields a made-up "Season N" with the series icon.
        // "10" stays before "2", so the keys are not re-sorted.
        QTest::addRow("season ten sent before season two")
            << QByteArray(R"({"seasons":[],
                              "episodes":{"10":[{"id":"101","title":"X","info":{}}],
                                          "2":[{"id":"21","title":"Y","info":{}}]}})")
            << "10|Season 10|http://img/lost.jpg 2|Season 2|http://img/lost.jpg"
            << "101|X| 21|Y|";
        // Season 1 from the list is dropped because no episode key names it. Seasons exist only
        // for keys of the episodes object.
        QTest::addRow("key without a known season gets a made-up one with the series picture")
            << QByteArray(R"({"seasons":[{"season_number":1,"name":"S1","cover":"c1"}],
                              "episodes":{"3":[{"id":"31","title":"T","info":{"movie_image":"p"}}]}})")
            << "3|Season 3|http://img/lost.jpg"
            << "31|T|p";
        // A missing title becomes "Lost-" plus episode_num (4, or "8" given as text). An empty
        // title with no number gives "Lost-". Info {} leaves the icon empty. Episode 7 has null
        // info and a season "9" that is not in the list, so it falls back to the series icon.
        QTest::addRow("untitled episode is named after the series and its number")
            << QByteArray(R"({"seasons":[],"episodes":{"1":[{"id":"5","episode_num":4,"info":{}},
                                                             {"id":"6","title":"","info":{}},
                                                             {"id":"7","title":null,"episode_num":"8","info":null,"season":"9"}]}})")
            << "1|Season 1|http://img/lost.jpg"
            << "5|Lost-4| 6|Lost-| 7|Lost-8|http://img/lost.jpg";
        // Without an object info, the season cover is looked up by the episode's season as text.
        // "1" and [] both find "season-cover". The number 1 finds nothing and falls back to the
        // series icon.
        QTest::addRow("without info the cover of the season given as text")
            << QByteArray(R"({"seasons":[{"season_number":"1","name":"S1","cover":"season-cover"}],
                              "episodes":{"1":[{"id":"1","title":"text","season":"1"},
                                               {"id":"2","title":"number","season":1},
                                               {"id":"3","title":"empty info list","season":"1","info":[]}]}})")
            << "1|S1|season-cover"
            << "1|text|season-cover 2|number|http://img/lost.jpg 3|empty info list|season-cover";
        // Each inner list is one season, taken from its episodes' season field. The empty list
        // adds nothing. The later season-1 list takes the slot of the first one, so "3|new" comes
        // before "2|two".
        QTest::addRow("episodes as a list of per-season lists; a repeated season replaces in place")
            << QByteArray(R"({"seasons":[],
                              "episodes":[[{"id":"1","title":"old","season":1,"info":{}}],
                                          [{"id":"2","title":"two","season":2,"info":{}}],
                                          [],
                                          [{"id":"3","title":"new","season":1,"info":{}}]]})")
            << "1|Season 1|http://img/lost.jpg 2|Season 2|http://img/lost.jpg"
            << "3|new| 2|two|";
        // An empty episodes list gives no seasons at all, even though the seasons list names S1.
        QTest::addRow("no episodes at all")
            << QByteArray(R"({"seasons":[{"season_number":1,"name":"S1"}],"episodes":[]})")
            << "" << "";
    }

    void buildsSeasonsAndEpisods()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, seasons);
        QFETCH(QString, episods);
        Env env;
        prepare(env);
        // The testers watch both list models through the load and fail on any inconsistent row or
        // reset signal.
        QAbstractItemModelTester seasonTester(env.episods().seasonsModel());
        QAbstractItemModelTester episodTester(env.episods().episodsModel());
        load(env, lost(), details(json.constData()));
        const EpisodsState &s = env.episods().state();
        QCOMPARE(env.episods().statusName(), QStringLiteral("EpisodsProcessStatus.LOADED"));
        QCOMPARE(describeSeasons(s.seasons), seasons);
        QCOMPARE(describeEpisods(s.episods), episods);
        // Every episode takes the series' id, whatever its own JSON holds.
        for (const auto &e : s.episods)
            QCOMPARE(e->seriesId, QStringLiteral("77"));
        // The episode list model has to mirror the state's list row for row.
        QCOMPARE(env.episods().episodsModel()->rowCount(), int(s.episods.size()));
    }

    void malformedDetailsFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Each row must fail: no seasons list, seasons as an object, a non-text movie_image, or an
        // episodes key that is not a number.
        QTest::addRow("no seasons list (an M3U series sent to an Xtream playlist)") << QByteArray("{}");
        QTest::addRow("seasons not a list") << QByteArray(R"({"seasons":{},"episodes":{}})");
        QTest::addRow("episode with a number as title picture")
            << QByteArray(R"({"seasons":[],"episodes":{"1":[{"id":"1","title":"t","info":{"movie_image":5}}]}})");
        QTest::addRow("season key that is no number")
            << QByteArray(R"({"seasons":[],"episodes":{"x":[{"id":"1","title":"t","info":{}}]}})");
    }

    void malformedDetailsFail()
    {
        QFETCH(QByteArray, json);
        Env env;
        prepare(env);
        // A good one-episode load comes first, so the failing load must also clear the previous
        // result rather than keep it.
        load(env, lost(), details(R"({"seasons":[],"episodes":{"1":[{"id":"1","title":"t"}]}})"));
        QCOMPARE(env.episods().state().episods.size(), 1);
        // The log is attached after the first load, so it records only the failing load's two
        // statuses.
        StatusLog log(env.episods());
        load(env, lost(), details(json.constData()));
        QCOMPARE(log.statuses, QStringList({"EpisodsProcessStatus.LOADING", "EpisodsProcessStatus.FAILED"}));
        QVERIFY(env.episods().state().seasons.isEmpty());
        QVERIFY(env.episods().state().episods.isEmpty());
    }

    void marksFromStore()
    {
        Env env;
        prepare(env);
        auto &storage = env.storage();
        // Favourite and watched marks are comma-separated "series-episode" keys. "12-1" belongs to
        // another series, so episode 1 stays unliked even though "77-1" is not in the favourites.
        storage.saveStringData(QStringLiteral("favorite-episods"), QStringLiteral("77-2,12-1"));
        storage.saveStringData(QStringLiteral("watched-episods"), QStringLiteral("77-1"));
        // Progress keys are "series:episode-fraction". Episode 2 appears twice, with 0.25 and
        // 0.75.
        storage.saveStringData(QStringLiteral("continue-watch-episods"),
                               QStringLiteral("77:2-0.25,77:1-0.90,77:2-0.75"));
        // Episode 1's id is the number 1, yet it still matches "77-1" and "77:1".
        load(env, lost(), details(R"({"seasons":[],"episodes":{"1":[{"id":1,"title":"a"},{"id":"2","title":"b"},{"id":"3","title":"c"}]}})"));
        const EpisodList &e = env.episods().state().episods;
        QCOMPARE(e.size(), 3);
        QCOMPARE(e[0]->liked, false);
        QCOMPARE(e[0]->watched, true);
        QCOMPARE(e[0]->progress, 0.90);
        QCOMPARE(e[1]->liked, true);
        QCOMPARE(e[1]->watched, false);
        QCOMPARE(e[1]->progress, 0.25); // the first entry of the episode wins
        // No progress entry leaves 0.0.
        QCOMPARE(e[2]->progress, 0.0);
    }

    void m3uSeriesKeepsItsOwnRecords()
    {
        Env env;
        prepare(env);
        // Switched after prepare, so this load takes the series' own seasons and episodes and
        // ignores the empty details map.
        openPlaylist().setIsM3uPlaylist(true);
        ContentPtr series = lost();
        series->seasons = SeasonList{SeasonModel::fromJson(QVariantMap{{"name", "Season 1"}, {"season_number", "1"}})};
        series->episodes = EpisodList{EpisodModel::fromJson(QVariantMap{{"id", "0"}, {"series_id", "77"}, {"title", "Lost S01 E01"}}),
                                      EpisodModel::fromJson(QVariantMap{{"id", "1"}, {"series_id", "77"}, {"title", "Lost S01 E02"}})};
        load(env, series, QVariantMap());
        QCOMPARE(env.episods().statusName(), QStringLiteral("EpisodsProcessStatus.LOADED"));
        // The state holds lists equal to the series' lists. The watched mark below shows that the
        // records are the same objects.
        QCOMPARE(env.episods().state().seasons, *series->seasons);
        QCOMPARE(env.episods().state().episods, *series->episodes);

        // Marks change the very records the content state's series holds.
        env.episods().watched(QStringLiteral("77-1"));
        env.settle();
        // Episode id "1" is at index 1 of the series' list, so the mark set through the state is
        // visible on the series record.
        QVERIFY(series->episodes->at(1)->watched);
    }

    void selection()
    {
        Env env;
        prepare(env);
        // Two seasons with one episode each. Season indices are 0 and 1, and the episode of season
        // 2 has id "2".
        load(env, lost(), details(R"({"seasons":[],"episodes":{"1":[{"id":"1","title":"a"}],"2":[{"id":"2","title":"b","season":"2"}]}})"));
        StatusLog log(env.episods());

        // Index 3 exceeds the two episodes but is still stored.
        env.episods().selectEpisod(false, 3);
        env.settle();
        // Repeating the same episode selection emits SELECTED_EPISOD again, unlike a repeated
        // season selection.
        env.episods().selectEpisod(false, 3);
        env.settle();
        QCOMPARE(log.statuses, QStringList({"EpisodsProcessStatus.SELECTED_EPISOD", "EpisodsProcessStatus.SELECTED_EPISOD"}));
        QCOMPARE(env.episods().selectedEpisodIndex(), 3);

        log.statuses.clear();
        env.episods().selectEpisod(true, 1);
        env.settle();
        // The transitional SELECTED_EPISOD equals the current state and is dropped.
        QCOMPARE(log.statuses, QStringList({"EpisodsProcessStatus.SELECTED_SEASON"}));
        // Choosing a season clears the episode selection to -1.
        QCOMPARE(env.episods().selectedSeasonIndex(), 1);
        QCOMPARE(env.episods().selectedEpisodIndex(), -1);

        log.statuses.clear();
        env.episods().selectEpisod(true, 1); // already selected
        env.settle();
        QVERIFY(log.statuses.isEmpty());

        // The season screen's list of one season.
        QAbstractItemModelTester tester(env.episods().seasonEpisodsModel());
        // Showing season index 1 fills the season-screen model with its one episode, id "2".
        env.episods().showSeason(1);
        QCOMPARE(env.episods().seasonEpisodsModel()->rowCount(), 1);
        QCOMPARE(env.episods().seasonEpisod(0).value("itemId").toString(), QStringLiteral("2"));
        // An index past the last season leaves the model empty.
        env.episods().showSeason(5);
        QCOMPARE(env.episods().seasonEpisodsModel()->rowCount(), 0);
    }

    void firstEpisodeMarksTheSeries()
    {
        Env env;
        prepare(env);
        load(env, lost(), details(R"({"seasons":[],"episodes":{"1":[{"id":"1","title":"a"},{"id":"2","title":"b"}]}})"));
        auto &storage = env.storage();
        StatusLog content(env.content());

        // The first watched episode of a series also records the series: "watched-series" gains
        // "77" and the content state gets one WATCH.
        env.episods().watched(QStringLiteral("77-1"));
        env.settle();
        QCOMPARE(storage.getStringData(QStringLiteral("watched-series")), QStringLiteral("77"));
        QCOMPARE(storage.getStringData(QStringLiteral("watched-episods")), QStringLiteral("77-1"));
        QCOMPARE(content.statuses.count(QStringLiteral("ContentProcessStatus.WATCH")), 1);
        QVERIFY(env.episods().state().episods[0]->watched);
        QCOMPARE(env.episods().statusName(), QStringLiteral("EpisodsProcessStatus.WATCHED"));

        // A second episode of the same series must not send another WATCH.
        env.episods().watched(QStringLiteral("77-2"));
        env.settle();
        QCOMPARE(content.statuses.count(QStringLiteral("ContentProcessStatus.WATCH")), 1);
        // New keys are put in front: "77-2" before "77-1".
        QCOMPARE(storage.getStringData(QStringLiteral("watched-episods")), QStringLiteral("77-2,77-1"));

        // Favourites: liking marks the series once; unliking never removes it.
        env.episods().liked(QStringLiteral("77-1"), true);
        env.settle();
        QCOMPARE(storage.getStringData(QStringLiteral("favorite-series")), QStringLiteral("77"));
        // Unliking removes "77-1" from the episode favourites, but "77" stays in
        // "favorite-series".
        env.episods().liked(QStringLiteral("77-1"), false);
        env.settle();
        env.episods().liked(QStringLiteral("77-2"), true);
        env.settle();
        QCOMPARE(storage.getStringData(QStringLiteral("favorite-series")), QStringLiteral("77"));
        // After like 1, unlike 1, like 2, only "77-2" is left. The series was liked only once, so
        // there is one LIKE.
        QCOMPARE(storage.getStringData(QStringLiteral("favorite-episods")), QStringLiteral("77-2"));
        QCOMPARE(env.episods().state().episods[0]->liked, false);
        QCOMPARE(env.episods().state().episods[1]->liked, true);
        QCOMPARE(content.statuses.count(QStringLiteral("ContentProcessStatus.LIKE")), 1);

        // An episode that is not listed: stored, and the state stays at WATCH.
        env.episods().watched(QStringLiteral("77-99"));
        env.settle();
        // Episode 99 is not in the list, so no record changes and the status is WATCH rather than
        // WATCHED. The key is stored anyway, in front.
        QCOMPARE(env.episods().statusName(), QStringLiteral("EpisodsProcessStatus.WATCH"));
        QVERIFY(storage.getStringData(QStringLiteral("watched-episods")).startsWith(QStringLiteral("77-99,")));
    }

    void resumePosition()
    {
        Env env;
        prepare(env);
        load(env, lost(), details(R"({"seasons":[],"episodes":{"1":[{"id":"1","title":"a"},{"id":"2","title":"b"}]}})"));
        // The progress key uses the "series:episode" form. Id "2" is the second record.
        env.episods().addToContinueEpisods(QStringLiteral("77:2"), 0.456);
        env.settle();
        QCOMPARE(env.episods().state().episods[1]->progress, 0.456);
        QCOMPARE(env.episods().statusName(), QStringLiteral("EpisodsProcessStatus.WATCHED"));
        // The record keeps 0.456, while the store keeps two decimals, 0.46.
        QCOMPARE(env.storage().getStringData(QStringLiteral("continue-watch-episods")), QStringLiteral("77:2-0.46"));
    }

    // Requests overlap: a slow watch and a quick search both keep their fields.
    void overlappingRequestsKeepEachOthersFields()
    {
        Env env;
        prepare(env);
        load(env, lost(), details(R"({"seasons":[],"episodes":{"1":[{"id":"1","title":"a"}]}})"));
        // No settle between these three calls, so they are all pending at once. After the settle,
        // each one's field must survive the others.
        env.episods().selectEpisod(false, 0);
        env.episods().searchTitle(QStringLiteral("pilot"));
        env.episods().watched(QStringLiteral("77-1"));
        env.settle();
        QCOMPARE(env.episods().searchText(), QStringLiteral("pilot"));
        QCOMPARE(env.episods().selectedEpisodIndex(), 0);
        QVERIFY(env.episods().state().episods[0]->watched);

        // Clearing returns to INIT and empties the episodes and the search text.
        env.episods().clear();
        env.settle();
        QCOMPARE(env.episods().statusName(), QStringLiteral("EpisodsProcessStatus.INIT"));
        QVERIFY(env.episods().state().episods.isEmpty());
        QCOMPARE(env.episods().searchText(), QString());
        // A cleared series keeps no marks: the next one opens on its first
        // season with no episode marked.
        QCOMPARE(env.episods().selectedEpisodIndex(), -1);
        QCOMPARE(env.episods().selectedSeasonIndex(), 0);
    }

    // A new series never inherits the marks of the one before, even without
    // a clear in between (a past-the-end mark would point nowhere).
    void loadResetsTheMarks()
    {
        Env env;
        prepare(env);
        // Season 2 holds two episodes, so season 1 and episode 1 are valid selections for this
        // load.
        load(env, lost(), details(R"({"seasons":[],"episodes":{"1":[{"id":"1"}],"2":[{"id":"2"},{"id":"3"}]}})"));
        env.episods().selectEpisod(true, 1);
        env.episods().selectEpisod(false, 1);
        env.settle();
        QCOMPARE(env.episods().selectedSeasonIndex(), 1);
        QCOMPARE(env.episods().selectedEpisodIndex(), 1);
        // The new series has one season and one episode. Season 1 and episode 1 would point past
        // the end, so the load resets to season 0, no episode, and shown season 0.
        load(env, lost(), details(R"({"seasons":[],"episodes":{"1":[{"id":"9"}]}})"));
        QCOMPARE(env.episods().selectedSeasonIndex(), 0);
        QCOMPARE(env.episods().selectedEpisodIndex(), -1);
        QCOMPARE(env.episods().shownSeasonIndex(), 0);
    }
};

QTEST_GUILESS_MAIN(TestEpisodsState)
#include "tst_episods_state.moc"
