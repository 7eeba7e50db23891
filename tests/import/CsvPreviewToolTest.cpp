/*
 * Runs the CSV preview program as a child process on statement fixtures and checks its exit code,
 * the JSON it prints and its error output. A test turns a file name into a path with Fixture,
 * passes it to RunTool and parses the Out bytes of the returned ToolRun. Where success is expected
 * the exit code is asserted first, so a failed run reports the program's own error text rather
 * than a row of empty values. The build must define QUORVELL_CSV_PREVIEW and QUORVELL_CSV_FIXTURES
 * as string literals. The tests share no state.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// RunTool fills the members by position, so their order has to match its return statement.
struct ToolRun
{
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

ToolRun RunTool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(QUORVELL_CSV_PREVIEW), args);
    // Waits up to one minute. A timeout or a failed start is recorded as a failure but does not
    // end the test, because EXPECT, unlike ASSERT, may stand in a function that returns a value.
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Joins the path without checking that the file exists, which the test with a missing file relies
// on.
QString Fixture(const char *name)
{
    return QStringLiteral(QUORVELL_CSV_FIXTURES "/") + QString::fromUtf8(name);
}

} // namespace

TEST(CsvPreviewToolTest, PrintsWhatThePreviewWouldImport)
{
    const ToolRun run = RunTool({Fixture("de_direct_preamble.csv")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(run.Out).object();
    // The keys come in the documented order.
    const QStringList keys = {
        QStringLiteral("encoding"),   QStringLiteral("separator"), QStringLiteral("skipLines"),
        QStringLiteral("hasHeader"),  QStringLiteral("iban"),      QStringLiteral("decimalSeparator"),
        QStringLiteral("dateFormat"), QStringLiteral("reversed"),  QStringLiteral("lines")};
    // The order is checked in the raw bytes because QJsonObject does not keep the printed order.
    // Starting at -1 lets the first key match even at offset 0, and a key that is absent gives -1
    // and fails the comparison.
    qsizetype at = -1;
    for (const QString &key : keys) {
        const qsizetype next = run.Out.indexOf(QByteArray("\"") + key.toUtf8() + "\"");
        EXPECT_GT(next, at) << key.toStdString();
        at = next;
    }
    EXPECT_EQ(o.value(QStringLiteral("encoding")).toString(), QStringLiteral("UTF-8"));
    EXPECT_EQ(o.value(QStringLiteral("separator")).toString(), QStringLiteral(";"));
    EXPECT_EQ(o.value(QStringLiteral("skipLines")).toInt(), 4);
    EXPECT_TRUE(o.value(QStringLiteral("hasHeader")).toBool());
    EXPECT_EQ(o.value(QStringLiteral("iban")).toString(), QStringLiteral("DE12500105170648489890"));
    EXPECT_EQ(o.value(QStringLiteral("decimalSeparator")).toString(), QStringLiteral(","));
    EXPECT_EQ(o.value(QStringLiteral("dateFormat")).toString(), QStringLiteral("dd.MM.yy"));
    EXPECT_TRUE(o.value(QStringLiteral("reversed")).toBool());
    const QJsonArray lines = o.value(QStringLiteral("lines")).toArray();
    ASSERT_EQ(lines.size(), 3);
    const QJsonObject first = lines.at(0).toObject();
    EXPECT_EQ(first.value(QStringLiteral("line")).toInt(), 6);
    EXPECT_TRUE(first.value(QStringLiteral("raw")).toString().startsWith(QStringLiteral("\"31.01.24\";")));
    // The raw text keeps the statement's notation, while date and amount come out normalised:
    // 31.01.24 becomes 2024-01-31, and the amount has a decimal point although the file uses a
    // comma.
    EXPECT_EQ(first.value(QStringLiteral("date")).toString(), QStringLiteral("2024-01-31"));
    EXPECT_EQ(first.value(QStringLiteral("amount")).toString(), QStringLiteral("-59.99"));
    EXPECT_EQ(first.value(QStringLiteral("text")).toString(), QStringLiteral("Bestellung 12345"));
    EXPECT_EQ(first.value(QStringLiteral("recipient")).toString(), QStringLiteral("Online Versand AG"));
    // A key that is absent would be undefined, not null, so this also requires the key to be
    // printed.
    EXPECT_TRUE(first.value(QStringLiteral("voucher")).isNull());
    EXPECT_TRUE(first.value(QStringLiteral("error")).isNull());
    EXPECT_EQ(lines.at(1).toObject().value(QStringLiteral("amount")).toString(), QStringLiteral("3100.00"));
}

TEST(CsvPreviewToolTest, BalanceLinesCarryAnErrorAndUnreadableFilesExitWith2)
{
    const ToolRun run = RunTool({Fixture("us_summary_block.csv")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QJsonArray lines =
        QJsonDocument::fromJson(run.Out).object().value(QStringLiteral("lines")).toArray();
    ASSERT_EQ(lines.size(), 4);
    const QJsonObject balance = lines.at(0).toObject();
    // A line that is no transaction still counts among the four and leaves the exit code at 0; its
    // error text takes the place of the amount.
    EXPECT_TRUE(balance.value(QStringLiteral("amount")).isNull());
    EXPECT_EQ(balance.value(QStringLiteral("error")).toString(),
              QStringLiteral("Balance or total line, not a transaction"));
    EXPECT_EQ(lines.at(3).toObject().value(QStringLiteral("amount")).toString(), QStringLiteral("-1443.22"));

    const ToolRun missing = RunTool({Fixture("no-such-file.csv")});
    EXPECT_EQ(missing.ExitCode, 2);
    EXPECT_FALSE(missing.Err.isEmpty());
    // On failure standard output stays empty, so a caller never has to tell a partial result from
    // a complete one.
    EXPECT_TRUE(missing.Out.isEmpty());
}

// Statements with padded account lines above the table, grouped amounts, two date columns and
// no header preview as the statement means them.
TEST(CsvPreviewToolTest, ShapesThatUsedToBeMisreadPreviewAsTheStatementMeans)
{
    struct Case
    {
        const char *File;
        int SkipLines;
        bool HasHeader;
        // A null pointer means that no IBAN is expected.
        const char *Iban;
        std::vector<std::pair<const char *, const char *>> DateAndAmount;
    };
    // Pairs stand in printed order, not date order: the last case runs from 30 January back to 22
    // January.
    const Case cases[] = {
        {"fr_padded_preamble.csv",
         5,
         true,
         "FR4814707000012345678901257",
         {{"2024-02-01", "-4.20"},
          {"2024-02-05", "2384.00"},
          {"2024-02-12", "-1031.75"},
          {"2024-02-20", "-18.90"}}},
        {"be_padded_preamble_nbsp.csv",
         5,
         true,
         "BE58731012345678",
         {{"2024-03-04", "-62.30"}, {"2024-03-08", "2384.00"}, {"2024-03-15", "-1150.00"}}},
        {"at_two_dates_noheader.csv",
         0,
         false,
         nullptr,
         {{"2025-01-02", "-42.90"}, {"2025-01-03", "2310.00"}, {"2025-01-07", "-58.00"}}},
        {"de_noheader_first_line.csv",
         0,
         false,
         nullptr,
         {{"2024-01-30", "-1150.00"}, {"2024-01-29", "3245.10"}, {"2024-01-22", "-23.80"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.File);
        const ToolRun run = RunTool({Fixture(c.File)});
        // ASSERT leaves the whole test, so the cases after a failing one do not run; the trace
        // names the file concerned.
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(run.Out).object();
        EXPECT_EQ(o.value(QStringLiteral("skipLines")).toInt(), c.SkipLines);
        EXPECT_EQ(o.value(QStringLiteral("hasHeader")).toBool(), c.HasHeader);
        EXPECT_EQ(o.value(QStringLiteral("iban")).toString(), c.Iban ? QString::fromUtf8(c.Iban) : QString());
        const QJsonArray lines = o.value(QStringLiteral("lines")).toArray();
        // Must hold before the loop, which uses the line index on the expected vector without a
        // bounds check.
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(c.DateAndAmount.size()));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QJsonObject line = lines.at(i).toObject();
            EXPECT_EQ(line.value(QStringLiteral("date")).toString(),
                      QString::fromUtf8(c.DateAndAmount[static_cast<std::size_t>(i)].first));
            EXPECT_EQ(line.value(QStringLiteral("amount")).toString(),
                      QString::fromUtf8(c.DateAndAmount[static_cast<std::size_t>(i)].second));
        }
    }
}
