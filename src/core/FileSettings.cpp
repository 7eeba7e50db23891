/*
 * Holds one view-state record in static members and mirrors it to a settings file whose path is
 * derived from the data file's path. Load comes first: it picks the path, copies in an older file
 * if there is one, checks what occupies the name and then parses it. Setters change the record and
 * call Save, which does nothing while the path is empty, so before Load or after Clear they change
 * memory only. Loading another file replaces the record without saving the old one.
 */
#include "core/FileSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "core/General.h"
#include "core/SettingsFile.h"
#include "core/UserSettings.h"

namespace {

using Resolver = LinuxDocumentPortalPathResolver;

// The digest is always 64 hex digits, so a path full of slashes becomes one valid part of a file
// name.
QString Sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// A missing key and a blank one count the same, so a blank key is never hashed into a file name.
bool HasText(const std::optional<QString> &text)
{
    return text && !Resolver::IsBlank(*text);
}

enum class Occupant { FreeOrOurs, LinkOrSeveralNames, OtherUsers };

// What has the settings file's name, looked at without following a link.
Occupant OccupantOf(const QString &path)
{
    struct stat st
    {
    };
    // A failed lstat counts as free: usually the name does not exist yet and the first save
    // creates it.
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0) return Occupant::FreeOrOurs;
    // Link counts matter for regular files only, since a directory often has more than one. This
    // test precedes the owner test, so another user's symbolic link is reported as a link.
    if (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1)) return Occupant::LinkOrSeveralNames;
    if (st.st_uid != ::geteuid()) return Occupant::OtherUsers;
    return Occupant::FreeOrOurs;
}

void Trace(const QString &message)
{
    General::DoTrace(General::TraceMask::DebugTrace, message);
}

} // namespace

QString FileSettings::MakeSafeFileName(const QString &name)
{
    if (Resolver::IsBlank(name)) return QStringLiteral("database");
    QString safe = name;
    // These are the only two characters a Linux file name cannot hold; everything else is kept.
    for (QChar &ch : safe)
        if (ch == QChar(u'\0') || ch == QLatin1Char('/')) ch = QLatin1Char('_');
    return safe;
}

QString FileSettings::PortalSettingsFolder(const QString &portalSettingsRoot)
{
    if (!portalSettingsRoot.isEmpty()) return portalSettingsRoot;
    const QString configDir = UserSettings::ConfigurationDirectory();
    if (configDir.isEmpty()) return QString();
    return configDir + QStringLiteral("/Quorvell/FileSettings");
}

// For "/data/a.db" the result is "<folder>/a.db." plus the hash of the whole path plus
// ".settings", so files of the same name in different folders do not collide.
QString FileSettings::GetPortalSettingsPath(const QString &canonicalPath, const QString &portalSettingsRoot)
{
    const QString folder = PortalSettingsFolder(portalSettingsRoot);
    if (folder.isEmpty()) return QString();
    return folder + QLatin1Char('/') + MakeSafeFileName(Resolver::FileNameOf(canonicalPath)) +
           QLatin1Char('.') + Sha256Hex(canonicalPath) + QStringLiteral(".settings");
}

// The readable part comes from the access path but the hash from the key, so a changed folder
// keeps the settings file while a changed file name does not.
QString FileSettings::GetPortalSettingsPathFromLogicalIdentity(const QString &accessPath, const QString &key,
                                                               const QString &portalSettingsRoot)
{
    const QString folder = PortalSettingsFolder(portalSettingsRoot);
    if (folder.isEmpty()) return QString();
    return folder + QLatin1Char('/') + MakeSafeFileName(Resolver::FileNameOf(accessPath)) + QLatin1Char('.') +
           Sha256Hex(key) + QStringLiteral(".settings");
}

std::optional<QString>
FileSettings::GetPortalLogicalIdentityKey(const QString &accessPath, const QString &canonicalPath,
                                          const PortalPathClassifier &portalPathClassifier)
{
    // Equal paths mean that resolving gave no separate host path. Only then, and only for a portal
    // path, is the logical identity needed in its place.
    if (Resolver::PathEquals(accessPath, canonicalPath) &&
        Resolver::IsPortalPath(accessPath, portalPathClassifier))
        return UserSettings::GetLogicalIdentityKey(accessPath);
    return std::nullopt;
}

