/*
 * Checks the static helpers of General for numbers, money, texts, database values and dates, and
 * its two provider hooks. The larger tests walk a table of inputs and print the failing input, so
 * a new edge case is one more row. Some helpers follow the current culture and others ignore it,
 * and ScopedCulture blocks show which is which; outside such a block the expected values use a
 * decimal point and comma groups. The providers are global, so the test that sets them also has to
 * remove them.
 */
#include "core/General.h"

#include <QDate>
#include <QIcon>
#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CoreTestSupport.h"
#include "core/LocalizedException.h"
#include "core/PlatformExceptions.h"

// This form checks the shape only: an optional sign, then ASCII digits, no spaces. "99999999999"
// with 11 characters passes although it does not fit 32 bits, while 12 digits are too long. The
// longest 32-bit text, "-2147483648", also has 11 characters.
TEST(GeneralIsValidInt, AcceptsOnlyShortSignedDigitTexts)
{
    struct Case
    {
        QString text;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"-0", true},
        {"+7", true},
        {"-2147483648", true},
        {"99999999999", true},
        {"+", false},
        {"-", false},
        {"", false},
        {"1 ", false},
        {"1-2", false},
        {"\xEF\xBC\x91", false},
        {"123456789012", false},
        {" 1", false},
        {"1+", false},
        {QString(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(General::IsValidInt(c.text), c.valid) << c.text.toStdString();
}

// With limits the value counts too. Both ends are inclusive, as INT_MIN and INT_MAX show at their
// own limits, and 0 and 11 fall just outside 1 to 10.
TEST(GeneralIsValidInt, RangeFormRejectsOutOfRangeTextsInsteadOfOverflowing)
{
    struct Case
    {
        QString text;
        int min, max;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"5", 1, 10, true},
        {"0", 1, 10, false},
        {"11", 1, 10, false},
        {"-2147483648", INT_MIN, INT_MAX, true},
        {"2147483647", 0, INT_MAX, true},
        // Beyond 32 bits: the text has the right shape but is simply not valid.
        {"99999999999", INT_MIN, INT_MAX, false},
        {"-2147483649", INT_MIN, INT_MAX, false},
        {"2147483648", INT_MIN, INT_MAX, false},
        {"x", INT_MIN, INT_MAX, false},
    };
    for (const Case &c : cases) {
        // Starts as false so that it has a defined value if the call throws and the assignment
        // never happens.
        bool result = false;
        EXPECT_NO_THROW(result = General::IsValidInt(c.text, c.min, c.max)) << c.text.toStdString();
        EXPECT_EQ(result, c.valid) << c.text.toStdString();
    }
}

TEST(GeneralCheckMoneyString, ReportsTheLastFailingCheck)
{
    struct Case
    {
        QString text;
        bool limited, positiveOnly;
        const char *message; // nullptr: accepted
    };
    const char *invalid = "The amount contains invalid characters!";
    const char *maximum = "Maximum amount is '99,999,999.99'";
    const char *positive = "Amount must be greater than 0!";
    const char *decimals = "A maximum of 2 decimal places is allowed";
    // When several checks fail, the last one gives the message, in the order maximum, sign,
    // decimals. "-1000000000.123" breaks all three and reports the decimals; without the fraction
    // it reports the sign. Zero is not positive, and "1.2e1" is read as 12.
    const std::vector<Case> cases = {
        {"1.005", true, true, decimals},
        {"-1000000000.123", true, true, decimals}, // decimals win over the maximum and the sign
        {"-1000000000", true, true, positive},     // positive wins over the maximum
        {"abc", true, true, invalid},
        {QString(), true, true, invalid},
        {"100000000", true, true, maximum},
        {"99999999.99", true, true, nullptr},
        {"99999999.991", true, false, decimals},
        {"-99999999.99", true, false, nullptr},
        {"100000000", false, false, nullptr},
        {"0", true, true, positive},
        {"-0", true, true, positive},
        {"0", true, false, nullptr},
        {"1,234.5", true, true, nullptr},
        {"  12.30  ", true, true, nullptr},
        {"1.2e1", true, true, nullptr},
        {"1.10", true, true, nullptr},
        {"1.100", true, true, nullptr}, // trailing zeros are not decimals that matter
    };
    for (const Case &c : cases) {
        // Each row goes through both functions, so the throwing and the bool form cannot drift
        // apart.
        if (!c.message) {
            EXPECT_NO_THROW(General::CheckMoneyString(c.text, c.limited, c.positiveOnly))
                << c.text.toStdString();
            EXPECT_TRUE(General::IsMoneyStringOK(c.text, c.limited, c.positiveOnly)) << c.text.toStdString();
            continue;
        }
        try {
            General::CheckMoneyString(c.text, c.limited, c.positiveOnly);
            // Reached only if nothing was thrown; without it a wrongly accepted amount would go
            // unnoticed here.
            ADD_FAILURE() << "accepted " << c.text.toStdString();
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), c.message) << c.text.toStdString();
        }
        EXPECT_FALSE(General::IsMoneyStringOK(c.text, c.limited, c.positiveOnly)) << c.text.toStdString();
    }
}

