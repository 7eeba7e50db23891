#pragma once

#include <QString>

#include <exception>

// What a dialog may tell the user about a refused write: the reason, never the SQL text of the
// statement that failed (which a database error carries for the trace).
class UserFacingError
{
public:
    static QString ReasonOf(const std::exception &ex);
};
