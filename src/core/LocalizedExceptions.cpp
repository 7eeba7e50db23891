/*
 * Builds the exceptions for user-facing errors, each from a fixed text key, the values to insert
 * and, where a factory accepts one, the underlying exception. The factories end in Make, which
 * puts these parts in the order the LocalizedException constructor takes them. String arguments
 * pass through OrEmpty first, so no null QString enters a parameter list.
 * Database::FileCreationRefused is the one factory that makes a choice: it maps an errno value to
 * a key or hands over to CreationFailed. Nothing is thrown and no state is kept here, so the
 * factories can be called in any order.
 */
#include "core/LocalizedExceptions.h"

#include <cerrno>

namespace LocalizedExceptions {

namespace {

// The parameters come before the inner exception, so a factory that has a cause but nothing to
// insert must pass {} to reach the third argument. Without a cause, inner stays a null
// exception_ptr and is passed on as such.
LocalizedException Make(const char *key, const QVariantList &parameters = {},
                        std::exception_ptr inner = nullptr)
{
    return LocalizedException(QString::fromLatin1(key), std::move(inner), parameters);
}

// Tests isNull rather than isEmpty: an empty text is already what is wanted and is returned as it
// is. Only a null QString is replaced, by an empty one that is not null.
QString OrEmpty(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

// --- Database --------------------------------------------------------------------------------

LocalizedException Database::ConnectionFailed()
{
    return Make("DatabaseConnectionError");
}

LocalizedException Database::FileNotFound(const QString &filePath)
{
    return Make("DatabaseFileNotFoundError", {OrEmpty(filePath)});
}

LocalizedException Database::FileInUse()
{
    return Make("DatabaseFileInUseError");
}

LocalizedException Database::InvalidPassword()
{
    return Make("DatabaseInvalidPasswordError");
}

// The details go into the text and the cause travels beside it as the inner exception; neither is
// derived from the other, so the caller supplies both.
LocalizedException Database::QueryFailed(const QString &details, std::exception_ptr innerException)
{
    return Make("DatabaseQueryError", {OrEmpty(details)}, std::move(innerException));
}

LocalizedException Database::TableCreationFailed()
{
    return Make("DatabaseTableCreationError");
}

LocalizedException Database::InvalidPath(const QString &path)
{
    return Make("DatabaseInvalidPathError", {OrEmpty(path)});
}

LocalizedException Database::DirectoryCreationFailed(const QString &directory,
                                                     std::exception_ptr innerException)
{
    return Make("DatabaseDirectoryCreationError", {OrEmpty(directory)}, std::move(innerException));
}

LocalizedException Database::FileCreationFailed(const QString &fileName, std::exception_ptr innerException)
{
    return Make("DatabaseFileCreationError", {OrEmpty(fileName)}, std::move(innerException));
}

LocalizedException Database::FileAlreadyExists(const QString &fileName)
{
    return Make("DatabaseFileAlreadyExistsError", {OrEmpty(fileName)});
}

// The key does not repeat the method or struct name. Keys here follow no single pattern, so take
// them literally when renaming a factory or looking up its text.
LocalizedException Database::NotADataFile(const QString &fileName)
{
    return Make("NotADataFileError", {OrEmpty(fileName)});
}

LocalizedException Database::Damaged(const QString &fileName)
{
    return Make("DataFileDamagedError", {OrEmpty(fileName)});
}

// The reason comes in as a plain int and errno itself is not read here. The caller must save errno
// right after the failed call, before another library call can overwrite it. One branch runs per
// call, and each hands on the inner exception, so the original cause is kept whatever text is
// chosen.
LocalizedException Database::FileCreationRefused(const QString &folder, int error,
                                                 std::exception_ptr innerException)
{
    switch (error) {
    // Both codes mean that the operation was not permitted, so they share one text, which is given
    // the folder.
    case EACCES:
    case EPERM:
        return Make("NewFile_NoPermissionError", {OrEmpty(folder)}, innerException);
    case EROFS:
        return Make("NewFile_ReadOnlyFolderError", {OrEmpty(folder)}, innerException);
    // The folder is dropped here and in the disk-full case: these two keys get an empty parameter
    // list.
    case ENAMETOOLONG:
        return Make("NewFile_NameTooLongError", {}, innerException);
    // An exhausted quota is reported like a full disk. For example, EDQUOT for the folder "/data"
    // gives NewFile_DiskFullError without mentioning "/data".
    case ENOSPC:
    case EDQUOT:
        return Make("NewFile_DiskFullError", {}, innerException);
    // Also reached with 0 or any errno value not listed above. The result then carries the general
    // creation key and no folder.
    default:
        return CreationFailed(innerException);
    }
}

LocalizedException Database::ConnectivityFailed(const QString &fileName)
{
    return Make("DatabaseConnectivityError", {OrEmpty(fileName)});
}

LocalizedException Database::NoFileNameProvided()
{
    return Make("DatabaseNoFileNameError");
}

LocalizedException Database::CreationFailed(std::exception_ptr innerException)
{
    return Make("DatabaseCreationError", {}, std::move(innerException));
}

LocalizedException Database::OpenFailed(std::exception_ptr innerException)
{
    return Make("DatabaseOpenError", {}, std::move(innerException));
}

LocalizedException Database::InvalidLocation()
{
    return Make("DatabaseInvalidLocationError");
}

LocalizedException Database::InvalidName()
{
    return Make("DatabaseInvalidNameError");
}

LocalizedException Database::LocationChangeWhileOpen()
{
    return Make("DatabaseLocationChangeWhileOpenError");
}

LocalizedException Database::NameChangeWhileOpen()
{
    return Make("DatabaseNameChangeWhileOpenError");
}

// Both parameters are strings, so swapping them would compile unnoticed: the statement goes first,
// the error second.
LocalizedException Database::SqlExecutionFailed(const QString &sql, const QString &error,
                                                std::exception_ptr innerException)
{
    return Make("DatabaseSqlExecutionError", {OrEmpty(sql), OrEmpty(error)}, std::move(innerException));
}

LocalizedException Database::NotOpen()
{
    return Make("DatabaseNotOpenError");
}

// There is no inner exception to pass here or in PasswordChangeFailed, so the cause survives only
// as the details text.
LocalizedException Database::EncryptionFailed(const QString &details)
{
    return Make("DatabaseEncryptionError", {OrEmpty(details)});
}

LocalizedException Database::PasswordChangeFailed(const QString &details)
{
    return Make("DatabasePasswordChangeError", {OrEmpty(details)});
}

// --- Account ---------------------------------------------------------------------------------

LocalizedException Account::InvalidName(const QString &name)
{
    return Make("AccountInvalidNameError", {OrEmpty(name)});
}

// The QChar is wrapped in a QString so that the list holds a string at this position, as it does
// in the overload below. Such a string has length 1 and cannot be null, hence no OrEmpty.
LocalizedException Account::InvalidCharacter(QChar character, const QString &fieldName)
{
    return Make("AccountInvalidCharacterError", {QString(character), OrEmpty(fieldName)});
}

// Uses the same key and the same parameter order as the QChar overload, so both fill one text;
// change the two together.
LocalizedException Account::InvalidCharacter(const QString &character, const QString &fieldName)
{
    return Make("AccountInvalidCharacterError", {OrEmpty(character), OrEmpty(fieldName)});
}

LocalizedException Account::CreateFailed()
{
    return Make("AccountCreateError");
}

LocalizedException Account::UpdateFailed()
{
    return Make("AccountUpdateError");
}

LocalizedException Account::DeleteFailed()
{
    // The same text the account dialog shows when a delete fails.
    return Make("DeleteAccountError");
}

LocalizedException Account::FetchFailed()
{
    return Make("AccountFetchError");
}

// The id is stored as an int variant, not as text. An int has no null state, so it bypasses
// OrEmpty, as does the depth in MaxDepthExceeded.
LocalizedException Account::NotFound(int accountId)
{
    return Make("AccountNotFoundError", {accountId});
}

LocalizedException Account::StartBalanceRequiresBookable()
{
    return Make("AccountStartBalanceBookableError");
}

LocalizedException Account::DotNotAllowedInName()
{
    return Make("AccountDotNotAllowedError");
}

LocalizedException Account::CircularReference()
{
    return Make("Error_AccountCircularReference");
}

LocalizedException Account::MaxDepthExceeded(int maxDepth)
{
    return Make("Error_AccountMaxDepthExceeded", {maxDepth});
}

// --- Validation ------------------------------------------------------------------------------

LocalizedException Validation::InvalidAmount()
{
    return Make("ValidationInvalidAmountError");
}

LocalizedException Validation::AmountTooLarge()
{
    return Make("ValidationAmountTooLargeError");
}

LocalizedException Validation::AmountMustBePositive()
{
    return Make("ValidationAmountMustBePositiveError");
}

LocalizedException Validation::TooManyDecimals()
{
    return Make("ValidationTooManyDecimalsError");
}

LocalizedException Validation::InvalidCharacters()
{
    return Make("ValidationInvalidCharactersError");
}

LocalizedException Validation::FieldRequired(const QString &fieldName)
{
    return Make("ValidationFieldRequiredError", {OrEmpty(fieldName)});
}

// --- General ---------------------------------------------------------------------------------

LocalizedException General::UnknownError()
{
    return Make("UnknownError");
}

// Has its own key, separate from that of Database::InvalidPath, although both take just a path.
LocalizedException General::InvalidPath(const QString &path)
{
    return Make("InvalidPathMessage", {OrEmpty(path)});
}

LocalizedException General::WriteProtected()
{
    return Make("Error_WriteProtected");
}

} // namespace LocalizedExceptions
