#pragma once

#include <QColor>
#include <QIcon>

#include "database/Defs.h"

// The account symbol in the colour of an account type, as the account pages and the lists that
// name accounts show it. Icons are drawn once per colour and kept: models ask for them on every
// paint of every cell. UI thread only.
class AccountTypeIcon
{
public:
    AccountTypeIcon() = delete;

    static const QIcon &ForType(AccountTyp type);
    // For a cell that already knows its type's colour.
    static const QIcon &ForBrush(const QColor &typeBrush);
};
