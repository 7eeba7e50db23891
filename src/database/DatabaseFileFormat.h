#pragma once

#include <QByteArray>
#include <QString>

// Tells a data file and a legacy file apart by their first bytes. An encrypted data file shows
// no header (its first page is encrypted whole) and reads as Unknown.
class DatabaseFileFormat
{
public:
    enum class Format { Unknown = 0, SQLite = 1, AccessJet = 2, AccessACE = 3 };

    // "SQLite format 3" and a zero byte: the 16-byte header of a plain data file.
    static QByteArray SQLiteHeader();
    // 00 01 00 00: the first four bytes of a legacy file.
    static QByteArray AccessHeader();

    // Never throws: a missing, short (under 16 bytes) or unreadable file is Unknown.
    static Format DetectFormat(const QString &path);
    // AccessJet or AccessACE.
    static bool IsAccessDatabase(const QString &path);
    static bool MatchesHeader(const QByteArray &data, const QByteArray &header);
    // The first 16 bytes of a regular file, or an empty array when it has fewer or cannot be
    // read (other programs may keep the file open meanwhile).
    static QByteArray ReadHeader(const QString &path);
};
