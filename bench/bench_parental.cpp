// One PIN check against the stored hash, as the PIN question does it on the
// interface thread: the salted derivation dominates, so this is the delay a
// user feels between Enter and the dialog closing.

#include <benchmark/benchmark.h>

#include <QCoroTask>
#include <QCoreApplication>
#include <QTemporaryDir>

#include "repositories/storage/storage_repository.h"
#include "repositories/util/util_repository.h"

namespace {

void BM_CheckLockCode(benchmark::State &state)
{
    QTemporaryDir dir;
    StorageRepository storage;
    storage.setRootFolder(dir.path());
    QCoro::waitFor(storage.initCoreStorage());
    UtilRepository util(storage);
    util.saveLockCode(QStringLiteral("2468"));
    const bool right = state.range(0) != 0;
    const QString entered = right ? QStringLiteral("2468") : QStringLiteral("1357");
    for (auto _ : state)
        benchmark::DoNotOptimize(util.checkLockCode(entered));
    state.counters["iterations_of_hash"] = UtilRepository::kLockCodeIterations;
}

} // namespace

BENCHMARK(BM_CheckLockCode)->Arg(1)->Arg(0)->ArgName("right")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
