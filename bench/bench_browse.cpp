// Browsing a big catalogue (100 000 movies, 20 000 series, 30 000 channels,
// 360 categories): what one keystroke, one category or order switch, one
// favourite and one catalogue load cost the section lists.

#include <benchmark/benchmark.h>

#include <QStringList>

#include "blocs/list_models/section_models.h"
#include "catalogue_generator.h"
#include "repositories/content/xtream/xtream_lists.h"

namespace {

constexpr int kMovies = 100000, kSeries = 20000, kChannels = 30000;
constexpr quint64 kSeed = 20261215;

struct Browse {
    CategoryList categories;
    ContentList movies;
};

const Browse &catalogue()
{
    static const Browse c = [] {
        const benchdata::XtreamTexts t = benchdata::xtreamCatalogue(kMovies, kSeries, kChannels, kSeed);
        const CatalogueMarks m = benchdata::marks(kMovies, kSeries, kChannels, kSeed);
        const VirtualTitles titles = VirtualTitles::forProvider();
        return Browse{
            parseXtreamList(XtreamList::movieCategories, QStringView(t.movieCategories), m, titles).categories,
            parseXtreamList(XtreamList::movies, QStringView(t.movies), m, titles).contents};
    }();
    return c;
}

// A provider category near the middle of the list.
QString someCategory(int k = 0)
{
    const CategoryList &all = catalogue().categories;
    return all.at(std::min<int>(int(all.size()) - 1, 10 + k))->id;
}

} // namespace

// Counts of every category right after a catalogue load (the index build).
static void BM_CountsAfterLoad(benchmark::State &state)
{
    const Browse &c = catalogue();
    for (auto _ : state) {
        SectionContentModel model;
        model.setSource(c.movies);
        SectionCategoryModel categories;
        categories.setCounts(&model.sectionIndex());
        categories.setCategories(c.categories, {}, QString());
        int total = 0;
        for (int row = 0; row < categories.rowCount(); ++row)
            total += categories.data(categories.index(row), SectionCategoryModel::CountRole).toInt();
        benchmark::DoNotOptimize(total);
    }
    state.counters["items"] = double(c.movies.size());
}
BENCHMARK(BM_CountsAfterLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// One keystroke in the search field over "all": the first letter scans every
// title; the next ones narrow what is shown.
static void BM_SearchKeystroke(benchmark::State &state)
{
    const bool first = state.range(0) == 0;
    SectionContentModel model;
    model.setSource(catalogue().movies);
    for (auto _ : state) {
        state.PauseTiming();
        model.setQuery(QStringLiteral("all"), first ? QString() : QStringLiteral("ni"), SectionIndex::Order::Number);
        state.ResumeTiming();
        model.setQuery(QStringLiteral("all"), first ? QStringLiteral("n") : QStringLiteral("nig"),
                       SectionIndex::Order::Number);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_SearchKeystroke)->Arg(0)->Arg(1)->ArgNames({"narrowing"})->Unit(benchmark::kMillisecond)->UseRealTime();

// Switching between "all" and a provider category, in an order that sorts.
static void BM_SwitchCategory(benchmark::State &state)
{
    SectionContentModel model;
    model.setSource(catalogue().movies);
    const QStringList ids{QStringLiteral("all"), someCategory(), QStringLiteral("favorites"), someCategory(5)};
    int k = 0;
    for (auto _ : state) {
        model.setQuery(ids.at(k++ % ids.size()), QString(), SectionIndex::Order::Rating);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_SwitchCategory)->Unit(benchmark::kMillisecond)->UseRealTime();

// Switching the order of "all" (100 000 cards).
static void BM_SwitchOrder(benchmark::State &state)
{
    SectionContentModel model;
    model.setSource(catalogue().movies);
    int k = 0;
    for (auto _ : state) {
        model.setQuery(QStringLiteral("all"), QString(), SectionIndex::Order(k++ % SectionIndex::orderCount));
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_SwitchOrder)->Unit(benchmark::kMillisecond)->UseRealTime();

// Marking one card as favourite while "all" is shown, in A-Z order.
static void BM_MarkFavourite(benchmark::State &state)
{
    SectionContentModel model;
    model.setSource(catalogue().movies);
    model.setQuery(QStringLiteral("all"), QString(), SectionIndex::Order::AZ);
    const ContentPtr card = catalogue().movies.at(kMovies / 2);
    for (auto _ : state) {
        card->liked = !card->liked;
        benchmark::DoNotOptimize(model.remark(card->id));
    }
}
BENCHMARK(BM_MarkFavourite)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
