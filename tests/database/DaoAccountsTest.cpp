/*
 * Tests the account side of the data layer: creating, updating, deleting, sorting and moving
 * accounts, and their usage totals. The tests count on a fresh file with four fixed accounts:
 * Assets 1, Income 2, Expenses 3 and the root 0, so the first added account gets ID 4. Changes go
 * through Db(), while Scalar and Raw look at or alter the tables with SQL, past the checks and
 * caches under test. ThrownKey gives the key of the refusal, and an EventLog collects the changes
 * announced after it was created.
 */
#include "DaoTestSupport.h"
#include "core/PlatformExceptions.h"

namespace {

// Keeps the order of the rows, so one comparison checks both the paths and the sorting.
QStringList PathNames(const DataTable &accounts)
{
    QStringList names;
    for (const DataRow &row : accounts.Rows())
        names << row.GetText(QStringLiteral("PathName"));
    return names;
}

} // namespace

TEST_F(DaoTest, FreshFileHasTheFixedAccountsInOrder)
{
    const DataTable all = Db().GetAllAccounts();
    EXPECT_EQ(all.ColumnNames(),
              QStringList({"AccountID", "AccountName", "Description", "AccountType", "ParentAccountID",
                           "IsBookable", "StartBalance", "CreationDate", "LastChangeDate", "SortOrder",
                           "Abbreviation", "IconName", "OAccountName", "Path", "PathName"}));
    // The root comes last and has an empty path name, which is why the lists in the tests below
    // end with "" or cut out a part with mid().
    EXPECT_EQ(PathNames(all), QStringList({"Assets", "Income", "Expenses", ""}));
    EXPECT_TRUE(all.IsNull(0, QStringLiteral("Path")));
    EXPECT_EQ(all.Value(0, QStringLiteral("OAccountName")).toString(),
              QStringLiteral("Root_Of_All_Accounts"));
    EXPECT_EQ(all.Value(3, QStringLiteral("AccountID")).toLongLong(), 0);
    // Assets has a null Path, the root an empty one. toString() gives an empty string for both, so
    // IsNull is needed to tell them apart.
    EXPECT_FALSE(all.IsNull(3, QStringLiteral("Path")));
    EXPECT_EQ(all.Value(3, QStringLiteral("Path")).toString(), QString());
}

TEST_F(DaoTest, CreateAccountTakesTheSmallestFreeIdAndBuildsPaths)
{
    // Created before the first account, so the events below can be counted from the start.
    EventLog log;
    // The spaces around name and description are trimmed before storing, as the SQL check below
    // shows.
    const int bank = Db().CreateAccount(QStringLiteral("  Bank  "), QStringLiteral(" main "),
                                        AccountTyp::Asset, 1, true, 10);
    EXPECT_EQ(bank, 4);
    const int savings = Account(QStringLiteral("Savings"), AccountTyp::Asset, bank);
    const int cash = Account(QStringLiteral("Cash"), AccountTyp::Asset, 1);
    EXPECT_EQ(savings, 5);
    const DataTable row =
        Db().GetAccounts(savings, {}, {}, {}, AccountTyp::Invalid, {}, QLatin1Char(' '), false);
    ASSERT_EQ(row.RowCount(), 1);
    // PathName ends with the account's own name, Path stops at its parent, and OAccountName is the
    // name of that parent.
    EXPECT_EQ(row.Value(0, QStringLiteral("PathName")).toString(), QStringLiteral("Assets.Bank.Savings"));
    EXPECT_EQ(row.Value(0, QStringLiteral("Path")).toString(), QStringLiteral("Assets.Bank"));
    EXPECT_EQ(row.Value(0, QStringLiteral("OAccountName")).toString(), QStringLiteral("Bank"));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT AccountName || '|' || Description FROM Accounts WHERE AccountID = 4"))
            .toString(),
        QStringLiteral("Bank|main"));

    Db().DeleteAccount(savings);
    // Cash already holds ID 6, yet the freed 5 is given out again: the smallest gap counts, not
    // the highest ID plus one.
    EXPECT_EQ(Account(QStringLiteral("Again"), AccountTyp::Asset, bank), savings);
    // Three accounts created, one deleted, one created again; the deletion is therefore at index
    // 3.
    ASSERT_EQ(log.Events.size(), 5u);
    EXPECT_EQ(log.Events[3].ChangeType(), TableChangeType::Deleted);
    // A deletion has no new record to point to.
    EXPECT_FALSE(log.Events[3].NewRecordId().has_value());
    Q_UNUSED(cash);
}

