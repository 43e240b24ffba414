// HTTP options of an M3U entry (user agent, referrer, headers) reach the
// engine: a stream that refuses requests without them plays with them.

#include <QCoroTask>
#include <QQuickView>
#include <QTest>

#include "player/mpv_player.h"
#include "player/player_qml.h"
#include "player/video_view.h"
#include "player_test_env.h"
#include "repositories/content/m3u/m3u_parser.h"
#include "repositories/net/http_client.h"
#include "support/devserver.h"
#include "support/test_support.h"

// Each case opens the guarded channel's stream carrying only some of its HTTP options, and checks
// whether it plays.
class TestStreamOptions : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<playertest::Services> m_services;
    testsupport::DevServer m_server;
    // The channel found by title in the parsed guarded list; every case copies its options from
    // here.
    ChannelPtr m_guarded;

private slots:
    void initTestCase()
    {
        registerPlayerQmlTypes();
        // Without the devserver binary there is no guarded stream to ask for, so the whole test is
        // skipped rather than failed.
        if (!QFile::exists(testsupport::devserverPath()))
            QSKIP("the devserver is not built");
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        HttpClient http;
        // The list comes over HTTP and goes through the player's own M3U parser, so the options
        // tried are exactly the ones parsing yields.
        const QByteArray list = QCoro::waitFor(http.get(m_server.url(QStringLiteral("/lists/guarded.m3u"))));
        const Catalogue c = parseM3uText(QByteArrayView(list), {}, VirtualTitles::forM3u());
        for (const ChannelPtr &channel : c.channels)
            if (channel->title == QLatin1String("Guarded Channel"))
                m_guarded = channel;
        // Fails when no channel has that title, or when its entry yielded no stream options at
        // all.
        QVERIFY(m_guarded && m_guarded->streamOptions);
    }

    // Fresh services for each case, dropped again in cleanup, so nothing carries over from one row
    // to the next.
    void init() { m_services = std::make_unique<playertest::Services>(); }
    void cleanup() { m_services.reset(); }

    void guardedStreamPlaysOnlyWithItsOptions_data()
    {
        QTest::addColumn<bool>("userAgent");
        QTest::addColumn<bool>("referrer");
        QTest::addColumn<bool>("headers");
        QTest::addColumn<bool>("plays");
        QTest::addRow("none") << false << false << false << false;
        QTest::addRow("user agent alone") << true << false << false << false;
        QTest::addRow("all but the header") << true << true << false << false;
        QTest::addRow("all the list asks for") << true << true << true << true;
    }
    void guardedStreamPlaysOnlyWithItsOptions()
    {
        QFETCH(bool, userAgent);
        QFETCH(bool, referrer);
        QFETCH(bool, headers);
        QFETCH(bool, plays);
        // Only the flagged fields are copied; the others stay as a default StreamOptions has them.
        StreamOptions options;
        if (userAgent)
            options.userAgent = m_guarded->streamOptions->userAgent;
        if (referrer)
            options.referrer = m_guarded->streamOptions->referrer;
        if (headers)
            options.headers = m_guarded->streamOptions->headers;

        MpvPlayer player;
        // The player renders into a VideoView of a shown window, and frames are only counted once
        // that window is exposed, hence the wait before opening.
        QQuickView view;
        view.resize(320, 180);
        auto *video = new VideoView(view.contentItem());
        video->setSize(QSizeF(320, 180));
        video->setPlayer(&player);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // open() yields whether the stream opened, and that must match the row's expectation.
        QCOMPARE(QCoro::waitFor(player.open({m_guarded->m3uUrl}, 0, options)), plays);
        if (plays)
            QTRY_VERIFY_WITH_TIMEOUT(player.framesRendered() > 0, 15000);

        // The options belonged to that opening only: the next one goes without.
        if (plays)
            QVERIFY(!QCoro::waitFor(player.open({m_guarded->m3uUrl}, 0)));
    }
};

QTEST_MAIN(TestStreamOptions)
#include "tst_stream_options.moc"
