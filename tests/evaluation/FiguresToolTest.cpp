#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "accounts/AccountsTestSupport.h"

namespace {

struct ToolRun
{
    int Status = -1;
    QJsonObject Json;
};

ToolRun RunTool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(QUORVELL_FIGURES_TOOL), arguments);
    process.waitForFinished(60000);
    ToolRun run;
    run.Status = process.exitCode();
    run.Json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    return run;
}

QString At(const QJsonObject &root, const QStringList &path)
{
    QJsonValue value = root;
    for (const QString &key : path)
        value = value.isArray() ? value.toArray().at(key.toInt()) : value.toObject().value(key);
    return value.isString() ? value.toString() : QString::number(value.toInteger());
}

class FiguresToolTest : public AccountsFileTest
{
protected:
    void BookOn(const char *date, int source, int target, double amount)
    {
        _db->CreateTransaction(QString::fromLatin1(date), source, target, QStringLiteral("x"), {}, amount);
    }
};

} // namespace

// Bank opens with 100.00. Salary 1000.00 in Jan 2024, food 30.10 in Jan 2024, lunch 12.35 in
// Apr 2024, a transfer bank -> cash 50.00 in Dec 2023 (not counted in the overview).
TEST_F(FiguresToolTest, PrintsTheHandWorkedFigures)
{
    BookOn("2024-01-15", salary, bank, 1000);
    BookOn("2024-01-20", bank, food, 30.10);
    BookOn("2024-04-02", bank, lunch, 12.35);
    BookOn("2023-12-31", bank, cash, 50);
    _db.reset();
    _connector.reset();
    const ToolRun run = RunTool({_path});
    ASSERT_EQ(run.Status, 0);
    const QJsonObject &j = run.Json;
    const QString b = QString::number(bank), f = QString::number(food), l = QString::number(lunch);
    struct Case
    {
        QStringList path;
        QString expected;
    };
    // Bank: 100 + 1000 - 30.10 - 12.35 - 50 = 1007.55; expenses total 42.45.
    for (const Case &c : {
             Case{{"accounts", b, "own_balance"}, "1007.55"},
             Case{{"accounts", b, "start_balance"}, "100.00"},
             Case{{"accounts", b, "name"}, "Bank"},
             Case{{"evaluation", "accounts", b, "start"}, "100.00"},
             Case{{"evaluation", "accounts", "1", "balance"}, "1057.55"},
             Case{{"evaluation", "accounts", "3", "delta_balance"}, "42.45"},
             Case{{"evaluation", "accounts", f, "delta_own"}, "30.10"},
             Case{{"periods", "Yearly", "available", "1", "year"}, "2023"},
             Case{{"periods", "Yearly", "accounts", b, "own", "0"}, "957.55"},
             Case{{"periods", "Quarterly", "available", "0", "quarter"}, "2"},
             Case{{"periods", "Quarterly", "accounts", "3", "total", "0"}, "12.35"},
             Case{{"periods", "Monthly", "available", "1", "month"}, "1"},
             Case{{"periods", "Monthly", "accounts", f, "total", "0"}, "12.35"},
             Case{{"periods", "Monthly", "accounts", f, "own", "0"}, "0.00"},
             Case{{"monthly_overview", "months", "0", "month"}, "4"},
             Case{{"monthly_overview", "months", "0", "balance"}, "-12.35"},
             Case{{"monthly_overview", "months", "0", "top_expenses", "0", "account_id"}, l},
             Case{{"monthly_overview", "months", "1", "top_income", "0", "name"}, "Salary"},
             Case{{"monthly_overview", "total", "balance"}, "957.55"},
             Case{{"monthly_overview", "average", "total_expenses"}, "21.225"},
         }) {
        SCOPED_TRACE(c.path.join(QLatin1Char('/')).toStdString());
        EXPECT_EQ(At(j, c.path), c.expected);
    }
    EXPECT_EQ(j.value(QStringLiteral("monthly_overview"))
                  .toObject()
                  .value(QStringLiteral("months"))
                  .toArray()
                  .size(),
              2);
}

TEST_F(FiguresToolTest, MissingFileExitsWithTwo)
{
    EXPECT_EQ(RunTool({_dir.filePath(QStringLiteral("none.quorvell"))}).Status, 2);
}
