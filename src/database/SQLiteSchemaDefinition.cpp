/*
 * Builds the SQL text that creates an account-keeping database in SQLite, but runs none of it. The
 * helpers in the unnamed namespace fill trigger and CHECK templates, the table methods return
 * lists of statements, and GetAllSchemaAndDataSql joins those lists in the order they have to run.
 * Tables and default rows come before the additional triggers, because some of those would refuse
 * the default accounts. The rules live in the database itself, so breaking one shows up as a
 * failed statement. An entry is one whole statement, and trigger bodies contain semicolons, so the
 * text must not be split at them.
 */
#include "database/SQLiteSchemaDefinition.h"

namespace {
// The trigger reads WriteProtect at the moment of the write, so changing the flag takes effect
// without recreating any trigger. If General has no row, EXISTS is false and the write goes
// through.
QString WriteProtectTrigger(const char *name, const char *event, const char *table)
{
    // One arg call with four strings fills the markers in a single pass, so a percent sign inside
    // a value is not taken for a marker. The message lands between single quotes unescaped; an
    // apostrophe in it would end the SQL literal early.
    return QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW\n"
                          "WHEN EXISTS (SELECT 1 FROM General WHERE WriteProtect <> '0')\n"
                          "BEGIN\n"
                          "    SELECT RAISE(ABORT, '%4');\n"
                          "END")
        .arg(QString::fromLatin1(name), QString::fromLatin1(event), QString::fromLatin1(table),
             QString::fromLatin1(SQLiteSchemaDefinition::WriteProtectedMessage));
}

// Lets an insert into Accounts stand only if the account with this id is present afterwards. ABORT
// takes the new row back when it is not. Once this trigger exists for id 1, an empty table can no
// longer be filled starting with account 0, so the default rows have to be in place first.
QString FixedAccountExistsTrigger(const char *name, int id, const char *message)
{
    // Each chained arg call fills the lowest marker still left, so the calls must stay in the
    // order name, id, message.
    return QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON Accounts FOR EACH ROW\n"
                          "WHEN NOT EXISTS (SELECT 1 FROM Accounts WHERE AccountID = %2)\n"
                          "BEGIN\n"
                          "    SELECT RAISE(ABORT, '%3');\n"
                          "END")
        .arg(QString::fromLatin1(name))
        .arg(id)
        .arg(QString::fromLatin1(message));
}

// Freezes one account row. The trigger names no columns and compares no values, so even an update
// that touches just the Description, or writes the same values again, is aborted. Testing
// OLD.AccountID also catches an attempt to renumber the account.
QString FixedAccountChangeTrigger(const char *name, int id, const char *message)
{
    return QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE ON Accounts FOR EACH ROW\n"
                          "WHEN OLD.AccountID = %2\n"
                          "BEGIN\n"
                          "    SELECT RAISE(ABORT, '%3');\n"
                          "END")
        .arg(QString::fromLatin1(name))
        .arg(id)
        .arg(QString::fromLatin1(message));
}

// Counterpart of check_YearValid_trigger: that one tests a new transaction against General, this
// one tests the stored transactions when General changes. With Year 2024, YearConstraint '1' and a
// transaction dated 2023-12-31, the first four characters give 2023, which differs, so the change
// is aborted. A NULL year, a constraint of '0' or an empty Transactions table lets it pass.
QString YearConstraintTrigger(const char *name, const char *event, const char *message)
{
    // NEW holds the values about to be stored, so a year and its constraint flag set in the same
    // UPDATE are judged together. The comparison relies on dates stored with the four-digit year
    // in front.
    return QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON General FOR EACH ROW\n"
                          "WHEN NEW.Year IS NOT NULL AND NEW.YearConstraint = '1'\n"
                          "    AND EXISTS (SELECT 1 FROM Transactions\n"
                          "                WHERE CAST(substr(Date, 1, 4) AS INTEGER) <> NEW.Year)\n"
                          "BEGIN\n"
                          "    SELECT RAISE(ABORT, '%3');\n"
                          "END")
        .arg(QString::fromLatin1(name), QString::fromLatin1(event), QString::fromLatin1(message));
}

