#pragma once

#include <QString>

#include <ostream>
#include <vector>

#include "services/CsvAutoDetector.h"
#include "services/CsvImportEngine.h"
#include "services/CsvParser.h"
#include "services/ImportProfileOps.h"

// Made-up statements in the layouts of German, Austrian, Swiss, French, UK and US banks.
inline QString FixturePath(const char *name)
{
    return QStringLiteral(QUORVELL_CSV_FIXTURES "/") + QString::fromUtf8(name);
}

// A statement as the import reads it with nothing but the detected settings.
struct DetectedStatement
{
    CsvAutoDetectResult Detection;
    ImportProfile Profile;
    CsvParseResult Parsed;
    std::vector<LineExtractionResult> Lines;
};

inline DetectedStatement ReadDetected(const QString &path)
{
    DetectedStatement s;
    s.Detection = CsvAutoDetector::DetectFile(path);
    s.Profile.Separator = s.Detection.Separator;
    s.Profile.EncodingName = s.Detection.Encoding;
    s.Profile.SkipLines = s.Detection.SkipLines;
    s.Profile.DateFormat = s.Detection.DateFormat;
    s.Profile.DecimalMark = s.Detection.DecimalMark;
    ImportProfileOps::ApplyColumnMappings(s.Profile, s.Detection.ColumnMappings);
    s.Parsed = CsvParser::ParseFile(path, ImportProfileOps::ToCsvParseConfig(s.Profile));
    for (const CsvRow &row : s.Parsed.Rows)
        s.Lines.push_back(CsvImportEngine::ExtractLine(row, s.Profile));
    return s;
}

inline void PrintTo(QChar c, std::ostream *os)
{
    *os << '\'' << QString(c).toStdString() << '\'';
}
