/*
 * Runs an open in two stages that share only the lock held by LockManager. BeginOpen settles
 * whatever can end the open early (path, extension, lock, Access file) and otherwise leaves the
 * file locked for OpenDataFile, which turns a connector, a null or an exception into a
 * FileOpenResult. OpenFile chains both on the calling thread and gives the lock back when the
 * second stage fails. After a success the lock stays held, because the file is then in use.
 */
#include "services/FileOpenService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "core/FileLockManager.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/LocalizedExceptions.h"
#include "core/PlatformExceptions.h"
#include "database/DataFileOps.h"
#include "database/DatabaseFileFormat.h"
#include "database/SQLiteConnection.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"

using FileOpenResult = FileOpenService::FileOpenResult;

// The status alone does not make a success: Success() also wants a connector, so a null one passed
// here gives a result with status Success that still counts as failed.
FileOpenResult FileOpenResult::Succeeded(std::shared_ptr<SQLiteDatabaseConnector> connector,
                                         const QString &convertedFilePath)
{
    FileOpenResult result;
    result._status = OpenResult::Success;
    result._connector = std::move(connector);
    result._convertedFilePath = convertedFilePath;
    return result;
}

// A call with the status alone lands here, since only this overload has a default for its second
// argument; the message is then a null string.
FileOpenResult FileOpenResult::Error(OpenResult status, const QString &message)
{
    FileOpenResult result;
    result._status = status;
    result._errorMessage = message;
    return result;
}

FileOpenResult FileOpenResult::Error(OpenResult status, std::exception_ptr error)
{
    FileOpenResult result;
    result._status = status;
    result._error = std::move(error);
    return result;
}

QString FileOpenResult::ErrorMessage() const
{
    // The two Error factories each fill just one of these fields, so the exception never hides a
    // stored text. With neither set, the result is a null string.
    if (_error) return ExceptionMessage(_error);
    return _errorMessage;
}

FileOpenResult FileOpenResult::AccessPasswordRequired()
{
    FileOpenResult result = Error(OpenResult::PasswordRequired);
    // The status is the same as for an encrypted data file, so this flag is what tells the two
    // password prompts apart.
    result._isAccessDatabase = true;
    return result;
}

FileOpenResult FileOpenResult::AccessInvalidPassword()
{
    FileOpenResult result = Error(OpenResult::InvalidPassword);
    result._isAccessDatabase = true;
    return result;
}

FileOpenResult FileOpenResult::SqlitePasswordRequired()
{
    return Error(OpenResult::PasswordRequired);
}

FileOpenResult FileOpenResult::SqliteInvalidPassword()
{
    return Error(OpenResult::InvalidPassword);
}

QString FileOpenService::ExtensionOf(const QString &filePath)
{
    // Only the file name is searched, so a dot in a folder does not count: "/a.b/file" has no
    // extension. "x.old.VESK" gives ".vesk", and a file called just ".vesk" gives ".vesk" too, as
    // a dot at position 0 is accepted.
    const QString name = QFileInfo(filePath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == name.size() - 1) return QString();
    return name.mid(dot).toLower();
}

QFuture<FileOpenResult> FileOpenService::OpenFileAsync(const QString &filePath, const QString &password,
                                                       const QString &sqlitePassword)
{
    // The whole open runs before the future exists, so the caller blocks for as long as the key
    // derivation takes. BeginOpen with OpenDataFile on a worker avoids that.
    return QtFuture::makeReadyFuture(OpenFile(filePath, password, sqlitePassword));
}

FileOpenResult FileOpenService::OpenFile(const QString &filePath, const QString &password,
                                         const QString &sqlitePassword)
{
    // An outcome from BeginOpen, good or bad, is passed on as it is: that method releases the lock
    // itself after a failed Access open. The release below therefore concerns only a file that
    // came back as nullopt.
    if (std::optional<FileOpenResult> ended = BeginOpen(filePath, password, sqlitePassword)) return *ended;
    FileOpenResult result = OpenDataFile(filePath, password);
    if (!result.Success() && LockManager) LockManager->ReleaseLock();
    return result;
}

