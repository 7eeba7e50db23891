#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

#include "core/Money.h"
#include "core/NumberParser.h"

// Fixed-point display of exact values, rounding half away from zero (the rule of decimal
// amounts). Doubles are first reduced to their shortest round-trip digits.
class NumberFormatter
{
public:
    static NumberParser::Decimal ToDecimal(Money value);
    static NumberParser::Decimal ToDecimal(std::int64_t value);
    static NumberParser::Decimal ToDecimal(std::uint64_t value);
    // nullopt for NaN and infinities.
    static std::optional<NumberParser::Decimal> ToDecimal(double value);

    // `decimals` digits after the mark; groups of three with `groupSeparator` when not empty.
    // A value that rounds to zero has no sign.
    static QString FormatFixed(const NumberParser::Decimal &value, int decimals, const QString &decimalPoint,
                               const QString &groupSeparator, const QString &negativeSign);
    // "N<decimals>" / "F<decimals>" in a culture.
    static QString FormatNumber(const NumberParser::Decimal &value, int decimals, const QLocale &locale);
    static QString FormatFixedPoint(const NumberParser::Decimal &value, int decimals, const QLocale &locale);
    // All digits the value has, no groups (the default text of a value).
    static QString FormatPlain(const NumberParser::Decimal &value, const QLocale &locale);
};
