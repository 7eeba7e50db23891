// The evaluation page in all four period modes and the monthly overview on the reference file,
// against the raw scan of the journal: once from a fresh aggregate (one scan), and once derived
// again from an aggregate that is already built.
#include <QApplication>

#include <benchmark/benchmark.h>

#include "core/MessageBus.h"
#include "database/SQLiteDatabaseInterface.h"
#include "evaluation/EvaluationPageViewModel.h"
#include "evaluation/InOutEvalPageViewModel.h"
#include "services/FileFigures.h"
#include "support/RawBaseline.h"

namespace {

// Every figure the two pages show: the four period modes and the monthly overview.
void DeriveAll(EvaluationPageViewModel &evaluation, InOutEvalPageViewModel &monthly)
{
    for (int mode : {1, 2, 3, 0})
        evaluation.SetPeriodMode(mode);
    monthly.LoadData();
}

void BM_Evaluation_AllModes(benchmark::State &state)
{
    SQLiteDatabaseInterface &db = ReferenceDb();
    const double baseline = RawScanSeconds();
    EvaluationPageViewModel evaluation;
    InOutEvalPageViewModel monthly;
    double total = 0;
    for (auto _ : state) {
        total += Seconds([&] {
            FileFigures figures(&db);
            MessageBus::Current().SendMessage(DatabaseOpenedEvent(&db));
            DeriveAll(evaluation, monthly);
            benchmark::DoNotOptimize(figures.ScanCount());
            MessageBus::Current().SendMessage(DatabaseClosedEvent());
        });
    }
    ReportRatio(state, total, baseline);
}

void BM_Evaluation_Rebuild(benchmark::State &state)
{
    SQLiteDatabaseInterface &db = ReferenceDb();
    FileFigures figures(&db);
    figures.Figures();
    EvaluationPageViewModel evaluation;
    InOutEvalPageViewModel monthly;
    MessageBus::Current().SendMessage(DatabaseOpenedEvent(&db));
    for (auto _ : state)
        DeriveAll(evaluation, monthly);
    state.counters["scans"] = figures.ScanCount();
    MessageBus::Current().SendMessage(DatabaseClosedEvent());
}

} // namespace

BENCHMARK(BM_Evaluation_AllModes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Evaluation_Rebuild)->Unit(benchmark::kMillisecond)->Iterations(5);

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