QString FileSettings::GetSettingsPath(const QString &dbPath, const HostPathResolver &hostPathResolver,
                                      const QString &portalSettingsRoot,
                                      const PortalPathClassifier &portalPathClassifier)
{
    const QString accessPath = Resolver::NormalizePath(dbPath);
    const QString canonicalPath = Resolver::GetCanonicalPath(accessPath, hostPathResolver, true);
    const auto key = GetPortalLogicalIdentityKey(accessPath, canonicalPath, portalPathClassifier);
    if (HasText(key)) return GetPortalSettingsPathFromLogicalIdentity(accessPath, *key, portalSettingsRoot);
    // An ordinary file resolves to itself and has no key, so its settings lie beside it. A
    // differing canonical path means a host path was found, and that one is hashed.
    if (Resolver::PathEquals(accessPath, canonicalPath)) return accessPath + QStringLiteral(".settings");
    return GetPortalSettingsPath(canonicalPath, portalSettingsRoot);
}

void FileSettings::EnumerateLegacyPortalSettingsPaths(const QString &accessPath, const QString &canonicalPath,
                                                      const std::optional<QString> &logicalIdentityKey,
                                                      const HostPathResolver &hostPathResolver,
                                                      const std::function<bool(const QString &)> &visit)
{
    if (visit(accessPath + QStringLiteral(".settings"))) return;
    if (HasText(logicalIdentityKey)) {
        // With a key, only the paths known for that identity are tried; the recent files are not
        // consulted.
        for (const QString &known : UserSettings::GetKnownPathsForLogicalIdentity(*logicalIdentityKey)) {
            const QString n = Resolver::NormalizePath(known);
            if (!Resolver::PathEquals(n, accessPath) && visit(n + QStringLiteral(".settings"))) return;
        }
        return;
    }
    const QStringList recent = UserSettings::RecentFiles();
    for (const QString &entry : recent) {
        const QString n = Resolver::NormalizePath(entry);
        if (Resolver::PathEquals(n, accessPath)) continue;
        // Without a key, a recent entry counts only when it resolves to the same canonical path,
        // so another document's settings are not taken over.
        if (Resolver::GetCanonicalPath(n, hostPathResolver, true) == canonicalPath &&
            visit(n + QStringLiteral(".settings")))
            return;
    }
}

void FileSettings::TryMigratePortalSettings(const QString &accessPath, const QString &canonicalPath,
                                            const QString &settingsPath, const std::optional<QString> &key,
                                            const HostPathResolver &hostPathResolver)
{
    // An ordinary file already uses the name beside it, so there is nothing to migrate.
    if (Resolver::PathEquals(accessPath, canonicalPath) && !HasText(key)) return;
    // An existing target ends the migration, so newer settings are not replaced by older ones.
    if (settingsPath.isEmpty() || QFileInfo::exists(settingsPath)) return;
    EnumerateLegacyPortalSettingsPaths(accessPath, canonicalPath, key, hostPathResolver,
                                       [&](const QString &candidate) {
                                           // Returning false moves on to the next candidate; a
                                           // failed folder creation or copy does so too, and only
                                           // a successful copy ends the search.
                                           if (candidate == settingsPath || !QFileInfo(candidate).isFile())
                                               return false;
                                           if (!QDir().mkpath(QFileInfo(settingsPath).absolutePath()))
                                               return false;
                                           return QFile::copy(candidate, settingsPath);
                                       });
}

void FileSettings::Load(const QString &dbPath, const HostPathResolver &hostPathResolver,
                        const QString &portalSettingsRoot, const PortalPathClassifier &portalPathClassifier)
{
    const QString accessPath = Resolver::NormalizePath(dbPath);
    const QString canonicalPath = Resolver::GetCanonicalPath(accessPath, hostPathResolver, true);
    const auto key = GetPortalLogicalIdentityKey(accessPath, canonicalPath, portalPathClassifier);
    const QString settingsPath =
        GetSettingsPath(accessPath, hostPathResolver, portalSettingsRoot, portalPathClassifier);
    _currentFilePath = settingsPath;
    _current = FileSettingsData();
    // Forgetting the previous file's bytes keeps Save from treating the new file as already
    // written.
    _savedBytes.clear();
    _loaded = true;
    // This runs before the occupant check and the parsing, so a file copied in here passes through
    // both.
    TryMigratePortalSettings(accessPath, canonicalPath, settingsPath, key, hostPathResolver);

    bool ownStore = false;
    switch (OccupantOf(settingsPath)) {
    case Occupant::FreeOrOurs:
        break;
    case Occupant::LinkOrSeveralNames:
        // Writing there would change a file elsewhere.
        Trace(QStringLiteral("The settings file ") + settingsPath +
              QStringLiteral(" is a link or has other names; it is set aside"));
        // Once the name is freed, the usual path stays in use; if that fails, the per-user folder
        // takes over.
        ownStore = !SettingsFile::SetAside(settingsPath);
        break;
    case Occupant::OtherUsers:
        Trace(QStringLiteral("The settings file ") + settingsPath +
              QStringLiteral(" belongs to another user; this user's view state is kept apart"));
        ownStore = true;
        break;
    }
    if (ownStore) {
        // canonicalFilePath is empty when the data file does not exist; the canonical path from
        // above then serves as the key.
        const QString real = QFileInfo(accessPath).canonicalFilePath();
        // This may be empty when there is no per-user folder. The occupant check lets an empty
        // path through, and Save then writes nothing.
        _currentFilePath = GetPortalSettingsPath(real.isEmpty() ? canonicalPath : real, portalSettingsRoot);
        // The per-user folder is this user's own; still, it is never written through a link.
        if (OccupantOf(_currentFilePath) != Occupant::FreeOrOurs && !SettingsFile::SetAside(_currentFilePath))
            _currentFilePath.clear();
    }
    // When nothing could be parsed, the defaults set above remain.
    if (auto parsed = SettingsFile::Load(_currentFilePath, &FileSettingsData::FromJson))
        _current = std::move(*parsed);
}