std::optional<FileOpenResult> FileOpenService::BeginOpen(const QString &filePath, const QString &password,
                                                         const QString &sqlitePassword)
{
    // A folder is refused here as well, since isFile() is true only for an existing regular file
    // or a link to one.
    if (filePath.isEmpty() || !QFileInfo(filePath).isFile())
        return FileOpenResult::Error(OpenResult::FileNotFound, QStringLiteral("File not found: ") + filePath);

    // Tested before locking, so a file of another type never reaches the lock manager.
    const QString extension = ExtensionOf(filePath);
    if (extension != QLatin1String(".vesk") && extension != QLatin1String(".quorvell"))
        return FileOpenResult::Error(
            OpenResult::InvalidFileType,
            QStringLiteral("Invalid file type. Expected .vesk or .quorvell file, got: ") + extension);

    // Without a lock manager the cleanup of temporary files is skipped too, because only the lock
    // shows that they are not in use.
    if (LockManager) {
        // Two kinds of refusal are kept apart: false means the file is open elsewhere, while a
        // FileLockError means the lock could not be handled at all and becomes Failed with a text
        // of its own.
        try {
            if (!LockManager->TryAcquireLock(filePath))
                return FileOpenResult::Error(
                    OpenResult::FileAlreadyOpen,
                    LocalizedException::GetLocalizedMessage(QStringLiteral("FileAlreadyOpenError"),
                                                            {QFileInfo(filePath).fileName()}));
        } catch (const FileLockError &e) {
            // The message names the lock file itself, built from the canonical key plus ".lock",
            // so that the user can find the file that is in the way.
            if (e.ErrorKind == FileLockError::Kind::ForeignLockFile)
                return FileOpenResult::Error(
                    OpenResult::Failed,
                    LocalizedException::GetLocalizedMessage(
                        QStringLiteral("ForeignLockFileError"),
                        {QFileInfo(filePath).fileName(),
                         QDir::toNativeSeparators(FileLockManager::CanonicalKey(filePath) +
                                                  QStringLiteral(".lock"))}));
            // A folder we may not write to is a failure of its own, not "open elsewhere".
            const QString folder = QFileInfo(filePath).absolutePath();
            // The folder is probed only after locking has failed, to choose the clearer message;
            // it never decides whether the open goes on. access() takes a byte string, hence the
            // encoded name.
            if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
                return FileOpenResult::Error(OpenResult::Failed, LocalizedException::GetLocalizedMessage(
                                                                     QStringLiteral("FolderNotWritableError"),
                                                                     {QFileInfo(filePath).fileName(),
                                                                      QDir::toNativeSeparators(folder)}));
            return FileOpenResult::Error(OpenResult::Failed, ExceptionMessage(e));
        }
        // Under the lock nobody else is mid-way through a password operation on this file, so its
        // temp files are leftovers of a crash; one may be a plain copy of the content.
        for (const QString &stale : DataFileOps::RemoveStaleTempFiles(DataFileOps::RealFilePath(filePath)))
            General::DoTrace(General::TraceMask::DatabaseOps,
                             QStringLiteral("Removed stale temporary file ") + stale, true);
    }

    // Returning nullopt passes the held lock on to the caller, who must release it if OpenDataFile
    // then fails.
    if (!DatabaseFileFormat::IsAccessDatabase(filePath)) return std::nullopt;
    FileOpenResult result = OpenAccessDatabase(filePath, password, sqlitePassword);
    if (!result.Success() && LockManager) LockManager->ReleaseLock();
    return result;
}

FileOpenResult FileOpenService::OpenDataFile(const QString &filePath, const QString &password)
{
    // Asking for the password before any attempt gives the user a prompt instead of an open error.
    // With a password given the check is skipped and the password is simply tried.
    if (password.isEmpty() && SQLiteDatabaseCreator::MightBeEncryptedDatabase(filePath))
        return FileOpenResult::SqlitePasswordRequired();
    try {
        auto connector = SQLiteDatabaseCreator().OpenDataFile(filePath, password);
        // A null connector is a failure without an exception: with a password it is read as a
        // wrong one, without a password it becomes Failed with no text.
        if (connector) return FileOpenResult::Succeeded(std::move(connector));
        if (!password.isEmpty()) return FileOpenResult::SqliteInvalidPassword();
        return FileOpenResult::Error(OpenResult::Failed);
    } catch (const LocalizedException &e) {
        const QString &key = e.LocalizedMessageKey();
        // Only these two keys, and only with a password given, can point to a wrong password. For
        // example, "DatabaseOpenError" with an unreadable first page gives InvalidPassword, with a
        // readable one Failed and the damage message. Every other case keeps its own exception.
        if (!password.isEmpty() &&
            (key == QLatin1String("DatabaseConnectionError") || key == QLatin1String("DatabaseOpenError"))) {
            // The right key reads the first page: what fails after it is the file's damage.
            if (SQLiteConnection::FirstPageOpens(filePath, password))
                return FileOpenResult::Error(OpenResult::Failed,
                                             std::make_exception_ptr(LocalizedExceptions::Database::Damaged(
                                                 QFileInfo(filePath).fileName())));
            return FileOpenResult::SqliteInvalidPassword();
        }
        // Keeping the exception rather than its text lets a worker return the result while the
        // message is made later, in ErrorMessage().
        return FileOpenResult::Error(OpenResult::Failed, std::current_exception());
    } catch (const std::exception &) {
        return FileOpenResult::Error(OpenResult::Failed, std::current_exception());
    }
}

FileOpenResult FileOpenService::OpenAccessDatabase(const QString &, const QString &, const QString &)
{
    // Converting needs the external importer, which only exists on Windows.
    return FileOpenResult::Error(OpenResult::AccessNotSupported);
}
