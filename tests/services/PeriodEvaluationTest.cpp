/*
 * Tests how a file's bookings become period keys, account balances, per-period changes and monthly
 * income and expense totals. The PeriodKey tests work on values alone, while the PeriodFileTest
 * cases create a new SQLite database, add accounts, book transactions and then calculate.
 * Evaluation results are written into the nodes of a tree built by Tree(), so accounts have to
 * exist before the tree is built, and a test reads its figures back through Find(). The monthly
 * overview needs no tree and returns a list of months. Tests that declare a FileFigures object
 * also count how often the journal is scanned.
 */
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <unordered_set>

#include "core/StringTables.h"
#include "database/SQLiteConnection.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "database/TransactionTable.h"
#include "services/EvaluationLogic.h"
#include "services/FileFigures.h"
#include "services/InOutEvalLogic.h"
#include "services/PeriodKey.h"
#include "support/ScopedCulture.h"
#include "support/TestEnvironment.h"

namespace {

// Expected amounts are whole cents, so 54970 stands for 549.70 and no floating-point literal
// enters the comparison.
Money Cents(std::int64_t cents)
{
    return Money::FromCents(cents);
}

// The optional slots of PeriodKey are quarter, then month. A year key leaves both empty, and the
// helpers below fill exactly one of them.
PeriodKey Year(int year)
{
    return PeriodKey(year, std::nullopt, std::nullopt);
}
PeriodKey Quarter(int year, int quarter)
{
    return PeriodKey(year, quarter, std::nullopt);
}
PeriodKey Month(int year, int month)
{
    return PeriodKey(year, std::nullopt, month);
}

// Gives each test its own database in a temporary directory, so account ids, bookings and scan
// counts from one test can't reach another.
class PeriodFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _connector = SQLiteDatabaseCreator().CreateDB(_dir.filePath(QStringLiteral("p.quorvell")), QString());
        _db = std::make_unique<SQLiteDatabaseInterface>(_connector);
    }

    // Returns the new account's id, which tests use as a parent or as a side of a booking. The
    // parents 1, 2 and 3 passed by the tests already exist in a new file and take the asset,
    // income and expense accounts respectively.
    int Account(const char *name, AccountTyp type, int parent, double opening = 0)
    {
        return _db->CreateAccount(QString::fromLatin1(name), QString(), type, parent, true, opening);
    }
    // The amount moves from source to target: bank to food with 0.1 lowers bank by 0.10 and raises
    // food by 0.10. An income account is the exception in sign, as its balance grows when it is
    // the source.
    void Book(const char *date, int source, int target, double amount)
    {
        _db->CreateTransaction(QString::fromLatin1(date), source, target, QStringLiteral("x"), {}, amount);
    }

    // The evaluation tree of the file, parents before children, as the page builds it.
    EvaluationTree Tree()
    {
        // Raw pointers for lookup only. They stay valid when the unique_ptrs are moved, because
        // moving an owner doesn't move the node it points to.
        std::map<int, EvaluationViewModel *> byId;
        // Nodes wait here with their parent id until every account is known, so the result doesn't
        // depend on a parent's row coming before its children's.
        std::vector<std::pair<int, std::unique_ptr<EvaluationViewModel>>> pending;
        EvaluationTree roots;
        const DataTable accounts = _db->GetAllAccounts();
        for (const DataRow &row : accounts.Rows()) {
            const int id = static_cast<int>(row.GetInt(QStringLiteral("AccountID")));
            // Parent id 0 marks a root, so a row with id 0 must not become a node of its own.
            if (id == 0) continue;
            auto node = std::make_unique<EvaluationViewModel>();
            node->SetId(id);
            node->SetName(row.Value(QStringLiteral("AccountName")).toString());
            node->SetType(static_cast<AccountTyp>(row.GetInt(QStringLiteral("AccountType"))));
            // Only the account's own opening balance is set here. Sums that include child accounts
            // come from CalculateEvaluationData.
            node->SetOwnStartBalance(Money::FromDouble(row.Value(QStringLiteral("StartBalance")).toDouble()));
            byId[id] = node.get();
            pending.emplace_back(static_cast<int>(row.GetInt(QStringLiteral("ParentAccountID"))),
                                 std::move(node));
        }
        for (auto &[parent, node] : pending) {
            // Ownership passes either to the root list or to the parent node. A parent id with no
            // row makes at() throw, which fails the test instead of silently dropping a branch.
            if (parent == 0)
                roots.push_back(std::move(node));
            else
                byId.at(parent)->AddItem(std::move(node));
        }
        return roots;
    }
    // Depth-first search through the nested Items(). The pointer belongs to the tree and must not
    // outlive it. Most callers dereference it unchecked, so an unknown id would crash the test.
    static EvaluationViewModel *Find(const EvaluationTree &tree, int id)
    {
        for (const auto &node : tree) {
            if (node->Id() == id) return node.get();
            if (EvaluationViewModel *found = Find(node->Items(), id)) return found;
        }
        return nullptr;
    }

    // Members are destroyed in reverse order: the interface first, then the connector, then the
    // directory with the database file. Moving _dir below the others would remove the file while
    // they still exist.
    QTemporaryDir _dir;
    std::shared_ptr<SQLiteDatabaseConnector> _connector;
    std::unique_ptr<SQLiteDatabaseInterface> _db;
};

} // namespace

