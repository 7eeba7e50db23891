/*
 * Closes database files in a temporary folder and checks what reaches the file of the next period:
 * accounts, opening balances, templates, import profiles and rules. Most checks start from a
 * fixture that fills an old file and keeps its own running totals in integer cents, so the
 * service's sums are compared with figures it had no part in. A test then calls the service, opens
 * the new file through a second connection and compares the rows by account id, which the copy has
 * to keep. Failure checks go by the error message and by what is left on disk. The connection
 * count and the step hook are static settings of the tested classes, so a test that changes one in
 * this process has to set it back.
 */
#include "services/CarryForwardService.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "core/LocalizedException.h"
#include "core/PlatformExceptions.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "support/FastKdf.h"
#include "support/ScopedCulture.h"
#include "support/TestEnvironment.h"

namespace {

// Reads of the whole journal over this many connections (0: as the machine allows) while it lives.
struct ConnectionsForTest
{
    // The setting is static, so it applies to the reads of the whole process and not to one
    // database object.
    explicit ConnectionsForTest(int connections)
    {
        SQLiteDatabaseInterface::JournalReadPlan::SetConnectionsForBenchmarks(connections);
    }
    // Goes back to 0 and not to the value found before, so the lifetimes of two such objects must
    // not overlap: the inner one would end the outer one's setting early.
    ~ConnectionsForTest() { SQLiteDatabaseInterface::JournalReadPlan::SetConnectionsForBenchmarks(0); }
    // A copy would reset the setting when it is destroyed, while the first object still counts on
    // it.
    ConnectionsForTest(const ConnectionsForTest &) = delete;
    ConnectionsForTest &operator=(const ConnectionsForTest &) = delete;
};

// Hashes the whole content, so a single changed byte in a database shows. A file that can't be
// opened gives an empty array, which no real SHA-256 result (32 bytes) equals.
QByteArray FileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Opens an existing file over a connection of its own, so a test reads what was stored on disk and
// not what the service still holds in memory.
std::shared_ptr<SQLiteDatabaseInterface> OpenFile(const QString &path, const QString &password = QString())
{
    return std::make_shared<SQLiteDatabaseInterface>(SQLiteDatabaseCreator().OpenDB(path, password));
}

// Returns the first match or nullptr. The pointer leads into the table, so callers keep the table
// in a named variable for as long as they use the row; a table returned straight into the call
// would be gone by the next statement.
const DataRow *FindRow(const DataTable &table, const QString &column, const QVariant &value)
{
    for (const DataRow &row : table.Rows())
        if (row.Value(column) == value) return &row;
    return nullptr;
}

// A file of several years with a small tree:
//   Assets: Bank (100.00), Cash (0), Overdraft (0), Idle (0, unused), Reserve
//   (5.00, unused),
//           Depot (not postable) > Fund, Old (postable, no transactions) >
//           Older (unused)
//   Income: Salary, Gifts (unused)
//   Expenses: Food, Rent, Hobby (not postable) > Books (unused), Parent
//   (postable, unused) > Child (used)
// Expected closing balances are summed here in cents, independently of the
// engine.
class CarryForwardFixture : public ::testing::Test
{
protected:
    // Builds the file without a password. The encryption test builds it a second time with one.
    void SetUp() override { Build(QString()); }
    void TearDown() override
    {
        // The database object is let go before its file is removed, so the file is not deleted
        // under an open connection.
        source.reset();
        QFile::remove(Path(QStringLiteral("old.quorvell")));
    }

    QString Path(const QString &name) const { return home.filePath(name); }

