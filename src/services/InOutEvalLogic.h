#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/Money.h"
#include "services/JournalFigures.h"

class SQLiteDatabaseInterface;

// One entry of a month's top list.
struct AccountAmount
{
    QString AccountName;
    Money Amount;
    std::int64_t AccountId = 0;
};

// The counted income and expenses of one calendar month.
struct MonthlyInOutData
{
    int Year = 0;
    int Month = 0;
    Money TotalIncome;
    Money TotalExpenses;
    std::vector<AccountAmount> TopIncomeAccounts;
    std::vector<AccountAmount> TopExpenseAccounts;

    Money Balance() const { return TotalIncome - TotalExpenses; }
};

// The sum row and the average row below the months.
struct InOutSummary
{
    Money TotalIncome;
    Money TotalExpenses;
    Money Balance;
    Money AverageIncome;
    Money AverageExpenses;
    Money AverageBalance;
};

// The monthly income and expense overview: income is money from an income account to an asset
// account (kept under the income account), expenses money from an asset account to an expense
// account (kept under the expense account); every other transaction is left out. Computed from
// the file's shared figures (FileFigures) or one scan of its own.
class InOutEvalLogic
{
public:
    explicit InOutEvalLogic(SQLiteDatabaseInterface *db) : _db(db) {}

    // Months with counted income or expenses, newest first; top lists hold the three largest
    // accounts, ties going to the account whose latest counted transaction is later.
    std::vector<MonthlyInOutData> CalculateMonthlyData();

    // Names by account id come from the account table at the time of the call.
    static std::vector<MonthlyInOutData> MonthlyData(const JournalFigures &figures,
                                                     const std::vector<QString> &namesBySlot);
    // Sums over the list; averages divide by the number of listed months, rounded half away
    // from zero to Money's precision; all zero for an empty list.
    static InOutSummary Summarize(const std::vector<MonthlyInOutData> &months);

private:
    SQLiteDatabaseInterface *_db;
};
