#pragma once

#include <QChar>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Settings of one parse: separator, encoding name (used when reading a file) and the number of
// physical lines before the header or the first data line.
struct CsvParseConfig
{
    QChar Separator = QLatin1Char(';');
    QString Encoding = QStringLiteral("UTF-8");
    int SkipLines = 0;
};

// One data record of a statement.
struct CsvRow
{
    int LineNumber = 0; // 1-based physical line where the record starts; blank lines count
    QStringList Fields; // unquoted and trimmed
    // The record exactly as split from the text (after line-end normalisation); a record whose
    // quoted field holds line breaks spans several physical lines joined by LF.
    QString RawLine = QStringLiteral("");
};

struct CsvParseResult
{
    std::vector<CsvRow> Rows;
    int TotalLineCount = 0;
    int ColumnCount = 0;
    std::optional<QStringList> HeaderRow;
};

// Stateless CSV splitting and parsing of bank statements. Accepts any text and never fails.
class CsvParser
{
public:
    CsvParser() = delete;

    // CR LF and lone CR become LF; split at LF keeping empty lines.
    static QStringList SplitLines(const QString &content);
    // At most MaxFields fields: beyond them the rest of the line, separators included, stays in
    // the last field, so that a line of nothing but separators cannot fill the memory.
    static QStringList SplitCsvLine(const QString &line, QChar separator);
    static constexpr int MaxFields = 1000;
    // Header cells are text: a line that reads like a statement line (LooksLikeDataRecord) is
    // never a header.
    static bool HasHeaderHeuristic(const QStringList &fields);
    // A number as banks write amounts: grouping marks, a sign or parentheses, a currency.
    static bool LooksLikeAmountCell(const QString &cell);
    // A date cell and a separate amount cell.
    static bool LooksLikeDataRecord(const QStringList &fields);
    static CsvParseResult ParseLines(const QStringList &lines, const CsvParseConfig &config);
    static CsvParseResult Parse(const QString &content, const CsvParseConfig &config);
    // Reads through CsvFileReader (size and type checks, decoding); throws its errors.
    static CsvParseResult ParseFile(const QString &filePath, const CsvParseConfig &config);
    // Reads the device to its end (opening it when needed) like ParseFile, then closes it.
    static CsvParseResult ParseStream(QIODevice &stream, const CsvParseConfig &config);

    // How many physical lines, starting at `first`, form one record: more than one only when a
    // field that opens with a quote is still open at a line end and closes within
    // MaxRecordLines lines. An unclosed quote otherwise keeps to its own line.
    static int RecordLineCount(const QStringList &lines, int first);
    static constexpr int MaxRecordLines = 50;
    static QString JoinRecord(const QStringList &lines, int first, int count);
    // Trims blanks (spaces, tabs, no-break spaces and line ends) at both ends.
    static QString TrimField(const QString &text);
};