    // Fills a new old.quorvell and the maps that describe it. Before a second call in one test the
    // old file must be removed and expectedCents cleared: the loop below adds to the entries it
    // finds, and only Bank's is set anew.
    void Build(const QString &password)
    {
        sourcePath = Path(QStringLiteral("old.quorvell"));
        sourcePassword = password;
        source =
            std::make_shared<SQLiteDatabaseInterface>(SQLiteDatabaseCreator().CreateDB(sourcePath, password));
        // The year is 2023 and the year constraint is off, because the transactions below run from
        // 2021 to 2024. The later years still belong to the closing balance: the whole journal is
        // summed, not just 2023.
        source->ChangeGeneral(QStringLiteral("Alex"), QStringLiteral("Household"), 2023, false,
                              QStringLiteral("EUR"), false);

        // Gives each asset a description made from its name, so that a lost or swapped description
        // shows in the comparison of old and new. The returned id lets one call serve as the
        // parent argument of another.
        const auto asset = [&](const QString &name, int parent, bool postable, double start) {
            const int id = source->CreateAccount(name, name + QStringLiteral(" account"), AccountTyp::Asset,
                                                 parent, postable, start);
            ids.insert(name, id);
            return id;
        };
        // Income and expense accounts get no description and an opening of 0, so the copy is also
        // checked with empty descriptions.
        const auto other = [&](const QString &name, AccountTyp type, int parent, bool postable) {
            const int id = source->CreateAccount(name, QString(), type, parent, postable, 0);
            ids.insert(name, id);
            return id;
        };
        asset(QStringLiteral("Bank"), 1, true, 100.00);
        asset(QStringLiteral("Cash"), 1, true, 0);
        asset(QStringLiteral("Overdraft"), 1, true, 0);
        asset(QStringLiteral("Idle"), 1, true, 0);
        asset(QStringLiteral("Reserve"), 1, true, 5.00);
        // The inner call runs first, so Depot exists, with a lower id than Fund, by the time Fund
        // names it as parent. The same holds for Old and Older, Hobby and Books, Parent and Child.
        asset(QStringLiteral("Fund"), asset(QStringLiteral("Depot"), 1, false, 0), true, 0);
        asset(QStringLiteral("Older"), asset(QStringLiteral("Old"), 1, true, 0), true, 0);
        other(QStringLiteral("Salary"), AccountTyp::Income, 2, true);
        other(QStringLiteral("Gifts"), AccountTyp::Income, 2, true);
        other(QStringLiteral("Food"), AccountTyp::Expense, 3, true);
        other(QStringLiteral("Rent"), AccountTyp::Expense, 3, true);
        other(QStringLiteral("Books"), AccountTyp::Expense,
              other(QStringLiteral("Hobby"), AccountTyp::Expense, 3, false), true);
        other(QStringLiteral("Child"), AccountTyp::Expense,
              other(QStringLiteral("Parent"), AccountTyp::Expense, 3, true), true);

        // Sort orders to be kept.
        source->Connector()->ExecuteSQLStatements(
            std::vector<SqlCommand>{{QStringLiteral("UPDATE Accounts SET SortOrder = ? WHERE AccountID = ?"),
                                     {7, ids[QStringLiteral("Bank")]}},
                                    {QStringLiteral("UPDATE Accounts SET SortOrder = ? WHERE AccountID = ?"),
                                     {3, ids[QStringLiteral("Cash")]}}});

        // Bank's opening 100.00 in cents. The other accounts in the flows open at 0, which is what
        // operator[] creates for a missing key, so they need no line here.
        expectedCents[ids[QStringLiteral("Bank")]] = 10000;
        // The only pairs that are booked. What is missing here decides the unused list: Idle, Old,
        // Older, Gifts and Books take part in no flow. Overdraft is only ever a source, so its
        // balance can only fall below 0. Adding a pair can therefore change the results of several
        // tests.
        const struct
        {
            const char *from, *to;
        } flows[] = {{"Salary", "Bank"}, {"Bank", "Food"},      {"Bank", "Cash"}, {"Cash", "Food"},
                     {"Bank", "Rent"},   {"Overdraft", "Rent"}, {"Bank", "Fund"}, {"Bank", "Child"}};
        // The fixed seed gives the same bookings on each run, so a failure can be repeated and the
        // Overdraft pair is drawn in all runs or in none.
        QRandomGenerator random(20240601);
        std::vector<SqlCommand> inserts;
        int txId = 0;
        // Four years of 60 rows give 240 transactions with the ids 0 to 239. The overflow test
        // relies on ids from 1000 up being free.
        for (int year = 2021; year <= 2024; ++year) {
            for (int i = 0; i < 60; ++i) {
                const auto &flow = flows[random.bounded(static_cast<int>(std::size(flows)))];
                // From 0.01 to 2500.00, drawn as whole cents so the expected sums stay exact; only
                // the stored amount is turned into a double.
                const qint64 cents = 1 + random.bounded(250000);
                const int from = ids[QString::fromLatin1(flow.from)];
                const int to = ids[QString::fromLatin1(flow.to)];
                // Money leaves the source and enters the target whatever the account types are.
                // The sign that income accounts show elsewhere plays no part, as only assets are
                // compared with this map.
                expectedCents[from] -= cents;
                expectedCents[to] += cents;
                // The day stays within 1 to 28, so the date is valid in February too. For i = 59
                // the month is 1 + 11 = 12 and the day 1 + 3 = 4, the 4th of December.
                const QString date = QDate(year, 1 + i % 12, 1 + i % 28).toString(Qt::ISODate);
                inserts.push_back({QStringLiteral("INSERT INTO Transactions (TransactionID, Date, "
                                                  "SourceAccountID, "
                                                  "TargetAccountID, Text, Amount, CreationDate) "
                                                  "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                   {txId++, date, from, to, QStringLiteral("t"),
                                    static_cast<double>(cents) / 100.0, date}});
            }
        }
        // The rows go in as one batch of SQL statements, with ids chosen here instead of given by
        // the database.
        source->Connector()->ExecuteSQLStatements(inserts);

        // Templates, one of them on an account that the tests exclude, and import
        // rules.
        templateIds[QStringLiteral("Weekly food")] =
            source->CreateTemplate(QStringLiteral("Weekly food"), ids[QStringLiteral("Bank")],
                                   ids[QStringLiteral("Food")], QStringLiteral("Supermarket"), 85.5, true);
        // An amount of 0 and an empty text stand for "not set": the copy is expected to hold NULL
        // in both columns.
        templateIds[QStringLiteral("Wage")] =
            source->CreateTemplate(QStringLiteral("Wage"), ids[QStringLiteral("Salary")],
                                   ids[QStringLiteral("Bank")], QString(), 0, false);
        // Books to Idle, an account without transactions. When Idle is excluded, this template and
        // the rule that uses it must stay behind.
        templateIds[QStringLiteral("Idle top-up")] =
            source->CreateTemplate(QStringLiteral("Idle top-up"), ids[QStringLiteral("Bank")],
                                   ids[QStringLiteral("Idle")], QStringLiteral("Top up"), 0, false);
        // The create calls above pass neither of these two columns, so they are written directly
        // to have something to compare after the copy.
        source->Connector()->ExecuteSQLStatements(std::vector<SqlCommand>{
            {QStringLiteral("UPDATE Templates SET Abbreviation = ?, "
                            "AutoUpdateAmount = ? WHERE TemplateId = ?"),
             {QStringLiteral("WF"), QStringLiteral("1"), templateIds[QStringLiteral("Weekly food")]}}});

        // ColText is left unset on purpose for the check after the copy: unset must not turn into
        // 0, since 0 is a real column, as ColDate shows.
        ImportProfile bankProfile;
        bankProfile.ProfileName = QStringLiteral("Bank CSV");
        bankProfile.AccountId = ids[QStringLiteral("Bank")];
        bankProfile.BankAccountNumber = QStringLiteral("DE02 1234");
        bankProfile.Separator = u',';
        bankProfile.SkipLines = 2;
        bankProfile.ColDate = 0;
        bankProfile.ColAmount = 3;
        const int bankProfileId = source->SaveImportProfile(bankProfile);
        // The rule with the most fields filled: priority 5, amount 85.5, tolerance 10 percent and
        // the flag for updating the amount. It shows whether the optional fields survive the copy.
        source->CreateImportRule(bankProfileId, QStringLiteral("REWE"), QString(), QString(),
                                 templateIds[QStringLiteral("Weekly food")], 5, 85.5, 10.0,
                                 QStringLiteral("1"));
        // Sits in Bank's profile but uses the template for Idle, so with Idle excluded the rule
        // has to go although its profile is kept.
        source->CreateImportRule(bankProfileId, QStringLiteral("TOPUP"), QStringLiteral("IDLE"), QString(),
                                 templateIds[QStringLiteral("Idle top-up")], 4);
        // Template id 0 means no template, and the copy is expected to drop such a rule.
        source->CreateImportRule(bankProfileId, QStringLiteral("ORPHAN"), QString(), QString(), 0, 3);
        // Fills the first and third pattern and leaves the second empty, so a copy that closed the
        // gap would be noticed.
        source->CreateImportRule(bankProfileId, QStringLiteral("SALARY"), QString(), QStringLiteral("ACME"),
                                 templateIds[QStringLiteral("Wage")], 2);
        // A second profile without rules, tied to Idle. It is copied in a plain run and left out
        // when Idle is excluded.
        ImportProfile idleProfile;
        idleProfile.ProfileName = QStringLiteral("Idle CSV");
        idleProfile.AccountId = ids[QStringLiteral("Idle")];
        source->SaveImportProfile(idleProfile);
    }

