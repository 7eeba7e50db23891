/*
 * Loads a statement file into memory and turns its bytes into text. ReadBytes by path checks the
 * file, opens it and hands the open descriptor to the device overload, which enforces the size
 * limit; Decode then picks the encoding. Failures to find, open or read the file leave as
 * LocalizedException, whereas decoding does not report errors. DetectEncoding and Decode look for
 * the same byte-order marks, and the names the former returns are accepted by the latter.
 */
#include "services/CsvFileReader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/FileErrorReason.h"
#include "core/LocalizedException.h"

namespace {

bool StartsWith(const QByteArray &bytes, std::initializer_list<unsigned char> mark)
{
    if (bytes.size() < static_cast<qsizetype>(mark.size())) return false;
    qsizetype i = 0;
    // Compared as unsigned, because char may be signed and 0xEF would then read as a negative
    // number.
    for (const unsigned char b : mark)
        if (static_cast<unsigned char>(bytes[i++]) != b) return false;
    return true;
}

bool HasUtf8Bom(const QByteArray &bytes)
{
    return StartsWith(bytes, {0xEF, 0xBB, 0xBF});
}

bool HasUtf16LeBom(const QByteArray &bytes)
{
    return StartsWith(bytes, {0xFF, 0xFE});
}

bool HasUtf16BeBom(const QByteArray &bytes)
{
    return StartsWith(bytes, {0xFE, 0xFF});
}

// Expects the bytes after any byte-order mark; Decode skips the two bytes of the mark itself.
QString DecodeUtf16(const char *data, qsizetype size, QStringDecoder::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return decoder.decode(QByteArrayView(data, size));
}

// Code points of 0x80-0x9F in Windows-1252; the five unassigned bytes keep their value.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A systemError of 0 means that no errno is known and only Qt's error kind can explain the
// failure.
LocalizedException Unreadable(int systemError, QFileDevice::FileError fileError)
{
    return LocalizedException(QStringLiteral("ImportCsvFileUnreadable"),
                              QVariantList{FileErrorReason::Text(systemError, fileError)});
}

} // namespace

QByteArray CsvFileReader::ReadBytes(QIODevice &device)
{
    if (!device.isOpen() && !device.open(QIODevice::ReadOnly)) {
        // Devices that are not files, such as a buffer, have no file error to ask for, so the
        // general open error stands in.
        const auto *file = qobject_cast<const QFileDevice *>(&device);
        throw Unreadable(0, file ? file->error() : QFileDevice::OpenError);
    }
    // Read at most one byte beyond the limit: a file may have grown since its size was checked.
    QByteArray bytes = device.read(MaxFileBytes + 1);
    // A result longer than the limit proves there was too much: exactly 52428800 bytes pass, one
    // more fails. The message gets the limit in MiB, which is 50.
    if (bytes.size() > MaxFileBytes)
        throw LocalizedException(QStringLiteral("ImportCsvFileTooLarge"),
                                 QVariantList{MaxFileBytes / (1024 * 1024)});
    // A failed read can return an empty or short array just like a small file; only the device's
    // error state tells them apart.
    const auto *file = qobject_cast<const QFileDevice *>(&device);
    if (file && file->error() != QFileDevice::NoError) throw Unreadable(0, file->error());
    return bytes;
}

QByteArray CsvFileReader::ReadBytes(const QString &filePath)
{
    const QFileInfo info(filePath);
    if (filePath.isEmpty() || !info.exists())
        throw LocalizedException(QStringLiteral("ImportCsvFileNotFound"));
    // QFileInfo follows symbolic links, so a link to a regular file passes.
    if (!info.isFile()) throw LocalizedException(QStringLiteral("ImportCsvFileNotRegular"));
    // Spares reading a file already known to be too big. The limit is applied again while reading,
    // as the size may change in between.
    if (info.size() > MaxFileBytes)
        throw LocalizedException(QStringLiteral("ImportCsvFileTooLarge"),
                                 QVariantList{MaxFileBytes / (1024 * 1024)});
    // Opened here rather than by QFile so that the reason shown is the system's own, not a
    // guess from whatever errno holds after Qt's call.
    // Non-blocking, and checked again on the open descriptor: a name swapped for a pipe after
    // the check above must not hang the import.
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Saved at once, since later calls, including those that build the exception, may
        // overwrite errno.
        const int error = errno;
        throw Unreadable(error, QFileDevice::OpenError);
    }
    struct stat st
    {
    };
    // Looks at the opened file itself, not at the name, so a swap after the first check is
    // noticed. From here until QFile takes over, each failure path must close the descriptor.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw LocalizedException(QStringLiteral("ImportCsvFileNotRegular"));
    }
    QFile file;
    // AutoCloseHandle makes the QFile close the descriptor when it goes out of scope, also when
    // ReadBytes below throws.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Unreadable(0, file.error());
    }
    return ReadBytes(file);
}

