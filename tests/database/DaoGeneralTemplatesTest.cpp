/*
 * Checks how the general record, transaction queries, templates and import rules are stored and
 * read back through the database interface. Each case writes through Db(), then reads the result
 * as a DataTable or as typed rows, and some also follow the change events in an EventLog. Raw SQL
 * sets up states that the cases do not create through the interface, such as a renamed table.
 * Template lists come back in binary name order, and the row indexes used in the checks depend on
 * that.
 */
#include <cmath>

#include "DaoTestSupport.h"

TEST_F(DaoTest, GeneralRecordAndWriteProtection)
{
    EventLog log;
    // Texts are trimmed on this path, and a blank comment and the year 0 are both stored as null.
    Db().ChangeGeneral(QStringLiteral(" Ann "), QStringLiteral("   "), 0, false, QStringLiteral(" USD "),
                       false);
    DataTable general = Db().GetGeneral();
    EXPECT_EQ(general.TableName(), QStringLiteral("General"));
    EXPECT_EQ(general.ColumnNames(),
              QStringList({"Username", "Comment", "Year", "YearConstraint", "Currency", "WriteProtect"}));
    EXPECT_EQ(general.Value(0, QStringLiteral("Username")).toString(), QStringLiteral("Ann"));
    EXPECT_TRUE(general.IsNull(0, QStringLiteral("Comment")));
    EXPECT_TRUE(general.IsNull(0, QStringLiteral("Year")));
    EXPECT_EQ(general.Value(0, QStringLiteral("Currency")).toString(), QStringLiteral("USD"));
    EXPECT_EQ(ThrownKey([&] {
                  Db().ChangeGeneral({}, QStringLiteral("a\x02"), 0, false, QStringLiteral("E"), false);
              }),
              QStringLiteral("AccountInvalidCharacterError"));

    // Protection blocks the new account but not the general record itself, otherwise the same
    // method could not switch it off again below.
    Db().ChangeWriteProtection(true);
    QString message;
    EXPECT_EQ(ThrownKey([&] { Account(QStringLiteral("Bank"), AccountTyp::Asset, 1); }, nullptr, &message),
              QStringLiteral("DatabaseSqlExecutionError"));
    EXPECT_TRUE(message.contains(QStringLiteral("Database is write protected")));
    Db().ChangeWriteProtection(false);
    Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    // Only a lower bound is checked, because just the first event, from ChangeGeneral, matters
    // here.
    ASSERT_GE(log.Events.size(), 3u);
    EXPECT_TRUE(log.Events[0].IsTable(QStringLiteral("General")));
    EXPECT_EQ(log.Events[0].ChangeType(), TableChangeType::Updated);

    // This static path works on a connector and stores the texts as given: " Bo " keeps its blanks
    // and the comment is not null, unlike with ChangeGeneral.
    SQLiteDatabaseInterface::UpdateGeneralSettings(Connector(), QStringLiteral(" Bo "), QString(), -1, true,
                                                   QStringLiteral("€"));
    general = Db().GetGeneral();
    EXPECT_EQ(general.Value(0, QStringLiteral("Username")).toString(), QStringLiteral(" Bo "));
    EXPECT_FALSE(general.IsNull(0, QStringLiteral("Comment")));
    EXPECT_EQ(general.Value(0, QStringLiteral("Comment")).toString(), QString());
    EXPECT_EQ(general.Value(0, QStringLiteral("YearConstraint")).toString(), QStringLiteral("1"));
}

TEST_F(DaoTest, TransactionCountsAnswerWithoutFailing)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    const int food = Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
    const int idle = Account(QStringLiteral("Idle"), AccountTyp::Asset, 1);
    EXPECT_FALSE(Db().HasTransactionsOutsideYear(2024));
    // The last day of the year tests the boundary: it lies outside 2024 but still inside 2023.
    Db().CreateTransaction(QStringLiteral("2023-12-31"), bank, food, QStringLiteral("a"), {}, 1, {});
    EXPECT_TRUE(Db().HasTransactionsOutsideYear(2024));
    EXPECT_FALSE(Db().HasTransactionsOutsideYear(2023));
    EXPECT_TRUE(Db().HasTransactionsForAccount(food));
    EXPECT_FALSE(Db().HasTransactionsForAccount(idle));
    // A failing query must not report a used account as unused.
    Raw(QStringLiteral("ALTER TABLE Transactions RENAME TO Moved"));
    // Both questions were answered with false while the table existed, so true can come only from
    // the failed query. A caller therefore cannot take true as proof that transactions exist.
    EXPECT_TRUE(Db().HasTransactionsForAccount(idle));
    EXPECT_TRUE(Db().HasTransactionsOutsideYear(2023));
}

