/*
 * Runs transactions through the data-access object: creating, updating, deleting, listing,
 * filtering and the lookups that find already imported lines. JournalTest seeds four bookings that
 * the listing and filter tests rely on, while tests on the plain fixture start with an empty
 * journal. A JournalFilter is applied along two paths, by GetTransactionRows and by
 * ApplyRecordFilter on a table already read, and both must pick the same rows. Raw SQL plants ids,
 * dates and accounts that the object would not write itself. EventLog and ThrownKey show what
 * callers are told.
 */
#include <cmath>

#include "DaoTestSupport.h"

namespace {

// Passed to GetTransactions as an amount bound, this means that there is no bound.
const double NaN = std::nan("");

// A small journal: accounts Bank, Cash (asset), Salary (income), Food and Food.Lunch (expense).
class JournalTest : public DaoTest
{
protected:
    void SetUp() override
    {
        // Must come first: it opens the data file that Account and CreateTransaction write to.
        DaoTest::SetUp();
        bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
        cash = Account(QStringLiteral("Cash"), AccountTyp::Asset, 1);
        salary = Account(QStringLiteral("Salary"), AccountTyp::Income, 2);
        food = Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
        // Lunch hangs below Food, which gives the filters a sub-account path, Expenses.Food.Lunch,
        // to tell from Expenses.Food.
        lunch = Account(QStringLiteral("Lunch"), AccountTyp::Expense, food);
        // Ids start at 0 in an empty journal, so t0 to t3 become 0 to 3 and 0 is a valid
        // transaction id.
        t0 = Db().CreateTransaction(QStringLiteral("2024-01-10"), salary, bank, QStringLiteral("Pay January"),
                                    QStringLiteral("V-1"), 2000, {});
        t1 = Db().CreateTransaction(QStringLiteral("2024-02-01"), bank, food, QStringLiteral("Groceries"), {},
                                    55.5, {});
        t2 = Db().CreateTransaction(QStringLiteral("2024-02-15"), cash, lunch, QStringLiteral("Lunch pay"),
                                    {}, 9.9, {});
        t3 = Db().CreateTransaction(QStringLiteral("2024-03-01"), bank, cash, QStringLiteral("Withdrawal"),
                                    QStringLiteral("V-2"), 100, {});
    }

