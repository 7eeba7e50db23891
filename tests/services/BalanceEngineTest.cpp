#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "core/PlatformExceptions.h"
#include "database/AccountFlows.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/AccountHierarchy.h"
#include "services/EvaluationLogic.h"
#include "services/FileFigures.h"
#include "support/TestEnvironment.h"

namespace {

class BalanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _connector = SQLiteDatabaseCreator().CreateDB(_dir.filePath(QStringLiteral("b.quorvell")), QString());
        _db = std::make_unique<SQLiteDatabaseInterface>(_connector);
    }

    int Account(const QString &name, AccountTyp type, int parent, double opening = 0)
    {
        return _db->CreateAccount(name, QString(), type, parent, true, opening);
    }
    void Book(int source, int target, double amount)
    {
        _db->CreateTransaction(QStringLiteral("2024-03-01"), source, target, QStringLiteral("x"), {}, amount);
    }
    AccountTree Tree()
    {
        AccountTree tree = AccountHierarchy::BuildForPage(_db->GetAllAccounts());
        EvaluationLogic(_db.get()).CalculateBalances(tree);
        return tree;
    }

    QTemporaryDir _dir;
    std::shared_ptr<SQLiteDatabaseConnector> _connector;
    std::unique_ptr<SQLiteDatabaseInterface> _db;
};

Money Cents(std::int64_t cents)
{
    return Money::FromCents(cents);
}

} // namespace

TEST_F(BalanceTest, SignRuleForEveryDirection)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1, 100);
    const int cash = Account(QStringLiteral("Cash"), AccountTyp::Asset, 1);
    const int salary = Account(QStringLiteral("Salary"), AccountTyp::Income, 2);
    const int gifts = Account(QStringLiteral("Gifts"), AccountTyp::Income, 2);
    const int food = Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
    Book(salary, bank, 1000); // income -> asset
    Book(bank, food, 30);     // asset -> expense
    Book(bank, cash, 20);     // asset -> asset
    Book(bank, salary, 50);   // asset -> income (refund of income)
    Book(food, cash, 5);      // expense -> asset (refund of an expense)
    const AccountTree tree = Tree();

    struct Expect
    {
        int id;
        Money own;
        Money total;
    };
    // Bank: 100 + 1000 - 30 - 20 - 50 = 1000.00; cash: 20 + 5.
    for (const Expect &e :
         {Expect{bank, Cents(100000), Cents(100000)}, Expect{cash, Cents(2500), Cents(2500)},
          Expect{salary, Cents(95000), Cents(95000)}, Expect{gifts, Money(), Money()},
          Expect{food, Cents(2500), Cents(2500)}, Expect{1, Money(), Cents(102500)},
          Expect{2, Money(), Cents(95000)}, Expect{3, Money(), Cents(2500)}}) {
        SCOPED_TRACE(e.id);
        const AccountViewModel *node = FindAccountById(tree, e.id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->OwnBalance(), e.own);
        EXPECT_EQ(node->Balance(), e.total);
    }
    EXPECT_EQ(FindAccountById(tree, gifts)->OwnBalanceFormatted(), QStringLiteral("0.00"));
}

TEST_F(BalanceTest, OwnBalanceHoldsOnlyOwnTransactionsAndDecimalsStayExact)
{
    const int depot = Account(QStringLiteral("Depot"), AccountTyp::Asset, 1, 7);
    const int fund = Account(QStringLiteral("Fund"), AccountTyp::Asset, depot, 3);
    const int cash = Account(QStringLiteral("Cash"), AccountTyp::Asset, 1);
    Book(cash, depot, 0.1);
    Book(cash, depot, 0.2);
    const AccountTree first = Tree();
    const AccountViewModel *node = FindAccountById(first, depot);
    EXPECT_EQ(node->OwnBalance(), Cents(730));
    EXPECT_EQ(node->Balance(), Cents(1030));
    EXPECT_EQ(FindAccountById(first, fund)->Balance(), Cents(300));
    EXPECT_EQ(FindAccountById(first, cash)->OwnBalance(), Cents(-30));
    // A parent sums its children's whole subtrees: Assets holds Depot with Fund (10.30) and
    // Cash (-0.30), not only their own balances (7.00).
    EXPECT_EQ(FindAccountById(first, 1)->Balance(), Cents(1000));
    // No change in between: the same figures.
    const AccountTree second = Tree();
    EXPECT_EQ(FindAccountById(second, depot)->Balance(), node->Balance());
}

TEST(AccountFlowsTest, SumsAreCheckedNotWrapped)
{
    AccountFlows flows;
    const Money big = Money::FromTicks(std::numeric_limits<std::int64_t>::max() / 2 + 1);
    flows.Add(4, 5, big);
    EXPECT_THROW(flows.Add(4, 5, big), OverflowException);
    EXPECT_THROW(flows.Add(4, 5, std::nan("")), OverflowException);
}

