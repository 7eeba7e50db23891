/*
 * Turns a stored mode index into an evaluation mode, and a period key into its header text and its
 * latest-first place in an order.
 */
#include "services/PeriodKey.h"

#include <QLocale>

EvaluationPeriodMode EvaluationPeriodModeFromIndex(int index)
{
    if (index < 0 || index > 3) return EvaluationPeriodMode::All;
    return static_cast<EvaluationPeriodMode>(index);
}

QString PeriodKey::GetDisplayName(EvaluationPeriodMode mode) const
{
    const QString year = QString::number(_year);
    switch (mode) {
    case EvaluationPeriodMode::Quarterly:
        // Quarter 2 of 2024 reads "Q2 2024"; without a quarter the digit is left out.
        return QStringLiteral("Q") + (_quarter ? QString::number(*_quarter) : QString()) + QLatin1Char(' ') +
               year;
    case EvaluationPeriodMode::Monthly:
        return QLocale().monthName(_month.value_or(1), QLocale::ShortFormat) + QLatin1Char(' ') + year;
    default:
        return year;
    }
}

int PeriodKey::CompareTo(const PeriodKey *other) const
{
    if (!other) return 1;
    // The sign is reversed: 2024 against 2023 gives -1.
    const auto compare = [](int mine, int theirs) { return theirs < mine ? -1 : (theirs > mine ? 1 : 0); };
    if (other->_year != _year) return compare(_year, other->_year);
    // Quarters and months count only when both keys have one.
    if (_quarter && other->_quarter) return compare(*_quarter, *other->_quarter);
    if (_month && other->_month) return compare(*_month, *other->_month);
    return 0;
}