    QList<int> Ids(const JournalFilter &filter)
    {
        QList<int> ids;
        const TransactionTable rows = Db().GetTransactionRows(filter);
        for (const TransactionRow &row : rows.Rows())
            ids << row.TransactionID;
        // Rows arrive in journal order. Sorting lets the tests compare which rows were found,
        // apart from their order.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    int bank = 0, cash = 0, salary = 0, food = 0, lunch = 0;
    int t0 = 0, t1 = 0, t2 = 0, t3 = 0;
};

} // namespace

TEST_F(JournalTest, JournalColumnsOrderAndPaths)
{
    // Same date, later creation first; a transaction whose account is gone is not listed.
    Raw(QStringLiteral(
            "INSERT INTO Transactions (TransactionID, Date, SourceAccountID, TargetAccountID, Text, Amount, "
            "CreationDate) VALUES (50, '2024-03-01', ?, ?, 'later', 1, '2099-01-01 00:00:00')"),
        {bank, cash});
    // This row has the latest date of all, so it would lead the list if its missing target account
    // did not drop it.
    Raw(QStringLiteral(
            "INSERT INTO Transactions (TransactionID, Date, SourceAccountID, TargetAccountID, Text, Amount, "
            "CreationDate) VALUES (51, '2024-04-01', ?, 999, 'lost', 1, '2024-01-01 00:00:00')"),
        {bank});
    const DataTable table = Db().GetAllTransactions();
    EXPECT_EQ(table.TableName(), QStringLiteral("Transactions"));
    EXPECT_EQ(
        table.ColumnNames(),
        QStringList({"TransactionID", "Date", "SourceAccountPath", "TargetAccountPath", "Text", "Amount",
                     "CreationDate", "SourceAccountID", "TargetAccountID", "ChangeDate", "VoucherID"}));
    QList<qint64> ids;
    for (const DataRow &row : table.Rows())
        ids << row.GetInt(QStringLiteral("TransactionID"));
    // Newest date first. Rows 50 and t3 share 2024-03-01, and the planted creation time in 2099
    // puts 50 ahead whenever the test runs.
    EXPECT_EQ(ids, QList<qint64>({50, t3, t2, t1, t0}));
    // Row 2 is t2, booked from Cash to Lunch; its target path runs from the root group through
    // Food.
    const DataRow &lunchRow = table.Row(2);
    EXPECT_EQ(lunchRow.GetText(QStringLiteral("SourceAccountPath")), QStringLiteral("Assets.Cash"));
    EXPECT_EQ(lunchRow.GetText(QStringLiteral("TargetAccountPath")), QStringLiteral("Expenses.Food.Lunch"));
    EXPECT_DOUBLE_EQ(lunchRow.GetDouble(QStringLiteral("Amount")), 9.9);
    EXPECT_TRUE(lunchRow.IsNull(QStringLiteral("VoucherID")));
    EXPECT_TRUE(lunchRow.IsNull(QStringLiteral("ChangeDate")));
    EXPECT_EQ(table.Row(1).GetText(QStringLiteral("VoucherID")), QStringLiteral("V-2"));
    // Nineteen characters are the length of "2099-01-01 00:00:00". The comparison with the raw
    // column shows that the text is handed on unchanged.
    EXPECT_EQ(lunchRow.GetText(QStringLiteral("CreationDate")).size(), 19);
    EXPECT_EQ(lunchRow.GetText(QStringLiteral("CreationDate")),
              Scalar(QStringLiteral("SELECT CreationDate FROM Transactions WHERE TransactionID = ?"), {t2})
                  .toString());

    // Renaming an account through the object shows in the paths at once.
    Db().UpdateAccount(cash, QStringLiteral("Wallet"), {}, AccountTyp::Asset, 1, true, 0);
    // Row 0 is transaction 50, whose target is the renamed account. A path kept from the read
    // above would still end in Cash.
    EXPECT_EQ(Db().GetAllTransactions().Row(0).GetText(QStringLiteral("TargetAccountPath")),
              QStringLiteral("Assets.Wallet"));
}

TEST_F(JournalTest, EveryFilterCriterion)
{
    // Builds a filter inside an expression, so a case sets just the criteria it tests and leaves
    // the rest at their defaults.
    auto f = [](auto set) {
        JournalFilter filter;
        set(filter);
        return filter;
    };
    const struct
    {
        const char *name;
        JournalFilter filter;
        // Ids in ascending order, as both comparisons sort what they found.
        QList<int> expected;
    } cases[] = {
        {"none", JournalFilter(), {t0, t1, t2, t3}},
        {"dateMin", f([](JournalFilter &x) { x.DateMin = QDate(2024, 2, 15); }), {t2, t3}},
        {"dateMax", f([](JournalFilter &x) { x.DateMax = QDate(2024, 2, 1); }), {t0, t1}},
        {"date range",
         f([](JournalFilter &x) {
             // Both ends are inclusive: t1 lies on the first day and t2 on the last.
             x.DateMin = QDate(2024, 2, 1);
             x.DateMax = QDate(2024, 2, 15);
         }),
         {t1, t2}},
        {"source contains",
         f([](JournalFilter &x) { x.SourceAccountName = QStringLiteral("assets.b"); }),
         {t1, t3}},
        {"target with sub-accounts",
         f([](JournalFilter &x) { x.TargetAccountName = QStringLiteral("Expenses.Food"); }),
         {t1, t2}},
        {"target whole word",
         f([](JournalFilter &x) {
             // Blanks around the name and its case are ignored, but the whole path must match.
             // That leaves out t2, whose target Expenses.Food.Lunch merely contains the name.
             x.TargetAccountName = QStringLiteral(" expenses.food ");
             x.WholeWordMatch = true;
         }),
         {t1}},
        {"text", f([](JournalFilter &x) { x.Text = QStringLiteral("PAY"); }), {t0, t2}},
        {"text whole word",
         f([](JournalFilter &x) {
             // The stored text is "Lunch pay", so the whole-word form ignores case too.
             x.Text = QStringLiteral("lunch pay");
             x.WholeWordMatch = true;
         }),
         {t2}},
        {"voucher", f([](JournalFilter &x) { x.VoucherId = QStringLiteral("v-"); }), {t0, t3}},
        {"amount min", f([](JournalFilter &x) { x.AmountMin = 55.5; }), {t0, t1, t3}},
        {"amount max", f([](JournalFilter &x) { x.AmountMax = 55.5; }), {t1, t2}},
        // Bounds are exact: 55.50 lies below 55.504 and above 55.496.
        {"amount min above", f([](JournalFilter &x) { x.AmountMin = 55.504; }), {t0, t3}},
        {"amount max below", f([](JournalFilter &x) { x.AmountMax = 55.496; }), {t2}},
        {"expense", f([](JournalFilter &x) { x.Type = RecordType::Expense; }), {t1, t2}},
        {"income", f([](JournalFilter &x) { x.Type = RecordType::Income; }), {t0}},
        {"neutral", f([](JournalFilter &x) { x.Type = RecordType::Neutral; }), {t3}},
        {"and",
         f([](JournalFilter &x) {
             // "pay" alone finds t0 and t2, and the expense type finds t1 and t2. Both together
             // leave t2.
             x.Text = QStringLiteral("pay");
             x.Type = RecordType::Expense;
         }),
         {t2}},
        {"or",
         f([](JournalFilter &x) {
             x.Text = QStringLiteral("pay");
             x.Type = RecordType::Expense;
             // The same two criteria now give the union. t3 meets neither and stays out, so unset
             // criteria must not count as met, or every row would pass.
             x.UseOrLogic = true;
         }),
         {t0, t1, t2}},
        {"blank texts are open",
         f([](JournalFilter &x) {
             // Taken literally, two blanks occur in none of the texts and the result would be
             // empty. Trimmed to nothing, the criterion counts as unset.
             x.Text = QStringLiteral("  ");
             x.VoucherId = QStringLiteral(" ");
         }),
         {t0, t1, t2, t3}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Ids(c.filter), c.expected) << c.name;
        // The generic-table form filters the same way.
        DataTable table = Db().GetAllTransactions();
        // The filter removes rows from the table it is given, so each case needs a table read
        // afresh.
        SQLiteDatabaseInterface::ApplyRecordFilter(table, c.filter);
        QList<int> ids;
        for (const DataRow &row : table.Rows())
            ids << static_cast<int>(row.GetInt(QStringLiteral("TransactionID")));
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.expected) << c.name << " (table)";
    }
    // Invalid dates, empty texts and NaN all leave their criteria open. "pay" or expense gives t0,
    // t1 and t2, so three rows show that the first flag selects the OR logic.
    const DataTable viaArguments = Db().GetTransactions(QDate(), QDate(), {}, {}, QStringLiteral("pay"), {},
                                                        NaN, NaN, RecordType::Expense, true, false);
    EXPECT_EQ(viaArguments.RowCount(), 3);
}

