/*
 * Expands the macros in transaction texts and builds the list from which they are inserted. Date
 * macros are identified by their position in arrAutotext: GetAutoText passes that index to
 * MacroValue, whose switch picks the value, and GetAutoTextItems uses it to find the display name.
 * The array, the name keys and the switch must therefore keep the same order. Pattern macros take
 * a separate path through ResolvePatternMacros, and date expansion leaves them untouched.
 */
#include "core/TextMacros.h"

#include <QLocale>
#include <QRegularExpression>

#include "core/CompositeFormatter.h"
#include "core/General.h"

namespace {

// Integer division groups the months: March gives 2 / 3 + 1 = 1, April 3 / 3 + 1 = 2, December 11
// / 3 + 1 = 4.
int QuarterOf(const QDate &date)
{
    return (date.month() - 1) / 3 + 1;
}

// An invalid date has month 0 forever: without the check the loops would never end.
QDate StepUntilMonthDiffers(const QDate &date, int step)
{
    if (!date.isValid()) return date;
    QDate chosen = date;
    // Stepping by single days carries the year along: 15 January 2024 with step -1 stops at 31
    // December 2023.
    while (chosen.month() == date.month())
        chosen = chosen.addDays(step);
    return chosen;
}

// A step of 30 days cannot jump over a whole quarter, so the result lies in the adjacent one: from
// 15 November 2024, +30 passes 15 December and stops at 14 January 2025.
QDate StepUntilQuarterDiffers(const QDate &date, int step)
{
    if (!date.isValid()) return date;
    QDate chosen = date;
    while (QuarterOf(chosen) == QuarterOf(date))
        chosen = chosen.addDays(step);
    return chosen;
}

QString ShortMonth(const QDate &date)
{
    // The slash is the same in every language.
    return QLocale::c().toString(date, QStringLiteral("MM.yyyy")).replace(QLatin1Char('.'), QLatin1Char('/'));
}

QString LongMonth(const QDate &date)
{
    return QLocale().toString(date, QStringLiteral("MMMM yyyy"));
}

QString Quarter(const QDate &date)
{
    // The format comes from the string table, {0} being the quarter and {1} the year; if it cannot
    // be applied, the built-in one gives for example "Q2 2024".
    const auto text =
        CompositeFormatter::TryFormat(AutoText::GetQuarterFormat(), {QuarterOf(date), date.year()});
    return text ? *text
                : CompositeFormatter::Format(AutoText::QuarterFormatFallback, {QuarterOf(date), date.year()});
}

} // namespace

QList<AutoTextItem> AutoText::GetAutoTextItems(bool patternFirst)
{
    const auto item = [](const QString &key, const QString &macro) {
        return AutoTextItem{General::GetResource(key) + QStringLiteral(" - ") + macro, macro};
    };
    QList<AutoTextItem> dates;
    for (qsizetype i = 0; i < arrAutotext.size(); ++i)
        dates.append(item(DisplayNameKeys[i], arrAutotext[i]));
    const QList<AutoTextItem> patterns = {item(QStringLiteral("AutoTextPattern1"), strPattern1),
                                          item(QStringLiteral("AutoTextPattern2"), strPattern2),
                                          item(QStringLiteral("AutoTextPattern3"), strPattern3)};
    return patternFirst ? patterns + dates : dates + patterns;
}

QString AutoText::GetQuarterFormat()
{
    const QString format = General::GetResource(QuarterFormatKey);
    // Getting the key itself back is taken to mean that the table has no such text.
    return format == QuarterFormatKey ? QuarterFormatFallback : format;
}

QString AutoText::MacroValue(int index, const QDate &date)
{
    switch (index) {
    case 0:
        return ShortMonth(date);
    case 1:
        return ShortMonth(StepUntilMonthDiffers(date, -1));
    case 2:
        return ShortMonth(StepUntilMonthDiffers(date, 1));
    case 3:
        return LongMonth(date);
    case 4:
        return LongMonth(StepUntilMonthDiffers(date, -1));
    case 5:
        return LongMonth(StepUntilMonthDiffers(date, 1));
    case 6:
        return Quarter(date);
    case 7:
        return Quarter(StepUntilQuarterDiffers(date, -30));
    case 8:
        return Quarter(StepUntilQuarterDiffers(date, 30));
    case 9:
        return QString::number(date.year());
    // Index 10, the previous year, lands here, as would any index added to arrAutotext without its
    // own case.
    default:
        return QString::number(date.year() - 1);
    }
}

std::optional<QString> AutoText::GetAutoText(const QString &text, const QDate &date)
{
    if (text.isEmpty()) return std::nullopt;
    // Without a date (an empty date field) nothing is expanded and the text stays as typed.
    if (!date.isValid()) return text;
    QString result = text;
    for (qsizetype i = 0; i < arrAutotext.size(); ++i) {
        // Checking first avoids computing values, some of which step through days, for macros the
        // text does not contain.
        if (text.contains(arrAutotext[i]))
            result.replace(arrAutotext[i], MacroValue(static_cast<int>(i), date));
    }
    // "$$word$$" becomes "word"; pairs touching an underscore are unexpanded macros and stay.
    static const QRegularExpression enclosed(QStringLiteral(R"((?<!_)\$\$(?!_)([^$]+)\$\$)"));
    // This must follow the macro loop: "$$Rent $$_JJJJ_$$$$" has become "$$Rent 2024$$" by now and
    // ends as "Rent 2024", whereas unwrapping first would tear the inner macro apart.
    result.replace(enclosed, QStringLiteral("\\1"));
    return result;
}

QString AutoText::ResolvePatternMacros(const QString &text, const QString &pattern1, const QString &pattern2,
                                       const QString &pattern3)
{
    if (text.isEmpty()) return text;
    QString result = text;
    // The replacements run in sequence, so a later macro contained in pattern1 is filled in as
    // well.
    result.replace(strPattern1, pattern1);
    result.replace(strPattern2, pattern2);
    result.replace(strPattern3, pattern3);
    // An empty pattern at either end would otherwise leave the space beside its macro.
    return result.trimmed();
}
