// The start flow end to end over real HTTP against the local device service
// and provider panel, and the playlist add / edit / delete flows.

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/types.h>

#include "blocs/user/user_bloc.h"
#include "repositories/net/http_client.h"
#include "blocs/playlist/opening_flow.h"
#include "repositories/storage/key_value_store.h"
#include "repositories/util/util_repository.h"
#include "shared/navigation/dialog_host.h"
#include "shared/navigation/navigator.h"
#include "support/devserver.h"
#include "state_env.h"

using namespace statetest;

namespace {

int listSize(HttpClient &http, const QUrl &url)
{
    const QJsonDocument doc = QCoro::waitFor(http.getJson(url));
    return int(doc.array().size());
}

// Size of a category list as the content state shows it: the virtual
// categories come in front of a non-empty list.
int withVirtual(int n)
{
    return n > 0 ? n + 3 : 0;
}

// The process id of the devserver that keeps its data in `dataDir`.
pid_t devserverPid(const QString &dataDir)
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs)) {
        bool ok = false;
        const pid_t pid = entry.toInt(&ok);
        if (!ok)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (!args.isEmpty() && args.first().endsWith("vantiro-devserver")
            && args.contains(dataDir.toUtf8()))
            return pid;
    }
    return 0;
}

QStringList ids(const PlayListList &list)
{
    QStringList out;
    for (const auto &p : list)
        out << p->id;
    return out;
}

} // namespace

class TestStartFlow : public QObject {
    Q_OBJECT

private:
    testsupport::DevServer m_demo{{QStringLiteral("--demo")}};
    testsupport::DevServer m_plain;
    int m_device = 0;
    QTemporaryDir *m_killedData = nullptr;
    QString m_killedDataDir;

    // A device id the service has not seen, with characters outside Latin-1.
    QString newDeviceId() { return QStringLiteral("état-設備-%1").arg(++m_device); }

    QString m3uUrl() const { return m_plain.baseUrl() + QStringLiteral("/lists/demo.m3u"); }

