/*
 * Reads the year a file is bound to and moves dates into it. BoundYear's result can go straight
 * into Within, where no year means no change.
 */
#include "services/FileYear.h"

#include <exception>

#include "core/General.h"
#include "core/PlatformExceptions.h"
#include "database/DataTable.h"
#include "database/Defs.h"
#include "database/SQLiteDatabaseInterface.h"

std::optional<int> FileYear::BoundYear(SQLiteDatabaseInterface &db)
{
    try {
        const DataTable general = db.GetGeneral();
        if (general.RowCount() == 0) return std::nullopt;
        const QVariant year = general.Value(0, Defs::G_Year);
        // The flag is compared as text, so a stored number 1 and a stored "1" both count as on.
        if (year.isNull() || general.Value(0, Defs::G_YearConstraint).toString() != u"1") return std::nullopt;
        bool ok = false;
        const int value = year.toInt(&ok);
        // Text that is no number and years below 1 count as not bound.
        if (!ok || value < 1) return std::nullopt;
        return value;
    } catch (const std::exception &ex) {
        // Without the record the file's own check still refuses a date of another year.
        General::DoTrace(General::TraceMask::SqlErrors,
                         QStringLiteral("Reading the file's year failed: ") + ExceptionMessage(ex));
        return std::nullopt;
    }
}

QDate FileYear::Within(std::optional<int> year, const QDate &date)
{
    // An invalid date stays invalid instead of turning into a day of the year. For 2024,
    // 2025-03-10 becomes 2024-12-31 and 2023-11-05 becomes 2024-01-01.
    if (!year || !date.isValid()) return date;
    const QDate first(*year, 1, 1);
    const QDate last(*year, 12, 31);
    if (date < first) return first;
    if (date > last) return last;
    return date;
}