TEST_F(JournalTest, AmountBoundsCompareInTicks)
{
    // A bound with binary noise (0.1 + 0.2 is 0.30000000000000004) still equals the stored 0.30.
    Raw(QStringLiteral("UPDATE Transactions SET Amount = 0.3 WHERE TransactionID = ?"), {t2});
    JournalFilter filter;
    filter.AmountMin = 0.1 + 0.2;
    filter.AmountMax = 0.3;
    // As doubles the lower bound is a hair above 0.3, so a plain comparison would lose t2. The
    // unit is still finer than a cent, since 55.504 and 55.50 are told apart in the filter cases.
    EXPECT_EQ(Ids(filter), QList<int>({t2}));
    DataTable table = Db().GetAllTransactions();
    SQLiteDatabaseInterface::ApplyRecordFilter(table, filter);
    EXPECT_EQ(table.RowCount(), 1);
    filter.AmountMax = 1e300; // beyond any amount: open
    // The lower bound still applies, and all four amounts meet it, the smallest being 0.3.
    EXPECT_EQ(Ids(filter), QList<int>({t0, t1, t2, t3}));
}

TEST_F(JournalTest, IdsBeyondThirtyTwoBitsAreRefusedNotWrapped)
{
    // 2^32 + t1 would read back as t1 and let an edit hit the wrong row.
    Raw(QStringLiteral("UPDATE Transactions SET TransactionID = ? WHERE TransactionID = ?"),
        {qint64(1) << 32 | t1, t1});
    // With t1 = 1 the planted id is 4294967297, and its low 32 bits are 1. Reading must throw
    // instead of cutting the id down to that.
    EXPECT_ANY_THROW(Db().GetTransactionRows());
    EXPECT_ANY_THROW(
        Db().CreateTransaction(QStringLiteral("2024-05-01"), bank, food, QStringLiteral("next"), {}, 1, {}));
    // The insert would follow the highest id and so also lie beyond an int. Four rows left means
    // that the failed call kept nothing.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), 4) << "rolled back";
}

