// The next period's file as the year-end close fills it.
#include "database/SQLiteConnection.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "database/SQLiteDatabaseInterfaceSql.h"

namespace {

// Empty and null text both end up as NULL, so columns bound through this helper have a single form
// for "nothing given".
QVariant TextOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// A missing amount is stored as NULL and stays distinct from an amount of 0, which is written as
// 0.0.
QVariant MoneyOrNull(const std::optional<Money> &amount)
{
    return amount ? QVariant(amount->ToDouble()) : QVariant();
}

QVariant IdOrNull(const std::optional<std::int64_t> &id)
{
    return id ? QVariant(qint64(*id)) : QVariant();
}

// Flags are bound as the text "1" or "0", not as integers; a query that compares them has to allow
// for that.
QString Flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// Each account keeps the id it is given here, and ParentAccountID is written as handed over, so
// the links between accounts hold in the new file without any remapping. The CreationDate is the
// day of the insert.
void SQLiteDatabaseInterface::InsertCarriedAccounts(const std::vector<CarriedAccount> &accounts)
{
    const QString insert = QStringLiteral(
        "INSERT INTO Accounts (AccountID, AccountName, Description, AccountType, ParentAccountID, "
        "IsBookable, StartBalance, CreationDate, SortOrder) VALUES (?, ?, ?, ?, ?, ?, ?, DATE('now'), ?)");
    std::vector<SqlCommand> statements;
    statements.reserve(accounts.size());
    for (const CarriedAccount &account : accounts)
        statements.emplace_back(insert, QVariantList{qint64(account.Id), account.Name,
                                                     TextOrNull(account.Description),
                                                     qint64(static_cast<int>(account.Type)),
                                                     qint64(account.ParentId), Flag(account.Postable),
                                                     MoneyOrNull(account.StartBalance), account.SortOrder});
    // One commit instead of hundreds keeps the close quick.
    if (!statements.empty()) Execute(statements);
}

// Templates, unlike accounts, get new ids from the database. The result runs parallel to the
// input: element 3 is the new id of templates[3], which lets a caller translate old template ids.
// An insert that throws ends the whole call, so a partial list is never returned.
std::vector<int>
SQLiteDatabaseInterface::InsertCarriedTemplates(const std::vector<CarriedTemplate> &templates)
{
    const QString insert = QStringLiteral(
        "INSERT INTO Templates (TemplateName, SourceAccountID, TargetAccountID, Text, Amount, Abbreviation, "
        "IsHidden, AutoUpdateAmount) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    std::vector<int> newIds;
    newIds.reserve(templates.size());
    _connector->ExecuteInTransaction([&](SQLiteConnection &connection) {
        for (const CarriedTemplate &t : templates) {
            // Three states are kept apart: unset becomes NULL, false becomes "0" and true becomes
            // "1".
            const QVariant autoUpdate = t.AutoUpdateAmount ? QVariant(Flag(*t.AutoUpdateAmount)) : QVariant();
            connection.Execute(insert, {t.Name, IdOrNull(t.SourceAccountId), IdOrNull(t.TargetAccountId),
                                        TextOrNull(t.Text), MoneyOrNull(t.Amount), TextOrNull(t.Abbreviation),
                                        Flag(t.IsHidden), autoUpdate});
            // Must be read straight after its own insert, since the connection only remembers the
            // latest row id.
            newIds.push_back(static_cast<int>(connection.LastInsertRowId()));
        }
    });
    return newIds;
}

// There is no WHERE, so the update reaches every row of General. Unlike ChangeGeneral, it does not
// call NotifyGeneralChanged.
void SQLiteDatabaseInterface::ClearUsernameAndComment()
{
    Execute({Sql(QStringLiteral("UPDATE General SET Username = ?, Comment = ?"),
                 {QStringLiteral(""), QStringLiteral("")})});
}
