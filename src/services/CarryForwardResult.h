#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include "database/UnusedAccount.h"

// Outcome of creating the file of the next period.
struct CarryForwardResult
{
    bool Success = false;
    // Why not, when `Success` is false.
    QString ErrorMessage;
    // The new file, when `Success` is true.
    QString NewFilePath;
    // The list the caller passed in.
    QList<UnusedAccount> UnusedAccounts;
};

Q_DECLARE_METATYPE(CarryForwardResult)
