#pragma once

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

// The general failure kinds the helpers raise where the behaviour they follow raises a
// platform error: bad number or date text, values beyond a type's range, bad arguments.
class FormatException : public std::runtime_error
{
public:
    explicit FormatException(const QString &message) : std::runtime_error(message.toStdString()) {}
};

class OverflowException : public std::overflow_error
{
public:
    explicit OverflowException(const QString &message) : std::overflow_error(message.toStdString()) {}
};

class ArgumentOutOfRangeException : public std::out_of_range
{
public:
    explicit ArgumentOutOfRangeException(const QString &message) : std::out_of_range(message.toStdString()) {}
};

class ArgumentNullException : public std::invalid_argument
{
public:
    explicit ArgumentNullException(const QString &paramName)
        : std::invalid_argument(
              (QStringLiteral("Value cannot be null. (Parameter '") + paramName + QStringLiteral("')"))
                  .toStdString())
    {
    }
};

// Message of any exception as a QString: the one way errors become text (what() is UTF-8;
// for SQLiteError it is its message; a LocalizedException's message is made now, see there).
QString ExceptionMessage(const std::exception &e);

// The same for a caught exception; empty for one that is not a std::exception.
inline QString ExceptionMessage(const std::exception_ptr &error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return ExceptionMessage(e);
    } catch (...) {
    }
    return QString();
}
