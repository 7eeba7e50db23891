// The general record and the templates.
#include <algorithm>
#include <cmath>
#include <sqlcipher/sqlite3.h>

#include "core/LocalizedExceptions.h"
#include "core/NumberParser.h"
#include "database/SQLiteConnection.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "database/SQLiteDatabaseInterfaceSql.h"
#include "database/SQLiteError.h"

namespace {

// A year below 1 means that no year is set: 0 and -1 are stored as NULL, 2024 as 2024.
QVariant YearValue(int year)
{
    return year < 1 ? QVariant() : QVariant(qint64(year));
}

QString Flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Only negative ids stand for "no account" and become NULL. An id of 0 is written as 0, so callers
// have to pass -1 or the like to leave a side open.
QVariant AccountValue(int accountId)
{
    return accountId < 0 ? QVariant() : QVariant(qint64(accountId));
}

// Zero and negative amounts are stored as NULL, meaning a template without an amount: 12.5 stays
// 12.5, while 0 and -3 become NULL. GetTemplateRows then reports such a row without setting
// HasAmount.
QVariant TemplateAmount(double amount)
{
    return amount > 0 ? QVariant(amount) : QVariant();
}

// A count query's answer; `onFailure` when it fails.
QString ValueText(sqlite3_value *value)
{
    // The text has to be fetched before its length: sqlite3_value_text may convert the value to
    // UTF-8, and sqlite3_value_bytes then gives the size of that form. A null pointer, as for a
    // NULL cell, must not reach fromUtf8 together with a length.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(value)) : QStringLiteral("");
}

std::optional<std::int32_t> ValueAccount(sqlite3_value *value)
{
    // The type is tested first because sqlite3_value_int64 turns NULL into 0, which could not be
    // told from a stored account id of 0.
    if (sqlite3_value_type(value) == SQLITE_NULL) return std::nullopt;
    return JournalId(sqlite3_value_int64(value));
}

bool CountAboveZero(SQLiteDatabaseConnector &connector, const QString &sql, const QVariantList &values,
                    bool onFailure)
{
    // No table, no row and a NULL count all read as "none". Every exception ends here, so a caller
    // sees a failure only through the onFailure value it chose, and has to choose it by which
    // wrong answer does less harm.
    try {
        std::optional<DataTable> table = connector.GetSQLQueryTable(sql, values, QStringLiteral("Count"));
        if (!table || table->IsEmpty() || table->Row(0).IsNull(0)) return false;
        return table->Row(0).Value(0).toLongLong() > 0;
    } catch (...) {
        return onFailure;
    }
}

} // namespace

DataTable SQLiteDatabaseInterface::GetGeneral()
{
    return Query(Sql(QStringLiteral(
                     "SELECT Username, Comment, Year, YearConstraint, Currency, WriteProtect FROM General")),
                 Defs::TableGeneral);
}

void SQLiteDatabaseInterface::ChangeGeneral(const QString &strUserName, const QString &strComment, int year,
                                            bool bYearConstraint, const QString &strCurrency,
                                            bool bWriteProtection)
{
    // All three texts are converted before anything is written, so if a conversion throws, the
    // record is left as it was.
    const QVariant user = SQLString(strUserName, QStringLiteral("Username"));
    const QVariant comment = SQLString(strComment, QStringLiteral("Comment"));
    const QVariant currency = SQLString(strCurrency, QStringLiteral("Currency"));
    Execute({Sql(QStringLiteral("UPDATE General SET Username = ?, Comment = ?, Year = ?, YearConstraint = ?, "
                                "Currency = ?, WriteProtect = ?"),
                 {user, comment, YearValue(year), Flag(bYearConstraint), currency, Flag(bWriteProtection)})});
    // Sent only once Execute has returned; when the write throws, listeners hear nothing of a
    // change that did not happen.
    NotifyGeneralChanged();
}

