#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

// Raised when a lock cannot be taken for a reason other than another holder (no permission,
// read-only file system, a planted link, disk full) and when a disposed manager is used.
// The message is plain English for the user.
class FileLockError : public std::runtime_error
{
public:
    enum class Kind {
        Other,
        // A lock file of another user is in the way and whether anyone holds it cannot be told.
        ForeignLockFile,
    };
    explicit FileLockError(const std::string &message, Kind kind = Kind::Other)
        : std::runtime_error(message), ErrorKind(kind)
    {
    }
    Kind ErrorKind;
};

// Keeps one data file from being opened twice at once, by two windows of this process or by
// two processes. Each main window owns one manager.
//
// File protocol. The lock file is "<data file>.lock" beside the data file (symbolic links in
// the data file's path resolved). To acquire:
//   1. open(O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC) - never truncating, never following a
//      link planted at the lock file's path; then check that it is a regular file with a
//      single name - a planted hard link (a second name of another file) is refused like a
//      planted symbolic link, so nothing is written to a file we did not create or verify;
//   2. flock(LOCK_EX | LOCK_NB) - only EWOULDBLOCK means "held by another"; every other error
//      is a failure (FileLockError), not "already open";
//   3. check that the path still names the file just locked (same device and inode): a holder
//      that was releasing may have unlinked it meanwhile, in which case we start again;
//   4. check the single name again, and only now truncate and write our process id (decimal, no line end).
// The lock is held while the descriptor stays open. To release: unlink the file while still
// holding the lock (only when the path still names our file), then close.
//
// Crashes. The kernel drops a flock with its process, so a crash leaves an unlocked lock file
// behind with a dead pid in it. The next acquire opens and locks that same file and overwrites
// the pid; there is no separate stale test. No process ever deletes a lock file it does not
// hold, so a live holder's file is never removed under it.
//
// Another user's lock file (a shared folder): when it cannot be opened for writing, it is opened
// read-only and locked through that descriptor (flock needs no write access). Held by someone:
// "already open". Not held: it is stale - removed while we hold its lock where the folder allows,
// and a fresh one of ours is made; where the folder keeps it (sticky bit), the lock on the
// read-only descriptor is our lock (no pid written). When it cannot even be read, nobody can
// tell whether it is held: FileLockError of kind ForeignLockFile.
//
// In-process table. The canonical paths held by managers of this process are kept in a
// process-wide table (compared exactly, as Linux paths are case-sensitive), so a second
// window of this process is refused without touching the file.
class FileLockManager
{
public:
    FileLockManager() = default;
    ~FileLockManager();
    FileLockManager(const FileLockManager &) = delete;
    FileLockManager &operator=(const FileLockManager &) = delete;

    // True when this manager holds the lock afterwards; false when another manager or process
    // holds it. Any lock held for another file is released first. Throws FileLockError on
    // other failures and after Dispose.
    bool TryAcquireLock(const QString &filePath);
    // Gives up the held lock, if any; harmless when none is held.
    void ReleaseLock();
    // Releases the lock and makes the manager unusable; later calls are harmless.
    void Dispose();
    // Absolute path of the data file whose lock is held; empty when none.
    QString LockedFilePath() const { return _lockedFilePath; }
    // Path of the held lock file; empty when none.
    QString LockFilePath() const { return _lockFilePath; }

    // The key of a data file in the in-process table: symbolic links resolved where the file
    // exists, otherwise the cleaned absolute path.
    static QString CanonicalKey(const QString &filePath);

    // Test-only: replaces flock(2) (returns -1 with errno set to fail); null restores it.
    static void SetLockCallForTests(std::function<int(int fd, int operation)> call);

private:
    int _lockFd = -1;
    QString _lockFilePath;
    QString _lockedFilePath;
    QString _lockKey;
    bool _disposed = false;
};
