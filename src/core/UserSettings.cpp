/*
 * Holds the settings record in static members, loads it on first use and writes it out after
 * changes. The property accessors reach the record through MutableData, which starts the store if
 * needed. The recent-file list and the metadata map belong together: the map is keyed by normal
 * path, and the list decides which records stay. A portal document may turn up under different
 * paths, so a content fingerprint links these to one logical identity key. Operations that change
 * the list call RetainRelevantRecentFileMetadata and then Save, in that order, so that dropped
 * records do not reach the file.
 */
#include "core/UserSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <cmath>
#include <sys/stat.h>

#include "core/SettingsFile.h"

namespace {

using Resolver = LinuxDocumentPortalPathResolver;

constexpr int MaxRecentFiles = 10;
// 0001-01-01 to 1970-01-01 in 100 ns units.
constexpr qint64 UnixEpochTicks = 621355968000000000LL;

QString Normal(const QString &path)
{
    return Resolver::NormalizePath(path);
}

bool HasText(const std::optional<QString> &text)
{
    return text && !Resolver::IsBlank(*text);
}

// JSON has no NaN or infinity; such a value would make every later save fail.
std::optional<double> Finite(std::optional<double> value)
{
    return value && std::isfinite(*value) ? value : std::nullopt;
}

} // namespace

void UserSettings::Initialize()
{
    // Set before anything else: Load calls NormalizeRecentFiles, which calls MutableData, and that
    // would start Initialize again without end.
    _initialized = true;
    _data = UserSettingsData();
    _filePath.clear();
    const QString configDir = ConfigurationDirectory();
    if (configDir.isEmpty()) return;
    const QString folder = configDir + QStringLiteral("/Quorvell");
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) return;
    // Needed before Load, which reads from this path and may at once save to it when it had to
    // tidy the recent files.
    _filePath = folder + QStringLiteral("/settings.json");
    Load();
}

QString UserSettings::ConfigurationDirectory()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && xdg.startsWith(QLatin1Char('/'))) return QDir::cleanPath(xdg);
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && home.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(home + QStringLiteral("/.config"));
    return QString();
}

UserSettingsData &UserSettings::MutableData()
{
    if (!_initialized) Initialize();
    return _data;
}

const UserSettingsData &UserSettings::Data()
{
    return MutableData();
}

QString UserSettings::FilePath()
{
    MutableData();
    return _filePath;
}

void UserSettings::Load()
{
    // The defaults go in first, so a failed load does not leave values from an earlier one.
    _data = UserSettingsData();
    if (auto parsed = SettingsFile::Load(_filePath, &UserSettingsData::FromJson)) _data = std::move(*parsed);
    // Keys come before the list, because NormalizeRecentFiles looks up identity keys by normal
    // path and would miss a record stored under another spelling.
    NormalizeRecentFileMetadataKeys();
    NormalizeRecentFiles();
}

void UserSettings::Save()
{
    if (!_initialized) Initialize();
    if (_filePath.isEmpty()) return;
    SettingsFile::Save(_filePath, _data.ToJson());
}

