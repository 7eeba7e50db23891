#pragma once

#include <QString>

#include <optional>

#include "core/Money.h"
#include "mvvm/ViewModelBase.h"

// One row of the monthly overview: a month, the total row or the average row, with its figures
// and the bar state the page computes. UI thread only.
class InOutEvalRowViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    explicit InOutEvalRowViewModel(QObject *parent = nullptr) : ViewModelBase(parent) {}

    int Year = 0;
    int Month = 0;
    bool IsSummaryRow = false;
    bool IsTotalRow = false;
    Money TotalIncome;
    Money TotalExpenses;
    Money Balance;
    QString TopIncomeText;
    QString TopExpenseText;

    const std::optional<QString> &CustomMonthDisplay() const { return _customMonthDisplay; }
    void SetCustomMonthDisplay(const std::optional<QString> &value);
    // The custom label, else the abbreviated month name and the year of the current culture.
    QString MonthDisplay() const;
    QString TotalIncomeFormatted() const { return TotalIncome.ToString(); }
    QString TotalExpensesFormatted() const { return TotalExpenses.ToString(); }
    QString BalanceFormatted() const { return Balance.ToString(); }

    double IncomeBarWidth() const { return _incomeBarWidth; }
    double ExpenseBarWidth() const { return _expenseBarWidth; }
    double BalanceBarWidth() const { return _balanceBarWidth; }
    bool IsIncomeReference() const { return _isIncomeReference; }
    bool IsExpenseReference() const { return _isExpenseReference; }
    bool IsBalanceReference() const { return _isBalanceReference; }
    bool IsBalanceNegative() const { return _isBalanceNegative; }
    void SetBars(double income, double expense, double balance, bool incomeRef, bool expenseRef,
                 bool balanceRef);
    void SetIsBalanceNegative(bool value)
    {
        Set(_isBalanceNegative, value, QStringLiteral("IsBalanceNegative"));
    }

private:
    std::optional<QString> _customMonthDisplay;
    double _incomeBarWidth = 0;
    double _expenseBarWidth = 0;
    double _balanceBarWidth = 0;
    bool _isIncomeReference = false;
    bool _isExpenseReference = false;
    bool _isBalanceReference = false;
    bool _isBalanceNegative = false;
};
