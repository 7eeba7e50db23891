/*
 * Turns a composite format string and a list of variants into text. Format walks the string once
 * by position, parses each item and hands its argument to FormatValue, which picks a formatter by
 * the variant's type. Money, integers and finite doubles become a NumberParser::Decimal first, so
 * FormatDecimal can serve all three with the same standard and custom formats. A bad format leaves
 * as a FormatException, and TryFormat turns that into nullopt. Apart from the compiled patterns,
 * nothing is kept between calls.
 */
#include "core/CompositeFormatter.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

#include "core/General.h"
#include "core/Money.h"
#include "core/NumberFormatter.h"
#include "core/PlatformExceptions.h"

namespace {

// Both limits are tested after each digit, which keeps the int accumulators in Format from
// overflowing: at most 999999 * 10 + 9 is ever computed before the test throws.
constexpr int IndexLimit = 1000000;
constexpr int WidthLimit = 1000000;

[[noreturn]] void ThrowFormatError()
{
    throw FormatException(QStringLiteral("Input string was not in a correct format."));
}

// ASCII digits only. QChar::isDigit would also accept digits of other scripts, and the callers get
// the digit's value by subtracting '0'.
bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsIntegerType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Only means something once IsIntegerType has said yes; it then decides whether the variant is
// read through toULongLong or toLongLong.
bool IsUnsignedType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Reads "N2", "F", "D5"...: the letter and the optional precision (0-99).
bool SplitStandard(const QString &format, QChar &letter, int &precision)
{
    static const QRegularExpression pattern(QStringLiteral("^([A-Za-z])(\\d{0,2})$"));
    const auto match = pattern.match(format);
    if (!match.hasMatch()) return false;
    letter = match.captured(1).at(0).toUpper();
    // -1 stands for "no precision given", so that "N" can take its default of 2 while "N0" really
    // asks for no decimals.
    precision = match.captured(2).isEmpty() ? -1 : match.captured(2).toInt();
    return true;
}

// A small custom numeric format: "0", "0.00", "#,0.00", "#,##0.0#"... Digits after the mark:
// '0' always shown, '#' only when needed; a ',' before the mark turns grouping on.
std::optional<QString> FormatCustomNumber(const NumberParser::Decimal &value, const QString &format,
                                          const QLocale &locale)
{
    // For "#,##0.0#" the integer part is "#,##0" (grouped, at least 1 digit) and the fraction part
    // is "0#" (at least 1 decimal, at most 2).
    static const QRegularExpression pattern(QStringLiteral("^([#0,]*)(?:\\.([0#]*))?$"));
    const auto match = pattern.match(format);
    if (!match.hasMatch() || format.isEmpty()) return std::nullopt;
    const QString integerPart = match.captured(1);
    const QString fractionPart = match.captured(2);
    const bool grouped = integerPart.contains(QLatin1Char(','));
    const int minDecimals = static_cast<int>(fractionPart.count(QLatin1Char('0')));
    const int maxDecimals = static_cast<int>(fractionPart.size());
    const int minIntegerDigits = static_cast<int>(integerPart.count(QLatin1Char('0')));

    // Written with a plain '.' so that the steps below can find the mark in any culture; the
    // culture's own separators and minus sign are put in at the end.
    QString text =
        NumberFormatter::FormatFixed(value, maxDecimals, QStringLiteral("."), QString(), QString());
    // Drop optional trailing decimals.
    if (maxDecimals > minDecimals) {
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        qsizetype end = text.size();
        // Stops at the decimals that must stay: 1.50 with "0.0#" becomes "1.5". With "0.##", 2.00
        // loses both zeros and leaves "2.", whose mark is then cut off.
        while (end > dot + 1 + minDecimals && text.at(end - 1) == QLatin1Char('0'))
            --end;
        text.truncate(end);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? text : text.left(dot);
    const QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    // Without a '0' before the mark a zero integer part is not shown: 0.5 with "#.00" gives ".50",
    // and 0 with "#" gives an empty text.
    if (whole == QLatin1String("0") && minIntegerDigits == 0) whole.clear();
    while (whole.size() < minIntegerDigits)
        whole.prepend(QLatin1Char('0'));
    // Grouping follows the padding, so padded zeros are grouped too: 12 with "0,000" becomes
    // "0012" and then "0,012". A separator goes before a digit when the digits left, itself
    // included, are a multiple of three; the place of the ',' in the format does not matter.
    if (grouped) {
        QString g;
        const qsizetype n = whole.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0) g += locale.groupSeparator();
            g += whole.at(i);
        }
        whole = g;
    }
    QString result = whole;
    if (!fraction.isEmpty()) result += locale.decimalPoint() + fraction;
    // Judged by the digits shown, not by the value, so that -0.001 with "0.00" reads "0.00" and
    // not "-0.00".
    const bool isZero = !text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (value.Negative && !isZero) result.prepend(locale.negativeSign());
    return result;
}

