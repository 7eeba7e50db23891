/*
 * Runs duplicate detection, line checks, import rules and year settings against a real SQLite
 * file. The fixture stacks connector, database interface, import data access and engine over one
 * new file per test. Tests book ImportLineAction values through the engine and look at what
 * detection marks, or write through the data access and read the result back. States that need it
 * are set by SQL straight through the connector.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "CsvFixtures.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/SqliteImportDataAccess.h"

namespace {

// A fresh data file in a temp folder, with a bank and an expense account.
class ImportDataFileTest : public ::testing::Test
{
protected:
    // Built from the bottom up, as each layer is made from the one before. The import tables are
    // ensured before the engine is created, and the accounts come last, under parents 1 (asset)
    // and 3 (expense).
    void SetUp() override
    {
        _connector = SQLiteDatabaseCreator().CreateDB(_dir.filePath(QStringLiteral("t.quorvell")), QString());
        _db = std::make_unique<SQLiteDatabaseInterface>(_connector);
        _access = std::make_unique<SqliteImportDataAccess>(*_db);
        _access->EnsureImportTablesExist();
        _engine = std::make_unique<CsvImportEngine>(_access.get());
        Bank = _db->CreateAccount(QStringLiteral("Bank"), QString(), AccountTyp::Asset, 1, true, 0);
        Food = _db->CreateAccount(QStringLiteral("Food"), QString(), AccountTyp::Expense, 3, true, 0);
    }

    // A payment from Bank to Food. The CSV line carries the sign, the transaction does not: an
    // amount of 10 gives Line.Amount -10 and TransactionAmount 10, with the direction held by the
    // two accounts. Calls with the same raw text make identical lines for duplicate detection.
    ImportLineAction Outflow(const QString &raw, double amount, const QDate &date = QDate(2024, 1, 5))
    {
        ImportLineAction a;
        a.Line.RawLine = raw;
        a.Line.Amount = -amount;
        a.Line.Date = date;
        a.TransactionDate = date;
        a.TransactionAmount = amount;
        a.TransactionText = QStringLiteral("Shop");
        a.SourceAccountId = Bank;
        a.TargetAccountId = Food;
        return a;
    }

    // A negative result means the line was refused, with the reason in error. ASSERT_GE leaves
    // only this helper, so the calling test carries on after a failure here.
    void Enter(const ImportLineAction &a)
    {
        QString error;
        ASSERT_GE(_engine->ImportLine(a, error), 0) << error.toStdString();
    }

    // Keep this order: members are destroyed in reverse, so the engine goes before the access it
    // was given by raw pointer, and the temp folder goes last.
    QTemporaryDir _dir;
    std::shared_ptr<SQLiteDatabaseConnector> _connector;
    std::unique_ptr<SQLiteDatabaseInterface> _db;
    std::unique_ptr<SqliteImportDataAccess> _access;
    std::unique_ptr<CsvImportEngine> _engine;
    int Bank = 0;
    int Food = 0;
};

} // namespace

// Identical lines are matched one by one against what was recorded for their text, in Money
// ticks: one entry of 10 covers the first of two lines of 10, an entry of 6 leaves 4 open.
TEST_F(ImportDataFileTest, DuplicatePartialAndPotentialDuplicate)
{
    const QString ten = QStringLiteral("05.01.2024;-10,00;Shop");
    const QString six = QStringLiteral("06.01.2024;-10,00;Kiosk");
    Enter(Outflow(ten, 10));
    // Booked with 6 although its text says 10,00: the text is what a later line is matched on, the
    // booked amount is what it is set against.
    Enter(Outflow(six, 6, QDate(2024, 1, 6)));
    ImportLineAction other = Outflow(QStringLiteral("manual"), 42.1, QDate(2024, 1, 9));
    // With no raw line there is no text to match, so this entry can be recognised only by its
    // other values, such as date and amount.
    other.Line.RawLine.clear();
    Enter(other);

    std::vector<ImportLineAction> actions = {Outflow(ten, 10),
                                             Outflow(ten, 10),
                                             Outflow(six, 10, QDate(2024, 1, 6)),
                                             Outflow(six, 10, QDate(2024, 1, 6)),
                                             Outflow(QStringLiteral("new"), 42.1, QDate(2024, 1, 9)),
                                             Outflow(QStringLiteral("new2"), 42.1, QDate(2024, 1, 10))};
    // In this order actions[0] already carries its duplicate mark when the second pass reaches it.
    _engine->DetectDuplicates(actions);
    _engine->DetectPotentialDuplicates(actions);
    EXPECT_TRUE(actions[0].IsDuplicate);
    EXPECT_FALSE(actions[1].IsDuplicate || actions[1].IsPartiallyBooked);
    EXPECT_TRUE(actions[2].IsPartiallyBooked);
    // 10 on the line less 6 booked leaves 4, which is 400 cents. Comparing as Money keeps the
    // rounding of doubles out of the result.
    EXPECT_EQ(Money::FromDouble(actions[2].RemainingAmount), Money::FromCents(400));
    EXPECT_EQ(actions[2].OriginalCsvAmount, 10);
    // The entry of 6 was used up by actions[2], so this identical line is open in full.
    EXPECT_FALSE(actions[3].IsDuplicate || actions[3].IsPartiallyBooked);
    EXPECT_FALSE(actions[0].IsPotentialDuplicate); // a duplicate is never a potential one
    // Both texts are new and both amounts are 42.1; only the date differs. The 9th matches the
    // entry without a raw line, the 10th does not.
    EXPECT_TRUE(actions[4].IsPotentialDuplicate);
    EXPECT_FALSE(actions[5].IsPotentialDuplicate);
    // Both passes came from one scan of the journal; entering a line drops the index.
    EXPECT_EQ(_access->LookupScanCount(), 1);
    // This count asks only whether a line's text was recorded, not how often or for how much: both
    // lines of ten and the partly booked six count, giving 3, where detection marked a single full
    // duplicate.
    EXPECT_EQ(_engine->CountDuplicateLines(CsvParser::Parse(
                  ten + QLatin1Char('\n') + ten + QLatin1Char('\n') + six, CsvParseConfig{})),
              3);
    EXPECT_EQ(_access->LookupScanCount(), 1);
    Enter(Outflow(QStringLiteral("later"), 1));
    _engine->DetectDuplicates(actions);
    EXPECT_EQ(_access->LookupScanCount(), 2);
}

TEST_F(ImportDataFileTest, ImportLineChecks)
{
    QString error;
    // The amount of 1 is valid, so only the equal accounts can cause the refusal.
    ImportLineAction same = Outflow(QStringLiteral("x"), 1);
    same.TargetAccountId = Bank;
    EXPECT_EQ(_engine->ImportLine(same, error), -1);
    EXPECT_EQ(error, QStringLiteral("Source and target account must be different."));
    ImportLineAction zero = Outflow(QStringLiteral("x"), 0);
    EXPECT_EQ(_engine->ImportLine(zero, error), -1);
    EXPECT_EQ(error, QStringLiteral("Amount must be positive."));
    EXPECT_THROW(CsvImportEngine(nullptr), std::invalid_argument);
}

TEST_F(ImportDataFileTest, DataAccessForwarding)
{
    EXPECT_TRUE(_access->GetTransactionAmountsByImportText(QStringLiteral("never")).empty());
    const int id = _access->CreateTransaction(QDate(2024, 2, 1), Bank, Food, QStringLiteral("t"), QString(),
                                              3.5, QStringLiteral("raw"), QString());
    // Two bookings under one raw text must come back as two amounts, 3.5 and 1.5, not as a sum of
    // 5, because detection matches lines one by one.
    _access->CreateTransaction(QDate(2024, 2, 1), Bank, Food, QStringLiteral("t"), QString(), 1.5,
                               QStringLiteral("raw"), QString());
    EXPECT_EQ(_access->GetTransactionAmountsByImportText(QStringLiteral("raw")).size(), 2u);
    EXPECT_TRUE(_db->GetTransaction(id));

    const int tpl =
        _db->CreateTemplate(QStringLiteral("Groceries"), Bank, Food, QStringLiteral("x"), 0, false);
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("Bank");
    profile.AccountId = Bank;
    const int pid = _access->SaveProfile(profile);
    // The template name is matched by case: "groceries" does not find "Groceries". The rule is
    // created all the same and reads back with template id 0.
    const int none = _access->CreateRuleByTemplateName(pid, QStringLiteral("a"), QString(), QString(),
                                                       QStringLiteral("groceries"), 0);
    const int with = _access->CreateRuleByTemplateName(pid, QStringLiteral("b"), QString(), QString(),
                                                       QStringLiteral("Groceries"), 0);
    const int amounts = _access->CreateRule(pid, QStringLiteral("c"), QString(), QString(), tpl, 1, 50.0, 5.0,
                                            QStringLiteral("1"));
    // No amount values are passed here, so the 50.0 and "1" given at creation have to survive the
    // update.
    _access->UpdateRule(amounts, QStringLiteral("c2"), QString(), QString(), tpl, 2);
    const std::vector<ImportRule> rules = _access->GetRulesForProfile(pid);
    // Fatal on a mismatch, since rules[0] is read next. The rule created last is expected first,
    // so the order is not that of creation and the other two are looked up by id.
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0].TextPattern1, QStringLiteral("c2"));
    EXPECT_EQ(rules[0].MatchAmount, 50.0);
    EXPECT_EQ(rules[0].AutoUpdateMatchAmount, QStringLiteral("1"));
    for (const ImportRule &r : rules) {
        if (r.RuleId == none) {
            EXPECT_EQ(r.TemplateId, 0);
        }
        if (r.RuleId == with) {
            EXPECT_EQ(r.TemplateId, tpl);
        }
    }
}

// A rule is orphaned when its template id is NULL or names a template that no longer exists.
TEST_F(ImportDataFileTest, RuleOfAMissingTemplateIsOrphaned)
{
    const int tpl = _db->CreateTemplate(QStringLiteral("T"), Bank, Food, QStringLiteral("x"), 0, false);
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("P");
    profile.AccountId = Bank;
    const int pid = _access->SaveProfile(profile);
    _access->CreateRule(pid, QStringLiteral("kept"), QString(), QString(), tpl, 0);
    _access->CreateRule(pid, QStringLiteral("gone"), QString(), QString(), tpl, 0);
    _connector->Connection().Execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    _connector->Connection().Execute(
        QStringLiteral("UPDATE ImportRules SET TemplateId = 999 WHERE TextPattern1 = 'gone'"));
    for (const ImportRuleDisplayItem &item : _access->GetAllRulesWithProfileInfo()) {
        SCOPED_TRACE(item.TextPattern1.toStdString());
        EXPECT_EQ(item.IsOrphaned, item.TextPattern1 == u"gone");
    }
}

TEST_F(ImportDataFileTest, YearConstraintInfo)
{
    struct Case
    {
        QVariant Year;
        QVariant Flag;
        std::optional<int> ExpectedYear;
        bool ExpectedFlag;
    };
    // Year and flag are read independently: a flag of "0" still returns 2024, and a missing year
    // still returns a flag of true.
    const Case cases[] = {
        {2024, QStringLiteral("1"), 2024, true},
        {2024, QStringLiteral("0"), 2024, false},
        {QVariant(), QStringLiteral("1"), std::nullopt, true},
    };
    for (const Case &c : cases) {
        // Without a WHERE clause the update reaches every row of General, so each case fully
        // replaces the values of the one before.
        _connector->Connection().Execute(QStringLiteral("UPDATE General SET Year = ?, YearConstraint = ?"),
                                         {c.Year, c.Flag});
        const auto [year, flag] = _access->GetYearConstraintInfo();
        EXPECT_EQ(year, c.ExpectedYear);
        EXPECT_EQ(flag, c.ExpectedFlag);
    }
}