TEST_F(DaoTest, AccountTreeDepthAndParentChecks)
{
    // Assets counts as the first level, so L2 to L5 fill the five allowed and L6 would be the
    // sixth, the number given in the refusal.
    int parent = 1;
    for (const char *name : {"L2", "L3", "L4", "L5"}) // five names in the deepest path
        parent = Account(QString::fromLatin1(name), AccountTyp::Asset, parent, false);
    QVariantList parameters;
    EXPECT_EQ(ThrownKey([&] { Account(QStringLiteral("L6"), AccountTyp::Asset, parent); }, &parameters),
              QStringLiteral("Error_AccountMaxDepthExceeded"));
    EXPECT_EQ(parameters.value(0).toInt(), 6);
    // A parent that does not exist is refused with the same key as a loop in the tree.
    EXPECT_EQ(ThrownKey([&] { Account(QStringLiteral("Orphan"), AccountTyp::Asset, 999); }),
              QStringLiteral("Error_AccountCircularReference"));
    // The name is trimmed first, so blanks alone count as missing.
    EXPECT_EQ(ThrownKey([&] { Account(QStringLiteral("   "), AccountTyp::Asset, 1); }, &parameters),
              QStringLiteral("ValidationFieldRequiredError"));
    EXPECT_EQ(parameters.value(0).toString(), QStringLiteral("Name"));
    // The dot separates the names in a path, so "a.b" would read like two levels.
    EXPECT_EQ(ThrownKey([&] { Account(QStringLiteral("a.b"), AccountTyp::Asset, 1); }),
              QStringLiteral("AccountDotNotAllowedError"));
    // Four fixed accounts and L2 to L5: none of the refused calls left a row behind.
    EXPECT_EQ(Db().GetAllAccounts().RowCount(), 8);
}

TEST_F(DaoTest, OpeningBalanceOnlyForPostableAssetAccounts)
{
    // Amounts are rounded to cents, halves away from zero: -2.345 becomes -2.35. The double
    // nearest to 1.005 lies just below it, so plain binary rounding would give 1.00 instead of
    // 1.01. NaN is stored as 0, and accounts that may have no opening balance store NULL, here an
    // invalid QVariant.
    const struct
    {
        AccountTyp type;
        bool postable;
        double amount;
        QVariant expected;
    } cases[] = {
        {AccountTyp::Asset, true, 12.5, 12.5},     {AccountTyp::Asset, true, std::nan(""), 0.0},
        {AccountTyp::Asset, true, 1.005, 1.01},    {AccountTyp::Asset, true, -2.345, -2.35},
        {AccountTyp::Asset, false, 5, QVariant()}, {AccountTyp::Income, true, 5, QVariant()},
    };
    int n = 0;
    for (const auto &c : cases) {
        // The number of the type is also the ID of its fixed top account, so parent and child have
        // the same type.
        const int parent = static_cast<int>(c.type);
        const int id =
            Db().CreateAccount(QStringLiteral("A%1").arg(n++), {}, c.type, parent, c.postable, c.amount);
        const QVariant stored =
            Scalar(QStringLiteral("SELECT StartBalance FROM Accounts WHERE AccountID = ?"), {id});
        // n has already been raised, so a failure in the first row is reported as 1.
        EXPECT_EQ(stored.isValid(), c.expected.isValid()) << n;
        if (c.expected.isValid()) {
            EXPECT_DOUBLE_EQ(stored.toDouble(), c.expected.toDouble()) << n;
        }
    }
}

