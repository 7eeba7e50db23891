/*
 * Sits between the program's table code and one shared connector: it announces table changes on
 * the message bus, turns entered text into values for SQL, finds free ids and numbers in loaded
 * tables, and passes statements on. Account changes drop the account caches before they are
 * announced, and transaction changes raise a serial number that travels with the event. The value
 * rules and table searches work on their arguments alone, and refused input or a failed search
 * ends in a localized exception.
 */
#include "database/SQLiteDatabaseInterface.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "core/General.h"
#include "core/LocalizedExceptions.h"
#include "core/MessageBus.h"
#include "core/PlatformExceptions.h"
#include "database/SQLiteConnection.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterfaceSql.h"
#include "database/SQLiteError.h"

SQLiteDatabaseInterface::SQLiteDatabaseInterface(std::shared_ptr<SQLiteDatabaseConnector> connector)
    : _connector(std::move(connector))
{
    // Tests the member, since the parameter has been moved from. The methods below use the
    // connector without a null test and rely on this.
    if (!_connector)
        throw std::invalid_argument(
            "SQLiteDatabaseInterface constructor: invalid SQLiteDatabaseConnector (Parameter 'connector')");
}

SQLiteDatabaseInterface::~SQLiteDatabaseInterface() = default;

// ---- Change events ----

void SQLiteDatabaseInterface::NotifyAccountChanged(TableChangeType changeType, std::optional<int> newRecordId)
{
    // Dropped before the message goes out, so a receiver that reads accounts in response does not
    // get the old ones.
    DropAccountCaches();
    // The optional itself is tested, not the number, so an id of 0 is still sent as an id.
    if (newRecordId)
        MessageBus::Current().SendMessage(
            TableChangedEvent(Defs::TableAccounts, changeType, *newRecordId).From(this));
    else
        MessageBus::Current().SendMessage(TableChangedEvent(Defs::TableAccounts, changeType).From(this));
}

void SQLiteDatabaseInterface::NotifyTransactionChanged(TableChangeType changeType,
                                                       std::optional<int> newRecordId,
                                                       std::optional<JournalRowChange> change)
{
    // Raised before the event is built, so the event carries the new number: at 7, the next one is
    // sent with 8. Later events thus have higher serials, and a receiver can tell which is newer.
    ++_journalSerial;
    TableChangedEvent event = newRecordId
                                  ? TableChangedEvent(Defs::TableTransactions, changeType, *newRecordId)
                                  : TableChangedEvent(Defs::TableTransactions, changeType);
    if (change) event = event.WithJournalChange(std::move(*change));
    MessageBus::Current().SendMessage(event.From(this).WithSerial(_journalSerial));
}

void SQLiteDatabaseInterface::NotifyTemplateChanged(TableChangeType changeType, const QString &newRecordKey)
{
    // Null means no key was given. An empty but non-null key is still sent as a key.
    if (!newRecordKey.isNull())
        MessageBus::Current().SendMessage(
            TableChangedEvent(Defs::TableTemplates, changeType, newRecordKey).From(this));
    else
        MessageBus::Current().SendMessage(TableChangedEvent(Defs::TableTemplates, changeType).From(this));
}

void SQLiteDatabaseInterface::NotifyGeneralChanged()
{
    MessageBus::Current().SendMessage(
        TableChangedEvent(Defs::TableGeneral, TableChangeType::Updated).From(this));
}

// All three go together, so that no cache still describes accounts the others have dropped.
void SQLiteDatabaseInterface::DropAccountCaches()
{
    _accountPathCache.reset();
    _allAccountsCache.reset();
    _accountLookupCache.reset();
}

// ---- Value rules ----

namespace {

// The label is looked up only for a refused value: the rules run for every value written.
void CheckFreeText(const QString &value, const QString &labelKey)
{
    try {
        General::CheckString(value, true, labelKey);
    } catch (const LocalizedException &e) {
        // The first parameter of the caught error is kept and the label key is replaced by its
        // text. value(0) gives an empty value when there are no parameters.
        throw LocalizedExceptions::Account::InvalidCharacter(e.MessageParameters().value(0).toString(),
                                                             General::GetResource(labelKey));
    }
}

} // namespace

// Blank text becomes a null QVariant, and "  Rent " becomes "Rent". The check sees the untrimmed
// text, so characters that trimming would remove are judged too.
QVariant SQLiteDatabaseInterface::SQLString(const QString &value, const QString &labelKey)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) return QVariant();
    CheckFreeText(value, labelKey);
    return trimmed;
}

// Blank text is refused first, so the null result of SQLString cannot come out of here.
QVariant SQLiteDatabaseInterface::SQLNotNullString(const QString &value, const QString &labelKey)
{
    if (value.trimmed().isEmpty())
        throw LocalizedExceptions::Validation::FieldRequired(General::GetResource(labelKey));
    return SQLString(value, labelKey);
}

