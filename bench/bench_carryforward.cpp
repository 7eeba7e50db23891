// Speed of the year-end close on the reference file, beside a raw SQLCipher scan of the journal
// measured in the same run.
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "database/CarryForwardService.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "support/ReferenceFile.h"

namespace {

const ReferenceFile::Info &Reference()
{
    static const ReferenceFile::Info info = ReferenceFile::Ensure();
    return info;
}

// A raw connection keyed like the connector's.
class RawConnection
{
public:
    explicit RawConnection(const QString &path)
    {
        SQLiteDatabaseConnector::ConfigureDefaultKdfIterationsIfNeeded();
        if (sqlite3_open_v2(path.toUtf8().constData(), &_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("open failed");
        const QByteArray key = ReferenceFile::Password.toUtf8();
        sqlite3_key_v2(_db, "main", key.constData(), static_cast<int>(key.size()));
        if (sqlite3_exec(_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(_db));
    }
    ~RawConnection() { sqlite3_close(_db); }
    sqlite3 *Handle() const { return _db; }

private:
    sqlite3 *_db = nullptr;
};

// The same baseline as the data-access benchmarks: one SELECT of the journal's columns, stepped
// to the end with every column read.
std::int64_t RawScan(const RawConnection &raw)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(
        raw.Handle(),
        "SELECT TransactionID, Date, SourceAccountID, TargetAccountID, Text, Amount, CreationDate, "
        "ChangeDate, VoucherID FROM Transactions",
        -1, &stmt, nullptr);
    std::int64_t checksum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        checksum +=
            sqlite3_column_int64(stmt, 0) + sqlite3_column_int64(stmt, 2) + sqlite3_column_int64(stmt, 3);
        checksum += sqlite3_column_bytes(stmt, 1) + sqlite3_column_bytes(stmt, 4) +
                    sqlite3_column_bytes(stmt, 6) + sqlite3_column_bytes(stmt, 7) +
                    sqlite3_column_bytes(stmt, 8);
        checksum += static_cast<std::int64_t>(sqlite3_column_double(stmt, 5));
    }
    sqlite3_finalize(stmt);
    return checksum;
}

double Seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The raw scan's time in this run (best of three), for the ratios.
double RawScanSeconds()
{
    static const double seconds = [] {
        RawConnection raw(Reference().Path);
        RawScan(raw);
        double best = 1e9;
        for (int i = 0; i < 3; ++i)
            best = std::min(best, Seconds([&] { benchmark::DoNotOptimize(RawScan(raw)); }));
        return best;
    }();
    return seconds;
}

// The open file as the shell holds it.
SQLiteDatabaseInterface &ReferenceDb()
{
    static std::shared_ptr<SQLiteDatabaseConnector> connector = ReferenceFile::Open(Reference().Path);
    static SQLiteDatabaseInterface db(connector);
    return db;
}

void ReportRatio(benchmark::State &state, double totalSeconds, double baselineSeconds)
{
    const double mean = totalSeconds / static_cast<double>(state.iterations());
    state.counters["ratio_to_raw_scan"] = mean / baselineSeconds;
}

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
            state.SkipWithError(result.ErrorMessage.toStdString().c_str());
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

} // namespace

BENCHMARK(BM_Raw_ScanTransactions)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_CarryForward)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_DetectUnusedAccounts)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