TEST(PeriodKeyTest, CreatedPerModeFromTheCalendar)
{
    struct Case
    {
        int year, month;
        EvaluationPeriodMode mode;
        PeriodKey expected;
    };
    // March and April sit on either side of a quarter boundary, and December checks the last
    // quarter. Mode All yields the same key as Yearly.
    for (const Case &c : {Case{2024, 3, EvaluationPeriodMode::Quarterly, Quarter(2024, 1)},
                          Case{2024, 4, EvaluationPeriodMode::Quarterly, Quarter(2024, 2)},
                          Case{2024, 12, EvaluationPeriodMode::Quarterly, Quarter(2024, 4)},
                          Case{2024, 3, EvaluationPeriodMode::Monthly, Month(2024, 3)},
                          Case{2024, 3, EvaluationPeriodMode::Yearly, Year(2024)},
                          Case{2024, 3, EvaluationPeriodMode::All, Year(2024)}}) {
        SCOPED_TRACE(c.month);
        EXPECT_EQ(EvaluationLogic::CreatePeriodKey(c.year, c.month, c.mode), c.expected);
    }
}

TEST(PeriodKeyTest, EqualKeysMeetInOneEntryAndOrderLatestFirst)
{
    // The two equal quarter keys collapse into one entry. The month key with the same number 2
    // stays separate, so hashing and equality must tell a quarter from a month.
    std::unordered_set<PeriodKey> set{Quarter(2024, 2), Quarter(2024, 2), Month(2024, 2)};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_FALSE(Quarter(2024, 2) == Month(2024, 2));

    std::vector<PeriodKey> keys{Month(2023, 12), Month(2024, 3), Month(2024, 5), Month(2024, 1)};
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys,
              (std::vector<PeriodKey>{Month(2024, 5), Month(2024, 3), Month(2024, 1), Month(2023, 12)}));
    EXPECT_EQ(Year(2024).CompareTo(nullptr), 1);
    // The later period compares as smaller, which is what makes an ascending sort put the latest
    // first.
    EXPECT_LT(Quarter(2024, 4).CompareTo(Quarter(2024, 1)), 0);
    // A result of 0 here doesn't mean equality, since operator== tells a quarter from a month.
    // Mixing kinds of key in a container ordered by CompareTo would merge such entries.
    EXPECT_EQ(Quarter(2024, 4).CompareTo(Month(2024, 1)), 0); // nothing comparable beyond the year
}

TEST(PeriodKeyTest, DisplayNamesInEachCultureWithoutGroupedYears)
{
    struct Case
    {
        const char *culture;
        PeriodKey key;
        EvaluationPeriodMode mode;
        QString expected;
    };
    // The expected month names come from Qt's locale data rather than literals, because their
    // abbreviations and dots can differ between Qt releases.
    const QString mar = QLocale(QStringLiteral("de_DE")).monthName(3, QLocale::ShortFormat);
    const QString mai = QLocale(QStringLiteral("fr_FR")).monthName(5, QLocale::ShortFormat);
    // The year 12024 would read 12.024 if it were formatted as a German number. The last case has
    // no quarter in its key, so nothing stands between Q and the space.
    for (const Case &c :
         {Case{"en_US", Month(2024, 3), EvaluationPeriodMode::Monthly, QStringLiteral("Mar 2024")},
          Case{"de_DE", Month(12024, 3), EvaluationPeriodMode::Monthly, mar + QStringLiteral(" 12024")},
          Case{"fr_FR", Month(2024, 5), EvaluationPeriodMode::Monthly, mai + QStringLiteral(" 2024")},
          Case{"de_DE", Quarter(2024, 3), EvaluationPeriodMode::Quarterly, QStringLiteral("Q3 2024")},
          Case{"de_DE", Year(12024), EvaluationPeriodMode::Yearly, QStringLiteral("12024")},
          Case{"en_US", Year(2024), EvaluationPeriodMode::Quarterly, QStringLiteral("Q 2024")}}) {
        SCOPED_TRACE(c.culture);
        ScopedCulture culture(c.culture);
        EXPECT_EQ(c.key.GetDisplayName(c.mode), c.expected);
    }
}

