#pragma once

#include <QLocale>
#include <QString>

#include <optional>

#include "core/Money.h"
#include "core/NumberParser.h"

// How every amount box reads what a user typed. Stricter than NumberParser on purpose: a typo
// must never turn into another amount without a word.
// - A group separator counts only where it groups three digits ("1.234,50", "1,234.50").
// - A text whose only separator is the other culture's decimal mark followed by one or two
//   digits is read as a decimal ("85.40" is 85,40 in German, "12,50" is 12.50 in English).
// - The culture's currency symbol may stand before or after the number.
// - Anything else ambiguous or malformed ("12,3,4", "1.234" in French, an exponent) is refused.
class AmountParser
{
public:
    static std::optional<NumberParser::Decimal> ParseDecimal(const QString &text,
                                                             const QLocale &locale = QLocale());
    // Rounded half away from zero to Money's ten-thousandths; nullopt when unreadable.
    static std::optional<Money> TryParse(const QString &text, const QLocale &locale = QLocale());
    // Readable, at most two decimals and at most 99,999,999.99 either way.
    static bool IsValidAmount(const QString &text, const QLocale &locale = QLocale());
    // Blank, a lone sign, a valid amount, or a text that becomes one with up to three more
    // digits ("85." on the way to "85.40").
    static bool IsAmountOnItsWay(const QString &text, const QLocale &locale = QLocale());
    // What the typing filter refuses: a text that reads as an amount (now or with more digits)
    // but only beyond the limit or with more than two decimals. Unreadable text is let through,
    // for the box to show as an error: dropping the key would silently make another amount.
    static bool IsRefusedWhileTyping(const QString &text, const QLocale &locale = QLocale());
};