TEST_F(DaoTest, TemplatesSearchValuesAndEvents)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    const int food = Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
    EventLog log;
    // An account id of -1 means no account, and an amount of 0 or a blank text is stored as null.
    const int rent =
        Db().CreateTemplate(QStringLiteral(" Monthly RENT "), bank, -1, QStringLiteral("  "), 0, false);
    const int rent2 = Db().CreateTemplate(QStringLiteral("rent"), bank, food,
                                          QStringLiteral("Rent $$_MM/JJJJ_$$"), 750, true);
    EXPECT_GT(rent2, rent);
    ASSERT_EQ(log.Events.size(), 2u);
    // The event carries the name as the caller passed it, blanks included, while the stored name
    // is trimmed. A listener that looks up the row by this key must allow for that.
    EXPECT_EQ(log.Events[0].NewRecordKey(), QStringLiteral(" Monthly RENT "));
    EXPECT_EQ(log.Events[0].ChangeType(), TableChangeType::Added);

    // The search ignores case and matches inside the name, so "rent" finds "Monthly RENT" too.
    // Capital M sorts before small r, which puts that template in row 0.
    DataTable found = Db().GetTemplates(QStringLiteral("rent"));
    EXPECT_EQ(found.ColumnNames(), QStringList({"TemplateId", "TemplateName", "Amount", "SourceAccountID",
                                                "SourceAccountPath", "TargetAccountID", "TargetAccountPath",
                                                "Text", "Abbreviation", "IsHidden", "AutoUpdateAmount"}));
    ASSERT_EQ(found.RowCount(), 2);
    EXPECT_EQ(found.Value(0, QStringLiteral("TemplateName")).toString(), QStringLiteral("Monthly RENT"));
    EXPECT_TRUE(found.IsNull(0, QStringLiteral("Amount")));
    EXPECT_TRUE(found.IsNull(0, QStringLiteral("Text")));
    EXPECT_EQ(found.Value(0, QStringLiteral("SourceAccountPath")).toString(), QStringLiteral("Assets.Bank"));
    EXPECT_TRUE(found.IsNull(0, QStringLiteral("TargetAccountPath")));
    EXPECT_EQ(found.Value(1, QStringLiteral("TargetAccountPath")).toString(),
              QStringLiteral("Expenses.Food"));
    EXPECT_EQ(found.Value(1, QStringLiteral("IsHidden")).toString(), QStringLiteral("1"));
    EXPECT_EQ(Db().GetTemplates(QStringLiteral("  ")).RowCount(), 2);
    // Neither name contains a percent sign, so finding both shows that it acts as a wildcard in
    // the search text.
    EXPECT_EQ(Db().GetTemplates(QStringLiteral("%")).RowCount(), 2);
    EXPECT_EQ(Db().GetTemplates(QStringLiteral("month")).RowCount(), 1);

    // A template needs at least one account. The first template above passed with only a source.
    EXPECT_EQ(ThrownKey([&] { Db().CreateTemplate(QStringLiteral("Empty"), -1, -1, {}, 0, false); }),
              QStringLiteral("DatabaseSqlExecutionError"));
    // The name "rent" is already taken, and the duplicate is refused with the same key as a
    // template without accounts. The key alone does not tell the two apart.
    EXPECT_EQ(ThrownKey([&] { Db().CreateTemplate(QStringLiteral("rent"), bank, -1, {}, 1, false); }),
              QStringLiteral("DatabaseSqlExecutionError"));
    // An update follows the same rules as a create: -1 clears the source account, and a negative
    // amount is stored as null, just like 0.
    Db().UpdateTemplate(rent, QStringLiteral("Flat"), -1, food, QStringLiteral("t"), -5, false);
    found = Db().GetTemplates(QStringLiteral("Flat"));
    ASSERT_EQ(found.RowCount(), 1);
    EXPECT_TRUE(found.IsNull(0, QStringLiteral("SourceAccountID")));
    EXPECT_TRUE(found.IsNull(0, QStringLiteral("Amount")));
    EXPECT_EQ(log.Events.back().ChangeType(), TableChangeType::Updated);
    EXPECT_EQ(log.Events.back().NewRecordKey(), QStringLiteral("Flat"));

    const std::vector<ImportTemplateData> forImport = Db().GetAllTemplatesImport();
    ASSERT_EQ(forImport.size(), 2u);
    // After the rename the order is "Flat", then "rent", since capital F sorts before small r.
    EXPECT_EQ(forImport[0].TemplateName, QStringLiteral("Flat"));
    EXPECT_FALSE(forImport[0].SourceAccountId.has_value());
    EXPECT_EQ(forImport[1].Amount, 750.0);

    Db().DeleteTemplate(rent);
    EXPECT_EQ(log.Events.back().ChangeType(), TableChangeType::Deleted);
    // A delete event has no key at all, so listeners must check for one before using it.
    EXPECT_FALSE(log.Events.back().NewRecordKey().has_value());
    EXPECT_EQ(Db().GetTemplates({}).RowCount(), 1);
}

