#include "core/NumberParser.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "core/PlatformExceptions.h"

namespace {

// Exponents beyond this cannot change the outcome of any conversion here.
constexpr std::int64_t ExponentCap = 1000000;

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsSpaceLike(QChar c)
{
    return c == QChar(0x00A0) || c == QChar(0x202F);
}

// Matches `token` at `pos`; a no-break space in the token also matches a blank or the other
// no-break space, since users cannot type the culture's exact one.
bool Match(const QString &text, qsizetype &pos, const QString &token)
{
    // An empty token never matches, so a locale without a given mark causes no endless loop. The
    // position moves only on a full match, so callers can try another token at the same place
    // after a failure.
    if (token.isEmpty() || pos + token.size() > text.size()) return false;
    for (qsizetype i = 0; i < token.size(); ++i) {
        const QChar t = token.at(i);
        const QChar c = text.at(pos + i);
        if (c == t) continue;
        if (IsSpaceLike(t) && (c == QLatin1Char(' ') || IsSpaceLike(c))) continue;
        return false;
    }
    pos += token.size();
    return true;
}

} // namespace

// Accepts the blank and the control characters from tab to carriage return. No-break spaces are
// not included; they count only as part of a locale's mark.
bool NumberParser::IsWhite(QChar c)
{
    return c == QLatin1Char(' ') || (c.unicode() >= 0x09 && c.unicode() <= 0x0D);
}

std::optional<NumberParser::Decimal> NumberParser::ParseDecimal(const QString &text, const QLocale &locale,
                                                                const Options &options)
{
    const QString decimalSep = locale.decimalPoint();
    const QString groupSep = locale.groupSeparator();
    const QString negative = locale.negativeSign();
    const QString positive = locale.positiveSign();

    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n && IsWhite(text.at(pos)))
        ++pos;

    Decimal result;
    // The sign must directly precede the number: "- 5" fails because blanks are skipped before the
    // sign but not after it.
    if (Match(text, pos, negative))
        result.Negative = true;
    else
        Match(text, pos, positive);

    QString digits;
    std::int64_t fractionDigits = 0;
    bool anyDigit = false;
    bool inFraction = false;
    while (pos < n) {
        const QChar c = text.at(pos);
        if (IsAsciiDigit(c)) {
            anyDigit = true;
            // A leading zero is not stored but still counts as a fraction digit after the mark.
            // "0.05" gives digits "5" with two fraction digits, so the exponent is -2.
            if (!(digits.isEmpty() && c == QLatin1Char('0'))) digits.append(c);
            if (inFraction) ++fractionDigits;
            ++pos;
            continue;
        }
        if (options.AllowDecimalPoint && !inFraction && Match(text, pos, decimalSep)) {
            inFraction = true;
            continue;
        }
        // Group marks are accepted anywhere after the first digit and before the decimal mark,
        // without checking group sizes. With a comma as group mark, "1,2" reads as 12.
        if (options.AllowThousands && anyDigit && !inFraction && Match(text, pos, groupSep)) continue;
        break;
    }
    if (!anyDigit) return std::nullopt;

    std::int64_t exponent = 0;
    if (options.AllowExponent && pos < n &&
        (text.at(pos) == QLatin1Char('e') || text.at(pos) == QLatin1Char('E'))) {
        // Scans with its own position, so a failed exponent leaves pos on the 'e'.
        qsizetype p = pos + 1;
        bool negativeExponent = false;
        if (Match(text, p, negative))
            negativeExponent = true;
        else
            Match(text, p, positive);
        if (p < n && IsAsciiDigit(text.at(p))) {
            while (p < n && IsAsciiDigit(text.at(p))) {
                // Stops the value from growing once it reaches the cap, so a long exponent cannot
                // overflow; its remaining digits are still consumed.
                if (exponent < ExponentCap) exponent = exponent * 10 + (text.at(p).unicode() - '0');
                ++p;
            }
            if (negativeExponent) exponent = -exponent;
            pos = p;
        }
        // Otherwise the 'e' is not part of the number and fails below as trailing text.
    }

    while (pos < n && IsWhite(text.at(pos)))
        ++pos;
    if (pos != n) return std::nullopt;

    // Leading zeros were never appended, but zeros may lead when the integer part is 0
    // and the fraction starts with zeros: digits then holds only the significant part.
    std::int64_t exp = exponent - fractionDigits;
    qsizetype end = digits.size();
    while (end > 0 && digits.at(end - 1) == QLatin1Char('0')) {
        --end;
        ++exp;
    }
    digits.truncate(end);
    result.Digits = digits;
    result.Exponent = digits.isEmpty() ? 0 : exp;
    return result;
}

