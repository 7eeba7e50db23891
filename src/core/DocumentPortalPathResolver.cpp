/*
 * Gives a path two forms: a canonical one that serves as identity and one for display.
 * GetCanonicalPath and GetDisplayPath both ask the injected resolver first, then, for a Linux path
 * that looks like a portal one, read the host path from the extended attribute, and at last fall
 * back to what the given path offers. They differ in the cleaning: a canonical host path is
 * normalized, while on Linux a display path stays as found. A failed lookup is traced and leads to
 * the fallback.
 */
#include "core/DocumentPortalPathResolver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <cerrno>
#include <exception>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "core/General.h"
#include "core/PlatformExceptions.h"

QString LinuxDocumentPortalPathResolver::NormalizePath(const QString &path)
{
    // A path with an embedded NUL can name no file, so it is handed back untouched.
    if (path.isEmpty() || path.contains(QChar(u'\0'))) return path;
    const QString absolute =
        QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    // Works on the text alone: symbolic links are not followed, so "/a/link/../b" becomes "/a/b"
    // wherever the link leads. A relative path depends on the current directory at the time of the
    // call.
    const QString cleaned = QDir::cleanPath(absolute);
    return cleaned.isEmpty() ? path : cleaned;
}

bool LinuxDocumentPortalPathResolver::PathEquals(const QString &left, const QString &right)
{
    if (left.isNull() || right.isNull()) return left.isNull() && right.isNull();
    return NormalizePath(left) == NormalizePath(right);
}

