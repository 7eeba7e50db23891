// Speed of the data-access object on the reference file, each beside a raw SQLCipher baseline
// measured in the same run on a connection with the same settings (key, nothing else).
#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sqlcipher/sqlite3.h>
#include <stdexcept>
#include <string>

#include "core/Money.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "support/RawBaseline.h"
#include "support/ReferenceFile.h"

namespace {

// Times reads, import lookups and inserts of the data-access object on the reference file, giving
// each a raw baseline in seconds that ReportRatio receives together with the summed time. The read
// benchmarks take that baseline from a scan of the journal and share the one reference database.
// The inserts are measured against a raw insert and write to a separate copy, which is made on
// first use and lives until main drops it. Memory figures come from the process status in /proc,
// so they cover the whole process and exist on Linux only.
long ReadStatusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

void BM_Raw_ScanTransactions(benchmark::State &state)
{
    RawConnection raw(Reference().Path);
    // One untimed scan comes first, so the measured ones do not include the first read of the
    // file.
    RawScan(raw);
    for (auto _ : state)
        benchmark::DoNotOptimize(RawScan(raw));
    state.counters["rows"] = Reference().Transactions;
}

// Memory is measured on a separate load whose table is freed at the end of its block, before the
// timed loads start. In the timed part the table is local to the lambda, so freeing it counts
// towards the time as well.
void BM_Journal_Load(benchmark::State &state)
{
    SQLiteDatabaseInterface &db = ReferenceDb();
    const double baseline = RawScanSeconds();
    {
        // Peak memory of one load, before timing: reset the high-water mark, load, read it.
        std::ofstream("/proc/self/clear_refs") << "5";
        // The temporary stream above closes at the end of its own statement, so the reset has been
        // written before these readings are taken.
        const long before = ReadStatusKb("VmRSS:");
        const long hwmBefore = ReadStatusKb("VmHWM:");
        TransactionTable journal = db.GetTransactionRows();
        const long peak = ReadStatusKb("VmHWM:");
        const double rows = journal.RowCount();
        // The lower of the two starting values is subtracted, so a high-water mark still above the
        // current size does not hide part of the growth. With 100,000 kB before, a peak of 300,000
        // kB and 1,000,000 rows this gives 200,000 * 1024 / 1,000,000 = 204.8 bytes per row.
        state.counters["peak_bytes_per_transaction"] = (peak - std::min(before, hwmBefore)) * 1024.0 / rows;
        state.counters["held_bytes_per_transaction"] = static_cast<double>(journal.MemoryBytes()) / rows;
    }
    double total = 0;
    for (auto _ : state) {
        total += Seconds([&] {
            TransactionTable journal = db.GetTransactionRows();
            // The journal shows paths: resolve them as the view does (from the account cache).
            std::int64_t length = 0;
            // Find's result is dereferenced unchecked, so every source account in the journal must
            // be in the table's account cache. Summing the lengths gives the lookups a result that
            // the compiler cannot drop.
            for (int i = 0; i < journal.RowCount(); i += 1)
                length += journal.Accounts()->Find(journal.Row(i).SourceAccountID)->PathName.size();
            benchmark::DoNotOptimize(length);
        });
    }
    ReportRatio(state, total, baseline);
}

void BM_Account_Usage(benchmark::State &state)
{
    SQLiteDatabaseInterface &db = ReferenceDb();
    const double baseline = RawScanSeconds();
    double total = 0;
    for (auto _ : state)
        total += Seconds([&] { benchmark::DoNotOptimize(db.GetAccountUsage()); });
    ReportRatio(state, total, baseline);
}

void BM_ImportText_Lookup(benchmark::State &state)
{
    SQLiteDatabaseInterface &db = ReferenceDb();
    const double baseline = RawScanSeconds();
    // 10,000 statement lines: half were imported before (their raw line is stored), half are new.
    QList<QDate> dates;
    QStringList texts;
    // Runs parallel to dates and texts: index i describes the same statement line in all three, so
    // every append below has to go to each of them.
    std::vector<std::tuple<QDate, Money, int, int>> fields;
    {
        RawConnection raw(Reference().Path);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(
            raw.Handle(),
            "SELECT Date, Amount, SourceAccountID, TargetAccountID, ImportText FROM Transactions "
            "WHERE TransactionID % 200 = 0",
            -1, &stmt, nullptr);
        // Each row adds two lines, so 5,000 rows fill the 10,000; a journal with fewer matching
        // rows gives fewer lines.
        while (sqlite3_step(stmt) == SQLITE_ROW && texts.size() < 10000) {
            const QDate date = QDate::fromString(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))), Qt::ISODate);
            const QString import =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 4)));
            dates << date;
            texts << import;
            fields.emplace_back(date, Money::FromDouble(sqlite3_column_double(stmt, 1)),
                                static_cast<int>(sqlite3_column_int64(stmt, 2)),
                                static_cast<int>(sqlite3_column_int64(stmt, 3)));
            // The new twin of the stored line: a day later, with a changed raw text, 1.23 as its
            // amount and fixed accounts, so it differs in the text and in the compared fields.
            dates << date.addDays(1);
            texts << import + QStringLiteral(";new");
            fields.emplace_back(date.addDays(1), Money::FromCents(123), 5, 6);
        }
        sqlite3_finalize(stmt);
    }
    double total = 0;
    std::int64_t duplicates = 0;
    for (auto _ : state) {
        total += Seconds([&] {
            const ImportLookupIndex index = db.BuildImportLookup(dates, texts);
            // Reset in every round, so the counter reports the duplicates of one pass and not the
            // sum of all rounds.
            duplicates = 0;
            for (int i = 0; i < texts.size(); ++i) {
                const auto &[date, amount, source, target] = fields[static_cast<std::size_t>(i)];
                // The field comparison runs only when the raw text finds nothing, and a line that
                // would match both ways counts once.
                if (!index.GetTransactionsByImportText(texts[i]).empty() ||
                    index.HasTransactionWithMatchingFields(date, amount, source, target))
                    ++duplicates;
            }
        });
    }
    state.counters["lines"] = texts.size();
    state.counters["duplicates"] = static_cast<double>(duplicates);
    ReportRatio(state, total, baseline);
}

