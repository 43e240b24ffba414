// Catch-up of M3U channels: the attributes the list gives (on entries and as
// the header's defaults), which programmes can be played back, and the
// addresses built for them. The addresses' local time fields are written in
// a zone with daylight saving, with programmes across the autumn change.

#include <QTest>

#include <cstdlib>
#include <ctime>

#include "repositories/content/m3u/m3u_parser.h"
#include "repositories/player/m3u_catchup_address.h"

namespace {

// Before anything reads the local zone.
const bool kZoneSet = [] {
    // The third argument 1 overwrites any TZ already in the environment, so the expected local
    // hours in the rows below hold on every machine, whatever zone it runs in.
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library reread TZ now; without it, the local time functions could keep the zone
    // they found before setenv.
    tzset();
    return true;
}();

// Parses a whole playlist held in memory. The view does not copy the bytes, which is fine because
// text outlives the call and the Catalogue is returned by value.
Catalogue parsed(const QByteArray &text)
{
    return parseM3uText(QByteArrayView(text), {}, VirtualTitles::forM3u());
}

// "mode/source/days/correction/shift" of each channel, "-" for none.
QString describe(const ChannelList &channels)
{
    QStringList out;
    for (const ChannelPtr &c : channels) {
        // A channel with no catchup record prints "-", so a list with no catchup at all reads as
        // one dash per channel.
        if (!c->catchup) {
            out << QStringLiteral("-");
            continue;
        }
        const M3uCatchup &k = *c->catchup;
        // Each field is printed as is. An empty source leaves two slashes side by side, as in
        // "//5", and "/archive" is added only when the channel's tvArchive flag is set.
        out << QStringLiteral("%1/%2/%3/%4/%5%6")
                   .arg(int(k.mode)).arg(k.source).arg(k.days).arg(k.correction).arg(k.guideShift)
                   .arg(c->tvArchive ? QStringLiteral("/archive") : QString());
    }
    // Channels are joined by single spaces in list order, so a row's expected string also checks
    // the order of the channels.
    return out.join(QLatin1Char(' '));
}

} // namespace

// Checks the catchup settings the M3U parser gives each channel, the playback window check and the
// addresses built for a programme, all in the zone set above.
class TestM3uCatchup : public QObject {
    Q_OBJECT

private slots:
    // Naming kZoneSet here keeps its initialiser in use; it has already run, before main, by the
    // time this slot is called.
    void initTestCase() { QVERIFY(kZoneSet); }

