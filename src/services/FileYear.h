#pragma once

#include <QDate>

#include <optional>

class SQLiteDatabaseInterface;

// The year a data file is bound to (its general record's year with the year constraint on), and
// the dates the dialogs offer in such a file: after a year-end close the new file lies in another
// year than today, and a date proposed or completed from today would be refused by the file.
class FileYear
{
public:
    // The bound year; none when the file is not bound to a year or its record cannot be read.
    static std::optional<int> BoundYear(SQLiteDatabaseInterface &db);

    // `date` when it lies in `year`, else the nearer of the year's first and last day; `date`
    // unchanged without a year.
    static QDate Within(std::optional<int> year, const QDate &date);
};
