// Every real-world playlist of the corpus through the M3U parser: it must
// never crash or hang, account for every entry, and read the bytes and the
// cache's UTF-16 form alike.

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include "repositories/content/m3u_parser.h"
#include "support/test_support.h"

namespace {

struct Outcome {
    M3uParseStats stats;
    qsizetype diagnostics = 0;
    qsizetype categories = 0;
};

template <typename Text>
Outcome run(const Text &text)
{
    Outcome o;
    const Catalogue c = parseM3uText(text, {}, VirtualTitles::forM3u(), &o.stats,
                                     [&o](qsizetype, const QString &) { ++o.diagnostics; });
    o.categories = c.movieCategories.size() + c.seriesCategories.size() + c.channelCategories.size();
    qsizetype episodes = 0;
    for (const auto &s : c.series)
        episodes += s->episodes ? s->episodes->size() : 0;
    if (episodes != o.stats.episodes)
        qFatal("episodes lost between series");
    return o;
}

QString m3uDir() { return testsupport::corpusDir() + QStringLiteral("/m3u"); }

} // namespace

class TestM3uCorpus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QDir(m3uDir()).exists())
            QSKIP("the corpus folder is not here");
    }

    void everyFile_data()
    {
        QTest::addColumn<QString>("path");
        QDirIterator it(m3uDir(), {QStringLiteral("*.m3u"), QStringLiteral("*.m3u8")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QTest::addRow("%s", qPrintable(QDir(m3uDir()).relativeFilePath(path))) << path;
        }
    }
    void everyFile()
    {
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const Outcome a = run(QByteArrayView(bytes));
        const M3uParseStats &s = a.stats;
        // The entry tags, counted the plain way.
        qsizetype tags = 0;
        auto matches = QRegularExpression(QStringLiteral("#EXTINF:-[0-9]")).globalMatch(QString::fromLatin1(bytes));
        while (matches.hasNext()) {
            matches.next();
            ++tags;
        }
        QCOMPARE(s.entries, tags);
        if (bytes.contains("tvg-")) {
            QCOMPARE(s.channels + s.movies + s.episodes + s.skipped + s.ignored, s.entries);
            QCOMPARE(a.diagnostics, s.skipped);
        } else {
            QCOMPARE(s.channels + s.movies + s.series + a.categories, 0);
        }
        const Outcome b = run(QStringView(QString::fromUtf8(bytes)));
        QCOMPARE(b.stats.channels, s.channels);
        QCOMPARE(b.stats.movies, s.movies);
        QCOMPARE(b.stats.series, s.series);
        QCOMPARE(b.stats.skipped, s.skipped);
    }

    void knownFiles()
    {
        auto stats = [](const char *name) {
            QFile f(m3uDir() + QLatin1Char('/') + QLatin1String(name));
            if (!f.open(QIODevice::ReadOnly))
                qFatal("missing %s", name);
            return run(QByteArrayView(f.readAll())).stats;
        };
        // Movies addressed under /movie/, with logos and groups but no names.
        const auto vod = stats("vod-series/morpheus45-vod-movies-16530.m3u");
        QCOMPARE(vod.movies, 16530);
        // Attributes glued together still give one channel per entry.
        const auto glued = stats("edge-cases/danifx-no-space-between-attrs.m3u");
        QCOMPARE(glued.entries, 33);
        QVERIFY(glued.channels > 25);
        // Bare entries without any attribute: nothing at all.
        const auto bare = stats("vod-series/elsharkhaaa-movies-5845.m3u");
        QCOMPARE(bare.movies, 0);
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
        bytes = bytes + bytes;
        auto describe = [&bytes] {
            QStringList lines;
            QStringList diagnostics;
            M3uParseStats stats;
            const Catalogue c = parseM3uText(QByteArrayView(bytes), {}, VirtualTitles::forM3u(), &stats,
                                             [&](qsizetype p, const QString &why) { diagnostics << QString::number(p) + why; });
            for (const auto &x : c.channels) lines << x->id + x->title + x->categoryId;
            for (const auto &x : c.movies) lines << x->id + x->title + x->categoryId;
            for (const auto &x : c.series) {
                QString s = x->id + x->categoryId;
                for (const auto &season : *x->seasons) s += season->seasonNumber + QLatin1Char(',');
                for (const auto &e : *x->episodes) s += e->id + QLatin1Char(',');
                lines << s;
            }
            for (const auto *list : {&c.movieCategories, &c.seriesCategories, &c.channelCategories})
                for (const auto &x : *list) lines << x->id;
            lines << diagnostics << QString::number(stats.entries) + "/" + QString::number(stats.ignored);
            return lines;
        };
        setM3uSplitThreshold(std::size_t(-1));
        const QStringList onePass = describe();
        setM3uSplitThreshold(0);
        const QStringList halves = describe();
        setM3uSplitThreshold(std::size_t(4) << 20);
        QCOMPARE(halves, onePass);
    }

    // Damaged copies of real files: cut anywhere, bytes flipped, line ends lost.
    void damagedCopies()
    {
        QFile f(m3uDir() + QStringLiteral("/combined/iptv-org-index-2021-02-27.m3u"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray original = f.readAll();
        QRandomGenerator random(20261215);
        for (int round = 0; round < 40; ++round) {
            QByteArray copy = original.left(random.bounded(original.size()));
            for (int i = 0; i < 200 && !copy.isEmpty(); ++i) {
                const int at = random.bounded(copy.size());
                switch (random.bounded(4)) {
                case 0: copy[at] = char(random.bounded(256)); break;
                case 1: copy[at] = '"'; break;
                case 2: copy.remove(at, 1); break;
                case 3: copy.insert(at, "\r#EXTINF:-1 tvg-name=\""); break;
                }
            }
            const Outcome o = run(QByteArrayView(copy));
            QVERIFY(o.stats.channels + o.stats.movies + o.stats.episodes <= o.stats.entries);
        }
    }
};

QTEST_GUILESS_MAIN(TestM3uCorpus)
#include "tst_m3u_corpus.moc"