TEST_F(JournalTest, UnreadableDateStaysWhateverTheCriteria)
{
    // February has no 30th, so this text has the right form but is not a date.
    Raw(QStringLiteral("UPDATE Transactions SET Date = '2024-02-30' WHERE TransactionID = ?"), {t1});
    JournalFilter filter;
    filter.Text = QStringLiteral("nothing matches this");
    // The row is returned although its text does not match. A filter must not hide a booking whose
    // date cannot be read.
    EXPECT_EQ(Ids(filter), QList<int>({t1}));
    // The bad date sorts as text between 2024-03-01 and 2024-02-15, which leaves t0 in row 3.
    EXPECT_EQ(Db().GetTransactionRows().DateText(3), QStringLiteral("2024-01-10"));
}

TEST_F(DaoTest, TransactionIdsAndEvents)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    const int food = Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
    // Created after the accounts, so that the log holds just what the calls below send.
    EventLog log;
    const int first =
        Db().CreateTransaction(QStringLiteral("2024-01-01"), bank, food, QStringLiteral("a"), {}, 1, {});
    const int second =
        Db().CreateTransaction(QStringLiteral("2024-01-01"), bank, food, QStringLiteral("b"), {}, 1, {});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    Db().DeleteTransaction(second);
    // Deleting the highest id frees it, so 1 is given out again.
    EXPECT_EQ(
        Db().CreateTransaction(QStringLiteral("2024-01-01"), bank, food, QStringLiteral("c"), {}, 1, {}), 1);
    // It still sends a Deleted event, the second one in the list below.
    Db().DeleteTransaction(12345); // not an error
    // Date and text are trimmed before they are stored, and a voucher of blanks becomes NULL.
    Db().UpdateTransaction(first, QStringLiteral(" 2024-01-05 "), bank, food, QStringLiteral(" x "),
                           QStringLiteral(" "), 2);
    const std::optional<DataRow> row = Db().GetTransaction(first);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->GetText(QStringLiteral("Date")), QStringLiteral("2024-01-05"));
    EXPECT_EQ(row->GetText(QStringLiteral("Text")), QStringLiteral("x"));
    EXPECT_TRUE(row->IsNull(QStringLiteral("VoucherID")));
    // The update sets ChangeDate, which is NULL in a booking that was not changed since its
    // creation.
    EXPECT_FALSE(row->IsNull(QStringLiteral("ChangeDate")));
    EXPECT_TRUE(row->HasColumn(QStringLiteral("Recipient")));
    EXPECT_FALSE(Db().GetTransaction(777).has_value());

    // Added and Updated events carry the transaction id, while Deleted ones carry none.
    const std::vector<std::pair<TableChangeType, std::optional<int>>> expected{
        {TableChangeType::Added, 0},
        {TableChangeType::Added, 1},
        {TableChangeType::Deleted, std::nullopt},
        {TableChangeType::Added, 1},
        {TableChangeType::Deleted, std::nullopt},
        {TableChangeType::Updated, first}};
    // Stops the test on a different length, since the loop indexes the log by the expected
    // entries.
    ASSERT_EQ(log.Events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(log.Events[i].ChangeType(), expected[i].first) << i;
        EXPECT_EQ(log.Events[i].NewRecordId(), expected[i].second) << i;
        EXPECT_TRUE(log.Events[i].IsTable(QStringLiteral("Transactions")));
    }
    // A blank date fails as a missing field with its own key, while the amount 0 below comes back
    // as a database error.
    EXPECT_EQ(ThrownKey([&] {
                  Db().CreateTransaction(QStringLiteral(" "), bank, food, QStringLiteral("a"), {}, 1, {});
              }),
              QStringLiteral("ValidationFieldRequiredError"));
    EXPECT_EQ(ThrownKey([&] {
                  Db().CreateTransaction(QStringLiteral("2024-01-01"), bank, food, QStringLiteral("a"), {}, 0,
                                         {});
              }),
              QStringLiteral("DatabaseSqlExecutionError"));
}

