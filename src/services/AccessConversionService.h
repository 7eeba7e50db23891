#pragma once

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

#include "services/ConversionResult.h"

// Converts a legacy file into a data file through the external importer program, which exists
// only on Windows. On this platform every operation fails at once with the not-supported
// message and touches no file; callers check IsSupported() first.
class AccessConversionService
{
public:
    using ProgressCallback = std::function<void(int percent)>;

    static QString NotSupportedMessage();
    static QString ImporterFileName();

    static bool IsSupported();
    // The importer's path, or nullopt when it is not installed (always here).
    static std::optional<QString> FindImporterPath();

    ConversionResult ValidatePassword(const QString &legacyPath, const QString &password) const;
    ConversionResult ConvertWithProgress(const QString &legacyPath, const QString &password,
                                         const ProgressCallback &progress) const;
    QFuture<ConversionResult> ValidatePasswordAsync(const QString &legacyPath, const QString &password) const;
    QFuture<ConversionResult> ConvertWithProgressAsync(const QString &legacyPath, const QString &password,
                                                       const ProgressCallback &progress) const;
    ConversionResult FinalizeConversion(const QString &tempOutputPath, const QString &convertedPath,
                                        const QString &password) const;
    void CleanupTempFile(const QString &path) const;

    // The data file a conversion would write: the legacy path with the extension ".quorvell".
    static QString ConvertedPathFor(const QString &legacyPath);
    // The importer's temporary output: the legacy name without extension + "_converting.tmp".
    static QString TempOutputPathFor(const QString &legacyPath);
};
