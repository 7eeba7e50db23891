#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

// Fills .NET-style composite format items in one pass: {index[,alignment][:format]}, with "{{"
// and "}}" as literal braces. Values are formatted in the given culture: integers plain, doubles
// shortest round-trip, Money and doubles with N/F/D/P/custom "0.00" formats, QDate/QDateTime
// with date patterns. A value inserted is never scanned again, so braces in it are kept.
class CompositeFormatter
{
public:
    // Throws FormatException for a bad item, an unbalanced brace or an index beyond `args`.
    static QString Format(const QString &format, const QVariantList &args, const QLocale &locale = QLocale());
    // nullopt instead of throwing.
    static std::optional<QString> TryFormat(const QString &format, const QVariantList &args,
                                            const QLocale &locale = QLocale());

    // One value with an optional format string (the part after ':').
    static QString FormatValue(const QVariant &value, const QString &formatString, const QLocale &locale);
};
