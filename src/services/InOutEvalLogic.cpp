/*
 * Turns the journal's figures per month and account into income and expense lists, totals and
 * averages. CalculateMonthlyData picks the figures, shared if there are any for the database and
 * otherwise from a fresh scan, and looks up the account names. MonthlyData builds the months from
 * both, and Summarize adds up such a list. A slot, the index of an account in AccountIds(), ties
 * together the figures, names and ids.
 */
#include "services/InOutEvalLogic.h"

#include <algorithm>
#include <unordered_map>

#include "database/DataTable.h"
#include "database/Defs.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/FileFigures.h"

namespace {

struct Ranked
{
    std::size_t Slot;
    Money Amount;
    JournalPosition Latest;
};

// Reorders entries in place. Every slot must be an index into ids; one beyond names gives an empty
// name.
std::vector<AccountAmount> TopThree(std::vector<Ranked> &entries, const std::vector<QString> &names,
                                    const std::vector<std::int64_t> &ids)
{
    // Amount, then the latest transaction, is a strict order (positions are unique), so only
    // the first three need sorting.
    const std::size_t count = std::min<std::size_t>(entries.size(), 3);
    std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(count), entries.end(),
                      [](const Ranked &a, const Ranked &b) {
                          if (a.Amount != b.Amount) return a.Amount > b.Amount;
                          return a.Latest > b.Latest;
                      });
    std::vector<AccountAmount> top;
    for (std::size_t i = 0; i < count; ++i)
        top.push_back({entries[i].Slot < names.size() ? names[entries[i].Slot] : QString(), entries[i].Amount,
                       ids[entries[i].Slot]});
    return top;
}

} // namespace

std::vector<MonthlyInOutData> InOutEvalLogic::CalculateMonthlyData()
{
    if (!_db) return {};
    // Declared out here so that figures from an own scan outlive the branch that fills them.
    std::optional<JournalFigures> own;
    const JournalFigures *figures = nullptr;
    if (FileFigures *shared = FileFigures::For(_db))
        figures = &shared->Figures();
    else
        figures = &own.emplace(JournalFigures::Scan(*_db));

    std::unordered_map<qint64, QString> byId;
    const DataTable accounts = _db->GetAllAccounts();
    const int idColumn = accounts.ColumnIndex(Defs::A_AccountID);
    const int nameColumn = accounts.ColumnIndex(Defs::A_AccountName);
    for (const DataRow &row : accounts.Rows())
        byId[row.Value(idColumn).toLongLong()] = row.Value(nameColumn).toString();
    std::vector<QString> names;
    names.reserve(figures->AccountIds().size());
    // Names follow the slot order of the figures; an account missing from the table gets an empty
    // name.
    for (const std::int64_t id : figures->AccountIds()) {
        const auto it = byId.find(id);
        names.push_back(it == byId.end() ? QString() : it->second);
    }
    return MonthlyData(*figures, names);
}

std::vector<MonthlyInOutData> InOutEvalLogic::MonthlyData(const JournalFigures &figures,
                                                          const std::vector<QString> &namesBySlot)
{
    std::vector<MonthlyInOutData> result;
    const auto &months = figures.Months();
    std::vector<Ranked> income, expenses;
    // The months are kept oldest first, so walking backwards lists the newest first.
    for (auto it = months.rbegin(); it != months.rend(); ++it) {
        income.clear();
        expenses.clear();
        for (std::size_t s = 0; s < it->Accounts.size(); ++s) {
            const MonthAccountFigures &account = it->Accounts[s];
            // The flags decide, not the sums, so counted income adding up to zero still lists the
            // account.
            if (account.HasIncome) income.push_back({s, account.Income, account.LatestIncome});
            if (account.HasExpenses) expenses.push_back({s, account.Expenses, account.LatestExpense});
        }
        // A month with only other transactions, such as transfers between asset accounts, is
        // dropped and so does not lower the averages.
        if (income.empty() && expenses.empty()) continue;
        MonthlyInOutData data;
        data.Year = it->Year;
        data.Month = it->Month;
        for (const Ranked &entry : income)
            data.TotalIncome += entry.Amount;
        for (const Ranked &entry : expenses)
            data.TotalExpenses += entry.Amount;
        data.TopIncomeAccounts = TopThree(income, namesBySlot, figures.AccountIds());
        data.TopExpenseAccounts = TopThree(expenses, namesBySlot, figures.AccountIds());
        result.push_back(std::move(data));
    }
    return result;
}

InOutSummary InOutEvalLogic::Summarize(const std::vector<MonthlyInOutData> &months)
{
    InOutSummary summary;
    for (const MonthlyInOutData &month : months) {
        summary.TotalIncome += month.TotalIncome;
        summary.TotalExpenses += month.TotalExpenses;
        summary.Balance += month.Balance();
    }
    if (!months.empty()) {
        const auto count = static_cast<std::int64_t>(months.size());
        // Months with expenses but no income count too: 900, 0 and 600 average 500.
        summary.AverageIncome = summary.TotalIncome.Divide(count);
        summary.AverageExpenses = summary.TotalExpenses.Divide(count);
        // Rounded on its own, so it may differ in the last digit from the average income less the
        // average expenses.
        summary.AverageBalance = summary.Balance.Divide(count);
    }
    return summary;
}
