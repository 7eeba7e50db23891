#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "CsvFixtures.h"
#include "core/LocalizedException.h"

TEST(CsvParserTest, SplitsFieldsWithQuotesAndTrailingSeparators)
{
    struct Case
    {
        const char *Line;
        QStringList Fields;
    };
    const Case cases[] = {
        {"a;b;c", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"a;;", {QStringLiteral("a"), QString(), QString()}},
        {"\"x;y\";z", {QStringLiteral("x;y"), QStringLiteral("z")}},
        {"\"say \"\"hi\"\"\"", {QStringLiteral("say \"hi\"")}},
        {"ab\"c;d\"e", {QStringLiteral("abc;de")}},
        {"  \" padded \"  ;x", {QStringLiteral("padded"), QStringLiteral("x")}},
        {"\"a;b", {QStringLiteral("a;b")}},
        {"", {QString()}},
        {"x\"\"\"\"y;\"\";\"a\" \"b\"", {QStringLiteral("x\"y"), QString(), QStringLiteral("a b")}},
        {" \"\"\"q\"\"\" ;\"p\"\"\" ", {QStringLiteral("\"q\""), QStringLiteral("p\"")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Line);
        const QString line = QString::fromUtf8(c.Line);
        EXPECT_EQ(CsvParser::SplitCsvLine(line, QLatin1Char(';')), c.Fields);
        // A parsed row reads the same fields and keeps its line as it was (after a data line,
        // so that it is never taken for the header).
        const CsvParseResult parsed =
            CsvParser::Parse(QStringLiteral("01.02.2024;-5,00\n") + line, CsvParseConfig{});
        if (line.isEmpty()) continue;
        ASSERT_EQ(parsed.Rows.size(), 2u);
        const CsvRow &row = parsed.Rows[1];
        EXPECT_EQ(row.RawLine, line);
        ASSERT_EQ(row.Fields.size(), c.Fields.size());
        for (qsizetype i = 0; i < c.Fields.size(); ++i) {
            EXPECT_EQ(row.Fields.at(i), c.Fields.at(i));
            EXPECT_EQ(row.Fields.View(i), c.Fields.at(i));
        }
    }
    const CsvFields built(QStringList{QStringLiteral("a"), QString(), QStringLiteral("bc")});
    EXPECT_EQ(built.ToList(), (QStringList{QStringLiteral("a"), QString(), QStringLiteral("bc")}));
}

TEST(CsvParserTest, LineEndsAreNormalisedAndBlankLinesCounted)
{
    EXPECT_EQ(CsvParser::SplitLines(QStringLiteral("a\r\n\r\nb\n")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}));
    EXPECT_EQ(CsvParser::SplitLines(QStringLiteral("a\rb")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    const CsvParseResult r = CsvParser::Parse(QStringLiteral("a\r\n\r\nb\n"), CsvParseConfig{});
    EXPECT_EQ(r.TotalLineCount, 4);
    ASSERT_EQ(r.Rows.size(), 2u);
    EXPECT_EQ(r.Rows[1].LineNumber, 3);
}

// Each line costs memory beyond its text: a file of more lines than any bank's statement (short
// or blank ones included, any line end) is refused by name of the limit before they are made.
TEST(CsvParserTest, MoreLinesThanAnyStatementAreRefusedWithTheLimit)
{
    int splits = 0; // texts whose lines were made
    CsvParser::SetStepHookForTests([&splits](const char *step) {
        if (QByteArray(step) == "split lines") ++splits;
    });
    const auto unhook = qScopeGuard([] { CsvParser::SetStepHookForTests({}); });
    const qsizetype max = CsvParser::MaxLines;
    EXPECT_EQ(CsvParser::SplitLines(QString(max - 1, QLatin1Char('\n'))).size(), max);
    EXPECT_EQ(splits, 1);
    splits = 0;
    for (const QString &end : {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")}) {
        SCOPED_TRACE(end.toStdString());
        const QString text = end.repeated(max);
        try {
            CsvParser::SplitLines(text);
            ADD_FAILURE() << "not refused";
        } catch (const LocalizedException &e) {
            EXPECT_EQ(e.ErrorKey(), QStringLiteral("ImportCsvTooManyLines"));
            EXPECT_TRUE(e.Message().contains(QLocale().toString(max))) << e.Message().toStdString();
        }
    }
    // A statement file of 20 million empty lines (20 MB) would cost some 500 MB as lines: it is
    // refused when counted, before a single line or row is made.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blank.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, '\n');
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(file.write(block), block.size());
    }
    try {
        CsvParser::ParseFile(path, CsvParseConfig{});
        ADD_FAILURE() << "not refused";
    } catch (const LocalizedException &e) {
        EXPECT_EQ(e.ErrorKey(), QStringLiteral("ImportCsvTooManyLines"));
    }
    EXPECT_EQ(splits, 0);
}

// The positions of the fields take one, two or four bytes each as the record's length needs,
// inside the row or on the heap: every field reads back the same at each length, also after
// the row was copied or moved and the original is gone.
TEST(CsvParserTest, FieldsReadBackAtEveryRecordLength)
{
    struct Case
    {
        int Padding; // characters before the last fields
        int Empty;   // empty fields between
    };
    // The quoted field's value is kept after the line, 8 characters: the text is 255 characters
    // long at a padding of 226, the line alone fits one byte up to a padding of 234, and so on.
    const Case cases[] = {{0, 0},   {0, 2},   {0, 60},    {226, 0},   {230, 0},   {234, 0},
                          {300, 1}, {300, 9}, {65500, 4}, {65506, 4}, {65530, 0}, {70000, 40}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Padding << " " << c.Empty);
        QStringList expected = {QStringLiteral("a"), QString(c.Padding, QLatin1Char('x'))};
        for (int i = 0; i < c.Empty; ++i)
            expected.append(QString());
        expected.append(QStringLiteral("say \"hi\""));
        expected.append(QStringLiteral("end"));
        QStringList cells = expected;
        cells[cells.size() - 2] = QStringLiteral(" \"say \"\"hi\"\"\" ");
        const QString line = cells.join(QLatin1Char(';'));
        std::vector<CsvRow> rows;
        {
            // After a data line, so that it is never taken for the header.
            const CsvParseResult parsed =
                CsvParser::Parse(QStringLiteral("01.02.2024;-5,00\n") + line, CsvParseConfig{});
            ASSERT_EQ(parsed.Rows.size(), 2u);
            rows.push_back(parsed.Rows[1]); // a copy
            CsvRow moved = parsed.Rows[1];
            rows.push_back(std::move(moved)); // a move
            CsvRow assigned;
            assigned = rows[0]; // a copy over an empty row
            rows.push_back(assigned);
            rows.back().Fields = rows[1].Fields; // a copy over fields that had their own
        }
        for (const CsvRow &row : rows) {
            EXPECT_EQ(row.Fields.ToList(), expected);
            for (qsizetype i = 0; i < expected.size(); ++i)
                EXPECT_EQ(row.Fields.View(i), expected.at(i));
        }
        EXPECT_EQ(CsvFields(expected).ToList(), expected);
    }
    // Up to three fields are kept inside the row: one to four at each width.
    for (const int padding : {0, 1, 300, 70000}) {
        for (int count = 1; count <= 4; ++count) {
            SCOPED_TRACE(testing::Message() << padding << " " << count);
            QStringList expected = {QString(padding, QLatin1Char('x'))};
            for (int i = 1; i < count; ++i)
                expected.append(QString::number(i));
            CsvFields copied;
            {
                const CsvFields split =
                    CsvParser::SplitFields(expected.join(QLatin1Char(';')), QLatin1Char(';'));
                EXPECT_EQ(split.size(), count);
                copied = split;
            }
            EXPECT_EQ(copied.ToList(), expected);
        }
    }
}

TEST(CsvParserTest, HeaderIsTakenOnlyAtTheSkipLine)
{
    const QStringList lines = {QStringLiteral("Konto"), QString(), QStringLiteral("Datum;Betrag;Text"),
                               QStringLiteral("01.02.2024;-5,00;Brot")};
    const CsvParseResult r = CsvParser::ParseLines(lines, CsvParseConfig{QLatin1Char(';'), QString(), 2});
    ASSERT_TRUE(r.HeaderRow);
    EXPECT_EQ(r.HeaderRow->at(0), QStringLiteral("Datum"));
    ASSERT_EQ(r.Rows.size(), 1u);
    EXPECT_EQ(r.Rows[0].LineNumber, 4);

    // A blank line at the skip index: no header at all, the header line becomes data.
    const CsvParseResult blank = CsvParser::ParseLines(lines, CsvParseConfig{QLatin1Char(';'), QString(), 1});
    EXPECT_FALSE(blank.HeaderRow);
    EXPECT_EQ(blank.Rows.size(), 2u);

    const CsvParseResult wide = CsvParser::Parse(QStringLiteral("A;B;C;D;E;F\n1;2;3;4;5\n"),
                                                 CsvParseConfig{QLatin1Char(';'), QString(), 0});
    EXPECT_EQ(wide.ColumnCount, 6);
}

TEST(CsvParserTest, HeaderHeuristic)
{
    struct Case
    {
        QStringList Fields;
        bool Header;
    };
    const Case cases[] = {
        {{QStringLiteral("Text")}, false},
        {{QStringLiteral("Date"), QStringLiteral("Amount")}, true},
        {{QStringLiteral("Datum"), QStringLiteral("Betrag"), QStringLiteral("10,00")}, false},
        {{QStringLiteral("01.02.2024"), QStringLiteral("-5.00"), QStringLiteral("Brot")}, false},
        // A statement line with more text than numbers is still no header.
        {{QStringLiteral("30.01.2024"), QStringLiteral("Miete Februar"), QStringLiteral("-1.150,00"),
          QStringLiteral("EUR")},
         false},
        {{QStringLiteral("Date"), QStringLiteral("Text"), QStringLiteral("Amount"),
          QStringLiteral("01/2024")},
         true},
        {{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("(1,234.50)")}, true},
        {{}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Fields.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(CsvParser::HasHeaderHeuristic(c.Fields), c.Header);
    }
}

// A quoted field with line breaks stays one record; its raw line is the whole record, so that
// duplicate detection sees the same text every time. An unbalanced quote inside a field does
// not swallow the following lines.
TEST(CsvParserTest, QuotedLineBreakStaysOneRecord)
{
    const QString content = QStringLiteral("Date;Text;Amount\n01.02.2024;\"Card\nShop 12\";-5,00\n02.02.2024;"
                                           "TV 55\" screen;-300,00\n03.02.2024;Rent;-900,00\n");
    const CsvParseResult r = CsvParser::Parse(content, CsvParseConfig{});
    ASSERT_EQ(r.Rows.size(), 3u);
    EXPECT_EQ(r.Rows[0].RawLine, QStringLiteral("01.02.2024;\"Card\nShop 12\";-5,00"));
    EXPECT_EQ(r.Rows[0].Fields.at(1), QStringLiteral("Card\nShop 12"));
    EXPECT_EQ(r.Rows[0].LineNumber, 2);
    EXPECT_EQ(r.Rows[1].LineNumber, 4);
    EXPECT_EQ(r.Rows[2].LineNumber, 5);
    EXPECT_EQ(r.Rows[2].Fields.at(2), QStringLiteral("-900,00"));
}

// A line of nothing but separators cannot fill the memory: past MaxFields the rest of the line
// stays in the last field, and nothing of the line is lost.
TEST(CsvParserTest, FieldsAreCappedWithoutLosingText)
{
    const QString line = QString(5000, QLatin1Char(';')) + QStringLiteral("end");
    const QStringList fields = CsvParser::SplitCsvLine(line, QLatin1Char(';'));
    ASSERT_EQ(fields.size(), CsvParser::MaxFields);
    EXPECT_EQ(fields.join(QLatin1Char(';')), line);
    EXPECT_EQ(CsvParser::SplitCsvLine(QStringLiteral("a;\"b;c\";d"), QLatin1Char(';')).size(), 3);
}