// Keeps the top level of the account tree fixed. The count is 4, not 3, because account 0 is its
// own parent and is counted along with accounts 1, 2 and 3. Inserting another account with parent
// 0 gives 5 and deleting one of the four gives 3; both are aborted. It has to run AFTER the event,
// since a BEFORE trigger would still see the old 4.
QString RootChildrenTrigger(const char *name, const char *event)
{
    return QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON Accounts FOR EACH ROW\n"
                          "WHEN (SELECT COUNT(*) FROM Accounts WHERE ParentAccountID = 0) <> 4\n"
                          "BEGIN\n"
                          "    SELECT RAISE(ABORT, '%3');\n"
                          "END")
        .arg(QString::fromLatin1(name), QString::fromLatin1(event),
             QString::fromLatin1(SQLiteSchemaDefinition::RootChildrenMessage));
}

// Table constraint shared by Accounts and Templates. NULL stands for no abbreviation; 'AB' passes,
// ' AB' differs from its trimmed form and fails, and '' equals its trimmed form but fails on
// length. The result carries no comma, so the caller has to add the separators around it.
QString AbbreviationCheck(const char *name)
{
    return QStringLiteral("CONSTRAINT %1 CHECK (Abbreviation IS NULL OR "
                          "(Abbreviation = TRIM(Abbreviation) AND LENGTH(TRIM(Abbreviation)) > 0))")
        .arg(QString::fromLatin1(name));
}
} // namespace

// General holds the settings that the year and write-protection triggers look up, in a single row.
QStringList SQLiteSchemaDefinition::GetGeneralTableSql()
{
    // The year range 1000 to 9999 matches the four characters the year triggers cut from a date.
    // The row limit counts before the insert: the first row sees 0 and passes, a second sees 1 and
    // is aborted, so later changes to the settings must be UPDATEs.
    return {
        QStringLiteral(
            "CREATE TABLE General (\n"
            "    ID INTEGER PRIMARY KEY NOT NULL,\n"
            "    Username VARCHAR(100),\n"
            "    Comment VARCHAR(200),\n"
            "    Year SHORT,\n"
            "    YearConstraint CHAR(1) NOT NULL,\n"
            "    Currency VARCHAR(3) NOT NULL,\n"
            "    WriteProtect CHAR(1) NOT NULL,\n"
            "    DBVersion SHORT NOT NULL,\n"
            "    CONSTRAINT check_YearConstraint_Wert CHECK (YearConstraint IN ('0', '1')),\n"
            "    CONSTRAINT check_WriteProtect_Wert CHECK (WriteProtect IN ('0', '1')),\n"
            "    CONSTRAINT check_YearRange CHECK (Year IS NULL OR (Year > 999 AND Year < 10000))\n"
            ")"),
        QStringLiteral("CREATE TRIGGER limit_allgemein_rows BEFORE INSERT ON General\n"
                       "WHEN (SELECT COUNT(*) FROM General) >= 1\n"
                       "BEGIN\n"
                       "    SELECT RAISE(ABORT, 'Only one row is allowed in the General table.');\n"
                       "END"),
    };
}

// Supplies the one row General may hold. Both flags start at '0', so a new database is writable
// and accepts transactions whatever their year.
QStringList SQLiteSchemaDefinition::GetGeneralDefaultDataSql()
{
    return {
        QStringLiteral(
            "INSERT INTO General (ID, Username, Comment, Year, YearConstraint, Currency, WriteProtect, "
            "DBVersion)\n"
            "VALUES (1, NULL, NULL, NULL, '0', '\u20AC', '0', 1)"),
    };
}