TEST(PeriodKeyTest, StoredModeIndexOutsideTheRangeReadsAsAll)
{
    // -1 and 4 are the nearest values on either side of the valid range, so an off-by-one in the
    // bounds check shows up here.
    for (const int index : {-1, 4, 99})
        EXPECT_EQ(EvaluationPeriodModeFromIndex(index), EvaluationPeriodMode::All) << index;
    EXPECT_EQ(EvaluationPeriodModeFromIndex(2), EvaluationPeriodMode::Quarterly);
}

TEST_F(PeriodFileTest, AvailablePeriodsHoldOnlyPeriodsWithTransactions)
{
    const int bank = Account("Bank", AccountTyp::Asset, 1);
    const int food = Account("Food", AccountTyp::Expense, 3);
    // Booked out of date order so that the sorting is really tested. January and February share a
    // quarter, which leaves three quarters but four months.
    Book("2024-01-15", bank, food, 1);
    Book("2024-02-03", bank, food, 1);
    Book("2023-12-31", bank, food, 1);
    Book("2024-05-02", bank, food, 1);
    EvaluationLogic logic(_db.get());
    // Mode All has no periods to list even though the file has transactions.
    EXPECT_TRUE(logic.GetAvailablePeriods(EvaluationPeriodMode::All).empty());
    EXPECT_EQ(logic.GetAvailablePeriods(EvaluationPeriodMode::Quarterly),
              (std::vector<PeriodKey>{Quarter(2024, 2), Quarter(2024, 1), Quarter(2023, 4)}));
    EXPECT_EQ(logic.GetAvailablePeriods(EvaluationPeriodMode::Monthly),
              (std::vector<PeriodKey>{Month(2024, 5), Month(2024, 2), Month(2024, 1), Month(2023, 12)}));
    EXPECT_EQ(logic.GetAvailablePeriods(EvaluationPeriodMode::Yearly),
              (std::vector<PeriodKey>{Year(2024), Year(2023)}));
}