// The two insert benchmarks write into their own copy of the reference file.
struct InsertFixture
{
    // The fixture owns its file: the copy is made on construction and removed on destruction.
    InsertFixture() : Path(ReferenceFile::MakeCopy(Reference(), QStringLiteral("insert"))) {}
    ~InsertFixture() { QFile::remove(Path); }
    QString Path;
};

std::optional<InsertFixture> &InsertFile()
{
    static std::optional<InsertFixture> fixture;
    // Created on first demand, so both insert benchmarks get the same copy, and rows written by
    // the first are still there for the second.
    if (!fixture) fixture.emplace();
    return fixture;
}

void BM_Raw_Insert(benchmark::State &state)
{
    RawConnection raw(InsertFile()->Path);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(
        raw.Handle(),
        "INSERT INTO Transactions (Date, SourceAccountID, TargetAccountID, Text, VoucherID, Amount, "
        "CreationDate) VALUES ('2024-06-01', 5, 105, 'Bench insert', NULL, 12.34, "
        "'2024-06-01 12:00:00')",
        -1, &stmt, nullptr);
    for (auto _ : state) {
        // Every insert gets its own transaction, so each round pays for a full commit; one
        // transaction around the loop would spread that cost over all rows.
        raw.Exec("BEGIN IMMEDIATE");
        sqlite3_step(stmt);
        // The statement must be reset before it can be stepped again; it is prepared once, outside
        // the timed loop.
        sqlite3_reset(stmt);
        raw.Exec("COMMIT");
    }
    sqlite3_finalize(stmt);
}

void BM_Transaction_Insert(benchmark::State &state)
{
    const QString path = InsertFile()->Path;
    // Baseline in the same run: the raw insert's mean over as many rounds.
    const double baseline = [&] {
        RawConnection raw(path);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(
            raw.Handle(),
            "INSERT INTO Transactions (Date, SourceAccountID, TargetAccountID, Text, VoucherID, "
            "Amount, CreationDate) VALUES ('2024-06-01', 5, 105, 'Bench insert', NULL, 12.34, "
            "'2024-06-01 12:00:00')",
            -1, &stmt, nullptr);
        // Matches the 200 iterations registered for this benchmark below.
        const int rounds = 200;
        const double seconds = Seconds([&] {
            for (int i = 0; i < rounds; ++i) {
                raw.Exec("BEGIN IMMEDIATE");
                sqlite3_step(stmt);
                sqlite3_reset(stmt);
                raw.Exec("COMMIT");
            }
        });
        sqlite3_finalize(stmt);
        // Mean seconds for one insert. Leaving the lambda also ends the raw connection's scope
        // before the connector opens the same file.
        return seconds / rounds;
    }();
    std::shared_ptr<SQLiteDatabaseConnector> connector = ReferenceFile::Open(path);
    SQLiteDatabaseInterface db(connector);
    double total = 0;
    for (auto _ : state)
        total += Seconds([&] {
            benchmark::DoNotOptimize(db.CreateTransaction(QStringLiteral("2024-06-01"), 5, 105,
                                                          QStringLiteral("Bench insert"), QString(), 12.34,
                                                          QString()));
        });
    connector->Close();
    ReportRatio(state, total, baseline, "ratio_to_raw_insert");
}

} // namespace

// Fixed iteration counts spare the library its trial runs, which would call each function again
// and repeat its setup and baseline.
BENCHMARK(BM_Raw_ScanTransactions)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Journal_Load)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Account_Usage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportText_Lookup)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Raw_Insert)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_Transaction_Insert)->Unit(benchmark::kMicrosecond)->Iterations(200);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reference(); // generate before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removes the copy while the application object still exists, instead of leaving it to static
    // destruction after main.
    InsertFile().reset();
    return 0;
}
