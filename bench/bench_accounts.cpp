// The accounts page on the reference file: the tree of 500 accounts with every balance, as the
// page shows it after a file was opened, against the raw scan of the journal.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <functional>

#include "accounts/AccountPageViewModel.h"
#include "core/MessageBus.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/FileFigures.h"
#include "support/RawBaseline.h"

namespace {

void BM_Raw_ScanTransactions(benchmark::State &state)
{
    RawConnection raw(Reference().Path);
    RawScan(raw);
    for (auto _ : state)
        benchmark::DoNotOptimize(RawScan(raw));
    state.counters["rows"] = Reference().Transactions;
}

// One load as after opening the file: fresh figures (one scan), the tree from the account
// table, and the balances of every node.
void BM_AccountsPage_Load(benchmark::State &state)
{
    SQLiteDatabaseInterface &db = ReferenceDb();
    const double baseline = RawScanSeconds();
    AccountPageViewModel page;
    double total = 0;
    std::int64_t nodes = 0;
    for (auto _ : state) {
        total += Seconds([&] {
            FileFigures figures(&db);
            MessageBus::Current().SendMessage(DatabaseOpenedEvent(&db));
            benchmark::DoNotOptimize(page.Model()->Tree().front()->Balance());
            MessageBus::Current().SendMessage(DatabaseClosedEvent());
        });
    }
    MessageBus::Current().SendMessage(DatabaseOpenedEvent(&db));
    std::function<void(const AccountTree &)> count = [&](const AccountTree &tree) {
        for (const auto &node : tree) {
            ++nodes;
            count(node->Items());
        }
    };
    count(page.Model()->Tree());
    MessageBus::Current().SendMessage(DatabaseClosedEvent());
    state.counters["accounts"] = static_cast<double>(nodes);
    ReportRatio(state, total, baseline);
}

} // namespace

BENCHMARK(BM_Raw_ScanTransactions)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AccountsPage_Load)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
