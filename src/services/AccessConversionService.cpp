/*
 * Answers requests for legacy file conversion on a platform where no importer can run: the
 * password check, the conversion and the final step each return a failed result carrying one
 * shared message. The Async variants call their plain counterparts and wrap the result in a
 * finished future. Only the two path helpers compute anything, and they work on the path text
 * without opening a file.
 */
#include "services/AccessConversionService.h"

#include <QDir>
#include <QFileInfo>

QString AccessConversionService::NotSupportedMessage()
{
    return QStringLiteral("Access database conversion is only supported on Windows.");
}

QString AccessConversionService::ImporterFileName()
{
    return QStringLiteral("Quorvell.AccessImporter.exe");
}

bool AccessConversionService::IsSupported()
{
    return false;
}

std::optional<QString> AccessConversionService::FindImporterPath()
{
    return std::nullopt;
}

ConversionResult AccessConversionService::ValidatePassword(const QString &, const QString &) const
{
    return ConversionResult::Failed(NotSupportedMessage());
}

ConversionResult AccessConversionService::ConvertWithProgress(const QString &, const QString &,
                                                              const ProgressCallback &) const
{
    return ConversionResult::Failed(NotSupportedMessage());
}

QFuture<ConversionResult> AccessConversionService::ValidatePasswordAsync(const QString &legacyPath,
                                                                         const QString &password) const
{
    // The check has already run on the calling thread when the future is made, so waiting on it
    // never blocks.
    return QtFuture::makeReadyFuture(ValidatePassword(legacyPath, password));
}

QFuture<ConversionResult>
AccessConversionService::ConvertWithProgressAsync(const QString &legacyPath, const QString &password,
                                                  const ProgressCallback &progress) const
{
    // The callback is passed along but never called, so a caller must not wait for a final 100
    // percent.
    return QtFuture::makeReadyFuture(ConvertWithProgress(legacyPath, password, progress));
}

ConversionResult AccessConversionService::FinalizeConversion(const QString &, const QString &,
                                                             const QString &) const
{
    return ConversionResult::Failed(NotSupportedMessage());
}

void AccessConversionService::CleanupTempFile(const QString &) const
{
    // Nothing to clean up: no conversion ever writes a file here.
}

QString AccessConversionService::ConvertedPathFor(const QString &legacyPath)
{
    // Two legacy files in one folder that differ only in their last suffix get the same converted
    // path.
    const QFileInfo info(legacyPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".quorvell"));
}

QString AccessConversionService::TempOutputPathFor(const QString &legacyPath)
{
    // completeBaseName drops only the last suffix: "/data/home.v2.mdb" gives
    // "/data/home.v2_converting.tmp".
    const QFileInfo info(legacyPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("_converting.tmp"));
}