// Changes the one flag and leaves the other settings alone, so a caller need not read and pass
// back the whole record as with ChangeGeneral.
void SQLiteDatabaseInterface::ChangeWriteProtection(bool flag)
{
    Execute({Sql(QStringLiteral("UPDATE General SET WriteProtect = ?"), {Flag(flag)})});
    NotifyGeneralChanged();
}

// Works on the connector passed in, not on the member one, and differs from ChangeGeneral in three
// ways: WriteProtect keeps its value, the texts skip the SQLString conversion, and no notification
// is sent.
void SQLiteDatabaseInterface::UpdateGeneralSettings(SQLiteDatabaseConnector &connector,
                                                    const QString &username, const QString &comment, int year,
                                                    bool yearConstraint, const QString &currency)
{
    // Replaces a null QString, so that what gets bound is never a null string; other texts pass
    // through unchanged.
    auto asGiven = [](const QString &text) { return text.isNull() ? QStringLiteral("") : text; };
    connector.ExecuteSQLStatements(std::vector<SqlCommand>{Sql(
        QStringLiteral("UPDATE General SET Username = ?, Comment = ?, Year = ?, "
                       "YearConstraint = ?, Currency = ?"),
        {asGiven(username), asGiven(comment), YearValue(year), Flag(yearConstraint), asGiven(currency)})});
}

// strftime('%Y') yields text, which is why the year is bound as text too: for 2024, a row dated
// 2023-12-31 gives '2023' and counts. A date SQLite cannot read gives NULL, and a comparison with
// NULL is not true, so such a row is not counted. A failed query answers true, as if there were
// transactions outside the year.
bool SQLiteDatabaseInterface::HasTransactionsOutsideYear(int year)
{
    return CountAboveZero(*_connector,
                          QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE strftime('%Y', Date) <> ?"),
                          {QString::number(year)}, true);
}

bool SQLiteDatabaseInterface::HasTransactionsForAccount(int accountId)
{
    // A failed query must not let a caller treat a used account as unused.
    return CountAboveZero(
        *_connector,
        QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE SourceAccountID = ? OR TargetAccountID = ?"),
        {qint64(accountId), qint64(accountId)}, true);
}

// Reports the first use found, in the order transactions, templates, import profiles. An account
// used by both a transaction and a template therefore comes back as Transactions, and the result
// does not list further uses. A count that fails reads as zero here, whereas
// HasTransactionsForAccount answers true in that case.
SQLiteDatabaseInterface::AccountUse SQLiteDatabaseInterface::GetAccountUse(int accountId)
{
    // The same id is bound twice, once for the source and once for the target placeholder.
    const QVariantList twice{qint64(accountId), qint64(accountId)};
    if (CountAboveZero(*_connector,
                       QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE SourceAccountID = ? OR "
                                      "TargetAccountID = ?"),
                       twice, false))
        return AccountUse::Transactions;
    if (CountAboveZero(
            *_connector,
            QStringLiteral("SELECT COUNT(*) FROM Templates WHERE SourceAccountID = ? OR TargetAccountID = ?"),
            twice, false))
        return AccountUse::Templates;
    // A file may lack the import tables, so their presence is checked before the count is run.
    if (TableExists(Defs::TableImportProfiles) &&
        CountAboveZero(*_connector, QStringLiteral("SELECT COUNT(*) FROM ImportProfiles WHERE AccountID = ?"),
                       {qint64(accountId)}, false))
        return AccountUse::ImportProfiles;
    return AccountUse::None;
}

DataTable SQLiteDatabaseInterface::GetTemplates(const QString &templateName)
{
    // The name becomes a LIKE pattern, so this is a search and not an exact lookup.
    // GetAllTemplatesImport passes a null name to get the full list.
    const QString pattern = SQLSearchString(templateName, QStringLiteral("TemplateName"), false);
    DataTable table =
        Query(Sql(QStringLiteral(
                      "SELECT TemplateId, TemplateName, Amount, SourceAccountID, '' AS SourceAccountPath, "
                      "TargetAccountID, '' AS TargetAccountPath, Text, Abbreviation, IsHidden, "
                      "AutoUpdateAmount FROM Templates WHERE TemplateName LIKE ? ORDER BY TemplateName"),
                  {pattern}),
              Defs::TableTemplates);
    // The query returns the two path columns only as empty placeholders; here they are filled in
    // from the account ids beside them. The aliases in the SELECT have to match the column names
    // passed here.
    FillWithAccPath(table, Defs::V_SourceAccountID, Defs::T_SourceAccountPath, Defs::V_TargetAccountID,
                    Defs::T_TargetAccountPath);
    return table;
}

