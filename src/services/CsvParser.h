#pragma once

#include <QChar>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <iterator>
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

// The fields of one record, unquoted and trimmed. A whole statement's rows stay in memory, so a
// field is kept as its position in the record's text and made a string only when asked for;
// only a field whose value is no plain slice of the record (doubled quotes inside, text around
// a quoted part) has its unescaped text stored, after the record's. The positions take the
// fewest bytes the text allows (one each in a text of up to 255 characters) and stay inside
// the object when they fit, so that a row of many empty fields or of one short field costs
// little beyond its text.
class CsvFields
{
public:
    CsvFields() = default;
    // Implicit, so that rows can be built from a list; the fields are copied into one text.
    CsvFields(const QStringList &fields);
    CsvFields(const CsvFields &other);
    CsvFields(CsvFields &&other) noexcept;
    CsvFields &operator=(const CsvFields &other);
    CsvFields &operator=(CsvFields &&other) noexcept;
    ~CsvFields();

    qsizetype size() const { return IsInline() ? static_cast<qsizetype>(_word >> 3 & 0x1F) : BlockCount(); }
    bool isEmpty() const { return size() == 0; }
    // The field as a new string (null when empty).
    QString at(qsizetype i) const;
    QString operator[](qsizetype i) const { return at(i); }
    // The field without a copy; valid while these fields live unchanged.
    QStringView View(qsizetype i) const;
    QStringList ToList() const;

    class const_iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = QString;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = QString;

        const_iterator(const CsvFields *fields, qsizetype index) : _fields(fields), _index(index) {}
        QString operator*() const { return _fields->at(_index); }
        const_iterator &operator++()
        {
            ++_index;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return _index == other._index; }
        bool operator!=(const const_iterator &other) const { return _index != other._index; }

    private:
        const CsvFields *_fields;
        qsizetype _index;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Where a field's value is in the text.
    struct Span
    {
        qint32 Begin = 0;
        qint32 Length = 0;
    };

private:
    friend class CsvParser;
    void SetSpans(const Span *spans, qsizetype count);
    Span SpanAt(qsizetype i) const;
    bool IsInline() const { return (_word & 1) != 0; }
    quint8 *Block() const { return reinterpret_cast<quint8 *>(static_cast<quintptr>(_word)); }
    quint32 BlockHeader() const;
    qsizetype BlockCount() const;
    std::size_t BlockBytes() const;

    QString _text; // the record, shared with the row's RawLine, then any unescaped fields
    // Begin and length of each field in the fewest bytes the text allows. Up to three fit here:
    // the lowest bit is set, bits 1-2 hold the width (1 or 2 bytes), bits 3-7 the count and
    // the upper seven bytes the positions. More are in a block from new[]: a quint32 of the
    // count (upper 24 bits) and the width (lowest 8), then the positions.
    quint64 _word = 1;
};

// One data record of a statement.
struct CsvRow
{
    int LineNumber = 0; // 1-based physical line where the record starts; blank lines count
    CsvFields Fields;   // unquoted and trimmed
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

    // CR LF and lone CR become LF; split at LF keeping empty lines. A text of more than
    // MaxLines lines, blank ones included, throws LocalizedException "ImportCsvTooManyLines".
    static QStringList SplitLines(const QString &content);
    // Far more lines than any bank's statement has; bounds what a statement's lines can cost.
    static constexpr int MaxLines = 1'000'000;
    // At most MaxFields fields: beyond them the rest of the line, separators included, stays in
    // the last field, so that a line of nothing but separators cannot fill the memory.
    static QStringList SplitCsvLine(const QString &line, QChar separator);
    // The same split kept as positions in `line` (see CsvFields).
    static CsvFields SplitFields(const QString &line, QChar separator);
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
    static QStringView TrimView(QStringView text);

    // Called with "split lines" once a text's lines are counted and found within MaxLines, just
    // before they are made; lets a test see that a refused text made none.
    static void SetStepHookForTests(std::function<void(const char *step)> hook);
};