TEST(GeneralCheckMoneyString, ReadsTheCurrentCulture)
{
    // In German the comma is the decimal sign and the point groups digits. "1,234" therefore has
    // three decimals and is refused, though it would be 1234 in English.
    ScopedCulture culture("de_DE");
    EXPECT_TRUE(General::IsMoneyStringOK(QStringLiteral("1.234,56"), true, true));
    EXPECT_FALSE(General::IsMoneyStringOK(QStringLiteral("1,234"), true, true));
    EXPECT_EQ(General::StringToMoney(QStringLiteral(" 1.234,56 ")), Money::FromCents(123456));
    EXPECT_DOUBLE_EQ(General::StringToMoneyDouble(QStringLiteral("-0,5")), -0.5);
    // Unreadable text throws and does not come back as 0, which would look like a real amount.
    EXPECT_THROW(General::StringToMoneyDouble(QStringLiteral("x")), FormatException);
}

TEST(GeneralToMoneyString, UsesTheInvariantPatternAndOptionalPointComma)
{
    EXPECT_EQ(General::ToMoneyString(-0.5, true), QStringLiteral("-0.50"));
    // The last flag swaps only the decimal point for a comma and leaves the group commas:
    // 1234567.891 is rounded to 1,234,567.89 and becomes "1,234,567,89".
    EXPECT_EQ(General::ToMoneyString(1234567.891, true, true), QStringLiteral("1,234,567,89"));
    EXPECT_EQ(General::ToMoneyString(1234.5, true), QStringLiteral("1,234.50"));
    EXPECT_EQ(General::ToMoneyString(1234.5, false), QStringLiteral("1234.50"));
    EXPECT_EQ(General::ToMoneyString(1234.5, false, true), QStringLiteral("1234,50"));
    // One unit is 10,000 ticks, so this is -1234.5678, rounded to two decimals.
    EXPECT_EQ(General::ToMoneyString(Money::FromTicks(-12345678), true), QStringLiteral("-1,234.57"));
    ScopedCulture culture("de_DE"); // never the current culture
    EXPECT_EQ(General::ToMoneyString(Money::FromCents(123456), true), QStringLiteral("1,234.56"));
    // FormatMoney is the counterpart that does follow the culture, so the same amount comes out
    // differently.
    EXPECT_EQ(General::FormatMoney(Money::FromCents(123456)), QStringLiteral("1.234,56"));
}