    QList<UnusedAccount> ExcludeAll(QList<UnusedAccount> accounts)
    {
        for (UnusedAccount &account : accounts)
            account.ExcludeFromNew = true;
        return accounts;
    }

    // Declared first and so destroyed last: the folder outlives the database object below, which
    // has its file in it.
    ScopedTempHome home;
    QString sourcePath, sourcePassword;
    std::shared_ptr<SQLiteDatabaseInterface> source;
    // Account name to id. Looking up an unknown name with operator[] adds it with id 0 instead of
    // failing, so a misspelt name shows up only as a wrong id later.
    QHash<QString, int> ids;
    QHash<QString, int> templateIds;
    // Account id to closing balance in cents. An account without bookings has no entry, except
    // Bank, so readers ask contains() first and fall back to the stored opening balance.
    QHash<int, qint64> expectedCents;
};

} // namespace

// The constructor itself has to refuse a null source, before any method could use it.
TEST(CarryForwardServiceNoFile, RefusesMissingSource)
{
    EXPECT_THROW(CarryForwardService(nullptr), ArgumentNullException);
}

TEST_F(CarryForwardFixture, ProposesOnlyAccountsNobodyUsed)
{
    const QList<UnusedAccount> unused = CarryForwardService(source.get()).DetectUnusedAccounts();
    QStringList names;
    for (const UnusedAccount &account : unused) {
        names << account.AccountName;
        // A proposed account the fixture doesn't know would look up as id 0 here and fail the
        // comparison.
        EXPECT_EQ(account.AccountID, ids[account.AccountName]);
        // The service only proposes. Whether an account is left out is for the caller to set.
        EXPECT_FALSE(account.ExcludeFromNew);
    }
    // Not: Reserve (opening balance), Old (its child is not... unused either way,
    // but Older has no use, so both go), Depot/Hobby (not postable), Parent (its
    // child is used).
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()),
              (QSet<QString>{QStringLiteral("Idle"), QStringLiteral("Old"), QStringLiteral("Older"),
                             QStringLiteral("Gifts"), QStringLiteral("Books")}));
    // Looks closer at two entries: the path is the names from the root down, joined by dots, and
    // the type is the account's own.
    for (const UnusedAccount &account : unused) {
        if (account.AccountName == u"Older") {
            EXPECT_EQ(account.AccountPath, u"Assets.Old.Older");
            EXPECT_EQ(account.AccountType, AccountTyp::Asset);
        }
        if (account.AccountName == u"Books") {
            EXPECT_EQ(account.AccountType, AccountTyp::Expense);
        }
    }
}

TEST_F(CarryForwardFixture, StartsTheNewYearWithExactClosingBalances)
{
    // However many connections read the journal at once, the balances are the same.
    for (const int connections : {0, 3}) {
        SCOPED_TRACE(testing::Message() << connections << " connections (0: as the machine allows)");
        // Lives for one pass of the loop, so the count of 3 is taken back before the next test
        // reads a journal.
        const ConnectionsForTest fixed(connections);
        // Taken before the call so that the comparison afterwards covers the complete run,
        // including opening and reading the source.
        const QByteArray oldHash = FileHash(sourcePath);
        const QString newPath = Path(QStringLiteral("new-%1.quorvell").arg(connections));
        const CarryForwardResult result =
            CarryForwardService(source.get()).CarryForwardToNewPeriod(newPath, QString(), {}, true, true);
        ASSERT_TRUE(result.Success) << result.ErrorMessage().toStdString();
        EXPECT_EQ(result.NewFilePath, newPath);
        EXPECT_EQ(FileHash(sourcePath), oldHash) << "the old file is only read";

        auto target = OpenFile(newPath);
        const DataTable oldAccounts = source->GetAllAccounts();
        const DataTable newAccounts = target->GetAllAccounts();
        // The equal count, together with finding each old id below, means that the new file has
        // the same accounts and no extra ones.
        EXPECT_EQ(newAccounts.RowCount(), oldAccounts.RowCount());
        for (const DataRow &old : oldAccounts.Rows()) {
            const qint64 id = old.GetInt(QStringLiteral("AccountID"));
            const DataRow *copy = FindRow(newAccounts, QStringLiteral("AccountID"), id);
            ASSERT_TRUE(copy) << id;
            const QString name = old.GetText(QStringLiteral("AccountName"));
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(copy->GetText(QStringLiteral("PathName")), old.GetText(QStringLiteral("PathName")));
            // Bank has sort order 7 and Cash 3, set in the fixture, so an order made up anew while
            // copying would differ. Value is compared here instead of a number so that NULL and 0
            // stay apart.
            EXPECT_EQ(copy->Value(QStringLiteral("SortOrder")), old.Value(QStringLiteral("SortOrder")));
            EXPECT_EQ(copy->GetText(QStringLiteral("IsBookable")), old.GetText(QStringLiteral("IsBookable")));
            EXPECT_EQ(copy->GetText(QStringLiteral("Description")),
                      old.GetText(QStringLiteral("Description")));
            // Ids 1 to 3 are the roots for assets, income and expenses. Their opening balance is
            // not part of this check.
            if (id <= 3) continue;
            // Only assets that can be booked carry money over. Depot, which is not postable, and
            // the income and expense accounts must have NULL, not 0, as they begin the new period
            // without a balance.
            const bool postableAsset = old.GetInt(QStringLiteral("AccountType")) == 1 &&
                                       old.GetText(QStringLiteral("IsBookable")) == u"1";
            if (!postableAsset) {
                EXPECT_TRUE(copy->IsNull(QStringLiteral("StartBalance")));
                continue;
            }
            const qint64 startCents = qRound64(old.GetDouble(QStringLiteral("StartBalance")) * 100);
            // Reserve has no bookings and so no entry; its stored 5.00 gives 500. Reading the map
            // with operator[] instead would yield 0 and ask for the wrong balance.
            const qint64 want = expectedCents.contains(id) ? expectedCents[id] : startCents;
            EXPECT_EQ(qRound64(copy->GetDouble(QStringLiteral("StartBalance")) * 100), want);
        }
        // Makes sure that the loop above has compared a negative balance as well.
        EXPECT_LT(expectedCents[ids[QStringLiteral("Overdraft")]], 0)
            << "fixture keeps one account overdrawn";

        // The bookings live on only as opening balances; carrying the rows too would count them
        // twice.
        EXPECT_EQ(target->GetAllTransactions().RowCount(), 0);
        const DataTable general = target->GetGeneral();
        ASSERT_EQ(general.RowCount(), 1);
        EXPECT_EQ(general.Row(0).GetInt(QStringLiteral("Year")), 2024) << "the year after the closed file's";
        EXPECT_EQ(general.Row(0).GetText(QStringLiteral("Username")), u"Alex");
        EXPECT_EQ(general.Row(0).GetText(QStringLiteral("Comment")), u"Household");
        EXPECT_EQ(general.Row(0).GetText(QStringLiteral("Currency")), u"EUR");
        EXPECT_EQ(general.Row(0).GetText(QStringLiteral("WriteProtect")), u"0");
        EXPECT_EQ(general.Row(0).GetText(QStringLiteral("YearConstraint")), u"0");
    }
}

