#pragma once

#include <QFuture>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class FileLockManager;
class SQLiteDatabaseConnector;

// The status of one open.
enum class OpenResult {
    Success = 0,
    FileNotFound = 1,
    InvalidFileType = 2,
    AccessNotSupported = 3,
    Cancelled = 4,
    PasswordRequired = 5,
    InvalidPassword = 6,
    Failed = 7,
    FileAlreadyOpen = 8,
};

// Turns a path the user chose into an open data file, reporting every expected outcome as an
// OpenResult instead of an exception. In order: the file exists, its extension is ".quorvell"
// or ".vesk", the window's lock is taken, then the header decides between a legacy file (not
// convertible on Linux: AccessNotSupported) and a data file, which is opened with the given
// password. Every failed open releases the lock again. The service lives in the database
// layer because it opens data files; the lock manager and the texts come from core.
class FileOpenService
{
public:
    // The outcome of one open; a value whose connector the caller takes over on success.
    class FileOpenResult
    {
    public:
        OpenResult Status() const { return _status; }
        const std::shared_ptr<SQLiteDatabaseConnector> &Connector() const { return _connector; }
        // Text for the user, or a null string (the shell then shows its own text). Made now from
        // the error a worker handed on: read it on the UI thread.
        QString ErrorMessage() const;
        // The password statuses concern a legacy file rather than an encrypted data file.
        bool IsAccessDatabase() const { return _isAccessDatabase; }
        const QString &ConvertedFilePath() const { return _convertedFilePath; }
        bool Success() const { return _status == OpenResult::Success && _connector != nullptr; }

        static FileOpenResult Succeeded(std::shared_ptr<SQLiteDatabaseConnector> connector,
                                        const QString &convertedFilePath = QString());
        static FileOpenResult Error(OpenResult status, const QString &message = QString());
        // The message is `error`'s, made when it is read (a worker's open carries no texts).
        static FileOpenResult Error(OpenResult status, std::exception_ptr error);
        static FileOpenResult AccessPasswordRequired();
        static FileOpenResult AccessInvalidPassword();
        static FileOpenResult SqlitePasswordRequired();
        static FileOpenResult SqliteInvalidPassword();

    private:
        OpenResult _status = OpenResult::Failed;
        std::shared_ptr<SQLiteDatabaseConnector> _connector;
        QString _errorMessage;
        std::exception_ptr _error;
        bool _isAccessDatabase = false;
        QString _convertedFilePath;
    };

    using ProgressControls = std::pair<std::function<void(int)>, std::function<void()>>;

    // The window's lock manager (not owned); null means no locking.
    FileLockManager *LockManager = nullptr;
    // Asked before a legacy file is converted. Conversion exists only where the external
    // importer runs, so on Linux neither callback is ever called.
    std::function<QFuture<bool>()> ConfirmAccessConversion;
    std::function<ProgressControls(const QString &title, const QString &message)> ShowProgress;

    // `password` opens the chosen file; `sqlitePassword` would encrypt a file converted from a
    // legacy file. Empty means no password. On Linux the returned future is always finished.
    QFuture<FileOpenResult> OpenFileAsync(const QString &filePath, const QString &password,
                                          const QString &sqlitePassword);

    // OpenFileAsync in two parts, for a caller that opens the data file on a worker. BeginOpen
    // takes the steps that belong on the calling thread (the checks of the path, the lock, a
    // legacy file) and returns the outcome where the open ends there; nullopt means the file is
    // locked and is to be opened with OpenDataFile, after which the caller releases the lock if
    // that failed.
    std::optional<FileOpenResult> BeginOpen(const QString &filePath, const QString &password,
                                            const QString &sqlitePassword);
    // Opens a data file with `password` (the key derivation is the slow part). Uses nothing of
    // the service: any thread. A file that fails to open although its first page reads with the
    // password is reported damaged, not as a wrong password.
    static FileOpenResult OpenDataFile(const QString &filePath, const QString &password);

    // The extension as the service judges it: from the file name's last dot, lower-cased;
    // empty without a dot or with a trailing one.
    static QString ExtensionOf(const QString &filePath);

private:
    FileOpenResult OpenFile(const QString &filePath, const QString &password, const QString &sqlitePassword);
    FileOpenResult OpenAccessDatabase(const QString &filePath, const QString &accessPassword,
                                      const QString &sqlitePassword);
};
