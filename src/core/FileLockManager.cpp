#include "core/FileLockManager.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/FileErrorReason.h"
#include "core/LocalizedException.h"

namespace {

// Our own code for "not a regular file"; no errno value means that.
constexpr int NotARegularFile = -1;

std::function<int(int, int)> &LockCallForTests()
{
    static std::function<int(int, int)> call;
    return call;
}

int LockFile(int fd, int operation)
{
    if (const auto &call = LockCallForTests()) return call(fd, operation);
    return ::flock(fd, operation);
}

QMutex &TableMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, FileLockManager *> &InProcessLocks()
{
    static QHash<QString, FileLockManager *> locks;
    return locks;
}

bool AddInProcess(const QString &key, FileLockManager *manager)
{
    QMutexLocker locker(&TableMutex());
    if (InProcessLocks().contains(key)) return false;
    InProcessLocks().insert(key, manager);
    return true;
}

void RemoveInProcess(const QString &key, FileLockManager *manager)
{
    QMutexLocker locker(&TableMutex());
    auto it = InProcessLocks().find(key);
    if (it != InProcessLocks().end() && it.value() == manager) InProcessLocks().erase(it);
}

// True when `path` still names the file open as `fd`.
bool SameFile(int fd, const QByteArray &path)
{
    struct stat opened
    {
    };
    struct stat named
    {
    };
    if (::fstat(fd, &opened) != 0 || ::lstat(path.constData(), &named) != 0) return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Our own lock file is a regular file with one name. Anything else was planted or mistaken:
// writing to a second name of another file would change that file.
int CheckOwnable(int fd)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return NotARegularFile;
    if (st.st_nlink > 1) return EMLINK;
    return 0;
}

// In the user's language: the reason from our tables, never the C library's English.
QString Describe(const QString &lockFilePath, int error)
{
    QString reason;
    if (error == ELOOP)
        reason = LocalizedException::GetLocalizedMessage(QStringLiteral("LockFileReason_SymbolicLink"), {});
    else if (error == EMLINK)
        reason = LocalizedException::GetLocalizedMessage(QStringLiteral("LockFileReason_HardLink"), {});
    else if (error == NotARegularFile)
        reason = LocalizedException::GetLocalizedMessage(QStringLiteral("LockFileReason_NotRegular"), {});
    else
        reason = FileErrorReason::Text(error, QFileDevice::NoError);
    return LocalizedException::GetLocalizedMessage(QStringLiteral("LockFileError"), {lockFilePath, reason});
}

} // namespace

FileLockManager::~FileLockManager()
{
    Dispose();
}

QString FileLockManager::CanonicalKey(const QString &filePath)
{
    const QFileInfo info(QDir::current(), filePath);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool FileLockManager::TryAcquireLock(const QString &filePath)
{
    if (_disposed) throw FileLockError("Cannot access a disposed object. Object name: 'FileLockManager'.");
    const QString absolutePath = QDir::cleanPath(QFileInfo(QDir::current(), filePath).absoluteFilePath());
    const QString key = CanonicalKey(filePath);
    if (!_lockKey.isEmpty() && _lockKey == key) return true;
    ReleaseLock();

    if (!AddInProcess(key, this)) return false;

    const QString lockFilePath = key + QStringLiteral(".lock");
    const QByteArray lockPath = QFile::encodeName(lockFilePath);
    // A releasing holder may unlink the file between our open and our lock; a few rounds settle it.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        bool readOnly = false;
        if (fd < 0 && errno == EACCES) {
            // Most likely another user's; its lock still tells whether anyone holds it.
            fd = ::open(lockPath.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && errno == EACCES) {
                RemoveInProcess(key, this);
                throw FileLockError(
                    QStringLiteral("The lock file %1 belongs to another user and cannot be read")
                        .arg(lockFilePath)
                        .toStdString(),
                    FileLockError::Kind::ForeignLockFile);
            }
            readOnly = fd >= 0;
            if (fd < 0) errno = EACCES;
        }
        if (fd < 0) {
            const int error = errno;
            RemoveInProcess(key, this);
            throw FileLockError(Describe(lockFilePath, error).toStdString());
        }
        if (const int refused = CheckOwnable(fd)) {
            // Not ours: neither locked, truncated, written nor removed.
            ::close(fd);
            RemoveInProcess(key, this);
            throw FileLockError(Describe(lockFilePath, refused).toStdString());
        }
        if (LockFile(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            RemoveInProcess(key, this);
            if (error == EWOULDBLOCK) return false;
            throw FileLockError(Describe(lockFilePath, error).toStdString());
        }
        if (!SameFile(fd, lockPath)) {
            ::close(fd);
            continue;
        }
        if (readOnly) {
            // Nobody holds it: stale. Ours to replace where the folder lets us remove it.
            if (::unlink(lockPath.constData()) == 0) {
                ::close(fd);
                continue;
            }
            _lockFd = fd;
            _lockFilePath = lockFilePath;
            _lockedFilePath = absolutePath;
            _lockKey = key;
            return true;
        }
        // A name may have been added since the first check; verify again before writing.
        if (const int refused = CheckOwnable(fd)) {
            ::close(fd);
            RemoveInProcess(key, this);
            throw FileLockError(Describe(lockFilePath, refused).toStdString());
        }
        const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid()));
        if (::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0) != pid.size()) {
            const int error = errno;
            ::unlink(lockPath.constData());
            ::close(fd);
            RemoveInProcess(key, this);
            throw FileLockError(Describe(lockFilePath, error).toStdString());
        }
        _lockFd = fd;
        _lockFilePath = lockFilePath;
        _lockedFilePath = absolutePath;
        _lockKey = key;
        return true;
    }
    RemoveInProcess(key, this);
    throw FileLockError(Describe(lockFilePath, EAGAIN).toStdString());
}

void FileLockManager::SetLockCallForTests(std::function<int(int fd, int operation)> call)
{
    LockCallForTests() = std::move(call);
}

void FileLockManager::ReleaseLock()
{
    if (_lockFd >= 0) {
        const QByteArray lockPath = QFile::encodeName(_lockFilePath);
        // Unlink while still holding the lock, so nobody can lock the file we are about to drop.
        if (SameFile(_lockFd, lockPath)) ::unlink(lockPath.constData());
        ::close(_lockFd);
        _lockFd = -1;
    }
    if (!_lockKey.isEmpty()) RemoveInProcess(_lockKey, this);
    _lockFilePath.clear();
    _lockedFilePath.clear();
    _lockKey.clear();
}

void FileLockManager::Dispose()
{
    if (_disposed) return;
    _disposed = true;
    ReleaseLock();
}
