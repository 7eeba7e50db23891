/*
 * Guesses the date format of a parsed statement and reads dates in a given format.
 * DetectDateFormat gathers the cells shaped like a date, tries each common format on them through
 * TryParseDate and keeps the one that reads the most. Where day and month could change places
 * without losing a cell, it reports the doubt and lets the caller's preference decide. Nothing is
 * kept between calls but constant tables built on first use.
 */
#include <QHash>
#include <QRegularExpression>

#include <vector>

#include "services/CsvAutoDetector.h"

namespace {

const QRegularExpression &DateCell()
{
    // Only the shape counts: 99.99.9999 and 1.2/2024 pass here, and none of the common formats
    // reads them later.
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,4}[./-]\\d{1,2}[./-]\\d{1,4}$"));
    return pattern;
}

// Day and month swapped: formats that read the same cells the other way round.
QString SwappedFormat(const QString &format)
{
    static const QHash<QString, QString> pairs = {
        {QStringLiteral("dd/MM/yyyy"), QStringLiteral("MM/dd/yyyy")},
        {QStringLiteral("MM/dd/yyyy"), QStringLiteral("dd/MM/yyyy")},
        {QStringLiteral("d/M/yyyy"), QStringLiteral("M/d/yyyy")},
        {QStringLiteral("M/d/yyyy"), QStringLiteral("d/M/yyyy")},
        {QStringLiteral("dd/MM/yy"), QStringLiteral("MM/dd/yy")},
        {QStringLiteral("MM/dd/yy"), QStringLiteral("dd/MM/yy")},
        {QStringLiteral("d/M/yy"), QStringLiteral("M/d/yy")},
        {QStringLiteral("M/d/yy"), QStringLiteral("d/M/yy")},
        {QStringLiteral("dd-MM-yyyy"), QStringLiteral("MM-dd-yyyy")},
        {QStringLiteral("MM-dd-yyyy"), QStringLiteral("dd-MM-yyyy")}};
    // A format without a partner, such as yyyy-MM-dd, gives an empty string. Each value in the
    // table must also stand in CommonDateFormats, because DetectDateFormat uses its position there
    // as an index.
    return pairs.value(format);
}

bool IsMonthFirst(const QString &format)
{
    return format.startsWith(QLatin1Char('M'));
}

} // namespace

const QStringList &CsvAutoDetector::CommonDateFormats()
{
    // The order settles ties, as the earlier of two equally good formats wins. Padded formats
    // stand before their short forms: 01.02.2024 fits both dd.MM.yyyy and d.M.yyyy and gets the
    // former, while 1.2.2024 fits only the latter.
    static const QStringList formats = {
        QStringLiteral("dd.MM.yyyy"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("MM/dd/yyyy"),
        QStringLiteral("dd/MM/yyyy"), QStringLiteral("d.M.yyyy"),   QStringLiteral("d/M/yyyy"),
        QStringLiteral("M/d/yyyy"),   QStringLiteral("dd.MM.yy"),   QStringLiteral("MM/dd/yy"),
        QStringLiteral("dd/MM/yy"),   QStringLiteral("d.M.yy"),     QStringLiteral("M/d/yy"),
        QStringLiteral("d/M/yy"),     QStringLiteral("dd-MM-yyyy"), QStringLiteral("MM-dd-yyyy"),
        QStringLiteral("yyyy/MM/dd")};
    return formats;
}

bool CsvAutoDetector::LooksLikeDateCell(const QString &cell)
{
    return DateCell().match(cell).hasMatch();
}

// Walks format and text side by side, one run of equal format letters at a time. The result is
// written only on success, so a failed call leaves the caller's date as it was.
bool CsvAutoDetector::TryParseDate(const QString &input, const QString &format, QDate &result)
{
    if (format.isEmpty()) return false;
    const QString text = CsvParser::TrimField(input);
    int day = -1, month = -1, year = -1;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    auto readDigits = [&](int minDigits, int maxDigits, int &value) {
        int digits = 0;
        int v = 0;
        while (digits < maxDigits && pos < n && text.at(pos) >= QLatin1Char('0') &&
               text.at(pos) <= QLatin1Char('9')) {
            v = v * 10 + (text.at(pos).unicode() - u'0');
            ++pos;
            ++digits;
        }
        value = v;
        return digits >= minDigits;
    };
    for (qsizetype f = 0; f < format.size();) {
        const QChar c = format.at(f);
        qsizetype run = 1;
        while (f + run < format.size() && format.at(f + run) == c)
            ++run;
        if (c == QLatin1Char('d') && run <= 2) {
            // The run length is the minimum and 2 the maximum: d reads 5 as well as 05, dd refuses
            // a lone 5.
            if (!readDigits(static_cast<int>(run), 2, day)) return false;
        } else if (c == QLatin1Char('M') && run <= 2) {
            if (!readDigits(static_cast<int>(run), 2, month)) return false;
        } else if (c == QLatin1Char('y') && (run == 2 || run == 4)) {
            if (!readDigits(static_cast<int>(run), static_cast<int>(run), year)) return false;
            // With 2025 as the current year the pivot is 35, so 35 becomes 2035 and 36 becomes
            // 1936.
            if (run == 2) {
                // Statements are recent: up to ten years ahead counts as this century.
                const int pivot = QDate::currentDate().year() % 100 + 10;
                year += year <= pivot ? 2000 : 1900;
            }
        } else {
            for (qsizetype k = 0; k < run; ++k, ++pos)
                if (pos >= n || text.at(pos) != c) return false;
        }
        f += run;
    }
    // Text left over, such as a time after the date, fails here, as does a format without a day,
    // month or year, whose -1 is still in place.
    if (pos != n || day < 0 || month < 0 || year < 0) return false;
    const QDate date(year, month, day);
    if (!date.isValid()) return false;
    result = date;
    return true;
}

QString CsvAutoDetector::DetectDateFormat(const CsvParseResult &parsed, bool preferDayFirst, bool *ambiguous)
{
    if (ambiguous) *ambiguous = false;
    // Cells of all columns are pooled, so a booking date and a value date vote together.
    QStringList candidates;
    for (const CsvRow &row : parsed.Rows)
        for (const QString &field : row.Fields) {
            const QString cell = CsvParser::TrimField(field);
            if (LooksLikeDateCell(cell)) candidates.append(cell);
        }
    QString best = QStringLiteral("dd.MM.yyyy");
    if (candidates.isEmpty()) return best;
    const QStringList &formats = CommonDateFormats();
    std::vector<int> counts(static_cast<std::size_t>(formats.size()), 0);
    int bestCount = 0;
    for (qsizetype f = 0; f < formats.size(); ++f) {
        int count = 0;
        QDate date;
        for (const QString &cell : candidates)
            if (TryParseDate(cell, formats.at(f), date)) ++count;
        counts[static_cast<std::size_t>(f)] = count;
        if (count > bestCount) {
            best = formats.at(f);
            bestCount = count;
        }
    }
    // For the single cell 03/04/2024, MM/dd/yyyy is best with one hit, but dd/MM/yyyy has one too:
    // ambiguous, and preferDayFirst switches to the latter. A second cell 25/04/2024 makes it two
    // hits to one and ends the doubt.
    const QString swapped = SwappedFormat(best);
    if (bestCount > 0 && !swapped.isEmpty() &&
        counts[static_cast<std::size_t>(formats.indexOf(swapped))] == bestCount) {
        if (ambiguous) *ambiguous = true;
        if (preferDayFirst == IsMonthFirst(best)) best = swapped;
    }
    return best;
}
