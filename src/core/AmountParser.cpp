/*
 * Turns typed text into an exact decimal or a money value, and judges whether unfinished typing
 * can still become a valid amount. ParseDecimal strips the currency symbol and sign, lets Split
 * decide what each separator means, and hands NumberParser a rewritten text in the C locale's
 * form, so the locale's ambiguities are settled here. TryParse and IsValidAmount build on that
 * result. The two typing checks try the text again with zeros appended, and keep no state between
 * keystrokes.
 */
#include "core/AmountParser.h"

#include <QStringList>

#include <algorithm>

namespace {

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsBlankLike(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F);
}

// One character can be two of these: in German the point is both Group and OtherDecimal. Split
// therefore keeps a list per separator and decides once it has seen the whole text.
enum class Separator { Decimal, Group, OtherDecimal };

struct Marks
{
    QChar decimal;
    QChar group;
    QChar otherDecimal;
};

Marks MarksOf(const QLocale &locale)
{
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    Marks marks;
    marks.decimal = decimal.isEmpty() ? QLatin1Char('.') : decimal.at(0);
    marks.group = group.isEmpty() ? QChar() : group.at(0);
    marks.otherDecimal = marks.decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    return marks;
}

// The separator kinds `c` can be; empty when it is none.
QList<Separator> KindsOf(QChar c, const Marks &marks)
{
    QList<Separator> kinds;
    if (c == marks.decimal) kinds << Separator::Decimal;
    // Users cannot type the culture's exact no-break space.
    if (c == marks.group || (IsBlankLike(marks.group) && IsBlankLike(c))) kinds << Separator::Group;
    if (c == marks.otherDecimal) kinds << Separator::OtherDecimal;
    return kinds;
}

// "1", "12", "123" then groups of exactly three digits; no leading zero in a grouped number.
bool IsGrouped(const QStringList &runs)
{
    if (runs.isEmpty() || runs.first().isEmpty() || runs.first().size() > 3) return false;
    if (runs.size() > 1 && runs.first().startsWith(QLatin1Char('0'))) return false;
    for (qsizetype i = 1; i < runs.size(); ++i)
        if (runs.at(i).size() != 3) return false;
    return true;
}

// Tries the start before the end and removes one symbol. ParseDecimal calls it before and after
// taking off the sign, which covers both "$-5" and "-$5".
QString StripCurrencySymbol(QString text, const QLocale &locale)
{
    const QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    if (symbol.isEmpty()) return text;
    if (text.startsWith(symbol))
        text.remove(0, symbol.size());
    else if (text.endsWith(symbol))
        text.chop(symbol.size());
    return text.trimmed();
}

// The integer and fraction digits of `body`, or false when it is not an amount.
bool Split(const QString &body, const Marks &marks, QString &integer, QString &fraction)
{
    // There is one run more than there are separators: separator i stands between runs i and i +
    // 1. "1.234,50" in German gives the runs 1, 234 and 50. Adjacent separators leave an empty
    // run, which the grouping test refuses.
    QStringList runs{QString()};
    QList<QList<Separator>> separators;
    for (QChar c : body) {
        if (IsAsciiDigit(c)) {
            runs.last().append(c);
            continue;
        }
        const QList<Separator> kinds = KindsOf(c, marks);
        if (kinds.isEmpty()) return false;
        separators << kinds;
        runs << QString();
    }

    qsizetype decimalAt = -1;
    for (qsizetype i = 0; i < separators.size(); ++i) {
        if (!separators.at(i).contains(Separator::Decimal)) continue;
        if (decimalAt >= 0) return false;
        decimalAt = i;
    }
    if (decimalAt >= 0) {
        if (decimalAt != separators.size() - 1) return false; // separators in the fraction
        const QStringList integerRuns = runs.mid(0, decimalAt + 1);
        fraction = runs.last();
        if (integerRuns.size() == 1) {
            integer = integerRuns.first();
        } else {
            for (qsizetype i = 0; i < decimalAt; ++i)
                if (!separators.at(i).contains(Separator::Group)) return false;
            if (!IsGrouped(integerRuns)) return false;
            integer = integerRuns.join(QString());
        }
        // One side may be empty, so ".5" and "5." both pass in English, but a lone mark does not.
        return !(integer.isEmpty() && fraction.isEmpty());
    }

    if (separators.isEmpty()) {
        integer = runs.first();
        return !integer.isEmpty();
    }
    const bool allGroups = std::all_of(separators.begin(), separators.end(), [](const QList<Separator> &k) {
        return k.contains(Separator::Group);
    });
    // Grouping must be tried before the other decimal mark. In German "1.234" is thus 1234, while
    // "85.40" fails the three-digit test and goes on to be read as 85,40.
    if (allGroups && IsGrouped(runs)) {
        integer = runs.join(QString());
        return true;
    }
    // The other culture's decimal mark: one of them, then one or two digits.
    if (separators.size() == 1 && separators.first().contains(Separator::OtherDecimal) &&
        !runs.first().isEmpty() && (runs.last().size() == 1 || runs.last().size() == 2)) {
        integer = runs.first();
        fraction = runs.last();
        return true;
    }
    return false;
}

} // namespace