QString LinuxDocumentPortalPathResolver::NormalizePortalPathString(const QString &path)
{
    QString result = path;
    return result.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool LinuxDocumentPortalPathResolver::LooksLikeDocumentPortalPath(const QString &path)
{
    if (path.isEmpty()) return false;
    const QString text = NormalizePortalPathString(path);
    // Judges the text only and never touches the file system. The slash after "doc" is required,
    // so "/run/user/1000/doc" itself does not count.
    return text.size() >= 10 && text.startsWith(QLatin1String("/run/user/")) &&
           text.contains(QLatin1String("/doc/"));
}

std::optional<QString> LinuxDocumentPortalPathResolver::TryGetDocumentPortalDocumentId(const QString &path)
{
    if (!LooksLikeDocumentPortalPath(path)) return std::nullopt;
    const QStringList segments = NormalizePortalPathString(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // In "/run/user/1000/doc/ab12/report.db" the id is the segment after "doc", "ab12". In the
    // form "doc/by-app/<app>/ab12/report.db" the id comes two segments later, at doc + 3.
    const qsizetype doc = segments.indexOf(QLatin1String("doc"));
    if (doc < 0 || doc + 1 >= segments.size()) return std::nullopt;
    if (segments[doc + 1] != QLatin1String("by-app")) return segments[doc + 1];
    if (doc + 3 >= segments.size()) return std::nullopt;
    return segments[doc + 3];
}

bool LinuxDocumentPortalPathResolver::IsPortalPath(const QString &path,
                                                   const PortalPathClassifier &classifier)
{
    if (classifier) return classifier(path);
    return TryGetDocumentPortalDocumentId(path).has_value();
}

QString LinuxDocumentPortalPathResolver::FileNameOf(const QString &path)
{
    const QString text = NormalizePortalPathString(path);
    // Without a slash lastIndexOf gives -1 and the whole text is returned; a path that ends in a
    // slash gives an empty name, which GetDisplayPath checks for.
    return text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<QString> LinuxDocumentPortalPathResolver::NormalizeResolvedPath(const QString &path)
{
    // A blank answer becomes nullopt, which lets the caller go on to its next source.
    if (IsBlank(path)) return std::nullopt;
    return NormalizePath(path);
}

std::optional<QString> LinuxDocumentPortalPathResolver::NormalizeDisplayResolvedPath(const QString &path,
                                                                                     bool isLinux)
{
    if (IsBlank(path)) return std::nullopt;
    // A "\\" in a real Linux path is part of a file name: shown as it is.
    return isLinux ? path : NormalizePath(path);
}

QString LinuxDocumentPortalPathResolver::DecodePortalPath(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    // The attribute's value may carry the terminator of a C string. Left in, it would make
    // NormalizePath return the path uncleaned and PathEquals find it different.
    while (text.endsWith(QChar(u'\0')))
        text.chop(1);
    return text;
}

bool LinuxDocumentPortalPathResolver::IsUiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The inner function holds `message` by reference, so it is valid only until this call returns.
void LinuxDocumentPortalPathResolver::TracePortal(const std::function<QString()> &message)
{
    General::DoTrace(General::TraceMask::PortalPath, std::function<QString()>([&message] {
                         return QStringLiteral("[PortalPath] ") + message();
                     }));
}

std::optional<QString>
LinuxDocumentPortalPathResolver::TryGetHostPathFromExtendedAttribute(const QString &accessPath)
{
    try {
        const QByteArray path = accessPath.toUtf8();
        errno = 0;
        // With a size of 0 getxattr writes nothing and returns the length of the value, which
        // sizes the buffer below.
        const ssize_t size = ::getxattr(path.constData(), HostPathAttributeName, nullptr, 0);
        // Saved at once, because building the trace text may change errno.
        const int sizeErrno = errno;
        if (size <= 0) {
            TracePortal([&] {
                return QStringLiteral("xattr lookup returned no data for accessPath='%1', size=%2, errno=%3")
                    .arg(accessPath, QString::number(size), QString::number(sizeErrno));
            });
            return std::nullopt;
        }
        std::vector<char> buffer(static_cast<size_t>(size));
        errno = 0;
        // The value can change between the two calls. If it grew, the buffer is too small and the
        // call fails, giving nullopt; if it shrank, `written` is the smaller length, so only that
        // many bytes are decoded.
        const ssize_t written =
            ::getxattr(path.constData(), HostPathAttributeName, buffer.data(), buffer.size());
        const int readErrno = errno;
        if (written <= 0) {
            TracePortal([&] {
                return QStringLiteral("xattr read returned no data for accessPath='%1', written=%2, errno=%3")
                    .arg(accessPath, QString::number(written), QString::number(readErrno));
            });
            return std::nullopt;
        }
        const QString hostPath = DecodePortalPath(QByteArray(buffer.data(), static_cast<qsizetype>(written)));
        TracePortal([&] {
            return QStringLiteral("xattr resolved accessPath='%1' to '%2'").arg(accessPath, hostPath);
        });
        return hostPath;
    } catch (const std::exception &e) {
        const QString what = ExceptionMessage(e);
        TracePortal([&] {
            return QStringLiteral("xattr lookup failed for accessPath='%1', type='%2', message='%3'")
                .arg(accessPath, QStringLiteral("std::exception"), what);
        });
        return std::nullopt;
    }
}

QString LinuxDocumentPortalPathResolver::GetCanonicalPath(const QString &path,
                                                          const HostPathResolver &hostPathResolver,
                                                          bool isLinux)
{
    // Without this a path of spaces would be taken for a file name in the current directory.
    if (IsBlank(path)) return path;
    const bool portal = isLinux && LooksLikeDocumentPortalPath(path);
    // A portal path only has its backslashes turned, while any other path is made absolute and
    // cleaned. The result is what the resolver is asked for and what is returned when no host path
    // is found.
    const QString accessPath = portal ? NormalizePortalPathString(path) : NormalizePath(path);
    if (hostPathResolver) {
        const auto resolved = NormalizeResolvedPath(hostPathResolver(accessPath));
        if (resolved) {
            TracePortal([&] {
                return QStringLiteral("Injected resolver mapped accessPath='%1' to canonicalPath='%2'")
                    .arg(accessPath, *resolved);
            });
            return *resolved;
        }
    }
    if (!portal) return accessPath;

    // Times the attribute lookup and the cleaning of its result; the resolver above is not
    // included.
    QElapsedTimer timer;
    timer.start();
    const auto hostPath = TryGetHostPathFromExtendedAttribute(accessPath);
    const auto normalized = hostPath ? NormalizeResolvedPath(*hostPath) : std::nullopt;
    // No attribute and a blank one end alike: the access path itself becomes the identity.
    const QString result = normalized.value_or(accessPath);
    const qint64 elapsed = timer.elapsed();
    if (result == accessPath) {
        TracePortal([&] {
            return QStringLiteral(
                       "Using portal access path as internal identity because host path resolution "
                       "was unavailable for '%1'")
                .arg(accessPath);
        });
    }
    TracePortal([&] {
        const QString documentId =
            TryGetDocumentPortalDocumentId(accessPath).value_or(QStringLiteral("<none>"));
        return QStringLiteral(
                   "Resolve completed accessPath='%1', documentId='%2', canonicalPath='%3', changed=%4, "
                   "elapsedMs=%5, callerUiThread=%6, callerThread=%7")
            .arg(accessPath, documentId, result,
                 result != accessPath ? QStringLiteral("True") : QStringLiteral("False"),
                 QString::number(elapsed), IsUiThread() ? QStringLiteral("True") : QStringLiteral("False"),
                 QString::number(static_cast<qint64>(::gettid())));
    });
    return result;
}

QString LinuxDocumentPortalPathResolver::GetDisplayPath(const QString &path,
                                                        const HostPathResolver &hostPathResolver,
                                                        bool isLinux)
{
    if (IsBlank(path)) return path;
    // On Linux this form is only for the lookups. The last line returns `path` itself, so a
    // backslash that belongs to a file name is still shown.
    const QString accessPath = isLinux ? NormalizePortalPathString(path) : NormalizePath(path);
    if (hostPathResolver) {
        const auto resolved = NormalizeDisplayResolvedPath(hostPathResolver(accessPath), isLinux);
        if (resolved) return *resolved;
    }
    if (isLinux && LooksLikeDocumentPortalPath(accessPath)) {
        const auto hostPath = TryGetHostPathFromExtendedAttribute(accessPath);
        const auto normalized = hostPath ? NormalizeDisplayResolvedPath(*hostPath, isLinux) : std::nullopt;
        if (normalized) return *normalized;
        // With no host path, the bare name tells the user more than the portal path with its
        // document id: "report.db" for "/run/user/1000/doc/ab12/report.db".
        const QString name = FileNameOf(accessPath);
        if (!IsBlank(name)) return name;
    }
    return isLinux ? path : accessPath;
}
