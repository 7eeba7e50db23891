#pragma once

#include <QChar>
#include <QString>

#include <exception>

#include "core/LocalizedException.h"

// The catalogue of user-facing errors. Each factory returns a new exception; the caller throws
// it: `throw LocalizedExceptions::Database::FileNotFound(path);`
namespace LocalizedExceptions {

struct Database
{
    static LocalizedException ConnectionFailed();
    static LocalizedException FileNotFound(const QString &filePath);
    static LocalizedException FileInUse();
    static LocalizedException InvalidPassword();
    // A null `details` is inserted as the empty text.
    static LocalizedException QueryFailed(const QString &details,
                                          std::exception_ptr innerException = nullptr);
    static LocalizedException TableCreationFailed();
    static LocalizedException InvalidPath(const QString &path);
    static LocalizedException DirectoryCreationFailed(const QString &directory,
                                                      std::exception_ptr innerException = nullptr);
    static LocalizedException FileCreationFailed(const QString &fileName,
                                                 std::exception_ptr innerException = nullptr);
    static LocalizedException FileAlreadyExists(const QString &fileName);
    // The file is no data file of ours, or a damaged one.
    static LocalizedException NotADataFile(const QString &fileName);
    // A data file whose accounts or journal cannot be read: it is not opened.
    static LocalizedException Damaged(const QString &fileName);
    // A new file could not be made in `folder`; the system's reason (`error`, an errno value)
    // picks the text, a reason without its own text gives CreationFailed.
    static LocalizedException FileCreationRefused(const QString &folder, int error,
                                                  std::exception_ptr innerException = nullptr);
    static LocalizedException ConnectivityFailed(const QString &fileName);
    static LocalizedException NoFileNameProvided();
    static LocalizedException CreationFailed(std::exception_ptr innerException = nullptr);
    static LocalizedException OpenFailed(std::exception_ptr innerException = nullptr);
    static LocalizedException InvalidLocation();
    static LocalizedException InvalidName();
    static LocalizedException LocationChangeWhileOpen();
    static LocalizedException NameChangeWhileOpen();
    static LocalizedException SqlExecutionFailed(const QString &sql, const QString &error,
                                                 std::exception_ptr innerException = nullptr);
    static LocalizedException NotOpen();
    static LocalizedException EncryptionFailed(const QString &details);
    static LocalizedException PasswordChangeFailed(const QString &details);
};

struct Account
{
    static LocalizedException InvalidName(const QString &name);
    static LocalizedException InvalidCharacter(QChar character, const QString &fieldName);
    // For a character outside the basic plane (a surrogate pair).
    static LocalizedException InvalidCharacter(const QString &character, const QString &fieldName);
    static LocalizedException CreateFailed();
    static LocalizedException UpdateFailed();
    static LocalizedException DeleteFailed();
    static LocalizedException FetchFailed();
    static LocalizedException NotFound(int accountId);
    static LocalizedException StartBalanceRequiresBookable();
    static LocalizedException DotNotAllowedInName();
    static LocalizedException CircularReference();
    static LocalizedException MaxDepthExceeded(int maxDepth);
};

struct Validation
{
    static LocalizedException InvalidAmount();
    static LocalizedException AmountTooLarge();
    static LocalizedException AmountMustBePositive();
    static LocalizedException TooManyDecimals();
    static LocalizedException InvalidCharacters();
    static LocalizedException FieldRequired(const QString &fieldName);
};

struct General
{
    static LocalizedException UnknownError();
    static LocalizedException InvalidPath(const QString &path);
    static LocalizedException WriteProtected();
};

} // namespace LocalizedExceptions