namespace {

double ToDouble(const NumberParser::Decimal &d)
{
    if (d.IsZero()) return d.Negative ? -0.0 : 0.0;
    // The value lies below 10^magnitude and at or above a tenth of that. Doubles end near 1.8e308
    // and 4.9e-324, so beyond 400 either way the result is settled without converting.
    const std::int64_t magnitude = d.Exponent + d.Digits.size();
    if (magnitude > 400)
        return d.Negative ? -std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::infinity();
    if (magnitude < -400) return d.Negative ? -0.0 : 0.0;
    // Passing all digits and the exponent in one go gives the nearest double in one rounding,
    // independent of any locale.
    const std::string s = d.Digits.toStdString() + "e" + std::to_string(d.Exponent);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars leaves value untouched when out of range, so the sign of magnitude tells overflow
    // from underflow: 1e350 becomes infinity, 1e-350 becomes zero.
    if (ec == std::errc::result_out_of_range)
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return d.Negative ? -value : value;
}

std::optional<Money> ToMoney(const NumberParser::Decimal &d)
{
    if (d.IsZero()) return Money();
    const std::int64_t shift = d.Exponent + 4; // digits * 10^shift ticks
    std::string whole;
    bool roundUp = false;
    const std::string digits = d.Digits.toStdString();
    if (shift >= 0) {
        // The largest int64 has 19 digits. Checking the length first avoids building a huge string
        // for a large exponent, and 19 digits always fit the unsigned value parsed below.
        if (static_cast<std::int64_t>(digits.size()) + shift > 19) return std::nullopt;
        whole = digits + std::string(static_cast<size_t>(shift), '0');
    } else {
        // Keeps the digits down to one tick: 1.23456 has shift -1 and keep 5, so "12345" followed
        // by 6 rounds to 12346 ticks. 0.00005 has keep 0 and rounds up to one tick.
        const std::int64_t keep = static_cast<std::int64_t>(digits.size()) + shift;
        if (keep <= 0) {
            whole.assign(1, '0'); // not = "0": GCC 12 warns falsely at -O2
            roundUp = keep == 0 && digits[0] >= '5';
        } else {
            whole = digits.substr(0, static_cast<size_t>(keep));
            roundUp = digits[static_cast<size_t>(keep)] >= '5';
        }
        if (whole.size() > 19) return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(whole.data(), whole.data() + whole.size(), value);
    if (ec != std::errc()) return std::nullopt;
    if (roundUp) ++value;
    // Checked after rounding, so a carry past the limit is refused too and the cast to the signed
    // type keeps the value.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    const auto ticks = static_cast<std::int64_t>(value);
    return Money::FromTicks(d.Negative ? -ticks : ticks);
}

} // namespace

// nullopt means malformed text only; a number too large for a double comes back as infinity.
std::optional<double> NumberParser::TryParseDouble(const QString &text, const QLocale &locale,
                                                   const Options &options)
{
    const auto d = ParseDecimal(text, locale, options);
    if (!d) return std::nullopt;
    return ToDouble(*d);
}

// Here nullopt covers both malformed text and an amount out of range.
std::optional<Money> NumberParser::TryParseMoney(const QString &text, const QLocale &locale,
                                                 const Options &options)
{
    const auto d = ParseDecimal(text, locale, options);
    if (!d) return std::nullopt;
    return ToMoney(*d);
}

double NumberParser::ParseDouble(const QString &text, const QLocale &locale)
{
    const auto value = TryParseDouble(text, locale);
    if (!value)
        throw FormatException(QStringLiteral("The input string '%1' was not in a correct format.").arg(text));
    return *value;
}

Money NumberParser::ParseMoney(const QString &text, const QLocale &locale)
{
    // Runs the two steps itself instead of calling TryParseMoney, to tell a format error from an
    // overflow.
    const auto d = ParseDecimal(text, locale);
    if (!d)
        throw FormatException(QStringLiteral("The input string '%1' was not in a correct format.").arg(text));
    const auto money = ToMoney(*d);
    if (!money)
        throw OverflowException(QStringLiteral("Value was either too large or too small for an amount."));
    return *money;
}

std::optional<double> NumberParser::TryParseInvariantDouble(const QString &text)
{
    return TryParseDouble(text, QLocale::c());
}

// The C locale uses a dot as decimal mark whatever the user's culture, which fits the text of
// Money::ToInvariantString.
std::optional<Money> NumberParser::TryParseInvariantMoney(const QString &text)
{
    return TryParseMoney(text, QLocale::c());
}
