#include "services/CsvAutoDetector.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

#include "services/CsvFileReader.h"

namespace {

constexpr int SampleRecords = 200; // records looked at for the separator and the table start

struct Record
{
    int Index; // physical line where it starts
    QString Text;
};

std::vector<Record> NonBlankRecords(const QStringList &lines, int limit)
{
    std::vector<Record> records;
    const int total = static_cast<int>(lines.size());
    for (int i = 0; i < total && static_cast<int>(records.size()) < limit;) {
        if (CsvParser::TrimField(lines.at(i)).isEmpty()) {
            ++i;
            continue;
        }
        const int count = CsvParser::RecordLineCount(lines, i);
        records.push_back({i, CsvParser::JoinRecord(lines, i, count)});
        i += count;
    }
    return records;
}

// The field count of the table: the count whose records, weighted by the count, dominate.
// Returns {count, weight}; {1, 0} when no record splits.
std::pair<int, qint64> DominantCount(const std::vector<int> &counts)
{
    std::map<int, qint64> sizes;
    for (const int c : counts)
        if (c > 1) ++sizes[c];
    int best = 1;
    qint64 bestWeight = 0;
    for (const auto &[count, size] : sizes) {
        const qint64 weight = size * count;
        if (weight >= bestWeight) { // ascending counts: a tie goes to the larger count
            best = count;
            bestWeight = weight;
        }
    }
    return {best, bestWeight};
}

} // namespace

QString CsvAutoDetector::CellAt(const CsvRow &row, int column)
{
    return column >= 0 && column < row.Fields.size() ? CsvParser::TrimField(row.Fields.at(column))
                                                     : QString();
}

int CsvAutoDetector::ColumnOf(const CsvColumnMappings &mappings, CsvColumnRole role)
{
    for (const auto &[column, r] : mappings)
        if (r == role) return column;
    return -1;
}

CsvAutoDetectResult CsvAutoDetector::DetectFile(const QString &filePath)
{
    return DetectBytes(CsvFileReader::ReadBytes(filePath));
}

CsvAutoDetectResult CsvAutoDetector::DetectBytes(const QByteArray &bytes)
{
    const QString encoding = CsvFileReader::DetectEncoding(bytes);
    // Only the head is decoded; an even length keeps UTF-16 code units whole.
    const qsizetype head = std::min<qsizetype>(bytes.size(), SampleBytes);
    const QByteArray sample = QByteArray::fromRawData(bytes.constData(), head);
    CsvAutoDetectResult result = DetectHead(CsvFileReader::Decode(sample, encoding), head < bytes.size());
    result.Encoding = encoding;
    return result;
}

CsvAutoDetectResult CsvAutoDetector::Detect(const QString &content)
{
    const bool cut = content.size() > SampleBytes;
    return DetectHead(cut ? content.left(SampleBytes) : content, cut);
}

CsvAutoDetectResult CsvAutoDetector::DetectHead(const QString &head, bool cut)
{
    QStringList lines = CsvParser::SplitLines(head);
    if (cut && lines.size() > 1) lines.removeLast(); // the last line may be cut short
    return DetectLines(lines);
}

CsvAutoDetectResult CsvAutoDetector::DetectLines(const QStringList &allLines)
{
    // The rules look at the head of the statement only, so detection takes the same time and
    // memory for a statement of any length.
    const QStringList lines = allLines.size() > SampleLines ? allLines.mid(0, SampleLines) : allLines;
    CsvAutoDetectResult result;
    result.Separator = DetectSeparator(lines);
    result.SkipLines = DetectSkipLines(lines, result.Separator);
    const CsvParseResult parsed =
        CsvParser::ParseLines(lines, CsvParseConfig{result.Separator, QString(), result.SkipLines});
    result.DetectedIban = DetectOwnIban(lines, result.SkipLines, parsed);
    result.DecimalMark = DetectDecimalMark(parsed, result.Separator);
    result.ColumnMappings = DetectColumnRoles(parsed);
    DetectVoucherIdFromData(parsed, result.ColumnMappings);
    // Day-first unless the file looks like a US one: comma-separated, decimal point, no IBAN.
    const bool preferDayFirst = !(result.Separator == QLatin1Char(',') &&
                                  result.DecimalMark == QLatin1Char('.') && !result.DetectedIban);
    CsvParseResult dateSource;
    const int dateColumn = ColumnOf(result.ColumnMappings, CsvColumnRole::Date);
    if (dateColumn >= 0) {
        // Judge the format on the date column only, so that other date-like cells do not vote.
        dateSource.ColumnCount = 1;
        for (const CsvRow &row : parsed.Rows)
            dateSource.Rows.push_back(
                CsvRow{row.LineNumber, QStringList{CellAt(row, dateColumn)}, QString()});
    }
    result.DateFormat =
        DetectDateFormat(dateColumn >= 0 ? dateSource : parsed, preferDayFirst, &result.DateFormatAmbiguous);
    return result;
}

