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

void DataFileOps::CreateNew(const QString &path)
{
    Fd fd(::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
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
