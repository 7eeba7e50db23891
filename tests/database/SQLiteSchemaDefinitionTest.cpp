/*
 * Creates data files from the schema definition and checks both what they contain and which
 * statements they refuse. The first test compares the catalogue and the default rows with fixed
 * lists. The later tests put BaseRows on top of the defaults, run single statements and read the
 * outcome through ErrorKeyOf, where an empty key means success and the message names the rule that
 * refused. The trigger list is shared: one test compares it with sqlite_master and another uses it
 * to prove that no trigger lacks a case. Order matters within a case: base rows first, then any
 * setup, then the statement under test.
 */
#include "database/SQLiteSchemaDefinition.h"

#include <QDate>
#include <QDateTime>
#include <QSet>

#include <gtest/gtest.h>

#include "database/DataFileTestSupport.h"

namespace {

// Lists the schema objects of one kind ("table", "index" or "trigger") by binding the type as the
// query parameter. The result is in SQLite's default binary name order, so callers must compare it
// with a list sorted case-sensitively.
QStringList Names(SQLiteDatabaseConnector &connector, const QString &type)
{
    QStringList names;
    // The "sql IS NOT NULL" filter drops the indexes SQLite makes itself for UNIQUE and PRIMARY
    // KEY constraints, which have no SQL text. Without it the index comparison would also see
    // sqlite_autoindex entries.
    const auto table = connector.GetSQLQueryTable(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND sql IS NOT NULL ORDER BY name"),
        {type});
    for (int i = 0; i < table->RowCount(); ++i)
        names << table->Value(i, 0).toString();
    return names;
}

// Names of the triggers a new file must hold, in no significant order because the catalogue test
// sorts a copy. A trigger added to the schema needs a name here and at least one case in
// EachTriggerRefusesWhatItGuards, or one of those tests fails.
const QStringList AllTriggers = {
    QStringLiteral("limit_allgemein_rows"),
    QStringLiteral("Trigger_KontoOberKontenTypOK"),
    QStringLiteral("Trigger_EigenerKontoTypOK"),
    QStringLiteral("check_YearValid_trigger"),
    QStringLiteral("check_AccBookable_trigger"),
    QStringLiteral("checkYearOnInsertOK"),
    QStringLiteral("checkYearOnUpdateOK"),
    QStringLiteral("check_AssetAcc_Exists"),
    QStringLiteral("check_IncomeAcc_Exists"),
    QStringLiteral("check_ExpenseAcc_Exists"),
    QStringLiteral("prevent_AssetAcc_Change"),
    QStringLiteral("prevent_IncomeAcc_Change"),
    QStringLiteral("prevent_ExpenseAcc_Change"),
    QStringLiteral("check_BookableChangeOK"),
    QStringLiteral("prevent_RootAccountChange"),
    QStringLiteral("check_RootChildNodes_Insert"),
    QStringLiteral("check_RootChildNodes_Delete"),
    QStringLiteral("check_SchreibschutzKonto_Insert"),
    QStringLiteral("check_SchreibschutzKonto_Update"),
    QStringLiteral("check_SchreibschutzKonto_Delete"),
    QStringLiteral("check_SchreibschutzRecord_Insert"),
    QStringLiteral("check_SchreibschutzRecord_Update"),
    QStringLiteral("check_SchreibschutzRecord_Delete"),
    QStringLiteral("check_SchreibschutzVorlage_Insert"),
    QStringLiteral("check_SchreibschutzVorlage_Update"),
    QStringLiteral("check_SchreibschutzVorlage_Delete"),
};

// A small chart and journal on top of the default rows: 10 postable asset, 11 postable
// expense, 12 non-postable asset, one template and one transaction dated 2024-05-01.
const QStringList BaseRows = {
    QStringLiteral("INSERT INTO Accounts (AccountID, AccountName, AccountType, IsBookable, ParentAccountID, "
                   "StartBalance, CreationDate) VALUES (10, 'Bank', 1, '1', 1, 0, DATE())"),
    QStringLiteral("INSERT INTO Accounts (AccountID, AccountName, AccountType, IsBookable, ParentAccountID, "
                   "CreationDate) VALUES (11, 'Food', 3, '1', 3, DATE())"),
    QStringLiteral("INSERT INTO Accounts (AccountID, AccountName, AccountType, IsBookable, ParentAccountID, "
                   "CreationDate) VALUES (12, 'Group', 1, '0', 1, DATE())"),
    QStringLiteral(
        "INSERT INTO Templates (TemplateName, SourceAccountID, TargetAccountID) VALUES ('Shop', 10, 11)"),
    QStringLiteral(
        "INSERT INTO Transactions (TransactionID, Date, SourceAccountID, TargetAccountID, Text, Amount, "
        "CreationDate) VALUES (1, '2024-05-01', 10, 11, 'Bread', 5, DATE())"),
};

// Builds an insert that varies only in date and accounts; text 't' and amount 1 are fixed so that
// they break no rule of their own. The arg calls fill the lowest remaining marker in turn, so
// their order must match date, source, target.
QString InsertTransaction(const char *date, int source, int target)
{
    return QStringLiteral("INSERT INTO Transactions (Date, SourceAccountID, TargetAccountID, Text, Amount, "
                          "CreationDate) VALUES ('%1', %2, %3, 't', 1, DATE())")
        .arg(QString::fromLatin1(date))
        .arg(source)
        .arg(target);
}

// Builds a non-postable account without a start balance. Both %1 markers take the id, so
// InsertAccount(20, 2, 10) yields account 20 named 'A20' of type 2 under parent 10, and different
// ids never clash on the name.
QString InsertAccount(int id, int type, int parent)
{
    return QStringLiteral(
               "INSERT INTO Accounts (AccountID, AccountName, AccountType, IsBookable, ParentAccountID, "
               "CreationDate) VALUES (%1, 'A%1', %2, '0', %3, DATE())")
        .arg(id)
        .arg(type)
        .arg(parent);
}

// Adds nothing to DataFileTest; it gives these tests their own suite name.
class SchemaTest : public DataFileTest
{
};

TEST_F(SchemaTest, NewFileHoldsTheWholeCatalogueAndDefaultRows)
{
    // Both counts are exact, so adding or removing a statement in the schema definition means
    // changing the number here as well.
    EXPECT_EQ(SQLiteSchemaDefinition::GetAllSchemaAndDataSql().size(), 39);
    EXPECT_EQ(SQLiteSchemaDefinition::GetAdditionalConstraintsSql().size(), 21);
    auto connector = Create(QStringLiteral("a.quorvell"));

    // Written in name order, because the comparison with the sorted result of Names goes by
    // position.
    const QStringList tables = {QStringLiteral("Accounts"),       QStringLiteral("General"),
                                QStringLiteral("ImportProfiles"), QStringLiteral("ImportRules"),
                                QStringLiteral("Templates"),      QStringLiteral("Transactions")};
    QStringList userTables = Names(*connector, QStringLiteral("table"));
    // SQLite creates sqlite_sequence on its own for AUTOINCREMENT tables. It carries SQL text, so
    // Names does not filter it out and it has to be removed here.
    userTables.removeAll(QStringLiteral("sqlite_sequence"));
    EXPECT_EQ(userTables, tables);
    EXPECT_EQ(Names(*connector, QStringLiteral("index")),
              (QStringList{QStringLiteral("idx_Accounts_Abbreviation"),
                           QStringLiteral("idx_Templates_Abbreviation")}));
    QStringList expectedTriggers = AllTriggers;
    // The default sort is case-sensitive and so agrees with SQLite's order for these ASCII names:
    // "Trigger_..." comes before "checkYear...", which comes before "check_...".
    expectedTriggers.sort();
    EXPECT_EQ(Names(*connector, QStringLiteral("trigger")), expectedTriggers);

    const auto general =
        connector->GetSQLQueryTable(QStringLiteral("SELECT ID, Username, Comment, Year, YearConstraint, "
                                                   "Currency, WriteProtect, DBVersion FROM General"));
    // A hard assertion, since Row(0) below needs the row to exist.
    ASSERT_EQ(general->RowCount(), 1);
    const DataRow &g = general->Row(0);
    EXPECT_EQ(g.Value(QStringLiteral("ID")).toInt(), 1);
    EXPECT_TRUE(g.IsNull(QStringLiteral("Username")) && g.IsNull(QStringLiteral("Comment")) &&
                g.IsNull(QStringLiteral("Year")));
    // YearConstraint and WriteProtect are compared as the text "0"; the SQL in the other tests
    // likewise quotes them as '0' and '1'.
    EXPECT_EQ(g.GetText(QStringLiteral("YearConstraint")), QStringLiteral("0"));
    EXPECT_EQ(g.GetText(QStringLiteral("WriteProtect")), QStringLiteral("0"));
    EXPECT_EQ(g.GetText(QStringLiteral("Currency")), QStringLiteral("\u20AC"));
    EXPECT_EQ(g.GetInt(QStringLiteral("DBVersion")), 1);

    const auto accounts = connector->GetSQLQueryTable(QStringLiteral(
        "SELECT AccountID, ParentAccountID, AccountName, Description, AccountType, IsBookable, "
        "StartBalance, CreationDate, SortOrder FROM Accounts ORDER BY AccountID"));
    // Stops the test on a wrong count, because the loop below reads rows 0 to 3 by index.
    ASSERT_EQ(accounts->RowCount(), 4);
    // Indexed by AccountID, as is the descriptions array, so both must keep the order root,
    // assets, income, expenses.
    const char *names[] = {"Root_Of_All_Accounts", "Assets", "Income", "Expenses"};
    const char *descriptions[] = {nullptr, "All asset accounts are grouped under this account",
                                  "All income accounts are grouped under this account",
                                  "All expense accounts are grouped under this account"};
    // Uses the UTC date, which is also what SQLite's DATE() returns. A local date would differ for
    // part of the day outside UTC.
    const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    for (int i = 0; i < 4; ++i) {
        const DataRow &row = accounts->Row(i);
        EXPECT_EQ(row.GetInt(QStringLiteral("AccountID")), i);
        // Parent 0 is expected for the root row too, so the root is its own parent. That is why
        // the trigger message speaks of 4 child nodes although only three accounts hang below the
        // root.
        EXPECT_EQ(row.GetInt(QStringLiteral("ParentAccountID")), 0);
        EXPECT_EQ(row.GetText(QStringLiteral("AccountName")), QString::fromLatin1(names[i]));
        // The nullptr entry marks the root, whose description must be NULL and not merely empty
        // text.
        if (descriptions[i])
            EXPECT_EQ(row.GetText(QStringLiteral("Description")), QString::fromLatin1(descriptions[i]));
        else
            EXPECT_TRUE(row.IsNull(QStringLiteral("Description")));
        // For the default accounts the type equals the id: 0 root, 1 asset, 2 income, 3 expense.
        // The inserts in the other tests rely on this when they pick a type and a parent.
        EXPECT_EQ(row.GetInt(QStringLiteral("AccountType")), i);
        EXPECT_EQ(row.GetText(QStringLiteral("IsBookable")), QStringLiteral("0"));
        EXPECT_TRUE(row.IsNull(QStringLiteral("StartBalance")));
        EXPECT_EQ(row.GetText(QStringLiteral("CreationDate")), today);
        if (i == 0)
            EXPECT_TRUE(row.IsNull(QStringLiteral("SortOrder")));
        else
            EXPECT_EQ(row.GetInt(QStringLiteral("SortOrder")), i);
    }

    // The import tables and indexes only create what is missing.
    QStringList again = SQLiteSchemaDefinition::GetImportProfilesTableSql();
    // These objects are already in the file, so a plain CREATE would fail here with an "already
    // exists" error.
    again << SQLiteSchemaDefinition::GetImportRulesTableSql()
          << SQLiteSchemaDefinition::GetAbbreviationIndexesSql();
    EXPECT_TRUE(connector->ExecuteSQLStatements(again));
}

// One refusal to provoke: the statement must fail while the trigger exists and succeed once it has
// been dropped.
struct TriggerCase
{
    // Used for the failure trace, the coverage set and the DROP TRIGGER statement, so it must be
    // the exact name in the schema.
    const char *trigger;
    // Run after BaseRows to reach a state in which only this trigger objects. For
    // check_AssetAcc_Exists it drops both check_RootChildNodes triggers, as the delete trigger
    // would otherwise refuse to remove account 1. For checkYearOnInsertOK it empties General, so
    // the one-row limit does not answer first.
    QStringList setup;
    // Must break no other rule, since it is run again without the trigger. The
    // check_BookableChangeOK case therefore also sets StartBalance to NULL, because
    // check_StartBalance rejects a balance on a non-postable account.
    QString statement;
    // The full text the trigger raises, without the prefix that precedes it in the reported error.
    const char *message;
};

// Every trigger refuses what it guards with its message; without the trigger the same
// statement goes through, so the refusal is that trigger's doing.
TEST_F(SchemaTest, EachTriggerRefusesWhatItGuards)
{
    // Goes into setup and not into BaseRows: with protection on, the inserts into Accounts,
    // Templates and Transactions would themselves be refused.
    const QString writeProtect = QStringLiteral("UPDATE General SET WriteProtect = '1'");
    // The numbers lean on BaseRows. With Year 2024 the base transaction of 2024-05-01 fits, so the
    // setup passes and only the new record of 2023-12-31 is refused; Year 2023 clashes with that
    // same transaction. Account 30 (type 3) is stored under the still absent parent 31, so
    // inserting 31 with type 1 finds a child of another type. Setting SortOrder to 1 on account 1
    // changes nothing, as it is 1 already, yet it must be refused. Account 41 of type 1 under the
    // root of type 0 shows that the root is exempt from type matching.
    const std::vector<TriggerCase> cases = {
        {"limit_allgemein_rows",
         {},
         QStringLiteral("INSERT INTO General (ID, YearConstraint, Currency, WriteProtect, DBVersion) "
                        "VALUES (2, '0', 'EUR', '0', 1)"),
         "Only one row is allowed in the General table."},
        {"Trigger_KontoOberKontenTypOK",
         {},
         InsertAccount(20, 2, 10),
         "AccountType of ParentAccountID does not match."},
        {"Trigger_EigenerKontoTypOK",
         {InsertAccount(30, 3, 31)},
         InsertAccount(31, 1, 1),
         "AccountType of child Accounts does not match."},
        {"check_YearValid_trigger",
         {QStringLiteral("UPDATE General SET Year = 2024, YearConstraint = '1'")},
         InsertTransaction("2023-12-31", 10, 11),
         "Invalid year for Record date"},
        {"check_AccBookable_trigger",
         {},
         InsertTransaction("2024-01-01", 12, 11),
         "Source account is not bookable"},
        {"check_AccBookable_trigger",
         {},
         InsertTransaction("2024-01-01", 10, 12),
         "Destination account is not bookable"},
        {"checkYearOnInsertOK",
         {QStringLiteral("DELETE FROM General")},
         QStringLiteral("INSERT INTO General (ID, Year, YearConstraint, Currency, WriteProtect, DBVersion) "
                        "VALUES (1, 2023, '1', 'EUR', '0', 1)"),
         "Year constraint violated on INSERT."},
        {"checkYearOnUpdateOK",
         {},
         QStringLiteral("UPDATE General SET Year = 2023, YearConstraint = '1'"),
         "Year constraint violated on UPDATE."},
        {"check_AssetAcc_Exists",
         {QStringLiteral("DROP TRIGGER check_RootChildNodes_Delete"),
          QStringLiteral("DROP TRIGGER check_RootChildNodes_Insert"),
          QStringLiteral("DELETE FROM Accounts WHERE AccountID = 1")},
         InsertAccount(40, 2, 2),
         "Default Asset Account does not exist"},
        {"check_IncomeAcc_Exists",
         {QStringLiteral("DROP TRIGGER check_RootChildNodes_Delete"),
          QStringLiteral("DROP TRIGGER check_RootChildNodes_Insert"),
          QStringLiteral("DELETE FROM Accounts WHERE AccountID = 2")},
         InsertAccount(40, 1, 1),
         "Default Income Account does not exist"},
        {"check_ExpenseAcc_Exists",
         {QStringLiteral("DROP TRIGGER check_RootChildNodes_Delete"),
          QStringLiteral("DROP TRIGGER check_RootChildNodes_Insert"),
          QStringLiteral("DELETE FROM Accounts WHERE AccountID = 3")},
         InsertAccount(40, 1, 1),
         "Default Expense Account does not exist"},
        {"prevent_AssetAcc_Change",
         {},
         QStringLiteral("UPDATE Accounts SET SortOrder = 1 WHERE AccountID = 1"),
         "Default Asset Account cannot be changed"},
        {"prevent_IncomeAcc_Change",
         {},
         QStringLiteral("UPDATE Accounts SET SortOrder = 9 WHERE AccountID = 2"),
         "Default Income Account cannot be changed"},
        {"prevent_ExpenseAcc_Change",
         {},
         QStringLiteral("UPDATE Accounts SET AccountName = 'X' WHERE AccountID = 3"),
         "Default Expense Account cannot be changed"},
        {"check_BookableChangeOK",
         {},
         QStringLiteral("UPDATE Accounts SET IsBookable = '0', StartBalance = NULL WHERE AccountID = 10"),
         "Invalid change to Bookable field"},
        {"prevent_RootAccountChange",
         {},
         QStringLiteral("UPDATE Accounts SET Description = 'x' WHERE AccountID = 0"),
         "Root account cannot be changed"},
        {"check_RootChildNodes_Insert",
         {},
         InsertAccount(41, 1, 0),
         "Root account must have exactly 4 child nodes"},
        {"check_RootChildNodes_Delete",
         {},
         QStringLiteral("DELETE FROM Accounts WHERE AccountID = 2"),
         "Root account must have exactly 4 child nodes"},
        {"check_SchreibschutzKonto_Insert",
         {writeProtect},
         InsertAccount(42, 1, 1),
         "Database is write protected"},
        {"check_SchreibschutzKonto_Update",
         {writeProtect},
         QStringLiteral("UPDATE Accounts SET SortOrder = 7 WHERE AccountID = 10"),
         "Database is write protected"},
        {"check_SchreibschutzKonto_Delete",
         {writeProtect},
         QStringLiteral("DELETE FROM Accounts WHERE AccountID = 12"),
         "Database is write protected"},
        {"check_SchreibschutzRecord_Insert",
         {writeProtect},
         InsertTransaction("2024-02-02", 10, 11),
         "Database is write protected"},
        {"check_SchreibschutzRecord_Update",
         {writeProtect},
         QStringLiteral("UPDATE Transactions SET Text = 'x'"),
         "Database is write protected"},
        {"check_SchreibschutzRecord_Delete",
         {writeProtect},
         QStringLiteral("DELETE FROM Transactions"),
         "Database is write protected"},
        {"check_SchreibschutzVorlage_Insert",
         {writeProtect},
         QStringLiteral("INSERT INTO Templates (TemplateName, Text) VALUES ('New', 'x')"),
         "Database is write protected"},
        {"check_SchreibschutzVorlage_Update",
         {writeProtect},
         QStringLiteral("UPDATE Templates SET Text = 'x'"),
         "Database is write protected"},
        {"check_SchreibschutzVorlage_Delete",
         {writeProtect},
         QStringLiteral("DELETE FROM Templates"),
         "Database is write protected"},
    };
    // A set, so that two cases for the same trigger count once.
    QSet<QString> covered;
    int n = 0;
    for (const TriggerCase &c : cases) {
        SCOPED_TRACE(c.trigger);
        covered.insert(QString::fromLatin1(c.trigger));
        // Each case gets a file of its own (t0, t1 and so on), so dropped triggers and deleted
        // rows cannot leak into the next case.
        auto connector = Create(QStringLiteral("t%1.quorvell").arg(n++));
        ASSERT_TRUE(connector->ExecuteSQLStatements(BaseRows));
        if (!c.setup.isEmpty()) {
            ASSERT_TRUE(connector->ExecuteSQLStatements(c.setup));
        }
        QString message;
        // The call is wrapped in a lambda so that ErrorKeyOf can run it and turn the failure into
        // a key, with the text stored in message.
        EXPECT_EQ(ErrorKeyOf([&] { connector->ExecuteSQLStatements(QStringList{c.statement}); }, &message),
                  QStringLiteral("DatabaseSqlExecutionError"));
        // Including ": " in the comparison makes the trigger text match as a whole, not just as
        // the tail of a longer message.
        EXPECT_TRUE(message.endsWith(QStringLiteral(": ") + QString::fromLatin1(c.message)))
            << message.toStdString();

        // Drops only the trigger under test in the same file, leaving the rows, the setup and the
        // other triggers in place for the second run.
        ASSERT_TRUE(connector->ExecuteSQLStatements(
            QStringList{QStringLiteral("DROP TRIGGER ") + QString::fromLatin1(c.trigger)}));
        // An empty key means the statement went through. If a constraint or another trigger also
        // objected, this would fail and show that the case does not isolate its trigger.
        EXPECT_EQ(ErrorKeyOf([&] { connector->ExecuteSQLStatements(QStringList{c.statement}); }, &message),
                  QString())
            << message.toStdString();
    }
    // The 27 cases give 26 names, because check_AccBookable_trigger is tried once for the source
    // and once for the target account. A listed trigger without a case makes the sizes differ.
    EXPECT_EQ(covered.size(), AllTriggers.size());
}

// The counterpart to the check_Schreibschutz cases: the flag guards accounts, transactions and
// templates only. General has to stay writable, or the flag could not be cleared again.
TEST_F(SchemaTest, WriteProtectionLeavesGeneralAndImportTablesWritable)
{
    auto connector = Create(QStringLiteral("a.quorvell"));
    ASSERT_TRUE(connector->ExecuteSQLStatements(BaseRows));
    ASSERT_TRUE(connector->ExecuteSQLStatements(
        QStringList{QStringLiteral("UPDATE General SET WriteProtect = '1'")}));
    // Protection is on for both import inserts and is lifted only by the last statement, so moving
    // that update to the front would make the test prove nothing.
    EXPECT_TRUE(connector->ExecuteSQLStatements(QStringList{
        QStringLiteral("INSERT INTO ImportProfiles (ProfileName, AccountID) VALUES ('Bank', 10)"),
        QStringLiteral("INSERT INTO ImportRules (ProfileID, TextPattern1) VALUES (1, 'rent')"),
        QStringLiteral("UPDATE General SET Comment = 'still writable', WriteProtect = '0'"),
    }));
}

// Named constraints and the indexes: what they refuse and what they let through.
TEST_F(SchemaTest, ConstraintsRefuseBadRowsAndAcceptGoodOnes)
{
    // Unlike TriggerCase this has no setup, because BaseRows alone is enough for each statement.
    struct Case
    {
        QString statement;
        // Must not be a null pointer, since the loop reads its first character to choose the
        // branch.
        const char *refusal; // empty: accepted
    };
    // Several cases mark a border. Amount 12.345 is refused but 12.34 passes. An amount of 0 is
    // refused in a transaction, yet in a template it counts as a filled field and passes. A start
    // balance of 0 on income account 'I' is refused just like 10 on the non-postable 'G', so zero
    // is not treated as absent. The name 'Bank' clashes with account 10 under parent 1 but is free
    // under parent 12.
    const std::vector<Case> cases = {
        {InsertTransaction("2024-01-01", 10, 10), "check_AccountsNotEqual"},
        {QStringLiteral(
             "INSERT INTO Transactions (Date, SourceAccountID, TargetAccountID, Text, Amount, CreationDate) "
             "VALUES ('2024-01-01', 10, 11, 't', 0, DATE())"),
         "check_Betrag_positiv"},
        {QStringLiteral(
             "INSERT INTO Transactions (Date, SourceAccountID, TargetAccountID, Text, Amount, CreationDate) "
             "VALUES ('2024-01-01', 10, 11, 't', 12.345, DATE())"),
         "check_Betrag_gerundet"},
        {QStringLiteral(
             "INSERT INTO Transactions (Date, SourceAccountID, TargetAccountID, Text, Amount, CreationDate) "
             "VALUES ('2024-01-01', 10, 11, 't', 12.34, DATE())"),
         ""},
        {QStringLiteral("INSERT INTO Templates (TemplateName, Amount) VALUES ('Zero', 0)"), ""},
        {QStringLiteral("INSERT INTO Templates (TemplateName) VALUES ('Empty')"), "check_NotAllNull"},
        {QStringLiteral("INSERT INTO Templates (TemplateName, Text) VALUES ('  ', 'x')"),
         "check_VorlageName_OK"},
        {QStringLiteral("INSERT INTO Templates (TemplateName, Text, Abbreviation) VALUES ('Ab', 'x', ' a')"),
         "check_Template_Abbreviation_trimmed"},
        {QStringLiteral(
             "INSERT INTO Accounts (AccountID, AccountName, AccountType, IsBookable, ParentAccountID, "
             "StartBalance, CreationDate) VALUES (50, 'G', 1, '0', 1, 10, DATE())"),
         "check_StartBalance"},
        {QStringLiteral(
             "INSERT INTO Accounts (AccountID, AccountName, AccountType, IsBookable, ParentAccountID, "
             "StartBalance, CreationDate) VALUES (50, 'I', 2, '1', 2, 0, DATE())"),
         "check_StartBalance"},
        {QStringLiteral(
             "INSERT INTO Accounts (AccountID, AccountName, AccountType, IsBookable, ParentAccountID, "
             "CreationDate) VALUES (50, 'Bank', 1, '0', 1, DATE())"),
         "UNIQUE constraint failed: Accounts.AccountName, Accounts.ParentAccountID"},
        {QStringLiteral(
             "INSERT INTO Accounts (AccountID, AccountName, AccountType, IsBookable, ParentAccountID, "
             "CreationDate) VALUES (50, 'Bank', 1, '0', 12, DATE())"),
         ""},
        {QStringLiteral(
             "INSERT INTO Accounts (AccountID, AccountName, AccountType, IsBookable, ParentAccountID, "
             "CreationDate) VALUES (50, ' Pad', 1, '0', 1, DATE())"),
         "check_AccountName_trimmed"},
        {QStringLiteral("UPDATE General SET Year = 999"), "check_YearRange"},
        {QStringLiteral("UPDATE General SET WriteProtect = '2'"), "check_WriteProtect_Wert"},
        {QStringLiteral("INSERT INTO ImportRules (ProfileID, TextPattern1, AmountTolerancePercent) VALUES "
                        "(1, 'a', 101)"),
         "check_AmountTolerancePercent_range"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        // The same file name serves each round, which works because the end of the loop closes and
        // removes the file.
        auto connector = Create(QStringLiteral("c.quorvell"));
        ASSERT_TRUE(connector->ExecuteSQLStatements(BaseRows));
        QString message;
        const QString key =
            ErrorKeyOf([&] { connector->ExecuteSQLStatements(QStringList{c.statement}); }, &message);
        // Accepted statements are judged by the empty key, refused ones by the message alone.
        // SQLite puts the name of a failed CHECK constraint into its message, but for UNIQUE it
        // lists the columns, hence the different form of that expected text.
        if (*c.refusal == '\0')
            EXPECT_EQ(key, QString()) << message.toStdString();
        else
            EXPECT_TRUE(message.contains(QString::fromLatin1(c.refusal))) << message.toStdString();
        // Closing comes before removal because some platforms, Windows among them, do not delete a
        // file that is still open. The next case then starts from the default rows again.
        connector->Close();
        QFile::remove(PathOf(QStringLiteral("c.quorvell")));
    }

    // Abbreviations are unique where present; any number of rows may have none.
    auto connector = Create(QStringLiteral("d.quorvell"));
    ASSERT_TRUE(connector->ExecuteSQLStatements(BaseRows));
    // With 'Shop' from BaseRows, three templates now have no abbreviation. SQLite treats NULLs in
    // a unique index as distinct, so they do not collide, while 'ab' is taken from here on.
    ASSERT_TRUE(connector->ExecuteSQLStatements(QStringList{
        QStringLiteral("INSERT INTO Templates (TemplateName, Text) VALUES ('N1', 'x')"),
        QStringLiteral("INSERT INTO Templates (TemplateName, Text) VALUES ('N2', 'x')"),
        QStringLiteral("INSERT INTO Templates (TemplateName, Text, Abbreviation) VALUES ('A1', 'x', 'ab')"),
    }));
    QString message;
    // The returned key is ignored. If the duplicate 'ab' were accepted, the message would lack the
    // expected text and the check below would fail.
    ErrorKeyOf(
        [&] {
            connector->ExecuteSQLStatements(QStringList{QStringLiteral(
                "INSERT INTO Templates (TemplateName, Text, Abbreviation) VALUES ('A2', 'x', 'ab')")});
        },
        &message);
    EXPECT_TRUE(message.contains(QStringLiteral("UNIQUE constraint failed: Templates.Abbreviation")))
        << message.toStdString();
}

} // namespace