TEST_F(PeriodFileTest, FiguresPerPeriodAndOverTheWholeJournal)
{
    const int bank = Account("Bank", AccountTyp::Asset, 1, 500);
    const int giro = Account("Giro", AccountTyp::Asset, bank, 100);
    const int salary = Account("Salary", AccountTyp::Income, 2);
    const int food = Account("Food", AccountTyp::Expense, 3);
    Book("2024-03-10", salary, giro, 1000);
    Book("2024-03-20", giro, food, 30.10);
    // As doubles, 0.1 + 0.2 isn't exactly 0.3. The expected 30 cents for Food in February hold
    // only if the amounts are summed exactly.
    Book("2024-02-01", bank, food, 0.1);
    Book("2024-02-02", bank, food, 0.2);
    Book("2023-11-05", salary, bank, 50);

    const EvaluationTree tree = Tree();
    EvaluationLogic logic(_db.get());
    const auto periods = logic.GetAvailablePeriods(EvaluationPeriodMode::Monthly);
    // Only the two 2024 months: November 2023 counts in the whole-journal figures alone.
    const std::vector<PeriodKey> listed{Month(2024, 3), Month(2024, 2)};
    ASSERT_EQ(periods.size(), 3u);
    // The tree is const, yet its nodes are filled in, since a const unique_ptr still points to a
    // mutable node. Node pointers taken from the tree therefore show the figures of the latest
    // calculation.
    logic.CalculateEvaluationData(tree, EvaluationPeriodMode::Monthly, listed);

    const EvaluationViewModel *bankNode = Find(tree, bank);
    EXPECT_EQ(bankNode->OwnBalance(), Cents(54970)); // 500 + 50 - 0.30
    EXPECT_EQ(bankNode->StartBalance(), Cents(60000));
    // Giro ends at 100 + 1000 - 30.10 = 1069.90, and Bank's balance adds that child to its own
    // 549.70.
    EXPECT_EQ(bankNode->Balance(), Cents(54970 + 106990));
    EXPECT_EQ(bankNode->DeltaOwn(), Cents(4970));
    // Changes leave out the opening balances: 49.70 for Bank itself and 969.90 for Giro.
    EXPECT_EQ(bankNode->DeltaBalance(), Cents(4970 + 96990));
    EXPECT_EQ(bankNode->PeriodDeltaOwnOf(Month(2024, 2)), Cents(-30));
    // Bank has no booking of its own in March, so this figure comes entirely from Giro: 1000 -
    // 30.10.
    EXPECT_EQ(bankNode->PeriodDeltaBalanceOf(Month(2024, 3)), Cents(96990));
    EXPECT_EQ(bankNode->PeriodDeltaOwn()->size(), 2u);

    const EvaluationViewModel *salaryNode = Find(tree, salary);
    EXPECT_EQ(salaryNode->PeriodDeltaOwnOf(Month(2024, 3)), Cents(100000));
    // 1000 from March plus 50 from November 2023, which isn't a listed period but still counts in
    // the balance.
    EXPECT_EQ(salaryNode->Balance(), Cents(105000));
    EXPECT_EQ(Find(tree, 2)->PeriodDeltaBalanceOf(Month(2024, 3)), Cents(100000));
    EXPECT_EQ(Find(tree, food)->PeriodDeltaOwnOf(Month(2024, 2)), Cents(30));
    EXPECT_EQ(Find(tree, 3)->DeltaBalance(), Cents(3040));
    EXPECT_TRUE(Find(tree, 3)->HasTransactionData());

    // Mode All gives empty period maps whatever list is handed in.
    logic.CalculateEvaluationData(tree, EvaluationPeriodMode::All, listed);
    EXPECT_TRUE(bankNode->PeriodDeltaOwn()->empty());
    EXPECT_EQ(bankNode->Balance(), Cents(54970 + 106990));
}

// Maps handed out by one calculation keep their content through the next; a period listed
// twice is one entry.
TEST_F(PeriodFileTest, EachCalculationMakesNewPeriodMaps)
{
    const int bank = Account("Bank", AccountTyp::Asset, 1);
    const int cash = Account("Cash", AccountTyp::Asset, bank);
    const int food = Account("Food", AccountTyp::Expense, 3);
    Book("2024-03-10", cash, food, 12.5);
    Book("2023-07-01", bank, food, 1);
    const EvaluationTree tree = Tree();
    EvaluationLogic logic(_db.get());
    // Cash lies below Bank, so its 12.50 shows in Bank's balance change but not in Bank's own
    // change.
    logic.CalculateEvaluationData(tree, EvaluationPeriodMode::Monthly, {Month(2024, 3), Month(2024, 3)});
    EvaluationViewModel *bankNode = Find(tree, bank);
    // Keeps hold of the first calculation's map, so that the checks after the second calculation
    // can show it was replaced and not refilled.
    const auto monthly = bankNode->PeriodDeltaBalance();
    EXPECT_EQ(monthly->size(), 1u);

    logic.CalculateEvaluationData(tree, EvaluationPeriodMode::Yearly, {Year(2024), Year(2023)});
    EXPECT_EQ(monthly->size(), 1u);
    ASSERT_NE(monthly->Find(Month(2024, 3)), nullptr);
    EXPECT_EQ(*monthly->Find(Month(2024, 3)), Cents(-1250));
    EXPECT_EQ(bankNode->PeriodDeltaBalance()->size(), 2u);
    EXPECT_EQ(bankNode->PeriodDeltaBalanceOf(Year(2023)), Cents(-100));
    EXPECT_EQ(bankNode->PeriodDeltaOwnOf(Year(2024)), Money());
    // The node now holds yearly keys, and a key that isn't in the map reads as zero.
    EXPECT_EQ(bankNode->PeriodDeltaBalanceOf(Month(2024, 3)), Money());
}