// Property accessors: every setter saves, also when the value did not change.
bool UserSettings::AutoOpenFile()
{
    return Data().AutoOpenFile;
}
void UserSettings::SetAutoOpenFile(bool value)
{
    MutableData().AutoOpenFile = value;
    Save();
}
QString UserSettings::Language()
{
    return Data().Language.value_or(QString());
}
void UserSettings::SetLanguage(const QString &value)
{
    // Tests for null, not for empty: an empty string that is not null is stored as a value of its
    // own.
    MutableData().Language = value.isNull() ? std::nullopt : std::optional<QString>(value);
    Save();
}
bool UserSettings::IsVoucherSectionExpanded()
{
    return Data().IsVoucherSectionExpanded;
}
void UserSettings::SetIsVoucherSectionExpanded(bool value)
{
    MutableData().IsVoucherSectionExpanded = value;
    Save();
}
std::optional<double> UserSettings::WindowX()
{
    return Data().WindowX;
}
void UserSettings::SetWindowX(std::optional<double> value)
{
    MutableData().WindowX = Finite(value);
    Save();
}
std::optional<double> UserSettings::WindowY()
{
    return Data().WindowY;
}
void UserSettings::SetWindowY(std::optional<double> value)
{
    MutableData().WindowY = Finite(value);
    Save();
}
std::optional<double> UserSettings::WindowWidth()
{
    return Data().WindowWidth;
}
void UserSettings::SetWindowWidth(std::optional<double> value)
{
    MutableData().WindowWidth = Finite(value);
    Save();
}
std::optional<double> UserSettings::WindowHeight()
{
    return Data().WindowHeight;
}
void UserSettings::SetWindowHeight(std::optional<double> value)
{
    MutableData().WindowHeight = Finite(value);
    Save();
}
int UserSettings::WindowState()
{
    return Data().WindowState;
}
void UserSettings::SetWindowState(int value)
{
    MutableData().WindowState = value;
    Save();
}
QString UserSettings::UpdateCheckFrequency()
{
    return Data().UpdateCheckFrequency.value_or(QString());
}
void UserSettings::SetUpdateCheckFrequency(const QString &value)
{
    MutableData().UpdateCheckFrequency = value.isNull() ? std::nullopt : std::optional<QString>(value);
    Save();
}
std::optional<QDateTime> UserSettings::LastUpdateCheck()
{
    return Data().LastUpdateCheck;
}
void UserSettings::SetLastUpdateCheck(std::optional<QDateTime> value)
{
    // An invalid time would be written as "Z", which no later start could read back.
    MutableData().LastUpdateCheck = value && value->isValid() ? value : std::nullopt;
    Save();
}
QString UserSettings::UpdateSourceOverride()
{
    return Data().UpdateSourceOverride.value_or(QString());
}
void UserSettings::SetUpdateSourceOverride(const QString &value)
{
    MutableData().UpdateSourceOverride = value.isNull() ? std::nullopt : std::optional<QString>(value);
    Save();
}
int UserSettings::DisclaimerAcceptedVersion()
{
    return Data().DisclaimerAcceptedVersion;
}
void UserSettings::SetDisclaimerAcceptedVersion(int value)
{
    MutableData().DisclaimerAcceptedVersion = value;
    Save();
}
std::optional<bool> UserSettings::SkipPreDuplicateLines()
{
    return Data().SkipPreDuplicateLines;
}
void UserSettings::SetSkipPreDuplicateLines(std::optional<bool> value)
{
    MutableData().SkipPreDuplicateLines = value;
    Save();
}

const QStringList &UserSettings::RecentFiles()
{
    return Data().RecentFiles;
}

// The key is "portal:" and the 32 hex digits of a random UUID. It holds nothing of the path or
// content, so it still fits after either changes.
QString UserSettings::CreateLogicalIdentityKey()
{
    return QStringLiteral("portal:") + QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex());
}

std::shared_ptr<RecentFileMetadata> UserSettings::GetRecentFileMetadata(const QString &path)
{
    return MutableData().RecentFileMetadataByPath.Find(Normal(path));
}

// The pointer returned is shared with the map, so callers edit the stored record in place. Nothing
// is saved here, not even a new record.
std::shared_ptr<RecentFileMetadata> UserSettings::GetOrCreateRecentFileMetadata(const QString &path)
{
    const QString key = Normal(path);
    auto metadata = MutableData().RecentFileMetadataByPath.Find(key);
    if (!metadata) {
        metadata = std::make_shared<RecentFileMetadata>();
        _data.RecentFileMetadataByPath.Set(key, metadata);
    }
    return metadata;
}

// Leaves LogicalIdentityKey alone, so a file keeps its identity when its content changes.
void UserSettings::ApplyFingerprint(RecentFileMetadata &metadata, const RecentFileFingerprint &fingerprint)
{
    metadata.ContentHash = fingerprint.ContentHash;
    metadata.FileSize = fingerprint.FileSize;
    metadata.LastWriteTimeUtcTicks = fingerprint.LastWriteTimeUtcTicks;
}

