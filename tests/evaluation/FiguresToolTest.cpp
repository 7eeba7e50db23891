/*
 * Runs the figures tool as a separate process on a journal file and compares its JSON output with
 * figures worked out by hand. Bookings go in through the fixture's database, which is released
 * before the tool opens the same file. RunTool collects the exit code and the parsed output, and
 * At picks one figure out of it by path. The last test adds a second route: it works out the net
 * flow per account from the journal rows and holds the three pages to it before it checks the tool
 * against the same amounts.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <map>

#include "accounts/AccountPageViewModel.h"
#include "accounts/AccountTreeModel.h"
#include "accounts/AccountsTestSupport.h"
#include "database/SQLiteConnection.h"
#include "database/TransactionTable.h"
#include "evaluation/EvaluationPageViewModel.h"
#include "evaluation/EvaluationTreeModel.h"
#include "evaluation/InOutEvalPageViewModel.h"
#include "support/ModelContract.h"

namespace {

struct ToolRun
{
    // Stays -1 until the process's exit code replaces it. The tool itself reports 0 for success
    // and 2 for a missing file.
    int Status = -1;
    QJsonObject Json;
};

ToolRun RunTool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(QUORVELL_FIGURES_TOOL), arguments);
    // Blocks for up to 60 seconds. Exit code and output are read only after this, when the process
    // has had time to write everything.
    process.waitForFinished(60000);
    ToolRun run;
    run.Status = process.exitCode();
    // Output that is not valid JSON gives an empty object here, so the test fails at its
    // comparisons and not in the parser.
    run.Json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    return run;
}

QString At(const QJsonObject &root, const QStringList &path)
{
    // Each path element is an index if the current value is an array and a key otherwise, so
    // "months", "0", "month" steps through both kinds. Texts come back as they are and numbers as
    // integers. A path that leads nowhere reads as "0", which no expected figure here equals.
    QJsonValue value = root;
    for (const QString &key : path)
        value = value.isArray() ? value.toArray().at(key.toInt()) : value.toObject().value(key);
    return value.isString() ? value.toString() : QString::number(value.toInteger());
}

class FiguresToolTest : public AccountsFileTest
{
protected:
    // Date is ISO text and amount is in currency units, so 30.10 means 30 units and 10 cents.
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
    // The database interface goes before the connector it was built on. Both are gone before the
    // other process opens the file.
    _db.reset();
    _connector.reset();
    const ToolRun run = RunTool({_path});
    ASSERT_EQ(run.Status, 0);
    const QJsonObject &j = run.Json;
    // Accounts are keyed by their id as text in the output.
    const QString b = QString::number(bank), f = QString::number(food), l = QString::number(lunch);
    struct Case
    {
        QStringList path;
        QString expected;
    };
    // Bank: 100 + 1000 - 30.10 - 12.35 - 50 = 1007.55; expenses total 42.45.
    for (const Case &c : {
             // Periods are listed newest first. For the year 2024 the bank's own change is 1000 -
             // 30.10 - 12.35 = 957.55. The asset root adds the 50.00 in cash to the bank's
             // 1007.55, giving 1057.55. In April food has 0.00 of its own but 12.35 in total,
             // which comes from lunch below it. The average expense is 42.45 / 2 = 21.225 and is
             // printed without rounding to cents.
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
    // The transfer gives December 2023 a period in the evaluation, but it is neither income nor
    // expense, so the overview lists just January and April.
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

// A file whose journal leaves rows out: rows of an account deleted behind the program's back
// (foreign keys are not enforced) and a row naming an id that never existed. Every page, in
// every mode, and the tool agree with the journal's two rows: salary 1000.00 to the bank in
// January 2024, 30.00 from the bank for food in February 2024.
TEST_F(FiguresToolTest, PagesAndToolCountOnlyTheRowsTheJournalShows)
{
    const int old = Account(QStringLiteral("Old"), AccountTyp::Asset, 1);
    BookOn("2024-01-15", salary, bank, 1000);
    BookOn("2024-02-10", bank, food, 30);
    BookOn("2023-12-05", old, bank, 200); // a month of its own: no period may come from it
    BookOn("2024-02-11", bank, old, 7);
    BookOn("2024-02-12", salary, old, 50);
    // The raw connection goes past the database interface, so the account row can vanish while its
    // three bookings stay in the table.
    SQLiteConnection &raw = _connector->Connection();
    raw.Execute(QStringLiteral("DELETE FROM Accounts WHERE AccountID = ?"), {old});
    // The unknown id 999 appears once as target and once as source, so a filter that looks at one
    // side only would let a row through.
    for (const auto &[source, target] : {std::pair(bank, 999), std::pair(999, lunch)})
        raw.Execute(QStringLiteral("INSERT INTO Transactions (Date, SourceAccountID, TargetAccountID, Text, "
                                   "Amount, CreationDate) VALUES ('2024-03-01', ?, ?, 'x', 11, "
                                   "'2024-03-01 09:00:00')"),
                    {source, target});
    // A new interface is built after the raw changes, so its rows cannot stem from anything the
    // previous one held.
    _db = std::make_unique<SQLiteDatabaseInterface>(_connector);

    // The hand computation over the journal's rows: net flow per account.
    const TransactionTable journal = _db->GetTransactionRows();
    // The table now stores seven rows: three touch the deleted account, two name 999, and two
    // remain.
    ASSERT_EQ(journal.RowCount(), 2);
    std::map<int, Money> net;
    for (int i = 0; i < journal.RowCount(); ++i) {
        const TransactionRow &row = journal.Row(i);
        // Each row takes its amount from the source and adds it to the target. An account without
        // rows starts at zero through the map's operator.
        net[row.SourceAccountID] -= Money::FromTicks(row.Amount);
        net[row.TargetAccountID] += Money::FromTicks(row.Amount);
    }
    // Income accounts are shown with the sign turned: salary's net flow is -1000.00 and its own
    // change 1000.00.
    const auto ownDelta = [&](int id, AccountTyp type) {
        return type == AccountTyp::Income ? -net[id] : net[id];
    };

    // All three pages exist before Open, so a single opening fills them from the same journal.
    Watched<AccountPageViewModel> accounts;
    Watched<EvaluationPageViewModel> evaluation;
    Watched<InOutEvalPageViewModel> overview;
    Open();
    const AccountViewModel *bankNode = FindAccountById(accounts.Model()->Tree(), bank);
    ASSERT_NE(bankNode, nullptr);
    EXPECT_EQ(bankNode->OwnBalance(), Money::FromCents(107000)); // 100 + 1000 - 30
    for (const int id : {bank, savings, cash, salary, food, lunch}) {
        SCOPED_TRACE(id);
        const AccountViewModel *node = FindAccountById(accounts.Model()->Tree(), id);
        // Own balance is opening balance plus own change. An account without bookings must show
        // its opening balance unchanged.
        EXPECT_EQ(node->OwnBalance(), node->StartBalance() + ownDelta(id, node->Type()));
    }

    // A std::function, because the lambda has to call itself by name, which it captures by
    // reference. It visits a node before its children.
    const std::function<void(const EvaluationTree &,
                             const std::function<void(const EvaluationViewModel &)> &)>
        walk =
            [&](const EvaluationTree &nodes, const std::function<void(const EvaluationViewModel &)> &visit) {
                for (const auto &node : nodes) {
                    visit(*node);
                    walk(node->Items(), visit);
                }
            };
    // Mode 0 gives the whole-journal changes, which serve as the yardstick for the period modes
    // below.
    evaluation.SetPeriodMode(0);
    std::map<int, std::pair<Money, Money>> deltaAll; // own, total
    walk(evaluation.Model()->Tree(), [&](const EvaluationViewModel &node) {
        deltaAll[node.Id()] = {node.DeltaOwn(), node.DeltaBalance()};
        // The ids 1 to 3 are the type roots. They take no bookings themselves, so the per-account
        // computation is applied only above them.
        if (node.Id() > 3) {
            EXPECT_EQ(node.DeltaOwn(), ownDelta(node.Id(), node.Type())) << node.Id();
        }
    });
    EXPECT_EQ(deltaAll[bank].first, Money::FromCents(97000));
    EXPECT_EQ(deltaAll[3].second, Money::FromCents(3000));
    const std::size_t periodCounts[] = {1, 1, 2}; // 2024; Q1 2024; Jan and Feb 2024
    for (const int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        evaluation.SetPeriodMode(mode);
        // The left-out rows lie in December 2023, February 2024 and March 2024. Were they counted,
        // the yearly mode would show two periods and the monthly mode four.
        EXPECT_EQ(evaluation.CurrentPeriods().size(), periodCounts[mode - 1]);
        walk(evaluation.Model()->Tree(), [&](const EvaluationViewModel &node) {
            // The periods must add up to the whole journal for each node. By month the bank has
            // -30.00 + 1000.00 = 970.00, the same as in mode 0.
            Money own, total;
            for (const PeriodKey &key : evaluation.CurrentPeriods()) {
                own += node.PeriodDeltaOwnOf(key);
                total += node.PeriodDeltaBalanceOf(key);
            }
            EXPECT_EQ(own, deltaAll[node.Id()].first) << node.Id();
            EXPECT_EQ(total, deltaAll[node.Id()].second) << node.Id();
            // The undivided change must not depend on the mode chosen.
            EXPECT_EQ(node.DeltaOwn(), deltaAll[node.Id()].first) << node.Id();
        });
    }

    // Overview: January's income 1000.00, February's expenses 30.00, then total and average.
    ASSERT_EQ(overview.Model()->rowCount(), 4);
    // Row 0 is the newest month. The rows for total and average follow the two months, which makes
    // the four rows asserted above.
    const InOutEvalRowViewModel &february = *overview.Model()->RowAt(0),
                                &january = *overview.Model()->RowAt(1);
    EXPECT_EQ(february.Month, 2);
    EXPECT_EQ(february.TotalIncome, Money());
    EXPECT_EQ(february.TotalExpenses, Money::FromCents(3000));
    EXPECT_EQ(february.TopExpenseText, QStringLiteral("Food: 30.00"));
    EXPECT_EQ(january.TotalIncome, Money::FromCents(100000));
    EXPECT_EQ(january.TopIncomeText, QStringLiteral("Salary: 1,000.00"));
    EXPECT_EQ(overview.Model()->RowAt(2)->Balance, Money::FromCents(97000));

    // The tool computes through the same classes and prints the same figures.
    MessageBus::Current().SendMessage(DatabaseClosedEvent());
    // The pages have been told that the file is closed before the database objects go away, and
    // the tool starts only after that.
    _db.reset();
    _connector.reset();
    const ToolRun run = RunTool({_path});
    ASSERT_EQ(run.Status, 0);
    const QString b = QString::number(bank);
    struct Case
    {
        QStringList path;
        QString expected;
    };
    for (const Case &c : {
             // Index 0 is February and index 1 January. The bank ends at 100 + 1000 - 30 =
             // 1070.00.
             Case{{"accounts", b, "own_balance"}, "1070.00"},
             Case{{"evaluation", "accounts", b, "delta_own"}, "970.00"},
             Case{{"evaluation", "accounts", "1", "balance"}, "1070.00"},
             Case{{"periods", "Monthly", "accounts", b, "own", "0"}, "-30.00"},
             Case{{"periods", "Monthly", "accounts", b, "own", "1"}, "1000.00"},
             Case{{"monthly_overview", "total", "balance"}, "970.00"},
         }) {
        SCOPED_TRACE(c.path.join(QLatin1Char('/')).toStdString());
        EXPECT_EQ(At(run.Json, c.path), c.expected);
    }
    // Neither December 2023 nor March 2024 may appear as a month, since their only rows are left
    // out.
    EXPECT_EQ(run.Json.value(QStringLiteral("periods"))
                  .toObject()
                  .value(QStringLiteral("Monthly"))
                  .toObject()
                  .value(QStringLiteral("available"))
                  .toArray()
                  .size(),
              2);
}