TEST_F(DaoTest, AccountOrderIsATreeWalk)
{
    // Siblings with a sort order come first, by it; the others in culture order of their
    // paths; children follow their parent even when a sibling of the parent sorts before it.
    const int b = Account(QStringLiteral("B"), AccountTyp::Asset, 1, false);
    const int a = Account(QStringLiteral("A"), AccountTyp::Asset, 1, false);
    const int ax = Account(QStringLiteral("X"), AccountTyp::Asset, a);
    Account(QStringLiteral("zeta"), AccountTyp::Asset, 1);
    Account(QStringLiteral("Eta"), AccountTyp::Asset, 1);
    Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
    // The sort orders go against the alphabet, so that sorting by name alone would fail.
    Db().UpdateAccountSortOrder(a, 2);
    Db().UpdateAccountSortOrder(b, 1);
    Q_UNUSED(ax);
    // X follows A directly, before Eta, although Eta is a sibling of its parent; Eta and zeta have
    // no sort order and come after B and A.
    EXPECT_EQ(PathNames(Db().GetAllAccounts()),
              QStringList({"Assets", "Assets.B", "Assets.A", "Assets.A.X", "Assets.Eta", "Assets.zeta",
                           "Income", "Expenses", "Expenses.Food", ""}));
}

TEST_F(DaoTest, DeleteAccountMapsRefusals)
{
    // Each account but Spare3 is in use in its own way: Bank and Food as the two sides of a
    // transaction, Spare in a template, Spare2 in an import profile.
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    const int food = Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
    const int spare = Account(QStringLiteral("Spare"), AccountTyp::Asset, 1);
    const int spare2 = Account(QStringLiteral("Spare2"), AccountTyp::Asset, 1);
    const int spare3 = Account(QStringLiteral("Spare3"), AccountTyp::Asset, 1);
    Db().CreateTransaction(QStringLiteral("2024-01-02"), bank, food, QStringLiteral("Lunch"), {}, 5, {});
    Db().CreateTemplate(QStringLiteral("T"), spare, -1, {}, 0, false);
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("P");
    profile.AccountId = spare2;
    Db().SaveImportProfile(profile);

    // Foreign keys are not enforced by the connection; the refusal must come from the check.
    for (int id : {bank, food, spare, spare2}) {
        EventLog log;
        QVariantList parameters;
        EXPECT_EQ(ThrownKey([&] { Db().DeleteAccount(id); }, &parameters),
                  QStringLiteral("Error_AccountInUse"))
            << id;
        EXPECT_EQ(parameters.value(0).toInt(), id);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE AccountID = ?"), {id}).toInt(),
                  1);
        // A refused deletion must not be announced, or listeners would react to a change that
        // never took place.
        EXPECT_TRUE(log.Events.empty());
    }
    // Income is one of the fixed top accounts, which are refused with a key of their own even when
    // unused.
    EXPECT_EQ(ThrownKey([&] { Db().DeleteAccount(2); }), QStringLiteral("Error_CannotDeleteRootAccount"));
    Db().ChangeWriteProtection(true);
    EXPECT_EQ(ThrownKey([&] { Db().DeleteAccount(spare3); }), QStringLiteral("Error_WriteProtected"));
    Db().ChangeWriteProtection(false);
    // The same call succeeds once the protection is lifted, so nothing else stood in its way
    // before.
    Db().DeleteAccount(spare3);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE AccountID = ?"), {spare3}).toInt(),
              0);
}