QString CsvFileReader::ReadText(const QString &filePath, const QString &encodingName)
{
    return Decode(ReadBytes(filePath), encodingName);
}

bool CsvFileReader::IsValidUtf8(const QByteArray &bytes)
{
    // In pieces that end before an ASCII byte (so no sequence is cut), so that checking a big
    // statement does not hold a second copy of it.
    constexpr qsizetype Chunk = 64 * 1024;
    const qsizetype size = bytes.size();
    for (qsizetype at = 0; at < size;) {
        qsizetype end = std::min(at + Chunk, size);
        // Example: when the two bytes C3 A4 straddle the chunk's end, end points at A4 and moves
        // one further, so the pair stays whole. A long run without ASCII simply makes the piece
        // longer.
        while (end < size && static_cast<unsigned char>(bytes[end]) >= 0x80)
            ++end;
        const QByteArrayView piece(bytes.constData() + at, end - at);
        // Must advance before the shortcut below, whose continue would otherwise repeat the same
        // piece for ever.
        at = end;
        if (std::all_of(piece.begin(), piece.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            continue;
        // Stateless, so a sequence broken off at the end of the piece counts as an error instead
        // of waiting for more bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(piece);
        if (decoder.hasError()) return false;
    }
    return true;
}

// The order matters: UTF-8 is tried before the single-byte code pages, because any byte sequence
// can be read as those. Empty and pure ASCII content is valid UTF-8 and is reported as such.
QString CsvFileReader::DetectEncoding(const QByteArray &bytes)
{
    if (HasUtf16LeBom(bytes)) return QStringLiteral("UTF-16LE");
    if (HasUtf16BeBom(bytes)) return QStringLiteral("UTF-16BE");
    if (HasUtf8Bom(bytes) || IsValidUtf8(bytes)) return QStringLiteral("UTF-8");
    // One byte in this range is enough. Text with only bytes such as 0xE4 reads the same in both
    // code pages, so Latin-1 is then as good an answer.
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b <= 0x9F) return QStringLiteral("WINDOWS-1252");
    }
    return QStringLiteral("ISO-8859-1");
}

// Each name it returns maps to itself, so passing a canonical name through again changes nothing.
QString CsvFileReader::CanonicalEncodingName(const QString &name)
{
    const QString upper = name.trimmed().toUpper();
    if (upper == u"ISO-8859-1" || upper == u"LATIN1") return QStringLiteral("ISO-8859-1");
    if (upper == u"WINDOWS-1252" || upper == u"CP1252") return QStringLiteral("WINDOWS-1252");
    if (upper == u"UTF-16LE" || upper == u"UTF16LE") return QStringLiteral("UTF-16LE");
    if (upper == u"UTF-16BE" || upper == u"UTF16BE") return QStringLiteral("UTF-16BE");
    return QStringLiteral("UTF-8");
}

QString CsvFileReader::Decode(const QByteArray &bytes, const QString &encodingName)
{
    // A byte-order mark decides, whatever the name says.
    if (HasUtf8Bom(bytes)) return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (HasUtf16LeBom(bytes))
        return DecodeUtf16(bytes.constData() + 2, bytes.size() - 2, QStringDecoder::Utf16LE);
    if (HasUtf16BeBom(bytes))
        return DecodeUtf16(bytes.constData() + 2, bytes.size() - 2, QStringDecoder::Utf16BE);
    const QString encoding = CanonicalEncodingName(encodingName);
    if (encoding == u"UTF-8") return QString::fromUtf8(bytes);
    if (encoding == u"UTF-16LE") return DecodeUtf16(bytes.constData(), bytes.size(), QStringDecoder::Utf16LE);
    if (encoding == u"UTF-16BE") return DecodeUtf16(bytes.constData(), bytes.size(), QStringDecoder::Utf16BE);
    // Left uninitialised because the loop writes every position: in a single-byte code page one
    // byte gives exactly one character.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    const bool cp1252 = encoding == u"WINDOWS-1252";
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Byte 0x80 takes entry 0, the euro sign U+20AC, in Windows-1252 but stays U+0080 in
        // Latin-1. Outside 0x80-0x9F the byte value is the code point in both, so 0xE4 gives
        // U+00E4.
        out[i] = cp1252 && b >= 0x80 && b <= 0x9F ? QChar(Cp1252High[static_cast<std::size_t>(b - 0x80)])
                                                  : QChar(static_cast<char16_t>(b));
    }
    return text;
}