// Accounts form a tree through ParentAccountID. The CHECKs judge a row by itself, while the two
// insert triggers compare its AccountType with that of its parent and its children.
QStringList SQLiteSchemaDefinition::GetAccountsTableSql()
{
    // A StartBalance is required for bookable accounts of type 1 and forbidden elsewhere: type 1
    // with IsBookable '1' and 0.0 passes, type 2 with 0.0 fails. Account 0 is exempt from
    // check_ParentNotSelf because it is its own parent. The parent check skips parent 0, as
    // account 0 has type 0 and the accounts below it have types 1 to 3. The second trigger covers
    // a parent inserted after its children: when those went in, the first trigger found no parent
    // row and let them pass.
    return {
        QStringLiteral(
            "CREATE TABLE Accounts (\n"
            "    AccountID INTEGER PRIMARY KEY NOT NULL,\n"
            "    AccountName VARCHAR(40) NOT NULL,\n"
            "    Description VARCHAR(200),\n"
            "    AccountType INTEGER NOT NULL,\n"
            "    IsBookable CHAR(1) NOT NULL,\n"
            "    ParentAccountID INTEGER NOT NULL,\n"
            "    StartBalance DOUBLE,\n"
            "    CreationDate DATE NOT NULL,\n"
            "    LastChangeDate DATE,\n"
            "    SortOrder INTEGER,\n"
            "    Abbreviation VARCHAR(10),\n"
            "    IconName VARCHAR(50),\n"
            "    CONSTRAINT check_AccountID_is_positiv CHECK (AccountID >= 0),\n"
            "    CONSTRAINT checkAccountType CHECK (AccountType IN (0, 1, 2, 3)),\n"
            "    CONSTRAINT check_AccountNameNotEqual UNIQUE (AccountName, ParentAccountID),\n"
            "    CONSTRAINT check_Bookable_Wert CHECK (IsBookable IN ('0', '1')),\n"
            "    CONSTRAINT check_ParentNotSelf CHECK (AccountID = 0 OR AccountID <> ParentAccountID),\n"
            "    CONSTRAINT check_AccountName_trimmed CHECK (AccountName = TRIM(AccountName)),\n"
            "    ") +
            AbbreviationCheck("check_Abbreviation_trimmed") +
            QStringLiteral(",\n"
                           "    CONSTRAINT check_StartBalance CHECK (\n"
                           "        (AccountType = 1 AND IsBookable = '1' AND StartBalance IS NOT NULL)\n"
                           "        OR (AccountType = 1 AND IsBookable <> '1' AND StartBalance IS NULL)\n"
                           "        OR (AccountType <> 1 AND StartBalance IS NULL))\n"
                           ")"),
        QStringLiteral(
            "CREATE TRIGGER Trigger_KontoOberKontenTypOK BEFORE INSERT ON Accounts FOR EACH ROW\n"
            "WHEN NEW.ParentAccountID <> 0\n"
            "BEGIN\n"
            "    SELECT RAISE(FAIL, 'AccountType of ParentAccountID does not match.')\n"
            "    WHERE EXISTS (SELECT 1 FROM Accounts\n"
            "                  WHERE AccountID = NEW.ParentAccountID AND AccountType <> NEW.AccountType);\n"
            "END"),
        QStringLiteral(
            "CREATE TRIGGER Trigger_EigenerKontoTypOK BEFORE INSERT ON Accounts FOR EACH ROW\n"
            "WHEN NEW.AccountID <> 0\n"
            "BEGIN\n"
            "    SELECT RAISE(FAIL, 'AccountType of child Accounts does not match.')\n"
            "    WHERE EXISTS (SELECT 1 FROM Accounts\n"
            "                  WHERE ParentAccountID = NEW.AccountID AND AccountType <> NEW.AccountType);\n"
            "END"),
    };
}

// Returns plain text without SQL quotes. GetAccountsDefaultDataSql puts it between single quotes
// without escaping, so these texts must stay free of apostrophes.
QString SQLiteSchemaDefinition::DefaultRootDescription(AccountTyp type)
{
    switch (type) {
    case AccountTyp::Asset:
        return QStringLiteral("All asset accounts are grouped under this account");
    case AccountTyp::Income:
        return QStringLiteral("All income accounts are grouped under this account");
    case AccountTyp::Expense:
        return QStringLiteral("All expense accounts are grouped under this account");
    // Any other type gets a null string. The insert for account 0 does not come through here; it
    // writes SQL NULL directly.
    default:
        return QString();
    }
}

