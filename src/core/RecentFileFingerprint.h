#pragma once

#include <QString>

#include <functional>
#include <optional>

// What identifies one state of a file's content: SHA-256 (64 lower-case hex digits), length
// and last write time in UTC ticks (100 ns since 0001-01-01).
struct RecentFileFingerprint
{
    QString ContentHash;
    qint64 FileSize = 0;
    qint64 LastWriteTimeUtcTicks = 0;

    friend bool operator==(const RecentFileFingerprint &, const RecentFileFingerprint &) = default;
};

// Gives the fingerprint of a file, or nothing when it cannot be read.
using FingerprintProvider = std::function<std::optional<RecentFileFingerprint>(const QString &path)>;
