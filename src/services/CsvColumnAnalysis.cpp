/*
 * Works out what can be said about each column of a parsed statement from its first few rows: a
 * caption, an example value, the signs of its amounts and whether it carries voucher numbers. The
 * functions share no state; they are tied together by SampleOf, which bounds the row loops, and
 * FieldAt, which makes short rows harmless. Amounts and vouchers are recognised by
 * CsvImportEngine, so the findings follow the import's own reading.
 */
#include "services/CsvColumnAnalysis.h"

#include <algorithm>

#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "core/LabelValue.h"
#include "core/Money.h"
#include "services/CsvAutoDetector.h"
#include "services/CsvImportEngine.h"

namespace {

// Never more than the rows present, so loops up to this count can index Rows without a check.
int SampleOf(const CsvParseResult &parsed)
{
    return static_cast<int>(std::min<std::size_t>(parsed.Rows.size(), CsvColumnAnalysis::SampleRows));
}

// Rows may have fewer fields than ColumnCount; a missing field reads as empty text.
QString FieldAt(const CsvRow &row, int column)
{
    return column >= 0 && column < row.Fields.size() ? row.Fields.at(column) : QString();
}

} // namespace

QString CsvColumnInfo::DisplayName() const
{
    return FirstValue.isEmpty() ? Caption : LabelValue::Join(Caption, FirstValue);
}

QString CsvColumnAnalysis::Cut(const QString &text, int length)
{
    // The ellipsis comes on top of the length: a limit of 30 gives up to 31 characters.
    return text.size() > length ? text.left(length) + QChar(0x2026) : text;
}

QString CsvColumnAnalysis::Caption(const CsvParseResult &parsed, int column)
{
    const QString header = parsed.HeaderRow && column >= 0 && column < parsed.HeaderRow->size()
                               ? parsed.HeaderRow->at(column).trimmed()
                               : QString();
    if (!header.isEmpty()) return header;
    // Indexes start at 0 but captions at 1, so column 0 without a header is shown as number 1.
    return CompositeFormatter::Format(General::GetResource(QStringLiteral("ImportCsvColumnCaption")),
                                      {column + 1});
}

// Returns one entry per column in column order, blank columns included. HasBothSigns relies on
// this when it uses a column index as the position in the vector.
std::vector<CsvColumnInfo> CsvColumnAnalysis::Analyze(const CsvParseResult &parsed, QChar decimalMark)
{
    const int sample = SampleOf(parsed);
    std::vector<CsvColumnInfo> columns;
    for (int c = 0; c < parsed.ColumnCount; ++c) {
        CsvColumnInfo info;
        info.ColumnIndex = c;
        info.Caption = Caption(parsed, c);
        for (int r = 0; r < sample; ++r) {
            const QString value = FieldAt(parsed.Rows[static_cast<std::size_t>(r)], c).trimmed();
            if (value.isEmpty()) continue;
            // A sparse column (credits only now and then) is named by a value it holds.
            if (info.FirstValue.isEmpty()) info.FirstValue = Cut(value, 30);
            if (CsvAutoDetector::LooksLikeDateCell(value)) continue;
            // Read as the import reads amounts: "($84.16)" is negative.
            if (const std::optional<Money> v = CsvImportEngine::ParseAmount(value, decimalMark)) {
                // Zero sets neither flag, so a column of zeros counts as having no sign.
                if (*v > Money()) info.HasPositive = true;
                if (*v < Money()) info.HasNegative = true;
            }
        }
        columns.push_back(std::move(info));
    }
    return columns;
}

bool CsvColumnAnalysis::HasBothSigns(const std::vector<CsvColumnInfo> &columns, std::optional<int> column)
{
    if (!column || *column < 0 || *column >= static_cast<int>(columns.size())) return false;
    const CsvColumnInfo &info = columns[static_cast<std::size_t>(*column)];
    return info.HasPositive && info.HasNegative;
}

std::optional<int> CsvColumnAnalysis::DetectVoucherSourceColumn(const CsvParseResult &parsed)
{
    const int sample = SampleOf(parsed);
    std::optional<int> best;
    int bestCount = 0;
    for (int c = 0; c < parsed.ColumnCount; ++c) {
        int count = 0;
        for (int r = 0; r < sample; ++r)
            if (!CsvImportEngine::ExtractVoucherFromText(FieldAt(parsed.Rows[static_cast<std::size_t>(r)], c))
                     .isNull())
                ++count;
        // Exactly half is not enough: of 10 rows, 6 must hold a voucher. The strict comparison
        // with bestCount keeps the leftmost column on a tie, and without rows 0 > 0 is false, so
        // nothing is chosen.
        if (count > sample * 0.5 && count > bestCount) {
            best = c;
            bestCount = count;
        }
    }
    return best;
}

QString CsvColumnAnalysis::VoucherExample(const CsvParseResult &parsed, int column)
{
    const int sample = SampleOf(parsed);
    for (int r = 0; r < sample; ++r) {
        const QString voucher = CsvImportEngine::ExtractVoucherFromText(
            FieldAt(parsed.Rows[static_cast<std::size_t>(r)], column));
        // A null string, not merely an empty one, is the sign for no voucher found.
        if (!voucher.isNull()) return voucher;
    }
    return QString();
}

// The source column must not be negative, as only its upper bound is tested; one beyond the row's
// end counts as empty text.
QString CsvColumnAnalysis::RowVoucher(const QStringList &fields, int sourceColumn)
{
    QString voucher = CsvImportEngine::ExtractVoucherFromText(
        sourceColumn < fields.size() ? fields.at(sourceColumn) : QString());
    // The null test comes first in the condition, so the loop is skipped when the source column
    // already gave a voucher and stops at the first field that does.
    for (int c = 0; voucher.isNull() && c < fields.size(); ++c)
        voucher = CsvImportEngine::ExtractVoucherFromText(fields.at(c));
    return voucher.isNull() ? QString() : voucher;
}