TEST_F(PeriodFileTest, FileWithoutTransactionsShowsOpeningBalancesAndDashes)
{
    const int bank = Account("Bank", AccountTyp::Asset, 1, 500);
    Account("Cash", AccountTyp::Asset, bank, 25.5);
    const EvaluationTree tree = Tree();
    EvaluationLogic(_db.get()).CalculateEvaluationData(tree, EvaluationPeriodMode::Yearly, {});
    const EvaluationViewModel *node = Find(tree, bank);
    EXPECT_FALSE(node->HasTransactionData());
    EXPECT_EQ(node->OwnBalance(), Cents(50000));
    EXPECT_EQ(node->StartBalance(), Cents(52550));
    EXPECT_EQ(node->Balance(), Cents(52550));
    // The amount itself is zero, and only the formatted text turns into a dash.
    EXPECT_EQ(node->DeltaOwn(), Money());
    EXPECT_EQ(node->DeltaBalanceFormatted(), QStringLiteral("-"));
    EXPECT_EQ(node->GetPeriodDeltaOwnFormatted(Year(2024)), QStringLiteral("-"));
}

TEST_F(PeriodFileTest, SharedFiguresRecountWhenAnAccountChangesItsType)
{
    const int bank = Account("Bank", AccountTyp::Asset, 1);
    const int other = Account("Other", AccountTyp::Asset, 1);
    Book("2024-03-10", other, bank, 10);
    FileFigures figures(_db.get());
    // A transfer between two asset accounts is neither income nor expense, so no month is listed.
    EXPECT_TRUE(InOutEvalLogic(_db.get()).CalculateMonthlyData().empty());
    _db->UpdateAccount(other, QStringLiteral("Other"), QString(), AccountTyp::Income, 2, true, 0);
    const auto months = InOutEvalLogic(_db.get()).CalculateMonthlyData();
    ASSERT_EQ(months.size(), 1u);
    EXPECT_EQ(months[0].TotalIncome, Cents(1000));
    // One scan for each calculation. Reusing the first scan after the type change would still
    // treat Other as an asset and miss the 10.00 of income.
    EXPECT_EQ(figures.ScanCount(), 2);
}

TEST_F(PeriodFileTest, MonthlyOverviewCountsIncomeAndExpensesOnly)
{
    const int bank = Account("Bank", AccountTyp::Asset, 1);
    const int cash = Account("Cash", AccountTyp::Asset, 1);
    const int salary = Account("Salary", AccountTyp::Income, 2);
    const int bonus = Account("Bonus", AccountTyp::Income, 2);
    const int rent = Account("Rent", AccountTyp::Income, 2);
    const int gift = Account("Gift", AccountTyp::Income, 2);
    const int food = Account("Food", AccountTyp::Expense, 3);
    const int fuel = Account("Fuel", AccountTyp::Expense, 3);
    // February 2025: four income accounts, two of them tied at 100.
    Book("2025-02-03", salary, bank, 100);
    Book("2025-02-01", bonus, bank, 60);
    // Bonus reaches 100 only as the sum of two bookings, and its latest one, 5 February, beats
    // Salary's 3 February. Ranking by the first booking would put Salary ahead.
    Book("2025-02-05", bonus, bank, 40); // Bonus's latest is later than Salary's
    Book("2025-02-07", rent, bank, 300);
    Book("2025-02-08", gift, bank, 5);
    // Left out: asset transfer, income straight to expense, refund to income, expense source.
    Book("2025-02-09", bank, cash, 999);
    Book("2025-02-09", salary, food, 999);
    Book("2025-02-09", bank, salary, 999);
    Book("2025-02-09", food, bank, 999);
    // January 2025: expenses only, tied; the tie goes to the later booking.
    Book("2025-01-31", bank, fuel, 20);
    Book("2025-01-10", bank, food, 20);
    // December 2024: income only.
    Book("2024-12-31", salary, bank, 200);

    const auto months = InOutEvalLogic(_db.get()).CalculateMonthlyData();
    ASSERT_EQ(months.size(), 3u);
    EXPECT_EQ((std::pair(months[0].Year, months[0].Month)), (std::pair(2025, 2)));
    EXPECT_EQ((std::pair(months[1].Year, months[1].Month)), (std::pair(2025, 1)));
    EXPECT_EQ((std::pair(months[2].Year, months[2].Month)), (std::pair(2024, 12)));

    // 100 + 100 + 300 + 5 = 505. Gift counts in the total although the top list stops at three
    // accounts.
    EXPECT_EQ(months[0].TotalIncome, Cents(50500));
    EXPECT_EQ(months[0].TotalExpenses, Money());
    ASSERT_EQ(months[0].TopIncomeAccounts.size(), 3u);
    EXPECT_EQ(months[0].TopIncomeAccounts[0].AccountName, QStringLiteral("Rent"));
    EXPECT_EQ(months[0].TopIncomeAccounts[1].AccountName, QStringLiteral("Bonus"));
    EXPECT_EQ(months[0].TopIncomeAccounts[1].Amount, Cents(10000));
    EXPECT_EQ(months[0].TopIncomeAccounts[2].AccountName, QStringLiteral("Salary"));

    EXPECT_TRUE(months[1].TopIncomeAccounts.empty());
    EXPECT_EQ(months[1].Balance(), Cents(-4000));
    ASSERT_EQ(months[1].TopExpenseAccounts.size(), 2u);
    EXPECT_EQ(months[1].TopExpenseAccounts[0].AccountName, QStringLiteral("Fuel"));

    // Averages divide by the listed months: (505 + 0 + 200) / 3 = 235.
    const InOutSummary summary = InOutEvalLogic::Summarize(months);
    EXPECT_EQ(summary.TotalIncome, Cents(70500));
    EXPECT_EQ(summary.Balance, Cents(66500));
    EXPECT_EQ(summary.AverageIncome, Cents(23500));
    // 40 / 3 = 13.3333 at 10,000 ticks per unit, so the average keeps four decimals and isn't
    // rounded to cents.
    EXPECT_EQ(summary.AverageExpenses, Money::FromTicks(133333));
    // An empty month list gives zero instead of a division by zero.
    EXPECT_EQ(InOutEvalLogic::Summarize({}).AverageIncome, Money());
}

