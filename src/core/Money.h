#pragma once

#include <QLocale>
#include <QMetaType>
#include <QString>

#include <compare>
#include <cstdint>
#include <limits>

// An exact amount: a signed count of ten-thousandths. Sums, balances and comparisons run on
// this type, never on double. Arithmetic is checked and throws OverflowException.
class Money
{
public:
    static constexpr std::int64_t TicksPerUnit = 10000;

    constexpr Money() = default;

    static constexpr Money FromTicks(std::int64_t ticks) { return Money(ticks); }
    static constexpr Money FromUnits(std::int64_t units) { return Money(units * TicksPerUnit); }
    static constexpr Money FromCents(std::int64_t cents) { return Money(cents * (TicksPerUnit / 100)); }
    // Database boundary: llround(value * 10000). OverflowException for NaN or out of range.
    static Money FromDouble(double value);
    static constexpr Money MinValue() { return Money(std::numeric_limits<std::int64_t>::min()); }
    static constexpr Money MaxValue() { return Money(std::numeric_limits<std::int64_t>::max()); }

    constexpr std::int64_t Ticks() const { return _ticks; }
    // Database boundary: ticks / 10000.0.
    double ToDouble() const { return static_cast<double>(_ticks) / TicksPerUnit; }

    constexpr bool IsZero() const { return _ticks == 0; }
    constexpr bool IsNegative() const { return _ticks < 0; }

    // Rounded half away from zero to whole cents.
    Money RoundToCents() const;
    // True when the value has no part below one cent.
    constexpr bool HasWholeCents() const { return _ticks % (TicksPerUnit / 100) == 0; }

    Money operator+(Money other) const;
    Money operator-(Money other) const;
    Money operator-() const;
    Money &operator+=(Money other);
    Money &operator-=(Money other);
    // Multiplies by a whole number (for averages use Divide).
    Money operator*(std::int64_t factor) const;
    // Divides, rounding half away from zero to ten-thousandths. Throws on division by zero.
    Money Divide(std::int64_t divisor) const;
    Money Abs() const;

    constexpr auto operator<=>(const Money &) const = default;

    // "N2" in the given culture (default: the current one).
    QString ToString(const QLocale &locale = QLocale()) const;
    // Plain invariant form with the decimals the value needs (at least none): "-1234.5".
    QString ToInvariantString() const;

private:
    constexpr explicit Money(std::int64_t ticks) : _ticks(ticks) {}
    std::int64_t _ticks = 0;
};

Q_DECLARE_METATYPE(Money)
