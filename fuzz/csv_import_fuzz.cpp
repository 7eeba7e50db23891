// Feeds arbitrary bytes through what the import does with a statement file: encoding
// detection and decoding, line and record splitting, format detection, parsing with the
// detected and the other separators, line extraction and the proposal building.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

#include "services/CsvAutoDetector.h"
#include "services/CsvFileReader.h"
#include "services/CsvImportEngine.h"
#include "services/CsvParser.h"
#include "services/ImportProfileOps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = CsvFileReader::Decode(bytes, CsvFileReader::DetectEncoding(bytes));
    const QStringList lines = CsvParser::SplitLines(text);
    const CsvAutoDetectResult detected = CsvAutoDetector::DetectLines(lines);
    CsvAutoDetector::DetectIban(text);

    ImportProfile profile;
    profile.AccountId = 1;
    profile.Separator = detected.Separator;
    profile.SkipLines = detected.SkipLines;
    profile.DateFormat = detected.DateFormat;
    profile.DecimalMark = detected.DecimalMark;
    ImportProfileOps::ApplyColumnMappings(profile, detected.ColumnMappings);
    const CsvParseResult parsed = CsvParser::ParseLines(lines, ImportProfileOps::ToCsvParseConfig(profile));
    for (const CsvRow &row : parsed.Rows)
        CsvImportEngine::ExtractLine(row, profile);
    ImportRule rule;
    rule.TextPattern1 = QStringLiteral("a");
    rule.MatchAmount = 10;
    rule.AmountTolerancePercent = 5;
    CsvImportEngine::ProcessAllRows(parsed, profile, {rule}, {});

    for (const QChar separator : {QLatin1Char(','), QLatin1Char('\t'), QLatin1Char('|')})
        CsvParser::ParseLines(lines, CsvParseConfig{separator, QString(), static_cast<int>(size % 7)});
    return 0;
}
