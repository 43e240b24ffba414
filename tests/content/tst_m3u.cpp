// The M3U parser: the edge cases of real playlists as one table over the text
// parser, then the whole path over HTTP (download, cache, marks).

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cstring>
#include <mutex>

#include "content_env.h"
#include "models/series_model.h"
#include "repositories/content/cache/json_string.h"
#include "repositories/content/m3u/m3u_parser.h"

using namespace contenttest;

namespace {

// "|ua=...|ref=...|Name: value" after the address when the record has options.
QString summary(const StreamOptionsPtr &o)
{
    // A null options pointer means the record carries none, so the summary is the address alone,
    // with no trailing bar.
    if (!o)
        return {};
    QString s;
    // The order is fixed: user agent, then referrer, then each extra header as "Name: value".
    // Empty fields are left out, so the expected strings in the table must follow this order.
    if (!o->userAgent.isEmpty())
        s += QStringLiteral("|ua=") + o->userAgent;
    if (!o->referrer.isEmpty())
        s += QStringLiteral("|ref=") + o->referrer;
    for (const QString &h : o->headers)
        s += QLatin1Char('|') + h;
    return s;
}

QString summary(const ChannelList &list)
{
    QStringList out;
    for (const auto &c : list)
        out << c->id + QLatin1Char('|') + c->title + QLatin1Char('|') + c->categoryId
                   + QLatin1Char('|') + c->m3uUrl + summary(c->streamOptions);
    return out.join(QLatin1Char(';'));
}

// withSeasons selects between two forms. Series print their seasons as "title=number" and their
// episodes as "id@season", so "Show|Show |Uncategorized|Season 1=1|2@1" is series id Show, titled
// "Show " with its trailing blank, holding episode 2 of season 1. Movies print the address form
// instead.
QString summary(const ContentList &list, bool withSeasons)
{
    QStringList out;
    for (const auto &c : list) {
        QString s = c->id + QLatin1Char('|') + c->title + QLatin1Char('|') + c->categoryId;
        if (withSeasons) {
            QStringList seasons, episodes;
            // value_or gives an empty list when the optional is unset, so an item without seasons
            // or episodes prints empty fields rather than failing.
            for (const auto &season : c->seasons.value_or(SeasonList()))
                seasons << season->title + QLatin1Char('=') + season->seasonNumber;
            for (const auto &e : c->episodes.value_or(EpisodList()))
                episodes << e->id + QLatin1Char('@') + e->season;
            s += QLatin1Char('|') + seasons.join(QLatin1Char(',')) + QLatin1Char('|')
                 + episodes.join(QLatin1Char(','));
        } else {
            s += QLatin1Char('|') + c->m3uUrl + summary(c->streamOptions);
        }
        out << s;
    }
    return out.join(QLatin1Char(';'));
}

// The ids are joined by commas in list order. The table's category column chains three of these
// with '/'.
QString categoryIds(const CategoryList &list)
{
    return ids(list).join(QLatin1Char(','));
}

// Holds everything one parse yields: the catalogue, the counters, and the diagnostic lines in the
// order they were reported.
struct Parsed {
    Catalogue catalogue;
    M3uParseStats stats;
    QStringList diagnostics;
};

// Runs the byte parser with the M3U virtual titles and turns each reported problem into a line
// through m3uErrorLine. The position is the entry's index from 0, so the third entry reports
// "error 2". The lambda captures p by reference, which is why p must live until the return.
Parsed parse(const QByteArray &text, const CatalogueMarks &marks = {})
{
    Parsed p;
    p.catalogue = parseM3uText(QByteArrayView(text), marks, VirtualTitles::forM3u(), &p.stats,
                               [&p](qsizetype position, const QString &why) {
                                   p.diagnostics << m3uErrorLine(position, why);
                               });
    return p;
}

} // namespace

