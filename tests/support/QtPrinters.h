#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QUtf8StringView>
#include <QVariant>

#include <ostream>

// GoogleTest printers for the Qt values tests compare, so a failed check shows text instead of
// a list of bytes. Every test source gets this header through a forced include (see the test
// support's CMakeLists.txt): a printer seen by some translation units and not by others would
// give one template two meanings in the same program.

namespace QtPrintersDetail {
inline void PrintEscaped(const QByteArray &utf8, std::ostream *os, bool escapeHigh = false)
{
    static const char hex[] = "0123456789ABCDEF";
    *os << '"';
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            *os << "\\\"";
            break;
        case '\\':
            *os << "\\\\";
            break;
        case '\n':
            *os << "\\n";
            break;
        case '\r':
            *os << "\\r";
            break;
        case '\t':
            *os << "\\t";
            break;
        default:
            if (u < 0x20 || u == 0x7F || (escapeHigh && u > 0x7F))
                *os << "\\x" << hex[u >> 4] << hex[u & 0xF];
            else
                *os << c;
        }
    }
    *os << '"';
}
} // namespace QtPrintersDetail

// Text as UTF-8 in quotes; a null string as null, since some checks tell null from empty.
inline void PrintTo(const QString &text, std::ostream *os)
{
    if (text.isNull())
        *os << "null";
    else
        QtPrintersDetail::PrintEscaped(text.toUtf8(), os);
}

// Bytes in quotes, control bytes escaped; bytes above 0x7F too unless they are valid UTF-8.
inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    if (bytes.isNull())
        *os << "null";
    else
        QtPrintersDetail::PrintEscaped(bytes, os, !QUtf8StringView(bytes).isValidUtf8());
}

inline void PrintTo(const QDate &date, std::ostream *os)
{
    if (date.isValid())
        *os << date.toString(Qt::ISODate).toStdString();
    else
        *os << "QDate(invalid)";
}

// The stored type and the value, e.g. QVariant(int, 7) or QVariant(QString, "7").
inline void PrintTo(const QVariant &value, std::ostream *os)
{
    if (!value.isValid()) {
        *os << "QVariant()";
        return;
    }
    *os << "QVariant(" << value.typeName() << ", ";
    if (value.isNull())
        *os << "null";
    else if (value.userType() == QMetaType::QByteArray)
        PrintTo(value.toByteArray(), os);
    else if (value.userType() == QMetaType::QDate)
        PrintTo(value.toDate(), os);
    else if (value.userType() == QMetaType::QString)
        PrintTo(value.toString(), os);
    else if (value.canConvert<QString>())
        *os << value.toString().toStdString();
    else
        *os << "?";
    *os << ')';
}