// Closing a file of 2023 opens the period 2024, whenever the close runs; its year constraint then
// takes the new period's transactions.
TEST(CarryForwardNewPeriod, IsTheYearAfterTheClosedFile)
{
    const int now = QDate::currentDate().year();
    // A year stored as a number or as text counts up by one: 2023 gives 2024 and "1999" gives
    // 2000. NULL, 0, text that is no number, and 9999, whose successor would have five digits,
    // fall back to the current year.
    const struct
    {
        QVariant closed;
        int expected;
    } cases[] = {{2023, 2024}, {QStringLiteral("1999"), 2000}, {1000, 1001}, {QVariant(), now},
                 {0, now},     {QStringLiteral("x"), now},     {9999, now}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.closed.toString().toStdString());
        EXPECT_EQ(CarryForwardService::NewPeriodYear(c.closed), c.expected);
    }

    ScopedTempHome home;
    const QString oldPath = home.filePath(QStringLiteral("2023.quorvell"));
    const QString newPath = home.filePath(QStringLiteral("2024.quorvell"));
    auto source =
        std::make_shared<SQLiteDatabaseInterface>(SQLiteDatabaseCreator().CreateDB(oldPath, QString()));
    // Here the year constraint is on, unlike in the fixture, so the new file's own check of dates
    // can be tried below.
    source->ChangeGeneral(QStringLiteral("Alex"), QString(), 2023, true, QStringLiteral("EUR"), false);
    const int bank = source->CreateAccount(QStringLiteral("Bank"), QString(), AccountTyp::Asset, 1, true, 10);
    const int food =
        source->CreateAccount(QStringLiteral("Food"), QString(), AccountTyp::Expense, 3, true, 0);
    source->CreateTransaction(QStringLiteral("2023-12-30"), bank, food, QStringLiteral("Bread"), QString(),
                              2);
    const CarryForwardResult result =
        CarryForwardService(source.get()).CarryForwardToNewPeriod(newPath, QString(), {}, true, true);
    ASSERT_TRUE(result.Success) << result.ErrorMessage().toStdString();
    auto target = OpenFile(newPath);
    const DataTable general = target->GetGeneral();
    EXPECT_EQ(general.Row(0).GetInt(QStringLiteral("Year")), 2024);
    EXPECT_EQ(general.Row(0).GetText(QStringLiteral("YearConstraint")), u"1");
    // The ids from the old file work in the new one because accounts keep them. The date lies in
    // 2024, the new file's year, so it is accepted; the last day of 2023 is refused below.
    EXPECT_NO_THROW(target->CreateTransaction(QStringLiteral("2024-01-02"), bank, food,
                                              QStringLiteral("Milk"), QString(), 1));
    EXPECT_ANY_THROW(target->CreateTransaction(QStringLiteral("2023-12-31"), bank, food,
                                               QStringLiteral("Late"), QString(), 1));
    target->Connector()->Close();
    source->Connector()->Close();
}

// Rows whose source or target account is missing (deleted behind the program's back, or an id
// that never existed) are not in the journal, so they move no closing balance either.
TEST(CarryForwardNewPeriod, RowsNamingAMissingAccountMoveNoBalance)
{
    ScopedTempHome home;
    const QString oldPath = home.filePath(QStringLiteral("2023.quorvell"));
    const QString newPath = home.filePath(QStringLiteral("2024.quorvell"));
    auto source =
        std::make_shared<SQLiteDatabaseInterface>(SQLiteDatabaseCreator().CreateDB(oldPath, QString()));
    source->ChangeGeneral(QStringLiteral("Alex"), QString(), 2023, false, QStringLiteral("EUR"), false);
    const int bank =
        source->CreateAccount(QStringLiteral("Bank"), QString(), AccountTyp::Asset, 1, true, 100);
    const int gone = source->CreateAccount(QStringLiteral("Gone"), QString(), AccountTyp::Asset, 1, true, 0);
    const int food =
        source->CreateAccount(QStringLiteral("Food"), QString(), AccountTyp::Expense, 3, true, 0);
    source->CreateTransaction(QStringLiteral("2023-03-01"), bank, food, QStringLiteral("Bread"), QString(),
                              30);
    source->CreateTransaction(QStringLiteral("2023-03-02"), gone, bank, QStringLiteral("In"), QString(), 200);
    // Plain SQL on the connection removes the account row alone and leaves the transaction that
    // names it, a state the test needs and builds past the interface's own methods.
    SQLiteConnection &raw = source->Connector()->Connection();
    raw.Execute(QStringLiteral("DELETE FROM Accounts WHERE AccountID = ?"), {gone});
    raw.Execute(
        QStringLiteral("INSERT INTO Transactions (Date, SourceAccountID, TargetAccountID, Text, Amount, "
                       "CreationDate) VALUES ('2023-03-03', ?, 999, 'x', 11, '2023-03-03 09:00:00')"),
        {bank});
    // Three rows are stored. The one from the deleted account and the one to id 999 are left out
    // of the journal, which leaves one.
    ASSERT_EQ(source->GetTransactionRows().RowCount(), 1) << "the journal shows only the bread";

    const CarryForwardResult result =
        CarryForwardService(source.get()).CarryForwardToNewPeriod(newPath, QString(), {}, true, true);
    ASSERT_TRUE(result.Success) << result.ErrorMessage().toStdString();
    auto target = OpenFile(newPath);
    const DataTable accounts = target->GetAllAccounts();
    const DataRow *copy = FindRow(accounts, QStringLiteral("AccountID"), bank);
    ASSERT_TRUE(copy);
    // 100.00 - 30.00 = 70.00. Counting the two other rows as well would give 100 - 30 + 200 - 11 =
    // 259.00.
    EXPECT_EQ(qRound64(copy->GetDouble(QStringLiteral("StartBalance")) * 100), 7000);
    target->Connector()->Close();
    source->Connector()->Close();
}