// Equal sums booked on the same day, created one second apart: the later creation comes first,
// as in the journal, whatever the ids say.
TEST_F(PeriodFileTest, MonthlyTopTieGoesToTheLaterCreationTime)
{
    const int bank = Account("Bank", AccountTyp::Asset, 1);
    const int fuel = Account("Fuel", AccountTyp::Expense, 3);
    const int food = Account("Food", AccountTyp::Expense, 3);
    const int first =
        _db->CreateTransaction(QStringLiteral("2025-01-10"), bank, fuel, QStringLiteral("x"), {}, 20);
    const int second =
        _db->CreateTransaction(QStringLiteral("2025-01-10"), bank, food, QStringLiteral("x"), {}, 20);
    // The lower id gets the later creation time, so ordering by descending id would give the wrong
    // result. Writing the times directly also makes the outcome independent of the clock.
    for (const auto &[id, created] :
         {std::pair(first, "2025-01-12 08:00:01"), std::pair(second, "2025-01-12 08:00:00")})
        _connector->Connection().Execute(
            QStringLiteral("UPDATE Transactions SET CreationDate = ? WHERE TransactionID = ?"),
            {QString::fromLatin1(created), id});
    const TransactionTable journal = _db->GetTransactionRows();
    ASSERT_EQ(journal.RowCount(), 2);
    EXPECT_EQ(journal.Row(0).TransactionID, first);

    const auto months = InOutEvalLogic(_db.get()).CalculateMonthlyData();
    ASSERT_EQ(months.size(), 1u);
    ASSERT_EQ(months[0].TopExpenseAccounts.size(), 2u);
    EXPECT_EQ(months[0].TopExpenseAccounts[0].AccountId, fuel);
    EXPECT_EQ(months[0].TopExpenseAccounts[1].AccountId, food);
}

TEST_F(PeriodFileTest, OneScanFeedsEveryModeAndTheMonthlyOverview)
{
    const int bank = Account("Bank", AccountTyp::Asset, 1);
    const int salary = Account("Salary", AccountTyp::Income, 2);
    Book("2024-03-10", salary, bank, 10);
    // The logic objects below receive only the database, yet their scans are counted here, so this
    // object has to exist before they run.
    FileFigures figures(_db.get());
    const EvaluationTree tree = Tree();
    for (const auto mode : {EvaluationPeriodMode::All, EvaluationPeriodMode::Yearly,
                            EvaluationPeriodMode::Quarterly, EvaluationPeriodMode::Monthly}) {
        // A new logic object for each mode shows that the scan result is shared beyond the
        // lifetime of a single one.
        EvaluationLogic logic(_db.get());
        logic.CalculateEvaluationData(tree, mode, logic.GetAvailablePeriods(mode));
    }
    InOutEvalLogic(_db.get()).CalculateMonthlyData();
    EvaluationLogic(_db.get()).CalculateBalances({});
    EXPECT_EQ(figures.ScanCount(), 1);
}