TEST_F(DaoTest, UpdateAccountChecksTheTreeAndDropsTheCaches)
{
    // Two branches below Assets: Top, Mid, Low and Other, O2, O3.
    const int top = Account(QStringLiteral("Top"), AccountTyp::Asset, 1, false);
    const int mid = Account(QStringLiteral("Mid"), AccountTyp::Asset, top, false);
    const int low = Account(QStringLiteral("Low"), AccountTyp::Asset, mid, false);
    const int other = Account(QStringLiteral("Other"), AccountTyp::Asset, 1, false);
    const int o2 = Account(QStringLiteral("O2"), AccountTyp::Asset, other, false);
    const int o3 = Account(QStringLiteral("O3"), AccountTyp::Asset, o2, false);
    // Low lies below Top, so making it the parent of Top would close a loop.
    EXPECT_EQ(ThrownKey([&] {
                  Db().UpdateAccount(top, QStringLiteral("Top"), {}, AccountTyp::Asset, low, false, 0);
              }),
              QStringLiteral("Error_AccountCircularReference"));
    QVariantList parameters;
    // Under Assets.Other.O2.O3 the account Top itself would be fifth and still allowed, but Mid
    // below it would be sixth. The check has to count the subtree that moves along, not just the
    // account.
    EXPECT_EQ(
        ThrownKey(
            [&] { Db().UpdateAccount(top, QStringLiteral("Top"), {}, AccountTyp::Asset, o3, false, 0); },
            &parameters),
        QStringLiteral("Error_AccountMaxDepthExceeded"));
    EXPECT_EQ(parameters.value(0).toInt(), 6);

    // Fills the cache with the old tree. Without this read the later one would be right even if
    // the update dropped nothing.
    ASSERT_EQ(Db().GetAllAccounts().RowCount(), 10);
    EventLog log;
    // Renames Low, moves it from Mid to Top and makes it postable in one call; the NaN balance is
    // stored as 0, as when creating an account.
    Db().UpdateAccount(low, QStringLiteral(" Lower "), QStringLiteral("d"), AccountTyp::Asset, top, true,
                       std::nan(""));
    ASSERT_EQ(log.Events.size(), 1u);
    EXPECT_EQ(log.Events[0].ChangeType(), TableChangeType::Updated);
    EXPECT_EQ(log.Events[0].NewRecordId(), low);
    const DataTable all = Db().GetAllAccounts();
    EXPECT_TRUE(PathNames(all).contains(QStringLiteral("Assets.Top.Lower")));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT StartBalance FROM Accounts WHERE AccountID = ?"), {low}).toDouble(),
        0.0);
    EXPECT_FALSE(
        Scalar(QStringLiteral("SELECT LastChangeDate FROM Accounts WHERE AccountID = ?"), {low}).isNull());
}

TEST_F(DaoTest, SortOrderWriteDropsTheCaches)
{
    const int a = Account(QStringLiteral("A"), AccountTyp::Asset, 1);
    // Reads once to fill the cache while the sort order is still null. Row 0 is Assets, row 1 its
    // only child.
    ASSERT_TRUE(Db().GetAllAccounts().IsNull(1, QStringLiteral("SortOrder")));
    Db().UpdateAccountSortOrder(a, 7);
    EXPECT_EQ(Db().GetAllAccounts().Value(1, QStringLiteral("SortOrder")).toInt(), 7);
}

TEST_F(DaoTest, MoveAccountNumbersTheGroupThenSwaps)
{
    // Without sort orders the siblings are shown by name: Bank, Card, Cash. Card is in the middle
    // and can move both ways.
    const int cash = Account(QStringLiteral("Cash"), AccountTyp::Asset, 1);
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    const int card = Account(QStringLiteral("Card"), AccountTyp::Asset, 1);
    const int alone = Account(QStringLiteral("Alone"), AccountTyp::Asset, card);
    // An only child has no neighbour to change places with, in either direction.
    EXPECT_FALSE(Db().CanMoveAccount(alone, -1));
    EXPECT_FALSE(Db().CanMoveAccount(alone, 1));
    EXPECT_FALSE(Db().MoveAccount(0, 1));
    EXPECT_TRUE(Db().CanMoveAccount(card, 1));

    EventLog log;
    // The group is first numbered as shown, Bank 1, Card 2, Cash 3; then Card and its lower
    // neighbour swap, which gives Cash 2 and Card 3.
    EXPECT_TRUE(Db().MoveAccount(card, 1));
    auto order = [&](int id) {
        return Scalar(QStringLiteral("SELECT SortOrder FROM Accounts WHERE AccountID = ?"), {id}).toInt();
    };
    EXPECT_EQ(order(bank), 1);
    EXPECT_EQ(order(cash), 2);
    EXPECT_EQ(order(card), 3);
    // Numbering and swap touch several rows but are announced as one change.
    ASSERT_EQ(log.Events.size(), 1u);
    EXPECT_EQ(log.Events[0].ChangeType(), TableChangeType::Reordered);
    EXPECT_FALSE(Db().CanMoveAccount(card, 1));
    EXPECT_FALSE(Db().MoveAccount(card, 1));
    EXPECT_FALSE(Db().MoveAccount(bank, -1));
    // The refused moves at both ends announced nothing.
    EXPECT_EQ(log.Events.size(), 1u);
    // Alone still follows Card; a move takes the whole subtree along in the list.
    EXPECT_EQ(PathNames(Db().GetAllAccounts()).mid(1, 4),
              QStringList({"Assets.Bank", "Assets.Cash", "Assets.Card", "Assets.Card.Alone"}));
}