    // Written from the rules of each mode; times in the guide as shown, the
    // address carrying them less the shift and the correction.
    void addresses_data()
    {
        // Each row gives the entry's attributes, the live address, the programme's start and stop,
        // the current time (all Unix seconds), the settings' shift in hours, the programme's
        // catchup id and the address expected.
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("url");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("stop");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<double>("shift"); // the settings' guide shift
        QTest::addColumn<QString>("catchupId");
        QTest::addColumn<QString>("address"); // "" for none
        // {utc} takes the programme's start and {utcend} its stop, both as plain Unix seconds.
        QTest::addRow("default utc/utcend") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/a.ts?s={utc}&e={utcend}\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/a.ts?s=1797328800&e=1797332400");
        QTest::addRow("default ${start}/${end}/${now}") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/p?b=${start}&e=${end}&n=${now}\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/p?b=1797328800&e=1797332400&n=1797336000");
        // ${timestamp} and {lutc} both take the current time, 1797336000, and not the start.
        QTest::addRow("default ${timestamp} and {lutc}") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/p?t=${timestamp}&l={lutc}\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/p?t=1797336000&l=1797336000");
        // {duration} is stop minus start in seconds: 1797334200 − 1797328800 = 5400.
        QTest::addRow("default duration seconds") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/p?d={duration}&D=${duration}\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797334200) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/p?d=5400&D=5400");
        // The number after the colon divides the duration: 5400 / 60 = 90 minutes.
        QTest::addRow("default duration divided") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/p?m={duration:60}\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797334200) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/p?m=90");
        // {offset} is now minus start: 1797336090 − 1797328800 = 7290. A divisor of 1 keeps 7290,
        // and 7290 / 60 = 121.5 prints as 121, so the division drops the fraction.
        QTest::addRow("default offset") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/p?o={offset}&o1={offset:1}&om={offset:60}\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336090) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/p?o=7290&o1=7290&om=121");
        // A programme still on air has now before its stop, and its offset is still now minus
        // start: 1797329400 − 1797328800 = 600.
        QTest::addRow("default offset of a programme on air") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/p?o={offset:1}\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797329400) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/p?o=600");
        // Bare {Y}{m}{d}{H}{M}{S} are the start's local fields. The start lies 5 seconds past the
        // hour, which shows {S} as the padded "05".
        QTest::addRow("default date fields winter") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/{Y}/{m}/{d}/{H}-{M}-{S}.ts\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328805) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/2026/12/15/11-00-05.ts");
        // The same fields for a summer start, so the zone's summer offset applies and not the
        // winter one.
        QTest::addRow("default date fields summer") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/{Y}{m}{d}{H}{M}.ts\"") << QStringLiteral("http://live.example/1.ts") << qint64(1782928800) << qint64(1782932400) << qint64(1782936000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/202607012000.ts");
        // Despite the name, {utc:…} with format letters prints local fields, the same fields the
        // bare placeholders give, here for both the start and the stop.
        QTest::addRow("default utc format") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/{utc:YmdHMS}-{utcend:YmdHMS}.ts\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/20261215110000-20261215120000.ts");
        // Characters in the format other than Y, m, d, H, M and S, including the space and the
        // dashes, are copied as they stand.
        QTest::addRow("default ${end:Ymd-H-M}") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/${start:Y-m-d H:M}/${end:Ymd-H-M}\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/2026-12-15 11:00/20261215-12-00");
        // The format letters work on the current-time placeholders too.
        QTest::addRow("default now format") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/?n={lutc:YmdHM}&t=${timestamp:HMS}\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/?n=202612151300&t=130000");
        // The start and the stop are 3600 seconds apart, yet both print the same local 02:30
        // because the clock repeats that hour. The duration still comes from Unix seconds, 3600 /
        // 60 = 60.
        QTest::addRow("default across the DST change") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/{utc:YmdHMS}/{utcend:YmdHMS}/{duration:60}\"") << QStringLiteral("http://live.example/1.ts") << qint64(1792888200) << qint64(1792891800) << qint64(1792895400) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/20261025023000/20261025023000/60");
        QTest::addRow("default fields across the DST change") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/{Y}-{m}-{d}T{H}:{M}/${end:H:M}\"") << QStringLiteral("http://live.example/1.ts") << qint64(1792888200) << qint64(1792891800) << qint64(1792895400) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/2026-10-25T02:30/02:30");
        // This stop, 1792893600, lies past the repeated hour, so it prints a later local hour than
        // the stop in the row above.
        QTest::addRow("default end after the change") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/${end:YmdHMS}\"") << QStringLiteral("http://live.example/1.ts") << qint64(1792890000) << qint64(1792893600) << qint64(1792895400) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/20261025030000");
        // A name the builder does not know is left in the address exactly as written, braces and
        // all.
        QTest::addRow("default unknown placeholder kept") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/{channel}/{utc}\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/{channel}/1797328800");
        // A correction of 1 hour takes 3600 from the times: 1797328800 − 3600 = 1797325200. The
        // local fields read 1000, one hour before the 1100 the winter row shows.
        QTest::addRow("default with correction") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/{utc}/{H}{M}\" catchup-correction=\"1\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/1797325200/1000");
        // A negative correction moves the times later: −0.5 hours adds 1800 to each, giving
        // 1797330600 and 1797334200.
        QTest::addRow("default with half hour correction") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/{utc}-{utcend}\" catchup-correction=\"-0.5\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/1797330600-1797334200");
        // The settings' shift of 2 hours takes 7200 seconds away, giving 1797321600 and local
        // 0900.
        QTest::addRow("default with global shift") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/{utc}/{H}{M}\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 2.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/1797321600/0900");
        // A tvg-shift of −1.5 adds 5400 seconds, giving 1797334200 and local 1230.
        QTest::addRow("default with tvg-shift") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/{utc}/{H}{M}\" tvg-shift=\"-1.5\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/1797334200/1230");
        // The shifts add up first, 1 + (−3) = −2. Adding the correction gives −2 + 0.5 = −1.5, so
        // the start moves 1.5 hours later, to local 1230.
        QTest::addRow("default with shift and correction") << QStringLiteral("catchup=\"default\" catchup-source=\"http://arc.example/{utc:YmdHM}\" tvg-shift=\"1\" catchup-correction=\"0.5\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << -3.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/202612151230");
        // A default entry with no catchup-source builds the live address unchanged, as append with
        // an empty source would.
        QTest::addRow("default empty source is append") << QStringLiteral("catchup=\"default\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://live.example/1.ts");
        // Attribute names and the mode value are matched without regard to case.
        QTest::addRow("default mode name in capitals") << QStringLiteral("CATCHUP=\"Default\" Catchup-Source=\"http://arc.example/{utc}\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/1797328800");
        QTest::addRow("catchup-type alias") << QStringLiteral("catchup-type=\"default\" catchup-source=\"http://arc.example/{utc}\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://arc.example/1797328800");
        // Append glues the expanded source onto the live address as written, so the source must
        // bring its own "?" or "&".
        QTest::addRow("append") << QStringLiteral("catchup=\"append\" catchup-source=\"?utc={utc}&lutc={lutc}\"") << QStringLiteral("http://live.example/ch/1.m3u8") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://live.example/ch/1.m3u8?utc=1797328800&lutc=1797336000");
        // The live address already has a query, so the source begins with "&". The duration is
        // 1797331500 − 1797328800 = 2700 seconds, and 2700 / 60 = 45.
        QTest::addRow("append with fields") << QStringLiteral("catchup=\"append\" catchup-source=\"&start={Y}{m}{d}{H}{M}&dur={duration:60}\"") << QStringLiteral("http://live.example/ch/1.m3u8?token=abc") << qint64(1797328800) << qint64(1797331500) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://live.example/ch/1.m3u8?token=abc&start=202612151100&dur=45");
        QTest::addRow("append across the DST change") << QStringLiteral("catchup=\"append\" catchup-source=\"?s={utc:YmdHMS}&e=${end:YmdHMS}\"") << QStringLiteral("http://live.example/ch/1.ts") << qint64(1792888200) << qint64(1792891800) << qint64(1792895400) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://live.example/ch/1.ts?s=20261025023000&e=20261025023000");
        // Shift mode adds utc (the start) and lutc (now) itself and needs no source. It opens a
        // query with "?" when the address has none.
        QTest::addRow("shift") << QStringLiteral("catchup=\"shift\"") << QStringLiteral("http://live.example/ch/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://live.example/ch/1.ts?utc=1797328800&lutc=1797336000");
        // When the address already has a query, the added parameters are joined with "&" instead.
        QTest::addRow("shift with a query") << QStringLiteral("catchup=\"shift\"") << QStringLiteral("http://live.example/ch/1.ts?token=abc") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://live.example/ch/1.ts?token=abc&utc=1797328800&lutc=1797336000");
        // A correction of 2 hours moves only utc, 1797328800 − 7200 = 1797321600; lutc stays at
        // the current time.
        QTest::addRow("shift with correction") << QStringLiteral("catchup=\"SHIFT\" catchup-correction=\"2\"") << QStringLiteral("http://live.example/ch/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://live.example/ch/1.ts?utc=1797321600&lutc=1797336000");
        // A bare timeshift attribute gives shift mode, with the same address as catchup="shift".
        QTest::addRow("legacy timeshift") << QStringLiteral("timeshift=\"3\"") << QStringLiteral("http://live.example/ch/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://live.example/ch/1.ts?utc=1797328800&lutc=1797336000");
        QTest::addRow("legacy tvg-rec") << QStringLiteral("tvg-rec=\"7\"") << QStringLiteral("http://live.example/ch/1.ts?a=1") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://live.example/ch/1.ts?a=1&utc=1797328800&lutc=1797336000");
        // A flussonic address ending in /mpegts has that last segment replaced by
        // timeshift_abs-<start>.ts, with the start in Unix seconds.
        QTest::addRow("flussonic mpegts") << QStringLiteral("catchup=\"flussonic\"") << QStringLiteral("http://fl.example/channel1/mpegts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://fl.example/channel1/timeshift_abs-1797328800.ts");
        // Any query is moved to follow the new file name.
        QTest::addRow("flussonic mpegts with a query") << QStringLiteral("catchup=\"flussonic-ts\"") << QStringLiteral("http://fl.example/channel1/mpegts?token=abc") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://fl.example/channel1/timeshift_abs-1797328800.ts?token=abc");
        // An index.m3u8 address becomes timeshift_rel-<now − start>.m3u8: 1797336000 − 1797328800
        // = 7200.
        QTest::addRow("flussonic index.m3u8") << QStringLiteral("catchup=\"flussonic-hls\"") << QStringLiteral("http://fl.example/channel1/index.m3u8") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://fl.example/channel1/timeshift_rel-7200.m3u8");
        QTest::addRow("flussonic index.m3u8 with a query") << QStringLiteral("catchup=\"flussonic\"") << QStringLiteral("http://fl.example/channel1/index.m3u8?token=abc") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://fl.example/channel1/timeshift_rel-7200.m3u8?token=abc");
        // Any other NAME.m3u8 keeps NAME as a prefix: video-timeshift_rel-7200.m3u8.
        QTest::addRow("flussonic NAME.m3u8") << QStringLiteral("catchup=\"fs\"") << QStringLiteral("http://fl.example/channel1/video.m3u8") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://fl.example/channel1/video-timeshift_rel-7200.m3u8");
        // Here now is 1797334200, so the relative offset is 1797334200 − 1797328800 = 5400.
        QTest::addRow("flussonic NAME.m3u8 with a query") << QStringLiteral("catchup=\"fs\"") << QStringLiteral("http://fl.example/channel1/mono.m3u8?token=abc") << qint64(1797328800) << qint64(1797332400) << qint64(1797334200) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://fl.example/channel1/mono-timeshift_rel-5400.m3u8?token=abc");
        // The absolute form takes the corrected start: 1797328800 − 3600 = 1797325200.
        QTest::addRow("flussonic with correction") << QStringLiteral("catchup=\"flussonic\" catchup-correction=\"1\"") << QStringLiteral("http://fl.example/channel1/mpegts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://fl.example/channel1/timeshift_abs-1797325200.ts");
        // The shift moves only the start, 3600 seconds earlier, and not now, so the offset grows
        // from 7200 to 10800.
        QTest::addRow("flussonic offset with shift") << QStringLiteral("catchup=\"flussonic\"") << QStringLiteral("http://fl.example/channel1/index.m3u8") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 1.0 << QStringLiteral("")
            << QStringLiteral("http://fl.example/channel1/timeshift_rel-10800.m3u8");
        // An address in none of the forms above gives an empty string, meaning no catchup address.
        QTest::addRow("flussonic unknown form") << QStringLiteral("catchup=\"flussonic\"") << QStringLiteral("http://fl.example/channel1/stream.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("");
        // Xtream-style: scheme, host and port are kept, "live" becomes "timeshift", then come the
        // credentials, the duration in minutes (3600 / 60 = 60), the local start as Y-m-d:H-M, and
        // the stream id with its extension.
        QTest::addRow("xc with live") << QStringLiteral("catchup=\"xc\"") << QStringLiteral("http://tv.example:8080/live/user/pass/123.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://tv.example:8080/timeshift/user/pass/60/2026-12-15:11-00/123.ts");
        // An address with no "live" segment and no extension gets ".ts"; the duration is 5400 / 60
        // = 90.
        QTest::addRow("xc without live") << QStringLiteral("catchup=\"xc\"") << QStringLiteral("http://tv.example:8080/user/pass/123") << qint64(1797328800) << qint64(1797334200) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://tv.example:8080/timeshift/user/pass/90/2026-12-15:11-00/123.ts");
        // An .m3u8 extension is kept; the duration is 2700 / 60 = 45.
        QTest::addRow("xc HLS") << QStringLiteral("catchup=\"xc\"") << QStringLiteral("http://tv.example:8080/live/user/pass/123.m3u8") << qint64(1797328800) << qint64(1797331500) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://tv.example:8080/timeshift/user/pass/45/2026-12-15:11-00/123.m3u8");
        QTest::addRow("xc summer") << QStringLiteral("catchup=\"xc\"") << QStringLiteral("http://tv.example:8080/live/user/pass/9.ts") << qint64(1782928800) << qint64(1782932400) << qint64(1782936000) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://tv.example:8080/timeshift/user/pass/60/2026-07-01:20-00/9.ts");
        QTest::addRow("xc across the DST change") << QStringLiteral("catchup=\"xc\"") << QStringLiteral("http://tv.example:8080/live/user/pass/9.ts") << qint64(1792888200) << qint64(1792891800) << qint64(1792895400) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://tv.example:8080/timeshift/user/pass/60/2026-10-25:02-30/9.ts");
        // This start, 1792891800, lies 3600 seconds after the previous row's start yet prints the
        // same local 02:30. The duration is 1800 / 60 = 30.
        QTest::addRow("xc at the repeated hour") << QStringLiteral("catchup=\"xc\"") << QStringLiteral("http://tv.example:8080/live/user/pass/9.ts") << qint64(1792891800) << qint64(1792893600) << qint64(1792895400) << 0.0 << QStringLiteral("")
            << QStringLiteral("http://tv.example:8080/timeshift/user/pass/30/2026-10-25:02-30/9.ts");
        // Correction 1 plus shift 0.5 moves the start 1.5 hours earlier, so 11-00 in the plain row
        // becomes 09-30. The duration is left unchanged.
        QTest::addRow("xc with correction and shift") << QStringLiteral("catchup=\"xc\" catchup-correction=\"1\"") << QStringLiteral("http://tv.example:8080/live/user/pass/9.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.5 << QStringLiteral("")
            << QStringLiteral("http://tv.example:8080/timeshift/user/pass/60/2026-12-15:09-30/9.ts");
        // A path that matches neither xc shape gives no address.
        QTest::addRow("xc other form") << QStringLiteral("catchup=\"xc\"") << QStringLiteral("http://tv.example:8080/play/9.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("");
        // In vod mode with no source, the catchup id itself is the whole address.
        QTest::addRow("vod catchup-id") << QStringLiteral("catchup=\"vod\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("http://vod.example/prog/77.mp4")
            << QStringLiteral("http://vod.example/prog/77.mp4");
        // With a source, {catchup-id} is replaced by the id and the time placeholders are expanded
        // as in default mode.
        QTest::addRow("vod template") << QStringLiteral("catchup=\"vod\" catchup-source=\"http://vod.example/{catchup-id}.ts?s={utc}\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("77")
            << QStringLiteral("http://vod.example/77.ts?s=1797328800");
        // In vod mode, no id and no source together give no address.
        QTest::addRow("vod without id") << QStringLiteral("catchup=\"vod\"") << QStringLiteral("http://live.example/1.ts") << qint64(1797328800) << qint64(1797332400) << qint64(1797336000) << 0.0 << QStringLiteral("")
            << QStringLiteral("");
    }
    void addresses()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, url);
        QFETCH(qint64, start);
        QFETCH(qint64, stop);
        QFETCH(qint64, now);
        QFETCH(double, shift);
        QFETCH(QString, catchupId);
        QFETCH(QString, address);
        // The row's attributes are placed between "#EXTINF:-1 tvg-id="a"" and the comma, which is
        // the only place the parser reads attributes; the live address goes on the next line.
        const Catalogue c = parsed("#EXTM3U\n#EXTINF:-1 tvg-id=\"a\" " + attributes.toUtf8() + ",Channel\n"
                                   + url.toUtf8() + "\n");
        QCOMPARE(c.channels.size(), 1);
        const ChannelModel &channel = *c.channels.first();
        QVERIFY(channel.catchup);
        QVERIFY(channel.tvArchive);
        // The address is built only after the window check passes. availability takes the start
        // and now but not the stop, and every row starts at or before now, inside the default five
        // days.
        QCOMPARE(m3u_catchup::availability(channel.catchup.get(), start, now), m3u_catchup::Refusal::none);
        // The shift passed is the settings' shift plus the channel's own guideShift, which is how
        // the rows with tvg-shift and a settings shift add up.
        const QString built = m3u_catchup::address(channel.m3uUrl.toString(), *channel.catchup,
                                                   {start, stop, catchupId}, now,
                                                   shift + channel.catchup->guideShift);
        QCOMPARE(built, address);
    }

    void attributes_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("catchup");
        using M = M3uCatchup::Mode;
        // Each mode's number is taken from the enum, so the expected strings do not depend on the
        // enum's values.
        const QString def = QString::number(int(M::standard));
        const QString shift = QString::number(int(M::shift));
        const QString xc = QString::number(int(M::xc));
        QTest::addRow("none") << QByteArray("#EXTM3U\n#EXTINF:-1,A\nhttp://h/1.ts\n") << "-";
        // An xc entry that gives no days gets 5. It has no source, so it prints "//".
        QTest::addRow("days default to five")
            << QByteArray("#EXTM3U\n#EXTINF:-1 catchup=\"xc\",A\nhttp://h/1.ts\n") << xc + "//5/0/0/archive";
        // Header attributes are defaults for every entry: A takes them all, B overrides the days
        // and the shift, and C overrides only the mode yet keeps the header's source, days,
        // correction and shift.
        QTest::addRow("header defaults for every channel, entries override")
            << QByteArray("#EXTM3U url-tvg=\"http://g/x.xml\" catchup=\"default\" catchup-source=\"http://a/{utc}\" "
                          "catchup-days=\"3\" catchup-correction=\"0.5\" tvg-shift=\"1\"\n"
                          "#EXTINF:-1,A\nhttp://h/1.ts\n"
                          "#EXTINF:-1 catchup-days=\"7\" tvg-shift=\"-2.5\",B\nhttp://h/2.ts\n"
                          "#EXTINF:-1 catchup=\"shift\",C\nhttp://h/3.ts\n")
            << def + "/http://a/{utc}/3/0.5/1/archive " + def + "/http://a/{utc}/7/0.5/-2.5/archive " + shift
                   + "/http://a/{utc}/3/0.5/1/archive";
        // Case is ignored in the attribute names, including the catchup-type alias, and in the
        // mode.
        QTest::addRow("names in any case")
            << QByteArray("#EXTM3U\n#EXTINF:-1 Catchup-Type=\"XC\" CATCHUP-DAYS=\"2\",A\nhttp://h/1.ts\n")
            << xc + "//2/0/0/archive";
        // timeshift and tvg-rec each give shift mode with their value as the days.
        QTest::addRow("legacy timeshift and tvg-rec")
            << QByteArray("#EXTM3U\n#EXTINF:-1 timeshift=\"4\",A\nhttp://h/1.ts\n"
                          "#EXTINF:-1 tvg-rec=\"2\",B\nhttp://h/2.ts\n")
            << shift + "//4/0/0/archive " + shift + "//2/0/0/archive";
        // An unrecognised mode value leaves the channel with no catchup record at all.
        QTest::addRow("an unknown mode is none")
            << QByteArray("#EXTM3U\n#EXTINF:-1 catchup=\"archive-please\",A\nhttp://h/1.ts\n") << "-";
        // A tvg-shift alone still creates a record, holding only the shift, with mode 0 and no
        // archive flag. The "+" sign is accepted.
        QTest::addRow("a shift alone")
            << QByteArray("#EXTM3U\n#EXTINF:-1 tvg-shift=\"+2\",A\nhttp://h/1.ts\n") << "0//0/0/2";
        // Text after the comma is the channel's name, so a catchup attribute written there is not
        // read.
        QTest::addRow("attributes after the name are not read")
            << QByteArray("#EXTM3U\n#EXTINF:-1,A catchup=\"xc\"\nhttp://h/1.ts\n") << "-";
    }
    void attributes()
    {
        QFETCH(QByteArray, list);
        QFETCH(QString, catchup);
        QCOMPARE(describe(parsed(list).channels), catchup);
        // A large list read in two halves keeps the header's defaults in both.
        setM3uSplitThreshold(0);
        QCOMPARE(describe(parsed(list).channels), catchup);
        // Puts the threshold back to 4 << 20 bytes, 4 MiB, so the setting does not carry over into
        // the later rows and slots.
        setM3uSplitThreshold(std::size_t(4) << 20);
    }

    void availability_data()
    {
        // Days are set directly on an M3uCatchup, without parsing, to test the window check on its
        // own.
        QTest::addColumn<int>("days"); // -1: no mode
        QTest::addColumn<qint64>("start");
        QTest::addColumn<int>("refusal");
        using R = m3u_catchup::Refusal;
        // The fixed "now" that availability() below is also given.
        const qint64 now = 1797336000;
        QTest::addRow("ended") << 5 << now - 7200 << int(R::none);
        QTest::addRow("on air") << 5 << now - 60 << int(R::none);
        // A start equal to now counts as aired.
        QTest::addRow("starts now") << 5 << now << int(R::none);
        QTest::addRow("not aired") << 5 << now + 60 << int(R::notAired);
        // The window is days × 86400 seconds, inclusive: a start exactly 2 × 86400 = 172800
        // seconds back is allowed.
        QTest::addRow("at the window's edge") << 2 << now - 2 * 86400 << int(R::none);
        // One second more than the window gives outsideWindow.
        QTest::addRow("just outside") << 2 << now - 2 * 86400 - 1 << int(R::outsideWindow);
        // With no mode, the result is noMode, even for a start inside any window.
        QTest::addRow("no mode") << -1 << now - 60 << int(R::noMode);
    }
    void availability()
    {
        QFETCH(int, days);
        QFETCH(qint64, start);
        QFETCH(int, refusal);
        M3uCatchup c;
        // A shift mode stands for any catchup mode here; only a negative days value turns the mode
        // off.
        c.mode = days < 0 ? M3uCatchup::Mode::none : M3uCatchup::Mode::shift;
        c.days = days;
        // Refusal is compared as int because the rows store it as int.
        QCOMPARE(int(m3u_catchup::availability(&c, start, 1797336000)), refusal);
    }

    // Only the current time goes into a live address.
    void liveAddresses()
    {
        // Only {lutc} and ${now} are replaced. {utc} and the date field {Y} stay literal because a
        // live address has no programme.
        QCOMPARE(m3u_catchup::liveAddress(QStringLiteral("http://h/1.ts?t={lutc}&s={utc}&n=${now}&d={Y}"), 1797336000),
                 QStringLiteral("http://h/1.ts?t=1797336000&s={utc}&n=1797336000&d={Y}"));
        // An address without placeholders comes back unchanged.
        QCOMPARE(m3u_catchup::liveAddress(QStringLiteral("http://h/1.ts"), 1797336000), QStringLiteral("http://h/1.ts"));
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestM3uCatchup)
#include "tst_m3u_catchup.moc"