// `isInteger` opens the "D" and "X" formats, which throw for other values. `original` is needed by
// "X" alone, which works on the variant's bits and not on the decimal digits.
QString FormatDecimal(const NumberParser::Decimal &value, bool isInteger, const QString &format,
                      const QLocale &locale, const QVariant &original)
{
    if (format.isEmpty()) return NumberFormatter::FormatPlain(value, locale);
    QChar letter;
    int precision = -1;
    if (SplitStandard(format, letter, precision)) {
        // SplitStandard has upper-cased the letter, so "n2" and "N2" meet in the same case.
        switch (letter.unicode()) {
        case 'N':
            return NumberFormatter::FormatNumber(value, precision < 0 ? 2 : precision, locale);
        case 'F':
            return NumberFormatter::FormatFixedPoint(value, precision < 0 ? 2 : precision, locale);
        case 'G':
        case 'R':
            return NumberFormatter::FormatPlain(value, locale);
        case 'D': {
            if (!isInteger) ThrowFormatError();
            // The value is Digits followed by Exponent zeros: digits "15" with exponent 2 are
            // 1500. The sign is added after the padding and does not count towards the precision,
            // so -42 with "D5" gives "-00042".
            QString digits = value.IsZero() ? QStringLiteral("0")
                                            : value.Digits + QString(value.Exponent, QLatin1Char('0'));
            while (digits.size() < precision)
                digits.prepend(QLatin1Char('0'));
            return value.Negative ? locale.negativeSign() + digits : digits;
        }
        case 'X': {
            if (!isInteger) ThrowFormatError();
            QString hex = QString::number(original.toULongLong(), 16);
            // A negative number is shown as its 64-bit two's complement whatever the width of its
            // type: an int of -1 gives sixteen "f" digits.
            if (!IsUnsignedType(original) && original.toLongLong() < 0)
                hex = QString::number(static_cast<quint64>(original.toLongLong()), 16);
            // The case is taken from the format itself, because `letter` is already upper-cased:
            // 255 gives "00FF" with "X4" and "00ff" with "x4".
            if (format.at(0) == QLatin1Char('X')) hex = hex.toUpper();
            while (hex.size() < precision)
                hex.prepend(QLatin1Char('0'));
            return hex;
        }
        case 'P': {
            NumberParser::Decimal percent = value;
            // Raising the exponent by 2 multiplies by 100 without touching the digits, so nothing
            // is rounded before FormatNumber: 0.125 becomes 12.5 and, in English, "12.50%".
            if (!percent.IsZero()) percent.Exponent += 2;
            const QString number =
                NumberFormatter::FormatNumber(percent, precision < 0 ? 2 : precision, locale);
            // Outside English a no-break space stands before the sign, so a line break cannot part
            // it from the number.
            const bool spaced = locale.language() != QLocale::English;
            return number + (spaced ? QStringLiteral("\u00A0%") : QStringLiteral("%"));
        }
        default:
            ThrowFormatError();
        }
    }
    // The two kinds of format cannot be confused, as a custom one holds no letters. "N100" has too
    // many digits for SplitStandard, ends up here and throws.
    if (const auto custom = FormatCustomNumber(value, format, locale)) return *custom;
    ThrowFormatError();
}

