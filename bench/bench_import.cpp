// Speed of the CSV import's preview pass on the reference file, beside the raw SQLCipher scan
// of the journal measured in the same run; for the largest statements also the import dialog
// itself (offscreen) with its peak memory.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/LocalizedException.h"
#include "database/SQLiteDatabaseInterface.h"
#include "import/CsvImportPanel.h"
#include "import/CsvImportPanelViewModel.h"
#include "services/CsvAutoDetector.h"
#include "services/CsvFileReader.h"
#include "services/CsvImportEngine.h"
#include "services/CsvParser.h"
#include "services/ImportProfileOps.h"
#include "services/ImportRuleMatcher.h"
#include "services/SqliteImportDataAccess.h"
#include "support/RawBaseline.h"
#include "support/ReferenceFile.h"

namespace {

// A German-style statement of `lines` lines behind a short preamble.
QByteArray MakeStatement(int lines)
{
    static const char *const payees[] = {"Supermarkt Frisch", "Stadtwerke",       "Tankstelle Nord",
                                         "Versand AG",        "Arbeitgeber GmbH", "Apotheke am Markt",
                                         "Baeckerei Korn",    "Kino Zentral"};
    QByteArray out = "Girokonto;DE89 3704 0044 0532 0130 00\r\nZeitraum:;01.01.2024 - 31.12.2024\r\n\r\n"
                     "Buchungstag;Valuta;Auftraggeber/Empfänger;Verwendungszweck;Betrag;Währung\r\n";
    for (int i = 0; i < lines; ++i) {
        const QDate date = QDate(2024, 1, 1).addDays(i * 366 / lines);
        const QByteArray day = date.toString(QStringLiteral("dd.MM.yyyy")).toUtf8();
        const int cents = static_cast<int>(static_cast<qint64>(i) * 7919 % 250000) + 1;
        const bool in = i % 9 == 0;
        out += day + ';' + day + ';' + payees[i % 8] + ";\"Zahlung " + QByteArray::number(i) + " Ref RE/" +
               QByteArray::number(100000 + i) + "\";" + (in ? "" : "-") + QByteArray::number(cents / 100) +
               ',' + QByteArray::number(cents % 100).rightJustified(2, '0') + ";EUR\r\n";
    }
    return out;
}

std::vector<ImportRule> MakeRules(int count)
{
    std::vector<ImportRule> rules;
    for (int i = 0; i < count; ++i) {
        ImportRule r;
        r.RuleId = i + 1;
        r.TextPattern1 = QStringLiteral("Muster %1").arg(i);
        if (i % 3 == 0) r.TextPattern2 = QStringLiteral("Rechnung");
        if (i % 50 == 0) r.TextPattern1 = QStringLiteral("Zahlung %1").arg(i * 20);
        if (i % 7 == 0) r.MatchAmount = i;
        r.Priority = i % 10;
        rules.push_back(r);
    }
    return rules;
}

struct PreviewCounts
{
    std::size_t Lines = 0;
    std::size_t Matched = 0;
    std::size_t Duplicates = 0;
};

// The profile a statement picked with nothing set gets: the detected settings, account 5.
ImportProfile DetectedProfile(const CsvAutoDetectResult &detected)
{
    ImportProfile profile;
    profile.AccountId = 5;
    profile.Separator = detected.Separator;
    profile.EncodingName = detected.Encoding;
    profile.SkipLines = detected.SkipLines;
    profile.DateFormat = detected.DateFormat;
    profile.DecimalMark = detected.DecimalMark;
    ImportProfileOps::ApplyColumnMappings(profile, detected.ColumnMappings);
    return profile;
}

// A fresh dialog: the file is read and detected, parsed with the detected settings, every line
// proposed and checked against the journal (scanned once).
PreviewCounts PreviewStatement(const QString &path, SQLiteDatabaseInterface &db,
                               const std::vector<ImportRule> &rules)
{
    const QByteArray bytes = CsvFileReader::ReadBytes(path);
    const CsvAutoDetectResult detected = CsvAutoDetector::DetectBytes(bytes);
    const ImportProfile profile = DetectedProfile(detected);
    const QStringList lines = CsvParser::SplitLines(CsvFileReader::Decode(bytes, detected.Encoding));
    const CsvParseResult parsed = CsvParser::ParseLines(lines, ImportProfileOps::ToCsvParseConfig(profile));
    SqliteImportDataAccess access(db);
    CsvImportEngine engine(&access);
    std::vector<ImportLineAction> actions =
        CsvImportEngine::ProcessAllRows(parsed, profile, ImportRuleMatcher(rules), {});
    engine.DetectDuplicates(actions);
    engine.DetectPotentialDuplicates(actions);
    PreviewCounts counts;
    counts.Lines = actions.size();
    for (const ImportLineAction &a : actions) {
        counts.Matched += a.RuleMatch.Matched ? 1 : 0;
        counts.Duplicates += a.IsDuplicate || a.IsPotentialDuplicate ? 1 : 0;
    }
    return counts;
}

// What the dialog's preview does with a statement picked with nothing set: read and detect,
// parse with the detected settings, read every line (the status counts) and look every line up
// in the journal (scanned once); no proposals are built while nothing was imported before.
PreviewCounts PreviewAsTheDialog(const QString &path, SQLiteDatabaseInterface &db)
{
    const QByteArray bytes = CsvFileReader::ReadBytes(path);
    const CsvAutoDetectResult detected = CsvAutoDetector::DetectBytes(bytes);
    const ImportProfile profile = DetectedProfile(detected);
    CsvParseResult parsed;
    {
        const QStringList lines = CsvParser::SplitLines(CsvFileReader::Decode(bytes, detected.Encoding));
        parsed = CsvParser::ParseLines(lines, ImportProfileOps::ToCsvParseConfig(profile));
    }
    PreviewCounts counts;
    counts.Lines = parsed.Rows.size();
    for (const CsvRow &row : parsed.Rows)
        counts.Matched += CsvImportEngine::ExtractLine(row, profile).Success ? 1 : 0;
    SqliteImportDataAccess access(db);
    CsvImportEngine engine(&access);
    counts.Duplicates = static_cast<std::size_t>(engine.CountDuplicateLines(parsed));
    return counts;
}

QString WriteStatement(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("statement.csv"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// Resident memory of the process in bytes: "VmRSS" now or "VmHWM", the peak since the last reset.
double ResidentBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field)) + 1)
                       .trimmed()
                       .split(' ')
                       .value(0)
                       .toDouble() *
                   1024;
    return 0;
}

