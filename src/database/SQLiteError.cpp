/*
 * Hands what() the message as UTF-8 and stores the code unmasked.
 */
#include "database/SQLiteError.h"

SQLiteError::SQLiteError(int resultCode, const QString &message)
    : std::runtime_error(message.toStdString()), _code(resultCode), _message(message)
{
}