TEST_F(DaoTest, DeletingATemplateOrphansItsRules)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    const int keep = Db().CreateTemplate(QStringLiteral("Keep"), bank, -1, {}, 0, false);
    const int drop = Db().CreateTemplate(QStringLiteral("Drop"), bank, -1, {}, 0, false);
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("P");
    profile.AccountId = bank;
    // The profile is saved first because its returned id ties the rules to it.
    const int p = Db().SaveImportProfile(profile);
    Db().CreateImportRule(p, QStringLiteral("a"), {}, {}, drop, 1);
    Db().CreateImportRule(p, QStringLiteral("b"), {}, {}, keep, 0);
    Db().DeleteTemplate(drop);
    const std::vector<ImportRule> rules = Db().GetRulesForProfile(p);
    // Deleting the template keeps its rule. The rule then reads back with template id 0 and an
    // empty name, while the rule of the other template is untouched.
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].TemplateId, 0);
    EXPECT_EQ(rules[0].TemplateName, QString());
    EXPECT_EQ(rules[1].TemplateId, keep);
    const auto items = Db().GetAllRulesWithProfileInfo();
    ASSERT_EQ(items.size(), 2u);
    // The list across profiles reports the lost template as a flag, so callers need not compare
    // the id with 0.
    EXPECT_TRUE(items[0].IsOrphaned);
    EXPECT_FALSE(items[1].IsOrphaned);
}

TEST_F(DaoTest, TypedTemplateRowsAgreeWithTheTemplateTable)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    const int food = Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
    Db().CreateTemplate(QStringLiteral("rent"), bank, food, QStringLiteral("Rent $$_MM/JJJJ_$$"), 750.25,
                        true);
    Db().CreateTemplate(QStringLiteral("Lunch"), -1, food, {}, 0, false);
    // States only older files or other programs leave: a text amount, an account that is gone.
    Raw(QStringLiteral("INSERT INTO Templates (TemplateName, SourceAccountID, Amount, IsHidden) "
                       "VALUES ('Old', 9999, '12.5', '0')"));
    // Beyond ASCII the order is by code point: U+1F600 after U+FF21, though UTF-16 puts it first.
    Db().CreateTemplate(QStringLiteral("\U0001F600 Smile"), bank, -1, {}, 0, false);
    // In UTF-16 the smile starts with the surrogate D83D, which is below FF21. In UTF-8 its first
    // byte is F0, above EF for the wide letter, so comparing bytes gives code point order.
    Db().CreateTemplate(QStringLiteral("\uFF21 Wide"), bank, -1, {}, 0, false);
    Db().CreateTemplate(QStringLiteral("\u00C4rger"), bank, -1, {}, 0, false);

    const DataTable table = Db().GetTemplates(QString());
    const TemplateTable rows = Db().GetTemplateRows();
    // The loop reads both results by the same index, so a different row count must stop the test
    // here.
    ASSERT_EQ(rows.RowCount(), table.RowCount());
    for (int i = 0; i < rows.RowCount(); ++i) {
        const TemplateRow &row = rows.Row(i);
        SCOPED_TRACE(rows.Name(i).toStdString());
        EXPECT_EQ(row.TemplateId, table.Value(i, QStringLiteral("TemplateId")).toInt());
        EXPECT_EQ(rows.Name(i), table.Value(i, QStringLiteral("TemplateName")).toString());
        // A null text column converts to an empty string, so null and empty count as equal in this
        // comparison. For the account ids, null is compared explicitly.
        EXPECT_EQ(rows.Text(i), table.Value(i, QStringLiteral("Text")).toString());
        EXPECT_EQ(row.SourceAccountID.has_value(), !table.IsNull(i, QStringLiteral("SourceAccountID")));
        EXPECT_EQ(row.TargetAccountID.has_value(), !table.IsNull(i, QStringLiteral("TargetAccountID")));
        EXPECT_EQ(rows.SourceAccountPath(i), table.Value(i, QStringLiteral("SourceAccountPath")).toString());
        EXPECT_EQ(rows.TargetAccountPath(i), table.Value(i, QStringLiteral("TargetAccountPath")).toString());
        EXPECT_EQ(row.IsHidden, table.Value(i, QStringLiteral("IsHidden")).toString() == QStringLiteral("1"));
    }
    // Binary name order: capitals first.
    EXPECT_EQ(rows.Name(0), QStringLiteral("Lunch"));
    // The loop leaves amounts out, so they are checked here. Lunch was created with 0, which reads
    // back as no value.
    EXPECT_FALSE(rows.Row(0).AmountValue().has_value());
    // The text '12.5' is still read as a number and becomes 1250 cents.
    EXPECT_EQ(rows.Row(1).AmountValue(), Money::FromCents(1250));
    // The id of the lost account is kept although its path is empty, so having an id does not
    // guarantee a path.
    EXPECT_EQ(rows.Row(1).SourceAccountID, 9999);
    EXPECT_EQ(rows.SourceAccountPath(1), QString()) << "an account that is gone has no path";
    // 750.25 must arrive as exactly 75025 cents, with nothing lost in the conversion from floating
    // point.
    EXPECT_EQ(rows.Row(2).AmountValue(), Money::FromCents(75025));
    EXPECT_EQ(rows.TargetAccountPath(2), QStringLiteral("Expenses.Food"));
}
