#include "core/LocalFolderUpdateFeed.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "core/BackgroundJob.h"

namespace {

[[noreturn]] void Fail(const char *what, int error)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(error));
}

// Reads only a regular file, never waiting on what the path names (a FIFO without a writer
// would hold the worker, and with it the program's end, for ever), and at most one byte more
// than a feed may have.
QByteArray ReadFeedFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) Fail("Cannot open the release feed", errno);
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw std::runtime_error("The release feed is not a regular file");
    }
    QByteArray bytes(IUpdateFeed::MaxDocumentBytes + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            Fail("Cannot read the release feed", error);
        }
        if (n == 0) break;
        filled += n;
    }
    ::close(fd);
    bytes.truncate(filled);
    return IUpdateFeed::CheckedDocument(std::move(bytes));
}

} // namespace

LocalFolderUpdateFeed::LocalFolderUpdateFeed(QString folder) : _folder(std::move(folder))
{
}

QFuture<QByteArray> LocalFolderUpdateFeed::FetchReleaseInfo()
{
    const QString path = _folder + QLatin1Char('/') + QLatin1String(DocumentName);
    return BackgroundJob::Run([path] { return ReadFeedFile(path); });
}
