#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "services/CsvParser.h"

// One column of a parsed statement as the import dialog's column boxes name it.
struct CsvColumnInfo
{
    int ColumnIndex = 0;
    QString Caption;    // the header cell, else "Col n"
    QString FirstValue; // the first value the sample holds, cut for display
    bool HasPositive = false;
    bool HasNegative = false;
    // "Caption: first value", or the caption alone.
    QString DisplayName() const;
};

// What the import dialog tells about the columns of a statement: a caption and a value for
// every column, the signs of its amounts (read as the import reads them), and the column that
// voucher numbers come from when no voucher column is chosen. Looks at the first SampleRows data
// rows only, so it costs the same for a statement of any length. Stateless; never fails.
class CsvColumnAnalysis
{
public:
    CsvColumnAnalysis() = delete;

    static constexpr int SampleRows = 10;

    static std::vector<CsvColumnInfo> Analyze(const CsvParseResult &parsed, QChar decimalMark);
    static QString Caption(const CsvParseResult &parsed, int column);
    // True when the column holds positive and negative amounts: it needs no debit column.
    static bool HasBothSigns(const std::vector<CsvColumnInfo> &columns, std::optional<int> column);
    // The column more than half the sample rows of which hold a voucher number; the one with
    // the most, the leftmost among equals. None when no column does.
    static std::optional<int> DetectVoucherSourceColumn(const CsvParseResult &parsed);
    // The first voucher number of the column in the sample; empty when there is none.
    static QString VoucherExample(const CsvParseResult &parsed, int column);
    // A preview row's voucher number: from the source column, else from its first field that
    // holds one; empty when none does.
    static QString RowVoucher(const QStringList &fields, int sourceColumn);
    // The text cut to `length` characters followed by "…" when it is longer.
    static QString Cut(const QString &text, int length);
};
