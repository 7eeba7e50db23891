/*
 * Carries the outcome as plain fields with factories to fill them; a default-constructed object
 * reads as a failure without a message.
 */
#pragma once

#include <QString>

// Outcome of a legacy-file conversion or password check.
struct ConversionResult
{
    bool Success = false;
    QString ErrorMessage;
    QString ConvertedFilePath;
    QString Password;
    // The factories set at most one of these two flags.
    bool PasswordRequired = false;
    bool InvalidPassword = false;

    static ConversionResult Failed(const QString &message);
    static ConversionResult NeedsPassword();
    static ConversionResult WrongPassword();
    static ConversionResult Succeeded(const QString &convertedFilePath, const QString &password);
};
