// Speed of the CSV import's preview pass on the reference file, beside the raw SQLCipher scan
// of the journal measured in the same run.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

#include "database/SQLiteDatabaseInterface.h"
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
        const int cents = (i * 7919) % 250000 + 1;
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

void BM_Import_Preview_10k(benchmark::State &state)
{
    SQLiteDatabaseInterface &db = ReferenceDb();
    const double baseline = RawScanSeconds();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("statement.csv"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(MakeStatement(10000));
    }
    const std::vector<ImportRule> rules = MakeRules(500);
    double total = 0;
    std::size_t matched = 0, duplicates = 0, lines = 0;
    for (auto _ : state) {
        total += Seconds([&] {
            // A fresh dialog: the file is read and detected, the journal scanned once.
            const QByteArray bytes = CsvFileReader::ReadBytes(path);
            const QString encoding = CsvFileReader::DetectEncoding(bytes);
            const QStringList text = CsvParser::SplitLines(CsvFileReader::Decode(bytes, encoding));
            const CsvAutoDetectResult detected = CsvAutoDetector::DetectLines(text);
            ImportProfile profile;
            profile.AccountId = 5;
            profile.Separator = detected.Separator;
            profile.SkipLines = detected.SkipLines;
            profile.DateFormat = detected.DateFormat;
            profile.DecimalMark = detected.DecimalMark;
            ImportProfileOps::ApplyColumnMappings(profile, detected.ColumnMappings);
            const CsvParseResult parsed =
                CsvParser::ParseLines(text, ImportProfileOps::ToCsvParseConfig(profile));
            SqliteImportDataAccess access(db);
            CsvImportEngine engine(&access);
            std::vector<ImportLineAction> actions =
                CsvImportEngine::ProcessAllRows(parsed, profile, ImportRuleMatcher(rules), {});
            engine.DetectDuplicates(actions);
            engine.DetectPotentialDuplicates(actions);
            matched = duplicates = 0;
            lines = actions.size();
            for (const ImportLineAction &a : actions) {
                matched += a.RuleMatch.Matched ? 1 : 0;
                duplicates += a.IsDuplicate || a.IsPotentialDuplicate ? 1 : 0;
            }
        });
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["matched"] = static_cast<double>(matched);
    state.counters["duplicates"] = static_cast<double>(duplicates);
    ReportRatio(state, total, baseline);
}

} // namespace

BENCHMARK(BM_Import_Preview_10k)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reference(); // generate before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
