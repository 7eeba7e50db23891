#include "database/DataFileOps.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <openssl/evp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "core/DocumentPortalPathResolver.h"
#include "core/FileErrorReason.h"
#include "core/LocalizedException.h"

namespace {
enum class Step { Create, Read, Write, Move, Folder };

// The message is the user's: in the program's language, the path as the user knows it, and the
// system's reason from our tables rather than the C library's English.
[[noreturn]] void Fail(Step step, const QString &path, int error)
{
    const char *key = "FileOp_Write";
    switch (step) {
    case Step::Create:
        key = "FileOp_Create";
        break;
    case Step::Read:
        key = "FileOp_Read";
        break;
    case Step::Write:
        break;
    case Step::Move:
        key = "FileOp_Move";
        break;
    case Step::Folder:
        key = "FileOp_Folder";
        break;
    }
    const QString message = LocalizedException::GetLocalizedMessage(
        QString::fromLatin1(key), {LinuxDocumentPortalPathResolver::GetDisplayPath(path),
                                   FileErrorReason::Text(error, QFileDevice::NoError)});
    throw FileOpError(message.toStdString(), error);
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
        if (::close(fd) != 0) Fail(Step::Write, path, errno);
    }

private:
    int _fd;
};

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

// Marks a close's backup as ours; a user's own file of that name never carries it.
constexpr const char *BackupOriginAttribute = "user.quorvell.backup-origin";

void WriteAll(int fd, const char *data, ssize_t size, const QString &path)
{
    ssize_t written = 0;
    while (written < size) {
        const ssize_t w = ::write(fd, data + written, static_cast<size_t>(size - written));
        if (w < 0) {
            if (errno == EINTR) continue;
            Fail(Step::Write, path, errno);
        }
        written += w;
    }
}

std::function<void(const char *)> &BackupStepHook()
{
    static std::function<void(const char *)> hook;
    return hook;
}

// The name a backup is built under until it is complete and verified; no user picks it.
const QString &PartialBackupSuffix()
{
    static const QString suffix = QStringLiteral(".quorvell-partial");
    return suffix;
}

// SHA-256 of what a backup copy reads and reads back. The crypto library's, which uses the
// processor's hashing instructions: several times faster than a portable one on a large file.
class Sha256
{
public:
    Sha256() : _context(EVP_MD_CTX_new())
    {
        if (!_context || EVP_DigestInit_ex(_context.get(), EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available");
    }
    void Add(const char *data, ssize_t size)
    {
        if (EVP_DigestUpdate(_context.get(), data, static_cast<size_t>(size)) != 1)
            throw std::runtime_error("SHA-256 failed");
    }
    QByteArray Result()
    {
        QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(_context.get(), reinterpret_cast<unsigned char *>(digest.data()), &length) !=
            1)
            throw std::runtime_error("SHA-256 failed");
        digest.truncate(static_cast<qsizetype>(length));
        return digest;
    }

private:
    struct Free
    {
        void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> _context;
};

// Reads `fd` from its current offset to the end into `hash` (when given) and `out` (when open);
// `afterBlock` runs after each block written to `out`.
void ReadRest(int fd, Sha256 *hash, const QString &path, int out = -1, const QString &outPath = QString(),
              const std::function<void(const char *)> *afterBlock = nullptr)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(Step::Read, path, errno);
        }
        if (n == 0) return;
        if (hash) hash->Add(buffer, n);
        if (out >= 0) {
            WriteAll(out, buffer, n, outPath);
            if (afterBlock && *afterBlock) (*afterBlock)("block");
        }
    }
}
} // namespace

void DataFileOps::RemoveIfExists(const QString &path)
{
    if (::unlink(Native(path).constData()) != 0 && errno != ENOENT) Fail(Step::Move, path, errno);
}

void DataFileOps::CreateExclusive(const QString &path, mode_t mode)
{
    Fd fd(::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) Fail(Step::Create, path, errno);
    // Applied after creation so that the umask does not narrow the original's permissions.
    if (::fchmod(fd.get(), mode) != 0) Fail(Step::Write, path, errno);
    fd.Close(path);
}

void DataFileOps::CreateNew(const QString &path, mode_t mode)
{
    Fd fd(::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.get() < 0) Fail(Step::Create, path, errno);
    fd.Close(path);
}

