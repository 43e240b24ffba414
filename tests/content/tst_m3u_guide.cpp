// The programme guide of M3U playlists: XMLTV documents read plain or
// compressed, matched to the list's channels, loaded over HTTP after the
// catalogue, cached, and shown through the same guide path as a provider's.

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <limits>

#include <lzma.h>

#include "content_env.h"
#include "repositories/content/m3u/m3u_guide.h"
#include "repositories/content/m3u/m3u_parser.h"
#include "repositories/content/xmltv/xmltv_guide.h"
#include "state/state_env.h"
#include "support/fault_server.h"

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

// Titles and descriptions from getPrograms are held as base64 of UTF-8 text, so the tests below
// turn them back into readable text before comparing.
QString decoded(const QString &base64) { return QString::fromUtf8(QByteArray::fromBase64(base64.toLatin1())); }

// Flattens a guide to one string, each programme as "channelId@start-stop
// title/subtitle/description", joined by semicolons in the order programmes() returns them. The
// programme's channel field indexes channels(), and text() turns the stored title and description
// handles into strings. An empty guide gives an empty string, which is what the failing rows
// expect.
QString describe(const XmltvGuide &g)
{
    QStringList out;
    for (const auto &p : g.programmes())
        out << g.channels()[std::size_t(p.channel)].id + QLatin1Char('@') + QString::number(p.start)
                   + QLatin1Char('-') + QString::number(p.stop) + QLatin1Char(' ') + g.text(p.title)
                   + QLatin1Char('/') + g.text(p.subTitle) + QLatin1Char('/') + g.text(p.description);
    return out.join(QLatin1Char(';'));
}

// Compresses the whole input in one call with preset 6 and a CRC64 check. The output buffer is the
// input size plus 1024 bytes, so input that does not shrink still fits. On any error it returns an
// empty array.
QByteArray xzCompressed(const QByteArray &data)
{
    QByteArray out(data.size() + 1024, '\0');
    std::size_t written = 0;
    if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t *>(data.constData()),
                                std::size_t(data.size()), reinterpret_cast<uint8_t *>(out.data()), &written,
                                std::size_t(out.size()))
        != LZMA_OK)
        return {};
    // Trims to the bytes actually written, so that two results joined together form two
    // back-to-back xz streams.
    out.truncate(qsizetype(written));
    return out;
}

// One channel's programmes as "start-stop title", times in minutes from
// 2026-12-15 10:00 UTC.
QString minutes(const XmltvGuide &g)
{
    QStringList out;
    // 1797328800 is the 10:00 UTC origin named above. For example, a start of 1797330600 gives 30,
    // and a stop of 1797332400 gives 60.
    for (const auto &p : g.programmes())
        out << QStringLiteral("%1-%2 %3").arg((p.start - 1797328800) / 60).arg((p.stop - 1797328800) / 60).arg(g.text(p.title));
    return out.join(QLatin1Char(';'));
}

// Wraps programme elements in a tv root that declares the single channel "A", with no XML
// declaration.
QByteArray oneChannel(const QByteArray &programmes)
{
    return "<tv><channel id=\"A\"><display-name>Ay</display-name></channel>" + programmes + "</tv>";
}

// Builds one programme on channel A. A null stop leaves out the stop attribute entirely, which is
// how the rows test a missing stop. The title is inserted without escaping.
QByteArray programme(const char *start, const char *stop, const char *title)
{
    QByteArray p = QByteArray("<programme channel=\"A\" start=\"") + start + '"';
    if (stop)
        p += QByteArray(" stop=\"") + stop + '"';
    return p + "><title>" + title + "</title></programme>";
}

// The expected describe() of kGuide. Programmes come sorted by start: "Early" at 09:00 comes
// before "Morning" at 10:00, though the document lists them the other way round. Film's 12:00
// +0100 becomes 11:00 UTC, 1797332400. Only the first title of Morning is kept, &lt; and &gt; are
// decoded, and the programme without a start is absent.
const QString kDescribed = QStringLiteral(
    "News.uk@1797325200-1797328800 Early//;"
    "News.uk@1797328800-1797332400 Morning <News>/Part 1/The day's news.;"
    "Film.fr@1797332400-1797337800 Film//A film.");

} // namespace

