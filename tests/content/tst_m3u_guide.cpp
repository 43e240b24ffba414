// The programme guide of M3U playlists: XMLTV documents read plain or
// compressed, matched to the list's channels, loaded over HTTP after the
// catalogue, cached, and shown through the same guide path as a provider's.

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <limits>

#include "content_env.h"
#include "repositories/content/m3u_guide.h"
#include "repositories/content/m3u_parser.h"
#include "repositories/content/xmltv_guide.h"
#include "state/state_env.h"

using namespace contenttest;

namespace {

// Two channels, three programmes; times in two zones.
const QByteArray kGuide =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
    "<tv generator-info-name=\"t\">\n"
    "  <channel id=\"News.uk\"><display-name lang=\"en\">News One</display-name>"
    "<display-name>N1</display-name></channel>\n"
    "  <channel id=\"Film.fr\"><display-name>Cinéma &amp; Co</display-name></channel>\n"
    "  <programme start=\"20261215100000 +0000\" stop=\"20261215110000 +0000\" channel=\"News.uk\">"
    "<title lang=\"en\">Morning &lt;News&gt;</title><title lang=\"fr\">Matin</title>"
    "<sub-title>Part 1</sub-title><desc>The day's news.</desc><category>News</category>"
    "<episode-num system=\"xmltv_ns\">0.1.</episode-num></programme>\n"
    "  <programme start=\"20261215090000 +0000\" stop=\"20261215100000 +0000\" channel=\"News.uk\">"
    "<title>Early</title></programme>\n"
    "  <programme start=\"202612151200 +0100\" stop=\"202612151330 +0100\" channel=\"Film.fr\">"
    "<title>Film</title><desc>A film.</desc></programme>\n"
    "  <programme stop=\"20261215100000 +0000\" channel=\"News.uk\"><title>No start</title></programme>\n"
    "</tv>\n";

QString decoded(const QString &base64) { return QString::fromUtf8(QByteArray::fromBase64(base64.toLatin1())); }

QString describe(const XmltvGuide &g)
{
    QStringList out;
    for (const auto &p : g.programmes())
        out << g.channels()[std::size_t(p.channel)].id + QLatin1Char('@') + QString::number(p.start)
                   + QLatin1Char('-') + QString::number(p.stop) + QLatin1Char(' ') + g.text(p.title)
                   + QLatin1Char('/') + g.text(p.subTitle) + QLatin1Char('/') + g.text(p.description);
    return out.join(QLatin1Char(';'));
}

const QString kDescribed = QStringLiteral(
    "News.uk@1797325200-1797328800 Early//;"
    "News.uk@1797328800-1797332400 Morning <News>/Part 1/The day's news.;"
    "Film.fr@1797332400-1797337800 Film//A film.");

} // namespace

