#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "core/DocumentPortalPathResolver.h"
#include "core/FileSettingsData.h"

// The view state of the open data file, kept in "<data file>.settings" beside it. For a
// document-portal path (whose folder does not last) the file lies in the per-user folder
// "Quorvell/FileSettings", named after the file name and a SHA-256 of the host path or of
// the file's logical identity; an older settings file of the same document is copied there
// once. Every setter saves at once (atomically, through a temp file and a rename of the name
// itself: never written through a link); a file that cannot be read is kept as "<name>.bad" and
// the defaults are used. A symbolic link or a file with more than one name at the path is set
// aside the same way (defaults used, traced). A file beside the data file that belongs to another
// user (users sharing the data file) is left alone: this user's view state then lives in the
// per-user folder, keyed by the data file's real path, as for a portal path. UI thread only.
class FileSettings
{
public:
    static void Load(const QString &dbPath, const HostPathResolver &hostPathResolver = {},
                     const QString &portalSettingsRoot = QString(),
                     const PortalPathClassifier &portalPathClassifier = {});
    // Empty when the file needs the per-user folder and there is none.
    static QString GetSettingsPath(const QString &dbPath, const HostPathResolver &hostPathResolver = {},
                                   const QString &portalSettingsRoot = QString(),
                                   const PortalPathClassifier &portalPathClassifier = {});
    static const FileSettingsData &Current();
    static QString CurrentFilePath() { return _currentFilePath; }

    static QSet<int> CollapsedAccountIds();
    static void SetCollapsedAccountIds(const QSet<int> &ids);
    static QSet<int> CollapsedEvaluationAccountIds();
    static void SetCollapsedEvaluationAccountIds(const QSet<int> &ids);
    static bool ShowEvaluationDeltaTotal();
    static void SetShowEvaluationDeltaTotal(bool value);
    static bool ShowEvaluationDeltaOwn();
    static void SetShowEvaluationDeltaOwn(bool value);
    // 0 all time, 1 years, 2 quarters, 3 months; anything else reads as 0.
    static int EvaluationPeriodModeIndex();
    static void SetEvaluationPeriodModeIndex(int value);

    static void Save();
    static void Clear();
    static bool IsLoaded() { return _loaded; }

    // Blank gives "database"; NUL and "/" become "_".
    static QString MakeSafeFileName(const QString &name);

private:
    static QString PortalSettingsFolder(const QString &portalSettingsRoot);
    static void TryMigratePortalSettings(const QString &accessPath, const QString &canonicalPath,
                                         const QString &settingsPath, const std::optional<QString> &key,
                                         const HostPathResolver &hostPathResolver);
    // Calls `visit` for each candidate in order until it returns true.
    static void EnumerateLegacyPortalSettingsPaths(const QString &accessPath, const QString &canonicalPath,
                                                   const std::optional<QString> &logicalIdentityKey,
                                                   const HostPathResolver &hostPathResolver,
                                                   const std::function<bool(const QString &)> &visit);
    static QString GetPortalSettingsPath(const QString &canonicalPath, const QString &portalSettingsRoot);
    static std::optional<QString>
    GetPortalLogicalIdentityKey(const QString &accessPath, const QString &canonicalPath,
                                const PortalPathClassifier &portalPathClassifier);
    static QString GetPortalSettingsPathFromLogicalIdentity(const QString &accessPath, const QString &key,
                                                            const QString &portalSettingsRoot);
    static QSet<int> ToSet(const std::optional<QList<int>> &ids);
    static QList<int> ToList(const QSet<int> &ids);

    static inline FileSettingsData _current;
    static inline QString _currentFilePath;
    static inline bool _loaded = false;
    // What the last save wrote to _currentFilePath, and the file's time then: an unchanged record
    // is not written again while the file is as it was left (a close stores three parts of it,
    // each with a save, and each write waits for the disk).
    static inline QByteArray _savedBytes;
    static inline QDateTime _savedTime;
};
