#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <exception>

#include "core/PlatformExceptions.h"
#include "database/UnusedAccount.h"

// Outcome of creating the file of the next period.
struct CarryForwardResult
{
    bool Success = false;
    // Why not, when `Success` is false: kept as thrown, its text is made when it is read (on the
    // UI thread; the carry-forward runs on a worker).
    std::exception_ptr Error;
    QString ErrorMessage() const { return Error ? ExceptionMessage(Error) : QString(); }
    // The new file, when `Success` is true.
    QString NewFilePath;
    // The list the caller passed in.
    QList<UnusedAccount> UnusedAccounts;
};

Q_DECLARE_METATYPE(CarryForwardResult)
