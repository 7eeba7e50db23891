/*
 * Turns the text of a statement into rows of fields. ParseFile and ParseStream decode their input
 * and hand it to Parse, which cuts it into lines; ParseLines then joins the lines that belong to
 * one quoted record, splits each record and picks out a header. The fields of a row are not
 * separate strings: CsvFields holds one text and a packed list of positions in it, stored inside a
 * single word when short and in an owned heap block otherwise. The only state shared between calls
 * that can change is the step hook, guarded by a mutex.
 */
#include "services/CsvParser.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/LocalizedException.h"
#include "services/CsvFileReader.h"

namespace {

constexpr QChar Quote = QLatin1Char('"');

// Line breaks belong here because a joined record can hold them. TrimField, TrimView and the field
// splitting all use this one set, so they agree on where a value begins and ends.
bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2007) ||
           c == QLatin1Char('\v') || c == QLatin1Char('\f');
}

std::mutex stepHookMutex;
std::function<void(const char *)> stepHook;

// The hook is copied under the lock and called after its release, so a hook may itself call
// SetStepHookForTests without a deadlock.
void Step(const char *step)
{
    std::function<void(const char *)> hook;
    {
        std::lock_guard lock(stepHookMutex);
        hook = stepHook;
    }
    if (hook) hook(step);
}

// An empty line counts as blank too, since all_of holds for an empty range.
bool IsBlankLine(const QString &line)
{
    return std::all_of(line.cbegin(), line.cend(), IsBlank);
}

// Checks the shape only, not the calendar: 99.99.2024 passes as well as 2024-03-05.
const QRegularExpression &DateCellPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,4}[./-]\\d{1,2}[./-]\\d{1,4}$"));
    return pattern;
}

// The invariant culture's lenient number syntax: blanks, a leading or trailing sign or
// parentheses, the currency sign, ',' groups, '.' decimals and an exponent.
bool LooksLikeInvariantNumber(const QString &cell)
{
    // Accepts (1,234.50) and 1e5 but not 1.234,50, because no comma may follow the decimal point.
    // The parentheses need not come in pairs.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*\\(?\\s*[+-]?\\s*\\x{00A4}?\\s*[+-]?(\\d[\\d,]*(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+"
                       ")?\\s*[+-]?\\s*\\)?\\s*$"));
    return pattern.match(cell).hasMatch();
}

bool LooksLikeDateOrTime(const QString &cell)
{
    // Covers what the plain numeric date does not: times such as 14:05, ISO dates with a time, and
    // month names as in 5 Mar 2024 or March 5, 2024.
    static const QRegularExpression other(
        QStringLiteral("^(\\d{1,2}:\\d{2}(:\\d{2})?(\\s*[AaPp][Mm])?"
                       "|\\d{4}-\\d{2}-\\d{2}[T ]\\d{1,2}:\\d{2}(:\\d{2}(\\.\\d+)?)?Z?"
                       "|\\d{1,2}[ -][A-Za-z]{3,9}\\.?[ -]\\d{2,4}"
                       "|[A-Za-z]{3,9}\\.? \\d{1,2},? \\d{4})$"));
    return DateCellPattern().match(cell).hasMatch() || other.match(cell).hasMatch();
}

} // namespace

bool CsvParser::LooksLikeAmountCell(const QString &cell)
{
    // Digits with any of the grouping marks banks use, a sign, parentheses and a currency.
    static const QRegularExpression pattern([] {
        // The sign may stand before the currency, after it or at the very end, so -EUR 5, EUR -5
        // and 5- all match. At least one digit is required, so a currency code alone does not.
        const QString blank = QStringLiteral("[\\s\\x{00A0}\\x{202F}]*");
        const QString currency = QStringLiteral("(?:[A-Z]{3}|[\\x{20AC}$\\x{00A3}])?");
        const QString sign = QStringLiteral("[+\\-\\x{2212}\\x{2013}]?");
        return QStringLiteral("^\\(?") + sign + blank + currency + blank + sign + blank +
               QStringLiteral("\\d[\\d.,'\\x{2019} \\x{00A0}\\x{202F}\\x{2009}]*") + blank + currency +
               blank + QStringLiteral("\\)?") + sign + QLatin1Char('$');
    }());
    // The date test is needed because 12.03.2024 consists of digits and grouping marks and would
    // otherwise match as an amount.
    const QString text = TrimField(cell);
    // Long cells are text; the bound also keeps the pattern's backtracking small.
    return !text.isEmpty() && text.size() <= 40 && !LooksLikeDateOrTime(text) &&
           pattern.match(text).hasMatch();
}