TEST_F(DaoTest, MoveAccountSeparatesSharedSortOrders)
{
    // Two siblings with the same sort order, as after moving an account to another parent.
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    const int cash = Account(QStringLiteral("Cash"), AccountTyp::Asset, 1);
    Db().UpdateAccountSortOrder(bank, 1);
    Db().UpdateAccountSortOrder(cash, 1);
    // With equal sort orders the name decides.
    ASSERT_EQ(PathNames(Db().GetAllAccounts()).mid(1, 2), QStringList({"Assets.Bank", "Assets.Cash"}));

    // Swapping 1 with 1 would change nothing, so the two need distinct numbers before they can
    // change places.
    EXPECT_TRUE(Db().MoveAccount(bank, 1));
    EXPECT_EQ(PathNames(Db().GetAllAccounts()).mid(1, 2), QStringList({"Assets.Cash", "Assets.Bank"}));
    EXPECT_TRUE(Db().MoveAccount(bank, -1));
    EXPECT_EQ(PathNames(Db().GetAllAccounts()).mid(1, 2), QStringList({"Assets.Bank", "Assets.Cash"}));
}

TEST_F(DaoTest, MoveAccountFollowsTheShownOrder)
{
    // The list shows "apple" before "Zebra" (culture order), the byte order is the other way round.
    const int zebra = Account(QStringLiteral("Zebra"), AccountTyp::Asset, 1);
    const int apple = Account(QStringLiteral("apple"), AccountTyp::Asset, 1);
    ASSERT_EQ(PathNames(Db().GetAllAccounts()).mid(1, 2), QStringList({"Assets.apple", "Assets.Zebra"}));
    // By bytes "Z" comes before "a", which would make apple the last entry and turn these three
    // answers around.
    EXPECT_FALSE(Db().CanMoveAccount(apple, -1));
    EXPECT_TRUE(Db().CanMoveAccount(apple, 1));
    EXPECT_FALSE(Db().CanMoveAccount(zebra, 1));

    // Afterwards the stored sort orders decide, and the culture order of the names no longer
    // matters.
    EXPECT_TRUE(Db().MoveAccount(apple, 1));
    EXPECT_EQ(PathNames(Db().GetAllAccounts()).mid(1, 2), QStringList({"Assets.Zebra", "Assets.apple"}));
}

TEST_F(DaoTest, MoveAccountKeepsSortedSiblingsBeforeUnsortedOnes)
{
    // Shown order: Z (sort order 1), then A and B without one, by name.
    const int z = Account(QStringLiteral("Z"), AccountTyp::Asset, 1);
    Account(QStringLiteral("A"), AccountTyp::Asset, 1);
    const int b = Account(QStringLiteral("B"), AccountTyp::Asset, 1);
    Db().UpdateAccountSortOrder(z, 1);
    ASSERT_EQ(PathNames(Db().GetAllAccounts()).mid(1, 3), QStringList({"Assets.Z", "Assets.A", "Assets.B"}));
    // Z is last by name but first in the list because it has a sort order, so it cannot move up.
    EXPECT_FALSE(Db().CanMoveAccount(z, -1));
    EXPECT_FALSE(Db().CanMoveAccount(b, 1));

    // The whole group is numbered, Z 1, A 2, B 3, before B and A swap. Giving a sort order to B
    // alone would put it among the sorted ones and leave A behind without one.
    EXPECT_TRUE(Db().MoveAccount(b, -1));
    EXPECT_EQ(PathNames(Db().GetAllAccounts()).mid(1, 3), QStringList({"Assets.Z", "Assets.B", "Assets.A"}));
}