// Creates the four fixed accounts that the triggers from GetAdditionalConstraintsSql later demand
// and freeze. Their ids must match the numbers passed to those triggers.
QStringList SQLiteSchemaDefinition::GetAccountsDefaultDataSql()
{
    // %1 appears twice, as AccountID and as AccountType, because for these four rows the two
    // numbers are equal. %3 stands without quotes so that it can take either NULL or a text, which
    // must then bring its own quotes. IsBookable is '0', so check_StartBalance requires the NULL
    // balance.
    const QString insert = QStringLiteral("INSERT INTO Accounts (AccountID, ParentAccountID, AccountName, "
                                          "Description, AccountType, IsBookable, "
                                          "StartBalance, CreationDate, SortOrder)\n"
                                          "VALUES (%1, 0, '%2', %3, %1, '0', NULL, DATE(), %4)");
    // The integer arg replaces both %1 markers, then the three-string call fills %2 to %4. For
    // account 1 this gives VALUES (1, 0, 'Assets', 'All asset accounts ...', 1, '0', NULL, DATE(),
    // 1).
    return {
        insert.arg(0).arg(QStringLiteral("Root_Of_All_Accounts"), QStringLiteral("NULL"),
                          QStringLiteral("NULL")),
        insert.arg(1).arg(QStringLiteral("Assets"),
                          QLatin1Char('\'') + DefaultRootDescription(AccountTyp::Asset) + QLatin1Char('\''),
                          QStringLiteral("1")),
        insert.arg(2).arg(QStringLiteral("Income"),
                          QLatin1Char('\'') + DefaultRootDescription(AccountTyp::Income) + QLatin1Char('\''),
                          QStringLiteral("2")),
        insert.arg(3).arg(QStringLiteral("Expenses"),
                          QLatin1Char('\'') + DefaultRootDescription(AccountTyp::Expense) + QLatin1Char('\''),
                          QStringLiteral("3")),
    };
}

// A transaction moves a positive amount from one account to a different one, so direction is
// expressed by source and target, not by sign. The triggers add the checks that need to look into
// General and Accounts, which a CHECK cannot do because SQLite allows no subqueries there.
QStringList SQLiteSchemaDefinition::GetTransactionsTableSql()
{
    // Amounts need at most two decimals: 12.34 equals its rounded value, 12.345 does not and is
    // refused. An account id that does not exist passes the bookable trigger, since EXISTS finds
    // no row; catching it is left to the foreign keys, which SQLite enforces only on connections
    // where foreign_keys is switched on.
    return {
        QStringLiteral("CREATE TABLE Transactions (\n"
                       "    TransactionID INTEGER PRIMARY KEY NOT NULL,\n"
                       "    Date DATE NOT NULL,\n"
                       "    SourceAccountID INTEGER NOT NULL,\n"
                       "    TargetAccountID INTEGER NOT NULL,\n"
                       "    VoucherID VARCHAR(255),\n"
                       "    Text VARCHAR(200) NOT NULL,\n"
                       "    Amount DOUBLE NOT NULL,\n"
                       "    CreationDate DATE NOT NULL,\n"
                       "    ChangeDate DATE,\n"
                       "    Other1 VARCHAR(255),\n"
                       "    Other2 VARCHAR(255),\n"
                       "    ImportText VARCHAR(500),\n"
                       "    Recipient VARCHAR(200),\n"
                       "    CONSTRAINT check_RecordID_positiv CHECK (TransactionID >= 0),\n"
                       "    CONSTRAINT check_Betrag_positiv CHECK (Amount > 0),\n"
                       "    CONSTRAINT check_Betrag_gerundet CHECK (Amount = ROUND(Amount, 2)),\n"
                       "    CONSTRAINT check_AccountsNotEqual CHECK (SourceAccountID <> TargetAccountID),\n"
                       "    CONSTRAINT fkeyD_SourceAccountID FOREIGN KEY (SourceAccountID) REFERENCES "
                       "Accounts (AccountID),\n"
                       "    CONSTRAINT fkeyE_TargetAccountID FOREIGN KEY (TargetAccountID) REFERENCES "
                       "Accounts (AccountID)\n"
                       ")"),
        QStringLiteral("CREATE TRIGGER check_YearValid_trigger BEFORE INSERT ON Transactions FOR EACH ROW\n"
                       "BEGIN\n"
                       "    SELECT RAISE(ABORT, 'Invalid year for Record date')\n"
                       "    WHERE EXISTS (SELECT 1 FROM General\n"
                       "                  WHERE Year IS NOT NULL AND YearConstraint = '1'\n"
                       "                    AND Year <> CAST(substr(NEW.Date, 1, 4) AS INTEGER));\n"
                       "END"),
        QStringLiteral("CREATE TRIGGER check_AccBookable_trigger BEFORE INSERT ON Transactions FOR EACH ROW\n"
                       "BEGIN\n"
                       "    SELECT RAISE(ABORT, 'Source account is not bookable')\n"
                       "    WHERE EXISTS (SELECT 1 FROM Accounts\n"
                       "                  WHERE AccountID = NEW.SourceAccountID AND IsBookable <> '1');\n"
                       "    SELECT RAISE(ABORT, 'Destination account is not bookable')\n"
                       "    WHERE EXISTS (SELECT 1 FROM Accounts\n"
                       "                  WHERE AccountID = NEW.TargetAccountID AND IsBookable <> '1');\n"
                       "END"),
    };
}