bool CsvParser::LooksLikeDataRecord(const QStringList &fields)
{
    bool date = false;
    bool amount = false;
    for (const QString &field : fields) {
        const QString cell = TrimField(field);
        if (cell.isEmpty()) continue;
        // A cell serves as date or as amount, not both, so a record needs at least two filled
        // cells to qualify.
        if (LooksLikeDateOrTime(cell))
            date = true;
        else if (LooksLikeAmountCell(cell))
            amount = true;
    }
    return date && amount;
}

QString CsvParser::TrimField(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text.at(begin)))
        ++begin;
    while (end > begin && IsBlank(text.at(end - 1)))
        --end;
    // Text with nothing to trim is returned as it is and shares its buffer; an all-blank text
    // gives an empty one.
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

QStringView CsvParser::TrimView(QStringView text)
{
    while (!text.isEmpty() && IsBlank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && IsBlank(text.back()))
        text.chop(1);
    return text;
}

QStringList CsvParser::SplitLines(const QString &content)
{
    // One pass without a normalised copy of the text: each line is its own exact-size string.
    QStringList lines;
    const QChar *data = content.constData();
    const qsizetype n = content.size();
    // Counted first: every line costs memory beyond its text, so a file of very many short or
    // blank lines is refused before any of them is made.
    qsizetype count = 1;
    // Must recognise the same line ends as the loop below: LF, CR LF as one, and CR alone. For
    // "a", CR LF, "b", LF the count is 3, the last line being empty.
    for (qsizetype i = 0; i < n; ++i)
        if (data[i] == QLatin1Char('\n') ||
            (data[i] == QLatin1Char('\r') && (i + 1 == n || data[i + 1] != QLatin1Char('\n'))))
            ++count;
    if (count > MaxLines)
        throw LocalizedException(QStringLiteral("ImportCsvTooManyLines"),
                                 QVariantList{static_cast<double>(MaxLines)});
    Step("split lines");
    lines.reserve(count); // no copies of a growing list
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = data[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) continue;
        lines.append(QString(data + start, i - start));
        // Steps over the LF of a CR LF pair, which would otherwise add an empty line.
        if (c == QLatin1Char('\r') && i + 1 < n && data[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    // What follows the last line end is a line even when empty, so empty content still yields one
    // line.
    lines.append(QString(data + start, n - start));
    return lines;
}

namespace {

// The positions are packed without padding and may be unaligned, hence memcpy. WritePacked uses
// the same byte order, that of the machine, so the bytes are for memory only.
quint32 ReadPacked(const quint8 *p, int width)
{
    if (width == 1) return *p;
    if (width == 2) {
        quint16 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    quint32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void WritePacked(quint8 *p, int width, quint32 value)
{
    if (width == 1) {
        *p = static_cast<quint8>(value);
    } else if (width == 2) {
        const auto v = static_cast<quint16>(value);
        std::memcpy(p, &v, sizeof v);
    } else {
        std::memcpy(p, &value, sizeof value);
    }
}

} // namespace

// Joins the fields without separators and untrimmed: "ab", "" and "c" become the text "abc" with
// the spans (0,2), (2,0) and (2,1).
CsvFields::CsvFields(const QStringList &fields)
{
    qsizetype total = 0;
    for (const QString &field : fields)
        total += field.size();
    _text.reserve(total);
    std::vector<Span> spans;
    spans.reserve(static_cast<std::size_t>(fields.size()));
    for (const QString &field : fields) {
        spans.push_back(Span{static_cast<qint32>(_text.size()), static_cast<qint32>(field.size())});
        _text.append(field);
    }
    SetSpans(spans.data(), fields.size());
}

CsvFields::CsvFields(const CsvFields &other) : _text(other._text), _word(other._word)
{
    // An inline word is complete once copied. A block has to be duplicated, or both objects would
    // delete the same one.
    if (IsInline()) return;
    const std::size_t bytes = other.BlockBytes();
    auto *block = new quint8[bytes];
    std::memcpy(block, other.Block(), bytes);
    _word = reinterpret_cast<quintptr>(block);
}

CsvFields::CsvFields(CsvFields &&other) noexcept : _text(std::move(other._text)), _word(other._word)
{
    // The value 1 is an inline word with no fields, so the emptied object owns no block and its
    // destructor frees nothing.
    other._word = 1;
}

CsvFields &CsvFields::operator=(const CsvFields &other)
{
    // The copy is finished before this object changes, so a failed allocation leaves the old
    // fields intact.
    if (this != &other) *this = CsvFields(other);
    return *this;
}

CsvFields &CsvFields::operator=(CsvFields &&other) noexcept
{
    // Without this test a self-move would free the block and then go on using it.
    if (this == &other) return *this;
    if (!IsInline()) delete[] Block();
    _text = std::move(other._text);
    _word = other._word;
    other._word = 1;
    return *this;
}

CsvFields::~CsvFields()
{
    if (!IsInline()) delete[] Block();
}

// The header keeps the width in its low 8 bits and the field count in the 24 above. Valid only
// when the object is not inline.
quint32 CsvFields::BlockHeader() const
{
    quint32 header;
    std::memcpy(&header, Block(), sizeof header);
    return header;
}

qsizetype CsvFields::BlockCount() const
{
    return static_cast<qsizetype>(BlockHeader() >> 8);
}

std::size_t CsvFields::BlockBytes() const
{
    const quint32 header = BlockHeader();
    // Each field takes two numbers, begin and length: 12 fields of width 1 need 4 + 12 * 2 * 1 =
    // 28 bytes.
    return sizeof header + std::size_t{header >> 8} * 2 * (header & 0xFF);
}

// Call it once, after _text has its final content and while there are no fields yet: the width
// comes from the text's length, and an existing block would not be freed.
void CsvFields::SetSpans(const Span *spans, qsizetype count)
{
    Q_ASSERT(IsInline() && size() == 0);
    // Every position lies within the text: its length decides how many bytes each one takes.
    const qsizetype extent = _text.size();
    const int width = extent <= 0xFF ? 1 : extent <= 0xFFFF ? 2 : 4;
    const std::size_t bytes = static_cast<std::size_t>(count) * 2 * static_cast<std::size_t>(width);
    // One byte of the word is kept for the marker, width and count. With a 64-bit word, three
    // fields of width 1 need 6 bytes and fit, while four need 8 and go to a block.
    if (bytes < sizeof _word) {
        // Bit 0 marks an inline word, which a block's even address never has set. Bits 1 and 2
        // hold the width code and the count starts at bit 3. For "ab;cdef" the low byte is 1 + 2 *
        // 8 = 17, followed by the bytes 0, 2, 3 and 4.
        quint64 word = 1 | quint64(width == 1 ? 0 : 1) << 1 | quint64(count) << 3;
        int shift = 8;
        auto put = [&](qint32 value) {
            for (int b = 0; b < width; ++b, shift += 8)
                word |= quint64(static_cast<quint32>(value) >> (8 * b) & 0xFF) << shift;
        };
        for (qsizetype i = 0; i < count; ++i) {
            put(spans[i].Begin);
            put(spans[i].Length);
        }
        _word = word;
        return;
    }
    // The count has only the 24 bits above the width byte.
    Q_ASSERT(count < (1 << 24));
    const quint32 header = static_cast<quint32>(count) << 8 | static_cast<quint32>(width);
    auto *block = new quint8[sizeof header + bytes];
    std::memcpy(block, &header, sizeof header);
    quint8 *out = block + sizeof header;
    for (qsizetype i = 0; i < count; ++i) {
        WritePacked(out, width, static_cast<quint32>(spans[i].Begin));
        WritePacked(out + width, width, static_cast<quint32>(spans[i].Length));
        out += 2 * width;
    }
    _word = reinterpret_cast<quintptr>(block);
}

CsvFields::Span CsvFields::SpanAt(qsizetype i) const
{
    if (IsInline()) {
        const int width = (_word >> 1 & 3) == 0 ? 1 : 2;
        // Each field takes 16 * width bits after the first byte: with width 1, field 1 has its
        // begin at bit 24 and its length at bit 32.
        const int shift = 8 + static_cast<int>(i) * 16 * width;
        const quint64 mask = width == 1 ? 0xFF : 0xFFFF;
        return Span{static_cast<qint32>(_word >> shift & mask),
                    static_cast<qint32>(_word >> (shift + 8 * width) & mask)};
    }
    const int width = static_cast<int>(BlockHeader() & 0xFF);
    const quint8 *p = Block() + sizeof(quint32) + static_cast<std::size_t>(i * 2 * width);
    return Span{static_cast<qint32>(ReadPacked(p, width)), static_cast<qint32>(ReadPacked(p + width, width))};
}

QString CsvFields::at(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < size());
    const Span span = SpanAt(i);
    if (span.Length == 0) return QString();
    // A span as long as the text can only be the whole text, so the string is shared instead of
    // copied.
    if (span.Length == _text.size()) return _text;
    return QString(_text.constData() + span.Begin, span.Length);
}

QStringView CsvFields::View(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < size());
    const Span span = SpanAt(i);
    // The view points into this object's text and must not outlive it or be kept across an
    // assignment to it.
    return QStringView(_text.constData() + span.Begin, span.Length);
}

QStringList CsvFields::ToList() const
{
    QStringList list;
    list.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        list.append(at(i));
    return list;
}

namespace {

// A field that has a quote reads as the text before the first quote, the quoted parts with
// doubled quotes made single and what follows them, trimmed; [verbatim, to) is added as it
// stands (the rest of a line past MaxFields). Most such values are still one slice of the line:
// that is the case when as many characters were kept between the value's first and last
// non-blank ones as the line holds there. Only other values are written out, to `side`.
CsvFields::Span QuotedFieldSpan(const QChar *data, qsizetype from, qsizetype verbatim, qsizetype to,
                                qsizetype lineSize, QString &side)
{
    // The first run only measures: it notes where the value's outer non-blank characters stand and
    // how many characters had been kept up to each of them.
    qsizetype first = -1;
    qsizetype last = -1;
    qsizetype kept = 0;
    qsizetype keptBeforeFirst = 0;
    qsizetype keptThroughLast = 0;
    QString *out = nullptr; // the second run writes the value out
    auto keep = [&](qsizetype p) {
        if (out) {
            out->append(data[p]);
            return;
        }
        if (!IsBlank(data[p])) {
            if (first < 0) {
                first = p;
                keptBeforeFirst = kept;
            }
            last = p;
            keptThroughLast = kept + 1;
        }
        ++kept;
    };
    // Reads the field by the quoting rules and can be run twice with the same result; only what
    // keep does with a character differs.
    auto run = [&] {
        bool inQuotes = false;
        for (qsizetype i = from; i < verbatim; ++i) {
            const QChar c = data[i];
            if (c != Quote)
                keep(i);
            else if (!inQuotes)
                inQuotes = true;
            else if (i + 1 < verbatim && data[i + 1] == Quote)
                keep(i++);
            else
                inQuotes = false;
        }
        for (qsizetype p = verbatim; p < to; ++p)
            keep(p);
    };
    run();
    // Nothing but blanks and quotes: the field is empty and needs no position.
    if (first < 0) return {};
    const qsizetype length = keptThroughLast - keptBeforeFirst;
    // For "ab" in quotes the kept characters stand at 1 and 2, so 2 - 1 + 1 equals the length 2
    // and a slice will do. For "a""b" the positions 1 to 4 cover four characters but three were
    // kept, so the value must be written out.
    if (last - first + 1 == length) return {static_cast<qint32>(first), static_cast<qint32>(length)};
    QString value;
    out = &value;
    run();
    // SplitFields appends `side` to the line, so positions in it count on from the line's end.
    const qsizetype begin = lineSize + side.size();
    side.append(QStringView(value).mid(keptBeforeFirst, length));
    return {static_cast<qint32>(begin), static_cast<qint32>(length)};
}

} // namespace

// An empty line gives one empty field, and a separator at the end adds an empty field after it.
// Separators inside quotes do not split, and an unclosed quote runs to the end of the record.
CsvFields CsvParser::SplitFields(const QString &line, QChar separator)
{
    const QChar *data = line.constData();
    const qsizetype n = line.size();
    QVarLengthArray<CsvFields::Span, 64> spans;
    QString side;
    // [from, to) is the field; a field with a quote is read by its quoting rules up to `verbatim`.
    auto add = [&](qsizetype from, qsizetype verbatim, qsizetype to, bool quoted) {
        if (quoted) {
            spans.append(QuotedFieldSpan(data, from, verbatim, to, n, side));
            return;
        }
        while (from < to && IsBlank(data[from]))
            ++from;
        while (to > from && IsBlank(data[to - 1]))
            --to;
        spans.append(CsvFields::Span{static_cast<qint32>(from), static_cast<qint32>(to - from)});
    };
    qsizetype start = 0;
    bool quoted = false; // the current field has had a quote
    bool inQuotes = false;
    qsizetype i = 0;
    for (; i < n; ++i) {
        const QChar c = data[i];
        if (inQuotes) {
            if (c == Quote) {
                if (i + 1 < n && data[i + 1] == Quote)
                    ++i;
                else
                    inQuotes = false;
            }
        } else if (c == Quote) {
            // A quote opens a quoted part even in the middle of a field. `quoted` stays set after
            // the closing quote, so that the whole field is later read by the quoting rules.
            quoted = inQuotes = true;
        } else if (c == separator) {
            // Past any real statement's width: the rest of the line stays in the last field.
            if (spans.size() + 1 >= MaxFields) break;
            add(start, i, i, quoted);
            quoted = false;
            start = i + 1;
        }
    }
    // After a full pass i equals n and nothing is verbatim. After the break i stands on a
    // separator, and from there on separators and quotes are kept as they are.
    add(start, i, n, quoted);
    CsvFields fields;
    // Without written-out values the fields share the line's own buffer. This has to precede
    // SetSpans, which sizes the positions by the final text.
    fields._text = side.isEmpty() ? line : line + side;
    fields.SetSpans(spans.constData(), spans.size());
    return fields;
}

QStringList CsvParser::SplitCsvLine(const QString &line, QChar separator)
{
    return SplitFields(line, separator).ToList();
}

bool CsvParser::HasHeaderHeuristic(const QStringList &fields)
{
    // A line with a date and an amount is a transaction, however many text cells it holds.
    if (fields.isEmpty() || LooksLikeDataRecord(fields)) return false;
    int nonBlank = 0;
    int textLike = 0;
    for (const QString &field : fields) {
        const QString cell = TrimField(field);
        if (cell.isEmpty()) continue;
        ++nonBlank;
        if (LooksLikeInvariantNumber(cell) || LooksLikeDateOrTime(cell)) continue;
        ++textLike;
    }
    // More than half must be text: 3 of 4 filled cells, or both of 2. A single cell never makes a
    // header, as it would need 1.5.
    return nonBlank > 0 && textLike >= 0.5 * nonBlank + 1;
}

// Tells how many lines, from `first` on, form one record. The answer falls back to 1 whenever the
// quotes do not lead to a clear end, so a stray quote cannot swallow the lines after it.
int CsvParser::RecordLineCount(const QStringList &lines, int first)
{
    const qsizetype total = lines.size();
    if (first < 0 || first >= total) return 1;
    if (!lines.at(first).contains(Quote)) return 1;
    bool inQuotes = false;
    bool fieldOpenedQuoted = false; // the open quote was the field's first non-blank character
    bool fieldHasContent = false;
    for (int k = 0; k < MaxRecordLines && first + k < total; ++k) {
        const QString &line = lines.at(first + k);
        const qsizetype n = line.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = line.at(i);
            if (inQuotes) {
                if (c == Quote) {
                    if (i + 1 < n && line.at(i + 1) == Quote)
                        ++i;
                    else
                        inQuotes = false;
                }
            } else if (c == Quote) {
                inQuotes = true;
                // In 19" rack the quote follows other text, so it is not taken as the start of a
                // quoted field and cannot carry the record onto the next line.
                fieldOpenedQuoted = !fieldHasContent;
                fieldHasContent = true;
            } else if (c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('\t') ||
                       c == QLatin1Char('|')) {
                // Any candidate separator starts a new field for this purpose; a quote that opens
                // later in the same field does not qualify as a quoted field.
                fieldHasContent = false;
            } else if (!IsBlank(c)) {
                fieldHasContent = true;
            }
        }
        // The record ends at the first line end outside quotes: a;"first followed by second";b
        // gives 2.
        if (!inQuotes) return k + 1;
        if (!fieldOpenedQuoted) return 1;
    }
    // The quote was still open at the end of the text or after MaxRecordLines lines, so the first
    // line stands alone.
    return 1;
}

// The lines are joined with LF whatever line end the source had. A single line is returned without
// building a new text.
QString CsvParser::JoinRecord(const QStringList &lines, int first, int count)
{
    if (count <= 1) return lines.at(first);
    QString record = lines.at(first);
    for (int k = 1; k < count; ++k) {
        record.append(QLatin1Char('\n'));
        record.append(lines.at(first + k));
    }
    return record;
}

CsvParseResult CsvParser::ParseLines(const QStringList &lines, const CsvParseConfig &config)
{
    CsvParseResult result;
    result.TotalLineCount = static_cast<int>(lines.size());
    result.Rows.reserve(static_cast<std::size_t>(lines.size()));
    int maxFields = 0;
    const int total = static_cast<int>(lines.size());
    for (int i = 0; i < total;) {
        const QString &line = lines.at(i);
        // Only blank lines between records are dropped; one inside a quoted field is consumed as
        // part of its record.
        if (IsBlankLine(line)) {
            ++i;
            continue;
        }
        const int count = RecordLineCount(lines, i);
        const QString record = JoinRecord(lines, i, count);
        const int index = i;
        i += count;
        // SkipLines counts physical lines, blank ones included, and the record's first line
        // decides: one that begins in the skipped part is skipped whole.
        if (index < config.SkipLines) continue;
        CsvFields fields = SplitFields(record, config.Separator);
        // Only the record that begins exactly at SkipLines can be the header. If it does not look
        // like one, it goes on as an ordinary row.
        if (!result.HeaderRow && index == config.SkipLines) {
            QStringList cells = fields.ToList();
            if (HasHeaderHeuristic(cells)) {
                result.HeaderRow = std::move(cells);
                continue;
            }
        }
        maxFields = std::max(maxFields, static_cast<int>(fields.size()));
        // The row keeps the 1-based number of the record's first line, so numbers still match the
        // source after blank or joined lines.
        result.Rows.push_back(CsvRow{index + 1, std::move(fields), record});
    }
    // The widest record sets the column count; shorter rows are not padded, so readers must check
    // a row's own size.
    result.ColumnCount =
        std::max(maxFields, result.HeaderRow ? static_cast<int>(result.HeaderRow->size()) : 0);
    return result;
}

// Replaces the hook for the whole process; an empty function turns it off.
void CsvParser::SetStepHookForTests(std::function<void(const char *step)> hook)
{
    std::lock_guard lock(stepHookMutex);
    stepHook = std::move(hook);
}

CsvParseResult CsvParser::Parse(const QString &content, const CsvParseConfig &config)
{
    return ParseLines(SplitLines(content), config);
}

CsvParseResult CsvParser::ParseFile(const QString &filePath, const CsvParseConfig &config)
{
    return Parse(CsvFileReader::ReadText(filePath, config.Encoding), config);
}

CsvParseResult CsvParser::ParseStream(QIODevice &stream, const CsvParseConfig &config)
{
    QByteArray bytes;
    try {
        bytes = CsvFileReader::ReadBytes(stream);
    } catch (...) {
        // The stream is closed on failure as well as on success, and before decoding starts, so a
        // caller cannot go on reading from it after this call.
        stream.close();
        throw;
    }
    stream.close();
    return Parse(CsvFileReader::Decode(bytes, config.Encoding), config);
}