void ResetPeakResident()
{
    // Hand freed heap back first: memory an earlier benchmark left in the heap would otherwise
    // be reused unseen and the peak would look smaller.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

void BM_Import_Preview_10k(benchmark::State &state)
{
    SQLiteDatabaseInterface &db = ReferenceDb();
    const double baseline = RawScanSeconds();
    QTemporaryDir dir;
    const QString path = WriteStatement(dir, MakeStatement(10000));
    const std::vector<ImportRule> rules = MakeRules(500);
    double total = 0;
    PreviewCounts counts;
    for (auto _ : state)
        total += Seconds([&] { counts = PreviewStatement(path, db, rules); });
    state.counters["lines"] = static_cast<double>(counts.Lines);
    state.counters["matched"] = static_cast<double>(counts.Matched);
    state.counters["duplicates"] = static_cast<double>(counts.Duplicates);
    ReportRatio(state, total, baseline);
}

// The largest statement the import accepts (49 MB, just under its limit) previewed as the dialog
// does: seconds per preview (goal: at most 10) and the peak resident memory the preview adds to
// the process (goal: at most ten times the file plus 150 MB).
void PreviewBigStatement(benchmark::State &state, QByteArray content)
{
    SQLiteDatabaseInterface &db = ReferenceDb();
    QTemporaryDir dir;
    const double fileBytes = static_cast<double>(content.size());
    const QString path = WriteStatement(dir, content);
    content = QByteArray();
    double seconds = 0;
    double peak = 0;
    PreviewCounts counts;
    bool refused = false;
    for (auto _ : state) {
        ResetPeakResident();
        const double before = ResidentBytes("VmRSS:");
        seconds += Seconds([&] {
            try {
                counts = PreviewAsTheDialog(path, db);
            } catch (const LocalizedException &e) {
                // More lines than any statement has: refused before they are made.
                refused = true;
                state.SetLabel(e.Message().toStdString());
            }
        });
        peak = std::max(peak, ResidentBytes("VmHWM:") - before);
    }
    state.counters["refused"] = refused ? 1 : 0;
    const double mb = 1024.0 * 1024.0;
    state.counters["lines"] = static_cast<double>(counts.Lines);
    state.counters["readable"] = static_cast<double>(counts.Matched);
    state.counters["file_MB"] = fileBytes / mb;
    state.counters["peak_MB"] = peak / mb;
    state.counters["peak_goal_MB"] = (10 * fileBytes) / mb + 150;
    state.counters["seconds"] = seconds / static_cast<double>(state.iterations());
}

constexpr qint64 BigStatementBytes = 49LL * 1024 * 1024;

QByteArray BigStatement()
{
    const qint64 perLine = MakeStatement(1000).size() / 1000;
    QByteArray content = MakeStatement(static_cast<int>(BigStatementBytes / perLine));
    content.truncate(std::min<qsizetype>(content.size(), BigStatementBytes));
    content.truncate(content.lastIndexOf('\n') + 1);
    return content;
}

// The same size in the shortest lines a statement can have (date, amount, a short text).
QByteArray ShortLineStatement()
{
    QByteArray content;
    content.reserve(BigStatementBytes);
    for (int i = 0; content.size() < BigStatementBytes - 64; ++i)
        content += "01.02.2024;-1,00;Karte " + QByteArray::number(i % 1000) + '\n';
    return content;
}

// `lines` lines of one character: 2,000,000 of them (a 4 MB file) are more than any bank
// exports; 999,999 are the most a statement may have.
QByteArray TinyLineStatement(int lines = 2'000'000)
{
    QByteArray content;
    content.reserve(2 * lines);
    for (int i = 0; i < lines; ++i)
        content += static_cast<char>('0' + i % 10) + QByteArray("\n");
    return content;
}

// `lines` lines of nothing but `separators` separators: every field is empty, so what each field
// costs beyond its text decides the memory. 999,999 lines of 48 and 485,000 lines of 100 are
// both about 49 MB, just under the import's limits.
QByteArray EmptyFieldStatement(int lines, int separators)
{
    const QByteArray line = QByteArray(separators, ';') + '\n';
    return line.repeated(lines);
}

// The parser alone on the largest statement, split and parsed from its decoded text: the time
// every preview and every import spends on it.
void BM_Import_Parse_49MB(benchmark::State &state)
{
    const QString text = CsvFileReader::Decode(BigStatement(), QStringLiteral("UTF-8"));
    const CsvParseConfig config{QLatin1Char(';'), QString(), 3};
    std::size_t rows = 0;
    for (auto _ : state)
        rows = CsvParser::ParseLines(CsvParser::SplitLines(text), config).Rows.size();
    state.counters["lines"] = static_cast<double>(rows);
}

void BM_Import_Preview_49MB(benchmark::State &state)
{
    PreviewBigStatement(state, BigStatement());
}

void BM_Import_Preview_49MB_ShortLines(benchmark::State &state)
{
    PreviewBigStatement(state, ShortLineStatement());
}

void BM_Import_Preview_2M_TinyLines(benchmark::State &state)
{
    PreviewBigStatement(state, TinyLineStatement());
}

void BM_Import_Preview_1M_EmptyFields48(benchmark::State &state)
{
    PreviewBigStatement(state, EmptyFieldStatement(CsvParser::MaxLines - 1, 48));
}

void BM_Import_Preview_485k_EmptyFields100(benchmark::State &state)
{
    PreviewBigStatement(state, EmptyFieldStatement(485'000, 100));
}

// Runs the event loop until `done` holds.
void WaitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.start(1);
    while (!done()) {
        if (clock.elapsed() > 600000) throw std::runtime_error("timed out waiting for the preview");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// What the user waits for: the import dialog (offscreen) on the reference file with a bank
// account chosen, from picking the statement until its preview and status lines are drawn;
// seconds, and the peak resident memory the dialog adds (goal: at most ten times the file plus
// 150 MB).
void PreviewInTheDialog(benchmark::State &state, QByteArray content)
{
    SQLiteDatabaseInterface &db = ReferenceDb();
    QTemporaryDir dir;
    const double fileBytes = static_cast<double>(content.size());
    const QString path = WriteStatement(dir, content);
    content = QByteArray();
    double seconds = 0;
    double peak = 0;
    double lines = 0;
    QString status;
    for (auto _ : state) {
        ResetPeakResident();
        const double before = ResidentBytes("VmRSS:");
        seconds += Seconds([&] {
            CsvImportPanelViewModel vm(&db);
            CsvImportPanel panel;
            panel.SetDataContext(&vm);
            panel.resize(1000, 800);
            panel.show();
            if (!vm.BankAccounts().isEmpty()) vm.SelectBankAccountById(vm.BankAccounts().front().AccountId);
            vm.SetFilePath(path);
            WaitFor([&] { return !vm.IsRefreshing(); });
            QCoreApplication::processEvents(); // drawn
            lines = vm.LastParsed() ? static_cast<double>(vm.LastParsed()->Rows.size()) : 0;
            status = vm.StatusMessage();
        });
        peak = std::max(peak, ResidentBytes("VmHWM:") - before);
    }
    const double mb = 1024.0 * 1024.0;
    state.counters["lines"] = lines;
    state.counters["file_MB"] = fileBytes / mb;
    state.counters["peak_MB"] = peak / mb;
    state.counters["peak_goal_MB"] = (10 * fileBytes) / mb + 150;
    state.counters["seconds"] = seconds / static_cast<double>(state.iterations());
    state.SetLabel(status.left(120).toStdString());
}

void BM_Import_Dialog_49MB(benchmark::State &state)
{
    PreviewInTheDialog(state, BigStatement());
}

void BM_Import_Dialog_2M_TinyLines(benchmark::State &state)
{
    PreviewInTheDialog(state, TinyLineStatement());
}

void BM_Import_Dialog_1M_TinyLines(benchmark::State &state)
{
    PreviewInTheDialog(state, TinyLineStatement(CsvParser::MaxLines - 1));
}

void BM_Import_Dialog_1M_EmptyFields48(benchmark::State &state)
{
    PreviewInTheDialog(state, EmptyFieldStatement(CsvParser::MaxLines - 1, 48));
}

void BM_Import_Dialog_485k_EmptyFields100(benchmark::State &state)
{
    PreviewInTheDialog(state, EmptyFieldStatement(485'000, 100));
}

} // namespace

BENCHMARK(BM_Import_Preview_10k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Import_Parse_49MB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Import_Preview_49MB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Import_Preview_49MB_ShortLines)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Import_Preview_2M_TinyLines)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Import_Preview_1M_EmptyFields48)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Import_Preview_485k_EmptyFields100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Import_Dialog_49MB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Import_Dialog_2M_TinyLines)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Import_Dialog_1M_TinyLines)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Import_Dialog_1M_EmptyFields48)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Import_Dialog_485k_EmptyFields100)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    // The dialog reads the user settings: never those of the real home.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reference(); // generate before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
