/*
 * Picks an account's colour from its type: blue for assets, green for income, red for expenses,
 * otherwise black.
 */
#include "dialogs/UnusedAccountViewModel.h"

QColor UnusedAccountViewModel::AccountColorBrush() const
{
    switch (AccountType) {
    case AccountTyp::Asset:
        return QColor(0x00, 0x66, 0xAA);
    case AccountTyp::Income:
        return QColor(0x00, 0x99, 0x33);
    case AccountTyp::Expense:
        return QColor(0xCC, 0x00, 0x00);
    default:
        return QColor(0x00, 0x00, 0x00);
    }
}