TEST_F(DaoTest, NextTransactionIdFollowsTheHighestNotTheCount)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    const int food = Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
    const auto create = [&] {
        return Db().CreateTransaction(QStringLiteral("2024-01-01"), bank, food, QStringLiteral("a"), {}, 1,
                                      {});
    };
    const int first = create();
    create();
    const int third = create();
    Db().DeleteTransaction(first);
    // Ids 0, 1 and 2 were given out and 0 was deleted. Counting the two rows left would give 2,
    // which is taken; following the highest gives 3.
    EXPECT_EQ(create(), third + 1);
}

TEST_F(DaoTest, UpdateTransactionChecksYearAndPostableAccounts)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    const int food = Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
    // The false makes this account and the next one not postable, so a booking may not use them on
    // either side.
    const int group = Account(QStringLiteral("Group"), AccountTyp::Asset, 1, false);
    const int groupE = Account(QStringLiteral("GroupE"), AccountTyp::Expense, 3, false);
    const int id =
        Db().CreateTransaction(QStringLiteral("2024-05-01"), bank, food, QStringLiteral("a"), {}, 1, {});
    // Setting the year to 2024 is what makes 2023-12-31 invalid below. The booking from May
    // already lies inside it.
    Db().ChangeGeneral({}, {}, 2024, true, QStringLiteral("EUR"), false);
    const struct
    {
        QString date;
        int source, target;
        QString message;
    } cases[] = {
        {QStringLiteral("2023-12-31"), bank, food, QStringLiteral("Invalid year for Record date")},
        {QStringLiteral("2024-06-01"), group, food, QStringLiteral("Source account is not bookable")},
        {QStringLiteral("2024-06-01"), bank, groupE, QStringLiteral("Destination account is not bookable")},
    };
    for (const auto &c : cases) {
        // A new log for each case, so an event can be traced to the update that sent it.
        EventLog log;
        QVariantList parameters;
        EXPECT_EQ(
            ThrownKey(
                [&] { Db().UpdateTransaction(id, c.date, c.source, c.target, QStringLiteral("a"), {}, 1); },
                &parameters),
            QStringLiteral("DatabaseSqlExecutionError"));
        // The second message parameter carries the database's own text, which tells apart three
        // failures that share one key.
        EXPECT_EQ(parameters.value(1).toString(), c.message);
        // A refused update must send nothing, or listeners would reload for a change that did not
        // happen. The stored date shows that the row is untouched.
        EXPECT_TRUE(log.Events.empty());
        EXPECT_EQ(Db().GetTransaction(id)->GetText(QStringLiteral("Date")), QStringLiteral("2024-05-01"));
    }
    // With the date kept inside the year, later changes of the general record still work.
    Db().ChangeGeneral(QStringLiteral("me"), {}, 2024, true, QStringLiteral("EUR"), false);
    // The last day of the year is still inside it.
    Db().UpdateTransaction(id, QStringLiteral("2024-12-31"), bank, food, QStringLiteral("a"), {}, 1);
}

