#include "core/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/OverlayDialogHelper.h"

namespace {

std::function<int(const char *)> &SaveStepHook()
{
    static std::function<int(const char *)> hook;
    return hook;
}

std::function<uid_t(const QString &, uid_t)> &LeftoverOwnerHook()
{
    static std::function<uid_t(const QString &, uid_t)> hook;
    return hook;
}

uid_t LeftoverOwner(const QString &path, uid_t owner)
{
    const auto &hook = LeftoverOwnerHook();
    return hook ? hook(path, owner) : owner;
}

// errno of the failed step, or 0.
int Step(const char *step)
{
    const auto &hook = SaveStepHook();
    return hook ? hook(step) : 0;
}

void Trace(const QString &message)
{
    General::DoTrace(General::TraceMask::DebugTrace, message);
}

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The file a save replaces: a symbolic link at the path is followed, so that a linked settings
// file stays linked.
QString SaveTarget(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 16 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

int WriteAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        written += n;
    }
    return 0;
}

// Marks the temp file of a save, so that a leftover of ours is never confused with a user's
// file beside the settings (such as "settings.json.backup").
constexpr char TempMarker[] = ".quorvell-save-";

// Writes `bytes` to a new temp file beside `target` and renames it over `target`; 0 or errno.
int ReplaceFile(const QString &target, const QByteArray &bytes)
{
    QByteArray temp = QFile::encodeName(target) + TempMarker + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat old
    {
    };
    // mkostemp makes it 0600; an existing file keeps its permissions.
    if (::lstat(QFile::encodeName(target).constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    int error = Step("write");
    if (!error) error = WriteAll(fd, bytes);
    if (!error) error = Step("flush");
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error) error = Step("rename");
    if (!error && ::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) error = errno;
    if (error) {
        ::unlink(temp.constData());
        return error;
    }
    // The new name is on disk only once its folder is; a folder that cannot sync is no failure.
    const int folder = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return 0;
}

// When this process began, as near as static initialisation gets: no save of ours is older.
const std::chrono::system_clock::time_point ProcessStart = std::chrono::system_clock::now();

// True for "<target name>.quorvell-save-XXXXXX", the name ReplaceFile's mkostemp gives a temp file.
bool IsTempNameOf(const QString &name, const QString &targetName)
{
    const QString prefix = targetName + QLatin1String(TempMarker);
    if (name.size() != prefix.size() + 6 || !name.startsWith(prefix)) return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return false;
    }
    return true;
}

// A save cut off by a crash leaves its temp file beside the target. Each save removes such files
// of this user that are older than this process (a newer one may belong to a save running in
// another instance); links, anything but regular files and other users' files are left alone.
void RemoveStaleTempFiles(const QString &target)
{
    const QFileInfo info(target);
    const QString targetName = info.fileName();
    const QDir folder = info.absoluteDir();
    const auto started =
        std::chrono::duration_cast<std::chrono::seconds>(ProcessStart.time_since_epoch()).count();
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!IsTempNameOf(name, targetName)) continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat st
        {
        };
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            LeftoverOwner(folder.filePath(name), st.st_uid) != ::geteuid() || st.st_mtime >= started)
            continue;
        if (::unlink(path.constData()) != 0)
            Trace(QStringLiteral("Cannot remove the stale temp file ") + folder.filePath(name) +
                  QStringLiteral(": ") + Reason(errno));
    }
}

// Files whose failed save the user has been told about; UI thread only.
QSet<QString> &ToldFiles()
{
    static QSet<QString> told;
    return told;
}

} // namespace

void SettingsFile::SetSaveStepHookForTests(std::function<int(const char *step)> hook)
{
    SaveStepHook() = std::move(hook);
}

void SettingsFile::SetLeftoverOwnerHookForTests(std::function<uid_t(const QString &, uid_t)> hook)
{
    LeftoverOwnerHook() = std::move(hook);
}

bool SettingsFile::Save(const QString &path, const QByteArray &bytes, bool followLinks)
{
    if (path.isEmpty() || bytes.isEmpty()) return false;
    const QString target = followLinks ? SaveTarget(path) : path;
    RemoveStaleTempFiles(target);
    const int error = ReplaceFile(target, bytes);
    if (error == 0) {
        ToldFiles().remove(path);
        return true;
    }
    Trace(QStringLiteral("Saving the settings file ") + path + QStringLiteral(" failed: ") + Reason(error));
    TellSaveFailed(path);
    return false;
}

void SettingsFile::TellSaveFailed(const QString &path)
{
    if (ToldFiles().contains(path)) return;
    const QString message =
        LocalizedException::GetLocalizedMessage(QStringLiteral("SettingsSaveFailedError"), {path});
    // Without a main window yet, the next failure tries again.
    if (OverlayDialogHelper::ShowErrorDialog(QString(), message)) ToldFiles().insert(path);
}

bool SettingsFile::Exists(const QString &path)
{
    return QFileInfo::exists(path);
}

std::optional<QByteArray> SettingsFile::ReadBytes(const QString &path)
{
    // Non-blocking, so that a FIFO at the path cannot stall the start.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

void SettingsFile::KeepBadFile(const QString &path)
{
    SetAside(path);
}

bool SettingsFile::SetAside(const QString &path)
{
    const QByteArray bad = QFile::encodeName(path + QStringLiteral(".bad"));
    // rename(2) itself: QFile::rename falls back to copying, which would block on a FIFO.
    if (::rename(QFile::encodeName(path).constData(), bad.constData()) == 0) return true;
    Trace(QStringLiteral("Ignoring the unreadable settings file ") + path + QStringLiteral(": ") +
          Reason(errno));
    return false;
}