// Table tests drive parseM3uText directly. The later tests go through Server and Services, which
// bring download, the stored copy and the stored marks into play.
class TestM3u : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the raw text and the expected summaries for channels, movies and series. It
    // also gives the category ids of the three sections and the exact diagnostic lines.
    void parsesEdgeCases_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QString>("movies");
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("categories"); // live / movie / series ids
        QTest::addColumn<QStringList>("skipped");

        // Channel and series sections begin with these three virtual ids, and movies begin with
        // the ids in mv. A section with no entries has no categories at all, so "v + \",A//\""
        // means channels only.
        const QString v = QStringLiteral("recent,all,favorites");
        const QString mv = QStringLiteral("continue-watching,all,favorites");

        // The kind comes from the address path (/live/, /movie/, /series/). Ids are file positions
        // 0 to 3, counted across all kinds. The display name after the first comma is trimmed but
        // keeps its inner comma. An entry with neither name becomes "Unknown".
        QTest::addRow("a plain list without tvg attributes: titles from the display names")
            << QByteArray("#EXTM3U\n#EXTINF:-1,One\nhttp://h/live/1.ts\n#EXTINF:-1 ,  Two, the second  \nhttp://h/movie/2.mp4\n"
                          "#EXTINF:-1,Show S01E01\nhttp://h/series/3.mp4\n#EXTINF:-1\nhttp://h/live/4.ts\n")
            << "0|One|Uncategorized|http://h/live/1.ts;3|Unknown|Uncategorized|http://h/live/4.ts"
            << "1|Two, the second|Uncategorized|http://h/movie/2.mp4" << "Show|Show |Uncategorized|Season 1=1|2@1"
            << v + ",Uncategorized/" + mv + ",Uncategorized/" + v + ",Uncategorized" << QStringList();
        // A non-empty tvg-name wins over the display name, while an empty one falls back to
        // "Shown". The comma inside the quoted group is not taken as the start of the display
        // name, and a live group is cut to "A".
        QTest::addRow("tvg-name before the display name; a comma inside quotes is not the display name's")
            << QByteArray("#EXTINF:-1 tvg-name=\"Named\" group-title=\"A,B\",Shown\nhttp://h/live/1.ts\n"
                          "#EXTINF:-1 tvg-name=\"\" group-title=\"A,B\",Shown\nhttp://h/live/2.ts\n")
            << "0|Named|A|http://h/live/1.ts;1|Shown|A|http://h/live/2.ts" << "" << "" << v + ",A//" << QStringList();
        // The durations -1, 0, 5400 and -1.5 each open an entry. The film at position 2 leaves a
        // gap in the channel ids 0, 1 and 3.
        QTest::addRow("durations 0 and positive start entries of their own")
            << QByteArray("#EXTINF:-1 tvg-name=\"A\",A\nhttp://h/live/1.ts\n#EXTINF:0 tvg-name=\"B\",B\nhttp://h/live/2.ts\n"
                          "#EXTINF:5400,Film\nhttp://h/movie/3.mp4\n#EXTINF:-1.5,C\nhttp://h/live/4.ts\n")
            << "0|A|Uncategorized|http://h/live/1.ts;1|B|Uncategorized|http://h/live/2.ts;3|C|Uncategorized|http://h/live/4.ts"
            << "2|Film|Uncategorized|http://h/movie/3.mp4" << ""
            << v + ",Uncategorized/" + mv + ",Uncategorized/" << QStringList();
        // The user agent and referrer come from #EXTVLCOPT, while network-caching adds nothing.
        // The blank line is skipped and the address loses its surrounding blanks. B has no option
        // lines, so it carries no suffix.
        QTest::addRow("option lines and blank lines before the address are passed over")
            << QByteArray("#EXTINF:-1 tvg-name=\"A\" group-title=\"G\",A\n#EXTVLCOPT:http-user-agent=Agent/1.0\n\n"
                          "#EXTVLCOPT:http-referrer=http://r/\n#EXTVLCOPT:network-caching=1000\n  http://h/live/1.ts  \n"
                          "#EXTINF:-1 tvg-name=\"B\" group-title=\"G\",B\nhttp://h/live/2.ts\n")
            << "0|A|G|http://h/live/1.ts|ua=Agent/1.0|ref=http://r/;1|B|G|http://h/live/2.ts" << "" << ""
            << v + ",G//" << QStringList();
        // From the JSON object, User-Agent and Referer fill their own fields and Cookie stays as a
        // header. The value holding CR LF, the name with a blank and the numeric value are absent
        // from the expected result.
        QTest::addRow("#EXTHTTP headers; unsafe headers are dropped")
            << QByteArray("#EXTINF:-1,A\n#EXTHTTP:{\"User-Agent\":\"UA\",\"Referer\":\"http://r/\",\"Cookie\":\"k=v\","
                          "\"X-Bad\":\"a\\r\\nHost: evil\",\"Bad Name\":\"x\",\"X-Num\":5}\nhttp://h/live/1.ts\n")
            << "0|A|Uncategorized|http://h/live/1.ts|ua=UA|ref=http://r/|Cookie: k=v" << "" << ""
            << v + ",Uncategorized//" << QStringList();
        // The #KODIPROP headers are percent-decoded, so "K%20UA" becomes "K UA", and license_type
        // adds nothing. #EXTGRP gives the group when there is no group-title. For C,
        // "User-Agent=Pipe" after the bar wins over user-agent="Short", and the bar part is cut
        // from the address.
        QTest::addRow("#KODIPROP headers, #EXTGRP group, options on the #EXTINF line and after | in the address")
            << QByteArray("#EXTINF:-1,A\n#EXTGRP:Sport\n#KODIPROP:inputstream.adaptive.license_type=x\n"
                          "#KODIPROP:inputstream.adaptive.stream_headers=User-Agent=K%20UA&Origin=http%3A%2F%2Fo\nhttp://h/live/1.ts\n"
                          "#EXTINF:-1 http-user-agent=\"Line UA\" http-referrer=\"http://l/\",B\nhttp://h/live/2.ts\n"
                          "#EXTINF:-1 user-agent=\"Short\",C\nhttp://h/live/3.m3u8|User-Agent=Pipe&X-Id=7\n")
            << "0|A|Sport|http://h/live/1.ts|ua=K UA|Origin: http://o;1|B|Uncategorized|http://h/live/2.ts|ua=Line UA|ref=http://l/;"
               "2|C|Uncategorized|http://h/live/3.m3u8|ua=Pipe|X-Id: 7"
            << "" << "" << v + ",Sport,Uncategorized//" << QStringList();
        // "vod" in the host makes a movie despite the /series/ path. A movie keeps its whole
        // group, comma included, as its category id.
        QTest::addRow("vod anywhere in the address makes a movie, even under /series/")
            << QByteArray("#EXTINF:-1 tvg-name=\"M\" group-title=\"News,Sport\",M\nhttp://vod.h/series/u/p/9.mkv\n")
            << "" << "0|M|News,Sport|http://vod.h/series/u/p/9.mkv" << ""
            << "/" + mv + ",News,Sport/" << QStringList();
        // Both the channel and the series get category "News" from "News,Sport". Only movies keep
        // the full text.
        QTest::addRow("live and series take the group up to its first comma")
            << QByteArray("#EXTINF:-1 tvg-name=\"C\" group-title=\"News,Sport\",C\nhttp://h/live/u/p/1.ts\n"
                          "#EXTINF:-1 tvg-name=\"Show S01E01\" group-title=\"News,Sport\",x\nhttp://h/series/u/p/2.mkv\n")
            << "0|C|News|http://h/live/u/p/1.ts" << "" << "Show|Show |News|Season 1=1|1@1"
            << v + ",News//" + v + ",News" << QStringList();
        // The first S followed by two digits is the tag. In "NEWS24 S01E01" that is the "S24"
        // inside NEWS24, so the series id is "NEW" and the season is 24. The two Show episodes are
        // adjacent, so they form one series whose seasons are listed in the order met: 10, then 0.
        QTest::addRow("season tag anywhere in the name; S10 is season 10")
            << QByteArray("#EXTINF:-1 tvg-name=\"NEWS24 S01E01\",x\nhttp://h/series/1.mp4\n"
                          "#EXTINF:-1 tvg-name=\"Show S10E02\",x\nhttp://h/series/2.mp4\n"
                          "#EXTINF:-1 tvg-name=\"Show S00E01\",x\nhttp://h/series/3.mp4\n")
            << "" << "" << "NEW|NEW|Uncategorized|Season 24=24|0@24;Show|Show |Uncategorized|Season 10=10,Season 0=0|1@10,2@0"
            << "//" + v + ",Uncategorized" << QStringList();
        // A's episodes at positions 0 and 2 join because the film at position 1 does not end the
        // run. B at 3 ends it, so the A episode at 4 opens a second series with the same id "A"
        // and only season 2.
        QTest::addRow("series are runs of consecutive episodes; movies do not break a run")
            << QByteArray("#EXTINF:-1 tvg-name=\"A S01E01\",x\nhttp://h/series/1.mp4\n"
                          "#EXTINF:-1 tvg-name=\"Film\",x\nhttp://h/movie/2.mp4\n"
                          "#EXTINF:-1 tvg-name=\"A S01E02\",x\nhttp://h/series/3.mp4\n"
                          "#EXTINF:-1 tvg-name=\"B S01E01\",x\nhttp://h/series/4.mp4\n"
                          "#EXTINF:-1 tvg-name=\"A S02E01\",x\nhttp://h/series/5.mp4\n")
            << "" << "1|Film|Uncategorized|http://h/movie/2.mp4"
            << "A|A |Uncategorized|Season 1=1|0@1,2@1;B|B |Uncategorized|Season 1=1|3@1;A|A |Uncategorized|Season 2=2|4@2"
            << "/" + mv + ",Uncategorized/" + v + ",Uncategorized" << QStringList();
        // The id "DrWho" loses the blanks and the dash, while the title "Dr - Who " keeps them.
        QTest::addRow("series id drops blanks and dashes")
            << QByteArray("#EXTINF:-1 tvg-name=\"Dr - Who S01E01\",x\nhttp://h/series/1.mp4\n")
            << "" << "" << "DrWho|Dr - Who |Uncategorized|Season 1=1|0@1" << "//" + v + ",Uncategorized"
            << QStringList();
        // An empty group gives "Uncategorized", and no comma at all gives title "Unknown". The
        // tvg-name "News=HD=" shows as "NewsHD". The group ",Sport" cut at its first comma leaves
        // an empty category id, which is why the channel categories end with a trailing comma.
        QTest::addRow("missing or empty names and groups")
            << QByteArray("#EXTINF:-1 group-title=\"\",\nhttp://h/live/1.ts\n"
                          "#EXTINF:-1 tvg-name=\"\" tvg-logo=\"http://h/l.png\"\nhttp://h/movie/2.mp4\n"
                          "#EXTINF:-1 tvg-name=\"News=HD=\" group-title=\",Sport\",x\nhttp://h/live/3.ts\n")
            << "0|Unknown|Uncategorized|http://h/live/1.ts;2|NewsHD||http://h/live/3.ts"
            << "1|Unknown|Uncategorized|http://h/movie/2.mp4" << ""
            << v + ",Uncategorized,/" + mv + ",Uncategorized/" << QStringList();
        // The row covers the byte order mark, CRLF, and a lone CR ending B's lines. C is followed
        // only by blank lines, so it is reported at position 2 and is not listed.
        QTest::addRow("CRLF and lone CR line ends and a byte order mark")
            << QByteArray("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1 tvg-name=\"A\" group-title=\"G\",A\r\nhttp://h/live/1.ts\r\n"
                          "#EXTINF:-1 tvg-name=\"B\" group-title=\"G\",B\rhttp://h/live/2.ts\r"
                          "#EXTINF:-1 tvg-name=\"C\" group-title=\"G\",C\r\n\r\n")
            << "0|A|G|http://h/live/1.ts;1|B|G|http://h/live/2.ts" << "" << "" << v + ",G//"
            << QStringList{QStringLiteral("parsing m3u error 2, the entry has no address line")};
        // The attributes are found even when glued together without blanks. The empty
        // http-user-agent gives the channel no options, so its summary has no suffix.
        QTest::addRow("attributes in any order, without blanks between them")
            << QByteArray("#EXTINF:-1 group-title=\"Altro\"tvg-logo=\"http://h/x.png\"tvg-name=\"TV2000\":http-user-agent=\"\",TV2000\nhttp://h/live/1.ts\n")
            << "0|TV2000|Altro|http://h/live/1.ts" << "" << "" << v + ",Altro//" << QStringList();
        // x-tvg-name and my-group-title are not taken as tvg-name or group-title, so the display
        // name and the default category apply.
        QTest::addRow("an attribute name inside a longer one is not that attribute")
            << QByteArray("#EXTINF:-1 x-tvg-name=\"Wrong\" my-group-title=\"Wrong\",Right\nhttp://h/live/1.ts\n")
            << "0|Right|Uncategorized|http://h/live/1.ts" << "" << "" << v + ",Uncategorized//" << QStringList();
        // The second tvg-name is ignored. The group-title has no closing quote on its line, so it
        // counts as missing and the channel falls back to "Uncategorized".
        QTest::addRow("the first of a repeated attribute counts; an unterminated one is absent")
            << QByteArray("#EXTINF:-1 tvg-name=\"First\" tvg-name=\"Second\" group-title=\"G,Shown\nhttp://h/live/1.ts\n")
            << "0|First|Uncategorized|http://h/live/1.ts" << "" << "" << v + ",Uncategorized//" << QStringList();
        // The episode name has no S with two digits, so position 0 is skipped with its reason.
        // "Gone" is followed by another #EXTINF, and "Last" ends the text without a newline. C
        // keeps id 1 because ids are positions, not counts of the entries kept.
        QTest::addRow("unreadable entries are reported with their position")
            << QByteArray("#EXTINF:-1 tvg-name=\"Nameless episode\",x\nhttp://h/series/1.mp4\n"
                          "#EXTINF:-1 tvg-name=\"C\",C\nhttp://h/live/2.ts\n"
                          "#EXTINF:-1 tvg-name=\"Gone\",no address line\n"
                          "#EXTINF:-1 tvg-name=\"Last\",no address line")
            << "1|C|Uncategorized|http://h/live/2.ts" << "" << "" << v + ",Uncategorized//"
            << QStringList{QStringLiteral("parsing m3u error 0, no season tag (S and two digits) in the name"),
                           QStringLiteral("parsing m3u error 2, the entry has no address line"),
                           QStringLiteral("parsing m3u error 3, the entry has no address line")};
        QTest::addRow("network streams are listed; local files and unknown schemes are not")
            << QByteArray("#EXTINF:-1 tvg-name=\"R\",R\nrtmp://h/live/1\n#EXTINF:-1 tvg-name=\"S\",S\nRTSP://h/2\n"
                          "#EXTINF:-1,F\nfile:///etc/passwd\n#EXTINF:-1,P\n/home/u/a.ts\n#EXTINF:-1,U\nudp://@239.0.0.1:1234\n")
            << "0|R|Uncategorized|rtmp://h/live/1;1|S|Uncategorized|RTSP://h/2;4|U|Uncategorized|udp://@239.0.0.1:1234"
            << "" << "" << v + ",Uncategorized//" << QStringList();
        // Each byte that is not valid UTF-8 turns into U+FFFD in both the title and the category
        // id.
        QTest::addRow("bytes that are not UTF-8 do not stop the parse")
            << QByteArray("#EXTINF:-1 tvg-name=\"Caf\xE9\" group-title=\"\xFF\xFE\",x\nhttp://h/live/1.ts\n")
            << QStringLiteral("0|Caf\uFFFD|\uFFFD\uFFFD|http://h/live/1.ts") << "" << ""
            << v + QStringLiteral(",\uFFFD\uFFFD//") << QStringList();
        QTest::addRow("groups that differ only in bytes that are not UTF-8 are one category")
            << QByteArray("#EXTINF:-1 group-title=\"News\xFF\",A\nhttp://h/live/1.ts\n"
                          "#EXTINF:-1 group-title=\"News\xFE\",B\nhttp://h/live/2.ts\n"
                          "#EXTINF:-1 group-title=\"News\xFF\",C\nhttp://h/live/3.ts\n")
            << QStringLiteral("0|A|News\uFFFD|http://h/live/1.ts;1|B|News\uFFFD|http://h/live/2.ts;2|C|News\uFFFD|http://h/live/3.ts")
            << "" << "" << v + QStringLiteral(",News\uFFFD//") << QStringList();
        QTest::addRow("a two-digit duration still starts an entry")
            << QByteArray("#EXTINF:-10 tvg-name=\"A\",A\nhttp://h/live/1.ts\n")
            << "0|A|Uncategorized|http://h/live/1.ts" << "" << "" << v + ",Uncategorized//"
            << QStringList();
    }

    // Every section's summary, the three category lists and the diagnostics must match the row
    // exactly. The text is then parsed a second time as UTF-16.
    void parsesEdgeCases()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, channels);
        QFETCH(QString, movies);
        QFETCH(QString, series);
        QFETCH(QString, categories);
        QFETCH(QStringList, skipped);
        const Parsed p = parse(text);
        const Catalogue &c = p.catalogue;
        QCOMPARE(summary(c.channels), channels);
        QCOMPARE(summary(c.movies, false), movies);
        QCOMPARE(summary(c.series, true), series);
        QCOMPARE(categoryIds(c.channelCategories) + QLatin1Char('/') + categoryIds(c.movieCategories)
                     + QLatin1Char('/') + categoryIds(c.seriesCategories),
                 categories);
        // The diagnostics are compared as an ordered list, so the order in which problems are
        // reported matters.
        QCOMPARE(p.diagnostics, skipped);

        // The same text read back as UTF-16 (as the cache gives it) parses alike,
        // except for bytes that were never UTF-8 in the first place.
        const Catalogue again = parseM3uText(QStringView(QString::fromUtf8(text)), {},
                                             VirtualTitles::forM3u());
        // The second parse passes no marks, no counters and no diagnostic sink, so only the
        // catalogue parts are compared.
        QCOMPARE(summary(again.channels), summary(c.channels));
        QCOMPARE(summary(again.series, true), summary(c.series, true));
    }

    // Addresses and pictures are kept in UTF-8: pointing into a downloaded
    // list (which they keep alive), copied from a borrowed one, or encoded
    // from the UTF-16 text of the cache. Every way reads back the same.
    void addressesAndPicturesReadBackFromEveryInput_data()
    {
        // The column selects the overload: 0 parses an owned QByteArray, 1 a QByteArrayView, and 2
        // a QStringView of the UTF-16 text.
        QTest::addColumn<int>("input");
        QTest::newRow("owned bytes, released after the parse") << 0;
        QTest::newRow("borrowed bytes") << 1;
        QTest::newRow("UTF-16 text") << 2;
    }
    void addressesAndPicturesReadBackFromEveryInput()
    {
        QFETCH(int, input);
        // The text has a byte order mark and non-ASCII letters in a picture and in an address. It
        // also has blanks around the movie address, an empty picture, and options after a bar on
        // the episode address.
        const QString text = QStringLiteral(
            "\uFEFF#EXTM3U\n"
            "#EXTINF:-1 tvg-logo=\"http://h/l\u00F6go.png\",Live\nhttp://h/live/caf\u00E9.ts\n"
            "#EXTINF:-1 tvg-logo=\"http://h/m.png\",Film\n http://h/movie/1.mkv \n"
            "#EXTINF:-1 tvg-logo=\"\",Show S01E01\nhttp://h/series/2.mkv|User-Agent=x\n");
        Catalogue c;
        if (input == 0) {
            QByteArray bytes = text.toUtf8();
            c = parseM3uText(bytes, {}, VirtualTitles::forM3u());
            // QByteArray is implicitly shared, so fill detaches this buffer if the records still
            // share it. Overwriting it therefore shows whether the records depend on the caller's
            // copy.
            bytes.fill('#'); // the records must not see the buffer's later life
        } else if (input == 1) {
            const QByteArray bytes = text.toUtf8();
            c = parseM3uText(QByteArrayView(bytes), {}, VirtualTitles::forM3u());
        } else {
            c = parseM3uText(QStringView(text), {}, VirtualTitles::forM3u());
        }
        // Icons and addresses are converted to QString before comparing, so the check covers how
        // the UTF-8 is decoded as well as what is stored.
        QCOMPARE(c.channels.size(), 1);
        QCOMPARE(QString(c.channels[0]->icon), QStringLiteral("http://h/l\u00F6go.png"));
        QCOMPARE(QString(c.channels[0]->m3uUrl), QStringLiteral("http://h/live/caf\u00E9.ts"));
        QCOMPARE(c.movies.size(), 1);
        QCOMPARE(QString(c.movies[0]->icon), QStringLiteral("http://h/m.png"));
        QCOMPARE(QString(c.movies[0]->m3uUrl), QStringLiteral("http://h/movie/1.mkv"));
        QCOMPARE(c.series.size(), 1);
        // tvg-logo="" leaves the episode's icon empty. The address loses its "|User-Agent=x" part.
        const EpisodPtr episode = c.series[0]->episodes->at(0);
        QVERIFY(episode->icon.isEmpty());
        QCOMPARE(QString(episode->m3uUrl), QStringLiteral("http://h/series/2.mkv"));
    }

    // A caller that lets go of the text as it is read (a mapped file given
    // back page by page) gets the same catalogue: here every part handed
    // back is wiped at once, on both reading threads.
    void textLetGoAsItIsRead()
    {
        // The loop grows the text to at least 20 << 20 bytes, which is 20,971,520. Groups change
        // every 5000 entries, three consecutive entries share a logo, and every fourth entry is a
        // movie. After every 7000th entry an episode is added, whose number is i % 9, so i = 7000
        // gives E07.
        QByteArray text("#EXTM3U\n");
        for (int i = 0; text.size() < (20 << 20); ++i) {
            const QByteArray n = QByteArray::number(i);
            const QByteArray group = "G" + QByteArray::number(i / 5000);
            const QByteArray logo = "http://h/logo/" + QByteArray::number(i / 3) + ".png";
            text += "#EXTINF:-1 tvg-id=\"c" + n + "\" tvg-logo=\"" + logo + "\" group-title=\"" + group
                    + "\",Name " + n + "\nhttp://h/" + (i % 4 == 0 ? "movie/" : "live/") + n + ".ts\n";
            if (i % 7000 == 0)
                text += "#EXTINF:-1 group-title=\"" + group + "\",Show S01E0" + QByteArray::number(i % 9)
                        + "\nhttp://h/series/" + n + ".mkv\n";
        }
        // This whole-buffer parse, with no release callback, is the reference the piecewise read
        // must equal.
        const Catalogue whole = parseM3uText(QByteArrayView(text), {}, VirtualTitles::forM3u());

        QByteArray wiped = text;
        std::mutex lock;
        QList<QByteArrayView> parts;
        // The arguments after the titles are: no counters, no diagnostic sink, and a callback for
        // each finished part. The callback checks that the part lies inside the buffer and zeroes
        // it at once. It appends under the mutex because parts may arrive from more than one
        // thread.
        const Catalogue read = parseM3uText(
            QByteArrayView(wiped), {}, VirtualTitles::forM3u(), nullptr, {},
            [&](QByteArrayView done) {
                QVERIFY(done.data() >= wiped.constData()
                        && done.data() + done.size() <= wiped.constData() + wiped.size());
                std::memset(const_cast<char *>(done.data()), 0, std::size_t(done.size()));
                const std::lock_guard<std::mutex> held(lock);
                parts << done;
            });
        // Two or more parts show that the text really was handed back piece by piece rather than
        // in one go.
        QVERIFY(parts.size() >= 2);
        QCOMPARE(summary(read.channels), summary(whole.channels));
        QCOMPARE(summary(read.movies, false), summary(whole.movies, false));
        QCOMPARE(summary(read.series, true), summary(whole.series, true));
        // The summaries leave out pictures and epgChannelId, so these are compared separately.
        // Wiped pages would show up here if any of them were still read.
        auto pictures = [](const Catalogue &c) {
            QStringList out;
            for (const auto &x : c.channels)
                out << QString(x->icon) + x->epgChannelId;
            for (const auto &x : c.movies)
                out << QString(x->icon);
            return out;
        };
        QCOMPARE(pictures(read), pictures(whole));
        // Only the channel and movie category ids are compared.
        auto categories = [](const CategoryList &list) {
            QStringList out;
            for (const auto &x : list)
                out << x->id;
            return out;
        };
        QCOMPARE(categories(read.channelCategories), categories(whole.channelCategories));
        QCOMPARE(categories(read.movieCategories), categories(whole.movieCategories));
    }

    // A channel keeps the number the list gives it (tvg-chno), else its place
    // among the channels of the file; movies in between take no place.
    void channelNumbers_data()
    {
        // Each row lists the expected channel numbers in file order.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("numbers");
        // The movie between A and B takes no place, so B is 2. Numbers count from 1, while ids
        // count from 0.
        QTest::addRow("places in the file")
            << QByteArray("#EXTM3U\n#EXTINF:-1,A\nhttp://h/live/1.ts\n#EXTINF:-1,M\nhttp://h/movie/9.mkv\n"
                          "#EXTINF:-1,B\nhttp://h/live/2.ts\n")
            << QList<int>{1, 2};
        // C keeps its own 7 even though it is third. B, which has no tvg-chno, gets its place, 2.
        QTest::addRow("tvg-chno wins, the rest by place")
            << QByteArray("#EXTM3U\n#EXTINF:-1 tvg-chno=\"101\",A\nhttp://h/live/1.ts\n"
                          "#EXTINF:-1,B\nhttp://h/live/2.ts\n#EXTINF:-1 tvg-chno=\"7\" tvg-id=\"c\",C\nhttp://h/live/3.ts\n")
            << QList<int>{101, 2, 7};
        // "x1", "-4" and the empty value are rejected, so all three channels fall back to their
        // places 1, 2 and 3.
        QTest::addRow("a number that is not one counts as none")
            << QByteArray("#EXTM3U\n#EXTINF:-1 tvg-chno=\"x1\",A\nhttp://h/live/1.ts\n"
                          "#EXTINF:-1 tvg-chno=\"-4\",B\nhttp://h/live/2.ts\n#EXTINF:-1 tvg-chno=\"\",C\nhttp://h/live/3.ts\n")
            << QList<int>{1, 2, 3};
    }
    void channelNumbers()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, numbers);
        const Parsed p = parse(text);
        QList<int> got;
        for (const ChannelPtr &c : p.catalogue.channels)
            got << c->number;
        QCOMPARE(got, numbers);
    }

    // One entry of each kind is given because a section with no entries gets no categories. The
    // first three titles of each section are then compared.
    void virtualCategoriesNameTheirSection()
    {
        const Parsed p = parse("#EXTINF:-1 tvg-name=\"A S01E01\",x\nhttp://h/series/1.mp4\n"
                               "#EXTINF:-1 tvg-name=\"F\",x\nhttp://h/movie/2.mp4\n"
                               "#EXTINF:-1 tvg-name=\"C\",x\nhttp://h/live/3.ts\n");
        auto titles = [](const CategoryList &l) {
            QStringList t;
            for (int i = 0; i < 3; ++i)
                t << l.at(i)->title;
            return t;
        };
        QCOMPARE(titles(p.catalogue.movieCategories),
                 (QStringList{"Resume to Watch Movies", "ALL", "Favorites"}));
        QCOMPARE(titles(p.catalogue.seriesCategories),
                 (QStringList{"Recently Viewed Series", "ALL", "Favorites"}));
        QCOMPARE(titles(p.catalogue.channelCategories),
                 (QStringList{"Recently Viewed Live TV", "ALL", "Favorites"}));
    }

    // The addresses come from #EXTM3U header lines and make up the parse counters' guide list.
    void guideAddressesFromTheHeader_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("urls");
        QTest::addRow("none") << QByteArray("#EXTM3U\n#EXTINF:-1,A\nhttp://h/1.ts\n") << QStringList();
        // The url-tvg value is split at its comma and the blank after it is trimmed. The refresh
        // attribute adds nothing.
        QTest::addRow("url-tvg with two addresses")
            << QByteArray("#EXTM3U url-tvg=\"http://g/a.xml, http://g/b.xml.gz\" refresh=\"3600\"\n")
            << QStringList{"http://g/a.xml", "http://g/b.xml.gz"};
        // A later #EXTM3U line, even one after entries, is read as well. The repeated a.xml
        // appears once, at its first place.
        QTest::addRow("x-tvg-url, tvg-url and a second header line; each address once")
            << QByteArray("#EXTM3U x-tvg-url=\"http://g/a.xml\"\n#EXTINF:-1,A\nhttp://h/1.ts\n"
                          "#EXTM3U tvg-url=\"http://g/c.xml\" url-tvg=\"http://g/a.xml\"\n")
            << QStringList{"http://g/a.xml", "http://g/c.xml"};
    }
    void guideAddressesFromTheHeader()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, urls);
        QCOMPARE(parse(text).stats.guideUrls, urls);
    }

    // A list of nothing but unreadable entries reports the first ones and
    // counts the rest.
    void diagnosticsAreCapped()
    {
        // Each line opens an entry whose next line is another #EXTINF, so all 500 lack an address.
        // Every one is counted, but only the first kM3uDiagnosticLines are reported, in order.
        // That is why the last report carries position kM3uDiagnosticLines - 1.
        QByteArray text;
        for (int i = 0; i < 500; ++i)
            text += "#EXTINF:-1,No address\n";
        const Parsed p = parse(text);
        QCOMPARE(p.stats.skipped, 500);
        QCOMPARE(p.diagnostics.size(), kM3uDiagnosticLines);
        QCOMPARE(p.diagnostics.last(), m3uErrorLine(kM3uDiagnosticLines - 1, "the entry has no address line"));
    }

    void marksFollowPositions()
    {
        // Marks are keyed by ids. Movies and channels use positions, "1" being the film and "0"
        // the channel. The series uses "Show", and the episode uses the series id, a dash and the
        // episode's position, 2.
        CatalogueMarks marks;
        marks.favoriteMovies = {QStringLiteral("1")};
        marks.watchedMovies = {QStringLiteral("1")};
        marks.favoriteChannels = {QStringLiteral("0")};
        marks.watchedSeries = {QStringLiteral("Show")};
        marks.favoriteEpisods = {QStringLiteral("Show-2")};
        const QByteArray text = "#EXTINF:-1 tvg-name=\"C\",x\nhttp://h/live/1.ts\n"
                                "#EXTINF:-1 tvg-name=\"F\",x\nhttp://h/movie/2.mp4\n"
                                "#EXTINF:-1 tvg-name=\"Show S01E01\",x\nhttp://h/series/3.mp4\n";
        const Parsed p = parse(text, marks);
        QVERIFY(p.catalogue.channels.at(0)->liked);
        QVERIFY(p.catalogue.movies.at(0)->liked && p.catalogue.movies.at(0)->watched);
        // Only watchedSeries names "Show", so the series is watched but not liked.
        QVERIFY(p.catalogue.series.at(0)->watched && !p.catalogue.series.at(0)->liked);
        QVERIFY(p.catalogue.series.at(0)->episodes->at(0)->liked);

        // One entry more in front: every position moves and the marks stay behind.
        const Parsed shifted = parse("#EXTINF:-1 tvg-name=\"New\",x\nhttp://h/live/0.ts\n" + text, marks);
        QVERIFY(shifted.catalogue.channels.at(0)->liked); // the new entry now holds position 0
        QVERIFY(!shifted.catalogue.channels.at(1)->liked);
        QVERIFY(!shifted.catalogue.movies.at(0)->liked);
        QCOMPARE(shifted.catalogue.movies.at(0)->id, QStringLiteral("2"));
    }

    // The whole path: download, cache, marks from the store, the same result
    // from the cached copy.
    void downloadsCachesAndReadsBack()
    {
        // Setting the update period makes the second load within the period use the stored copy
        // instead of the server.
        Server server;
        QVERIFY2(server.start(), qPrintable(server.server.errorString()));
        Services s;
        s.putSetting(StorageKeys::contentUpdatePeriod, QStringLiteral("1"));
        // CRLF line ends and backslash-escaped quotes inside tvg-name test that the stored literal
        // keeps the text unchanged.
        const QByteArray text = "#EXTM3U\r\n#EXTINF:-1 tvg-name=\"Say \\\"hi\\\"\" group-title=\"G\",x\r\n"
                                "http://h/live/1.ts\r\n#EXTINF:-1 tvg-name=\"Film\",x\r\nhttp://h/movie/2.mp4\r\n";
        const QString url = server.serve(QStringLiteral("list.m3u"), text);

        const Catalogue first = QCoro::waitFor(s.content.parseM3U(url));
        QCOMPARE(first.channels.size(), 1);
        QCOMPARE(first.movies.size(), 1);
        // The stored copy is a JSON string literal, and decoding it must give back exactly the
        // downloaded text.
        QCOMPARE(ContentRepository::decodeJsonString(s.get(StorageKeys::savedM3uData)).value(),
                 QString::fromUtf8(text));

        // The server's copy goes away: the next load within the period reads the cache.
        QFile::remove(server.files.path() + QStringLiteral("/list.m3u"));
        // The favorite is put into the store only after the first load. The cached read marking
        // the film as liked shows that the marks are read from the store on each load.
        s.put(StorageKeys::favoriteMovies, QStringLiteral("1"));
        const Catalogue second = QCoro::waitFor(s.content.parseM3U(url));
        QCOMPARE(summary(second.channels), summary(first.channels));
        QVERIFY(second.movies.at(0)->liked);
    }

    void quirksListOverHttp()
    {
        Server server;
        QVERIFY2(server.start(), qPrintable(server.server.errorString()));
        Services s;
        // The expected values come from the list the test server serves. The last movie's accented
        // title checks that non-ASCII text arrives intact.
        const Catalogue c = QCoro::waitFor(s.content.parseM3U(server.base() + QStringLiteral("/lists/quirks.m3u")));
        QVERIFY(!c.channels.isEmpty());
        QCOMPARE(c.channels.at(0)->categoryId, QStringLiteral("News"));
        QCOMPARE(c.channels.at(0)->title, QStringLiteral("First Channel"));
        QVERIFY(!ids(c.series).isEmpty());
        QCOMPARE(c.movies.last()->title, QStringLiteral("Crème brûlée"));

        // An address that does not answer gives an empty catalogue (on a
        // playlist without a copy of its own; one with a copy would use it).
        Services other;
        // A fresh Services has no stored copy for this address, so a failed download yields a
        // catalogue with no channels and no categories.
        const Catalogue none = QCoro::waitFor(other.content.parseM3U(server.base() + QStringLiteral("/lists/missing.m3u")));
        QVERIFY(none.channels.isEmpty() && none.movieCategories.isEmpty());
    }

    void cacheLiteralRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("plain") << QStringLiteral("#EXTM3U\n");
        QTest::addRow("quotes, backslashes, CR LF, tab") << QStringLiteral("a\"b\\c\r\n\td");
        QTest::addRow("control and non-ASCII") << QStringLiteral("\x01\x1f é 漢字 \U0001F600");
        QTest::addRow("empty") << QString();
    }
    void cacheLiteralRoundTrip()
    {
        QFETCH(QString, text);
        // The encoded literal must decode back to the same text.
        const QString literal = ContentRepository::encodeJsonString(text);
        QCOMPARE(ContentRepository::decodeJsonString(literal).value(), text);
        // It is JSON a standard reader agrees with.
        const QVariant standard = QJsonDocument::fromJson(("[" + literal + "]").toUtf8()).array().at(0).toVariant();
        QCOMPARE(standard.toString(), text);
        // The UTF-8 forms write and read the same bytes.
        QCOMPARE(JsonString::encodeUtf8(text.toUtf8()), literal.toUtf8());
        QCOMPARE(JsonString::decodeUtf8(literal.toUtf8()).value(), text.toUtf8());
    }

    // Escapes this program never writes but a JSON writer may: both readers
    // agree, except on half a surrogate pair, which UTF-8 cannot hold.
    void cacheLiteralEscapes_data()
    {
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("text");
        // utf8 tells whether decodeUtf8 yields a value. It is false only for a lone surrogate
        // half, which the UTF-16 decoder keeps as it is.
        QTest::addColumn<bool>("utf8");
        QTest::addRow("slash and letters") << QStringLiteral("\"a\\/b\\u00e9\\u6F22\"") << QStringLiteral("a/bé漢") << true;
        QTest::addRow("surrogate pair") << QStringLiteral("\"\\ud83d\\ude00!\"") << QStringLiteral("\U0001F600!") << true;
        QTest::addRow("lone high surrogate") << QStringLiteral("\"x\\ud83dy\"") << QString::fromUtf16(u"x\xD83Dy") << false;
        QTest::addRow("lone low surrogate") << QStringLiteral("\"\\ude00\"") << QString::fromUtf16(u"\xDE00") << false;
        // Whitespace before and after the quoted literal is accepted and is not part of the text.
        QTest::addRow("blanks around") << QStringLiteral(" \r\n\"a\"\t") << QStringLiteral("a") << true;
    }
    void cacheLiteralEscapes()
    {
        QFETCH(QString, literal);
        QFETCH(QString, text);
        QFETCH(bool, utf8);
        QCOMPARE(JsonString::decode(literal).value(), text);
        const auto bytes = JsonString::decodeUtf8(literal.toUtf8());
        QCOMPARE(bytes.has_value(), utf8);
        if (utf8)
            QCOMPARE(*bytes, text.toUtf8());
    }

    // A copy an older build wrote (with escapes, one a lone surrogate) is read
    // as it was.
    void cachedCopyWithEscapesReadsBack()
    {
        Server server;
        QVERIFY2(server.start(), qPrintable(server.server.errorString()));
        Services s;
        // The period setting makes the next loads read the stored copy. The first load has to
        // succeed so that there is a copy to overwrite.
        s.putSetting(StorageKeys::contentUpdatePeriod, QStringLiteral("1"));
        const QByteArray text = "#EXTM3U\n#EXTINF:-1,x\nhttp://h/live/1.ts\n";
        const QString url = server.serve(QStringLiteral("list.m3u"), text);
        QCOMPARE(QCoro::waitFor(s.content.parseM3U(url)).channels.size(), 1);
        QFile::remove(server.files.path() + QStringLiteral("/list.m3u"));

        const QString escaped = QStringLiteral("\"#EXTM3U\\n#EXTINF:-1 tvg-name=\\\"Cr\\u00e8me \\ud83d\\ude00\\\",x\\n"
                                               "http:\\/\\/h\\/live\\/1.ts\\n\"");
        s.put(StorageKeys::savedM3uData, escaped);
        const Catalogue fromEscapes = QCoro::waitFor(s.content.parseM3U(url));
        QCOMPARE(fromEscapes.channels.size(), 1);
        QCOMPARE(fromEscapes.channels.at(0)->title, QStringLiteral("Crème \U0001F600"));
        QCOMPARE(fromEscapes.channels.at(0)->m3uUrl.toString(), QStringLiteral("http://h/live/1.ts"));

        s.put(StorageKeys::savedM3uData, QStringLiteral("\"#EXTM3U\\n#EXTINF:-1,a\\ud800b\\nhttp://h/live/2.ts\\n\""));
        const Catalogue fromLone = QCoro::waitFor(s.content.parseM3U(url));
        QCOMPARE(fromLone.channels.size(), 1);
        QVERIFY(fromLone.channels.at(0)->title.startsWith(QLatin1Char('a')));
        QCOMPARE(fromLone.channels.at(0)->m3uUrl.toString(), QStringLiteral("http://h/live/2.ts"));
    }

    void malformedCacheLiteralIsRejected_data()
    {
        QTest::addColumn<QString>("literal");
        QTest::addRow("no quotes") << QStringLiteral("abc");
        QTest::addRow("unterminated") << QStringLiteral("\"abc");
        QTest::addRow("bad escape") << QStringLiteral("\"a\\qb\"");
        QTest::addRow("raw quote inside") << QStringLiteral("\"a\"b\"");
        QTest::addRow("short unicode escape") << QStringLiteral("\"\\u12\"");
    }
    void malformedCacheLiteralIsRejected()
    {
        QFETCH(QString, literal);
        QVERIFY(!ContentRepository::decodeJsonString(literal).has_value());
    }
};

// QTEST_GUILESS_MAIN runs the test object under a QCoreApplication, whose event loop lets the
// QCoro::waitFor calls finish the downloads.
QTEST_GUILESS_MAIN(TestM3u)
#include "tst_m3u.moc"