void FileSettings::Save()
{
    if (_currentFilePath.isEmpty()) return;
    const QByteArray bytes = _current.ToJson();
    const QFileInfo file(_currentFilePath);
    // Bytes, existence, size and time must all match to skip the write, so a file deleted or
    // changed by someone else is written again.
    if (bytes == _savedBytes && file.exists() && file.size() == bytes.size() &&
        file.lastModified() == _savedTime)
        return;
    // Cleared before writing, so after a failure the next Save tries again even if the record is
    // unchanged.
    _savedBytes.clear();
    if (!QDir().mkpath(file.absolutePath())) return;
    if (SettingsFile::Save(_currentFilePath, bytes, false)) {
        _savedBytes = bytes;
        // Needs a new QFileInfo: the one above was read before the write and may hold the old
        // time.
        _savedTime = QFileInfo(_currentFilePath).lastModified();
    }
}

void FileSettings::Clear()
{
    _current = FileSettingsData();
    _currentFilePath.clear();
    _savedBytes.clear();
    _loaded = false;
}

// The reference stays valid, but what it shows changes with each Load, setter or Clear.
const FileSettingsData &FileSettings::Current()
{
    return _current;
}

// A list missing from the record reads as an empty set, and duplicate ids merge.
QSet<int> FileSettings::ToSet(const std::optional<QList<int>> &ids)
{
    return ids ? QSet<int>(ids->begin(), ids->end()) : QSet<int>();
}

QList<int> FileSettings::ToList(const QSet<int> &ids)
{
    QList<int> list(ids.begin(), ids.end());
    // QSet has no fixed order. Sorting gives equal sets equal bytes, {7, 3} and {3, 7} both
    // becoming [3, 7], which the comparison in Save relies on.
    std::sort(list.begin(), list.end());
    return list;
}

QSet<int> FileSettings::CollapsedAccountIds()
{
    return ToSet(_current.CollapsedAccountIds);
}
void FileSettings::SetCollapsedAccountIds(const QSet<int> &ids)
{
    // An empty set is stored as an empty list, not as a missing one; both read back the same.
    _current.CollapsedAccountIds = ToList(ids);
    Save();
}
QSet<int> FileSettings::CollapsedEvaluationAccountIds()
{
    return ToSet(_current.CollapsedEvaluationAccountIds);
}
void FileSettings::SetCollapsedEvaluationAccountIds(const QSet<int> &ids)
{
    _current.CollapsedEvaluationAccountIds = ToList(ids);
    Save();
}
bool FileSettings::ShowEvaluationDeltaTotal()
{
    return _current.ShowEvaluationDeltaTotal;
}
void FileSettings::SetShowEvaluationDeltaTotal(bool value)
{
    _current.ShowEvaluationDeltaTotal = value;
    Save();
}
bool FileSettings::ShowEvaluationDeltaOwn()
{
    return _current.ShowEvaluationDeltaOwn;
}
void FileSettings::SetShowEvaluationDeltaOwn(bool value)
{
    _current.ShowEvaluationDeltaOwn = value;
    Save();
}
int FileSettings::EvaluationPeriodModeIndex()
{
    const int index = _current.EvaluationPeriodModeIndex;
    // The range is applied on reading, so a 4 or -1 from the file or the setter gives 0 while the
    // record keeps the raw number.
    return index >= 0 && index <= 3 ? index : 0;
}
void FileSettings::SetEvaluationPeriodModeIndex(int value)
{
    _current.EvaluationPeriodModeIndex = value;
    Save();
}
