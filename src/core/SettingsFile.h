#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

// Reading and writing of one settings file, shared by the user and the per-file settings.
//
// Saving writes a new temp file beside the old one ("<name>.quorvell-save-XXXXXX", created
// exclusively), syncs it and only then renames it over the old file, so a crash or a failure at
// any step (a full disk included) leaves the old file byte for byte as it was; the old file is
// never removed or truncated first. What a crash leaves is that temp file: a later save removes
// those of this user older than the process, and no other file. A failed save is traced and
// told to the user once per file until a save of that file works again.
//
// Loading reads only regular files, without ever blocking on what the path names: a file that
// exists but is no regular file (a FIFO, a folder, a device) or cannot be read or parsed is kept
// as "<name>.bad" (an older one replaced) before the defaults are saved over it; where it cannot
// be moved it is ignored with a trace.
class SettingsFile
{
public:
    SettingsFile() = delete;

    // The parsed file; nothing when the path is empty, the file is missing, or it was unreadable
    // (then it has been set aside).
    template <typename Data>
    static std::optional<Data> Load(const QString &path, std::optional<Data> (*parse)(const QByteArray &))
    {
        if (path.isEmpty() || !Exists(path)) return std::nullopt;
        const std::optional<QByteArray> bytes = ReadBytes(path);
        std::optional<Data> parsed = bytes ? parse(*bytes) : std::nullopt;
        if (!parsed) KeepBadFile(path);
        return parsed;
    }

    // Replaces the file with `bytes`; false when nothing was written (empty bytes included).
    // `followLinks`: a symbolic link at the path is followed (the linked file is replaced); when
    // false, the name itself is replaced and nothing is ever written through a link.
    static bool Save(const QString &path, const QByteArray &bytes, bool followLinks = true);

    // Moves the file at `path` aside to "<name>.bad" (an older one replaced; a link is moved
    // itself); false, traced, when it cannot be moved.
    static bool SetAside(const QString &path);

    // Test-only: called before the "write", "flush" and "rename" steps of a save; a non-zero
    // result fails that step with that errno. Null removes it.
    static void SetSaveStepHookForTests(std::function<int(const char *step)> hook);
    // Test-only: the owner a save takes a leftover temp file to have, given the one it has
    // (another user's leftover without a second account). Null removes it.
    static void SetLeftoverOwnerHookForTests(std::function<uid_t(const QString &path, uid_t owner)> hook);

private:
    static bool Exists(const QString &path);
    static std::optional<QByteArray> ReadBytes(const QString &path);
    static void KeepBadFile(const QString &path);
    static void TellSaveFailed(const QString &path);
};
