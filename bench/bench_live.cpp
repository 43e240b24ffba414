// The live section with 30 000 channels in 300 categories: what switching the
// category, one keystroke in the search field and changing the order cost
// the channels screen's controller, from the request to the channel list
// that a view reads.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "blocs/bloc_context.h"
#include "blocs/content/content_bloc.h"
#include "repositories/storage/storage_repository.h"
#include "shared/config/service_locator.h"
#include "shared/config/setup_services.h"
#include "views/channels/channels_screen_controller.h"

namespace {

// 30 000 channels drawn at random over 300 groups, about 100 channels per group. BM_SwitchCategory
// relies on this for its small category.
constexpr int kChannels = 30000, kCategories = 300;

// A ContentBloc that the benchmark can drive directly. show publishes a loaded state with the
// given categories and channels, and search publishes a searched state that carries only the new
// title. Both start from the current state through copyWith.
class BenchBloc : public ContentBloc {
public:
    using ContentBloc::ContentBloc;
    void show(const CategoryList &categories, const ChannelList &channels)
    {
        publish(state().copyWith(ContentProcessStatus::LOADED,
                                 {.channelCategories = categories, .channels = channels}));
    }
    void search(const QString &text)
    {
        publish(state().copyWith(ContentProcessStatus::SEARCHED, {.searchTitle = text}));
    }
};

// Sixteen words. Titles pick from them with random.bounded(16), so the list must keep this count.
const char *const kWords[] = {"News", "Sport", "Cinema", "Kids", "Music", "Info", "Max", "Plus",
                              "Premium", "World", "Live", "One", "Gold", "Action", "Drama", "Docu"};

// The whole live setup, built once. It holds services and storage in a temporary folder, a bloc
// with the generated channels, and the controller bound to that bloc.
struct Live {
    QTemporaryDir dir;
    std::unique_ptr<BlocContext> context;
    BenchBloc *bloc = nullptr;
    ChannelsScreenController ctl;

    Live()
    {
        // Services are set up first, so that getIt can hand out the storage repository. Storage is
        // set up before the bloc is created.
        QCoro::waitFor(setUpServices());
        auto &storage = getIt<StorageRepository>();
        // Storage files go into the temporary folder, which QTemporaryDir removes when Live is
        // destroyed.
        storage.setRootFolder(dir.path());
        QCoro::waitFor(storage.initCoreStorage());
        context = std::make_unique<BlocContext>();
        bloc = new BenchBloc(context.get());
        // The guide of the first channel has nowhere to come from here.
        ctl.setGuideFetcher([](QString) -> QCoro::Task<ProgramGuide> { co_return ProgramGuide(); });

        // A fixed seed, so the channel list is the same on every run.
        QRandomGenerator random(20261215);
        // Three special categories come first, then groups with ids 100 to 399. Each channel's
        // categoryId is drawn from that same range, so "250" names a real group.
        CategoryList categories{CategoryModel::create("recent", "Recently Viewed"),
                                CategoryModel::create("all", "All"),
                                CategoryModel::create("favorites", "Favorites")};
        for (int i = 0; i < kCategories; ++i)
            categories << CategoryModel::create(QString::number(100 + i), QStringLiteral("Group %1").arg(i));
        ChannelList channels;
        channels.reserve(kChannels);
        for (int i = 0; i < kChannels; ++i) {
            auto c = std::make_shared<ChannelModel>();
            c->id = QString::number(10000 + i);
            c->categoryId = QString::number(100 + random.bounded(kCategories));
            // Titles such as "Sport Max 417": two of the sixteen words, then a number below 1000.
            c->title = QStringLiteral("%1 %2 %3")
                           .arg(QLatin1String(kWords[random.bounded(16)]),
                                QLatin1String(kWords[random.bounded(16)]))
                           .arg(random.bounded(1000));
            // About one channel in 50 is liked and one in 30 is watched.
            c->liked = random.bounded(50) == 0;
            c->watched = random.bounded(30) == 0;
            channels << c;
        }
        // The full list is published before the controller is attached to the bloc.
        bloc->show(categories, channels);
        ctl.setBloc(bloc);
    }
    ~Live()
    {
        // The bloc is deleted before its context is released, and storage is flushed last.
        delete bloc;
        context.reset();
        getIt<StorageRepository>().flush();
    }
};

Live &live()
{
    static Live l;
    return l;
}

} // namespace

// Choosing another provider category (about 100 channels) and back to ALL
// (30 000): two switches per iteration.
static void BM_SwitchCategory(benchmark::State &state)
{
    Live &l = live();
    // Rows are looked up once, outside the timed loop.
    const int all = l.ctl.categories()->rowOf(QStringLiteral("all"));
    const int group = l.ctl.categories()->rowOf(QStringLiteral("250"));
    for (auto _ : state) {
        l.ctl.chooseCategory(group);
        l.ctl.chooseCategory(all);
        benchmark::DoNotOptimize(l.ctl.channels()->rowCount());
    }
    // Two switches per iteration, so items are counted as twice the iterations.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_SwitchCategory)->Unit(benchmark::kMillisecond);

// One more letter typed in the search field over ALL, then the field emptied
// again: "n", "ne", "new", "news" and back to "".
static void BM_SearchKeystroke(benchmark::State &state)
{
    Live &l = live();
    // Starts from ALL, so every search filters all 30 000 channels.
    l.ctl.chooseCategory(l.ctl.categories()->rowOf(QStringLiteral("all")));
    const QStringList typed{"n", "ne", "new", "news", ""};
    for (auto _ : state) {
        for (const QString &text : typed)
            l.bloc->search(text);
        benchmark::DoNotOptimize(l.ctl.channels()->rowCount());
    }
    // Five keystrokes per iteration, counting the emptied field.
    state.SetItemsProcessed(state.iterations() * typed.size());
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// The order of ALL changed: A-Z, Z-A, the provider's.
static void BM_ChangeOrder(benchmark::State &state)
{
    Live &l = live();
    l.ctl.chooseCategory(l.ctl.categories()->rowOf(QStringLiteral("all")));
    const QStringList orders{"a-z", "z-a", "default"};
    for (auto _ : state) {
        for (const QString &order : orders)
            l.ctl.setSortType(order);
        benchmark::DoNotOptimize(l.ctl.channels()->rowCount());
    }
    state.SetItemsProcessed(state.iterations() * orders.size());
}
BENCHMARK(BM_ChangeOrder)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The Qt application object exists before any benchmark first builds Live.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
