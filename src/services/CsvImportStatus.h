#pragma once

#include <QDate>
#include <QString>

#include <optional>

#include "database/ImportProfile.h"
#include "database/ImportedLine.h"
#include "services/CsvParser.h"

class CsvImportEngine;
class IImportDataAccess;

// The counts behind the import dialog's two status lines for a parsed statement.
struct CsvPreviewCounts
{
    int Rows = 0;
    int Parseable = 0;
    int Duplicates = 0;  // lines imported before
    int InBetween = 0;   // new lines before the last line imported before
    int SinceLast = 0;   // new lines after it
    int OutsideYear = 0; // lines of another year than the file's, when the file is bound to one
    std::optional<int> Year;
    QDate Earliest, Latest;
    int Unreadable = 0;      // lines with a date or amount that cannot be read
    int NotTransactions = 0; // balance, total and note lines
};

// Counts a statement for the import dialog's status and words the two status lines. Duplicates
// are looked up only when `lookUpDuplicates` (a bank account is chosen), from one journal scan.
// UI thread only; errors of the data access pass through.
class CsvImportStatus
{
public:
    CsvImportStatus() = delete;

    // Engine and data access may both be null (no open file): then nothing is looked up.
    static CsvPreviewCounts Count(CsvImportEngine *engine, IImportDataAccess *access,
                                  const CsvParseResult &parsed, const ImportProfile &profile,
                                  bool lookUpDuplicates);
    // "120 total, 80 duplicates, 40 New (35 since last import, 5 in-between)."
    static QString Message(const CsvPreviewCounts &counts);
    // The detected IBAN, a profile proposed by format, the date range and a doubtful date
    // format, joined by "  |  "; empty texts and a null range are left out.
    static QString Detail(const CsvPreviewCounts &counts, const QString &iban, const QString &proposedProfile,
                          bool dateFormatAmbiguous);
    // Why a line could not be read, in the session's language.
    static QString ProblemText(LineProblem problem, const QStringList &cells);
};