QChar CsvAutoDetector::DetectSeparator(const QStringList &lines)
{
    const std::vector<Record> records = NonBlankRecords(lines, SampleRecords);
    QChar best = QLatin1Char(';');
    qint64 bestScore = 0;
    for (const QChar candidate : {QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t')}) {
        std::vector<int> counts;
        counts.reserve(records.size());
        for (const Record &r : records)
            counts.push_back(static_cast<int>(CsvParser::SplitCsvLine(r.Text, candidate).size()));
        const qint64 score = DominantCount(counts).second;
        if (score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

int CsvAutoDetector::DetectSkipLines(const QStringList &lines, QChar separator)
{
    const std::vector<Record> records = NonBlankRecords(lines, SampleRecords);
    if (records.empty()) return 0;
    std::vector<int> counts;
    std::vector<QStringList> fields;
    for (const Record &r : records) {
        fields.push_back(CsvParser::SplitCsvLine(r.Text, separator));
        counts.push_back(static_cast<int>(fields.back().size()));
    }
    const int dominant = DominantCount(counts).first;
    const std::size_t n = records.size();
    std::vector<char> data(n);
    for (std::size_t k = 0; k < n; ++k)
        data[k] = counts[k] == dominant && CsvParser::LooksLikeDataRecord(fields[k]);
    // Column names: text cells only, no date and no amount.
    auto isHeader = [&](std::size_t k) {
        return CsvParser::HasHeaderHeuristic(fields[k]) &&
               std::none_of(fields[k].cbegin(), fields[k].cend(), [](const QString &cell) {
                   return CsvAutoDetector::LooksLikeDateCell(CsvParser::TrimField(cell)) ||
                          CsvParser::LooksLikeAmountCell(cell);
               });
    };
    // A header one field shorter or longer than the rows (a trailing separator on one side)
    // still starts the table when it names at least two known columns.
    auto withHeaderBefore = [&](std::size_t k) {
        if (k > 0 && counts[k - 1] >= 2 && std::abs(counts[k - 1] - dominant) == 1) {
            int known = 0;
            for (const QString &cell : fields[k - 1])
                if (IsKnownHeader(cell)) ++known;
            if (known >= 2) return records[k - 1].Index;
        }
        return records[k].Index;
    };
    // The table starts at a header or a statement line that is followed by statement lines;
    // account lines above it may be padded to the table's width and are passed over.
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (counts[k] != dominant || !data[k + 1]) continue;
        if (data[k]) return withHeaderBefore(k);
        if (isHeader(k)) return records[k].Index;
    }
    for (std::size_t k = 0; k < n; ++k)
        if (data[k]) return withHeaderBefore(k);
    for (std::size_t k = 0; k < n; ++k)
        if (counts[k] == dominant) return withHeaderBefore(k);
    return 0;
}

QChar CsvAutoDetector::DetectDecimalMark(const CsvParseResult &parsed, QChar separator)
{
    // An amount: optional sign, currency and groups, then the mark and one or two decimals.
    static const QRegularExpression amount(
        QStringLiteral("^[(+\\-\\x{2212}]?\\s*(?:[A-Z]{3}|[€$£])?\\s*[+\\-\\x{2212}]?\\d{1,3}(?:(?:[.,' "
                       "\\x{00A0}\\x{202F}]?\\d{3})*|\\d*)"
                       "([.,])\\d{1,2}\\s*(?:[A-Z]{3}|[€$£])?\\)?[+\\-]?$"));
    int commas = 0;
    int points = 0;
    const int rows = static_cast<int>(std::min<std::size_t>(parsed.Rows.size(), ScanRows));
    for (int r = 0; r < rows; ++r) {
        for (const QString &field : parsed.Rows[static_cast<std::size_t>(r)].Fields) {
            const QString cell = CsvParser::TrimField(field);
            if (cell.isEmpty() || LooksLikeDateCell(cell)) continue;
            const auto m = amount.match(cell);
            if (!m.hasMatch()) continue;
            if (m.captured(1) == u",")
                ++commas;
            else
                ++points;
        }
    }
    if (commas > 0 && points == 0) return QLatin1Char(',');
    if (points > 0 && commas == 0) return QLatin1Char('.');
    if (commas > 0 && points > 0) return commas >= points ? QLatin1Char(',') : QLatin1Char('.');
    return separator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
}
