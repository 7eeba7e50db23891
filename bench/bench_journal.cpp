// Speed and memory of the shown journal on the reference file, beside a raw SQLCipher scan of
// the journal measured in the same run.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "database/SQLiteDatabaseInterface.h"
#include "support/RawBaseline.h"
#include "support/ReferenceFile.h"
#include "transactions/JournalModel.h"

namespace {

// Load into the model as the page does, then the first sort by date.
void BM_Journal_Show(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    double total = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        JournalModel model;
        const double seconds = Seconds([&] {
            model.SetTable(ReferenceDb().GetTransactionRows());
            model.sort(static_cast<int>(JournalModel::Column::Date), Qt::AscendingOrder);
        });
        total += seconds;
        bytes = model.Table().MemoryBytes() + static_cast<std::size_t>(model.rowCount()) * sizeof(int);
    }
    ReportRatio(state, total, baseline);
    state.counters["peak_bytes_per_transaction"] =
        static_cast<double>(bytes) / static_cast<double>(std::max(1, Reference().Transactions));
}

// A sort by the text column of the loaded journal, in the model.
void BM_Journal_Sort_Text(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    JournalModel model;
    model.SetTable(ReferenceDb().GetTransactionRows());
    double total = 0;
    bool ascending = true;
    for (auto _ : state) {
        const double seconds = Seconds([&] {
            model.sort(static_cast<int>(JournalModel::Column::Text),
                       ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        });
        ascending = !ascending;
        total += seconds;
    }
    ReportRatio(state, total, baseline);
}

} // namespace

BENCHMARK(BM_Journal_Show)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Journal_Sort_Text)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