// Builds a LIKE pattern: "rent" gives "%rent%", or plain "rent" when exact. Blank input gives
// "%%", which matches any text but not NULL.
QString SQLiteDatabaseInterface::SQLSearchString(const QString &value, const QString &labelKey, bool exact)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("%%");
    CheckFreeText(value, labelKey);
    return exact ? trimmed : QStringLiteral("%") + trimmed + QStringLiteral("%");
}

// Any character other than '1' and '0' means no filter, and the pattern then matches both values.
QVariant SQLiteDatabaseInterface::SQLSearchBool(QChar value)
{
    if (value == QLatin1Char('1')) return qint64(1);
    if (value == QLatin1Char('0')) return qint64(0);
    return QStringLiteral("%%");
}

// ---- Table functions ----

QHash<QString, std::vector<DataRow>> SQLiteDatabaseInterface::GetGroupedHashTable(const DataTable &table,
                                                                                  const QString &column)
{
    QHash<QString, std::vector<DataRow>> groups;
    const int index = table.ColumnIndex(column);
    // Rows with the same cell text share a group and keep their table order within it; the groups
    // themselves have no order.
    for (const DataRow &row : table.Rows())
        groups[DataTable::CellText(row.Value(index))].push_back(row);
    return groups;
}

// Upper case and trimming apply to both sides, so "Cash " is taken when the table holds "cash". A
// missing column is thrown inside the try and therefore reaches the caller as QueryFailed.
bool SQLiteDatabaseInterface::IsValueFree(const DataTable &table, const QString &column, const QString &value)
{
    try {
        const QLocale locale;
        const QString wanted = locale.toUpper(value.trimmed());
        const int index = table.ColumnIndex(column);
        if (index < 0)
            throw std::invalid_argument("Column '" + column.toStdString() + "' does not belong to table.");
        for (const DataRow &row : table.Rows())
            if (locale.toUpper(DataTable::CellText(row.Value(index)).trimmed()) == wanted) return false;
        return true;
    } catch (const std::exception &e) {
        throw LocalizedExceptions::Database::QueryFailed(ExceptionMessage(e), std::current_exception());
    }
}

// Looks only at the last row, so the table must be sorted by this column in ascending order: a
// last id of 41 gives 42. An empty table or a last cell that is not a number gives 0.
int SQLiteDatabaseInterface::GetNextFreeID(const DataTable &table, const QString &column)
{
    qint64 next = 0;
    if (!table.IsEmpty()) {
        const QVariant last = table.Rows().back().Value(table.ColumnIndex(column));
        bool ok = false;
        next = last.toLongLong(&ok) + 1;
        if (!ok) next = 0;
    }
    // The sum is 64 bits wide, so an id of INT_MAX gives 2147483648 and is refused here instead of
    // wrapping. The search also catches a number already used in an earlier row.
    if (next < 0 || next > INT_MAX || !IsValueFree(table, column, QString::number(next)))
        throw LocalizedExceptions::Database::QueryFailed(QStringLiteral("Error searching for new ID"));
    return static_cast<int>(next);
}

int SQLiteDatabaseInterface::GetNextFreeNumber(const DataTable &table, int min, int max,
                                               const QString &column)
{
    // One pass collects the taken values; then the first gap is found without rescanning.
    const QLocale locale;
    const int index = table.ColumnIndex(column);
    if (index < 0)
        throw LocalizedExceptions::Database::QueryFailed(QStringLiteral("Column '") + column +
                                                         QStringLiteral("' does not belong to table."));
    QSet<QString> taken;
    for (const DataRow &row : table.Rows())
        taken.insert(locale.toUpper(DataTable::CellText(row.Value(index)).trimmed()));
    // With 1, 2 and 4 taken in the range 1 to 5, the result is 3. The counter is wider than int so
    // that the loop can end when max is INT_MAX. Values are compared as text, so "007" does not
    // occupy 7; a min above max goes straight to the error.
    for (qint64 candidate = min; candidate <= max; ++candidate)
        if (!taken.contains(QString::number(candidate))) return static_cast<int>(candidate);
    throw LocalizedExceptions::Database::QueryFailed(
        QStringLiteral("No free value found within valid range"));
}

// ---- Connector access ----

bool SQLiteDatabaseInterface::Execute(const std::vector<SqlCommand> &statements)
{
    return _connector->ExecuteSQLStatements(statements);
}

DataTable SQLiteDatabaseInterface::Query(const SqlCommand &query, const QString &tableName)
{
    std::optional<DataTable> table = _connector->GetSQLQueryTable(query.Sql, query.Values, tableName);
    // A query without a table gives an empty one under the same name, so callers need no test for
    // a missing result.
    if (!table) return DataTable(tableName);
    return std::move(*table);
}

bool SQLiteDatabaseInterface::TableExists(const QString &name)
{
    return _connector->TableExists(name);
}

// Turns an SQLiteError into a localized one that carries the statement and the library's message,
// but not the bound values. Other exceptions pass through unchanged.
void ExecuteChecked(const SQLiteConnection &connection, const QString &sql, const QVariantList &values)
{
    try {
        connection.Execute(sql, values);
    } catch (const SQLiteError &e) {
        throw LocalizedExceptions::Database::SqlExecutionFailed(sql, e.Message());
    }
}
