/*
 * Implements exact amounts as signed 64-bit counts of ten-thousandths, with checked arithmetic,
 * rounding and conversion to text. Operations that could leave the range end in ThrowOverflow
 * instead of wrapping around. The two text conversions share Split, which yields an unsigned
 * magnitude, and add the sign themselves. Amounts are plain values; the only state kept between
 * calls is the per-thread cache of locale marks in ToString.
 */
#include "core/Money.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/PlatformExceptions.h"

namespace {

[[noreturn]] void ThrowOverflow()
{
    throw OverflowException(QStringLiteral("Value was either too large or too small for an amount."));
}

// Digits of |ticks| split into whole units and the four decimals.
void Split(std::int64_t ticks, std::uint64_t &units, std::uint64_t &fraction)
{
    // Negating the smallest int64 directly would overflow. Adding 1 first gives -(ticks + 1) =
    // 2^63 - 1, and the unsigned + 1 then yields 2^63.
    const std::uint64_t magnitude =
        ticks < 0 ? static_cast<std::uint64_t>(-(ticks + 1)) + 1u : static_cast<std::uint64_t>(ticks);
    units = magnitude / Money::TicksPerUnit;
    fraction = magnitude % Money::TicksPerUnit;
}

} // namespace

// Multiplying by 10000 can land slightly off a whole count because of binary fractions; llround
// takes the nearest tick, with halves away from zero. The range test must come first, since
// llround has no defined result for a value that does not fit.
Money Money::FromDouble(double value)
{
    const double scaled = value * TicksPerUnit;
    // 2^63 as a double; anything at or beyond it does not fit.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9223372036854775808.0) ThrowOverflow();
    return Money(std::llround(scaled));
}

Money Money::RoundToCents() const
{
    constexpr std::int64_t step = TicksPerUnit / 100;
    // The remainder has the sign of _ticks, so both directions need a test. 12350 leaves 50 and
    // becomes 12400; -12350 leaves -50 and becomes -12400; 12349 is cut to 12300.
    const std::int64_t rest = _ticks % step;
    if (rest == 0) return *this;
    const std::int64_t truncated = _ticks - rest;
    if (rest >= step / 2) return Money(truncated) + Money(step);
    if (rest <= -step / 2) return Money(truncated) - Money(step);
    return Money(truncated);
}

Money Money::operator+(Money other) const
{
    std::int64_t result;
    if (__builtin_add_overflow(_ticks, other._ticks, &result)) ThrowOverflow();
    return Money(result);
}

Money Money::operator-(Money other) const
{
    std::int64_t result;
    if (__builtin_sub_overflow(_ticks, other._ticks, &result)) ThrowOverflow();
    return Money(result);
}

Money Money::operator-() const
{
    // The smallest int64 has no positive counterpart. Abs and Divide by -1 go through this
    // operator and throw in the same case.
    if (_ticks == std::numeric_limits<std::int64_t>::min()) ThrowOverflow();
    return Money(-_ticks);
}

// The checked sum is complete before the assignment, so on overflow this amount keeps its old
// value.
Money &Money::operator+=(Money other)
{
    *this = *this + other;
    return *this;
}

Money &Money::operator-=(Money other)
{
    *this = *this - other;
    return *this;
}

Money Money::operator*(std::int64_t factor) const
{
    std::int64_t result;
    if (__builtin_mul_overflow(_ticks, factor, &result)) ThrowOverflow();
    return Money(result);
}

Money Money::Divide(std::int64_t divisor) const
{
    if (divisor == 0) throw std::domain_error("Attempted to divide by zero.");
    // Handled apart because the smallest int64 divided by -1 overflows in the built-in division.
    if (divisor == -1) return -*this;
    const std::int64_t quotient = _ticks / divisor;
    const std::int64_t remainder = _ticks % divisor;
    // Round half away from zero: compare twice the remainder with the divisor, in magnitudes.
    const std::uint64_t r =
        remainder < 0 ? static_cast<std::uint64_t>(-remainder) : static_cast<std::uint64_t>(remainder);
    const std::uint64_t d =
        divisor < 0 ? static_cast<std::uint64_t>(-(divisor + 1)) + 1u : static_cast<std::uint64_t>(divisor);
    if (2 * r >= d) {
        // The sign comes from the operands, as the quotient may be 0: -1 tick divided by 2 has
        // quotient 0 and remainder -1, and rounds to -1. Likewise 10 / 4 gives 2 with remainder 2
        // and rounds to 3.
        const bool negative = (_ticks < 0) != (divisor < 0);
        return Money(negative ? quotient - 1 : quotient + 1);
    }
    return Money(quotient);
}

Money Money::Abs() const
{
    return _ticks < 0 ? -*this : *this;
}

QString Money::ToString(const QLocale &locale) const
{
    // Lists format thousands of amounts per load: cents in integers, and the culture's marks
    // looked up once per culture rather than per amount.
    struct Marks
    {
        QLocale Locale;
        QString Group, Decimal, Negative;
    };
    // One entry per thread, so no lock is needed; it is refilled when the locale differs from the
    // last one used.
    thread_local std::optional<Marks> marks;
    if (!marks || !(marks->Locale == locale))
        marks = Marks{locale, locale.groupSeparator(), locale.decimalPoint(), locale.negativeSign()};

    std::uint64_t units, fraction;
    Split(_ticks, units, fraction);
    constexpr std::uint64_t ticksPerCent = TicksPerUnit / 100;
    std::uint64_t cents = fraction / ticksPerCent + (fraction % ticksPerCent >= ticksPerCent / 2 ? 1 : 0);
    // Rounding can carry into the units: 19996 ticks split into 1 and 9996, which rounds to 100
    // cents, shown as 2.00.
    if (cents == 100) {
        ++units;
        cents = 0;
    }
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, units);
    const qsizetype count = ec == std::errc() ? end - digits : 0;
    // Reserves an upper bound: count / 3 can be one separator too many, and the sign may not be
    // written. The final truncate removes the unwritten tail.
    QString result(count + (count / 3) * marks->Group.size() + marks->Negative.size() +
                       marks->Decimal.size() + 2,
                   Qt::Uninitialized);
    QChar *out = result.data();
    const auto put = [&out](const QString &text) {
        for (const QChar c : text)
            *out++ = c;
    };
    // A value that rounds to zero shows no sign.
    if (_ticks < 0 && (units != 0 || cents != 0)) put(marks->Negative);
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0) put(marks->Group);
        *out++ = QLatin1Char(digits[i]);
    }
    put(marks->Decimal);
    *out++ = QLatin1Char(static_cast<char>('0' + cents / 10));
    *out++ = QLatin1Char(static_cast<char>('0' + cents % 10));
    result.truncate(out - result.constData());
    return result;
}

QString Money::ToInvariantString() const
{
    std::uint64_t units, fraction;
    Split(_ticks, units, fraction);
    QString result = QString::number(units);
    if (fraction != 0) {
        // Padding to four digits keeps the place value: 50 ticks give "0050", then "005", hence
        // 0.005. The trimming loop ends because the fraction is not zero.
        QString decimals = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
        result += QLatin1Char('.') + decimals;
    }
    if (_ticks < 0) result.prepend(QLatin1Char('-'));
    return result;
}
