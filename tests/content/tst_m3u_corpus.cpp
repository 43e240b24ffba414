// Every real-world playlist of the corpus through the M3U parser: it must
// never crash or hang, account for every entry, and read the bytes and the
// cache's UTF-16 form alike.

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include "repositories/content/m3u/m3u_parser.h"
#include "support/test_support.h"

namespace {

// The parser's statistics for one run, plus the number of diagnostic callbacks it made.
struct Outcome {
    M3uParseStats stats;
    qsizetype diagnostics = 0;
};

// Text is either QByteArrayView or QStringView, so the same checks run on raw bytes and on UTF-16
// text.
template <typename Text>
Outcome run(const Text &text)
{
    Outcome o;
    // Each diagnostic adds one to the count; the position and the message are ignored here.
    const Catalogue c = parseM3uText(text, {}, VirtualTitles::forM3u(), &o.stats,
                                     [&o](qsizetype, const QString &) { ++o.diagnostics; });
    // Adds up the episodes held in the series. A series whose episode list is null adds 0.
    qsizetype episodes = 0;
    for (const auto &s : c.series)
        episodes += s->episodes ? s->episodes->size() : 0;
    // qFatal aborts the whole test binary, not just the current row, when episodes are lost on the
    // way into the series.
    if (episodes != o.stats.episodes)
        qFatal("episodes lost between series");
    return o;
}

// Every file path in this test is taken from this folder, so relative tags and paths depend on it.
QString m3uDir() { return testsupport::corpusDir() + QStringLiteral("/m3u"); }

} // namespace

