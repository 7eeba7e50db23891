#include "services/JournalFigures.h"

#include <algorithm>
#include <sqlcipher/sqlite3.h>

#include "database/Defs.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "database/SQLiteStatement.h"

namespace {

int Digits(const unsigned char *text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const int digit = text[i] - '0';
        if (digit < 0 || digit > 9) return -1;
        value = value * 10 + digit;
    }
    return value;
}

// "yyyy-MM-dd" (anything after the day is ignored) as yyyymmdd; 0 when it is not a date.
int ParseDate(const char *chars, int length)
{
    const auto *text = reinterpret_cast<const unsigned char *>(chars);
    if (!text || length < 10 || text[4] != '-' || text[7] != '-') return 0;
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
    return year * 10000 + month * 100 + day;
}

// "yyyy-MM-dd HH:mm:ss" as yyyymmddhhmmss; a date without a (valid) time counts as its midnight.
std::int64_t ParseDateTime(const char *chars, int length)
{
    const std::int64_t date = ParseDate(chars, length);
    const auto *text = reinterpret_cast<const unsigned char *>(chars);
    if (date == 0 || length < 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return date * 1000000;
    const int hours = Digits(text, 11, 2), minutes = Digits(text, 14, 2), seconds = Digits(text, 17, 2);
    if (hours < 0 || minutes < 0 || seconds < 0) return date * 1000000;
    return date * 1000000 + hours * 10000 + minutes * 100 + seconds;
}

constexpr int AssetType = 1;
constexpr int IncomeType = 2;
constexpr int ExpenseType = 3;

} // namespace

JournalFigures JournalFigures::ForAccountsOf(SQLiteDatabaseInterface &db)
{
    JournalFigures figures;
    std::vector<std::int64_t> ids;
    std::vector<int> types;
    db.Connector()->ForEachRow(QStringLiteral("SELECT AccountID, AccountType FROM Accounts"), {},
                               [&](const SQLiteStatement &row) {
                                   ids.push_back(row.Int64(0));
                                   types.push_back(row.Int(1));
                               });
    figures.SetAccounts(std::move(ids), std::move(types));
    return figures;
}

JournalFigures JournalFigures::Scan(SQLiteDatabaseInterface &db)
{
    JournalFigures figures = ForAccountsOf(db);
    const QString query = QStringLiteral("SELECT SourceAccountID, TargetAccountID, Amount, Date, "
                                         "CreationDate, TransactionID FROM Transactions");
    db.Connector()->ForEachRow(query, {}, [&](const SQLiteStatement &row) {
        sqlite3_stmt *stmt = row.Handle();
        figures.AddStored(StoredTransaction{
            sqlite3_column_int64(stmt, 5), sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1),
            sqlite3_column_double(stmt, 2), reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)),
            sqlite3_column_bytes(stmt, 3), reinterpret_cast<const char *>(sqlite3_column_text(stmt, 4)),
            sqlite3_column_bytes(stmt, 4)});
    });
    return figures;
}

void JournalFigures::AddStored(const StoredTransaction &row)
{
    const int date = ParseDate(row.Date, row.DateLength);
    const JournalPosition position{date, ParseDateTime(row.CreationDate, row.CreationDateLength), row.Id};
    Add(row.SourceAccountId, row.TargetAccountId, Money::FromDouble(row.Amount), date / 10000,
        date / 100 % 100, position);
}

int JournalFigures::SlotOf(std::int64_t accountId) const
{
    return _slots.Get(accountId);
}

void JournalFigures::SetAccounts(std::vector<std::int64_t> ids, std::vector<int> types)
{
    _accountIds = std::move(ids);
    _accountTypes = std::move(types);
    const std::int64_t maxId =
        _accountIds.empty() ? -1 : *std::max_element(_accountIds.begin(), _accountIds.end());
    _slots = IdMap<int>(maxId, -1);
    for (std::size_t i = 0; i < _accountIds.size(); ++i)
        _slots.At(_accountIds[i]) = static_cast<int>(i);
}

void JournalFigures::Add(std::int64_t source, std::int64_t target, Money amount, int year, int month,
                         const JournalPosition &position)
{
    const int from = SlotOf(source), to = SlotOf(target);
    // The journal lists only transactions whose two accounts exist: every figure counts the same.
    if (from < 0 || to < 0) {
        ++_leftOut;
        return;
    }
    _flows.Add(source, target, amount);
    if (month < 1) return;
    MonthFigures &figures = MonthOf(year, month);
    ++figures.Transactions;
    MonthAccountFigures &out = figures.Accounts[static_cast<std::size_t>(from)];
    MonthAccountFigures &in = figures.Accounts[static_cast<std::size_t>(to)];
    out.Net -= amount;
    in.Net += amount;
    const int fromType = _accountTypes[static_cast<std::size_t>(from)];
    const int toType = _accountTypes[static_cast<std::size_t>(to)];
    if (fromType == IncomeType && toType == AssetType) {
        out.Income += amount;
        if (!out.HasIncome || out.LatestIncome < position) out.LatestIncome = position;
        out.HasIncome = true;
    } else if (fromType == AssetType && toType == ExpenseType) {
        in.Expenses += amount;
        if (!in.HasExpenses || in.LatestExpense < position) in.LatestExpense = position;
        in.HasExpenses = true;
    }
}

MonthFigures &JournalFigures::MonthOf(int year, int month)
{
    // Journals are mostly written in date order: try the month of the last row first.
    if (_lastMonth < _months.size() && _months[_lastMonth].Year == year && _months[_lastMonth].Month == month)
        return _months[_lastMonth];
    const auto it = std::lower_bound(_months.begin(), _months.end(), std::pair(year, month),
                                     [](const MonthFigures &m, const std::pair<int, int> &key) {
                                         return std::pair(m.Year, m.Month) < key;
                                     });
    if (it == _months.end() || it->Year != year || it->Month != month) {
        MonthFigures figures;
        figures.Year = year;
        figures.Month = month;
        figures.Accounts.resize(_accountIds.size());
        const auto inserted = _months.insert(it, std::move(figures));
        _lastMonth = static_cast<std::size_t>(inserted - _months.begin());
    } else {
        _lastMonth = static_cast<std::size_t>(it - _months.begin());
    }
    return _months[_lastMonth];
}