TEST(GeneralParseDbBool, ReadsTextsNumbersAndTheGermanJ)
{
    struct Case
    {
        QVariant value;
        bool expected;
    };
    // Texts are trimmed and compared without regard to case. A whole number is true unless it is
    // 0, so "-1" and "2" are true, while "1.5" is not a whole number and gives false. Only the
    // single letter j counts, not "ja". Null, empty and unknown values give false and do not
    // throw.
    const std::vector<Case> cases = {
        {QStringLiteral(" TRUE "), true},
        {QStringLiteral("false"), false},
        {QStringLiteral("2"), true},
        {QStringLiteral("0"), false},
        {QStringLiteral("j"), true},
        {QStringLiteral("J"), true},
        {QStringLiteral("ja"), false},
        {QStringLiteral("n"), false},
        {QStringLiteral(""), false},
        {QVariant(), false},
        {QVariant(QMetaType::fromType<QString>()), false},
        {1, true},
        {0, false},
        {true, true},
        {QStringLiteral(" 1 "), true},
        {QStringLiteral("-1"), true},
        {QStringLiteral("1.5"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(General::ParseDbBool(c.value), c.expected) << c.value.toString().toStdString();
}

TEST(GeneralStrings, StringFoundReplaceFirstAndIsStringInList)
{
    // Null and empty differ here: an empty search text is found in anything, but a null one only
    // matches a null text.
    EXPECT_TRUE(General::StringFound(QStringLiteral("anything"), QStringLiteral(""), false, false));
    EXPECT_TRUE(General::StringFound(QString(), QString(), false, false));
    EXPECT_FALSE(General::StringFound(QStringLiteral("a"), QString(), false, false));
    EXPECT_FALSE(General::StringFound(QString(), QStringLiteral("a"), false, false));
    // The third argument asks for the whole text to match, with outer spaces ignored; the fourth
    // ignores case. That is why "rent" is not found in "rent payment" in this mode.
    EXPECT_TRUE(General::StringFound(QStringLiteral("rent"), QStringLiteral(" Rent "), true, true));
    EXPECT_FALSE(General::StringFound(QStringLiteral("rent"), QStringLiteral(" Rent "), true, false));
    EXPECT_FALSE(General::StringFound(QStringLiteral("rent payment"), QStringLiteral("rent"), true, true));
    EXPECT_TRUE(General::StringFound(QStringLiteral("Monthly RENT"), QStringLiteral("rent"), false, true));
    EXPECT_FALSE(General::StringFound(QStringLiteral("Monthly RENT"), QStringLiteral("rent"), false, false));

    // Only the first hit changes, and a text without a hit comes back as it was.
    EXPECT_EQ(General::ReplaceFirst(QStringLiteral("a-b-c"), QStringLiteral("-"), QStringLiteral("+")),
              QStringLiteral("a+b-c"));
    EXPECT_EQ(General::ReplaceFirst(QStringLiteral("abc"), QStringLiteral("x"), QStringLiteral("+")),
              QStringLiteral("abc"));

    // Both sides are trimmed and compared without case, but as whole entries, so "Foo" does not
    // match "food". A missing text or a missing list gives false.
    EXPECT_TRUE(General::IsStringInList(QStringLiteral(" Food "), QStringList{"rent", "food  "}));
    EXPECT_FALSE(General::IsStringInList(QStringLiteral("Foo"), QStringList{"food"}));
    EXPECT_FALSE(General::IsStringInList(std::nullopt, QStringList{"food"}));
    EXPECT_FALSE(General::IsStringInList(QStringLiteral("food"), std::nullopt));
}

TEST(GeneralCheckString, RejectsTheFirstCharacterNotAllowed)
{
    struct Case
    {
        QString text;
        bool freeText;
        QString offending; // empty: accepted
    };
    // Without free text, letters of any script shown here, digits, the underscore and § pass, but
    // a space or a point does not. Free text also allows punctuation, tab and line breaks, yet
    // still refuses other control characters. The emoji takes two UTF-16 units and must be
    // reported whole, not as half a pair.
    const std::vector<Case> cases = {
        {"Groceries_2024", false, ""},
        {"Miete§ß", false, ""},
        {"Épargne", false, ""},
        {"Car Loan", false, " "},
        {"a.b", false, "."},
        {"a#b", false, "#"},
        {"😀", false, "😀"},
        {"Line\tone\r\ntwo", true, ""},
        {"Any #!.,; text", true, ""},
        {"bad\x01", true, "\x01"},
        {QString("x") + QChar(0x85), true, QString(QChar(0x85))},
        {QString(), false, ""},
    };
    for (const Case &c : cases) {
        if (c.offending.isEmpty()) {
            EXPECT_NO_THROW(General::CheckString(c.text, c.freeText, QStringLiteral("Name")))
                << c.text.toStdString();
            continue;
        }
        try {
            // The rejected rows pass a null field name, which the message has to replace with
            // "Unknown".
            General::CheckString(c.text, c.freeText, QString());
            ADD_FAILURE() << "accepted " << c.text.toStdString();
        } catch (const LocalizedException &e) {
            // The key and the order of the parameters are pinned, because a translated message
            // fills its places from them: first the character, then the field.
            EXPECT_EQ(e.LocalizedMessageKey(), QStringLiteral("AccountInvalidCharacterError"));
            EXPECT_EQ(e.MessageParameters(), (QVariantList{c.offending, QStringLiteral("Unknown")}));
        }
    }
}

TEST(GeneralNumbers, CalcPercentAndGetMax)
{
    // A base of 0 has no percentage, so the result is NaN and not infinity. Results have one
    // decimal. 1000 is still returned, but 2000 becomes NaN; the cut is on the upper side only, as
    // -2000 is kept.
    EXPECT_TRUE(std::isnan(General::CalcPercent(5, 0)));
    EXPECT_DOUBLE_EQ(General::CalcPercent(1, 3), 33.3);
    EXPECT_TRUE(std::isnan(General::CalcPercent(20, 1)));
    EXPECT_DOUBLE_EQ(General::CalcPercent(-20, 1), -2000);
    EXPECT_DOUBLE_EQ(General::CalcPercent(10, 1), 1000);
    EXPECT_TRUE(std::isnan(General::CalcPercent(std::nan(""), 1)));
    EXPECT_DOUBLE_EQ(General::CalcPercent(1, 16), 6.2); // 6.25 ties to even

    // The largest value appears twice and a negative one is included. An empty list gives the
    // smallest Money, not zero, so callers have to expect it.
    const std::vector<Money> values = {Money::FromCents(5), Money::FromCents(-7), Money::FromCents(12),
                                       Money::FromCents(12)};
    EXPECT_EQ(General::GetMax(values), Money::FromCents(12));
    EXPECT_EQ(General::GetMax({}), Money::MinValue());
}

TEST(GeneralDates, ShortPatternsHaveFourDigitYears)
{
    struct Case
    {
        const char *culture;
        const char *pattern;
        const char *sample;
        const char *withDay; // French puts no comma after the day's name
    };
    // System short formats often have two-digit years, which are ambiguous. The order, separators
    // and padding must still be those of each culture: no leading zeros in the first row, two
    // digits in the others.
    for (const Case &c : {Case{"en_US", "M/d/yyyy", "3/7/2024", "ddd, M/d/yyyy"},
                          Case{"de_DE", "dd.MM.yyyy", "07.03.2024", "ddd, dd.MM.yyyy"},
                          Case{"fr_FR", "dd/MM/yyyy", "07/03/2024", "ddd dd/MM/yyyy"}}) {
        ScopedCulture culture(c.culture);
        EXPECT_EQ(General::GetLocalizedShortDateFormat(), QString::fromLatin1(c.pattern)) << c.culture;
        EXPECT_EQ(General::GetLocalizedDateFormat(), QString::fromLatin1(c.withDay));
        // Formats a real date as well, since a pattern can look right and still be read
        // differently by QLocale.
        EXPECT_EQ(QLocale().toString(QDate(2024, 3, 7), General::GetLocalizedShortDateFormat()),
                  QString::fromLatin1(c.sample));
    }
}

TEST(GeneralDates, ToDateTimeReadsByPositionAndRejectsImpossibleDates)
{
    // The day, month and year are taken from fixed places, so the separator may be a point, slash
    // or hyphen. The time is midnight.
    EXPECT_EQ(General::ToDateTime(QStringLiteral("31.12.2024")), QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
    EXPECT_EQ(General::ToDateTime(QStringLiteral("31/12/2024")), QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
    EXPECT_EQ(General::ToDateTime(QStringLiteral("29-02-2024")).date(), QDate(2024, 2, 29));
    // The exception tells the cause: a date that does not exist is out of range, letters are a
    // format error, and a year too big for an int overflows. "1.1." is too short to have a year at
    // its place and also counts as out of range.
    EXPECT_THROW(General::ToDateTime(QStringLiteral("29.02.2023")), ArgumentOutOfRangeException);
    EXPECT_THROW(General::ToDateTime(QStringLiteral("01.13.2024")), ArgumentOutOfRangeException);
    EXPECT_THROW(General::ToDateTime(QStringLiteral("01.01.0")), ArgumentOutOfRangeException);
    EXPECT_THROW(General::ToDateTime(QStringLiteral("aa.01.2024")), FormatException);
    EXPECT_THROW(General::ToDateTime(QStringLiteral("01.01.99999999999")), OverflowException);
    EXPECT_THROW(General::ToDateTime(QStringLiteral("1.1.")), ArgumentOutOfRangeException);

    EXPECT_EQ(General::ToDateStringForDB(QDate(2024, 3, 7)), QStringLiteral("2024-03-07"));
    // The year is padded to four digits, which keeps the stored texts in date order when they are
    // sorted as text.
    EXPECT_EQ(General::ToDateStringForDB(QDate(999, 1, 2)), QStringLiteral("0999-01-02"));
    EXPECT_EQ(General::ParseDbDate(QStringLiteral("2024-03-07")), QDate(2024, 3, 7));
    // A time after the date is ignored. Unlike ToDateTime, a bad text gives an invalid QDate and
    // no exception, and the month and day need two digits.
    EXPECT_EQ(General::ParseDbDate(QStringLiteral("2024-03-07 00:00:00")), QDate(2024, 3, 7));
    EXPECT_FALSE(General::ParseDbDate(QStringLiteral("2024-02-30")).isValid());
    EXPECT_FALSE(General::ParseDbDate(QStringLiteral("07.03.2024")).isValid());
    EXPECT_FALSE(General::ParseDbDate(QStringLiteral("2024-3-7")).isValid());
}

TEST(GeneralProviders, IconAndDataAccessComeFromTheRegisteredProviders)
{
    // Holds only while no provider is registered, so a test that sets one has to take it away
    // again.
    EXPECT_EQ(General::GetDbInterface(), nullptr);
    EXPECT_TRUE(General::GetAppIcon().isNull());
    // An exception from the provider must not reach the caller; the result is an empty icon.
    General::SetAppIconProvider([]() -> QIcon { throw std::runtime_error("render failed"); });
    EXPECT_TRUE(General::GetAppIcon().isNull());
    // An invented address, good for comparing only. Nothing here may follow the pointer.
    auto *fake = reinterpret_cast<SQLiteDatabaseInterface *>(0x1000);
    General::SetDbInterfaceProvider([fake] { return fake; });
    EXPECT_EQ(General::GetDbInterface(), fake);
    // Empty functions unregister both providers, so later code in this process meets neither the
    // invented pointer nor the throwing icon provider.
    General::SetDbInterfaceProvider({});
    General::SetAppIconProvider({});
}
