/*
 * Checks amounts of money held as a 64-bit count of ticks, with 10000 ticks to the unit and 100 to
 * the cent. Two tables drive parameterized tests: one sends text in several cultures through
 * NumberParser and compares the ticks, the other turns ticks into text with two decimals. Plain
 * tests then cover the ends of the range, checked arithmetic and the conversion from and to
 * double. Ties are expected to round away from zero in parsing, formatting and division alike.
 */
#include "core/Money.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "core/General.h"
#include "core/NumberParser.h"
#include "core/PlatformExceptions.h"
#include "support/TestNames.h"

namespace {

// These two blanks look alike in an editor, so they are given by code point. The first is the
// group separator that formatting must produce for fr_FR; the second appears in parsing only.
const QString NNBSP = QString(QChar(0x202F));
const QString NBSP = QString(QChar(0x00A0));

// One row of the parsing table. The expected value is in ticks, so 1234.56 is written as 12345600.
struct ParseCase
{
    const char *culture;
    QString text;
    std::optional<std::int64_t> ticks; // nullopt: rejected
};

class MoneyParsing : public ::testing::TestWithParam<ParseCase>
{
};

} // namespace

TEST_P(MoneyParsing, FollowsTheCultureAndTheGroupSeparatorRules)
{
    const ParseCase &c = GetParam();
    const QLocale locale{QString::fromLatin1(c.culture)};
    const auto money = NumberParser::TryParseMoney(c.text, locale);
    // Each text goes through the money parser and the double parser, and both must accept or
    // refuse the same input. An accepted double is then converted, so 0.00005 has to become 1 tick
    // by either route.
    if (c.ticks) {
        // ASSERT ends the case here on failure, because the next check dereferences the optional.
        ASSERT_TRUE(money.has_value()) << c.culture << " '" << c.text.toStdString() << "'";
        EXPECT_EQ(money->Ticks(), *c.ticks) << c.culture << " '" << c.text.toStdString() << "'";
        const auto d = NumberParser::TryParseDouble(c.text, locale);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(Money::FromDouble(*d).Ticks(), *c.ticks) << c.text.toStdString();
    } else {
        EXPECT_FALSE(money.has_value()) << c.culture << " '" << c.text.toStdString() << "'";
        EXPECT_FALSE(NumberParser::TryParseDouble(c.text, locale).has_value()) << c.text.toStdString();
    }
}

// Group separators are dropped without checking the group sizes: 12.34,5 in de_DE becomes 1234,5,
// which is 12345000 ticks, and 1.5 reads as 15, which is 150000. A separator before the first
// digit is refused, hence .5 fails in de_DE and ,5 in en_US. The exponent is applied before
// rounding: 1.5E-2 is 0.015, so 150 ticks.
INSTANTIATE_TEST_SUITE_P(
    Cultures, MoneyParsing,
    ::testing::Values(
        // de-DE: comma decimal mark, point groups anywhere after a digit.
        ParseCase{"de_DE", "1.234,56", 12345600}, ParseCase{"de_DE", "1234,56", 12345600},
        ParseCase{"de_DE", "12.34,5", 12345000}, ParseCase{"de_DE", "1.5", 150000},
        ParseCase{"de_DE", "-1.234,56", -12345600}, ParseCase{"de_DE", "  +7  ", 70000},
        ParseCase{"de_DE", ",5", 5000}, ParseCase{"de_DE", "1,", 10000}, ParseCase{"de_DE", "1..0", 100000},
        ParseCase{"de_DE", ".5", std::nullopt}, ParseCase{"de_DE", "1,2,3", std::nullopt},
        ParseCase{"de_DE", "1.234.56,7", 123456 * 10000 + 7000},
        // en-US
        ParseCase{"en_US", "1,234.56", 12345600}, ParseCase{"en_US", "1,2,3,4.5", 12345000},
        ParseCase{"en_US", "-0.5", -5000}, ParseCase{"en_US", "1e3", 10000000},
        ParseCase{"en_US", "1.5E-2", 150}, ParseCase{"en_US", "2.5e+1", 250000},
        ParseCase{"en_US", "0.00005", 1}, ParseCase{"en_US", "-0.00005", -1},
        ParseCase{"en_US", "0.00004", 0}, ParseCase{"en_US", "-0.00004", 0},
        // Rounding looks at the fifth decimal only: 5 or more further down is still below half a tick.
        ParseCase{"en_US", "0.000005", 0}, ParseCase{"en_US", "0.0000099", 0}, ParseCase{"en_US", "5e-6", 0},
        ParseCase{"en_US", "-0.000009", 0}, ParseCase{"en_US", "0.000099999", 1},
        ParseCase{"en_US", "1.000059", 10001}, ParseCase{"en_US", "1.000049", 10000},
        ParseCase{"en_US", "1.000051", 10001}, ParseCase{"en_US", ",5", std::nullopt},
        ParseCase{"en_US", "1e", std::nullopt}, ParseCase{"en_US", "- 5", std::nullopt},
        ParseCase{"en_US", "5-", std::nullopt}, ParseCase{"en_US", "", std::nullopt},
        ParseCase{"en_US", "-", std::nullopt}, ParseCase{"en_US", ".", std::nullopt},
        ParseCase{"en_US", "1 234", std::nullopt}, ParseCase{"en_US", "abc", std::nullopt},
        ParseCase{"en_US", "\xEF\xBC\x91", std::nullopt}, // a full-width digit
        // fr-FR: the narrow no-break space groups; a blank or the other no-break space is taken too.
        ParseCase{"fr_FR", "1" + NNBSP + "234,56", 12345600}, ParseCase{"fr_FR", "1 234,56", 12345600},
        ParseCase{"fr_FR", "1" + NBSP + "234,56", 12345600},
        ParseCase{"fr_FR", "-1" + NNBSP + "234,5", -12345000}, ParseCase{"fr_FR", "1.234,56", std::nullopt},
        ParseCase{"fr_FR", " 1,5 ", 15000}),
    [](const ::testing::TestParamInfo<ParseCase> &info) {
        // GoogleTest needs the names to be unique within the suite, so the text is part of the
        // name beside the culture.
        return TestNameFrom({QString::fromLatin1(info.param.culture), info.param.text});
    });