TemplateTable SQLiteDatabaseInterface::GetTemplateRows()
{
    TemplateTable table;
    GetTemplateRows(table);
    return table;
}

// Refills a table the caller owns, which allows one table to be reused across reloads. Old rows
// are dropped first and the account path lookup is set before the rows are appended. It reads the
// raw SQLite values instead of going through a DataTable, so each column's stored type has to be
// handled here.
void SQLiteDatabaseInterface::GetTemplateRows(TemplateTable &table)
{
    table.Clear();
    table.SetAccounts(GetAccountPathLookup());
    // The view points into memory owned by SQLite and is valid only until the statement moves on
    // or the value is converted. It must not be kept beyond the callback for its row.
    const auto textOf = [](sqlite3_value *value) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value)))
                    : std::string_view();
    };
    _connector->ForEachRow(
        QStringLiteral("SELECT TemplateId, TemplateName, Amount, SourceAccountID, TargetAccountID, Text, "
                       "IsHidden FROM Templates"),
        {}, [&](const SQLiteStatement &statement) {
            sqlite3_stmt *stmt = statement.Handle();
            TemplateRow row;
            row.TemplateId = JournalId(sqlite3_value_int64(sqlite3_column_value(stmt, 0)));
            const std::string_view name = textOf(sqlite3_column_value(stmt, 1));
            sqlite3_value *amount = sqlite3_column_value(stmt, 2);
            // The stored type decides how the amount is read. NULL, and text that does not parse,
            // leave HasAmount and Amount as TemplateRow initialises them; integers and reals both
            // take the default branch. Without the NULL case an empty amount would be read as 0.0
            // and shown as a real zero.
            switch (sqlite3_value_type(amount)) {
            case SQLITE_NULL:
                break;
            case SQLITE_TEXT:
                // Older files may hold the amount as text.
                if (const std::optional<Money> parsed =
                        NumberParser::TryParseInvariantMoney(ValueText(amount))) {
                    row.HasAmount = true;
                    row.Amount = parsed->Ticks();
                }
                break;
            default:
                row.HasAmount = true;
                row.Amount = Money::FromDouble(sqlite3_value_double(amount)).Ticks();
            }
            // Either side may be open; a NULL account gives nullopt, not account 0.
            row.SourceAccountID = ValueAccount(sqlite3_column_value(stmt, 3));
            row.TargetAccountID = ValueAccount(sqlite3_column_value(stmt, 4));
            const std::string_view text = textOf(sqlite3_column_value(stmt, 5));
            // Hidden exactly when the cell reads "1".
            sqlite3_value *hidden = sqlite3_column_value(stmt, 6);
            // Flags written by this class are bound as text, yet the cell may hold either type.
            // Integer 1 and the single character '1' count as hidden; 2, '01', 'true' and NULL do
            // not. The length test comes first so that the character is read only when there is
            // one.
            switch (sqlite3_value_type(hidden)) {
            case SQLITE_INTEGER:
                row.IsHidden = sqlite3_value_int64(hidden) == 1;
                break;
            case SQLITE_TEXT:
                row.IsHidden = sqlite3_value_bytes(hidden) == 1 && sqlite3_value_text(hidden)[0] == '1';
                break;
            default:
                row.IsHidden = false;
            }
            // Name and text are handed over while their views still point at the current row.
            table.Append(row, name, text);
        });
    // SQLite's ORDER BY would walk the name index and look every row up; a sort of the rows read
    // in table order gives the same (binary) order at a fraction of the cost, and none at all
    // when the rows come in name order.
    table.SortByName();
}

