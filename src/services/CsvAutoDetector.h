#pragma once

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "services/CsvColumnRole.h"
#include "services/CsvParser.h"

struct CsvAutoDetectResult
{
    QChar Separator = QLatin1Char(';');
    QString Encoding = QStringLiteral("UTF-8"); // "UTF-8", "WINDOWS-1252" or "ISO-8859-1"
    int SkipLines = 0;
    QString DateFormat = QStringLiteral("dd.MM.yyyy");
    QChar DecimalMark = QLatin1Char(',');
    CsvColumnMappings ColumnMappings;
    std::optional<QString> DetectedIban; // blanks removed
    // Every date of the file reads day-first as well as month-first; DateFormat is a guess.
    bool DateFormatAmbiguous = false;
};

// Guesses the format of a bank statement: encoding, separator, where the table starts, decimal
// mark, date format, column roles and the statement's own IBAN. Every rule has a default, so
// detection always yields a complete result; no rule fails on any text.
//
// The table is found as the block of records that share the most weighted field count, so
// account, period and balance lines before the header do not decide the separator; it starts
// at the header or statement line that is followed by statement lines (a date and an amount),
// so that account lines padded to the table's width stay preamble. Every rule looks at the
// head of the statement only (SampleLines lines, SampleBytes characters), so detection costs
// the same for a statement of any length. Dates are judged on every row of that head; day-first
// and month-first are told apart where any date allows it, and flagged when none does.
class CsvAutoDetector
{
public:
    CsvAutoDetector() = delete;

    // Throws the LocalizedException of CsvFileReader for a file it cannot read.
    static CsvAutoDetectResult DetectFile(const QString &filePath);
    // The file's bytes as read: encoding from the bytes, the rules on the decoded head.
    static CsvAutoDetectResult DetectBytes(const QByteArray &bytes);
    static CsvAutoDetectResult Detect(const QString &content);
    static CsvAutoDetectResult DetectLines(const QStringList &lines);

    static constexpr int SampleLines = 5000;
    static constexpr qsizetype SampleBytes = 2 * 1024 * 1024; // even: whole UTF-16 code units

    static QChar DetectSeparator(const QStringList &lines);
    static int DetectSkipLines(const QStringList &lines, QChar separator);
    // The first valid IBAN (checksum and length) anywhere in the text.
    static std::optional<QString> DetectIban(const QString &content);
    // The statement's own IBAN: from the lines before the table, or from a column that holds
    // the same IBAN in every row; never a counterparty's.
    static std::optional<QString> DetectOwnIban(const QStringList &lines, int skipLines,
                                                const CsvParseResult &parsed);
    static QChar DetectDecimalMark(const CsvParseResult &parsed, QChar separator);
    static QString DetectDateFormat(const CsvParseResult &parsed, bool preferDayFirst = true,
                                    bool *ambiguous = nullptr);
    static CsvColumnMappings DetectColumnRoles(const CsvParseResult &parsed);
    static CsvColumnRole DetectColumnRoleFromHeader(const QString &header);
    // True for header cells of a running balance (never an amount).
    static bool IsBalanceHeader(const QString &header);
    static int PickValutaColumn(const CsvParseResult &parsed, const std::vector<int> &candidates);
    static bool IsMonotonic(const std::vector<std::int64_t> &numbers);
    static void DetectVoucherIdFromData(const CsvParseResult &parsed, CsvColumnMappings &mappings);

    // Exact date pattern with the letters dd, d, MM, M, yyyy and yy ('.', '/', '-', ' ' literal).
    static bool TryParseDate(const QString &input, const QString &format, QDate &result);
    static bool IsValidIban(const QString &ibanWithoutBlanks);
    static const QStringList &CommonDateFormats();
    static bool LooksLikeDateCell(const QString &cell);

private:
    static constexpr int ScanRows = 2000; // rows looked at for decimal mark, date format and own IBAN

    static CsvAutoDetectResult DetectHead(const QString &head, bool cut);
    static QString CellAt(const CsvRow &row, int column);
    static int ColumnOf(const CsvColumnMappings &mappings, CsvColumnRole role);
    // Lower case, no quotes, collapsed blanks, no trailing currency, colon or dot.
    static QString NormalizeHeader(const QString &header);
    // A header cell that names a column the detection knows.
    static bool IsKnownHeader(const QString &header);
};
