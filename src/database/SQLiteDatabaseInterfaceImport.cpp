// Import profiles and rules. Their texts are stored as given; no write sends an event.
#include "core/LocalizedExceptions.h"
#include "database/SQLiteConnection.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "database/SQLiteDatabaseInterfaceSql.h"
#include "database/SQLiteError.h"
#include "database/SQLiteSchemaDefinition.h"

namespace {

// An absent value becomes NULL, while 0 is a real value and is stored as 0; this matters for
// column numbers, where 0 and "not assigned" differ.
QVariant Optional(const std::optional<int> &value)
{
    return value ? QVariant(qint64(*value)) : QVariant();
}

QVariant Optional(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// Used for the second and third pattern and the bank account number, where an empty text says the
// same as none. Storing both as NULL lets RefuseDuplicatePatterns see them as equal.
QVariant NullWhenEmpty(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Keeps an empty text as an empty text and turns only a null QString into NULL. The first pattern
// and the auto-update flag go through here, so for them the two cases stay apart.
QVariant NullWhenNull(const QString &text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

// Ids of 0 and below mean "no template" and are stored as NULL. GetRulesForProfile and
// GetAllRulesWithProfileInfo turn the NULL back into 0.
QVariant TemplateRef(int templateId)
{
    return templateId > 0 ? QVariant(qint64(templateId)) : QVariant();
}

std::optional<int> OptionalInt(const DataRow &row, const QString &column)
{
    if (row.IsNull(column)) return std::nullopt;
    return static_cast<int>(row.GetInt(column));
}

std::optional<double> OptionalDouble(const SQLiteStatement &row, int column)
{
    if (row.IsNull(column)) return std::nullopt;
    return row.Double(column);
}

// Carries NULL over as a null QString so that a caller can still tell it from empty text; wrap it
// in TextOrEmpty where that difference should vanish.
QString NullableText(const SQLiteStatement &row, int column)
{
    return row.IsNull(column) ? QString() : row.Text(column);
}

QString TextOrEmpty(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Worded like SQLite's own message for this constraint, so a refusal by the check below reads the
// same as one raised by the table itself.
const QString DuplicatePatternsMessage = QStringLiteral(
    "UNIQUE constraint failed: ImportRules.ProfileID, ImportRules.TextPattern1, ImportRules.TextPattern2, "
    "ImportRules.TextPattern3");

// The table's UNIQUE rule treats NULL patterns as all different; compare with IS so that two
// rules with the same first pattern and no second or third one count as the same rule.
void RefuseDuplicatePatterns(const SQLiteConnection &connection, const QString &sql,
                             const QVariant &profileId, const QVariant &p1, const QVariant &p2,
                             const QVariant &p3, qint64 exceptRuleId)
{
    // Take two rules of profile 5 with the patterns RENT, NULL, NULL. With = the NULL comparisons
    // would yield NULL and the row would not be found; with IS they are true and the second rule
    // is refused. exceptRuleId leaves one rule out of the search: an update passes its own id so
    // that it does not clash with itself, an insert passes -1.
    const QVariant exists = connection.QueryScalar(
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM ImportRules WHERE ProfileID IS ? AND TextPattern1 IS ? "
                       "AND TextPattern2 IS ? AND TextPattern3 IS ? AND RuleID <> ?)"),
        {profileId, p1, p2, p3, exceptRuleId});
    // The sql argument is never run here; it only names the statement in the error, which is why
    // callers pass the insert or update that would have followed.
    if (exists.toLongLong() != 0)
        throw LocalizedExceptions::Database::SqlExecutionFailed(sql, DuplicatePatternsMessage);
}

} // namespace

// Gathers the statements for both tables into one Execute call, with those for the profiles ahead
// of those for the rules, whose ProfileID refers to them.
void SQLiteDatabaseInterface::EnsureImportTablesExist()
{
    std::vector<SqlCommand> statements;
    for (const QString &sql : SQLiteSchemaDefinition::GetImportProfilesTableSql())
        statements.emplace_back(sql);
    for (const QString &sql : SQLiteSchemaDefinition::GetImportRulesTableSql())
        statements.emplace_back(sql);
    Execute(statements);
}

// Columns are looked up by name, so this works with the SELECT * queries below whatever the column
// order in the file. The row has to contain all the profile columns.
ImportProfile SQLiteDatabaseInterface::ImportProfileFromRow(const DataRow &row)
{
    ImportProfile profile;
    profile.ProfileId = static_cast<int>(row.GetInt(Defs::P_ProfileID));
    profile.ProfileName = TextOrEmpty(row.GetText(Defs::P_ProfileName));
    profile.AccountId = static_cast<int>(row.GetInt(Defs::P_AccountID));
    profile.BankAccountNumber = TextOrEmpty(row.GetText(Defs::P_BankAccountNumber));
    const QString separator = row.GetText(Defs::P_Separator);
    // The profile holds a single character, so only the first one of the stored text counts. An
    // empty cell falls back to the semicolon, and the decimal mark below falls back to the comma
    // in the same way.
    profile.Separator = separator.isEmpty() ? QLatin1Char(';') : separator.at(0);
    profile.EncodingName = TextOrEmpty(row.GetText(Defs::P_Encoding));
    profile.DateFormat = TextOrEmpty(row.GetText(Defs::P_DateFormat));
    const QString decimalMark = row.GetText(Defs::P_DecimalMark);
    profile.DecimalMark = decimalMark.isEmpty() ? QLatin1Char(',') : decimalMark.at(0);
    profile.SkipLines = static_cast<int>(row.GetInt(Defs::P_SkipLines));
    // A NULL column number means the profile assigns no such column. It stays unset instead of
    // becoming 0, which would name a column.
    profile.ColDate = OptionalInt(row, Defs::P_ColDate);
    profile.ColAmount = OptionalInt(row, Defs::P_ColAmount);
    profile.ColNegativeAmount = OptionalInt(row, Defs::P_ColNegativeAmount);
    profile.ColText = OptionalInt(row, Defs::P_ColText);
    profile.ColVoucherID = OptionalInt(row, Defs::P_ColVoucherID);
    profile.ColRecipient = OptionalInt(row, Defs::P_ColRecipient);
    return profile;
}

std::vector<ImportProfile> SQLiteDatabaseInterface::GetAllImportProfiles()
{
    std::vector<ImportProfile> profiles;
    const DataTable table = Query(Sql(QStringLiteral("SELECT * FROM ImportProfiles ORDER BY ProfileName")),
                                  Defs::TableImportProfiles);
    for (const DataRow &row : table.Rows())
        profiles.push_back(ImportProfileFromRow(row));
    return profiles;
}

// An unknown id is an ordinary outcome and gives nullopt, not an exception.
std::optional<ImportProfile> SQLiteDatabaseInterface::GetImportProfileById(int profileId)
{
    const DataTable table =
        Query(Sql(QStringLiteral("SELECT * FROM ImportProfiles WHERE ProfileID = ?"), {qint64(profileId)}),
              Defs::TableImportProfiles);
    if (table.IsEmpty()) return std::nullopt;
    return ImportProfileFromRow(table.Row(0));
}

std::optional<ImportProfile> SQLiteDatabaseInterface::GetImportProfileByIban(const QString &iban)
{
    // Spaces are removed on both sides because numbers are stored as they were typed: "DE12 3456"
    // and "DE123456" match. Upper and lower case still count as different. The comparison is made
    // here and not in SQL, so all profiles are read; the query has no ORDER BY, so if several
    // match, whichever row comes first wins.
    const QString wanted = QString(iban).remove(QLatin1Char(' '));
    const DataTable table =
        Query(Sql(QStringLiteral("SELECT * FROM ImportProfiles")), Defs::TableImportProfiles);
    for (const DataRow &row : table.Rows())
        if (row.GetText(Defs::P_BankAccountNumber).remove(QLatin1Char(' ')) == wanted)
            return ImportProfileFromRow(row);
    return std::nullopt;
}

int SQLiteDatabaseInterface::GetProfileAccountId(int profileId)
{
    const DataTable table = Query(
        Sql(QStringLiteral("SELECT AccountID FROM ImportProfiles WHERE ProfileID = ?"), {qint64(profileId)}),
        Defs::TableImportProfiles);
    // -1 covers both an unknown profile and a profile whose account is NULL; callers cannot tell
    // the two apart.
    if (table.IsEmpty() || table.Row(0).IsNull(0)) return -1;
    return static_cast<int>(table.Row(0).Value(0).toLongLong());
}

// A ProfileId above 0 selects the update, anything else the insert. The return value is the id in
// both cases, so a caller that saves a new profile has to take it over, or the next save will
// insert a second one. The passed profile itself is not changed.
int SQLiteDatabaseInterface::SaveImportProfile(const ImportProfile &profile)
{
    // One list serves both statements, so its 14 values must stay in the column order of the
    // UPDATE and of the INSERT. A new column has to go to the same position in all three.
    const QVariantList values{profile.ProfileName,
                              qint64(profile.AccountId),
                              NullWhenEmpty(profile.BankAccountNumber),
                              QString(profile.Separator),
                              profile.EncodingName,
                              profile.DateFormat,
                              QString(profile.DecimalMark),
                              qint64(profile.SkipLines),
                              Optional(profile.ColDate),
                              Optional(profile.ColAmount),
                              Optional(profile.ColNegativeAmount),
                              Optional(profile.ColText),
                              Optional(profile.ColVoucherID),
                              Optional(profile.ColRecipient)};
    if (profile.ProfileId > 0) {
        QVariantList withId = values;
        // The id comes last because the WHERE placeholder follows the 14 column placeholders.
        withId << qint64(profile.ProfileId);
        Execute({Sql(QStringLiteral("UPDATE ImportProfiles SET ProfileName = ?, AccountID = ?, "
                                    "BankAccountNumber = ?, Separator = ?, Encoding = ?, DateFormat = ?, "
                                    "DecimalMark = ?, SkipLines = ?, ColDate = ?, ColAmount = ?, "
                                    "ColNegativeAmount = ?, ColText = ?, ColVoucherID = ?, ColRecipient = ? "
                                    "WHERE ProfileID = ?"),
                     withId)});
        // The id is returned even when no row has it; the update then simply changes nothing.
        return profile.ProfileId;
    }
    const QString sql = QStringLiteral(
        "INSERT INTO ImportProfiles (ProfileName, AccountID, BankAccountNumber, Separator, Encoding, "
        "DateFormat, "
        "DecimalMark, SkipLines, ColDate, ColAmount, ColNegativeAmount, ColText, ColVoucherID, ColRecipient) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    qint64 newId = 0;
    // Insert and MAX run in one transaction, so the id cannot come from another writer's profile.
    // As with templates, this relies on new rows getting the highest id.
    _connector->ExecuteInTransaction([&](SQLiteConnection &connection) {
        ExecuteChecked(connection, sql, values);
        const QVariant highest =
            connection.QueryScalar(QStringLiteral("SELECT MAX(ProfileID) FROM ImportProfiles"));
        newId = highest.isValid() ? highest.toLongLong() : 0;
    });
    return static_cast<int>(newId);
}

// Foreign keys are not enforced, so the rules have to be deleted explicitly or they would stay
// behind without a profile. Both deletes go into a single Execute call, rules first.
void SQLiteDatabaseInterface::DeleteImportProfile(int profileId)
{
    Execute({Sql(QStringLiteral("DELETE FROM ImportRules WHERE ProfileID = ?"), {qint64(profileId)}),
             Sql(QStringLiteral("DELETE FROM ImportProfiles WHERE ProfileID = ?"), {qint64(profileId)})});
}

std::vector<ImportRule> SQLiteDatabaseInterface::GetRulesForProfile(int profileId)
{
    // Rules come highest priority first, and the result keeps that order. Rules of equal priority
    // have no defined order among themselves.
    const DataTable table = Query(Sql(QStringLiteral("SELECT * FROM ImportRules WHERE ProfileID = ? "
                                                     "ORDER BY Priority DESC"),
                                      {qint64(profileId)}),
                                  Defs::TableImportRules);
    // The templates are loaded once, ahead of the loop, so that finding the names takes no query
    // per rule.
    const std::vector<ImportTemplateData> templates = GetAllTemplatesImport();
    std::vector<ImportRule> rules;
    for (const DataRow &row : table.Rows()) {
        ImportRule rule;
        rule.RuleId = static_cast<int>(row.GetInt(Defs::R_RuleID));
        rule.ProfileId = static_cast<int>(row.GetInt(Defs::R_ProfileID));
        rule.TextPattern1 = TextOrEmpty(row.GetText(Defs::R_TextPattern1));
        // A missing second pattern stays a null QString, while a missing first pattern is turned
        // into empty text above.
        rule.TextPattern2 = row.IsNull(Defs::R_TextPattern2) ? QString() : row.GetText(Defs::R_TextPattern2);
        // The default of 0 takes the place of NULL, the reverse of what TemplateRef does on
        // writing.
        rule.TemplateId = static_cast<int>(row.GetInt(Defs::R_TemplateId, 0));
        rule.Priority = static_cast<int>(row.GetInt(Defs::R_Priority));
        // This value remains when the rule has no template or when none of the loaded templates
        // has its id. Unlike GetAllRulesWithProfileInfo, this method does not mark such a rule as
        // orphaned.
        rule.TemplateName = QStringLiteral("");
        if (rule.TemplateId > 0)
            for (const ImportTemplateData &t : templates)
                if (t.TemplateId == rule.TemplateId) {
                    rule.TemplateName = t.TemplateName;
                    break;
                }
        // The columns from here on may be absent from a file's table, so HasColumn is asked before
        // the cell is touched. That works because the query is SELECT *; naming the columns would
        // make it fail on such a file. An absent column and a NULL cell both leave the member as
        // ImportRule initialises it.
        if (row.HasColumn(Defs::R_TextPattern3) && !row.IsNull(Defs::R_TextPattern3))
            rule.TextPattern3 = row.GetText(Defs::R_TextPattern3);
        if (row.HasColumn(Defs::R_MatchAmount) && !row.IsNull(Defs::R_MatchAmount))
            rule.MatchAmount = row.GetDouble(Defs::R_MatchAmount);
        if (row.HasColumn(Defs::R_AmountTolerancePercent) && !row.IsNull(Defs::R_AmountTolerancePercent))
            rule.AmountTolerancePercent = row.GetDouble(Defs::R_AmountTolerancePercent);
        if (row.HasColumn(Defs::R_AutoUpdateMatchAmount) && !row.IsNull(Defs::R_AutoUpdateMatchAmount))
            rule.AutoUpdateMatchAmount = row.GetText(Defs::R_AutoUpdateMatchAmount);
        rules.push_back(rule);
    }
    return rules;
}

// The two joins treat gaps differently: the inner join drops a rule whose profile does not exist,
// while the left join keeps a rule whose template is gone, so that it can be shown as orphaned.
// Unlike GetRulesForProfile, the query names every column and so needs all of them in the table.
std::vector<ImportRuleDisplayItem> SQLiteDatabaseInterface::GetAllRulesWithProfileInfo()
{
    return _connector->ExecuteReaderQuery(
        QStringLiteral(
            "SELECT R.RuleID, R.ProfileID, P.ProfileName, R.TemplateId, T.TemplateName, R.TextPattern1, "
            "R.TextPattern2, R.TextPattern3, R.Priority, R.MatchAmount, R.AmountTolerancePercent, "
            "R.AutoUpdateMatchAmount FROM ImportRules AS R "
            "JOIN ImportProfiles AS P ON R.ProfileID = P.ProfileID "
            "LEFT JOIN Templates AS T ON R.TemplateId = T.TemplateId "
            "ORDER BY P.ProfileName, R.Priority DESC"),
        {}, [](const SQLiteStatement &row) {
            // Cells are read by position, 0 to 11 in the order of the SELECT. Adding a column in
            // the middle of the query shifts every number after it.
            ImportRuleDisplayItem item;
            item.RuleId = static_cast<int>(row.Int64(0));
            item.ProfileId = static_cast<int>(row.Int64(1));
            item.ProfileName = TextOrEmpty(NullableText(row, 2));
            // NULL becomes 0, which the orphan test below relies on.
            item.TemplateId = row.IsNull(3) ? 0 : static_cast<int>(row.Int64(3));
            item.TemplateName = TextOrEmpty(NullableText(row, 4));
            item.TextPattern1 = TextOrEmpty(NullableText(row, 5));
            item.TextPattern2 = NullableText(row, 6);
            item.TextPattern3 = NullableText(row, 7);
            item.Priority = static_cast<int>(row.Int64(8));
            // A template id whose template is gone (no joined row) orphans the rule as well.
            item.IsOrphaned = item.TemplateId == 0 || row.IsNull(4);
            // Amount and tolerance stay unset when NULL, so that a limit of 0 can be told from no
            // limit at all.
            item.MatchAmount = OptionalDouble(row, 9);
            item.AmountTolerancePercent = OptionalDouble(row, 10);
            item.AutoUpdateMatchAmount = NullableText(row, 11);
            return item;
        });
}

int SQLiteDatabaseInterface::CreateImportRule(int profileId, const QString &textPattern1,
                                              const QString &textPattern2, const QString &textPattern3,
                                              int templateId, int priority, std::optional<double> matchAmount,
                                              std::optional<double> amountTolerancePercent,
                                              const QString &autoUpdateMatchAmount)
{
    // The patterns are brought into their stored form first, and the same three values go to both
    // the duplicate check and the insert. Checking the raw texts could miss a clash, since an
    // empty second pattern is stored as NULL.
    const QVariant p1 = NullWhenNull(textPattern1);
    const QVariant p2 = NullWhenEmpty(textPattern2);
    const QVariant p3 = NullWhenEmpty(textPattern3);
    const QString sql =
        QStringLiteral("INSERT INTO ImportRules (ProfileID, TextPattern1, TextPattern2, TextPattern3, "
                       "TemplateId, Priority, MatchAmount, AmountTolerancePercent, "
                       "AutoUpdateMatchAmount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    qint64 newId = 0;
    _connector->ExecuteInTransaction([&](SQLiteConnection &connection) {
        // Runs in the same transaction as the insert, so no rule with the same patterns can slip
        // in between. The -1 excludes no existing rule, and a refusal throws before anything is
        // inserted.
        RefuseDuplicatePatterns(connection, sql, qint64(profileId), p1, p2, p3, -1);
        ExecuteChecked(connection, sql,
                       {qint64(profileId), p1, p2, p3, TemplateRef(templateId), qint64(priority),
                        Optional(matchAmount), Optional(amountTolerancePercent),
                        NullWhenNull(autoUpdateMatchAmount)});
        // Read before the transaction ends, and again counting on the new row having the highest
        // RuleID.
        const QVariant highest =
            connection.QueryScalar(QStringLiteral("SELECT MAX(RuleID) FROM ImportRules"));
        newId = highest.isValid() ? highest.toLongLong() : 0;
    });
    return static_cast<int>(newId);
}

void SQLiteDatabaseInterface::UpdateImportRule(int ruleId, const QString &textPattern1,
                                               const QString &textPattern2, const QString &textPattern3,
                                               int templateId, int priority)
{
    // The final false keeps the amount columns out of the statement. The two nullopt values and
    // the null text are therefore ignored and do not clear what is stored.
    UpdateImportRule(ruleId, textPattern1, textPattern2, textPattern3, templateId, priority, std::nullopt,
                     std::nullopt, QString(), false);
}

// With updateAmountFields set, the three amount values are written as they are, and an unset one
// overwrites the column with NULL. Without it, those columns keep their contents. The rule's
// profile cannot be changed through this method.
void SQLiteDatabaseInterface::UpdateImportRule(int ruleId, const QString &textPattern1,
                                               const QString &textPattern2, const QString &textPattern3,
                                               int templateId, int priority,
                                               std::optional<double> matchAmount,
                                               std::optional<double> amountTolerancePercent,
                                               const QString &autoUpdateMatchAmount, bool updateAmountFields)
{
    const QVariant p1 = NullWhenNull(textPattern1);
    const QVariant p2 = NullWhenEmpty(textPattern2);
    const QVariant p3 = NullWhenEmpty(textPattern3);
    QString sql =
        QStringLiteral("UPDATE ImportRules SET TextPattern1 = ?, TextPattern2 = ?, TextPattern3 = ?, "
                       "TemplateId = ?, Priority = ?");
    // The placeholders are positional, so the SQL text and this list have to grow in step: five
    // values, then three more if the amount fields are included, then the rule id. That makes six
    // or nine values in all.
    QVariantList values{p1, p2, p3, TemplateRef(templateId), qint64(priority)};
    if (updateAmountFields) {
        sql += QStringLiteral(", MatchAmount = ?, AmountTolerancePercent = ?, AutoUpdateMatchAmount = ?");
        values << Optional(matchAmount) << Optional(amountTolerancePercent)
               << NullWhenNull(autoUpdateMatchAmount);
    }
    sql += QStringLiteral(" WHERE RuleID = ?");
    values << qint64(ruleId);
    _connector->ExecuteInTransaction([&](SQLiteConnection &connection) {
        // The caller passes no profile, but patterns only have to be unique within one, so it is
        // looked up from the rule. If the lookup gives no value, as for an unknown rule id, the
        // check is skipped and the update matches no row. Passing ruleId as the exception lets a
        // rule be saved with its patterns unchanged.
        const QVariant profileId = connection.QueryScalar(
            QStringLiteral("SELECT ProfileID FROM ImportRules WHERE RuleID = ?"), {qint64(ruleId)});
        if (profileId.isValid()) RefuseDuplicatePatterns(connection, sql, profileId, p1, p2, p3, ruleId);
        ExecuteChecked(connection, sql, values);
    });
}

// Touches only the amount, so the patterns stay the same and no duplicate check is needed.
void SQLiteDatabaseInterface::UpdateRuleMatchAmount(int ruleId, double newMatchAmount)
{
    Execute({Sql(QStringLiteral("UPDATE ImportRules SET MatchAmount = ? WHERE RuleID = ?"),
                 {newMatchAmount, qint64(ruleId)})});
}

// A null QString clears the flag to NULL; an empty one is stored as empty text.
void SQLiteDatabaseInterface::UpdateRuleAutoUpdateFlag(int ruleId, const QString &autoUpdateFlag)
{
    Execute({Sql(QStringLiteral("UPDATE ImportRules SET AutoUpdateMatchAmount = ? WHERE RuleID = ?"),
                 {NullWhenNull(autoUpdateFlag), qint64(ruleId)})});
}

void SQLiteDatabaseInterface::DeleteImportRule(int ruleId)
{
    Execute({Sql(QStringLiteral("DELETE FROM ImportRules WHERE RuleID = ?"), {qint64(ruleId)})});
}

std::vector<ImportTemplateData> SQLiteDatabaseInterface::GetAllTemplatesImport()
{
    std::vector<ImportTemplateData> result;
    // Goes through GetTemplates, so the list comes sorted by name, and the account paths are
    // filled in although they are not used here.
    const DataTable table = GetTemplates(QString());
    for (const DataRow &row : table.Rows()) {
        ImportTemplateData data;
        data.TemplateId = static_cast<int>(row.GetInt(Defs::V_TemplateId, 0));
        data.TemplateName = TextOrEmpty(row.GetText(Defs::V_TemplateName));
        data.Text = TextOrEmpty(row.GetText(Defs::V_Text));
        // Account ids and the amount are copied only when present. For NULL the member keeps the
        // value ImportTemplateData starts with, so a missing account is not mistaken for account
        // 0, nor a missing amount for zero.
        if (!row.IsNull(Defs::V_SourceAccountID))
            data.SourceAccountId = static_cast<int>(row.GetInt(Defs::V_SourceAccountID));
        if (!row.IsNull(Defs::V_TargetAccountID))
            data.TargetAccountId = static_cast<int>(row.GetInt(Defs::V_TargetAccountID));
        if (!row.IsNull(Defs::V_Amount)) data.Amount = row.GetDouble(Defs::V_Amount);
        result.push_back(data);
    }
    return result;
}
