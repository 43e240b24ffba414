// The search screen over a big catalogue (30 000 channels, 100 000 movies,
// 20 000 series): what one keystroke costs the three result rows. Each
// iteration is one keystroke: the new text goes to the three rows, as the
// screen does on every published state.

#include <benchmark/benchmark.h>

#include <QStringList>

#include "blocs/list_models/search_result_model.h"
#include "catalogue_generator.h"
#include "repositories/content/xtream/xtream_lists.h"

namespace {

constexpr int kMovies = 100000, kSeries = 20000, kChannels = 30000;
constexpr quint64 kSeed = 20261215;

struct Lists {
    ChannelList channels;
    ContentList movies;
    ContentList series;
};

const Lists &catalogue()
{
    static const Lists c = [] {
        const benchdata::XtreamTexts t = benchdata::xtreamCatalogue(kMovies, kSeries, kChannels, kSeed);
        const CatalogueMarks m = benchdata::marks(kMovies, kSeries, kChannels, kSeed);
        const VirtualTitles titles = VirtualTitles::forProvider();
        return Lists{parseXtreamList(XtreamList::channels, QStringView(t.channels), m, titles).channels,
                     parseXtreamList(XtreamList::movies, QStringView(t.movies), m, titles).contents,
                     parseXtreamList(XtreamList::series, QStringView(t.series), m, titles).contents};
    }();
    return c;
}

struct Rows {
    SearchResultModel<ChannelModel> channels;
    SearchResultModel<ContentModel> movies;
    SearchResultModel<ContentModel> series;

    Rows()
    {
        const Lists &c = catalogue();
        channels.setSource(c.channels);
        movies.setSource(c.movies);
        series.setSource(c.series);
    }
    void type(const QString &text)
    {
        channels.setSearch(text);
        movies.setSearch(text);
        series.setSearch(text);
    }
    int found() const { return channels.rowCount() + movies.rowCount() + series.rowCount(); }
};

// Runs the keystrokes in turn, one per iteration.
void typeInTurn(benchmark::State &state, const QStringList &keystrokes)
{
    Rows rows;
    qsizetype next = 0;
    long long found = 0;
    for (auto _ : state) {
        rows.type(keystrokes.at(next));
        found += rows.found();
        next = (next + 1) % keystrokes.size();
    }
    state.counters["items"] = double(kChannels + kMovies + kSeries);
    state.counters["found_per_keystroke"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}

} // namespace

// A word typed and erased letter by letter: each added letter narrows the
// rows already found, each erased one scans the whole catalogue again.
static void BM_SearchTypeAndErase(benchmark::State &state)
{
    typeInTurn(state, {"s", "si", "sil", "sile", "silen", "silent", "silen", "sile", "sil", "si", "s", ""});
}
BENCHMARK(BM_SearchTypeAndErase)->Unit(benchmark::kMillisecond);

// The worst keystroke: a first common letter matching most titles (a full
// scan and the largest rows), then cleared again.
static void BM_SearchFirstLetter(benchmark::State &state)
{
    typeInTurn(state, {"e", ""});
}
BENCHMARK(BM_SearchFirstLetter)->Unit(benchmark::kMillisecond);

// A pasted text that matches nothing and one that matches a few: full scans
// with small rows.
static void BM_SearchPastedText(benchmark::State &state)
{
    typeInTurn(state, {"zzqx", "golden river"});
}
BENCHMARK(BM_SearchPastedText)->Unit(benchmark::kMillisecond);

// Accented text typed letter by letter: the typed text takes the folding's
// full path on every keystroke; the titles were folded once, when the
// catalogue came.
static void BM_SearchAccentedText(benchmark::State &state)
{
    typeInTurn(state, {QStringLiteral("é"), QStringLiteral("té"), QStringLiteral("tél"),
                       QStringLiteral("télé"), QStringLiteral("tél"), QStringLiteral("té"),
                       QStringLiteral("é"), QString()});
}
BENCHMARK(BM_SearchAccentedText)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