// A closing balance between cents carries to the nearest cent, and a half cent to the even one,
// the same in both signs: an overdrawn -10.006 carries as -10.01, not -10.00.
TEST(CarryForwardNewPeriod, ClosingBalancesRoundToTheNearestCentAndHalvesToEven)
{
    // The last three rows reach their fraction through a booking: 4.994 - 15 = -10.006 gives
    // -1001, 5.005 - 15.01 = -10.005 is a half and goes to the even -1000, and -4.985 + 15 =
    // 10.015 goes to 1002. Halves such as 10.005 have no exact double, so the results hold for the
    // decimal figure as written.
    const struct
    {
        double opening;
        double spent; // moved out of the account in the closed year (in, when below 0)
        qint64 carriedCents;
    } cases[] = {
        {-10.006, 0, -1001}, {10.006, 0, 1001},     {-10.004, 0, -1000}, {10.004, 0, 1000},
        {-10.005, 0, -1000}, {10.005, 0, 1000},     {-10.015, 0, -1002}, {10.015, 0, 1002},
        {-0.005, 0, 0},      {-0.015, 0, -2},       {0.025, 0, 2},       {-0.0051, 0, -1},
        {4.994, 15, -1001},  {5.005, 15.01, -1000}, {-4.985, -15, 1002},
    };
    ScopedTempHome home;
    const QString oldPath = home.filePath(QStringLiteral("2023.quorvell"));
    const QString newPath = home.filePath(QStringLiteral("2024.quorvell"));
    auto source =
        std::make_shared<SQLiteDatabaseInterface>(SQLiteDatabaseCreator().CreateDB(oldPath, QString()));
    source->ChangeGeneral(QStringLiteral("Alex"), QString(), 2023, false, QStringLiteral("EUR"), false);
    // The other side of the bookings. An expense account carries no balance, so it doesn't disturb
    // the results.
    const int food =
        source->CreateAccount(QStringLiteral("Food"), QString(), AccountTyp::Expense, 3, true, 0);
    SQLiteConnection &raw = source->Connector()->Connection();
    std::vector<int> accounts;
    // Each case gets its own account in one shared file, so a single carry-forward covers them
    // all.
    for (const auto &c : cases) {
        const int id = source->CreateAccount(QStringLiteral("Account %1").arg(accounts.size()), QString(),
                                             AccountTyp::Asset, 1, true, 0);
        // Written as stored, past the cents the dialogs allow.
        raw.Execute(QStringLiteral("UPDATE Accounts SET StartBalance = ? WHERE AccountID = ?"),
                    {c.opening, id});
        // Amounts are stored positive and the direction carries the sign: -15 becomes a booking of
        // 15 from Food into the account. A case with 0 gets no row, which also tests rounding for
        // accounts without bookings.
        if (c.spent != 0)
            raw.Execute(QStringLiteral("INSERT INTO Transactions (Date, SourceAccountID, TargetAccountID, "
                                       "Text, Amount, CreationDate) "
                                       "VALUES ('2023-06-01', ?, ?, 'x', ?, '2023-06-01 09:00:00')"),
                        {c.spent > 0 ? id : food, c.spent > 0 ? food : id, std::abs(c.spent)});
        // Kept in the order of the cases, so that accounts[i] belongs to cases[i] when the results
        // are read.
        accounts.push_back(id);
    }
    const CarryForwardResult result =
        CarryForwardService(source.get()).CarryForwardToNewPeriod(newPath, QString(), {}, true, true);
    ASSERT_TRUE(result.Success) << result.ErrorMessage().toStdString();
    auto target = OpenFile(newPath);
    const DataTable carried = target->GetAllAccounts();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << cases[i].opening << " less " << cases[i].spent);
        const DataRow *copy = FindRow(carried, QStringLiteral("AccountID"), accounts[i]);
        ASSERT_TRUE(copy);
        // Compares the stored value itself. Rounding it to cents first would hide a missing
        // rounding: an unrounded -10.006 would also come out as -1001.
        EXPECT_NEAR(copy->GetDouble(QStringLiteral("StartBalance")),
                    static_cast<double>(cases[i].carriedCents) / 100.0, 1e-9);
    }
    target->Connector()->Close();
    source->Connector()->Close();
}

TEST_F(CarryForwardFixture, CopiesTemplatesProfilesAndRulesWithNewIds)
{
    // Give the new file's template ids a different start than the old one's.
    source->DeleteTemplate(
        source->CreateTemplate(QStringLiteral("Gone"), ids[QStringLiteral("Bank")], -1, QString(), 0, false));
    const QString newPath = Path(QStringLiteral("new.quorvell"));
    const CarryForwardResult result =
        CarryForwardService(source.get()).CarryForwardToNewPeriod(newPath, QString(), {}, true, true);
    ASSERT_TRUE(result.Success) << result.ErrorMessage().toStdString();
    auto target = OpenFile(newPath);

    const DataTable templates = target->GetTemplates(QString());
    // The fixture's three templates; the one created and deleted above must not appear.
    ASSERT_EQ(templates.RowCount(), 3);
    const DataRow *food = FindRow(templates, QStringLiteral("TemplateName"), QStringLiteral("Weekly food"));
    ASSERT_TRUE(food);
    EXPECT_EQ(food->GetText(QStringLiteral("IsHidden")), u"1");
    EXPECT_EQ(food->GetText(QStringLiteral("Abbreviation")), u"WF");
    EXPECT_EQ(food->GetText(QStringLiteral("AutoUpdateAmount")), u"1");
    EXPECT_DOUBLE_EQ(food->GetDouble(QStringLiteral("Amount")), 85.5);
    EXPECT_EQ(food->GetText(QStringLiteral("SourceAccountPath")), u"Assets.Bank");
    EXPECT_EQ(food->GetText(QStringLiteral("TargetAccountPath")), u"Expenses.Food");
    // The template with amount 0 and empty text, both of which arrive as NULL.
    const DataRow *wage = FindRow(templates, QStringLiteral("TemplateName"), QStringLiteral("Wage"));
    ASSERT_TRUE(wage);
    EXPECT_TRUE(wage->IsNull(QStringLiteral("Amount")));
    EXPECT_TRUE(wage->IsNull(QStringLiteral("Text")));

    const std::vector<ImportProfile> profiles = target->GetAllImportProfiles();
    ASSERT_EQ(profiles.size(), 2u);
    // Relies on the profiles coming back with Bank's first.
    const ImportProfile &bank = profiles[0];
    EXPECT_EQ(bank.ProfileName, u"Bank CSV");
    EXPECT_EQ(bank.AccountId, ids[QStringLiteral("Bank")]);
    EXPECT_EQ(bank.BankAccountNumber, u"DE02 1234");
    EXPECT_EQ(bank.Separator, u',');
    EXPECT_EQ(bank.SkipLines, 2);
    EXPECT_EQ(bank.ColDate, 0);
    EXPECT_EQ(bank.ColAmount, 3);
    EXPECT_FALSE(bank.ColText);

    const std::vector<ImportRule> rules = target->GetRulesForProfile(bank.ProfileId);
    // The map holds pointers into rules, so that vector must stay alive and unchanged while the
    // map is used.
    QHash<QString, const ImportRule *> byPattern;
    for (const ImportRule &rule : rules)
        byPattern.insert(rule.TextPattern1, &rule);
    EXPECT_FALSE(byPattern.contains(QStringLiteral("ORPHAN"))) << "a rule without a template is dropped";
    // Four rules were created and one had no template, so three remain.
    ASSERT_EQ(byPattern.size(), 3);
    const ImportRule &rewe = *byPattern[QStringLiteral("REWE")];
    // A rule must point at the new file's id of its template. The next check makes sure the two
    // files really differ in that id; if they were equal, a copy that kept the old number would
    // pass as well.
    EXPECT_EQ(rewe.TemplateId, static_cast<int>(food->GetInt(QStringLiteral("TemplateId"))));
    EXPECT_NE(rewe.TemplateId, templateIds[QStringLiteral("Weekly food")]);
    EXPECT_EQ(rewe.TemplateName, u"Weekly food");
    EXPECT_EQ(rewe.Priority, 5);
    EXPECT_EQ(rewe.MatchAmount, 85.5);
    EXPECT_EQ(rewe.AmountTolerancePercent, 10.0);
    EXPECT_EQ(rewe.AutoUpdateMatchAmount, u"1");
    // Tests for null and not merely for empty: a pattern that was never set must not come back as
    // an empty text.
    EXPECT_TRUE(rewe.TextPattern2.isNull());
    const ImportRule &salary = *byPattern[QStringLiteral("SALARY")];
    EXPECT_EQ(salary.TemplateName, u"Wage");
    // The third pattern keeps its place although the second is unset.
    EXPECT_EQ(salary.TextPattern3, u"ACME");
    EXPECT_TRUE(salary.TextPattern2.isNull());
}

