#include "core/AmountParser.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <optional>

#include "core/Money.h"

namespace {

const QString NNBSP = QString(QChar(0x202F));

struct AmountCase
{
    const char *culture;
    QString text;
    std::optional<std::int64_t> cents; // nullopt: refused
};

} // namespace

// What an amount box reads from a typed text; a refused text is an error on the box, never a
// different amount.
TEST(AmountParser, ReadsWhatTheUserMeantOrRefuses)
{
    const AmountCase cases[] = {
        // German: the point groups only three digits; a lone point with one or two digits is a decimal.
        {"de_DE", "85.40", 8540},
        {"de_DE", "12.5", 1250},
        {"de_DE", "1.234,50", 123450},
        {"de_DE", "1.234", 123400},
        {"de_DE", "1.234.567,8", 123456780},
        {"de_DE", "85,40", 8540},
        {"de_DE", "-12,5", -1250},
        {"de_DE", " 7 ", 700},
        {"de_DE", ",5", 50},
        {"de_DE", "12,", 1200},
        {"de_DE", "50 €", 5000},
        {"de_DE", "€50", 5000},
        {"de_DE", "12,3,4", std::nullopt},
        {"de_DE", "12.345.6", std::nullopt},
        {"de_DE", "1.23.456", std::nullopt},
        {"de_DE", "1,234.50", std::nullopt},
        {"de_DE", "12.3456", std::nullopt},
        {"de_DE", "0.123", std::nullopt},
        {"de_DE", "1..0", std::nullopt},
        {"de_DE", ".5", std::nullopt},
        {"de_DE", "12.", std::nullopt},
        {"de_DE", "1e3", std::nullopt},
        {"de_DE", "(10)", std::nullopt},
        {"de_DE", "10-", std::nullopt},
        {"de_DE", "abc", std::nullopt},
        {"de_DE", "", std::nullopt},
        {"de_DE", "-", std::nullopt},
        // English: the comma groups only three digits; a lone comma with one or two digits is a decimal.
        {"en_US", "12,50", 1250},
        {"en_US", "1,234.50", 123450},
        {"en_US", "1,234", 123400},
        {"en_US", "12.5", 1250},
        {"en_US", "$50", 5000},
        {"en_US", "12,3,4", std::nullopt},
        {"en_US", "1.234,50", std::nullopt},
        {"en_US", "12,345,6", std::nullopt},
        // French: narrow no-break space groups (a plain blank too); the point is only a decimal.
        {"fr_FR", "1" + NNBSP + "234,50", 123450},
        {"fr_FR", "1 234,50", 123450},
        {"fr_FR", "85.40", 8540},
        {"fr_FR", "1.234", std::nullopt},
        {"fr_FR", "1 23,5", std::nullopt},
    };
    for (const AmountCase &c : cases) {
        SCOPED_TRACE(std::string(c.culture) + " '" + c.text.toStdString() + "'");
        const auto money = AmountParser::TryParse(c.text, QLocale(QString::fromLatin1(c.culture)));
        if (c.cents) {
            ASSERT_TRUE(money.has_value());
            EXPECT_EQ(*money, Money::FromCents(*c.cents));
        } else {
            EXPECT_FALSE(money.has_value());
        }
    }
}

// The typing filter refuses only a key that makes a readable amount too large or too precise;
// a text on its way to an amount passes, and so does an unreadable one (the box marks it).
TEST(AmountParser, TypingFilterRefusesOnlyTooLargeOrTooPreciseAmounts)
{
    struct Case
    {
        const char *culture;
        const char *text;
        bool refused;
    } cases[] = {
        {"de_DE", "85.", false},      {"de_DE", "85.4", false},        {"de_DE", "1.234.5", false},
        {"de_DE", "12,", false},      {"de_DE", "-", false},           {"de_DE", "", false},
        {"de_DE", "12,3,", false},    {"de_DE", "12,3,4", false},      {"de_DE", "12,345", true},
        {"de_DE", "100000000", true}, {"de_DE", "99999999,99", false}, {"en_US", "12,", false},
        {"en_US", "12.505", true},    {"en_US", "-100000000", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.culture) + " '" + c.text + "'");
        EXPECT_EQ(AmountParser::IsRefusedWhileTyping(QString::fromUtf8(c.text),
                                                     QLocale(QString::fromLatin1(c.culture))),
                  c.refused);
    }
}
