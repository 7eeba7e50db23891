#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading and writing of one settings file, shared by the user and the per-file settings.
// Writes go to a temp file that is renamed over the old one, so a crash leaves either the old
// or the new file. A file that exists but cannot be read or parsed is kept as "<name>.bad"
// (an older one replaced) before the defaults are saved over it.
class SettingsFile
{
public:
    SettingsFile() = delete;

    // The parsed file; nothing when the path is empty, the file is missing, or it was unreadable
    // (then it has been kept as "<name>.bad").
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
    static bool Save(const QString &path, const QByteArray &bytes);

private:
    static bool Exists(const QString &path);
    static std::optional<QByteArray> ReadBytes(const QString &path);
    static void KeepBadFile(const QString &path);
};
