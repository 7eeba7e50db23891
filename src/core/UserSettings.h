#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/DocumentPortalPathResolver.h"
#include "core/RecentFileFingerprint.h"
#include "core/UserSettingsData.h"

// The per-user settings: one process-wide store backed by "settings.json" in the folder
// "Quorvell" of the user's configuration directory ($XDG_CONFIG_HOME when it is a non-empty
// absolute path, else $HOME/.config). Initialised on first use; every setter and every
// recent-file operation that changes something rewrites the whole file at once (atomically).
// A file that cannot be read or parsed is kept as "settings.json.bad" and the defaults are
// used. When no settings folder can be found or created, the program runs on in-memory
// defaults and nothing is written. UI thread only.
//
// String properties use a null QString for "none".
class UserSettings
{
public:
    // First-use initialisation; runs again when called again (tests point HOME elsewhere first).
    static void Initialize();
    static void Load();
    static void Save();
    // Path of the settings file; empty while the store runs in memory only.
    static QString FilePath();
    // The user's configuration directory, or empty when there is none usable.
    static QString ConfigurationDirectory();
    static const UserSettingsData &Data();

    static bool AutoOpenFile();
    static void SetAutoOpenFile(bool value);
    static QString Language();
    static void SetLanguage(const QString &value);
    static bool IsVoucherSectionExpanded();
    static void SetIsVoucherSectionExpanded(bool value);
    static std::optional<double> WindowX();
    static void SetWindowX(std::optional<double> value);
    static std::optional<double> WindowY();
    static void SetWindowY(std::optional<double> value);
    static std::optional<double> WindowWidth();
    static void SetWindowWidth(std::optional<double> value);
    static std::optional<double> WindowHeight();
    static void SetWindowHeight(std::optional<double> value);
    static int WindowState();
    static void SetWindowState(int value);
    static QString UpdateCheckFrequency();
    static void SetUpdateCheckFrequency(const QString &value);
    static std::optional<QDateTime> LastUpdateCheck();
    static void SetLastUpdateCheck(std::optional<QDateTime> value);
    static QString UpdateSourceOverride();
    static void SetUpdateSourceOverride(const QString &value);
    static int DisclaimerAcceptedVersion();
    static void SetDisclaimerAcceptedVersion(int value);
    static std::optional<bool> SkipPreDuplicateLines();
    static void SetSkipPreDuplicateLines(std::optional<bool> value);

    // Recent files: full paths in normal form, newest first, at most 10.
    static const QStringList &RecentFiles();
    // Puts the file at the front; drops entries of the same file under another spelling,
    // host path or logical identity.
    static void AddRecentFile(const QString &path, const HostPathResolver &hostPathResolver = {},
                              const FingerprintProvider &fingerprintProvider = {},
                              const PortalPathClassifier &portalPathClassifier = {});
    static void UpdateRecentFileFingerprint(const QString &path,
                                            const FingerprintProvider &fingerprintProvider = {});
    static void RemoveRecentFile(const QString &path);
    static void NormalizeRecentFiles(const HostPathResolver &hostPathResolver = {});
    static std::optional<QString> GetLogicalIdentityKey(const QString &path);
    static QStringList GetKnownPathsForLogicalIdentity(const QString &logicalIdentityKey);
    // The default fingerprint provider: SHA-256 of the content, length and last write time.
    static bool TryGetRecentFileFingerprint(const QString &path, RecentFileFingerprint &fingerprint);
    static QString CreateLogicalIdentityKey();

private:
    static UserSettingsData &MutableData();
    static std::optional<QString> ResolveLogicalIdentityKey(const QString &accessPath,
                                                            const QString &canonicalPath,
                                                            const FingerprintProvider &fingerprintProvider,
                                                            const PortalPathClassifier &portalPathClassifier);
    static QStringList FindFingerprintMatches(const QString &accessPath,
                                              const PortalPathClassifier &portalPathClassifier,
                                              const RecentFileFingerprint &fingerprint);
    static bool ShouldUsePortalHeuristicIdentity(const QString &accessPath, const QString &canonicalPath,
                                                 const PortalPathClassifier &portalPathClassifier);
    static bool FingerprintMatches(const RecentFileMetadata *metadata,
                                   const RecentFileFingerprint &fingerprint);
    static std::shared_ptr<RecentFileMetadata> GetOrCreateRecentFileMetadata(const QString &path);
    static std::shared_ptr<RecentFileMetadata> GetRecentFileMetadata(const QString &path);
    static void ApplyFingerprint(RecentFileMetadata &metadata, const RecentFileFingerprint &fingerprint);
    static void NormalizeRecentFileMetadataKeys();
    static void RetainRelevantRecentFileMetadata();
    static void MergeMetadata(RecentFileMetadata &target, const RecentFileMetadata &source);
    static std::optional<RecentFileFingerprint>
    GetFingerprint(const QString &path, const FingerprintProvider &fingerprintProvider);

    static inline bool _initialized = false;
    static inline UserSettingsData _data;
    static inline QString _filePath;
};
