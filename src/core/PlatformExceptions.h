#pragma once

#include <QString>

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
        : std::invalid_argument(("Value cannot be null. (Parameter '" + paramName + "')").toStdString())
    {
    }
};

// Message of any exception as a QString (what() is UTF-8).
inline QString ExceptionMessage(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}
