#pragma once

#include <QString>

#include <stdexcept>

// A failure reported by the database library, with its result code. The connector maps these
// to the user-facing errors by code, never by the wording of the message.
class SQLiteError : public std::runtime_error
{
public:
    SQLiteError(int resultCode, const QString &message);

    // Primary result code (SQLITE_BUSY, SQLITE_NOTADB, ...).
    int Code() const { return _code & 0xff; }
    int ExtendedCode() const { return _code; }
    QString Message() const { return _message; }

private:
    int _code;
    QString _message;
};
