/*
 * Turns integers, amounts and doubles into exact decimal digits with a power of ten, and writes
 * such decimals as text with a chosen number of places. The ToDecimal overloads produce digit
 * strings that FromDigits brings into one normal form. FormatFixed does all the rounding, padding
 * and grouping on those digits, without floating-point arithmetic. The other three formatters only
 * choose its marks and number of places. No state is shared between calls.
 */
#include "core/NumberFormatter.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// The normal form has no zeros at either end: each trailing zero removed raises the exponent by
// one. 12345000 ticks with exponent -4 become "12345" with exponent -1, which is 1234.5. Zero ends
// up as empty digits with exponent 0 and no sign.
NumberParser::Decimal FromDigits(bool negative, std::string digits, std::int64_t exponent)
{
    NumberParser::Decimal d;
    size_t start = 0;
    while (start < digits.size() && digits[start] == '0')
        ++start;
    digits.erase(0, start);
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    d.Negative = negative && !digits.empty();
    d.Digits = QString::fromStdString(digits);
    d.Exponent = digits.empty() ? 0 : exponent;
    return d;
}

std::string Magnitude(std::int64_t value)
{
    // Adding 1 before the negation keeps the smallest int64 from overflowing; its magnitude, 2^63,
    // fits only the unsigned type.
    const std::uint64_t m =
        value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1u : static_cast<std::uint64_t>(value);
    return std::to_string(m);
}

} // namespace

NumberParser::Decimal NumberFormatter::ToDecimal(Money value)
{
    return FromDigits(value.IsNegative(), Magnitude(value.Ticks()), -4);
}

NumberParser::Decimal NumberFormatter::ToDecimal(std::int64_t value)
{
    return FromDigits(value < 0, Magnitude(value), 0);
}

NumberParser::Decimal NumberFormatter::ToDecimal(std::uint64_t value)
{
    return FromDigits(false, std::to_string(value), 0);
}

std::optional<NumberParser::Decimal> NumberFormatter::ToDecimal(double value)
{
    if (!std::isfinite(value)) return std::nullopt;
    char buffer[64];
    // Without a precision, to_chars gives the shortest digits that read back as the same double.
    // The sign is left out by fabs and passed on through signbit.
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    if (ec != std::errc()) return std::nullopt;
    // d.ddddde±xx
    const std::string text(buffer, end);
    const size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    const std::int64_t exponent = std::stoll(text.substr(e + 1));
    std::int64_t fraction = 0;
    const size_t dot = mantissa.find('.');
    if (dot != std::string::npos) {
        fraction = static_cast<std::int64_t>(mantissa.size() - dot - 1);
        mantissa.erase(dot, 1);
    }
    // Dropping the point shifts the exponent by the digits after it: 0.15 is written as "1.5e-01",
    // so "15" gets the exponent -1 - 1 = -2.
    return FromDigits(std::signbit(value), mantissa, exponent - fraction);
}

QString NumberFormatter::FormatFixed(const NumberParser::Decimal &value, int decimals,
                                     const QString &decimalPoint, const QString &groupSeparator,
                                     const QString &negativeSign)
{
    // A negative number of places counts as 0.
    decimals = std::max(decimals, 0);
    // Digits of value * 10^decimals, rounded half away from zero.
    std::string digits = value.Digits.toStdString();
    const std::int64_t shift = value.Exponent + decimals;
    std::string scaled;
    if (digits.empty()) {
        scaled = "0";
    } else if (shift >= 0) {
        scaled = digits + std::string(static_cast<size_t>(shift), '0');
    } else {
        // A negative shift means digits must go, and the first one dropped decides the rounding.
        // 12.345 to two places is "12345" with shift -1: keep is 4, the next digit is 5, so "1234"
        // becomes "1235".
        const std::int64_t keep = static_cast<std::int64_t>(digits.size()) + shift;
        bool roundUp;
        if (keep <= 0) {
            scaled = "0";
            // With keep at 0 the first digit stands just behind the last place, so 0.5 to no
            // places gives 1. With keep below 0 the value is under a tenth of that place and
            // becomes 0.
            roundUp = keep == 0 && digits[0] >= '5';
        } else {
            scaled = digits.substr(0, static_cast<size_t>(keep));
            roundUp = digits[static_cast<size_t>(keep)] >= '5';
        }
        if (roundUp) {
            // Carries through nines from the right. If all were nines, a 1 is put in front: 9.99
            // to one place goes from "99" to "100", shown as 10.0.
            int i = static_cast<int>(scaled.size()) - 1;
            while (i >= 0 && scaled[static_cast<size_t>(i)] == '9')
                scaled[static_cast<size_t>(i--)] = '0';
            if (i < 0)
                scaled.insert(scaled.begin(), '1');
            else
                ++scaled[static_cast<size_t>(i)];
        }
    }
    // Guarantees at least one integer digit: "5" with two places is padded to "005" and splits
    // into "0" and "05".
    if (static_cast<int>(scaled.size()) <= decimals)
        scaled.insert(0, static_cast<size_t>(decimals) + 1 - scaled.size(), '0');
    const std::string integerPart = scaled.substr(0, scaled.size() - static_cast<size_t>(decimals));
    const std::string fractionPart = scaled.substr(scaled.size() - static_cast<size_t>(decimals));

    QString result;
    const qsizetype n = static_cast<qsizetype>(integerPart.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && !groupSeparator.isEmpty() && (n - i) % 3 == 0) result += groupSeparator;
        result += QLatin1Char(integerPart[static_cast<size_t>(i)]);
    }
    if (decimals > 0) result += decimalPoint + QString::fromStdString(fractionPart);
    // Tested on the rounded digits, so -0.004 to two places shows no sign.
    const bool isZero = scaled.find_first_not_of('0') == std::string::npos;
    if (value.Negative && !isZero) result.prepend(negativeSign);
    return result;
}

QString NumberFormatter::FormatNumber(const NumberParser::Decimal &value, int decimals, const QLocale &locale)
{
    return FormatFixed(value, decimals, locale.decimalPoint(), locale.groupSeparator(),
                       locale.negativeSign());
}

// The empty group separator is what turns grouping off in FormatFixed.
QString NumberFormatter::FormatFixedPoint(const NumberParser::Decimal &value, int decimals,
                                          const QLocale &locale)
{
    return FormatFixed(value, decimals, locale.decimalPoint(), QString(), locale.negativeSign());
}

QString NumberFormatter::FormatPlain(const NumberParser::Decimal &value, const QLocale &locale)
{
    const int decimals = static_cast<int>(value.Scale());
    return FormatFixed(value, decimals, locale.decimalPoint(), QString(), locale.negativeSign());
}