TEST_F(CarryForwardFixture, ExcludedAccountsTakeTheirSubtreeAndEverythingOnThemAlong)
{
    CarryForwardService service(source.get());
    QList<UnusedAccount> unused = service.DetectUnusedAccounts();
    // Exclude Idle and Old (which has the unused child Older), and keep the rest.
    for (UnusedAccount &account : unused)
        account.ExcludeFromNew = account.AccountName == u"Idle" || account.AccountName == u"Old";
    const QString newPath = Path(QStringLiteral("new.quorvell"));
    const CarryForwardResult result = service.CarryForwardToNewPeriod(newPath, QString(), unused, true, true);
    ASSERT_TRUE(result.Success) << result.ErrorMessage().toStdString();
    // The result hands the caller's list back with its full length, kept accounts included.
    ASSERT_EQ(result.UnusedAccounts.size(), unused.size());

    auto target = OpenFile(newPath);
    // Read the table itself: the account query leaves out rows whose parent is missing.
    const DataTable accounts = *target->Connector()->GetSQLQueryTable(
        QStringLiteral("SELECT AccountID, AccountName, ParentAccountID FROM Accounts"));
    // Older was not marked itself. It has to go because its parent Old goes, or it would be left
    // pointing at an account that isn't there.
    for (const char *gone : {"Idle", "Old", "Older"})
        EXPECT_FALSE(FindRow(accounts, QStringLiteral("AccountName"), QString::fromLatin1(gone))) << gone;
    // Gifts and Books are unused as well but not marked, so being unused alone must not remove an
    // account.
    for (const char *kept : {"Gifts", "Books", "Bank", "Hobby"})
        EXPECT_TRUE(FindRow(accounts, QStringLiteral("AccountName"), QString::fromLatin1(kept))) << kept;
    // No account of the new file lacks its parent.
    for (const DataRow &row : accounts.Rows())
        EXPECT_TRUE(
            FindRow(accounts, QStringLiteral("AccountID"), row.Value(QStringLiteral("ParentAccountID"))))
            << row.GetText(QStringLiteral("AccountName")).toStdString();

    const DataTable templates = target->GetTemplates(QString());
    EXPECT_FALSE(FindRow(templates, QStringLiteral("TemplateName"), QStringLiteral("Idle top-up")));
    const std::vector<ImportProfile> profiles = target->GetAllImportProfiles();
    ASSERT_EQ(profiles.size(), 1u) << "the profile of the excluded account stays behind";
    // Bank's profile stays, but its rule for the Idle template has lost that template and must not
    // be copied.
    for (const ImportRule &rule : target->GetRulesForProfile(profiles[0].ProfileId))
        EXPECT_NE(rule.TextPattern1, u"TOPUP");
}

// Rules are asked for but templates are not. A rule needs a template to point at, so the request
// brings neither rules nor profiles.
TEST_F(CarryForwardFixture, WithoutTemplatesNoProfileOrRuleIsCopied)
{
    const QString newPath = Path(QStringLiteral("new.quorvell"));
    const CarryForwardResult result =
        CarryForwardService(source.get()).CarryForwardToNewPeriod(newPath, QString(), {}, false, true);
    ASSERT_TRUE(result.Success) << result.ErrorMessage().toStdString();
    auto target = OpenFile(newPath);
    EXPECT_EQ(target->GetTemplates(QString()).RowCount(), 0);
    EXPECT_TRUE(target->GetAllImportProfiles().empty());
    EXPECT_TRUE(target->GetAllRulesWithProfileInfo().empty());
}

// The opposite choice: templates don't depend on import rules and are copied without them, and the
// profiles stay behind with the rules.
TEST_F(CarryForwardFixture, TemplatesWithoutImportRules)
{
    const QString newPath = Path(QStringLiteral("new.quorvell"));
    const CarryForwardResult result =
        CarryForwardService(source.get()).CarryForwardToNewPeriod(newPath, QString(), {}, true, false);
    ASSERT_TRUE(result.Success) << result.ErrorMessage().toStdString();
    auto target = OpenFile(newPath);
    EXPECT_EQ(target->GetTemplates(QString()).RowCount(), 3);
    EXPECT_TRUE(target->GetAllImportProfiles().empty());
}