// All three parts must agree, and a missing size or time counts as a mismatch. A copy with equal
// content but a later write time is therefore not taken for the same file.
bool UserSettings::FingerprintMatches(const RecentFileMetadata *metadata,
                                      const RecentFileFingerprint &fingerprint)
{
    return metadata && metadata->ContentHash == fingerprint.ContentHash && metadata->FileSize &&
           *metadata->FileSize == fingerprint.FileSize && metadata->LastWriteTimeUtcTicks &&
           *metadata->LastWriteTimeUtcTicks == fingerprint.LastWriteTimeUtcTicks;
}

// Fills gaps only: what the target already has wins. A target with a hash but no size keeps its
// hash and takes the source's size.
void UserSettings::MergeMetadata(RecentFileMetadata &target, const RecentFileMetadata &source)
{
    if (!HasText(target.ContentHash)) target.ContentHash = source.ContentHash;
    if (!target.FileSize) target.FileSize = source.FileSize;
    if (!target.LastWriteTimeUtcTicks) target.LastWriteTimeUtcTicks = source.LastWriteTimeUtcTicks;
    if (!HasText(target.LogicalIdentityKey)) target.LogicalIdentityKey = source.LogicalIdentityKey;
}

bool UserSettings::TryGetRecentFileFingerprint(const QString &path, RecentFileFingerprint &fingerprint)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
    struct stat info
    {
    };
    // Asks the open handle, not the path, so size and time belong to the file being hashed even if
    // another file takes over the path meanwhile. Anything but a regular file gives no
    // fingerprint.
    if (::fstat(file.handle(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError) return false;
    fingerprint.ContentHash = QString::fromLatin1(hash.result().toHex());
    fingerprint.FileSize = static_cast<qint64>(info.st_size);
    // Counts 100 ns units from year 1, dropping what is below one unit. One second and 500 ns
    // after 1970 began gives 621355968000000000 + 10000000 + 5 = 621355968010000005.
    fingerprint.LastWriteTimeUtcTicks = UnixEpochTicks +
                                        static_cast<qint64>(info.st_mtim.tv_sec) * 10000000LL +
                                        static_cast<qint64>(info.st_mtim.tv_nsec) / 100;
    return true;
}

std::optional<RecentFileFingerprint>
UserSettings::GetFingerprint(const QString &path, const FingerprintProvider &fingerprintProvider)
{
    if (fingerprintProvider) return fingerprintProvider(path);
    RecentFileFingerprint fingerprint;
    if (!TryGetRecentFileFingerprint(path, fingerprint)) return std::nullopt;
    return fingerprint;
}

// An equal canonical path means no separate host path was found, so a portal path then needs the
// guess by content. When the two differ, the canonical path already identifies the file.
bool UserSettings::ShouldUsePortalHeuristicIdentity(const QString &accessPath, const QString &canonicalPath,
                                                    const PortalPathClassifier &portalPathClassifier)
{
    return Resolver::PathEquals(accessPath, canonicalPath) &&
           Resolver::IsPortalPath(accessPath, portalPathClassifier);
}

// Looks among the other listed portal paths for the same file name and a matching fingerprint.
// Only stored metadata is compared; those files are not opened.
QStringList UserSettings::FindFingerprintMatches(const QString &accessPath,
                                                 const PortalPathClassifier &portalPathClassifier,
                                                 const RecentFileFingerprint &fingerprint)
{
    const QString name = Resolver::FileNameOf(accessPath);
    QStringList matches;
    for (const QString &entry : std::as_const(MutableData().RecentFiles)) {
        const QString c = Normal(entry);
        if (Resolver::PathEquals(c, accessPath) || !Resolver::IsPortalPath(c, portalPathClassifier) ||
            Resolver::FileNameOf(c) != name)
            continue;
        const auto metadata = GetRecentFileMetadata(c);
        if (FingerprintMatches(metadata.get(), fingerprint)) matches.append(c);
    }
    return matches;
}

// Returns nothing when the canonical path is enough. Otherwise the key is, in this order, the one
// the path already has, the one of a single matching entry, or a new one. Saving is left to
// AddRecentFile.
std::optional<QString>
UserSettings::ResolveLogicalIdentityKey(const QString &accessPath, const QString &canonicalPath,
                                        const FingerprintProvider &fingerprintProvider,
                                        const PortalPathClassifier &portalPathClassifier)
{
    if (!ShouldUsePortalHeuristicIdentity(accessPath, canonicalPath, portalPathClassifier))
        return std::nullopt;
    const auto m = GetOrCreateRecentFileMetadata(accessPath);
    const auto fingerprint = GetFingerprint(accessPath, fingerprintProvider);
    if (fingerprint) ApplyFingerprint(*m, *fingerprint);
    if (HasText(m->LogicalIdentityKey)) return m->LogicalIdentityKey;
    if (fingerprint) {
        const QStringList matches = FindFingerprintMatches(accessPath, portalPathClassifier, *fingerprint);
        // With two or more matches there is no telling which file this is, so it gets a key of its
        // own.
        if (matches.size() == 1) {
            const auto n = GetOrCreateRecentFileMetadata(matches.first());
            // The match may have no key yet; giving it one first lets both records carry the same
            // key, by which AddRecentFile then drops the older entry.
            if (!HasText(n->LogicalIdentityKey)) n->LogicalIdentityKey = CreateLogicalIdentityKey();
            m->LogicalIdentityKey = n->LogicalIdentityKey;
            return m->LogicalIdentityKey;
        }
    }
    m->LogicalIdentityKey = CreateLogicalIdentityKey();
    return m->LogicalIdentityKey;
}

void UserSettings::AddRecentFile(const QString &path, const HostPathResolver &hostPathResolver,
                                 const FingerprintProvider &fingerprintProvider,
                                 const PortalPathClassifier &portalPathClassifier)
{
    if (Resolver::IsBlank(path)) return;
    const QString accessPath = Normal(path);
    const QString canonicalPath = Resolver::GetCanonicalPath(accessPath, hostPathResolver, true);
    // Must run before the list is rebuilt: the search for a matching fingerprint goes through the
    // old entries.
    const auto logicalIdentityKey =
        ResolveLogicalIdentityKey(accessPath, canonicalPath, fingerprintProvider, portalPathClassifier);
    QStringList &list = MutableData().RecentFiles;
    QStringList kept;
    for (const QString &entry : std::as_const(list)) {
        const QString n = Normal(entry);
        // The key test needs HasText, since two files without a key both give an empty optional,
        // and these compare equal: other entries without a key would be dropped.
        const bool same = Resolver::PathEquals(n, accessPath) ||
                          Resolver::GetCanonicalPath(n, hostPathResolver, true) == canonicalPath ||
                          (HasText(logicalIdentityKey) && GetLogicalIdentityKey(n) == logicalIdentityKey);
        if (!same) kept.append(entry);
    }
    kept.prepend(accessPath);
    while (kept.size() > MaxRecentFiles)
        kept.removeLast();
    list = kept;
    // Reads the list just stored, so it has to follow the assignment; before it, the new path's
    // record could be dropped as unlisted.
    RetainRelevantRecentFileMetadata();
    Save();
}

void UserSettings::UpdateRecentFileFingerprint(const QString &path,
                                               const FingerprintProvider &fingerprintProvider)
{
    if (Resolver::IsBlank(path)) return;
    const QString p = Normal(path);
    const auto fingerprint = GetFingerprint(p, fingerprintProvider);
    if (!fingerprint) return;
    ApplyFingerprint(*GetOrCreateRecentFileMetadata(p), *fingerprint);
    RetainRelevantRecentFileMetadata();
    Save();
}

void UserSettings::RemoveRecentFile(const QString &path)
{
    const QString normalizedPath = Normal(path);
    QStringList &list = MutableData().RecentFiles;
    list.removeIf([&](const QString &entry) { return Resolver::PathEquals(entry, normalizedPath); });
    // Removed explicitly because the clean-up that follows would keep this record if another
    // listed file had the same identity key.
    _data.RecentFileMetadataByPath.Remove(normalizedPath);
    RetainRelevantRecentFileMetadata();
    Save();
}

// Keeps the first entry of each file, which is the newest, and drops blank ones. A file counts as
// the same by canonical path, or by identity key when no separate host path was found.
void UserSettings::NormalizeRecentFiles(const HostPathResolver &hostPathResolver)
{
    const QStringList &list = MutableData().RecentFiles;
    if (list.isEmpty()) return;
    QStringList result;
    QSet<QString> seen;
    for (const QString &entry : list) {
        if (Resolver::IsBlank(entry)) continue;
        const QString a = Normal(entry);
        const QString c = Resolver::GetCanonicalPath(a, hostPathResolver, true);
        const auto k = GetLogicalIdentityKey(a);
        if (seen.contains(c)) continue;
        seen.insert(c);
        if (Resolver::PathEquals(a, c) && HasText(k)) {
            const QString identity = QStringLiteral("portal-identity:") + *k;
            if (seen.contains(identity)) continue;
            seen.insert(identity);
        }
        result.append(a);
        if (result.size() == MaxRecentFiles) break;
    }
    // A list that needed no change is not written back, so loading a tidy list leaves the file
    // untouched.
    bool unchanged = result.size() == list.size();
    for (qsizetype i = 0; unchanged && i < result.size(); ++i)
        unchanged = Resolver::PathEquals(result[i], list[i]);
    if (unchanged) return;
    _data.RecentFiles = result;
    RetainRelevantRecentFileMetadata();
    Save();
}

std::optional<QString> UserSettings::GetLogicalIdentityKey(const QString &path)
{
    const auto metadata = GetRecentFileMetadata(path);
    return metadata ? metadata->LogicalIdentityKey : std::nullopt;
}

// Also gives paths that are no longer listed: their records are kept as long as a listed file has
// the same key.
QStringList UserSettings::GetKnownPathsForLogicalIdentity(const QString &logicalIdentityKey)
{
    QStringList paths;
    for (const auto &[key, metadata] : MutableData().RecentFileMetadataByPath.Entries())
        if (metadata && metadata->LogicalIdentityKey == logicalIdentityKey) paths.append(key);
    return paths;
}

void UserSettings::NormalizeRecentFileMetadataKeys()
{
    RecentFileMetadataMap normalized;
    for (const auto &[key, metadata] : _data.RecentFileMetadataByPath.Entries()) {
        if (Resolver::IsBlank(key) || !metadata) continue;
        const QString normalKey = Normal(key);
        // When two keys have one normal form, the record met first stays and the later one only
        // fills its gaps.
        if (const auto existing = normalized.Find(normalKey))
            MergeMetadata(*existing, *metadata);
        else
            normalized.Set(normalKey, metadata);
    }
    _data.RecentFileMetadataByPath = std::move(normalized);
}

// The first pass collects the listed paths and their identity keys, the second keeps records that
// have either. Say path A is listed with key K: the unlisted B with K stays, so its identity is
// known when it is opened again, while the unlisted C without a key goes.
void UserSettings::RetainRelevantRecentFileMetadata()
{
    QSet<QString> listed;
    QSet<QString> identities;
    for (const QString &entry : std::as_const(_data.RecentFiles)) {
        if (Resolver::IsBlank(entry)) continue;
        const QString n = Normal(entry);
        listed.insert(n);
        const auto metadata = _data.RecentFileMetadataByPath.Find(n);
        if (metadata && HasText(metadata->LogicalIdentityKey))
            identities.insert(*metadata->LogicalIdentityKey);
    }
    RecentFileMetadataMap kept;
    for (const auto &[key, metadata] : _data.RecentFileMetadataByPath.Entries()) {
        const bool relevant = listed.contains(key) || (metadata && HasText(metadata->LogicalIdentityKey) &&
                                                       identities.contains(*metadata->LogicalIdentityKey));
        if (relevant) kept.Set(key, metadata);
    }
    _data.RecentFileMetadataByPath = std::move(kept);
}