class TestM3uGuide : public QObject {
    Q_OBJECT

private slots:
    void readsGuides_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("programmes");
        QTest::addColumn<bool>("failed");
        QTest::addRow("plain") << kGuide << kDescribed << false;
        QTest::addRow("gzip") << gzipCompressed(kGuide) << kDescribed << false;
        QTest::addRow("gzip in two members") << gzipCompressed(kGuide.left(300)) + gzipCompressed(kGuide.mid(300))
                                             << kDescribed << false;
        QTest::addRow("cut short") << kGuide.left(kGuide.size() - 40) << QString() << true;
        QTest::addRow("gzip cut short") << gzipCompressed(kGuide).chopped(30) << QString() << true;
        QTest::addRow("not XML") << QByteArray("<html><body>Not found</p>") << QString() << true;
        QTest::addRow("XML but not a guide") << QByteArray("<?xml version=\"1.0\"?><rss><tv/></rss>")
                                             << QString() << true;
        QTest::addRow("empty guide") << QByteArray("<tv></tv>") << QString() << false;
        QTest::addRow("nothing") << QByteArray() << QString() << true;
        QTest::addRow("entity expansion bomb")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE tv [<!ENTITY a \"aaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                          "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
                          "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
                          "<tv><programme start=\"20261215100000\" channel=\"x\"><title>&h;&h;&h;&h;&h;&h;</title></programme></tv>")
            << QString() << true;
    }
    void readsGuides()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, programmes);
        QFETCH(bool, failed);
        QString error;
        const XmltvGuide g = XmltvGuide::parse(QByteArrayView(data), &error);
        QCOMPARE(!error.isEmpty(), failed);
        QCOMPARE(describe(g), programmes);
        if (!failed && !g.isEmpty())
            QCOMPARE(g.channels()[std::size_t(g.channelIndex(QStringLiteral("Film.fr")))].names,
                     QStringList{QStringLiteral("Cinéma & Co")});
    }

    // Large guides are read in two parts at once; the result is the one pass's
    // wherever the document is cut. Padding before or after the document
    // moves the cut over every place of it.
    void readsInTwoPartsAsInOne_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addRow("guide") << kGuide;
        const QByteArray programmes =
            "<programme start=\"20261215080000 +0000\" channel=\"A\"><title>&co; one</title></programme>\n"
            "<!-- <programme start=\"20261215090000 +0000\" channel=\"A\"><title>commented</title></programme> -->\n"
            "<programme start=\"20261215090000 +0000\" channel=\"B\"><title>B first</title>"
            "<desc><![CDATA[a <programme start=\"x\"> in text]]></desc></programme>\n"
            "<channel id=\"B\"><display-name>Bee</display-name></channel>\n"
            "<programmes start=\"20261215090000 +0000\" channel=\"A\"><title>not one</title></programmes>\n"
            "<programme start=\"20261215080000 +0000\" channel=\"A\"><title>again</title></programme>\n"
            "<programme\tstart=\"20261215100000 +0000\" channel=\"C\"><title>\xe9t\xe9</title></programme>\n";
        const QByteArray tricky = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                  "<!DOCTYPE tv [<!ENTITY co \"Cin\xe9ma\">]>\n<tv>\n"
                                  "<channel id=\"A\"><display-name>Ay</display-name></channel>\n"
                                  + programmes + programmes + "</tv>\n";
        QTest::addRow("comments, text, late channels, entities, Latin-1") << tricky;
        QTest::addRow("cut short") << tricky.chopped(60);
        QTest::addRow("a programme inside another element")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                          "<tv><channel id=\"A\"><display-name>Ay</display-name>\n"
                          "<programme start=\"20261215100000 +0000\" channel=\"A\"><title>in</title></programme>"
                          "</channel>\n" + QByteArray(programmes).replace("&co;", "x") + "</tv>\n");
    }
    void readsInTwoPartsAsInOne()
    {
        QFETCH(QByteArray, document);
        auto describeAll = [](const QByteArray &data) {
            QString error;
            const XmltvGuide g = XmltvGuide::parse(QByteArrayView(data), &error);
            QStringList out{error.isEmpty() ? QStringLiteral("read") : QStringLiteral("not read")};
            for (const auto &c : g.channels())
                out << c.id + QLatin1Char('=') + c.names.join(QLatin1Char(','));
            return out.join(QLatin1Char('|')) + QLatin1Char('|') + describe(g);
        };
        const qsizetype declaration = document.startsWith("<?xml") ? document.indexOf('\n') + 1 : 0;
        setXmltvSplitThreshold(std::numeric_limits<quint64>::max());
        const QString onePass = describeAll(document);
        QVERIFY(onePass.count(QLatin1Char('@')) > 0 || onePass.startsWith(QLatin1String("not read")));
        setXmltvSplitThreshold(0);
        for (qsizetype pad = 0; pad < document.size(); pad += 3) {
            const QByteArray comment = "<!--" + QByteArray(pad, 'x') + "-->";
            const QByteArray before = document.left(declaration) + comment + document.mid(declaration);
            const QByteArray after = document + comment + '\n';
            for (const QByteArray &padded : {before, after}) {
                QCOMPARE(describeAll(padded), onePass);
                QCOMPARE(describeAll(gzipCompressed(padded)), onePass);
            }
        }
        setXmltvSplitThreshold(quint64(8) << 20);
    }

    void matchesChannels_data()
    {
        QTest::addColumn<QString>("guideId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("matched"); // guide channel id, "" for none
        QTest::addRow("by id") << "News.uk" << "Something else" << "News.uk";
        QTest::addRow("by id, ignoring case") << "news.UK" << "" << "News.uk";
        QTest::addRow("an unknown id falls back to the name") << "nothing.here" << "Cinéma & Co" << "Film.fr";
        QTest::addRow("by any display name, ignoring case") << "" << "n1" << "News.uk";
        QTest::addRow("no match") << "" << "Other" << "";
    }
    void matchesChannels()
    {
        QFETCH(QString, guideId);
        QFETCH(QString, title);
        QFETCH(QString, matched);
        const XmltvGuide g = XmltvGuide::parse(QByteArrayView(kGuide));
        const QHash<QString, qint32> m = M3uGuide::match(g, {{QStringLiteral("7"), guideId, title}});
        QCOMPARE(m.contains(QStringLiteral("7")) ? g.channels()[std::size_t(m.value(QStringLiteral("7")))].id
                                                 : QString(),
                 matched);
    }

    // The list's header names a plain and a compressed guide; after the
    // catalogue, the guide arrives, then comes from the store.
    void loadsAfterTheCatalogueAndFromTheCache()
    {
        Server server;
        QVERIFY2(server.start(), qPrintable(server.server.errorString()));
        Services s;
        s.content.setClock([] { return QDateTime::fromSecsSinceEpoch(1797330600); }); // 10:30 UTC
        s.putSetting(StorageKeys::contentUpdatePeriod, QStringLiteral("1"));
        const QString first = server.serve(QStringLiteral("first.xml"), kGuide.left(kGuide.indexOf("  <programme start=\"202612151200")) + "</tv>\n");
        const QString second = server.serve(QStringLiteral("second.xml.gz"), gzipCompressed(kGuide));
        const QString list = server.serve(QStringLiteral("list.m3u"),
            "#EXTM3U url-tvg=\"" + first.toUtf8() + "," + second.toUtf8() + "\"\n"
            "#EXTINF:-1 tvg-id=\"NEWS.uk\",Whatever\nhttp://h/live/1.ts\n"
            "#EXTINF:-1,Cinéma & Co\nhttp://h/live/2.ts\n"
            "#EXTINF:-1,Unknown Here\nhttp://h/live/3.ts\n");
        openPlaylist().setIsM3uPlaylist(true);

        QSignalSpy loaded(&s.content.m3uGuide(), &M3uGuide::loaded);
        const Catalogue c = QCoro::waitFor(s.content.parseM3U(list));
        QCOMPARE(c.channels.size(), 3);
        QVERIFY(loaded.wait(15000));
        auto programs = [&s](const char *id) {
            const ProgramGuide g = QCoro::waitFor(s.content.getPrograms(QString::fromLatin1(id)));
            QStringList out;
            for (const auto &p : g.programs)
                out << decoded(p->title) + QLatin1Char('|') + decoded(p->description)
                           + (p == g.currentProgram ? QStringLiteral("|now") : QString());
            return out.join(QLatin1Char(';'));
        };
        const QString news = QStringLiteral("Early|;Morning <News>|Part 1\nThe day's news.|now");
        QCOMPARE(programs("0"), news);
        QCOMPARE(programs("1"), QStringLiteral("Film|A film."));
        QVERIFY(!QCoro::waitFor(s.content.getPrograms(QStringLiteral("2"))).found);
        QVERIFY(!s.get(StorageKeys::savedM3uGuide).isEmpty());

        // Within the refresh period both come from the store: the server's
        // copies may go.
        QFile::remove(server.files.path() + QStringLiteral("/first.xml"));
        QFile::remove(server.files.path() + QStringLiteral("/second.xml.gz"));
        const Catalogue again = QCoro::waitFor(s.content.parseM3U(list));
        QCOMPARE(again.channels.size(), 3);
        // (The guide was dropped when the load began.)
        QTRY_VERIFY_WITH_TIMEOUT(s.content.m3uGuide().isLoaded(), 15000);
        QCOMPARE(programs("0"), news);
        openPlaylist().clear();
    }

    // A guide that cannot be had or read leaves every channel without one.
    void brokenGuidesLeaveNoGuide_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("missing") << QByteArray();
        QTest::addRow("not XML") << QByteArray("garbage \x01\x02");
        QTest::addRow("cut short") << kGuide.left(500);
    }
    void brokenGuidesLeaveNoGuide()
    {
        QFETCH(QByteArray, body);
        Server server;
        QVERIFY2(server.start(), qPrintable(server.server.errorString()));
        Services s;
        const QString address = body.isEmpty() ? server.base() + QStringLiteral("/media/none.xml")
                                             : server.serve(QStringLiteral("g.xml"), body);
        const Catalogue c = parseM3uText(QByteArrayView("#EXTINF:-1 tvg-id=\"News.uk\",N\nhttp://h/live/1.ts\n"),
                                         {}, VirtualTitles::forM3u());
        openPlaylist().setIsM3uPlaylist(true);
        M3uGuide &guide = s.content.m3uGuide();
        QCoro::waitFor(guide.load({address}, c.channels, false));
        QVERIFY(!guide.isLoaded());
        QVERIFY(s.get(StorageKeys::savedM3uGuide).isEmpty());
        QVERIFY(!QCoro::waitFor(s.content.getPrograms(QStringLiteral("0"))).found);
        openPlaylist().clear();
    }

    // The demo list of the devserver names its generated guide; its guide
    // reaches the content state the way a provider's guide does.
    void demoGuideReachesTheContentState()
    {
        Server server;
        QVERIFY2(server.start(), qPrintable(server.server.errorString()));
        statetest::Env env;
        QCoro::waitFor(env.storage().initDataStroage(QStringLiteral("m3u-demo")));
        openPlaylist().setIsM3uPlaylist(true);
        auto &repository = getIt<ContentRepository>();
        QSignalSpy loaded(&repository.m3uGuide(), &M3uGuide::loaded);
        env.content().loadContents(server.base() + QStringLiteral("/lists/demo.m3u"));
        env.settle();
        const ChannelList channels = env.content().state().channels;
        QVERIFY(!channels.isEmpty());
        QVERIFY(loaded.wait(15000));
        const ProgramGuide guide = QCoro::waitFor(repository.getPrograms(channels.first()->id));
        QVERIFY(guide.found);
        QVERIFY(guide.currentProgram);
        env.content().updatePrograms(guide.programs);
        env.settle();
        QCOMPARE(env.content().state().programs.value_or(ProgramList()).size(), guide.programs.size());
        QCOMPARE(env.content().programsModel()->rowCount(), guide.programs.size());
        openPlaylist().clear();
    }
};

QTEST_GUILESS_MAIN(TestM3uGuide)
#include "tst_m3u_guide.moc"