TEST(MoneyParsingLimits, RejectsWhatDoesNotFitAndRoundsHalfAwayFromZero)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    // This text is exactly 9223372036854775807 ticks, the largest 64-bit value. One more in the
    // fourth decimal must be refused and not wrap to a negative amount.
    EXPECT_EQ(NumberParser::TryParseMoney(QStringLiteral("922337203685477.5807"), en)->Ticks(),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(NumberParser::TryParseMoney(QStringLiteral("922337203685477.5808"), en).has_value());
    EXPECT_FALSE(NumberParser::TryParseMoney(QStringLiteral("1e400"), en).has_value());
    // The double parser accepts the text that the money parser has just refused, and reports it as
    // infinity.
    EXPECT_TRUE(std::isinf(*NumberParser::TryParseDouble(QStringLiteral("1e400"), en)));
    // ParseMoney throws where TryParseMoney returns nothing, and it tells the causes apart: a
    // number that is too large is an overflow, text that is no number is a format error.
    EXPECT_THROW(NumberParser::ParseMoney(QStringLiteral("1e30"), en), OverflowException);
    EXPECT_THROW(NumberParser::ParseMoney(QStringLiteral("x"), en), FormatException);
    // 0.12345 is 1234.5 ticks, a tie, so it becomes 1235, and its negative becomes -1235.
    EXPECT_EQ(NumberParser::TryParseMoney(QStringLiteral("0.12345"), en)->Ticks(), 1235);
    EXPECT_EQ(NumberParser::TryParseMoney(QStringLiteral("-0.12345"), en)->Ticks(), -1235);
    // The exponent itself does not fit in 32 bits, yet the text is a valid number far below one
    // tick and must give zero, not a failure.
    EXPECT_EQ(NumberParser::TryParseMoney(QStringLiteral("1e-999999999999"), en)->Ticks(), 0);
}

namespace {

// One row of the formatting table: ticks go in, and the expected text carries the separators of
// the culture.
struct FormatCase
{
    const char *culture;
    std::int64_t ticks;
    QString expected;
};

class MoneyFormatting : public ::testing::TestWithParam<FormatCase>
{
};

} // namespace

TEST_P(MoneyFormatting, ShowsN2RoundedHalfAwayFromZero)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(Money::FromTicks(c.ticks).ToString(QLocale(QString::fromLatin1(c.culture))), c.expected);
}

