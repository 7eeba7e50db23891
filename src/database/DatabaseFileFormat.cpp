/*
 * Recognizes a file by comparing its first 16 bytes with known signatures. ReadHeader returns
 * either all 16 bytes or an empty array, so DetectFormat needs one check to turn every read
 * failure into Unknown.
 */
#include "database/DatabaseFileFormat.h"

#include <QFile>
#include <QFileInfo>

namespace {
constexpr qint64 HeaderLength = 16;
}

QByteArray DatabaseFileFormat::SQLiteHeader()
{
    // The explicit length keeps the closing zero byte; without it the array would end before that
    // byte, at 15.
    return QByteArray("SQLite format 3\0", 16);
}

QByteArray DatabaseFileFormat::AccessHeader()
{
    // Without the length the leading zero would give an empty array, and any data starts with an
    // empty array.
    return QByteArray("\x00\x01\x00\x00", 4);
}

QByteArray DatabaseFileFormat::ReadHeader(const QString &path)
{
    if (path.isEmpty()) return QByteArray();
    // Only regular files: opening a FIFO or a device for reading could block or have effects.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    const QByteArray data = file.read(HeaderLength);
    // A 10-byte file is refused here even if it begins with the four legacy bytes.
    if (data.size() < HeaderLength) return QByteArray();
    return data;
}

DatabaseFileFormat::Format DatabaseFileFormat::DetectFormat(const QString &path)
{
    const QByteArray header = ReadHeader(path);
    if (header.isEmpty()) return Format::Unknown;
    if (MatchesHeader(header, SQLiteHeader())) return Format::SQLite;
    if (MatchesHeader(header, AccessHeader())) return Format::AccessJet;
    return Format::Unknown;
}

bool DatabaseFileFormat::IsAccessDatabase(const QString &path)
{
    const Format format = DetectFormat(path);
    return format == Format::AccessJet || format == Format::AccessACE;
}

bool DatabaseFileFormat::MatchesHeader(const QByteArray &data, const QByteArray &header)
{
    return data.size() >= header.size() && data.startsWith(header);
}