TEST_F(CarryForwardFixture, NeverTouchesAnExistingFile)
{
    const QString newPath = Path(QStringLiteral("taken.quorvell"));
    {
        // The inner block closes the file, so the text is written out before the hash is taken.
        QFile file(newPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("someone else's data");
    }
    const QByteArray before = FileHash(newPath);
    const CarryForwardResult result =
        CarryForwardService(source.get()).CarryForwardToNewPeriod(newPath, QString(), {}, true, true);
    EXPECT_FALSE(result.Success);
    // The message has to name the path, so the user can tell which file is in the way.
    EXPECT_TRUE(result.ErrorMessage().contains(newPath)) << result.ErrorMessage().toStdString();
    // A failed run gives no path, so a caller can't take the existing file for the new one.
    EXPECT_TRUE(result.NewFilePath.isEmpty());
    EXPECT_EQ(FileHash(newPath), before);
}

TEST_F(CarryForwardFixture, DeletesTheNewFileWhenCopyingFails)
{
    // A stored account without a name cannot be carried over.
    source->Connector()->ExecuteSQLStatements(
        std::vector<SqlCommand>{{QStringLiteral("INSERT INTO Accounts (AccountID, AccountName, AccountType, "
                                                "ParentAccountID, IsBookable, "
                                                "CreationDate) VALUES (900, '', 3, 3, '0', '2024-01-01')")}});
    // Taken after the damaging insert, which itself changes the file; only changes made by the
    // carry-forward should count.
    const QByteArray oldHash = FileHash(sourcePath);
    const QString newPath = Path(QStringLiteral("new.quorvell"));
    const CarryForwardResult result =
        CarryForwardService(source.get()).CarryForwardToNewPeriod(newPath, QString(), {}, true, true);
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.ErrorMessage(), u"Account Name cannot be null or empty");
    EXPECT_FALSE(QFile::exists(newPath));
    // SQLite keeps its rollback journal under this name beside the database, and it must not be
    // left over either.
    EXPECT_FALSE(QFile::exists(newPath + QStringLiteral("-journal")));
    EXPECT_EQ(FileHash(sourcePath), oldHash);
}

// The final path never holds an incomplete file: a crash midway leaves only the temp file, which
// the next attempt replaces; a failure at a later stage leaves nothing.
TEST_F(CarryForwardFixture, AnInterruptedCopyLeavesNoFileAtTheNewPath)
{
    const QString newPath = Path(QStringLiteral("new.quorvell"));
    // Must match the name the service builds the file under. If that changes, the checks for a
    // leftover file lose their meaning.
    const QString temp = newPath + QStringLiteral(".carryforward.tmp");
    CarryForwardService service(source.get());
    // Runs in the child process of the exit check below, so the hook set here doesn't reach the
    // parent and the retry runs without it.
    const auto dieAfterTheAccounts = [&] {
        CarryForwardService::SetStepHookForTests([](const char *step) {
            // _exit ends the process at once, without destructors or clean-up, which is as close
            // to a crash as a test can get. Code 0 says the hook was reached; the call after the
            // carry-forward ends with 1 if it never was.
            if (std::strcmp(step, "accounts") == 0) ::_exit(0);
        });
        service.CarryForwardToNewPeriod(newPath, QString(), {}, true, true);
        ::_exit(1);
    };
    EXPECT_EXIT(dieAfterTheAccounts(), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(QFile::exists(newPath));
    ASSERT_TRUE(QFile::exists(temp)); // the child did die midway

    // The temp file from the child is still there, and the service has to replace it instead of
    // refusing to start.
    const CarryForwardResult retry = service.CarryForwardToNewPeriod(newPath, QString(), {}, true, true);
    ASSERT_TRUE(retry.Success) << retry.ErrorMessage().toStdString();
    EXPECT_FALSE(QFile::exists(temp));
    // All three templates are there, so the retry made a complete file and didn't stop at the
    // accounts.
    EXPECT_EQ(OpenFile(newPath)->GetTemplates(QStringLiteral("%")).RowCount(), 3);

    const QString other = Path(QStringLiteral("other.quorvell"));
    // Two later stages, tried with a thrown error instead of a dead process. Here the service can
    // still clean up, so not even the temp file may remain.
    for (const char *step : {"copied", "verified"}) {
        SCOPED_TRACE(step);
        // Stays 0 if the hook never finds the temp file, which then fails the comparison with
        // 0600.
        mode_t modeWhileBuilt = 0;
        CarryForwardService::SetStepHookForTests([&](const char *current) {
            struct stat st
            {
            };
            // The mode is read at each step before the possible throw, because the temp file is
            // gone once the call returns.
            if (::stat(QFile::encodeName(other + QStringLiteral(".carryforward.tmp")).constData(), &st) == 0)
                modeWhileBuilt = st.st_mode & 0777;
            // The text of the exception is expected to reach the caller unchanged as the error
            // message.
            if (std::strcmp(step, current) == 0) throw std::runtime_error("disk full");
        });
        const CarryForwardResult failed = service.CarryForwardToNewPeriod(other, QString(), {}, true, true);
        // The hook is static and refers to variables of this loop pass, so it must be removed
        // before they go out of scope.
        CarryForwardService::SetStepHookForTests(nullptr);
        EXPECT_FALSE(failed.Success);
        EXPECT_EQ(failed.ErrorMessage(), u"disk full");
        // The file holds the accounts while it is still being built, so it must be closed to other
        // users from then on, not just after it gets its final name.
        EXPECT_EQ(modeWhileBuilt, 0600u);
        EXPECT_FALSE(QFile::exists(other));
        EXPECT_FALSE(QFile::exists(other + QStringLiteral(".carryforward.tmp")));
    }
}

TEST_F(CarryForwardFixture, RunsOnAWorkerAndKeepsTheEncryption)
{
    // SetUp has already built a file without a password. It is closed and deleted and the maps are
    // emptied, so that Build starts anew and the expected sums don't count the bookings twice.
    source.reset();
    QFile::remove(sourcePath);
    ids.clear();
    expectedCents.clear();
    Build(QStringLiteral("s3cret"));
    const QString newPath = Path(QStringLiteral("new.quorvell"));

    // The service gets a plain pointer, so source has to live until the worker is done.
    CarryForwardService service(source.get());
    // The UI thread's connection stays open while the worker reads the same file.
    ASSERT_TRUE(source->Connector()->IsOpen());
    // The lambda refers to locals of this test, which is why the test waits for the end before it
    // reads the result or returns.
    QFuture<CarryForwardResult> future = QtConcurrent::run(
        [&] { return service.CarryForwardToNewPeriod(newPath, sourcePassword, {}, true, true); });
    future.waitForFinished();
    const CarryForwardResult result = future.result();
    ASSERT_TRUE(result.Success) << result.ErrorMessage().toStdString();

    // Without the password the file must fail, be it on opening or on the first read; both are
    // inside the check.
    EXPECT_THROW(OpenFile(newPath, QString())->GetGeneral(), std::exception);
    auto target = OpenFile(newPath, sourcePassword);
    const DataTable accounts = target->GetAllAccounts();
    const DataRow *bank = FindRow(accounts, QStringLiteral("AccountID"), ids[QStringLiteral("Bank")]);
    ASSERT_TRUE(bank);
    EXPECT_EQ(qRound64(bank->GetDouble(QStringLiteral("StartBalance")) * 100),
              expectedCents[ids[QStringLiteral("Bank")]]);
}

// The next period's book is its owner's alone, whatever the umask or the old book's mode.
TEST_F(CarryForwardFixture, TheNewFileIsForItsOwnerOnly)
{
    // The old book is made readable for others and the umask would let a new file be so too: 0666
    // less 022 is 0644. A mode of 0600 must then come from the service itself.
    ASSERT_EQ(::chmod(QFile::encodeName(sourcePath).constData(), 0644), 0);
    // The umask belongs to the whole process, so it is put back before the first check that could
    // leave the test early.
    const mode_t umaskBefore = ::umask(022);
    const QString newPath = Path(QStringLiteral("new.quorvell"));
    const CarryForwardResult result =
        CarryForwardService(source.get()).CarryForwardToNewPeriod(newPath, QString(), {}, true, true);
    ::umask(umaskBefore);
    ASSERT_TRUE(result.Success) << result.ErrorMessage().toStdString();
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(newPath).constData(), &st), 0);
    // The mask 07777 takes in the set-id and sticky bits too, so the mode has to be exactly read
    // and write for the owner.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Protecting the old file is a call of its own, which the carry-forward doesn't make: the
