/*
 * Builds a row's month label and stores the bar state computed by the page, passing each value
 * through Set under its property name.
 */
#include "evaluation/InOutEvalRowViewModel.h"

#include <QLocale>

void InOutEvalRowViewModel::SetCustomMonthDisplay(const std::optional<QString> &value)
{
    // MonthDisplay is derived from this label, so its notice is raised here.
    if (Set(_customMonthDisplay, value, QStringLiteral("CustomMonthDisplay")))
        Raise(QStringLiteral("MonthDisplay"));
}

QString InOutEvalRowViewModel::MonthDisplay() const
{
    // Checked first because the total and average rows carry months 13 and 14, which have no name.
    if (_customMonthDisplay) return *_customMonthDisplay;
    return QLocale().monthName(Month, QLocale::ShortFormat) + QLatin1Char(' ') + QString::number(Year);
}

void InOutEvalRowViewModel::SetBars(double income, double expense, double balance, bool incomeRef,
                                    bool expenseRef, bool balanceRef)
{
    Set(_incomeBarWidth, income, QStringLiteral("IncomeBarWidth"));
    Set(_expenseBarWidth, expense, QStringLiteral("ExpenseBarWidth"));
    Set(_balanceBarWidth, balance, QStringLiteral("BalanceBarWidth"));
    Set(_isIncomeReference, incomeRef, QStringLiteral("IsIncomeReference"));
    Set(_isExpenseReference, expenseRef, QStringLiteral("IsExpenseReference"));
    Set(_isBalanceReference, balanceRef, QStringLiteral("IsBalanceReference"));
}