TEST_F(BalanceTest, ABurstOfWritesRebuildsTheSharedFiguresOnce)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    const int food = Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
    FileFigures figures(_db.get());
    EXPECT_EQ(FileFigures::For(_db.get()), &figures);
    EXPECT_TRUE(figures.Flows().NetOf(bank).IsZero());
    ASSERT_EQ(figures.ScanCount(), 1);

    // Writes that say what they changed are counted in place, announced once.
    QSignalSpy changed(&figures, &FileFigures::Changed);
    for (int i = 0; i < 10; ++i)
        Book(bank, food, 1);
    EXPECT_FALSE(figures.IsStale());
    ASSERT_TRUE(WaitUntil([&] { return changed.count() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(figures.ScanCount(), 1);
    EXPECT_EQ(figures.Flows().NetOf(food), Cents(1000));

    // Changes that do not say what changed: one scan for the burst.
    for (int i = 0; i < 10; ++i)
        _db->NotifyTransactionChanged(TableChangeType::Refreshed);
    EXPECT_TRUE(figures.IsStale());
    ASSERT_TRUE(WaitUntil([&] { return changed.count() > 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(figures.ScanCount(), 2);
    EXPECT_EQ(figures.Flows().NetOf(food), Cents(1000));
    EXPECT_EQ(figures.ScanCount(), 2);

    // Another file's writes leave these figures alone.
    QTemporaryDir otherDir;
    SQLiteDatabaseInterface other(
        SQLiteDatabaseCreator().CreateDB(otherDir.filePath(QStringLiteral("o.quorvell")), QString()));
    other.CreateAccount(QStringLiteral("X"), QString(), AccountTyp::Asset, 1, true, 0);
    other.NotifyTransactionChanged(TableChangeType::Added);
    EXPECT_FALSE(figures.IsStale());
}

TEST_F(BalanceTest, PagesWithoutSharedFiguresScanOnTheirOwn)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    const int salary = Account(QStringLiteral("Salary"), AccountTyp::Income, 2);
    Book(salary, bank, 12.34);
    EXPECT_EQ(FileFigures::For(_db.get()), nullptr);
    EXPECT_EQ(FindAccountById(Tree(), bank)->OwnBalance(), Cents(1234));
}

// Rows whose source or target account is missing (deleted behind the program's back, or an id
// that never existed) are not in the journal, so no balance counts them; once an account with
// that id appears, the journal shows them and the balances count them.
TEST_F(BalanceTest, RowsNamingAMissingAccountCountOnlyWhenTheAccountExists)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1, 100);
    const int food = Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
    const int old = Account(QStringLiteral("Old"), AccountTyp::Asset, 1);
    Book(old, bank, 200);
    Book(bank, food, 30);
    _connector->Connection().Execute(QStringLiteral("DELETE FROM Accounts WHERE AccountID = ?"), {old});
    _connector->Connection().Execute(
        QStringLiteral("INSERT INTO Transactions (Date, SourceAccountID, TargetAccountID, Text, Amount, "
                       "CreationDate) VALUES ('2024-03-02', ?, 999, 'x', 5, '2024-03-02 10:00:00')"),
        {bank});
    _db = std::make_unique<SQLiteDatabaseInterface>(_connector);

    // A page without shared figures, and the shared figures.
    EXPECT_EQ(FindAccountById(Tree(), bank)->OwnBalance(), Cents(7000));
    FileFigures figures(_db.get());
    EXPECT_EQ(figures.Flows().NetOf(bank), Cents(-3000));
    EXPECT_EQ(figures.Figures().LeftOutRows(), 2);
    EXPECT_EQ(FindAccountById(Tree(), bank)->OwnBalance(), Cents(7000));
    EXPECT_EQ(FindAccountById(Tree(), food)->OwnBalance(), Cents(3000));

    // A new account takes the free id: the rows naming it count from now on.
    ASSERT_EQ(Account(QStringLiteral("New"), AccountTyp::Asset, 1), old);
    EXPECT_EQ(figures.Flows().NetOf(bank), Cents(17000));
    EXPECT_EQ(FindAccountById(Tree(), bank)->OwnBalance(), Cents(27000));
    EXPECT_EQ(FindAccountById(Tree(), old)->OwnBalance(), Cents(-20000));
    EXPECT_EQ(figures.Figures().LeftOutRows(), 1);
}

// Before this file's first journal change its figures are at serial 0, below the serial of any
// other file's change: only the file check keeps another file's event out.
TEST_F(BalanceTest, SharedFiguresIgnoreAnotherFilesJournalChanges)
{
    Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    FileFigures figures(_db.get());
    figures.Flows();
    ASSERT_EQ(_db->JournalSerial(), 0u);
    ASSERT_EQ(figures.ScanCount(), 1);
    QSignalSpy changed(&figures, &FileFigures::Changed);

    QTemporaryDir otherDir;
    SQLiteDatabaseInterface other(
        SQLiteDatabaseCreator().CreateDB(otherDir.filePath(QStringLiteral("o.quorvell")), QString()));
    const int otherBank =
        other.CreateAccount(QStringLiteral("Bank"), QString(), AccountTyp::Asset, 1, true, 0);
    const int otherCash =
        other.CreateAccount(QStringLiteral("Cash"), QString(), AccountTyp::Asset, 1, true, 0);
    other.CreateTransaction(QStringLiteral("2024-03-01"), otherBank, otherCash, QStringLiteral("x"), {}, 1);
    EXPECT_FALSE(figures.IsStale());
    QCoreApplication::processEvents();
    figures.Flows();
    EXPECT_EQ(figures.ScanCount(), 1);
    EXPECT_EQ(changed.count(), 0);
}