std::optional<NumberParser::Decimal> AmountParser::ParseDecimal(const QString &text, const QLocale &locale)
{
    QString body = StripCurrencySymbol(text.trimmed(), locale);
    bool negative = false;
    // The plain hyphen is accepted besides the locale's own sign, because some locales write a
    // different minus character.
    if (body.startsWith(QLatin1Char('-')) || body.startsWith(locale.negativeSign())) {
        negative = true;
        body = body.mid(1).trimmed();
    } else if (body.startsWith(QLatin1Char('+')) || body.startsWith(locale.positiveSign())) {
        body = body.mid(1).trimmed();
    }
    body = StripCurrencySymbol(body, locale);
    if (body.isEmpty()) return std::nullopt;

    QString integer;
    QString fraction;
    if (!Split(body, MarksOf(locale), integer, fraction)) return std::nullopt;
    // An empty side is filled with a zero, so ",5" in German becomes "0.5". Only digits, one point
    // and a leading minus can remain, which is why thousands and exponents are switched off.
    const QString plain = (negative ? QStringLiteral("-") : QString()) +
                          (integer.isEmpty() ? QStringLiteral("0") : integer) + QLatin1Char('.') +
                          (fraction.isEmpty() ? QStringLiteral("0") : fraction);
    NumberParser::Options options;
    options.AllowThousands = false;
    options.AllowExponent = false;
    return NumberParser::ParseDecimal(plain, QLocale::c(), options);
}

std::optional<Money> AmountParser::TryParse(const QString &text, const QLocale &locale)
{
    const auto decimal = ParseDecimal(text, locale);
    if (!decimal) return std::nullopt;
    // Built from the parsed digits instead of the typed text, so the locale plays no further part.
    // Digits of 125 with an exponent of -1 give "125e-1", so this call depends on TryParseMoney
    // accepting an exponent by default.
    const QString plain = (decimal->Negative ? QStringLiteral("-") : QString()) +
                          (decimal->IsZero() ? QStringLiteral("0") : decimal->Digits) + QStringLiteral("e") +
                          QString::number(decimal->Exponent);
    return NumberParser::TryParseMoney(plain, QLocale::c());
}

bool AmountParser::IsValidAmount(const QString &text, const QLocale &locale)
{
    const auto decimal = ParseDecimal(text, locale);
    // The scale is checked before the conversion to Money, because rounding would hide surplus
    // decimals: 1.00001 would become 1.0000.
    if (!decimal || decimal->Scale() > 2) return false;
    const auto money = TryParse(text, locale);
    const Money limit = Money::FromCents(9999999999LL);
    return money && *money <= limit && *money >= -limit;
}

bool AmountParser::IsRefusedWhileTyping(const QString &text, const QLocale &locale)
{
    if (IsAmountOnItsWay(text, locale)) return false;
    const QString trimmed = text.trimmed();
    // In English "99,999,999," is unreadable as it stands, but with "000" it reads as an amount
    // beyond the limit, so it is refused. "12,3,4" stays unreadable with each suffix and is let
    // through.
    for (const char *more : {"", "0", "00", "000"})
        if (ParseDecimal(trimmed + QLatin1String(more), locale)) return true;
    return false;
}

bool AmountParser::IsAmountOnItsWay(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("-") || trimmed == QLatin1String("+") ||
        trimmed == locale.negativeSign() || trimmed == locale.positiveSign())
        return true;
    // Zeros stand for the digits still to come, since they give the smallest amount of that
    // length. Three are enough to complete a group: "1,234," in English becomes 1,234,000.
    for (const char *more : {"", "0", "00", "000"})
        if (IsValidAmount(trimmed + QLatin1String(more), locale)) return true;
    return false;
}