// 50 ticks are half a cent and show as 0.01, while 49 show as 0.00. With -49 the minus sign must
// go too, since only zero is left. 99999950 ticks are 9999.995, so the carry runs through all the
// nines and opens a new group: 10,000.00. The last two rows format both ends of the 64-bit range.
INSTANTIATE_TEST_SUITE_P(
    Cultures, MoneyFormatting,
    ::testing::Values(FormatCase{"de_DE", 12345600, "1.234,56"}, FormatCase{"en_US", 12345600, "1,234.56"},
                      FormatCase{"fr_FR", 12345600, "1" + NNBSP + "234,56"},
                      FormatCase{"en_US", -12345600, "-1,234.56"}, FormatCase{"de_DE", -5000, "-0,50"},
                      // Ties go away from zero, on both sides.
                      FormatCase{"en_US", 50, "0.01"}, FormatCase{"en_US", -50, "-0.01"},
                      FormatCase{"en_US", 49, "0.00"}, FormatCase{"en_US", -49, "0.00"},
                      FormatCase{"en_US", 10050, "1.01"}, FormatCase{"en_US", 25050, "2.51"},
                      FormatCase{"en_US", 99999950, "10,000.00"}, FormatCase{"en_US", 0, "0.00"},
                      FormatCase{"en_US", 9999999999990000, "999,999,999,999.00"},
                      FormatCase{"en_US", 999999950, "100,000.00"},
                      FormatCase{"de_DE", std::numeric_limits<std::int64_t>::max(), "922.337.203.685.477,58"},
                      FormatCase{"de_DE", std::numeric_limits<std::int64_t>::min(),
                                 "-922.337.203.685.477,58"}),
    [](const ::testing::TestParamInfo<FormatCase> &info) {
        return TestNameFrom({QString::fromLatin1(info.param.culture), QString::number(info.param.ticks)});
    });

TEST(MoneyArithmetic, IsExactAndChecked)
{
    // 0.1 + 0.2 is exactly 0.3 here.
    EXPECT_EQ(Money::FromCents(10) + Money::FromCents(20), Money::FromCents(30));
    EXPECT_THROW(Money::MaxValue() + Money::FromTicks(1), OverflowException);
    EXPECT_THROW(Money::MinValue() - Money::FromTicks(1), OverflowException);
    // The smallest 64-bit value has no positive counterpart, so even a plain negation has to be
    // checked.
    EXPECT_THROW(-Money::MinValue(), OverflowException);
    EXPECT_THROW(Money::MaxValue() * 2, OverflowException);
    // 100000 / 3 is 33333.33 and gives 33333, while -200000 / 3 is -66666.67 and gives -66667: the
    // result is the nearest tick, not a truncated one.
    EXPECT_EQ(Money::FromUnits(10).Divide(3), Money::FromTicks(33333));
    EXPECT_EQ(Money::FromUnits(-20).Divide(3), Money::FromTicks(-66667));
    EXPECT_EQ(Money::FromTicks(5).Divide(2), Money::FromTicks(3));
    EXPECT_EQ(Money::FromTicks(-5).Divide(2), Money::FromTicks(-3));
    // 12350 ticks are 123.5 cents, a tie that goes up to 124 cents; 12349 falls back to 123.
    EXPECT_EQ(Money::FromTicks(12350).RoundToCents(), Money::FromTicks(12400));
    EXPECT_EQ(Money::FromTicks(-12350).RoundToCents(), Money::FromTicks(-12400));
    EXPECT_EQ(Money::FromTicks(12349).RoundToCents(), Money::FromTicks(12300));
}

TEST(MoneyArithmetic, DatabaseBoundaryRoundTripsTwoDecimalAmounts)
{
    for (const double value : {0.1, 0.29, 1234.56, -0.07, 99999999.99, -12345678.91, 1.005}) {
        const Money money = Money::FromDouble(value);
        EXPECT_EQ(money.Ticks(), std::llround(value * 10000)) << value;
        EXPECT_EQ(money.ToDouble(), static_cast<double>(money.Ticks()) / 10000.0);
    }
    // 0.29 has no exact binary form, so the conversion has to round to reach 2900 ticks; cutting
    // off could lose one.
    EXPECT_EQ(Money::FromDouble(0.29).Ticks(), 2900);
    // NaN and values beyond the range have no tick count, so they throw and do not turn into an
    // arbitrary amount.
    EXPECT_THROW(Money::FromDouble(std::nan("")), OverflowException);
    EXPECT_THROW(Money::FromDouble(1e300), OverflowException);
    // The invariant text uses a point, has no group separators, drops trailing zeros and can show
    // all four decimals.
    EXPECT_EQ(Money::FromTicks(-12345000).ToInvariantString(), QStringLiteral("-1234.5"));
    EXPECT_EQ(Money::FromTicks(10001).ToInvariantString(), QStringLiteral("1.0001"));
}
