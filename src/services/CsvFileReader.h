#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Reads a statement file for the import. Only a regular file (a symbolic link to one counts)
// of at most MaxFileBytes is read, so a pipe, a device or a folder picked by mistake fails at
// once with a LocalizedException instead of hanging or filling the memory.
//
// Encodings: UTF-8, UTF-16 LE and BE, Windows-1252 and Latin-1. A byte-order mark decides the
// encoding and is dropped; without one, bytes that are not valid UTF-8 are read as one of the
// two single-byte code pages.
class CsvFileReader
{
public:
    CsvFileReader() = delete;

    static constexpr qint64 MaxFileBytes = 50LL * 1024 * 1024;

    // LocalizedException "ImportCsvFileNotFound", "ImportCsvFileNotRegular",
    // "ImportCsvFileTooLarge" or "ImportCsvFileUnreadable".
    static QByteArray ReadBytes(const QString &filePath);
    // The rest of an open (or openable) device, with the same size limit and errors.
    static QByteArray ReadBytes(QIODevice &device);
    // Decodes in the named encoding (see EncodingFromName); a UTF-8 byte-order mark wins.
    static QString ReadText(const QString &filePath, const QString &encodingName);

    // "UTF-16LE" or "UTF-16BE" after their byte-order marks; "UTF-8" when the bytes start with
    // its byte-order mark or are valid UTF-8; otherwise
    // "WINDOWS-1252" when any byte lies in 0x80-0x9F (the euro sign, dashes and quotes of that
    // code page, control codes in Latin-1), else "ISO-8859-1".
    static QString DetectEncoding(const QByteArray &bytes);
    // Upper-cased name to the canonical one: "UTF-8", "ISO-8859-1", "WINDOWS-1252", "UTF-16LE",
    // "UTF-16BE"; unknown or empty names give "UTF-8".
    static QString CanonicalEncodingName(const QString &name);
    static QString Decode(const QByteArray &bytes, const QString &encodingName);
    static bool IsValidUtf8(const QByteArray &bytes);
};