// Tests reading XMLTV documents, parsing their times and fixing programme times, matching guide
// channels to list channels, and loading guides into the content repository over a local server.
class TestM3uGuide : public QObject {
    Q_OBJECT

private slots:
    // Each row gives raw bytes, the expected describe() text, and whether an error string must be
    // reported. The rows cover concatenated gzip members and xz streams, nested compression,
    // truncation, a byte-order mark, HTML pages, a root that is not tv, an empty guide and empty
    // input.
    void readsGuides_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("programmes");
        QTest::addColumn<bool>("failed");
        QTest::addRow("plain") << kGuide << kDescribed << false;
        QTest::addRow("gzip") << gzipCompressed(kGuide) << kDescribed << false;
        // A cut at byte 300 falls inside the document, so the parts only make a guide once their
        // decompressed outputs are joined.
        QTest::addRow("gzip in two members") << gzipCompressed(kGuide.left(300)) + gzipCompressed(kGuide.mid(300))
                                             << kDescribed << false;
        QTest::addRow("xz") << xzCompressed(kGuide) << kDescribed << false;
        QTest::addRow("xz in two streams") << xzCompressed(kGuide.left(300)) + xzCompressed(kGuide.mid(300))
                                           << kDescribed << false;
        QTest::addRow("gzip in gzip") << gzipCompressed(gzipCompressed(kGuide)) << kDescribed << false;
        QTest::addRow("xz in gzip") << gzipCompressed(xzCompressed(kGuide)) << kDescribed << false;
        // Every truncated row expects both an error and no programmes: a partial result is not
        // kept.
        QTest::addRow("xz cut short") << xzCompressed(kGuide).chopped(30) << QString() << true;
        QTest::addRow("byte-order mark") << "\xEF\xBB\xBF" + kGuide << kDescribed << false;
        QTest::addRow("cut short") << kGuide.left(kGuide.size() - 40) << QString() << true;
        QTest::addRow("gzip cut short") << gzipCompressed(kGuide).chopped(30) << QString() << true;
        QTest::addRow("not XML") << QByteArray("<html><body>Not found</p>") << QString() << true;
        // The root element is html, so a tv element nested inside it does not make a guide.
        QTest::addRow("a web page, well formed")
            << QByteArray("<!DOCTYPE html>\n<html><body><tv>Login</tv></body></html>") << QString() << true;
        QTest::addRow("a web page, compressed") << gzipCompressed("  <HTML><body/></HTML>") << QString() << true;
        QTest::addRow("XML but not a guide") << QByteArray("<?xml version=\"1.0\"?><rss><tv/></rss>")
                                             << QString() << true;
        // A bare tv root is a valid guide: no error is reported, and there is nothing to describe.
        QTest::addRow("empty guide") << QByteArray("<tv></tv>") << QString() << false;
        QTest::addRow("nothing") << QByteArray() << QString() << true;
        // Each entity repeats the one before it ten times, so a is 10 characters and h is 10^8.
        // The title's six copies of &h; would reach 6×10^8 characters; the row expects an error
        // instead.
        QTest::addRow("entity expansion bomb")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE tv [<!ENTITY a \"aaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                          "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
                          "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
                          "<tv><programme start=\"20261215100000\" channel=\"x\"><title>&h;&h;&h;&h;&h;&h;</title></programme></tv>")
            << QString() << true;
    }
    // Checks that the error flag and the description match the row. For a successful, non-empty
    // read, it also checks that Film.fr, found through channelIndex, has one display name with
    // &amp; decoded to "&".
    void readsGuides()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, programmes);
        QFETCH(bool, failed);
        QString error;
        const XmltvGuide g = XmltvGuide::parse(QByteArrayView(data), &error);
        // A failure is signalled only by a non-empty error string; the returned guide is compared
        // either way.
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
        // The block holds an entity reference, a commented-out programme, CDATA text that looks
        // like a programme tag, a channel declared after its programmes, a "programmes" element
        // that is not a programme, a repeat of the first programme, a tab after the tag name and a
        // Latin-1 byte. Wherever the cut lands, the split read must agree with the one-pass read
        // on all of these.
        const QByteArray programmes =
            "<programme start=\"20261215080000 +0000\" channel=\"A\"><title>&co; one</title></programme>\n"
            "<!-- <programme start=\"20261215090000 +0000\" channel=\"A\"><title>commented</title></programme> -->\n"
            "<programme start=\"20261215090000 +0000\" channel=\"B\"><title>B first</title>"
            "<desc><![CDATA[a <programme start=\"x\"> in text]]></desc></programme>\n"
            "<channel id=\"B\"><display-name>Bee</display-name></channel>\n"
            "<programmes start=\"20261215090000 +0000\" channel=\"A\"><title>not one</title></programmes>\n"
            "<programme start=\"20261215080000 +0000\" channel=\"A\"><title>again</title></programme>\n"
            "<programme\tstart=\"20261215100000 +0000\" channel=\"C\"><title>\xe9t\xe9</title></programme>\n";
        // The document is declared ISO-8859-1, and its internal DTD defines &co;. The block
        // appears twice, so duplicate programmes can also fall on opposite sides of the cut.
        const QByteArray tricky = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                  "<!DOCTYPE tv [<!ENTITY co \"Cin\xe9ma\">]>\n<tv>\n"
                                  "<channel id=\"A\"><display-name>Ay</display-name></channel>\n"
                                  + programmes + programmes + "</tv>\n";
        QTest::addRow("comments, text, late channels, entities, Latin-1") << tricky;
        // Removing the last 60 bytes makes the reference read "not read", and every split read
        // must then fail the same way.
        QTest::addRow("cut short") << tricky.chopped(60);
        // A programme nested inside a channel element. &co; is replaced because this document has
        // no DTD that defines it.
        QTest::addRow("a programme inside another element")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                          "<tv><channel id=\"A\"><display-name>Ay</display-name>\n"
                          "<programme start=\"20261215100000 +0000\" channel=\"A\"><title>in</title></programme>"
                          "</channel>\n" + QByteArray(programmes).replace("&co;", "x") + "</tv>\n");
    }
    // describeAll prefixes the read status and each channel's "id=names" to describe(), so a
    // difference in the channel list shows up too, not just in the programmes.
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
        // The length of the XML declaration line, newline included. Padding is inserted after it,
        // because a comment placed before <?xml would make the declaration invalid.
        const qsizetype declaration = document.startsWith("<?xml") ? document.indexOf('\n') + 1 : 0;
        // The largest threshold keeps the reference read in one pass.
        setXmltvSplitThreshold(std::numeric_limits<quint64>::max());
        const QString onePass = describeAll(document);
        // The reference must contain at least one programme or be a failure, so an empty result
        // cannot match vacuously.
        QVERIFY(onePass.count(QLatin1Char('@')) > 0 || onePass.startsWith(QLatin1String("not read")));
        // A zero threshold makes every padded document below be read in two parts.
        setXmltvSplitThreshold(0);
        // Padding grows from 0 toward the document's size in steps of three. Each size is tried
        // before and after the document, both plain and gzip-compressed, so there are four reads
        // per step.
        for (qsizetype pad = 0; pad < document.size(); pad += 3) {
            const QByteArray comment = "<!--" + QByteArray(pad, 'x') + "-->";
            const QByteArray before = document.left(declaration) + comment + document.mid(declaration);
            const QByteArray after = document + comment + '\n';
            for (const QByteArray &padded : {before, after}) {
                QCOMPARE(describeAll(padded), onePass);
                QCOMPARE(describeAll(gzipCompressed(padded)), onePass);
            }
        }
        // Leaves the split threshold at 8 MiB (8 << 20 bytes) for the tests that follow.
        setXmltvSplitThreshold(quint64(8) << 20);
    }

    // Every form of time the format allows; no zone is UTC.
    void readsTimes_data()
    {
        // Each row gives a time text and the expected seconds. For zoned rows the offset is
        // subtracted: 15:34:56 +0300 gives 12:34:56 UTC, and 07:34:56 -0500 gives the same
        // instant.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("seconds"); // -1: not a time
        const qint64 t = 1797338096; // 2026-12-15 12:34:56 UTC
        QTest::addRow("full, UTC") << QByteArray("20261215123456 +0000") << t;
        QTest::addRow("no zone") << QByteArray("20261215123456") << t;
        QTest::addRow("Z") << QByteArray("20261215123456Z") << t;
        QTest::addRow("Z after a space") << QByteArray("20261215123456 Z") << t;
        QTest::addRow("east") << QByteArray("20261215153456 +0300") << t;
        QTest::addRow("west") << QByteArray("20261215073456 -0500") << t;
        QTest::addRow("colon in the zone") << QByteArray("20261215143456 +02:00") << t;
        QTest::addRow("half-hour zone") << QByteArray("20261215180456 +0530") << t;
        QTest::addRow("zone without a space") << QByteArray("20261215153456+0300") << t;
        // Missing trailing fields count as zero: 12:34 gives t - 56. The next two rows drop
        // further fields in the same way.
        QTest::addRow("no seconds") << QByteArray("202612151234 +0000") << t - 56;
        QTest::addRow("hours only") << QByteArray("2026121512") << t - 34 * 60 - 56;
        QTest::addRow("date only") << QByteArray("20261215") << t - 12 * 3600 - 34 * 60 - 56;
        // Midnight at +0100 is 23:00 UTC on the day before, one hour earlier than the zoneless
        // date-only row.
        QTest::addRow("date only, zone") << QByteArray("20261215 +0100") << t - 12 * 3600 - 34 * 60 - 56 - 3600;
        QTest::addRow("month only") << QByteArray("202612") << qint64(1796083200);
        QTest::addRow("year only") << QByteArray("2026") << qint64(1767225600);
        // Nine digits leave a single digit after the day, which does not form a field, so the text
        // is rejected.
        QTest::addRow("odd digit left") << QByteArray("202612151") << qint64(-1);
        QTest::addRow("bad month") << QByteArray("20261315123456") << qint64(-1);
        // Only numeric offsets or Z are accepted, not zone names. Trailing words after a valid
        // zone also make the whole text invalid.
        QTest::addRow("bad zone") << QByteArray("20261215123456 CET") << qint64(-1);
        QTest::addRow("words after") << QByteArray("20261215123456 +0000 x") << qint64(-1);
        QTest::addRow("empty") << QByteArray() << qint64(-1);
    }
    // A false return maps to -1, so a failing row passes whatever parseXmltvTime left in read.
    void readsTimes()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, seconds);
        qint64 read = -1;
        const bool ok = parseXmltvTime(QByteArrayView(text), &read);
        QCOMPARE(ok ? read : qint64(-1), seconds);
    }

    // A missing stop ends at the next start, an empty programme goes, an
    // overlap is cut at the later start; the same whatever the order given.
    void fixesProgrammeTimes_data()
    {
        // Times are in minutes from 10:00 UTC, as printed by minutes().
        QTest::addColumn<QByteArray>("programmes");
        QTest::addColumn<QString>("times");
        // "a" has no stop, so it ends at b's 10:30 start: 0-30.
        QTest::addRow("no stop") << programme("20261215100000", nullptr, "a") + programme("20261215103000", "20261215110000", "b")
                                 << "0-30 a;30-60 b";
        // The last programme without a stop has no next start, so it keeps zero length (30-30)
        // rather than being dropped.
        QTest::addRow("no stop, last of its channel keeps no length")
            << programme("20261215100000", "20261215103000", "a") + programme("20261215103000", nullptr, "b")
            << "0-30 a;30-30 b";
        // An explicit stop equal to its start drops "a", unlike the zero-length programme in the
        // row above.
        QTest::addRow("start equal to stop") << programme("20261215100000", "20261215100000", "a")
                                                    + programme("20261215100000", "20261215110000", "b")
                                             << "0-60 b";
        QTest::addRow("stop before start") << programme("20261215100000", "20261215090000", "a") << "";
        // a's stop at 11:00 is cut back to b's 10:30 start.
        QTest::addRow("overlap") << programme("20261215100000", "20261215110000", "a")
                                        + programme("20261215103000", "20261215113000", "b")
                                 << "0-30 a;30-90 b";
        // Programmes are sorted before stops are filled in, so "a" at 10:00 ends at c's 11:00
        // start, even though c comes first in the document.
        QTest::addRow("out of order, no stop") << programme("20261215110000", "20261215120000", "c")
                                                         + programme("20261215100000", nullptr, "a")
                                                  << "0-60 a;60-120 c";
    }
    // Wraps the row in the single-channel document and requires a clean read before comparing the
    // times.
    void fixesProgrammeTimes()
    {
        QFETCH(QByteArray, programmes);
        QFETCH(QString, times);
        QString error;
        const XmltvGuide g = XmltvGuide::parse(QByteArrayView(oneChannel(programmes)), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(minutes(g), times);
    }

    void matchesChannels_data()
    {
        // guideId is the list entry's tvg-id, and title is its name.
        QTest::addColumn<QString>("guideId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("matched"); // guide channel id, "" for none
        QTest::addRow("by id") << "News.uk" << "Something else" << "News.uk";
        QTest::addRow("by id, ignoring case") << "news.UK" << "" << "News.uk";
        // The id matches nothing, so the name is tried and matches Film.fr's display name.
        QTest::addRow("an unknown id falls back to the name") << "nothing.here" << "Cinéma & Co" << "Film.fr";
        // "n1" matches News.uk's second display name, "N1".
        QTest::addRow("by any display name, ignoring case") << "" << "n1" << "News.uk";
        QTest::addRow("no match") << "" << "Other" << "";
    }
    void matchesChannels()
    {
        QFETCH(QString, guideId);
        QFETCH(QString, title);
        QFETCH(QString, matched);
        const XmltvGuide g = XmltvGuide::parse(QByteArrayView(kGuide));
        // match takes a guide and list channels given as {id, guide id, title}. It returns a map
        // from the list channel's id to the index of its guide channel; an absent key means no
        // match.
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
        // The clock is fixed at 10:30 UTC, inside Morning's 10:00–11:00 slot, which is why Morning
        // is marked "now" below.
        s.content.setClock([] { return QDateTime::fromSecsSinceEpoch(1797330600); }); // 10:30 UTC
        s.putSetting(StorageKeys::contentUpdatePeriod, QStringLiteral("1"));
        // first.xml is kGuide cut before the Film programme and closed, so it has News programmes
        // but none for Film.fr. second.xml.gz is the whole guide, gzipped. Film therefore comes
        // from the second guide even though the first one is listed first.
        const QString first = server.serve(QStringLiteral("first.xml"), kGuide.left(kGuide.indexOf("  <programme start=\"202612151200")) + "</tv>\n");
        const QString second = server.serve(QStringLiteral("second.xml.gz"), gzipCompressed(kGuide));
        // The url-tvg header lists both addresses, separated by a comma, in priority order. The
        // first entry's tvg-id differs from News.uk only in case, the second entry is matched by
        // name, and the third matches nothing.
        const QString list = server.serve(QStringLiteral("list.m3u"),
            "#EXTM3U url-tvg=\"" + first.toUtf8() + "," + second.toUtf8() + "\"\n"
            "#EXTINF:-1 tvg-id=\"NEWS.uk\",Whatever\nhttp://h/live/1.ts\n"
            "#EXTINF:-1,Cinéma & Co\nhttp://h/live/2.ts\n"
            "#EXTINF:-1,Unknown Here\nhttp://h/live/3.ts\n");
        // The open playlist is marked as M3U for this test and cleared at its end.
        openPlaylist().setIsM3uPlaylist(true);

        // The spy is attached before parseM3U, because the guide load starts after the catalogue
        // and could signal during the wait.
        QSignalSpy loaded(&s.content.m3uGuide(), &M3uGuide::loaded);
        // The list channels get ids "0", "1" and "2" in list order, as the calls below use them.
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
        // The description joins the sub-title and desc with a newline. Early has neither, so its
        // description is empty.
        const QString news = QStringLiteral("Early|;Morning <News>|Part 1\nThe day's news.|now");
        QCOMPARE(programs("0"), news);
        QCOMPARE(programs("1"), QStringLiteral("Film|A film."));
        // The unmatched third channel has no guide, so found is false.
        QVERIFY(!QCoro::waitFor(s.content.getPrograms(QStringLiteral("2"))).found);
        // The downloaded bytes of each address are kept under its storeKeyOf key.
        QVERIFY(!s.get(qPrintable(M3uGuide::storeKeyOf(first))).isEmpty());
        QVERIFY(!s.get(qPrintable(M3uGuide::storeKeyOf(second))).isEmpty());

        // Within the refresh period both come from the store: the server's
        // copies may go.
        QFile::remove(server.files.path() + QStringLiteral("/first.xml"));
        QFile::remove(server.files.path() + QStringLiteral("/second.xml.gz"));
        // Parsing again starts a new load. The loaded guide is dropped at that point, so the wait
        // polls isLoaded instead of relying on the earlier spy.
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
        // An empty body stands for an address that is never served, so the download itself fails.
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
        // /media/none.xml is not served; any other row serves its body as g.xml.
        const QString address = body.isEmpty() ? server.base() + QStringLiteral("/media/none.xml")
                                             : server.serve(QStringLiteral("g.xml"), body);
        const Catalogue c = parseM3uText(QByteArrayView("#EXTINF:-1 tvg-id=\"News.uk\",N\nhttp://h/live/1.ts\n"),
                                         {}, VirtualTitles::forM3u());
        openPlaylist().setIsM3uPlaylist(true);
        M3uGuide &guide = s.content.m3uGuide();
        // After a failed load nothing is loaded, nothing is stored under the address, and channel
        // "0" has no programmes.
        QCoro::waitFor(guide.load({address}, c.channels, false));
        QVERIFY(!guide.isLoaded());
        QVERIFY(s.get(qPrintable(M3uGuide::storeKeyOf(address))).isEmpty());
        QVERIFY(!QCoro::waitFor(s.content.getPrograms(QStringLiteral("0"))).found);
        openPlaylist().clear();
    }

    // Several guides: for each channel the first that has programmes for it
    // wins, whole (its programmes are never mixed with another guide's).
    void mergesSourcesByPriority()
    {
        Server server;
        QVERIFY2(server.start(), qPrintable(server.server.errorString()));
        Services s;
        // Builds a guide document from channel and programme elements, with no XML declaration.
        auto guide = [](const QByteArray &channels, const QByteArray &programmes) {
            return "<tv>" + channels + programmes + "</tv>";
        };
        const QByteArray a = "<channel id=\"A\"><display-name>Ay</display-name></channel>";
        const QByteArray b = "<channel id=\"B\"><display-name>Bee</display-name></channel>";
        const QByteArray c = "<channel id=\"C\"><display-name>Sea</display-name></channel>";
        // Every programme ends at 23:00, so no stop has to be filled in.
        auto prog = [](const char *ch, const char *start, const char *title) {
            return QByteArray("<programme channel=\"") + ch + "\" start=\"" + start + "\" stop=\"20261215230000\"><title>"
                   + title + "</title></programme>";
        };
        // The first knows A and C (C without programmes); the second A, B and C.
        const QString first = server.serve(QStringLiteral("first.xml"),
                                           guide(a + c, prog("A", "20261215100000", "A first")));
        const QString second = server.serve(QStringLiteral("second.xml.xz"),
                                            xzCompressed(guide(a + b + c, prog("A", "20261215090000", "A second")
                                                                              + prog("B", "20261215100000", "B second")
                                                                              + prog("C", "20261215100000", "C second"))));
        const Catalogue list = parseM3uText(QByteArrayView("#EXTINF:-1 tvg-id=\"A\",x\nhttp://h/1.ts\n"
                                                           "#EXTINF:-1 tvg-id=\"B\",y\nhttp://h/2.ts\n"
                                                           "#EXTINF:-1 tvg-id=\"C\",z\nhttp://h/3.ts\n"),
                                            {}, VirtualTitles::forM3u());
        openPlaylist().setIsM3uPlaylist(true);
        M3uGuide &m3u = s.content.m3uGuide();
        auto titles = [&s](const char *id) {
            QStringList out;
            for (const auto &p : QCoro::waitFor(s.content.getPrograms(QString::fromLatin1(id))).programs)
                out << decoded(p->title);
            return out.join(QLatin1Char(','));
        };
        // Both priority orders are loaded into the same M3uGuide, and each load replaces the
        // previous one. A follows whichever guide comes first. B exists only in the second guide.
        // C comes from the second guide even when the first is listed first, because the first has
        // no programmes for C.
        for (const QStringList &order : {QStringList{first, second}, QStringList{second, first}}) {
            QCoro::waitFor(m3u.load(order, list.channels, false));
            QVERIFY(m3u.isLoaded());
            QCOMPARE(titles("0"), order.first() == first ? QStringLiteral("A first") : QStringLiteral("A second"));
            QCOMPARE(titles("1"), QStringLiteral("B second"));
            QCOMPARE(titles("2"), QStringLiteral("C second"));
        }
        openPlaylist().clear();
    }

    // A refresh whose download fails or brings something that is no guide
    // keeps the last good copy of that guide; the others are refreshed.
    void failedRefreshKeepsTheGuide_data()
    {
        QTest::addColumn<QByteArray>("body"); // "" : the address answers 404
        QTest::addRow("missing") << QByteArray();
        QTest::addRow("web page") << QByteArray("<!DOCTYPE html><html><body>Maintenance</body></html>");
        QTest::addRow("cut short") << gzipCompressed(kGuide).chopped(40);
    }
    void failedRefreshKeepsTheGuide()
    {
        QFETCH(QByteArray, body);
        Server server;
        QVERIFY2(server.start(), qPrintable(server.server.errorString()));
        Services s;
        // g.xml feeds News.uk (channel "0"), and o.xml feeds A (channel "1") with an "old"
        // programme.
        const QString address = server.serve(QStringLiteral("g.xml"), kGuide);
        const QString other = server.serve(QStringLiteral("o.xml"), oneChannel(programme("20261215100000", "20261215110000", "old")));
        const Catalogue c = parseM3uText(QByteArrayView("#EXTINF:-1 tvg-id=\"News.uk\",N\nhttp://h/live/1.ts\n"
                                                        "#EXTINF:-1 tvg-id=\"A\",N\nhttp://h/live/2.ts\n"),
                                         {}, VirtualTitles::forM3u());
        openPlaylist().setIsM3uPlaylist(true);
        M3uGuide &guide = s.content.m3uGuide();
        QCoro::waitFor(guide.load({address, other}, c.channels, false));
        QVERIFY(guide.isLoaded());
        // The stored copy of g.xml, compared after the refresh to show it was not overwritten.
        const QString stored = s.get(qPrintable(M3uGuide::storeKeyOf(address)));
        QVERIFY(!stored.isEmpty());

        // With an empty body the file is only removed, so the address answers 404. Otherwise it is
        // replaced by the row's bad body.
        QFile::remove(server.files.path() + QStringLiteral("/g.xml"));
        if (!body.isEmpty())
            server.serve(QStringLiteral("g.xml"), body);
        server.serve(QStringLiteral("o.xml"), oneChannel(programme("20261215100000", "20261215110000", "new")));
        QCoro::waitFor(guide.load({address, other}, c.channels, false));
        QVERIFY(guide.isLoaded());
        // Channel "0" still shows kGuide's two News.uk programmes, Early and Morning, from the
        // kept copy. Meanwhile channel "1" shows o.xml's "new" programme.
        QCOMPARE(QCoro::waitFor(s.content.getPrograms(QStringLiteral("0"))).programs.size(), 2);
        QCOMPARE(s.get(qPrintable(M3uGuide::storeKeyOf(address))), stored);
        const ProgramGuide refreshed = QCoro::waitFor(s.content.getPrograms(QStringLiteral("1")));
        QCOMPARE(refreshed.programs.size(), 1);
        QCOMPARE(decoded(refreshed.programs.first()->title), QStringLiteral("new"));
        openPlaylist().clear();
    }

    // Programmes are shown moved by the settings' shift and the channel's
    // tvg-shift; those of a channel with catch-up that can be played back
    // have archive, with the guide's catchup-id.
    void shiftAndArchiveReachTheGuide()
    {
        Server server;
        QVERIFY2(server.start(), qPrintable(server.server.errorString()));
        Services s;
        // A shift of 1.5 hours is applied to every channel, and tvg-shift is added per channel.
        s.putSetting(StorageKeys::guideShift, QStringLiteral("1.5"));
        // The first programme carries a catchup-id whose &amp; is expected to come out as "&".
        const QString address = server.serve(
            QStringLiteral("g.xml"),
            oneChannel("<programme channel=\"A\" start=\"20261215080000\" stop=\"20261215090000\" catchup-id=\"x&amp;1\">"
                       "<title>past</title></programme>"
                       + programme("20261215090000", "20261215120000", "on air")
                       + programme("20261215120000", "20261215130000", "later")));
        // The header gives catch-up to every channel. The second entry turns it off with
        // catchup="none", and the first adds a tvg-shift of -0.5 hours.
        const Catalogue c = parseM3uText(QByteArrayView("#EXTM3U catchup=\"vod\" catchup-days=\"1\"\n"
                                                        "#EXTINF:-1 tvg-id=\"A\" tvg-shift=\"-0.5\",N\nhttp://h/1.ts\n"
                                                        "#EXTINF:-1 tvg-id=\"A\" catchup=\"none\",M\nhttp://h/2.ts\n"),
                                         {}, VirtualTitles::forM3u());
        openPlaylist().setIsM3uPlaylist(true);
        M3uGuide &guide = s.content.m3uGuide();
        // The guide's own clock is fixed at 10:00 UTC and decides which shifted programmes already
        // started.
        guide.setClock([] { return qint64(1797328800); }); // 10:00 UTC
        QCoro::waitFor(guide.load({address}, c.channels, false));
        QVERIFY(guide.isLoaded());
        auto describeOf = [&s](const char *id) {
            QStringList out;
            for (const auto &p : QCoro::waitFor(s.content.getPrograms(QString::fromLatin1(id))).programs)
                out << QStringLiteral("%1 %2%3 %4")
                           .arg((p->startTimestamp.toLongLong() - 1797328800) / 60)
                           .arg(decoded(p->title))
                           .arg(p->hasArchive ? QStringLiteral(" archive") : QString())
                           .arg(p->catchupId);
            return out.join(QLatin1Char(';'));
        };
        // Shifted by one hour (1.5 - 0.5): "later" starts at 13:00, after now.
        QCOMPARE(describeOf("0"), QStringLiteral("-60 past archive x&1;0 on air archive ;180 later "));
        // Shifted by 1.5 hours, no catch-up.
        QCOMPARE(describeOf("1"), QStringLiteral("-30 past x&1;30 on air ;210 later "));
        openPlaylist().clear();
    }

    // A guide that is slow to start and then arrives steadily is kept, however
    // long it takes in all.
    void slowGuideIsKept()
    {
        testsupport::FaultServer server;
        // After a 1200 ms delay, the body trickles out 40 bytes every 20 ms, that is 2000 bytes
        // per second.
        server.route(QStringLiteral("/slow.xml"),
                     {.body = kGuide, .contentType = "application/xml",
                      .mode = testsupport::FaultServer::Mode::trickle, .bytes = 40, .intervalMs = 20,
                      .delayMs = 1200});
        Services s;
        // The general timeout of 1000 ms is shorter than the 1200 ms delay. The guide's first-byte
        // limit of 4000 ms covers it, so the guide must be read under the guide limits.
        s.content.http().setTimeoutMs(1000);
        s.content.http().setDeadlineMs(200);
        s.content.http().setGuideFirstByteMs(4000);
        s.content.http().setMinGuideRate(200, 300);
        const Catalogue c = parseM3uText(QByteArrayView("#EXTINF:-1 tvg-id=\"News.uk\",N\nhttp://h/live/1.ts\n"),
                                         {}, VirtualTitles::forM3u());
        openPlaylist().setIsM3uPlaylist(true);
        M3uGuide &guide = s.content.m3uGuide();
        QCoro::waitFor(guide.load({server.url(QStringLiteral("/slow.xml")).toString()}, c.channels, false));
        QVERIFY(guide.isLoaded());
        // The clock is set only after the load; found needs nothing more than the channel's
        // programmes.
        s.content.setClock([] { return QDateTime::fromSecsSinceEpoch(1797330600); });
        QVERIFY(QCoro::waitFor(s.content.getPrograms(QStringLiteral("0"))).found);
        openPlaylist().clear();
    }

    // The demo list of the devserver names its generated guide; its guide
    // reaches the content state the way a provider's guide does.
    void demoGuideReachesTheContentState()
    {
        Server server;
        QVERIFY2(server.start(), qPrintable(server.server.errorString()));
        statetest::Env env;
        // Opens the data store named "m3u-demo" before the repository is used.
        QCoro::waitFor(env.storage().initDataStroage(QStringLiteral("m3u-demo")));
        openPlaylist().setIsM3uPlaylist(true);
        auto &repository = getIt<ContentRepository>();
        // The spy is attached before loadContents, because the guide load follows the catalogue
        // and may signal during settle().
        QSignalSpy loaded(&repository.m3uGuide(), &M3uGuide::loaded);
        env.content().loadContents(server.base() + QStringLiteral("/lists/demo.m3u"));
        env.settle();
        const ChannelList channels = env.content().state().channels;
        QVERIFY(!channels.isEmpty());
        QVERIFY(loaded.wait(15000));
        const ProgramGuide guide = QCoro::waitFor(repository.getPrograms(channels.first()->id));
        QVERIFY(guide.found);
        QVERIFY(guide.currentProgram);
        // Pushes the repository's programmes into the content state. The state and the programmes
        // model must then both hold the same number.
        env.content().updatePrograms(guide.programs);
        env.settle();
        QCOMPARE(env.content().state().programs.value_or(ProgramList()).size(), guide.programs.size());
        QCOMPARE(env.content().programsModel()->rowCount(), guide.programs.size());
        openPlaylist().clear();
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestM3uGuide)
#include "tst_m3u_guide.moc"