// A template may be incomplete, so accounts, text and amount are each optional, but
// check_NotAllNull demands at least one of them.
QStringList SQLiteSchemaDefinition::GetTemplatesTableSql()
{
    // The accounts are compared only when both are set. Unlike a transaction, a template may have
    // an amount of 0. AUTOINCREMENT keeps the id of a deleted template from being given to a new
    // one.
    return {
        QStringLiteral(
            "CREATE TABLE Templates (\n"
            "    TemplateId INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,\n"
            "    TemplateName VARCHAR(100) UNIQUE NOT NULL,\n"
            "    SourceAccountID INTEGER,\n"
            "    TargetAccountID INTEGER,\n"
            "    Text VARCHAR(100),\n"
            "    Amount DOUBLE,\n"
            "    AutoMode VARCHAR(20),\n"
            "    Abbreviation VARCHAR(10),\n"
            "    IsHidden CHAR(1) NOT NULL DEFAULT '0',\n"
            "    AutoUpdateAmount CHAR(1),\n"
            "    CONSTRAINT check_VorlageName_OK CHECK (LENGTH(TRIM(TemplateName)) > 0),\n"
            "    CONSTRAINT check_VBetrag_positiv CHECK (Amount IS NULL OR Amount >= 0),\n"
            "    CONSTRAINT check_VBetrag_gerundet CHECK (Amount IS NULL OR Amount = ROUND(Amount, 2)),\n"
            "    CONSTRAINT check_TemplateAccountsNotEqual CHECK (\n"
            "        SourceAccountID IS NULL OR TargetAccountID IS NULL OR SourceAccountID <> "
            "TargetAccountID),\n"
            "    CONSTRAINT fkeyVD_SourceAccountID FOREIGN KEY (SourceAccountID) REFERENCES Accounts "
            "(AccountID),\n"
            "    CONSTRAINT fkeyVE_TargetAccountID FOREIGN KEY (TargetAccountID) REFERENCES Accounts "
            "(AccountID),\n"
            "    CONSTRAINT check_NotAllNull CHECK (\n"
            "        TargetAccountID IS NOT NULL OR SourceAccountID IS NOT NULL OR Text IS NOT NULL\n"
            "        OR Amount IS NOT NULL),\n"
            "    ") +
            AbbreviationCheck("check_Template_Abbreviation_trimmed") +
            QStringLiteral(",\n"
                           "    CONSTRAINT check_IsHidden_value CHECK (IsHidden IN ('0', '1')),\n"
                           "    CONSTRAINT check_AutoUpdateAmount_value CHECK (\n"
                           "        AutoUpdateAmount IS NULL OR AutoUpdateAmount IN ('0', '1'))\n"
                           ")"),
    };
}

// IF NOT EXISTS lets this statement run again on a database that already has the table. It then
// does nothing, so a column added here does not reach existing tables.
QStringList SQLiteSchemaDefinition::GetImportProfilesTableSql()
{
    // The defaults let an insert give just ProfileName and AccountID. The parentheses around
    // DATE() are required, as SQLite accepts an expression as a default only in that form.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS ImportProfiles (\n"
                       "    ProfileID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,\n"
                       "    ProfileName VARCHAR(100) UNIQUE NOT NULL,\n"
                       "    AccountID INTEGER NOT NULL REFERENCES Accounts (AccountID),\n"
                       "    BankAccountNumber VARCHAR(40),\n"
                       "    Separator CHAR(1) NOT NULL DEFAULT ';',\n"
                       "    Encoding VARCHAR(20) NOT NULL DEFAULT 'UTF-8',\n"
                       "    DateFormat VARCHAR(20) NOT NULL DEFAULT 'dd.MM.yyyy',\n"
                       "    DecimalMark CHAR(1) NOT NULL DEFAULT ',',\n"
                       "    SkipLines INTEGER NOT NULL DEFAULT 0,\n"
                       "    ColDate INTEGER,\n"
                       "    ColAmount INTEGER,\n"
                       "    ColNegativeAmount INTEGER,\n"
                       "    ColText INTEGER,\n"
                       "    ColVoucherID INTEGER,\n"
                       "    ColRecipient INTEGER,\n"
                       "    CreationDate DATE NOT NULL DEFAULT (DATE())\n"
                       ")"),
    };
}