int SQLiteDatabaseInterface::CreateTemplate(const QString &templateName, int sourceAccountId,
                                            int targetAccountId, const QString &strText, double amount,
                                            bool isHidden)
{
    const QVariant name = SQLNotNullString(templateName, QStringLiteral("TemplateName"));
    const QVariant text = SQLString(strText, QStringLiteral("Text"));
    const QString sql =
        QStringLiteral("INSERT INTO Templates (TemplateName, SourceAccountID, TargetAccountID, Amount, "
                       "Text, IsHidden) VALUES (?, ?, ?, ?, ?, ?)");
    // Declared outside the lambda so that the id read inside the transaction is still there for
    // the return.
    qint64 newId = 0;
    // The insert and the id lookup share one transaction, so no other writer can add a template
    // between them and have its id returned instead. Taking MAX relies on a new row receiving the
    // highest TemplateId.
    _connector->ExecuteInTransaction([&](SQLiteConnection &connection) {
        try {
            connection.Execute(sql, {name, AccountValue(sourceAccountId), AccountValue(targetAccountId),
                                     TemplateAmount(amount), text, Flag(isHidden)});
        } catch (const SQLiteError &e) {
            // The SQLite message is wrapped together with the statement. As it is thrown inside
            // the callback, it also leaves ExecuteInTransaction, and the notification below is not
            // reached.
            throw LocalizedExceptions::Database::SqlExecutionFailed(sql, e.Message());
        }
        const QVariant highest =
            connection.QueryScalar(QStringLiteral("SELECT MAX(TemplateId) FROM Templates"));
        newId = highest.isValid() ? highest.toLongLong() : 0;
    });
    NotifyTemplateChanged(TableChangeType::Added, templateName);
    return static_cast<int>(newId);
}

// Abbreviation and AutoUpdateAmount are not in the statement and keep their values. A negative
// account id or an amount of 0 or less clears the column, as in CreateTemplate. An id that matches
// no row changes nothing, but the notification is still sent.
void SQLiteDatabaseInterface::UpdateTemplate(int iTemplateId, const QString &templateName,
                                             int sourceAccountId, int targetAccountId, const QString &strText,
                                             double amount, bool isHidden)
{
    const QVariant name = SQLNotNullString(templateName, QStringLiteral("TemplateName"));
    const QVariant text = SQLString(strText, QStringLiteral("Text"));
    Execute(
        {Sql(QStringLiteral("UPDATE Templates SET TemplateName = ?, SourceAccountID = ?, "
                            "TargetAccountID = ?, Amount = ?, Text = ?, IsHidden = ? WHERE TemplateId = ?"),
             {name, AccountValue(sourceAccountId), AccountValue(targetAccountId), TemplateAmount(amount),
              text, Flag(isHidden), qint64(iTemplateId)})});
    NotifyTemplateChanged(TableChangeType::Updated, templateName);
}

void SQLiteDatabaseInterface::DeleteTemplate(int iTemplateId)
{
    // The rules' reference is declared ON DELETE SET NULL, but foreign keys are not enforced:
    // clear it in the same transaction, or the rules point at nothing and are not shown as orphaned.
    std::vector<SqlCommand> statements{
        Sql(QStringLiteral("DELETE FROM Templates WHERE TemplateId = ?"), {qint64(iTemplateId)})};
    // The second statement is added only when the table is there, since in a file without import
    // rules it would fail and take the delete down with it.
    if (TableExists(Defs::TableImportRules))
        statements.emplace_back(
            QStringLiteral("UPDATE ImportRules SET TemplateId = NULL WHERE TemplateId = ?"),
            QVariantList{qint64(iTemplateId)});
    Execute(statements);
    // Only the id is known at this point, so the event carries a null name.
    NotifyTemplateChanged(TableChangeType::Deleted, QString());
}
