#include "database/DataFileOps.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {
[[noreturn]] void Fail(const char *what, const QString &path, int error)
{
    throw FileOpError(std::string(what) + " " + path.toStdString() + ": " + std::strerror(error), error);
}

class Fd
{
public:
    explicit Fd(int fd) : _fd(fd) {}
    ~Fd()
    {
        if (_fd >= 0) ::close(_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return _fd; }
    // Close is checked: a failed close can mean lost writes.
    void Close(const QString &path)
    {
        const int fd = _fd;
        _fd = -1;
        if (::close(fd) != 0) Fail("Cannot close", path, errno);
    }

private:
    int _fd;
};

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}
} // namespace

void DataFileOps::RemoveIfExists(const QString &path)
{
    if (::unlink(Native(path).constData()) != 0 && errno != ENOENT) Fail("Cannot remove", path, errno);
}

void DataFileOps::CreateExclusive(const QString &path, mode_t mode)
{
    Fd fd(::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) Fail("Cannot create", path, errno);
    // Applied after creation so that the umask does not narrow the original's permissions.
    if (::fchmod(fd.get(), mode) != 0) Fail("Cannot set permissions of", path, errno);
    fd.Close(path);
}

void DataFileOps::CreateNew(const QString &path, mode_t mode)
{
    Fd fd(::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.get() < 0) Fail("Cannot create", path, errno);
    fd.Close(path);
}

void DataFileOps::CopyFileContents(const QString &source, const QString &destination, mode_t mode)
{
    Fd in(::open(Native(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) Fail("Cannot read", source, errno);
    Fd out(
        ::open(Native(destination).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
    if (out.get() < 0) Fail("Cannot write", destination, errno);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot read", source, errno);
        }
        if (n == 0) break;
        ssize_t written = 0;
        while (written < n) {
            const ssize_t w = ::write(out.get(), buffer + written, static_cast<size_t>(n - written));
            if (w < 0) {
                if (errno == EINTR) continue;
                Fail("Cannot write", destination, errno);
            }
            written += w;
        }
    }
    out.Close(destination);
}

mode_t DataFileOps::PermissionsOf(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(Native(path).constData(), &st) != 0) return 0600;
    return st.st_mode & 07777;
}

void DataFileOps::SyncFile(const QString &path)
{
    Fd fd(::open(Native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) Fail("Cannot open", path, errno);
    if (::fsync(fd.get()) != 0) Fail("Cannot sync", path, errno);
    fd.Close(path);
}

void DataFileOps::SyncFolderOf(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    Fd fd(::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) Fail("Cannot open folder", folder, errno);
    if (::fsync(fd.get()) != 0 && errno != EINVAL) // some file systems cannot sync folders
        Fail("Cannot sync folder", folder, errno);
    fd.Close(folder);
}

void DataFileOps::Rename(const QString &from, const QString &to)
{
    if (::rename(Native(from).constData(), Native(to).constData()) != 0) Fail("Cannot rename", from, errno);
}

void DataFileOps::RenameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = Native(from);
    const QByteArray target = Native(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) Fail("Cannot rename", from, errno);
    // File systems without the flag: a second name, which link(2) refuses to put over anything.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return;
    }
    if (errno != EPERM && errno != ENOTSUP) Fail("Cannot rename", from, errno);
    // Neither (FAT and the like): the best left is to look first.
    struct stat st
    {
    };
    if (::lstat(target.constData(), &st) == 0) Fail("Cannot rename", from, EEXIST);
    Rename(from, to);
}

void DataFileOps::SetPermissions(const QString &path, mode_t mode)
{
    if (::chmod(Native(path).constData(), mode) != 0) Fail("Cannot set permissions of", path, errno);
}

mode_t DataFileOps::DefaultNewFileMode()
{
    // umask(2) cannot be read without setting it, which would race with other threads.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return 0666 & ~static_cast<mode_t>(mask);
        }
    }
    return 0644;
}

bool DataFileOps::RemoveOwnLeftover(const QString &path)
{
    const QByteArray native = Native(path);
    struct stat st
    {
    };
    if (::lstat(native.constData(), &st) != 0) return errno == ENOENT;
    if (!(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) || st.st_uid != ::geteuid()) return false;
    // unlink(2) removes the name itself, whatever it names.
    return ::unlink(native.constData()) == 0 || errno == ENOENT;
}

QStringList DataFileOps::RemoveStaleTempFiles(const QString &dataFilePath)
{
    QStringList removed;
    for (const char *suffix : {".src.tmp", ".encrypted.tmp", ".rekey.tmp"}) {
        const QString temp = dataFilePath + QString::fromLatin1(suffix);
        for (const QString &path : {temp, temp + QStringLiteral("-journal")}) {
            struct stat st
            {
            };
            if (::lstat(Native(path).constData(), &st) != 0) continue;
            if (RemoveOwnLeftover(path)) removed << path;
        }
    }
    return removed;
}