TEST_F(DaoTest, FailedMoveLeavesTheOrderUntouched)
{
    const int cash = Account(QStringLiteral("Cash"), AccountTyp::Asset, 1);
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    Q_UNUSED(bank);
    // Refuse the swap's second update, after the numbering and the first update ran.
    Raw(QStringLiteral(
            "CREATE TEMP TRIGGER refuse_swap BEFORE UPDATE OF SortOrder ON main.Accounts "
            "WHEN NEW.AccountID = %1 AND NEW.SortOrder = 1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
            .arg(cash));
    // IDs above 3 leave out the fixed accounts; Bank and Cash both start without a sort order.
    ASSERT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE SortOrder IS NULL AND AccountID > 3")), 2);
    QString message;
    // The numbering sets Bank to 1 and Cash to 2, which the trigger lets pass; it refuses only
    // when the swap gives Cash the 1.
    EXPECT_EQ(ThrownKey([&] { Db().MoveAccount(cash, -1); }, nullptr, &message),
              QStringLiteral("DatabaseSqlExecutionError"))
        << message.toStdString();
    // Both are null again, so the numbering was undone together with the swap and not kept as half
    // a move.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE SortOrder IS NULL AND AccountID > 3")), 2);
}

TEST_F(DaoTest, AccountUsageFromOnePass)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1, true, 100);
    const int food = Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
    const int salary = Account(QStringLiteral("Salary"), AccountTyp::Income, 2);
    const int unused = Account(QStringLiteral("Unused"), AccountTyp::Asset, 1, true, 0);
    Db().CreateTransaction(QStringLiteral("2024-01-02"), bank, food, QStringLiteral("Lunch"), {}, 12.34, {});
    Db().CreateTransaction(QStringLiteral("2024-01-03"), salary, bank, QStringLiteral("Pay"), {}, 1000.01,
                           {});
    // The totals gathered in one pass must agree with the separate query for each account
    // returned.
    for (const AccountUsage &usage : Db().GetAccountUsage()) {
        EXPECT_EQ(usage.HasTransactions(), Db().HasTransactionsForAccount(static_cast<int>(usage.AccountID)))
            << usage.AccountID;
        if (usage.AccountID == bank) {
            // 100 - 12.34 + 1000.01 = 1087.67, held as a whole number of ten-thousandths:
            // 10876700. The source account pays and the target account receives.
            EXPECT_EQ(usage.ClosingBalance(), 1087'6700);
        }
        if (usage.AccountID == unused) {
            EXPECT_FALSE(usage.HasTransactions());
        }
    }
}

TEST_F(DaoTest, AccountUsageRefusesSumsBeyondTheMoneyRange)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    const int food = Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
    // Each amount fits; their sum does not (a wrapped sum would turn negative).
    for (int i = 0; i < 2; ++i)
        Raw(QStringLiteral(
                "INSERT INTO Transactions (TransactionID, Date, SourceAccountID, TargetAccountID, "
                "Text, Amount, CreationDate) VALUES (?, '2024-01-01', ?, ?, 'x', ?, '2024-01-01')"),
            {i + 1, bank, food, 6.0e14});
    // In ten-thousandths each amount is 6.0e18, below the 64-bit limit of about 9.22e18, while the
    // two together are 1.2e19.
    EXPECT_THROW(Db().GetAccountUsage(), OverflowException);
}

TEST_F(DaoTest, UpdateRefusesAParentOfAnotherTypeLikeTheInsert)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    const int food = Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
    QString insertMessage, updateMessage;
    // An expense account below an asset account: the refusal comes from the database itself, hence
    // the general SQL key, and the cause is found only in the message.
    EXPECT_EQ(
        ThrownKey([&] { Account(QStringLiteral("X"), AccountTyp::Expense, bank); }, nullptr, &insertMessage),
        QStringLiteral("DatabaseSqlExecutionError"));
    EXPECT_EQ(ThrownKey(
                  [&] {
                      Db().UpdateAccount(food, QStringLiteral("Food"), QString(), AccountTyp::Expense, bank,
                                         true, 0);
                  },
                  nullptr, &updateMessage),
              QStringLiteral("DatabaseSqlExecutionError"));
    EXPECT_TRUE(insertMessage.contains(QStringLiteral("AccountType of ParentAccountID does not match.")));
    EXPECT_TRUE(updateMessage.contains(QStringLiteral("AccountType of ParentAccountID does not match.")));
    // Food is still below Expenses, so the refused update changed nothing.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ParentAccountID FROM Accounts WHERE AccountID = ?"), {food}), 3);
}