QString FormatDouble(double value, const QString &format, const QLocale &locale)
{
    const auto decimal = NumberFormatter::ToDecimal(value);
    // No decimal form means the value is not finite; the format string is then ignored.
    if (!decimal) {
        if (std::isnan(value)) return QStringLiteral("NaN");
        return value < 0 ? QStringLiteral("-\u221E") : QStringLiteral("\u221E");
    }
    if (format.isEmpty() || format.compare(QLatin1String("G"), Qt::CaseInsensitive) == 0 ||
        format.compare(QLatin1String("R"), Qt::CaseInsensitive) == 0) {
        // Shortest round-trip digits; scientific only for very large or small magnitudes.
        const qint64 magnitude = decimal->IsZero() ? 0 : decimal->Exponent + decimal->Digits.size() - 1;
        // The magnitude is the power of ten of the first digit: 1234.5 is "12345" with exponent
        // -1, so -1 + 5 - 1 = 3. Thus 0.00001 (-5) is still written plainly, while 0.000001 (-6)
        // and 1e15 (15) turn scientific.
        if (magnitude >= 15 || magnitude < -5) {
            QString text = locale.toString(value, 'E', QLocale::FloatingPointShortest);
            return text;
        }
        return NumberFormatter::FormatPlain(*decimal, locale);
    }
    // Passed on as a non-integer even when the value is whole, so "D" and "X" throw for 3.0 as
    // well.
    return FormatDecimal(*decimal, false, format, locale, QVariant(value));
}

QString FormatDate(const QDate &date, const QString &format, const QLocale &locale)
{
    if (!date.isValid()) return QString();
    // The one-letter formats must be tested before the last line, where Qt would read "d" as a
    // pattern for the bare day number. Anything longer follows Qt's pattern syntax.
    if (format.isEmpty() || format == QLatin1String("d"))
        return locale.toString(date, General::GetLocalizedShortDateFormat(locale));
    if (format == QLatin1String("D")) return locale.toString(date, QLocale::LongFormat);
    return locale.toString(date, format);
}

QString FormatDateTime(const QDateTime &dateTime, const QString &format, const QLocale &locale)
{
    if (!dateTime.isValid()) return QString();
    if (format.isEmpty() || format == QLatin1String("G"))
        return locale.toString(dateTime.date(), General::GetLocalizedShortDateFormat(locale)) +
               QLatin1Char(' ') + locale.toString(dateTime.time(), QLocale::LongFormat);
    if (format == QLatin1String("d") || format == QLatin1String("D"))
        return FormatDate(dateTime.date(), format, locale);
    if (format == QLatin1String("t")) return locale.toString(dateTime.time(), QLocale::ShortFormat);
    if (format == QLatin1String("T")) return locale.toString(dateTime.time(), QLocale::LongFormat);
    return locale.toString(dateTime, format);
}

} // namespace

QString CompositeFormatter::FormatValue(const QVariant &value, const QString &formatString,
                                        const QLocale &locale)
{
    // Comes before any look at the format string, so a null argument gives empty text even with a
    // format that would throw for a number. Format still pads it to the item's width.
    if (!value.isValid() || value.isNull()) return QString();
    // Money is no built-in type and gets its type id at run time, so it is tested here and not as
    // a case of the switch below.
    if (value.typeId() == qMetaTypeId<Money>())
        return FormatDecimal(NumberFormatter::ToDecimal(value.value<Money>()), false, formatString, locale,
                             value);
    if (IsIntegerType(value)) {
        // An unsigned value above the signed 64-bit maximum would come out negative through
        // toLongLong, hence the two ways of reading.
        const NumberParser::Decimal d =
            IsUnsignedType(value)
                ? NumberFormatter::ToDecimal(static_cast<std::uint64_t>(value.toULongLong()))
                : NumberFormatter::ToDecimal(static_cast<std::int64_t>(value.toLongLong()));
        return FormatDecimal(d, true, formatString, locale, value);
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FormatDouble(value.toDouble(), formatString, locale);
    // Spelled as .NET does; QVariant's own text would be "true" in lower case. Like QChar and the
    // default case, this ignores the format string.
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QChar:
        return QString(value.toChar());
    case QMetaType::QDate:
        return FormatDate(value.toDate(), formatString, locale);
    case QMetaType::QDateTime:
        return FormatDateTime(value.toDateTime(), formatString, locale);
    default:
        return value.toString();
    }
}