// Rules belong to a profile and may point to a template. As with ImportProfiles, an existing table
// is left as it is.
QStringList SQLiteSchemaDefinition::GetImportRulesTableSql()
{
    // With foreign keys enforced, deleting a template keeps the rule and sets its TemplateId to
    // NULL, whereas deleting a profile that still has rules is refused. The tolerance is a
    // percentage with both ends allowed, so 0 and 100 pass and 100.5 fails.
    return {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS ImportRules (\n"
            "    RuleID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,\n"
            "    ProfileID INTEGER NOT NULL REFERENCES ImportProfiles (ProfileID),\n"
            "    TextPattern1 VARCHAR(200) NOT NULL,\n"
            "    TextPattern2 VARCHAR(200),\n"
            "    TextPattern3 VARCHAR(200),\n"
            "    TemplateId INTEGER REFERENCES Templates (TemplateId) ON DELETE SET NULL,\n"
            "    Priority INTEGER NOT NULL DEFAULT 0,\n"
            "    CreationDate DATE NOT NULL DEFAULT (DATE()),\n"
            "    MatchAmount DOUBLE,\n"
            "    AmountTolerancePercent DOUBLE,\n"
            "    AutoUpdateMatchAmount CHAR(1),\n"
            "    CONSTRAINT check_MatchAmount_positive CHECK (MatchAmount IS NULL OR MatchAmount >= 0),\n"
            "    CONSTRAINT check_AmountTolerancePercent_range CHECK (\n"
            "        AmountTolerancePercent IS NULL\n"
            "        OR (AmountTolerancePercent >= 0 AND AmountTolerancePercent <= 100)),\n"
            "    CONSTRAINT check_AutoUpdateMatchAmount_value CHECK (\n"
            "        AutoUpdateMatchAmount IS NULL OR AutoUpdateMatchAmount IN ('0', '1')),\n"
            "    UNIQUE (ProfileID, TextPattern1, TextPattern2, TextPattern3)\n"
            ")"),
    };
}

// Makes abbreviations unique within each table, not across both: an account and a template may
// share one. It needs both tables to exist.
QStringList SQLiteSchemaDefinition::GetAbbreviationIndexesSql()
{
    // Rows without an abbreviation stay out of the index, so any number of them may exist. The
    // comparison is case-sensitive, so 'ab' and 'AB' count as different; the trim CHECK stops 'ab
    // ' from passing as a third variant.
    return {
        QStringLiteral(
            "CREATE UNIQUE INDEX IF NOT EXISTS idx_Accounts_Abbreviation ON Accounts (Abbreviation)\n"
            "WHERE Abbreviation IS NOT NULL"),
        QStringLiteral(
            "CREATE UNIQUE INDEX IF NOT EXISTS idx_Templates_Abbreviation ON Templates (Abbreviation)\n"
            "WHERE Abbreviation IS NOT NULL"),
    };
}

// An SQLite trigger handles a single event, so blocking all writes to a table takes three of them.
QStringList SQLiteSchemaDefinition::GetAccountsWriteProtectTriggersSql()
{
    return {
        WriteProtectTrigger("check_SchreibschutzKonto_Insert", "INSERT", "Accounts"),
        WriteProtectTrigger("check_SchreibschutzKonto_Update", "UPDATE", "Accounts"),
        WriteProtectTrigger("check_SchreibschutzKonto_Delete", "DELETE", "Accounts"),
    };
}

// These act alongside the year and bookable triggers on the same table. SQLite does not define the
// order in which triggers fire, so when a write breaks several rules, the message that comes back
// is not fixed.
QStringList SQLiteSchemaDefinition::GetTransactionsWriteProtectTriggersSql()
{
    return {
        WriteProtectTrigger("check_SchreibschutzRecord_Insert", "INSERT", "Transactions"),
        WriteProtectTrigger("check_SchreibschutzRecord_Update", "UPDATE", "Transactions"),
        WriteProtectTrigger("check_SchreibschutzRecord_Delete", "DELETE", "Transactions"),
    };
}

