#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <vector>

#include "core/Money.h"
#include "database/AccountFlows.h"
#include "database/Defs.h"
#include "database/IdMap.h"

class SQLiteDatabaseInterface;
struct StoredTransaction;

// Where a transaction stands in the journal's order: date, then creation time, then id; a
// greater position is a later transaction.
struct JournalPosition
{
    int Date = 0;             // yyyymmdd
    std::int64_t Created = 0; // yyyymmddhhmmss
    std::int64_t Id = 0;

    auto operator<=>(const JournalPosition &) const = default;
};

// How many transactions of one counted kind (income or expenses) one account has in one month,
// and the positions of those before the latest, latest first: when the latest goes away, the
// next one is known without reading the journal again, up to KeptEarlier times in a row.
struct CountedPositions
{
    static constexpr int KeptEarlier = 2;
    std::int64_t Count = 0;
    int Known = 0; // the latest and the earlier ones known, 0..KeptEarlier + 1
    std::array<JournalPosition, KeptEarlier> Earlier{};
};

// What one account saw within one calendar month.
struct MonthAccountFigures
{
    Money Net; // what came in minus what left
    // Income: income -> asset, kept under the income account; expenses: asset -> expense, kept
    // under the expense account. The positions are those of the latest such transaction.
    Money Income;
    Money Expenses;
    JournalPosition LatestIncome;
    JournalPosition LatestExpense;
    bool HasIncome = false;
    bool HasExpenses = false;
    CountedPositions IncomePositions;
    CountedPositions ExpensePositions;
};

struct MonthFigures
{
    int Year = 0;
    int Month = 0;
    std::int64_t Transactions = 0;
    // By account slot (JournalFigures::SlotOf).
    std::vector<MonthAccountFigures> Accounts;
};

// Everything the pages compute from the journal, gathered in one pass over it: the flows per
// account over the whole journal and, per calendar month, each account's net flow and its
// counted income and expenses. Only transactions whose two accounts exist count, in the flows
// as in the months, since the journal shows only those.
// Income and expenses depend on the account types read with the scan (AccountTypes).
class JournalFigures
{
public:
    static JournalFigures Scan(SQLiteDatabaseInterface &db);
    // Empty figures over the file's accounts, to be fed row by row (AddStored).
    static JournalFigures ForAccountsOf(SQLiteDatabaseInterface &db);
    // Adds one stored transaction as the scan does.
    void AddStored(const StoredTransaction &row);

    const AccountFlows &Flows() const { return _flows; }
    // Ascending by year and month; only months with at least one transaction.
    const std::vector<MonthFigures> &Months() const { return _months; }
    bool HasTransactions() const { return !_months.empty(); }
    // Rows left out because their source or target account does not exist.
    std::int64_t LeftOutRows() const { return _leftOut; }

    // The account table's ids and types at the time of the scan, by slot.
    const std::vector<std::int64_t> &AccountIds() const { return _accountIds; }
    const std::vector<AccountTyp> &AccountTypes() const { return _accountTypes; }
    // -1 for an id the account table did not hold.
    int SlotOf(std::int64_t accountId) const;

    // For tests and the raw scan: adds one transaction as the scan would.
    void SetAccounts(std::vector<std::int64_t> ids, std::vector<AccountTyp> types);
    void Add(std::int64_t source, std::int64_t target, Money amount, int year, int month,
             const JournalPosition &position);

    // Adds figures of other transactions of the same file, counted over the same accounts (a copy
    // of these figures fed with other rows): the result is what one scan of all rows gives.
    void Merge(const JournalFigures &other);

    // Adjusting in place: takes back one stored transaction that Add or AddStored counted. False
    // when the figures cannot follow without a new scan (the latest counted transaction of a
    // month is no longer known); the figures must then be scanned again. Throws like Add.
    bool RemoveStored(const StoredTransaction &row);
    bool Remove(std::int64_t source, std::int64_t target, Money amount, int year, int month,
                const JournalPosition &position);
    // Takes the account table as it is now: new accounts get slots. False when that needs a new
    // scan: an account went away or changed its type, or rows left out may count now.
    bool AdoptAccounts(const std::vector<std::int64_t> &ids, const std::vector<AccountTyp> &types);

private:
    MonthFigures &MonthOf(int year, int month);

    AccountFlows _flows;
    std::vector<MonthFigures> _months;
    std::vector<std::int64_t> _accountIds;
    std::vector<AccountTyp> _accountTypes;
    IdMap<int> _slots; // id -> slot, -1 when unknown
    std::size_t _lastMonth = 0;
    std::int64_t _leftOut = 0;
};
