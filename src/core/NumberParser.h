#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

#include "core/Money.h"

// What a number text may contain besides digits and a leading sign.
struct NumberParseOptions
{
    bool AllowThousands = true;
    bool AllowExponent = true;
    bool AllowDecimalPoint = true;
};

// The one number parser of the program. It follows the .NET float rules the amounts rely on:
// leading/trailing white space, a leading sign, the culture's decimal mark, the culture's group
// separator anywhere after the first digit of the integer part, and an exponent. QLocale's
// own parsing rejects misplaced group separators, so nothing else parses user numbers.
// A culture whose group separator is a no-break space (U+00A0 or U+202F) also takes a plain
// blank and either no-break space there.
class NumberParser
{
public:
    using Options = NumberParseOptions;

    // A parsed number, exact: value = (Negative ? -1 : 1) * Digits * 10^Exponent.
    struct Decimal
    {
        bool Negative = false;
        QString Digits; // ASCII digits without leading or trailing zeros; empty for zero
        std::int64_t Exponent = 0;
        bool IsZero() const { return Digits.isEmpty(); }
        // Number of decimals the value needs (0 for whole numbers).
        std::int64_t Scale() const { return Exponent < 0 ? -Exponent : 0; }
    };

    static std::optional<Decimal> ParseDecimal(const QString &text, const QLocale &locale,
                                               const Options &options = Options());
    static std::optional<Decimal> ParseDecimal(const QString &text, const Options &options = Options())
    {
        return ParseDecimal(text, QLocale(), options);
    }

    static std::optional<double> TryParseDouble(const QString &text, const QLocale &locale = QLocale(),
                                                const Options &options = Options());
    // Rounded half away from zero to ten-thousandths; nullopt on bad text or beyond Money's range.
    static std::optional<Money> TryParseMoney(const QString &text, const QLocale &locale = QLocale(),
                                              const Options &options = Options());

    // Throwing forms: FormatException on bad text, OverflowException beyond the range.
    static double ParseDouble(const QString &text, const QLocale &locale = QLocale());
    static Money ParseMoney(const QString &text, const QLocale &locale = QLocale());

    // Culture-invariant forms ('.' decimal mark, ',' groups), for CSV and database texts.
    static std::optional<double> TryParseInvariantDouble(const QString &text);
    static std::optional<Money> TryParseInvariantMoney(const QString &text);

    static bool IsWhite(QChar c);
};