// General, ImportProfiles and ImportRules get no such triggers. That leaves WriteProtect itself
// open to being set back to '0', and profiles and rules can still be edited while it is set.
QStringList SQLiteSchemaDefinition::GetTemplatesWriteProtectTriggersSql()
{
    return {
        WriteProtectTrigger("check_SchreibschutzVorlage_Insert", "INSERT", "Templates"),
        WriteProtectTrigger("check_SchreibschutzVorlage_Update", "UPDATE", "Templates"),
        WriteProtectTrigger("check_SchreibschutzVorlage_Delete", "DELETE", "Templates"),
    };
}

// Collects the triggers that belong after the tables and default accounts. Creating them earlier
// would make the insert of account 0 fail, because accounts 1 to 3 would be missing.
QStringList SQLiteSchemaDefinition::GetAdditionalConstraintsSql()
{
    // Ids 1, 2 and 3 are the default accounts and 0 is the root. check_BookableChangeOK stops a
    // switch from '1' to '0' while a transaction uses the account as source or target; the switch
    // from '0' to '1' is not restricted here. For type 1, either switch must also set or clear
    // StartBalance in the same UPDATE to satisfy check_StartBalance.
    QStringList statements{
        YearConstraintTrigger("checkYearOnInsertOK", "INSERT", "Year constraint violated on INSERT."),
        YearConstraintTrigger("checkYearOnUpdateOK", "UPDATE", "Year constraint violated on UPDATE."),
        FixedAccountExistsTrigger("check_AssetAcc_Exists", 1, "Default Asset Account does not exist"),
        FixedAccountExistsTrigger("check_IncomeAcc_Exists", 2, "Default Income Account does not exist"),
        FixedAccountExistsTrigger("check_ExpenseAcc_Exists", 3, "Default Expense Account does not exist"),
        FixedAccountChangeTrigger("prevent_AssetAcc_Change", 1, "Default Asset Account cannot be changed"),
        FixedAccountChangeTrigger("prevent_IncomeAcc_Change", 2, "Default Income Account cannot be changed"),
        FixedAccountChangeTrigger("prevent_ExpenseAcc_Change", 3,
                                  "Default Expense Account cannot be changed"),
        QStringLiteral(
            "CREATE TRIGGER check_BookableChangeOK BEFORE UPDATE ON Accounts FOR EACH ROW\n"
            "WHEN NEW.IsBookable <> OLD.IsBookable AND NEW.IsBookable = '0'\n"
            "    AND EXISTS (SELECT 1 FROM Transactions\n"
            "                WHERE SourceAccountID = OLD.AccountID OR TargetAccountID = OLD.AccountID)\n"
            "BEGIN\n"
            "    SELECT RAISE(ABORT, 'Invalid change to Bookable field');\n"
            "END"),
        FixedAccountChangeTrigger("prevent_RootAccountChange", 0, "Root account cannot be changed"),
        RootChildrenTrigger("check_RootChildNodes_Insert", "INSERT"),
        RootChildrenTrigger("check_RootChildNodes_Delete", "DELETE"),
    };
    statements << GetAccountsWriteProtectTriggersSql() << GetTransactionsWriteProtectTriggersSql()
               << GetTemplatesWriteProtectTriggersSql();
    return statements;
}

// Meant for an empty database: General, Accounts, Transactions and Templates are created without
// IF NOT EXISTS, so a second run fails at the first statement. The list has no BEGIN or COMMIT;
// unless the caller opens a transaction, a failure midway leaves the earlier statements applied.
QStringList SQLiteSchemaDefinition::GetAllSchemaAndDataSql()
{
    QStringList statements;
    // Default rows directly follow their own table, and indexes and additional triggers come last
    // because SQLite needs the table they are attached to. A new table belongs before
    // GetAdditionalConstraintsSql if that list gains triggers on it.
    statements << GetGeneralTableSql() << GetGeneralDefaultDataSql() << GetAccountsTableSql()
               << GetAccountsDefaultDataSql() << GetTransactionsTableSql() << GetTemplatesTableSql()
               << GetImportProfilesTableSql() << GetImportRulesTableSql() << GetAbbreviationIndexesSql()
               << GetAdditionalConstraintsSql();
    return statements;
}