class TestM3uCorpus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Skipping in initTestCase skips every slot, so a checkout without the corpus does not
        // fail.
        if (!QDir(m3uDir()).exists())
            QSKIP("the corpus folder is not here");
    }

    void everyFile_data()
    {
        QTest::addColumn<QString>("path");
        // Collects .m3u and .m3u8 files from all subfolders.
        QDirIterator it(m3uDir(), {QStringLiteral("*.m3u"), QStringLiteral("*.m3u8")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The tag is the path relative to the corpus folder. Passing it through "%s" keeps a
            // "%" in a file name from being read as a format.
            QTest::addRow("%s", qPrintable(QDir(m3uDir()).relativeFilePath(path))) << path;
        }
    }
    void everyFile()
    {
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The first run reads the raw bytes, and its statistics are the reference for the checks
        // below.
        const Outcome a = run(QByteArrayView(bytes));
        const M3uParseStats &s = a.stats;
        // The entry tags, counted the plain way: every line that starts with one.
        qsizetype tags = 0;
        // Latin-1 maps each byte to one character, so the count cannot fail on invalid UTF-8.
        // Without multiline mode "^" matches only the start of the text, so every other tag is
        // found by the CR or LF before it, and leading spaces or tabs are allowed.
        auto matches = QRegularExpression(QStringLiteral("(^|[\\r\\n])[ \\t]*#EXTINF:"))
                           .globalMatch(QString::fromLatin1(bytes));
        while (matches.hasNext()) {
            matches.next();
            ++tags;
        }
        // Every #EXTINF line must be counted as an entry, with none lost or doubled.
        QCOMPARE(s.entries, tags);
        // Each entry falls into exactly one of the five outcomes.
        QCOMPARE(s.channels + s.movies + s.episodes + s.skipped + s.ignored, s.entries);
        // One diagnostic per skipped entry, capped at kM3uDiagnosticLines.
        QCOMPARE(a.diagnostics, std::min(s.skipped, kM3uDiagnosticLines));
        // The second run reads the UTF-16 form. fromUtf8 replaces invalid bytes, so only channels,
        // movies, series and skipped are compared, not entries or episodes.
        const Outcome b = run(QStringView(QString::fromUtf8(bytes)));
        QCOMPARE(b.stats.channels, s.channels);
        QCOMPARE(b.stats.movies, s.movies);
        QCOMPARE(b.stats.series, s.series);
        QCOMPARE(b.stats.skipped, s.skipped);
    }

    // What each real list gives: a change in any figure is a change in what
    // users see.
    void figures_data()
    {
        // Each row's tag is a file path relative to the corpus folder, and figures() opens the
        // file named by its tag, so the tag must name a file that exists.
        QTest::addColumn<qsizetype>("channels");
        QTest::addColumn<qsizetype>("movies");
        QTest::addColumn<qsizetype>("series");
        QTest::addColumn<qsizetype>("episodes");
        QTest::addColumn<qsizetype>("skipped");
        QTest::addColumn<qsizetype>("ignored");
        QTest::addRow("combined/iptv-org-index-2021-02-27.m3u") << qsizetype(4344) << qsizetype(27) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("combined/iptv-ultra-master-2025-11-18.m3u") << qsizetype(19660) << qsizetype(215) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("edge-cases/danifx-no-space-between-attrs.m3u") << qsizetype(33) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-2021/ad.m3u") << qsizetype(5) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-2021/br.m3u") << qsizetype(163) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-2021/cn.m3u") << qsizetype(953) << qsizetype(6) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-2021/de.m3u") << qsizetype(325) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-2021/fr.m3u") << qsizetype(174) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-2021/in.m3u") << qsizetype(220) << qsizetype(2) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-2021/jp.m3u") << qsizetype(47) << qsizetype(5) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-2021/ru.m3u") << qsizetype(548) << qsizetype(2) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-2021/uk.m3u") << qsizetype(207) << qsizetype(2) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-2021/unsorted.m3u") << qsizetype(2762) << qsizetype(21) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-2021/us.m3u") << qsizetype(1819) << qsizetype(23) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/ad.m3u") << qsizetype(1) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/am.m3u") << qsizetype(5) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/au.m3u") << qsizetype(52) << qsizetype(1) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        // A file giving no channels at all still has to parse into six zeros.
        QTest::addRow("iptv-org-current/bi.m3u") << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/br.m3u") << qsizetype(436) << qsizetype(1) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/ca.m3u") << qsizetype(155) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/ch.m3u") << qsizetype(36) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/cn.m3u") << qsizetype(538) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/de.m3u") << qsizetype(232) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/fr.m3u") << qsizetype(227) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/in.m3u") << qsizetype(864) << qsizetype(3) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/is.m3u") << qsizetype(4) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/it.m3u") << qsizetype(323) << qsizetype(2) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/jp.m3u") << qsizetype(16) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/kr.m3u") << qsizetype(86) << qsizetype(5) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/mx.m3u") << qsizetype(171) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/ng.m3u") << qsizetype(51) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/se.m3u") << qsizetype(17) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/ua.m3u") << qsizetype(114) << qsizetype(3) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/uk.m3u") << qsizetype(176) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/us.m3u") << qsizetype(1166) << qsizetype(11) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("iptv-org-current/us_pluto.m3u") << qsizetype(410) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        // The vod lists check movie, series and episode counts as well as channels.
        QTest::addRow("vod-series/elsharkhaaa-movies-5845.m3u") << qsizetype(0) << qsizetype(5845) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("vod-series/elsharkhaaa-series-episodes-152.m3u") << qsizetype(0) << qsizetype(0) << qsizetype(28) << qsizetype(152) << qsizetype(0) << qsizetype(0);
        QTest::addRow("vod-series/elsharkhaaa-series-episodes-298.m3u") << qsizetype(0) << qsizetype(0) << qsizetype(1) << qsizetype(298) << qsizetype(0) << qsizetype(0);
        QTest::addRow("vod-series/itashi1604-series-episodes.m3u") << qsizetype(0) << qsizetype(0) << qsizetype(1) << qsizetype(31) << qsizetype(0) << qsizetype(0);
        QTest::addRow("vod-series/morpheus45-series-level-5202.m3u") << qsizetype(5202) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        QTest::addRow("vod-series/morpheus45-vod-movies-16530.m3u") << qsizetype(0) << qsizetype(16530) << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
    }
    void figures()
    {
        QFETCH(qsizetype, channels);
        QFETCH(qsizetype, movies);
        QFETCH(qsizetype, series);
        QFETCH(qsizetype, episodes);
        QFETCH(qsizetype, skipped);
        QFETCH(qsizetype, ignored);
        // The file path comes from the current data tag, so renaming a corpus file means changing
        // its row.
        QFile f(m3uDir() + QLatin1Char('/') + QLatin1String(QTest::currentDataTag()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // run() also checks that no episodes are lost between the series.
        const M3uParseStats s = run(QByteArrayView(f.readAll())).stats;
        QCOMPARE(s.channels, channels);
        QCOMPARE(s.movies, movies);
        QCOMPARE(s.series, series);
        QCOMPARE(s.episodes, episodes);
        QCOMPARE(s.skipped, skipped);
        QCOMPARE(s.ignored, ignored);
    }

    // Entries whose option lines stand before the address keep their options.
    void optionsOfRealLists()
    {
        QFile f(m3uDir() + QStringLiteral("/iptv-org-current/it.m3u"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const Catalogue c = parseM3uText(QByteArrayView(f.readAll()), {}, VirtualTitles::forM3u());
        qsizetype withOptions = 0;
        // A channel counts only if it has stream options and they are not empty.
        for (const auto &channel : c.channels)
            if (channel->streamOptions && !channel->streamOptions->isEmpty())
                ++withOptions;
        // The expected count of channels with options in that one file.
        QCOMPARE(withOptions, 32);
    }

    // Reading a playlist in two halves gives what one pass gives, including
    // series runs and categories that cross the cut.
    void halvesMatchOnePass_data() { everyFile_data(); }
    void halvesMatchOnePass()
    {
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        // Episodes of one series on both sides of the middle.
        bytes += "\n#EXTINF:-1 tvg-name=\"Cut S01E01\",x\nhttp://h/series/1.mp4\n"
                 "#EXTINF:-1 tvg-name=\"Cut S01E02\",x\nhttp://h/series/2.mp4\n";
        // Doubling the bytes, with the two episodes of the "Cut" series at the end, puts episodes
        // of that series in both halves and also repeats every other entry on the far side.
        bytes = bytes + bytes;
        // Flattens the catalogue into strings in order, with diagnostics and their positions, so
        // any change in order, ids, categories, seasons or guide addresses between the two reads
        // shows up.
        auto describe = [&bytes] {
            QStringList lines;
            QStringList diagnostics;
            M3uParseStats stats;
            const Catalogue c = parseM3uText(QByteArrayView(bytes), {}, VirtualTitles::forM3u(), &stats,
                                             [&](qsizetype p, const QString &why) { diagnostics << QString::number(p) + why; });
            for (const auto &x : c.channels)
                lines << x->id + x->title + x->categoryId + x->epgChannelId
                             + (x->streamOptions ? x->streamOptions->userAgent : QString());
            for (const auto &x : c.movies) lines << x->id + x->title + x->categoryId;
            for (const auto &x : c.series) {
                QString s = x->id + x->categoryId;
                for (const auto &season : *x->seasons) s += season->seasonNumber + QLatin1Char(',');
                for (const auto &e : *x->episodes) s += e->id + QLatin1Char(',');
                lines << s;
            }
            // All three category lists are compared, in order.
            for (const auto *list : {&c.movieCategories, &c.seriesCategories, &c.channelCategories})
                for (const auto &x : *list) lines << x->id;
            lines << diagnostics << QString::number(stats.entries) + "/" + QString::number(stats.ignored)
                  << stats.guideUrls.join(QLatin1Char(','));
            return lines;
        };
        // The largest size_t means no split, giving the one-pass reference; the threshold 0 below
        // forces the split.
        setM3uSplitThreshold(std::size_t(-1));
        const QStringList onePass = describe();
        setM3uSplitThreshold(0);
        const QStringList halves = describe();
        // Restores 4 << 20 bytes, 4 MiB, before comparing.
        setM3uSplitThreshold(std::size_t(4) << 20);
        QCOMPARE(halves, onePass);
    }

    // Damaged copies of real files: cut anywhere, bytes flipped, line ends lost.
    void damagedCopies()
    {
        QFile f(m3uDir() + QStringLiteral("/combined/iptv-org-index-2021-02-27.m3u"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray original = f.readAll();
        // A fixed seed makes every run damage the copies in the same way, so a failure can be
        // reproduced.
        QRandomGenerator random(20261215);
        for (int round = 0; round < 40; ++round) {
            // Each round keeps a random-length prefix of the file, shorter than the whole, so the
            // copy ends partway through a line.
            QByteArray copy = original.left(random.bounded(original.size()));
            // Up to 200 changes per copy. The loop stops early if deletions empty it, since
            // bounded() needs a non-empty range.
            for (int i = 0; i < 200 && !copy.isEmpty(); ++i) {
                const int at = random.bounded(copy.size());
                // Each change is one of four: a random byte, a stray quote, a deleted byte, or an
                // inserted CR followed by an entry tag whose quote is never closed.
                switch (random.bounded(4)) {
                case 0: copy[at] = char(random.bounded(256)); break;
                case 1: copy[at] = '"'; break;
                case 2: copy.remove(at, 1); break;
                case 3: copy.insert(at, "\r#EXTINF:-1 tvg-name=\""); break;
                }
            }
            // run() must return. A crash or a hang fails the test, and lost episodes abort it.
            const Outcome o = run(QByteArrayView(copy));
            // Damage can leave entries skipped or ignored, but can never yield more items than
            // tags.
            QVERIFY(o.stats.channels + o.stats.movies + o.stats.episodes <= o.stats.entries);
        }
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestM3uCorpus)
#include "tst_m3u_corpus.moc"