TEST_F(DaoTest, ImportTextAndDuplicateLookups)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    const int food = Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
    // The import text is stored without its outer blanks, which the lookups below rely on.
    const int a = Db().CreateTransaction(QStringLiteral("2024-03-04"), bank, food, QStringLiteral("x"), {},
                                         10.25, QStringLiteral("  line;1;10,25  "));
    Db().CreateTransaction(QStringLiteral("2024-03-04"), bank, food, QStringLiteral("y"), {}, 3, QString());
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT ImportText FROM Transactions WHERE TransactionID = ?"), {a}).toString(),
        QStringLiteral("line;1;10,25"));
    // The null QString of the second booking is stored as NULL, not as an empty text.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE ImportText IS NULL")).toInt(),
              1);
    // Null means that there is no import text and is accepted. A text that trims to nothing is
    // refused.
    EXPECT_EQ(ThrownKey([&] {
                  Db().CreateTransaction(QStringLiteral("2024-03-04"), bank, food, QStringLiteral("z"), {}, 1,
                                         QStringLiteral("  "));
              }),
              QStringLiteral("ValidationFieldRequiredError"));

    const auto found = Db().GetTransactionsByImportText(QStringLiteral("line;1;10,25"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, a);
    EXPECT_EQ(found[0].second, Money::FromCents(1025));
    // Import texts are compared with their case.
    EXPECT_TRUE(Db().GetTransactionsByImportText(QStringLiteral("LINE;1;10,25")).empty());
    // A null text finds nothing, even though one booking has no import text.
    EXPECT_TRUE(Db().GetTransactionsByImportText(QString()).empty());

    const QDate day(2024, 3, 4);
    Db().CreateTransaction(QStringLiteral("2024-03-04"), bank, food, QStringLiteral("round"), {}, 100, {});
    // Half a cent apart never matches, whichever way the doubles happen to round.
    const struct
    {
        QDate date;
        // A match needs less than half a cent of difference. Against the stored 10.25, both 10.254
        // and 10.246 are 0.004 off and match, while 10.255 is 0.005 off and does not. Around 100,
        // the values 100.005 and 99.995 sit on the same edge.
        double amount;
        // Direction counts: the same booking with source and target swapped is no match.
        int source, target;
        bool expected;
    } cases[] = {
        {day, 10.254, bank, food, true},  {day, 10.246, bank, food, true},
        {day, 10.255, bank, food, false}, {day, 100.005, bank, food, false},
        {day, 99.995, bank, food, false}, {day, 100.004, bank, food, true},
        {day, 10.25, food, bank, false},  {day.addDays(1), 10.25, bank, food, false},
        {day, 3, bank, food, true},
    };
    // Empty lists put no limit on the index, so it can answer for the whole journal.
    const ImportLookupIndex all = Db().BuildImportLookup({}, {});
    // The next day has no booking but must be listed, because a case below asks for it and expects
    // false instead of an exception.
    const ImportLookupIndex some =
        Db().BuildImportLookup({day, day.addDays(1)}, {QStringLiteral("line;1;10,25")});
    for (const auto &c : cases) {
        // Converted once, so the direct query and both indexes judge the same amount and have to
        // agree.
        const Money amount = Money::FromDouble(c.amount);
        EXPECT_EQ(Db().HasTransactionWithMatchingFields(c.date, amount, c.source, c.target), c.expected)
            << c.amount;
        EXPECT_EQ(all.HasTransactionWithMatchingFields(c.date, amount, c.source, c.target), c.expected)
            << c.amount;
        EXPECT_EQ(some.HasTransactionWithMatchingFields(c.date, amount, c.source, c.target), c.expected)
            << c.amount;
    }
    // The index trims the text it is asked for, so the leading blank does no harm.
    EXPECT_EQ(some.GetTransactionsByImportText(QStringLiteral(" line;1;10,25")), found);
    EXPECT_EQ(all.GetTransactionsByImportText(QStringLiteral("other")).size(), 0u);
    // This day was not loaded. The index throws, because false would claim that no such booking
    // exists.
    EXPECT_THROW(some.HasTransactionWithMatchingFields(day.addDays(9), Money::FromUnits(1), bank, food),
                 std::out_of_range);
}

TEST_F(JournalTest, DatesOutsideTheStoredFormKeepTheirTextAndOrder)
{
    Raw(QStringLiteral(
            "UPDATE Transactions SET Date = '2024-2-9', CreationDate = 'yesterday' WHERE TransactionID = ?"),
        {t1});
    const DataTable table = Db().GetAllTransactions();
    // At the sixth character '2' is greater than '0', so "2024-2-9" comes before "2024-03-01"
    // although the day is earlier.
    QStringList dates;
    for (const DataRow &row : table.Rows())
        dates << row.GetText(QStringLiteral("Date"));
    // Text order, as the database compares the stored dates.
    EXPECT_EQ(dates, QStringList({"2024-2-9", "2024-03-01", "2024-02-15", "2024-01-10"}));
    // Text that is no time at all is also handed on as stored.
    EXPECT_EQ(table.Row(0).GetText(QStringLiteral("CreationDate")), QStringLiteral("yesterday"));
}
