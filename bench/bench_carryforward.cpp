// Speed of the year-end close on the reference file, beside a raw SQLCipher scan of the journal
// measured in the same run.
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <sqlcipher/sqlite3.h>
#include <stdexcept>

#include "core/PlatformExceptions.h"
#include "database/DataFileOps.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/CarryForwardService.h"
#include "shell/YearEndCloseFlow.h"
#include "support/RawBaseline.h"
#include "support/ReferenceFile.h"

namespace {

void BM_Raw_ScanTransactions(benchmark::State &state)
{
    RawConnection raw(Reference().Path);
    RawScan(raw);
    for (auto _ : state) {
        const double seconds = Seconds([&] { benchmark::DoNotOptimize(RawScan(raw)); });
        state.SetIterationTime(seconds);
    }
    state.counters["rows"] = Reference().Transactions;
}

// The whole worker step of the close: open the old file, create the new encrypted one with the
// same password, copy the general record, the accounts with their closing balances, templates,
// profiles and rules.
void BM_CarryForward(benchmark::State &state)
{
    CarryForwardService service(&ReferenceDb());
    const double baseline = RawScanSeconds();
    const QString target = QDir::temp().filePath(QStringLiteral("quorvell-bench/carry-forward.quorvell"));
    QFile::remove(target);
    double total = 0;
    for (auto _ : state) {
        CarryForwardResult result;
        const double seconds = Seconds([&] {
            result = service.CarryForwardToNewPeriod(target, ReferenceFile::Password, {}, true, true);
        });
        if (!result.Success) {
            state.SkipWithError(result.ErrorMessage().toStdString().c_str());
            break;
        }
        state.SetIterationTime(seconds);
        total += seconds;
        QFile::remove(target);
    }
    ReportRatio(state, total, baseline);
}

void BM_DetectUnusedAccounts(benchmark::State &state)
{
    CarryForwardService service(&ReferenceDb());
    const double baseline = RawScanSeconds();
    double total = 0;
    for (auto _ : state) {
        const double seconds = Seconds([&] { benchmark::DoNotOptimize(service.DetectUnusedAccounts()); });
        state.SetIterationTime(seconds);
        total += seconds;
    }
    ReportRatio(state, total, baseline);
}

// The year-end close's worker work as the shell runs it: the unused-account detection, the
// backup of the old file, the carry-forward and the check that the new file opens.
void BM_YearEnd_Close(benchmark::State &state)
{
    CarryForwardService service(&ReferenceDb());
    const double baseline = RawScanSeconds();
    const QString folder = QDir::temp().filePath(QStringLiteral("quorvell-bench"));
    const QString target = folder + QStringLiteral("/year-end.quorvell");
    QFile::remove(target);
    double total = 0;
    for (auto _ : state) {
        YearEndCloseFlow::CopyOutcome outcome;
        const double seconds = Seconds([&] {
            const QList<UnusedAccount> unused = service.DetectUnusedAccounts();
            outcome = YearEndCloseFlow::CopyToNewFile(Reference().Path, target, ReferenceFile::Password,
                                                      unused, service, true, true, true);
        });
        if (outcome.Error) {
            state.SkipWithError(ExceptionMessage(outcome.Error).toStdString().c_str());
            break;
        }
        state.SetIterationTime(seconds);
        total += seconds;
        QFile::remove(target);
        DataFileOps::RemoveIfSame(outcome.BackupPath, outcome.Backup);
    }
    ReportRatio(state, total, baseline);
}

} // namespace

BENCHMARK(BM_Raw_ScanTransactions)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_CarryForward)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_DetectUnusedAccounts)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_YearEnd_Close)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