void DataFileOps::CopyFileContents(const QString &source, const QString &destination, mode_t mode)
{
    Fd in(::open(Native(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) Fail(Step::Read, source, errno);
    Fd out(
        ::open(Native(destination).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
    if (out.get() < 0) Fail(Step::Write, destination, errno);
    ReadRest(in.get(), nullptr, source, out.get(), destination);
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
    if (fd.get() < 0) Fail(Step::Read, path, errno);
    if (::fsync(fd.get()) != 0) Fail(Step::Write, path, errno);
    fd.Close(path);
}

void DataFileOps::SyncFolderOf(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    Fd fd(::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) Fail(Step::Folder, folder, errno);
    if (::fsync(fd.get()) != 0 && errno != EINVAL) // some file systems cannot sync folders
        Fail(Step::Folder, folder, errno);
    fd.Close(folder);
}

void DataFileOps::Rename(const QString &from, const QString &to)
{
    if (::rename(Native(from).constData(), Native(to).constData()) != 0) Fail(Step::Move, from, errno);
}

void DataFileOps::RenameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = Native(from);
    const QByteArray target = Native(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) Fail(Step::Move, from, errno);
    // File systems without the flag: a second name, which link(2) refuses to put over anything.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return;
    }
    if (errno != EPERM && errno != ENOTSUP) Fail(Step::Move, from, errno);
    // Neither (FAT and the like): the best left is to look first.
    struct stat st
    {
    };
    if (::lstat(target.constData(), &st) == 0) Fail(Step::Move, from, EEXIST);
    Rename(from, to);
}

void DataFileOps::SetPermissions(const QString &path, mode_t mode)
{
    if (::chmod(Native(path).constData(), mode) != 0) Fail(Step::Write, path, errno);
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
    const auto removeTemp = [&removed](const QString &temp) {
        for (const QString &path : {temp, temp + QStringLiteral("-journal")}) {
            struct stat st
            {
            };
            if (::lstat(Native(path).constData(), &st) != 0) continue;
            if (RemoveOwnLeftover(path)) removed << path;
        }
    };
    for (const char *suffix : {".src.tmp", ".encrypted.tmp", ".rekey.tmp", ".carryforward.tmp"})
        removeTemp(dataFilePath + QString::fromLatin1(suffix));
    // A close interrupted while copying: its unfinished backup.
    const QString backup = dataFilePath + QStringLiteral(".backup");
    const QString partial = PartialBackupPath(backup);
    struct stat st
    {
    };
    if (::lstat(Native(partial).constData(), &st) == 0 && RemoveOwnLeftover(partial)) removed << partial;
    // An interrupted year-end close after the copy: its backup names the new file it was building.
    const QString newFile = BackupOrigin(backup);
    if (!newFile.isNull()) {
        if (!newFile.isEmpty()) removeTemp(newFile + QStringLiteral(".carryforward.tmp"));
        if (RemoveOwnLeftover(backup)) removed << backup;
    }
    return removed;
}

QString DataFileOps::RealFilePath(const QString &path)
{
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? info.absoluteFilePath() : real;
}

qint64 DataFileOps::HardLinkCount(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(Native(path).constData(), &st) != 0) return 0;
    return static_cast<qint64>(st.st_nlink);
}

FileIdentity DataFileOps::IdentityOf(const QString &path)
{
    struct stat st
    {
    };
    if (::lstat(Native(path).constData(), &st) != 0) return {};
    return {st.st_dev, st.st_ino};
}

bool DataFileOps::RemoveIfSame(const QString &path, const FileIdentity &identity)
{
    if (!identity.IsValid() || !(IdentityOf(path) == identity)) return false;
    return ::unlink(Native(path).constData()) == 0;
}

QString DataFileOps::PartialBackupPath(const QString &backup)
{
    return backup + PartialBackupSuffix();
}

void DataFileOps::SetBackupStepHookForTests(std::function<void(const char *step)> hook)
{
    BackupStepHook() = std::move(hook);
}

FileIdentity DataFileOps::CreateVerifiedBackup(const QString &source, const QString &backup,
                                               const QString &origin)
{
    // Fail early when the name is taken; the final rename refuses it anyway.
    if (IdentityOf(backup).IsValid()) Fail(Step::Create, backup, EEXIST);
    Fd in(::open(Native(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) Fail(Step::Read, source, errno);
    struct stat sourceStat
    {
    };
    if (::fstat(in.get(), &sourceStat) != 0) Fail(Step::Read, source, errno);

    // The copy is built under a name of its own and gets the backup's name only once verified,
    // so a crash midway never leaves an unfinished file under that name. What an earlier crash
    // left under the partial name is ours (anything else there fails the create below).
    const QString partial = PartialBackupPath(backup);
    RemoveOwnLeftover(partial);
    Fd out(::open(Native(partial).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) Fail(Step::Create, partial, errno);
    struct stat backupStat
    {
    };
    if (::fstat(out.get(), &backupStat) != 0) Fail(Step::Read, partial, errno);
    const FileIdentity identity{backupStat.st_dev, backupStat.st_ino};
    bool placed = false;
    try {
        Sha256 sourceHash;
        ReadRest(in.get(), &sourceHash, source, out.get(), partial, &BackupStepHook());
        if (::fsync(out.get()) != 0) Fail(Step::Write, partial, errno);
        if (::lseek(out.get(), 0, SEEK_SET) != 0) Fail(Step::Read, partial, errno);
        Sha256 backupHash;
        ReadRest(out.get(), &backupHash, partial);
        if (backupHash.Result() != sourceHash.Result()) Fail(Step::Write, partial, EIO);
        if (::fchmod(out.get(), sourceStat.st_mode & 07777) != 0) Fail(Step::Write, partial, errno);
        const QByteArray mark = origin.toUtf8();
        // A file system without user attributes keeps an unmarked backup, which is never
        // taken for a leftover.
        if (::fsetxattr(out.get(), BackupOriginAttribute, mark.constData(), static_cast<size_t>(mark.size()),
                        0) != 0 &&
            errno != ENOTSUP)
            Fail(Step::Write, partial, errno);
        out.Close(partial);
        try {
            RenameNoReplace(partial, backup);
        } catch (const FileOpError &e) {
            if (e.Errno == EEXIST) Fail(Step::Create, backup, EEXIST);
            throw;
        }
        placed = true;
        SyncFolderOf(backup);
    } catch (...) {
        RemoveIfSame(placed ? backup : partial, identity);
        throw;
    }
    return identity;
}

QString DataFileOps::BackupOrigin(const QString &path)
{
    const QByteArray native = Native(path);
    struct stat st
    {
    };
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return QString();
    char value[4096];
    const ssize_t size = ::lgetxattr(native.constData(), BackupOriginAttribute, value, sizeof value);
    if (size < 0) return QString();
    const QString origin = QString::fromUtf8(value, size);
    return origin.isNull() ? QStringLiteral("") : origin;
}