QString CompositeFormatter::Format(const QString &format, const QVariantList &args, const QLocale &locale)
{
    QString result;
    result.reserve(format.size() + 16 * args.size());
    const qsizetype n = format.size();
    qsizetype pos = 0;
    while (pos < n) {
        const QChar ch = format.at(pos++);
        // Outside an item a '}' is valid only as the pair "}}", which gives one brace.
        if (ch == QLatin1Char('}')) {
            if (pos < n && format.at(pos) == QLatin1Char('}')) {
                result += ch;
                ++pos;
                continue;
            }
            ThrowFormatError();
        }
        if (ch != QLatin1Char('{')) {
            result += ch;
            continue;
        }
        if (pos < n && format.at(pos) == QLatin1Char('{')) {
            result += ch;
            ++pos;
            continue;
        }

        // A format item: {index[,alignment][:format]}
        if (pos >= n || !IsDigit(format.at(pos))) ThrowFormatError();
        // For "{0,-8:N2}" the steps below find index 0, leftJustify set, width 8 and itemFormat
        // "N2". Spaces may follow the index, the comma and the width, but may not stand before the
        // index or after the '-'.
        int index = 0;
        while (pos < n && IsDigit(format.at(pos))) {
            index = index * 10 + (format.at(pos).unicode() - '0');
            if (index >= IndexLimit) ThrowFormatError();
            ++pos;
        }
        while (pos < n && format.at(pos) == QLatin1Char(' '))
            ++pos;
        bool leftJustify = false;
        int width = 0;
        if (pos < n && format.at(pos) == QLatin1Char(',')) {
            ++pos;
            while (pos < n && format.at(pos) == QLatin1Char(' '))
                ++pos;
            if (pos < n && format.at(pos) == QLatin1Char('-')) {
                leftJustify = true;
                ++pos;
            }
            if (pos >= n || !IsDigit(format.at(pos))) ThrowFormatError();
            while (pos < n && IsDigit(format.at(pos))) {
                width = width * 10 + (format.at(pos).unicode() - '0');
                if (width >= WidthLimit) ThrowFormatError();
                ++pos;
            }
        }
        while (pos < n && format.at(pos) == QLatin1Char(' '))
            ++pos;
        QString itemFormat;
        if (pos < n && format.at(pos) == QLatin1Char(':')) {
            ++pos;
            // The item's format runs to the first '}' and is taken as it stands, spaces included.
            // A brace cannot be escaped inside it: '{' throws and '}' ends the item.
            const qsizetype start = pos;
            while (pos < n && format.at(pos) != QLatin1Char('}')) {
                if (format.at(pos) == QLatin1Char('{')) ThrowFormatError();
                ++pos;
            }
            itemFormat = format.mid(start, pos - start);
        }
        if (pos >= n || format.at(pos) != QLatin1Char('}')) ThrowFormatError();
        ++pos;
        // Tested only after the whole item is parsed, so a malformed item is reported as such even
        // when its index is out of range too.
        if (index >= args.size())
            throw FormatException(QStringLiteral(
                "Index (zero based) must be greater than or equal to zero and less than the size of "
                "the argument list."));

        const QString text = FormatValue(args.at(index), itemFormat, locale);
        // The width is a minimum: longer text makes the padding negative and is added uncut.
        // "{0,5}" sets 42 behind three spaces, "{0,-5}" puts them after it.
        const qsizetype padding = width - text.size();
        if (padding > 0 && !leftJustify) result += QString(padding, QLatin1Char(' '));
        result += text;
        if (padding > 0 && leftJustify) result += QString(padding, QLatin1Char(' '));
    }
    return result;
}

// Catches whatever derives from std::exception, so a failure other than a bad format also ends as
// nullopt.
std::optional<QString> CompositeFormatter::TryFormat(const QString &format, const QVariantList &args,
                                                     const QLocale &locale)
{
    try {
        return Format(format, args, locale);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
