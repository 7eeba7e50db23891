#pragma once

#include <QMetaType>
#include <QString>

#include "database/Defs.h"

// One account proposed for dropping at the year-end close; the user's choice is
// `ExcludeFromNew` (false when delivered).
struct UnusedAccount
{
    int AccountID = 0;
    QString AccountName;
    QString AccountPath;
    AccountTyp AccountType = AccountTyp::Invalid;
    bool ExcludeFromNew = false;
};

Q_DECLARE_METATYPE(UnusedAccount)
