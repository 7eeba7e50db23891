// Loading the template page's list on a copy of the reference file with 5,000 templates, beside a
// raw scan of the templates table measured in the same run.
#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <memory>
#include <sqlcipher/sqlite3.h>

#include "database/SQLiteConnection.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "support/RawBaseline.h"
#include "support/ReferenceFile.h"
#include "templates/TemplatePageViewModel.h"

namespace {

// Sets how many rows the fill loop inserts and is the row count the raw scan reports.
constexpr int kTemplates = 5000;

// Owns one filled copy of the reference file for the life of the process: the constructor copies,
// opens and fills it, the destructor closes and deletes it.
struct TemplateFile
{
    QString Path;
    std::shared_ptr<SQLiteDatabaseConnector> Connector;
    std::unique_ptr<SQLiteDatabaseInterface> Db;

    TemplateFile()
    {
        Path = ReferenceFile::MakeCopy(Reference(), QStringLiteral("templates"));
        Connector = ReferenceFile::Open(Path);
        // One transaction around the whole loop, so the inserts share a single commit instead of
        // paying for one each.
        Connector->ExecuteInTransaction([](SQLiteConnection &connection) {
            // Accounts 4 and up exist in the reference chart; leave some templates without accounts.
            for (int i = 0; i < kTemplates; ++i) {
                // Sources cycle through ids 4 to 53 and targets through 60 to 259, with NULL at
                // multiples of 7 and 5. For i = 12 the source is 16, the target 72, the amount
                // NULL (12 % 3 is 0) and the template hidden (12 % 4 is 0); i = 35 has neither
                // account.
                const QVariant source = i % 7 == 0 ? QVariant() : QVariant(qint64(4 + i % 50));
                const QVariant target = i % 5 == 0 ? QVariant() : QVariant(qint64(60 + i % 200));
                connection.Execute(
                    QStringLiteral("INSERT INTO Templates (TemplateName, SourceAccountID, "
                                   "TargetAccountID, Amount, Text, IsHidden) VALUES (?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("Template %1").arg(i, 5, 10, QLatin1Char('0')), source, target,
                     i % 3 == 0 ? QVariant() : QVariant(10.5 + i), QStringLiteral("Text $$_MM/JJJJ_$$"),
                     qint64(i % 4 == 0 ? 1 : 0)});
            }
        });
        Db = std::make_unique<SQLiteDatabaseInterface>(Connector);
    }
    ~TemplateFile()
    {
        // The interface was built on the connector, so it goes first; the file is removed only
        // after the connection is closed.
        Db.reset();
        Connector->Close();
        QFile::remove(Path);
    }
};

// The copy is made on the first call and shared by later ones, so both benchmarks and the baseline
// read the same rows.
TemplateFile &File()
{
    static TemplateFile file;
    return file;
}

// Touches every selected column so that SQLite has to deliver each value. The sum has no meaning
// beyond giving the caller something to consume; NULL accounts and texts add 0.
std::int64_t RawTemplateScan(sqlite3 *db)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT TemplateId, TemplateName, Amount, SourceAccountID, TargetAccountID, Text, IsHidden "
        "FROM Templates",
        -1, &statement, nullptr);
    std::int64_t sum = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        sum += sqlite3_column_int64(statement, 0) + sqlite3_column_bytes(statement, 1) +
               sqlite3_column_int64(statement, 3) + sqlite3_column_int64(statement, 4) +
               sqlite3_column_bytes(statement, 5) + sqlite3_column_int64(statement, 6);
        // The amount is a double and stays out of the integer sum, so it is consumed separately.
        benchmark::DoNotOptimize(sqlite3_column_double(statement, 2));
    }
    sqlite3_finalize(statement);
    return sum;
}

double RawTemplatesSeconds()
{
    // A static initialiser: the baseline is measured once, and later calls return the same figure.
    static const double seconds = [] {
        RawConnection raw(File().Path);
        // An untimed scan first, so the five timed ones run on a warmed connection; the fastest of
        // them counts.
        RawTemplateScan(raw.Handle());
        double best = 1e9;
        for (int i = 0; i < 5; ++i)
            best = std::min(best, Seconds([&] { benchmark::DoNotOptimize(RawTemplateScan(raw.Handle())); }));
        return best;
    }();
    return seconds;
}

void BM_Raw_ScanTemplates(benchmark::State &state)
{
    RawConnection raw(File().Path);
    for (auto _ : state)
        benchmark::DoNotOptimize(RawTemplateScan(raw.Handle()));
    state.counters["rows"] = kTemplates;
}

void BM_TemplatePage_Load(benchmark::State &state)
{
    // File and baseline are ready before the loop, so neither the fill nor the raw scans fall into
    // the timed part.
    TemplateFile &file = File();
    const double baseline = RawTemplatesSeconds();
    TemplatePageViewModel page;
    page.SetDbInterface(file.Db.get());
    double total = 0;
    for (auto _ : state) {
        total += Seconds([&] {
            page.LoadTemplates();
            // The rows as the grid shows them: every cell's text.
            std::int64_t length = 0;
            TemplateListModel *model = page.Model();
            // Stops before HiddenColumn. Asking for each cell's text includes the model's
            // formatting in the time, and the summed length keeps that work from being dropped.
            for (int row = 0; row < model->rowCount(); ++row)
                for (int column = 0; column < TemplateListModel::HiddenColumn; ++column)
                    length += model->index(row, column).data().toString().size();
            benchmark::DoNotOptimize(length);
        });
    }
    state.counters["rows"] = page.Model()->rowCount();
    ReportRatio(state, total, baseline, "ratio_to_raw_templates");
}

} // namespace
BENCHMARK(BM_Raw_ScanTemplates)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TemplatePage_Load)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Comes after the argument check, so an unknown option exits without making a copy.
    File(); // copy and fill before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