// year-change test finds the old file unchanged. It sets a value in the general data and can be
// taken back.
TEST_F(CarryForwardFixture, WriteProtectsTheOldFile)
{
    CarryForwardService service(source.get());
    service.SetWriteProtection(true);
    EXPECT_EQ(source->GetGeneral().Row(0).GetText(QStringLiteral("WriteProtect")), u"1");
    service.SetWriteProtection(false);
    EXPECT_EQ(source->GetGeneral().Row(0).GetText(QStringLiteral("WriteProtect")), u"0");
}

TEST_F(CarryForwardFixture, CopiesAChildWhoseIdIsBelowItsParents)
{
    // A deleted account's id is taken again, here by a child of a later account.
    const int freedId = ids[QStringLiteral("Gifts")];
    // Gifts can be deleted because nothing is booked on it or placed below it. It was created
    // before Hobby, so its id is lower than Hobby's.
    source->DeleteAccount(freedId);
    const int childId = source->CreateAccount(QStringLiteral("Magazines"), QString(), AccountTyp::Expense,
                                              ids[QStringLiteral("Hobby")], true, 0);
    ASSERT_EQ(childId, freedId);
    // The point of the test: a copy that goes by ascending id meets the child before its parent
    // exists in the new file.
    ASSERT_LT(childId, ids[QStringLiteral("Hobby")]);

    const QString newPath = Path(QStringLiteral("new.quorvell"));
    const CarryForwardResult result =
        CarryForwardService(source.get()).CarryForwardToNewPeriod(newPath, QString(), {}, true, true);
    ASSERT_TRUE(result.Success) << result.ErrorMessage().toStdString();
    auto target = OpenFile(newPath);
    const DataTable accounts = target->GetAllAccounts();
    const DataRow *child = FindRow(accounts, QStringLiteral("AccountID"), childId);
    ASSERT_TRUE(child);
    // The path runs through Hobby, so the child has been attached to the right parent and not just
    // stored.
    EXPECT_EQ(child->GetText(QStringLiteral("PathName")), u"Expenses.Hobby.Magazines");
}

TEST_F(CarryForwardFixture, UnreadableOrOverflowingBalancesFailWithoutANewFile)
{
    const int cash = ids[QStringLiteral("Cash")];
    // 9e14 fits on its own, but two of them make 1.8e15. The id is a parameter so that the two
    // rows can lie far apart in the journal.
    const QString insertBig = QStringLiteral(
        "INSERT INTO Transactions (TransactionID, Date, SourceAccountID, TargetAccountID, Text, Amount, "
        "CreationDate) VALUES (?, '2024-12-31', ?, ?, 'big', 9e14, '2024-12-31')");
    const struct
    {
        const char *name;
        // The runs share one fixture, so each damage comes with the statements that undo it.
        // Deleting from id 1000 up hits just the two big rows, as the fixture's ids end at 239.
        std::vector<SqlCommand> damage, repair;
        QString message;
    } cases[] = {
        {"text opening balance",
         {{QStringLiteral("UPDATE Accounts SET StartBalance = 'lots' WHERE AccountID = ?"), {cash}}},
         {{QStringLiteral("UPDATE Accounts SET StartBalance = 0 WHERE AccountID = ?"), {cash}}},
         QStringLiteral("Der Anfangssaldo des Kontos „Cash“ kann nicht gelesen werden.")},
        // Each amount fits, their sum on one account does not.
        {"sum beyond the range",
         {{insertBig, {1000, ids[QStringLiteral("Salary")], cash}},
          {insertBig, {3000, ids[QStringLiteral("Salary")], cash}}},
         {{QStringLiteral("DELETE FROM Transactions WHERE TransactionID >= 1000")}},
         QStringLiteral("Der Saldo des Kontos „Cash“ liegt außerhalb des zulässigen Bereichs.")},
    };
    const QString newPath = Path(QStringLiteral("new.quorvell"));
    const ScopedCulture german("de_DE"); // said in the session's language
    // The unreadable opening balance is tried with the default setting only. The sum is also tried
    // over three connections, where each partial sum may fit and the overflow can appear only when
    // they are added together; the message must be the same.
    for (const auto &[c, connections] :
         {std::pair{&cases[0], 0}, std::pair{&cases[1], 0}, std::pair{&cases[1], 3}}) {
        SCOPED_TRACE(testing::Message() << c->name << ", " << connections << " connections");
        // Over several connections the two big amounts are counted by different ones.
        const ConnectionsForTest fixed(connections);
        source->Connector()->ExecuteSQLStatements(c->damage);
        const CarryForwardResult result =
            CarryForwardService(source.get()).CarryForwardToNewPeriod(newPath, QString(), {}, true, true);
        EXPECT_FALSE(result.Success);
        // The message names Cash, the asset whose balance would be carried, although the same
        // amounts move Salary just as far the other way.
        EXPECT_EQ(result.ErrorMessage(), c->message);
        EXPECT_FALSE(QFile::exists(newPath));
        // Repaired before the next run, or the unreadable opening balance would still be there and
        // hide the overflow.
        source->Connector()->ExecuteSQLStatements(c->repair);
        // Keeps the runs apart: a file left by a failed check would make the next run stop at the
        // existing path and report a different error.
        QFile::remove(newPath);
    }
}
