#pragma once

#include <QString>

#include <functional>
#include <optional>

// Maps an access path to its host path; an empty or blank answer means "unknown".
using HostPathResolver = std::function<QString(const QString &accessPath)>;
// Tells whether a path is an xdg document-portal path.
using PortalPathClassifier = std::function<bool(const QString &path)>;

// Identity and display forms of paths, with xdg document-portal paths
// (/run/user/<uid>/doc/<id>/<name>) resolved to their host paths through the extended
// attribute the portal sets. Stateless; every member may be called from any thread.
class LinuxDocumentPortalPathResolver
{
public:
    static inline const char *HostPathAttributeName = "user.document-portal.host-path";

    static QString GetCanonicalPath(const QString &path, const HostPathResolver &hostPathResolver = {},
                                    bool isLinux = true);
    static QString GetDisplayPath(const QString &path, const HostPathResolver &hostPathResolver = {},
                                  bool isLinux = true);
    // Both sides in normal form, compared exactly; absent (null) equals only absent.
    static bool PathEquals(const QString &left, const QString &right);
    // Absolute, with "." and ".." segments and doubled slashes removed; unchanged when the
    // path cannot be made absolute.
    static QString NormalizePath(const QString &path);
    static bool LooksLikeDocumentPortalPath(const QString &path);
    static std::optional<QString> TryGetDocumentPortalDocumentId(const QString &path);
    static std::optional<QString> TryGetHostPathFromExtendedAttribute(const QString &accessPath);

    // The classifier's answer, or by default whether a document id can be taken from the path.
    static bool IsPortalPath(const QString &path, const PortalPathClassifier &classifier);
    // The last segment of a path.
    static QString FileNameOf(const QString &path);
    static bool IsBlank(const QString &text) { return text.trimmed().isEmpty(); }

private:
    static std::optional<QString> NormalizeResolvedPath(const QString &path);
    static std::optional<QString> NormalizeDisplayResolvedPath(const QString &path, bool isLinux);
    static QString NormalizePortalPathString(const QString &path);
    static QString DecodePortalPath(const QByteArray &bytes);
    static bool IsUiThread();
    static void TracePortal(const std::function<QString()> &message);
};