    // Adds `count` M3U playlists to a device without any; the first one is
    // selected and opened by the add itself.
    QStringList addPlaylists(Env &env, int count)
    {
        auto &flow = env.context->read<OpeningFlow>();
        QStringList added;
        for (int i = 0; i < count; ++i) {
            const bool ok = QCoro::waitFor(flow.editPlaylist(
                QString(), QStringLiteral("List %1").arg(i), m3uUrl(), QStringLiteral("general")));
            if (!ok)
                return {};
            env.settle();
            added << env.playlists().state().playlistsOrEmpty().last()->id;
        }
        return added;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_demo.start(), qPrintable(m_demo.errorString()));
        QVERIFY2(m_plain.start(), qPrintable(m_plain.errorString()));
    }

    // Identity -> device service -> languages, words and playlists -> the
    // remembered (here: first) playlist opened -> login -> catalogue -> home.
    void startFlowOpensFirstPlaylistAndShowsHome()
    {
        Env env;
        appValues().setServiceBaseUrl(m_demo.baseUrl());
        QVERIFY(QCoro::waitFor(getIt<UtilRepository>().getDeviceId()));
        QVERIFY(!appValues().deviceId().isEmpty());
        auto &navigator = Navigator::instance();
        navigator.replaceAll(QStringLiteral("SplashScreen"));

        auto &flow = env.context->read<OpeningFlow>();
        OpeningFlow::setHomeDelayMs(300);
        QSignalSpy screens(&navigator, &Navigator::replacedAll);
        flow.load(); // not awaited, as the splash screen does

        QTRY_COMPARE_WITH_TIMEOUT(env.content().statusName(), QStringLiteral("ContentProcessStatus.LOADED"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(navigator.currentScreen(), QStringLiteral("HomeScreen"), 10000);
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(screens.count(), 1);

        // Device address and key, kept for the next start.
        QVERIFY(QRegularExpression(QStringLiteral("^([0-9A-F]{2}:){5}[0-9A-F]{2}$"))
                    .match(appValues().macAddress())
                    .hasMatch());
        QCOMPARE(appValues().deviceKey().size(), 6);
        QCOMPARE(env.storage().getCoreData(QStringLiteral("mac-address")), appValues().macAddress());

        // Languages and the word table of the chosen one.
        QCOMPARE(env.storage().getCoreListData().size(), 3);
        QCOMPARE(env.storage().getCoreData(QStringLiteral("language-code")), QStringLiteral("en"));
        QCOMPARE(appValues().selectedLanguageCode(), QStringLiteral("en"));
        QVERIFY(!LanguageStrings::data().isEmpty());

        // Playlists: the service's two, the first opened and remembered.
        const PlayListState &lists = env.playlists().state();
        QCOMPARE(playListProcessStatusName(lists.status), QStringLiteral("SELECTED"));
        QCOMPARE(lists.playlistsOrEmpty().size(), 2);
        const QString first = lists.playlistsOrEmpty().first()->id;
        QCOMPARE(lists.selectedPlaylistId.value_or(QString()), first);
        QCOMPARE(env.storage().getCoreData(QStringLiteral("recent-playlist-id")), first);
        QCOMPARE(env.storage().currentPlaylistStoreName(), first);

        // Login: an Xtream account with an expiry date.
        QVERIFY(!openPlaylist().isM3uPlaylist());
        QCOMPARE(openPlaylist().username(), testsupport::DevServer::username());
        QTRY_VERIFY(!env.context->read<UserBloc>().expireAt().isEmpty());

        // The catalogue has what the panel lists.
        HttpClient http;
        const QString api = m_demo.baseUrl() + QStringLiteral("/player_api.php?username=demo&password=demo&action=");
        const ContentState &c = env.content().state();
        QCOMPARE(c.movieCategories.size(), withVirtual(listSize(http, QUrl(api + "get_vod_categories"))));
        QCOMPARE(c.seriesCategories.size(), withVirtual(listSize(http, QUrl(api + "get_series_categories"))));
        QCOMPARE(c.channelCategories.size(), withVirtual(listSize(http, QUrl(api + "get_live_categories"))));
        QCOMPARE(c.movies.size(), listSize(http, QUrl(api + "get_vod_streams")));
        QCOMPARE(c.series.size(), listSize(http, QUrl(api + "get_series")));
        QCOMPARE(c.channels.size(), listSize(http, QUrl(api + "get_live_streams")));
        QVERIFY(c.movies.size() > 0 && c.channels.size() > 0);
        QCOMPARE(env.content().moviesModel()->rowCount(), int(c.movies.size()));

        // Add: a second device playlist does not change the selection.
        const QList<PlayListModelPtr> before = lists.playlistsOrEmpty();
        QVERIFY(QCoro::waitFor(flow.editPlaylist(QString(),
                                                 QStringLiteral("Mine"), m3uUrl(),
                                                 QStringLiteral("general"))));
        env.settle();
        PlayListList now = env.playlists().state().playlistsOrEmpty();
        QCOMPARE(now.size(), 3);
        QCOMPARE(now.first(), before.first()); // the same records, not copies
        QCOMPARE(now.last()->title, QStringLiteral("Mine"));
        QCOMPARE(env.playlists().selectedPlaylistId(), first);
        const QString mine = now.last()->id;

        // Edit: the entry is replaced in place.
        QVERIFY(QCoro::waitFor(flow.editPlaylist(mine,
                                                 QStringLiteral("Renamed"), m3uUrl(),
                                                 QStringLiteral("general"))));
        env.settle();
        now = env.playlists().state().playlistsOrEmpty();
        QCOMPARE(ids(now), ids(before) << mine);
        QCOMPARE(now.last()->title, QStringLiteral("Renamed"));

        // Edit of a playlist the device does not have: refused, list unchanged.
        QVERIFY(!QCoro::waitFor(flow.editPlaylist(QStringLiteral("987654"),
                                                  QStringLiteral("Ghost"), m3uUrl(),
                                                  QStringLiteral("general"))));
        env.settle();
        QCOMPARE(env.playlists().state().playlistsOrEmpty(), now);
        QCOMPARE(env.playlists().playlistsModel()->rowCount(), 3);
    }

    void deleteSelectsNeighbour_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("deleted");
        // Position (in the list before the deletion) of the playlist selected
        // afterwards; -1: nothing is left and the catalogue is emptied.
        QTest::addColumn<int>("expected");
        QTest::addRow("selected in the middle selects the one before") << 3 << 1 << 1 << 0;
        QTest::addRow("selected first selects the second") << 3 << 0 << 0 << 1;
        QTest::addRow("selected last selects the one before") << 3 << 2 << 2 << 1;
        QTest::addRow("another one leaves the selection") << 3 << 0 << 2 << 0;
        QTest::addRow("the only one empties the catalogue") << 1 << 0 << 0 << -1;
    }

    void deleteSelectsNeighbour()
    {
        QFETCH(int, count);
        QFETCH(int, selected);
        QFETCH(int, deleted);
        QFETCH(int, expected);

        Env env;
        appValues().setServiceBaseUrl(m_plain.baseUrl());
        appValues().setDeviceId(newDeviceId());
        auto &flow = env.context->read<OpeningFlow>();
        auto &navigator = Navigator::instance();
        navigator.replaceAll(QStringLiteral("SplashScreen"));
        QSignalSpy alerts(&DialogHost::instance(), &DialogHost::alertRequested);
        QCoro::waitFor(flow.load()); // a new device: no playlists
        // Nothing to open: the playlist screen over the home screen, with a notice.
        QTRY_COMPARE(navigator.screens(),
                     QStringList({QStringLiteral("HomeScreen"), QStringLiteral("PlaylistScreen")}));
        QCOMPARE(alerts.count(), 1);
        env.settle();
        QVERIFY(!appValues().macAddress().isEmpty());
        QCOMPARE(env.playlists().statusName(), QStringLiteral("UPDATED"));
        QVERIFY(env.playlists().state().playlists.has_value());

        const QStringList added = addPlaylists(env, count);
        QCOMPARE(added.size(), count);
        // Adding the first playlist selected and opened it; later adds did not.
        QTRY_COMPARE_WITH_TIMEOUT(env.playlists().selectedPlaylistId(), added.first(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(env.content().statusName(), QStringLiteral("ContentProcessStatus.LOADED"), 15000);
        QVERIFY(openPlaylist().isM3uPlaylist());
        QVERIFY(!env.content().state().channels.isEmpty());

        if (selected != 0) {
            env.playlists().selectPlayList(env.context.get(), added.at(selected), false);
            QTRY_COMPARE_WITH_TIMEOUT(env.playlists().selectedPlaylistId(), added.at(selected), 15000);
        }
        env.settle();

        QSignalSpy spy(&env.playlists(), &BlocBase::stateChanged);
        QVERIFY(QCoro::waitFor(flow.deletePlaylist(added.at(deleted))));
        env.settle();

        QStringList left = added;
        left.removeAt(deleted);
        QCOMPARE(ids(env.playlists().state().playlistsOrEmpty()), left);
        if (expected >= 0) {
            QTRY_COMPARE_WITH_TIMEOUT(env.playlists().selectedPlaylistId(), added.at(expected), 15000);
            QCOMPARE(env.playlists().statusName(),
                     QString::fromLatin1(expected == selected ? "UPDATED" : "SELECTED"));
        } else {
            QCOMPARE(env.content().statusName(), QStringLiteral("ContentProcessStatus.INIT"));
            QVERIFY(env.content().state().channels.isEmpty());
            QVERIFY(env.content().state().movies.isEmpty());
        }
        // The device service no longer has it: a second delete is refused
        // and changes nothing.
        const PlayListList kept = env.playlists().state().playlistsOrEmpty();
        QVERIFY(!QCoro::waitFor(flow.deletePlaylist(added.at(deleted))));
        env.settle();
        QCOMPARE(env.playlists().state().playlistsOrEmpty(), kept);
    }

    // The device service dies while the start-up request is under way: the
    // player keeps everything it had stored, stays on the splash screen and
    // reports nothing.
    void serviceKilledMidRequest()
    {
        testsupport::DevServer doomed;
        QVERIFY2(doomed.start(), qPrintable(doomed.errorString()));
        m_killedData = new QTemporaryDir;
        m_killedDataDir = m_killedData->path();
        const QString dataPath = m_killedDataDir;
        {
            Env env(dataPath);
            auto &storage = env.storage();
            storage.saveCoreData(QStringLiteral("language-code"), QStringLiteral("fr"));
            storage.saveCoreData(QStringLiteral("mac-address"), QStringLiteral("02:AA:BB:CC:DD:EE"));
            storage.saveCoreData(QStringLiteral("recent-playlist-id"), QStringLiteral("7"));
            storage.saveCoreListData({QVariantMap{{"code", "fr"}, {"name", "Français"},
                                                  {"words", QVariantMap{{"live", "Direct"}}}}});
            QCoro::waitFor(storage.initDataStroage(QStringLiteral("7")));
            storage.saveStringData(QStringLiteral("favorite-movies"), QStringLiteral("5,9"));
        }

        Env env(dataPath);
        appValues().setServiceBaseUrl(doomed.baseUrl());
        QVERIFY(QCoro::waitFor(getIt<UtilRepository>().getDeviceId()));
        QCOMPARE(appValues().macAddress(), QStringLiteral("02:AA:BB:CC:DD:EE"));
        auto &navigator = Navigator::instance();
        navigator.replaceAll(QStringLiteral("SplashScreen"));
        QSignalSpy stack(&navigator, &Navigator::stackChanged);
        QSignalSpy toasts(&DialogHost::instance(), &DialogHost::toastRequested);
        QSignalSpy alerts(&DialogHost::instance(), &DialogHost::alertRequested);

        // Frozen, the server takes the connection but never answers; then it dies.
        const pid_t pid = devserverPid(doomed.dataDir());
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        auto &flow = env.context->read<OpeningFlow>();
        bool finished = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await flow.load();
            finished = true;
        };
        auto task = run();
        QTest::qWait(300);
        QVERIFY(!finished);
        doomed.kill();
        QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
        env.settle();

        QCOMPARE(navigator.currentScreen(), QStringLiteral("SplashScreen"));
        QCOMPARE(stack.count(), 0);
        QCOMPARE(toasts.count() + alerts.count(), 0);
        QCOMPARE(env.playlists().statusName(), QStringLiteral("INIT"));
        QVERIFY(!env.playlists().state().playlists.has_value());
        QCOMPARE(env.content().statusName(), QStringLiteral("ContentProcessStatus.INIT"));
        QCOMPARE(appValues().macAddress(), QStringLiteral("02:AA:BB:CC:DD:EE"));
        QVERIFY(appValues().deviceKey().isEmpty());

    }

    void serviceKilledMidRequestKeepsStoredData()
    {
        // Runs after serviceKilledMidRequest wrote, froze and killed: the
        // stores reopened from disk hold what they held before.
        QVERIFY(!m_killedDataDir.isEmpty());
        Env env(m_killedDataDir);
        auto &storage = env.storage();
        QCOMPARE(storage.getCoreData(QStringLiteral("language-code")), QStringLiteral("fr"));
        QCOMPARE(storage.getCoreData(QStringLiteral("mac-address")), QStringLiteral("02:AA:BB:CC:DD:EE"));
        QCOMPARE(storage.getCoreData(QStringLiteral("recent-playlist-id")), QStringLiteral("7"));
        QCOMPARE(storage.getCoreListData().size(), 1);
        QCoro::waitFor(storage.initDataStroage(QStringLiteral("7")));
        QCOMPARE(storage.getStringData(QStringLiteral("favorite-movies")), QStringLiteral("5,9"));
    }

    // A returning user whose device answer and catalogue are kept goes on
    // while the device service and the provider are away: home, the cached
    // catalogue, the account kept as an Xtream account and said to be
    // unreachable; the playlist state is offline until the service is back.
    void offlineWithKeptAnswerThenBack()
    {
        testsupport::DevServer service{{QStringLiteral("--demo")}};
        QVERIFY2(service.start(), qPrintable(service.errorString()));
        QTemporaryDir data;
        auto &navigator = Navigator::instance();
        qsizetype movies = 0;
        {
            Env env(data.path());
            appValues().setServiceBaseUrl(service.baseUrl());
            QVERIFY(QCoro::waitFor(getIt<UtilRepository>().getDeviceId()));
            OpeningFlow::setHomeDelayMs(100);
            navigator.replaceAll(QStringLiteral("SplashScreen"));
            QCOMPARE(QCoro::waitFor(env.context->read<OpeningFlow>().load()),
                     ServiceOutcome::ok);
            QTRY_COMPARE_WITH_TIMEOUT(env.content().statusName(),
                                      QStringLiteral("ContentProcessStatus.LOADED"), 30000);
            movies = env.content().state().movies.size();
            QVERIFY(movies > 0);
        }
        service.stop();

        Env env(data.path());
        appValues().setServiceBaseUrl(service.baseUrl());
        QVERIFY(QCoro::waitFor(getIt<UtilRepository>().getDeviceId()));
        OpeningFlow::setHomeDelayMs(100);
        OpeningFlow::setReconnectDelayMs(200);
        navigator.replaceAll(QStringLiteral("SplashScreen"));
        QSignalSpy toasts(&DialogHost::instance(), &DialogHost::toastRequested);
        QCOMPARE(QCoro::waitFor(env.context->read<OpeningFlow>().load()), ServiceOutcome::offline);
        QCOMPARE(navigator.currentScreen(), QStringLiteral("HomeScreen"));
        QVERIFY(env.playlists().offline());
        QCOMPARE(env.playlists().state().playlistsOrEmpty().size(), 2);
        QVERIFY(!appValues().deviceKey().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(env.content().statusName(),
                                  QStringLiteral("ContentProcessStatus.LOADED"), 30000);
        QCOMPARE(env.content().state().movies.size(), movies);
        QVERIFY(!openPlaylist().isM3uPlaylist());
        auto &user = env.context->read<UserBloc>();
        QTRY_VERIFY(user.state().problem == AccountProblem::unreachable);
        QVERIFY(!toasts.isEmpty());
        QCOMPARE(toasts.last().first().toString(), UserBloc::textOf(AccountProblem::unreachable));

        // The service is back: the device is online again without a restart.
        QVERIFY2(service.start(), qPrintable(service.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(!env.playlists().offline(), 30000);
        QCOMPARE(env.playlists().state().playlistsOrEmpty().size(), 2);
    }

    // A playlist store that cannot be read is set aside; the catalogue is
    // fetched again and the home screen comes as usual.
    void damagedPlaylistStoreIsSetAside()
    {
        QTemporaryDir data;
        auto &navigator = Navigator::instance();
        QString playlistId;
        {
            Env env(data.path());
            appValues().setServiceBaseUrl(m_demo.baseUrl());
            QVERIFY(QCoro::waitFor(getIt<UtilRepository>().getDeviceId()));
            OpeningFlow::setHomeDelayMs(100);
            QCOMPARE(QCoro::waitFor(env.context->read<OpeningFlow>().load()),
                     ServiceOutcome::ok);
            QTRY_COMPARE_WITH_TIMEOUT(env.content().statusName(),
                                      QStringLiteral("ContentProcessStatus.LOADED"), 30000);
            playlistId = env.playlists().selectedPlaylistId();
        }
        const QString file = QDir(data.path()).filePath(KeyValueStore::fileNameFor(playlistId));
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(8192, '\x5a'));
        }

        Env env(data.path());
        appValues().setServiceBaseUrl(m_demo.baseUrl());
        QVERIFY(QCoro::waitFor(getIt<UtilRepository>().getDeviceId()));
        OpeningFlow::setHomeDelayMs(100);
        navigator.replaceAll(QStringLiteral("SplashScreen"));
        QSignalSpy toasts(&DialogHost::instance(), &DialogHost::toastRequested);
        QCOMPARE(QCoro::waitFor(env.context->read<OpeningFlow>().load()),
                 ServiceOutcome::ok);
        QCOMPARE(navigator.currentScreen(), QStringLiteral("HomeScreen"));
        QTRY_COMPARE_WITH_TIMEOUT(env.content().statusName(),
                                  QStringLiteral("ContentProcessStatus.LOADED"), 30000);
        QVERIFY(!env.content().state().movies.isEmpty());
        const QStringList aside = QDir(data.path()).entryList(
            {KeyValueStore::fileNameFor(playlistId) + QStringLiteral(".broken-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QVERIFY(!toasts.isEmpty());
    }

    void cleanupTestCase() { delete m_killedData; }
};

QTEST_GUILESS_MAIN(TestStartFlow)
#include "tst_start_flow.moc"
