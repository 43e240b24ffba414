// The playlist record and list state, the language choice of the device
// service's answer, and the choice of the playlist to open.

#include <QJsonArray>
#include <QJsonDocument>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "blocs/playlist/opening_flow.h"
#include "repositories/util/util_repository.h"
#include "shared/navigation/navigator.h"
#include "support/devserver.h"
#include "state_env.h"

using namespace statetest;

namespace {

// Invalid JSON or a non-object yields an empty QJsonObject.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Named "P" plus the id. The default URL is never fetched; tests that open a playlist pass the dev
// server's address instead.
PlayListModelPtr playlist(const QString &id, const QString &url = QStringLiteral("http://h/x.m3u"))
{
    return PlayListModel::fromJson(QVariantMap{{"id", id}, {"name", "P" + id}, {"url", url}});
}

} // namespace

class TestPlaylistState : public QObject {
    Q_OBJECT

    testsupport::DevServer m_server;

private slots:
    // One local server serves the whole class. Tests that open a playlist build their URLs from
    // its base address.
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.errorString())); }

    void record_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("isProtected");
        // A numeric id becomes the text "12". is_protected is true for 1 or "1".
        QTest::addRow("numbers") << QByteArray(R"({"id":12,"name":"A","url":"u","is_protected":1})") << "12" << "A" << true;
        QTest::addRow("texts") << QByteArray(R"({"id":"x","name":"B","url":"u","is_protected":"1"})") << "x" << "B" << true;
        // An empty or missing name becomes "Unknown".
        QTest::addRow("empty name") << QByteArray(R"({"id":1,"name":"","url":"u","is_protected":"0"})") << "1" << "Unknown" << false;
        QTest::addRow("no name, flag 0") << QByteArray(R"({"id":1,"url":"u","is_protected":0})") << "1" << "Unknown" << false;
        QTest::addRow("no flag") << QByteArray(R"({"id":1,"name":"C","url":"u"})") << "1" << "C" << false;
        // JSON true is not read as 1, so the playlist is not protected.
        QTest::addRow("flag true is not 1") << QByteArray(R"({"id":1,"name":"C","url":"u","is_protected":true})") << "1" << "C" << false;
    }

    void record()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(bool, isProtected);
        const auto p = PlayListModel::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(p->id, id);
        QCOMPARE(p->title, title);
        QCOMPARE(p->isProtected, isProtected);
        QCOMPARE(p->url, QStringLiteral("u"));
    }

    void recordWithoutTextUrlIsRefused()
    {
        // A missing url is refused with PlayListModelError.
        QVERIFY_THROWS_EXCEPTION(PlayListModelError, PlayListModel::fromJson(object(R"({"id":1,"name":"A"})")));
        // A url that is a number is refused too, even though the name is missing only here.
        QVERIFY_THROWS_EXCEPTION(PlayListModelError, PlayListModel::fromJson(object(R"({"id":1,"url":5})")));
    }

    void listUpdatesAndSelection()
    {
        Env env;
        auto &bloc = env.playlists();
        QAbstractItemModelTester tester(bloc.playlistsModel());
        StatusLog log(bloc);
        const PlayListList first{playlist("1"), playlist("2")};
        // The same list object sent twice yields a single UPDATED.
        bloc.updatePlayList(first);
        env.settle();
        bloc.updatePlayList(first); // the very same list: nothing new
        env.settle();
        QCOMPARE(log.statuses, QStringList({"UPDATED"}));

        // Equal content, new records: a new list.
        bloc.updatePlayList(PlayListList{playlist("1"), playlist("2")});
        env.settle();
        // Equal content in new records counts as a change, so a second status is logged.
        QCOMPARE(log.statuses.size(), 2);

        // Already opened by the sender: only the selection is recorded.
        bloc.selectPlayList(env.context.get(), QStringLiteral("2"), true);
        env.settle();
        QCOMPARE(bloc.statusName(), QStringLiteral("SELECTED"));
        QCOMPARE(bloc.selectedPlaylistId(), QStringLiteral("2"));
        // With the last argument true, no data store is opened for the playlist.
        QVERIFY(!env.storage().hasDataStorage());
        // Row 1 holds playlist "2". Its Qt::UserRole + 5 value becomes true after the selection.
        QVERIFY(bloc.playlistsModel()->data(bloc.playlistsModel()->index(1), Qt::UserRole + 5).toBool());
        QCOMPARE(bloc.state().toString(), QStringLiteral("state is {PlayListProcessStatus.SELECTED} |||| {2}"));

        bloc.selectPlayList(env.context.get(), QStringLiteral("2"), true);
        env.settle();
        // Selecting the already selected playlist again still logs a third status.
        QCOMPARE(log.statuses.size(), 3);
    }

    // A selection that opens its playlist waits; a list update sent meanwhile
    // is published first, and the final state holds both.
    void selectionAndUpdateOverlap()
    {
        Env env;
        auto &bloc = env.playlists();
        const QString url = m_server.baseUrl() + QStringLiteral("/lists/demo.m3u");
        bloc.updatePlayList(PlayListList{playlist("1", url), playlist("2", url)});
        env.settle();
        // With false, the selection opens the playlist by downloading it from the dev server. The
        // update below is sent before that finishes.
        bloc.selectPlayList(env.context.get(), QStringLiteral("2"), false);
        // The shorter list keeps only the record of playlist "2", taken from the current state.
        const PlayListList shorter{bloc.state().playlistsOrEmpty().at(1)};
        bloc.updatePlayList(shorter);
        env.settle();
        QCOMPARE(bloc.statusName(), QStringLiteral("SELECTED"));
        QCOMPARE(bloc.selectedPlaylistId(), QStringLiteral("2"));
        QCOMPARE(bloc.state().playlistsOrEmpty(), shorter);
        // The opened playlist's store is named after its id.
        QCOMPARE(env.storage().currentPlaylistStoreName(), QStringLiteral("2"));
    }

    void languageChoice_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("languages");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("live"); // the word table's text for "live"
        // The French table comes first, so the English choice comes from the code, not from the
        // position.
        const QByteArray frEn = R"([{"code":"fr","name":"Français","words":{"live":"Direct"}},
                                    {"code":"en","name":"English","words":{"live":"Live TV"}}])";
        // A remembered "de" that the answer lacks falls back to "en".
        QTest::addRow("remembered code missing: English") << "de" << frEn << "en" << "Live TV";
        QTest::addRow("nothing remembered: English") << "" << frEn << "en" << "Live TV";
        QTest::addRow("remembered code kept") << "fr" << QByteArray(R"([{"code":"fr","name":"Français","words":{"live":"Direct"}}])") << "fr" << "Direct";
        QTest::addRow("neither remembered nor English: the first one")
            << "de" << QByteArray(R"([{"code":"es","words":{"live":"En vivo"}},{"code":"fr","words":{"live":"Direct"}}])") << "es" << "En vivo";
        // With an empty list the code still becomes "en", but the words keep their earlier "Old".
        QTest::addRow("empty list: English, words unchanged") << "fr" << QByteArray("[]") << "en" << "Old";
    }

    void languageChoice()
    {
        QFETCH(QString, stored);
        QFETCH(QByteArray, languages);
        QFETCH(QString, chosen);
        QFETCH(QString, live);
        Env env;
        // Preset words show whether the answer replaced the table.
        LanguageStrings::setData({{QStringLiteral("live"), QStringLiteral("Old")}});
        if (!stored.isEmpty())
            env.storage().saveCoreData(QStringLiteral("language-code"), stored);
        const QJsonObject data{{QStringLiteral("languages"), QJsonDocument::fromJson(languages).array()}};
        // waitFor runs the coroutine to completion, so the answer is fully handled before the
        // checks.
        QCoro::waitFor(env.context->read<OpeningFlow>().loadData(data));
        QCOMPARE(appValues().selectedLanguageCode(), chosen);
        QCOMPARE(env.storage().getCoreData(QStringLiteral("language-code")), chosen);
        QCOMPARE(UtilRepository::getText(QStringLiteral("live"), QStringLiteral("Live")), live);
        // The full languages list is kept in the core list data, one entry per language.
        QCOMPARE(env.storage().getCoreListData().size(), QJsonDocument::fromJson(languages).array().size());
        // The answer has no "urls", so no playlist list is sent and the playlists stay at INIT.
        QCOMPARE(env.playlists().statusName(), QStringLiteral("INIT")); // no "urls": no list
    }

    void answerWithoutLanguagesChangesNothing()
    {
        Env env;
        const QVariantList kept{QVariantMap{{"code", "fr"}, {"words", QVariantMap{{"live", "Direct"}}}}};
        env.storage().saveCoreListData(kept);
        env.storage().saveCoreData(QStringLiteral("language-code"), QStringLiteral("fr"));
        appValues().setSelectedLanguageCode(QStringLiteral("fr"));
        LanguageStrings::setData({{QStringLiteral("live"), QStringLiteral("Direct")}});
        // The answer carries only a device key, so the stored list, the code and the words must
        // all stay as they were.
        QCoro::waitFor(env.context->read<OpeningFlow>().loadData(object(R"({"device_key":"1"})")));
        QCOMPARE(env.storage().getCoreListData(), kept);
        QCOMPARE(appValues().selectedLanguageCode(), QStringLiteral("fr"));
        QCOMPARE(UtilRepository::getText(QStringLiteral("live"), QStringLiteral("Live")), QStringLiteral("Direct"));
    }

    void malformedPlaylistEntryIsSkipped()
    {
        Env env;
        // Starting on SplashScreen makes the later move to HomeScreen observable.
        Navigator::instance().replaceAll(QStringLiteral("SplashScreen"));
        const QString url = m_server.baseUrl() + QStringLiteral("/lists/demo.m3u");
        // The first entry has no url, which PlayListModel refuses. Only the second entry should
        // survive.
        QJsonArray urls{QJsonObject{{"id", 1}, {"name", "no address"}},
                        QJsonObject{{"id", 2}, {"name", "ok"}, {"url", url}}};
        // A 10 ms delay before going home lets the navigation happen within the settle.
        OpeningFlow::setHomeDelayMs(10);
        QCoro::waitFor(env.context->read<OpeningFlow>().loadData(QJsonObject{{"urls", urls}}));
        env.settle();
        QCOMPARE(env.playlists().state().playlistsOrEmpty().size(), 1);
        // The single remaining playlist, "2", is selected and opened.
        QCOMPARE(env.playlists().selectedPlaylistId(), QStringLiteral("2"));
        QCOMPARE(Navigator::instance().currentScreen(), QStringLiteral("HomeScreen"));
    }

    void whichPlaylistOpens_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("recent");
        QTest::addColumn<QString>("opened");
        // The given id wins over the remembered one. Without it, the remembered id is used.
        // Without either, or when the id is not in the list, the first playlist opens.
        QTest::addRow("given id") << "b" << "c" << "b";
        QTest::addRow("remembered one") << "" << "c" << "c";
        QTest::addRow("fresh installation: the first") << "" << "" << "a";
        QTest::addRow("remembered one no longer exists: the first") << "" << "gone" << "a";
        QTest::addRow("unknown given id: the first") << "zz" << "" << "a";
    }

    void whichPlaylistOpens()
    {
        QFETCH(QString, given);
        QFETCH(QString, recent);
        QFETCH(QString, opened);
        Env env;
        if (!recent.isEmpty())
            env.storage().saveCoreData(QStringLiteral("recent-playlist-id"), recent);
        const QString url = m_server.baseUrl() + QStringLiteral("/lists/demo.m3u");
        // Only "c" asks for m3u8 output in its address, which the format check below relies on.
        env.playlists().updatePlayList(PlayListList{playlist("a", url), playlist("b", url),
                                                    playlist("c", url + QStringLiteral("?output=m3u8"))});
        env.settle();
        // The false argument means no navigation, so the playlist bloc gets no selection and stays
        // UPDATED.
        QCoro::waitFor(env.context->read<OpeningFlow>().select(given, false));
        env.settle();
        QCOMPARE(env.storage().getCoreData(QStringLiteral("recent-playlist-id")), opened);
        QCOMPARE(env.storage().currentPlaylistStoreName(), opened);
        // A plain list: the provider login fails and the address is loaded as M3U.
        QVERIFY(openPlaylist().isM3uPlaylist());
        // The live stream format comes from the address: m3u8 for "c", ts for the others.
        QCOMPARE(openPlaylist().liveStreamFormat(), QString::fromLatin1(opened == "c" ? "m3u8" : "ts"));
        QCOMPARE(env.content().statusName(), QStringLiteral("ContentProcessStatus.LOADED"));
        QVERIFY(!env.content().state().channels.isEmpty());
        QCOMPARE(env.playlists().statusName(), QStringLiteral("UPDATED")); // no navigation: no selection sent
    }

    void selectWithoutPlaylistsFails()
    {
        Env env;
        bool refused = false;
        // Opening with no playlists throws std::runtime_error from inside the coroutine. The
        // lambda catches it, so waitFor returns and the flag records the refusal.
        auto attempt = [&]() -> QCoro::Task<> {
            try {
                QCoro::Task<> opening = env.context->read<OpeningFlow>().select(QString(), true);
                co_await opening;
            } catch (const std::runtime_error &) {
                refused = true;
            }
        };
        QCoro::waitFor(attempt());
        QVERIFY(refused);
        // The refused opening must not leave a data store open.
        QVERIFY(!env.storage().hasDataStorage());
    }
};

QTEST_GUILESS_MAIN(TestPlaylistState)
#include "tst_playlist_state.moc"
