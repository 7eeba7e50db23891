/*
 * Picks the text a dialog shows for an exception: a database error's bare reason, or the general
 * message.
 */
#include "core/UserFacingError.h"

#include "core/LocalizedException.h"
#include "core/PlatformExceptions.h"

QString UserFacingError::ReasonOf(const std::exception &ex)
{
    if (const auto *localized = dynamic_cast<const LocalizedException *>(&ex)) {
        // "DatabaseSqlExecutionError" carries {sql, reason}.
        const QVariantList &parameters = localized->MessageParameters();
        // The size test keeps at(1) within the list's bounds.
        if (localized->ErrorKey() == QLatin1String("DatabaseSqlExecutionError") && parameters.size() >= 2)
            return parameters.at(1).toString();
    }
    return ExceptionMessage(ex);
}
