// The playlist screens: the form's address rules (credentials through the
// address reader, the form an address opens in, validation) and, in the real
// window against the real device service, a device without playlists getting
// one, editing it, deleting it, failures, and screens that close only
// themselves however late an answer or a wait ends.

#include <QCoroTask>
#include <QUrlQuery>

#include "blocs/playlist/playlist_bloc.h"
#include "blocs/bloc_context.h"
#include "blocs/playlist/opening_flow.h"
#include "shared/utils/app_values.h"
#include "support/devserver.h"
#include "repositories/content/m3u/guide_sources.h"
#include "layout_check.h"
#include "ui_fixture.h"
#include "views/playlist/edit_playlist_controller.h"
#include "views/playlist/playlist_screen_controller.h"

namespace {

template <typename T>
T *controllerOf(QQuickItem *screen)
{
    return screen ? qvariant_cast<T *>(screen->property("controller")) : nullptr;
}

QStringList screens()
{
    return Navigator::instance().screens();
}

} // namespace

class TestPlaylistScreens : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Without --demo: a device the service has not seen has no playlist.
    testsupport::DevServer m_server;
    int m_device = 0;

    // A device the service has not seen, started as the program starts: with
    // no playlist it lands on the playlist screen over the home screen.
    void startNewDevice(const QString &baseUrl)
    {
        appValues().setServiceBaseUrl(baseUrl);
        appValues().setDeviceId(QStringLiteral("playlist-screens-%1").arg(++m_device));
        QCoro::waitFor(MyApp::instance()->context().read<OpeningFlow>().load());
    }
    PlayListBloc &bloc() { return MyApp::instance()->context().read<PlayListBloc>(); }
    QString lastId() { return bloc().state().playlistsOrEmpty().last()->id; }
    QString m3uUrl() const { return m_server.m3uPlaylistUrl(); }

    // Adds a playlist through the edit screen opened from the add tile; its
    // id once the list shows it ("" when that failed).
    QString addThroughScreen(uitest::Window &w, const QString &name, const QString &url,
                             const QString &guides = {})
    {
        const qsizetype before = bloc().state().playlistsOrEmpty().size();
        w.click(w.find(QStringLiteral("addPlaylistTile")));
        if (!QTest::qWaitFor([] { return Navigator::instance().currentScreen() == "EditPlaylistScreen"; }))
            return {};
        auto *form = controllerOf<EditPlaylistController>(w.currentScreen());
        if (!form || !form->isNew())
            return {};
        w.click(w.find(QStringLiteral("nameInput")));
        w.type(name);
        if (form->property("name").toString() != name)
            return {};
        form->setProperty("address", url);
        if (!guides.isEmpty()) {
            w.click(w.find(QStringLiteral("guideInput")));
            w.type(guides);
        }
        w.click(w.find(QStringLiteral("saveButton")));
        const bool shown = QTest::qWaitFor([&] {
            return screens() == QStringList({"HomeScreen", "PlaylistScreen"})
                && bloc().state().playlistsOrEmpty().size() == before + 1;
        }, 15000);
        return shown ? lastId() : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        uitest::setUpProcess(m_dir);
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    }

    // Credentials reach the provider whole: the address the form builds is
    // read back by the program's own address reader into the same values.
    void credentialsSurviveTheAddress_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expectedQuery"); // "" = not checked
        QTest::addRow("ordinary ones are unchanged") << "demo" << "s3cret_-.~" << "username=demo&password=s3cret_-.~";
        QTest::addRow("ampersand and hash") << "me&you" << "p#ss&x" << "username=me%26you&password=p%23ss%26x";
        QTest::addRow("plus, equals and space") << "a+b" << "x=1 2+3" << "username=a%2Bb&password=x%3D1%202%2B3";
        QTest::addRow("slash, question mark, percent") << "u/v" << "50%?" << "";
        QTest::addRow("non-Latin") << "usuário" << "пароль" << "";
    }
    void credentialsSurviveTheAddress()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, expectedQuery);
        const QString server = QStringLiteral("http://panel.example:8080");
        const QString url = EditPlaylistController::xtreamUrl(server, user, password);
        if (!expectedQuery.isEmpty())
            QCOMPARE(url, server + QStringLiteral("/get.php?") + expectedQuery);

        getIt<PlaylistRepository>().setOpenPlaylistAddress(url);
        QCOMPARE(openPlaylist().serverUrl(), server);
        QCOMPARE(openPlaylist().username(), user);
        QCOMPARE(openPlaylist().password(), password);
        // ... and the login address carries them whole.
        const QUrlQuery api(QUrl(openPlaylist().apiBaseUrl()));
        QCOMPARE(api.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded), user);
        QCOMPARE(api.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded), password);

        const auto parts = EditPlaylistController::splitXtream(url);
        QVERIFY(parts);
        QCOMPARE(parts->server, server);
        QCOMPARE(parts->username, user);
        QCOMPARE(parts->password, password);
    }

    // A playlist opens in the form its address was made with, and saving it
    // unchanged sends the same address and type.
    void editOpensInTheFormOfItsAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("m3u");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addRow("Xtream Codes with output")
            << "http://p.tv:8080/get.php?username=ann&password=pw&type=m3u_plus&output=m3u8" << false
            << "http://p.tv:8080" << "ann" << "pw";
        QTest::addRow("encoded credentials")
            << "http://p.tv/get.php?username=a%26b&password=c%2Bd" << false << "http://p.tv" << "a&b" << "c+d";
        QTest::addRow("trailing slash kept") << "http://p.tv//get.php?username=a&password=b" << false
                                             << "http://p.tv/" << "a" << "b";
        QTest::addRow("plain list") << "http://lists.example/tv.m3u" << true << "http://lists.example/tv.m3u" << "" << "";
        QTest::addRow("credentials outside get.php stay a list")
            << "http://p.tv/playlist.m3u?username=a&password=b" << true
            << "http://p.tv/playlist.m3u?username=a&password=b" << "" << "";
        QTest::addRow("user name only") << "http://p.tv/get.php?username=a" << true
                                        << "http://p.tv/get.php?username=a" << "" << "";
    }
    void editOpensInTheFormOfItsAddress()
    {
        QFETCH(QString, url);
        QFETCH(bool, m3u);
        QFETCH(QString, address);
        QFETCH(QString, user);
        QFETCH(QString, password);
        EditPlaylistController form;
        form.setPlaylist({{"playlistId", "7"}, {"title", "Mine"}, {"url", url}, {"isProtected", false}});
        QVERIFY(!form.isNew());
        QCOMPARE(form.m3uMode(), m3u);
        QCOMPARE(form.property("name").toString(), QStringLiteral("Mine"));
        QCOMPARE(form.property("address").toString(), address);
        QCOMPARE(form.property("username").toString(), user);
        QCOMPARE(form.property("password").toString(), password);
        QCOMPARE(form.playlistUrl(), url);
        QCOMPARE(form.playlistType(), m3u ? QStringLiteral("general") : QStringLiteral("xc"));
    }

    void validation_data()
    {
        QTest::addColumn<bool>("m3u");
        QTest::addColumn<QStringList>("inputs"); // name, address, user, password
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QString>("url");        // sent; "" = nothing sent
        QTest::addRow("M3U complete, credentials ignored") << true << QStringList{"n", "http://a/x.m3u", "", ""}
                                                           << QStringList{} << "http://a/x.m3u";
        QTest::addRow("M3U without name") << true << QStringList{"", "http://a", "u", "p"}
                                          << QStringList{"name"} << "";
        QTest::addRow("Xtream without password") << false << QStringList{"n", "http://a", "u", ""}
                                                 << QStringList{"password"} << "";
        QTest::addRow("Xtream empty") << false << QStringList{"", " ", "", ""}
                                      << QStringList{"name", "address", "username", "password"} << "";
        QTest::addRow("Xtream complete, nothing added") << false << QStringList{"n", "http://a:80/", "u", "p"}
                                                        << QStringList{} << "http://a:80//get.php?username=u&password=p";
    }
    void validation()
    {
        QFETCH(bool, m3u);
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, marked);
        QFETCH(QString, url);
        EditPlaylistController form;
        form.setContext(nullptr);
        form.setM3uMode(m3u);
        const QStringList names{"name", "address", "username", "password"};
        for (int i = 0; i < names.size(); ++i)
            form.setProperty(qPrintable(names.at(i)), inputs.at(i));
        for (const QString &name : names)
            QVERIFY(!form.isInvalid(name)); // nothing marked before the first save
        QCOMPARE(form.playlistUrl(), url.isEmpty() ? form.playlistUrl() : url);
        QSignalSpy saved(&form, &EditPlaylistController::saved);
        QCOMPARE(form.save(), url.isEmpty() ? false : true);
        QStringList markedNow;
        for (const QString &name : names)
            if (form.isInvalid(name))
                markedNow << name;
        QCOMPARE(markedNow, marked);
        if (!url.isEmpty()) {
            // No service reached: a failure, the screen stays.
            QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, 15000);
            QCOMPARE(saved.first().first().toBool(), false);
        }
        QCOMPARE(DialogHost::instance().progressing(), false);
    }

    // Guide addresses added to an M3U playlist are kept by the player for
    // that playlist and shown again when it is edited; one that is not an
    // http(s) address is marked and nothing is sent.
    void guideAddressesAreKeptPerPlaylist()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        startNewDevice(m_server.baseUrl());
        QTRY_COMPARE(screens(), QStringList({"HomeScreen", "PlaylistScreen"}));
        DialogHost::instance().closeDialog();
        const QString id = addThroughScreen(w, QStringLiteral("Guides"), m3uUrl(),
                                            QStringLiteral("http://g.example/a.xml https://g.example/b.xml.gz"));
        QVERIFY(!id.isEmpty());
        const QStringList kept{QStringLiteral("http://g.example/a.xml"), QStringLiteral("https://g.example/b.xml.gz")};
        QCOMPARE(GuideSources::read(getIt<StorageRepository>(), m3uUrl()), kept);

        QTRY_VERIFY(w.find("playlistTile_" + id));
        w.click(w.find("playlistTile_" + id));
        QTRY_VERIFY(w.find("editButton"));
        w.click(w.find("editButton"));
        QTRY_COMPARE(Navigator::instance().currentScreen(), QStringLiteral("EditPlaylistScreen"));
        auto *form = controllerOf<EditPlaylistController>(w.currentScreen());
        QCOMPARE(form->property("guideUrls").toString(), kept.join(QLatin1Char(' ')));
        form->setProperty("guideUrls", QStringLiteral("http://g.example/a.xml ftp://g.example/c.xml"));
        QVERIFY(!form->save());
        QVERIFY(form->property("guideUrlsInvalid").toBool());
        QVERIFY(w.find("guideInput")->property("invalid").toBool());
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screens(), QStringList({"HomeScreen", "PlaylistScreen"}));
        QCOMPARE(GuideSources::read(getIt<StorageRepository>(), m3uUrl()), kept);
    }

    // The device without playlists: the screen says what to do; a playlist is
    // added, connected, edited as Xtream Codes (and stays so) and deleted.
    void emptyDeviceAddEditDelete()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        startNewDevice(m_server.baseUrl());
        QTRY_COMPARE(screens(), QStringList({"HomeScreen", "PlaylistScreen"}));
        DialogHost::instance().closeDialog(); // the start-up notice
        QVERIFY(w.find("emptyDeviceText")->isVisible());
        QVERIFY(w.find("addPlaylistTile"));
        QVERIFY(!w.find("macCopy")->property("text").toString().isEmpty());

        QSignalSpy toasts(&DialogHost::instance(), &DialogHost::toastRequested);
        const QString id = addThroughScreen(w, QStringLiteral("Demo list"), m3uUrl());
        QVERIFY(!id.isEmpty());
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("Success to add playlist"));
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = w.find("playlistTile_" + id)));
        QVERIFY(!w.find("emptyDeviceText")->isVisible());
        // The first playlist of a device is opened and marked.
        QTRY_COMPARE_WITH_TIMEOUT(tile->property("connected").toBool(), true, 15000);

        // Edit it into an Xtream Codes account with a password that needs encoding.
        w.click(tile);
        QTRY_VERIFY(w.find("editButton"));
        w.click(w.find("editButton"));
        QTRY_COMPARE(Navigator::instance().currentScreen(), QStringLiteral("EditPlaylistScreen"));
        auto *form = controllerOf<EditPlaylistController>(w.currentScreen());
        QVERIFY(form->m3uMode());
        w.click(w.find("xtreamTab"));
        QVERIFY(!form->m3uMode());
        form->setProperty("address", m_server.baseUrl());
        form->setProperty("username", "demo");
        form->setProperty("password", "de&mo#1");
        // An account takes added guides as a list does, and its form still fits.
        QVERIFY(w.find("guideInput")->isVisible());
        form->setProperty("guideUrls", QStringLiteral("http://g.example/xc.xml"));
        VERIFY_LAYOUT(w.window, "Xtream Codes form");
        QSignalSpy saved(form, &EditPlaylistController::saved);
        w.click(w.find("saveButton"));
        QVERIFY(saved.wait(15000));
        QCOMPARE(saved.first().first().toBool(), true);
        QTRY_COMPARE(screens(), QStringList({"HomeScreen", "PlaylistScreen"}));
        QTRY_COMPARE(bloc().playlist(id).value("url").toString(),
                     m_server.baseUrl() + "/get.php?username=demo&password=de%26mo%231");
        QCOMPARE(GuideSources::read(getIt<StorageRepository>(), bloc().playlist(id).value("url").toString()),
                 QStringList{QStringLiteral("http://g.example/xc.xml")});

        // Opened again, it is in the Xtream Codes form with the password whole.
        w.click(w.find("playlistTile_" + id));
        QTRY_VERIFY(w.find("editButton"));
        w.click(w.find("editButton"));
        QTRY_COMPARE(Navigator::instance().currentScreen(), QStringLiteral("EditPlaylistScreen"));
        form = controllerOf<EditPlaylistController>(w.currentScreen());
        QVERIFY(!form->m3uMode());
        QCOMPARE(form->property("password").toString(), QStringLiteral("de&mo#1"));
        w.key(Qt::Key_Escape); // leaves without saving
        QTRY_COMPARE(screens(), QStringList({"HomeScreen", "PlaylistScreen"}));

        // Delete: asked first, then gone from the grid.
        toasts.clear();
        w.click(w.find("playlistTile_" + id));
        QTRY_VERIFY(w.find("deleteButton"));
        w.click(w.find("deleteButton"));
        QTRY_VERIFY(w.find("yesButton"));
        w.click(w.find("yesButton"));
        QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 1, 15000);
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("Success to delete playlist"));
        QTRY_VERIFY(!w.find("playlistTile_" + id));
        QVERIFY(w.find("emptyDeviceText")->isVisible());
        QTRY_COMPARE(DialogHost::instance().progressing(), false);
    }

    // A protected playlist shows no address and cannot be edited.
    void protectedPlaylist()
    {
        auto record = std::make_shared<PlayListModel>();
        record->id = QStringLiteral("p1");
        record->url = QStringLiteral("http://p.tv/get.php?username=a&password=b");
        record->title = QStringLiteral("Provider's");
        record->isProtected = true;
        uitest::Window w(QStringLiteral("HomeScreen"));
        bloc().updatePlayList({record});
        Navigator::instance().push(QStringLiteral("PlaylistScreen"));
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = w.find("playlistTile_p1")));
        QCOMPARE(uitest::findItem(tile, "tileAddress")->property("text").toString(), QStringLiteral("Protected"));
        QSignalSpy toasts(&DialogHost::instance(), &DialogHost::toastRequested);
        w.click(tile);
        QTRY_VERIFY(w.find("editButton"));
        w.click(w.find("editButton"));
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("Disabled to edit playlist"));
        QCOMPARE(screens(), QStringList({"HomeScreen", "PlaylistScreen"}));
    }

    // Failure answers: the notices say so, the edit screen stays, the list is kept.
    void serviceFailures()
    {
        testsupport::DevServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        uitest::Window w(QStringLiteral("HomeScreen"));
        startNewDevice(server.baseUrl());
        QTRY_COMPARE(screens(), QStringList({"HomeScreen", "PlaylistScreen"}));
        DialogHost::instance().closeDialog();
        const QString id = addThroughScreen(w, QStringLiteral("Kept"), m3uUrl());
        QVERIFY(!id.isEmpty());
        const PlayListList before = bloc().state().playlistsOrEmpty();

        QSignalSpy toasts(&DialogHost::instance(), &DialogHost::toastRequested);
        // An edit the service refuses (a playlist it does not know).
        Navigator::instance().push(QStringLiteral("EditPlaylistScreen"),
                                   {{"playlist", QVariantMap{{"playlistId", "987654"}, {"title", "Ghost"},
                                                              {"url", m3uUrl()}}}});
        QTRY_COMPARE(Navigator::instance().currentScreen(), QStringLiteral("EditPlaylistScreen"));
        auto *form = controllerOf<EditPlaylistController>(w.currentScreen());
        QSignalSpy saved(form, &EditPlaylistController::saved);
        w.click(w.find("saveButton"));
        QVERIFY(saved.wait(15000));
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("Failed to edit  playlist"));
        QCOMPARE(Navigator::instance().currentScreen(), QStringLiteral("EditPlaylistScreen"));
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screens(), QStringList({"HomeScreen", "PlaylistScreen"}));

        // A delete while the service is down.
        server.stop();
        w.click(w.find("playlistTile_" + id));
        QTRY_VERIFY(w.find("deleteButton"));
        w.click(w.find("deleteButton"));
        QTRY_VERIFY(w.find("yesButton"));
        w.click(w.find("yesButton"));
        QTRY_COMPARE_WITH_TIMEOUT(toasts.last().first().toString(), QStringLiteral("Failed to delete  playlist"), 15000);
        QCOMPARE(bloc().state().playlistsOrEmpty(), before);
        QVERIFY(w.find("playlistTile_" + id));
        QTRY_COMPARE(DialogHost::instance().progressing(), false);
    }

    // The wait after Connect and a late save answer belong to their screens:
    // once the user has left, nothing else is closed for them.
    void screensCloseOnlyThemselves()
    {
        uitest::Window w(QStringLiteral("HomeScreen"));
        startNewDevice(m_server.baseUrl());
        QTRY_COMPARE(screens(), QStringList({"HomeScreen", "PlaylistScreen"}));
        DialogHost::instance().closeDialog();
        QVERIFY(!addThroughScreen(w, QStringLiteral("First"), m3uUrl()).isEmpty());
        QVERIFY(!addThroughScreen(w, QStringLiteral("Second"), m3uUrl()).isEmpty());
        const PlayListList lists = bloc().state().playlistsOrEmpty();
        QTRY_COMPARE_WITH_TIMEOUT(bloc().selectedPlaylistId(), lists.first()->id, 15000);
        auto *screen = controllerOf<PlaylistScreenController>(w.currentScreen());
        QCOMPARE(screen->playlistCount(), 2);

        // Connect on the connected playlist: closed at once, no spinner.
        screen->connectPlaylist(lists.first()->id);
        QCOMPARE(screens(), QStringList{"HomeScreen"});

        // Connect on the other: spinner, and the screen closes once the
        // playlist is open, long before a wait it no longer needs.
        int key = Navigator::instance().push(QStringLiteral("PlaylistScreen"));
        QTRY_VERIFY((screen = controllerOf<PlaylistScreenController>(w.currentScreen())));
        screen->setConnectWaitMs(10 * 60 * 1000);
        QString openWhenClosed;
        connect(screen, &PlaylistScreenController::closeRequested, this,
                [&] { openWhenClosed = bloc().selectedPlaylistId(); });
        screen->connectPlaylist(lists.last()->id);
        QVERIFY(screen->busy());
        QVERIFY(w.find("connectSpinner")->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(screens(), QStringList{"HomeScreen"}, 15000);
        QVERIFY(!Navigator::instance().isOpen(key));
        QCOMPARE(openWhenClosed, lists.last()->id);

        // A playlist that takes longer than the wait: the screen closes when it ends.
        key = Navigator::instance().push(QStringLiteral("PlaylistScreen"));
        QTRY_VERIFY((screen = controllerOf<PlaylistScreenController>(w.currentScreen())));
        screen->setConnectWaitMs(1);
        openWhenClosed = QStringLiteral("unset");
        connect(screen, &PlaylistScreenController::closeRequested, this,
                [&] { openWhenClosed = bloc().selectedPlaylistId(); });
        screen->connectPlaylist(lists.first()->id);
        QTRY_COMPARE(screens(), QStringList{"HomeScreen"});
        QCOMPARE(openWhenClosed, lists.last()->id); // closed before the opening ended
        QTRY_COMPARE_WITH_TIMEOUT(bloc().selectedPlaylistId(), lists.first()->id, 15000);

        // Connect, then the user leaves before the wait ends: the wait goes with
        // the screen, and the screen opened next stays.
        Navigator::instance().push(QStringLiteral("PlaylistScreen"));
        QTRY_VERIFY((screen = controllerOf<PlaylistScreenController>(w.currentScreen())));
        const QPointer<PlaylistScreenController> left(screen);
        screen->connectPlaylist(lists.last()->id);
        QVERIFY(screen->busy());
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(screens(), QStringList{"HomeScreen"});
        Navigator::instance().push(QStringLiteral("SettingScreen"));
        QTRY_VERIFY(!left); // its wait is gone with it
        QTRY_COMPARE_WITH_TIMEOUT(bloc().selectedPlaylistId(), lists.last()->id, 15000);
        QCOMPARE(screens(), QStringList({"HomeScreen", "SettingScreen"}));
        Navigator::instance().pop();

        // A save answered after its edit screen was closed closes nothing.
        Navigator::instance().push(QStringLiteral("PlaylistScreen"));
        key = Navigator::instance().push(QStringLiteral("EditPlaylistScreen"));
        QTRY_COMPARE(Navigator::instance().currentScreen(), QStringLiteral("EditPlaylistScreen"));
        auto *form = controllerOf<EditPlaylistController>(w.currentScreen());
        form->setProperty("name", "Late");
        form->setProperty("address", m3uUrl());
        QSignalSpy toasts(&DialogHost::instance(), &DialogHost::toastRequested);
        QVERIFY(form->save());
        QVERIFY(Navigator::instance().close(key)); // before the answer can arrive
        QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 1, 15000);
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("Success to add playlist"));
        QCOMPARE(screens(), QStringList({"HomeScreen", "PlaylistScreen"}));
        QTRY_COMPARE(DialogHost::instance().progressing(), false);
        QTRY_COMPARE(bloc().state().playlistsOrEmpty().size(), 3);

        // One edit screen per tile: a second Edit on the same tile opens nothing.
        screen = controllerOf<PlaylistScreenController>(w.currentScreen());
        screen->editPlaylist(lists.first()->id);
        screen->editPlaylist(lists.first()->id);
        QCOMPARE(screens(), QStringList({"HomeScreen", "PlaylistScreen", "EditPlaylistScreen"}));
    }
};

QTEST_MAIN(TestPlaylistScreens)
#include "tst_playlist_screens.moc"
