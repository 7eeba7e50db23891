/*
 * Builds each outcome from a default ConversionResult and sets only the fields that belong to it,
 * so a failure keeps Success false and its paths and password empty.
 */
#include "services/ConversionResult.h"

ConversionResult ConversionResult::Failed(const QString &message)
{
    ConversionResult result;
    result.ErrorMessage = message;
    return result;
}

ConversionResult ConversionResult::NeedsPassword()
{
    // Success stays false; PasswordRequired is what sets this apart from a plain failure.
    ConversionResult result;
    result.PasswordRequired = true;
    result.ErrorMessage = QStringLiteral("Password required");
    return result;
}

ConversionResult ConversionResult::WrongPassword()
{
    ConversionResult result;
    result.InvalidPassword = true;
    result.ErrorMessage = QStringLiteral("Invalid password");
    return result;
}

ConversionResult ConversionResult::Succeeded(const QString &convertedFilePath, const QString &password)
{
    ConversionResult result;
    result.Success = true;
    result.ConvertedFilePath = convertedFilePath;
    result.Password = password;
    return result;
}
