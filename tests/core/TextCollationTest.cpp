/*
 * Checks that sort keys put texts in the same order as direct comparison. For each locale it
 * builds the keys of a set of fixed and random texts, then takes every ordered pair and uses
 * Compare as the reference. Qt's own collator, the UTF-8 comparison and a byte comparison of the
 * keys must all agree with it.
 */
#include "core/TextCollation.h"

#include <QCollator>
#include <QLocale>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Both strcmp and QCollator::compare promise only the sign of their result, so it is reduced to
// -1, 0 or 1. Compare and CompareUtf8 are used unreduced and so must return exactly these values.
int Sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

} // namespace

// Keys of plain ASCII texts (a table of the characters' ranks) order every pair as the collation
// does, in the program's languages; where a language forms units of two letters ("ch" in Czech,
// "aa" in Danish) the short keys are not made, and the full keys still agree.
TEST(TextCollationTest, AsciiKeysOrderEveryPairAsTheCollation)
{
    const char alphabet[] = " -./,;:!?'\"()&+0159AaBbCcHhZz~_@#";
    // The fixed seed yields the same texts on every run, so a failing pair can be reproduced.
    std::mt19937 random(7);
    std::vector<std::string> texts = {"",   "a", "A",  "ch", "CH",  "h",  "c",
                                      "aa", "z", "10", "9",  "a-b", "ab", "a b"};
    for (int i = 0; i < 400; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 6);
        // The last element of the array is its terminating zero, which sizeof counts; drawing it
        // would put a zero byte inside a text.
        for (int c = 0; c < length; ++c)
            text += alphabet[random() % (sizeof(alphabet) - 1)];
        texts.push_back(text);
    }
    struct Case
    {
        const char *locale;
        bool shortKeys;
    };
    for (const Case c : {Case{"en_US", true}, Case{"de_DE", true}, Case{"fr_FR", true}, Case{"cs_CZ", false},
                         Case{"da_DK", false}}) {
        SCOPED_TRACE(c.locale);
        const QLocale locale{QString::fromLatin1(c.locale)};
        const TextCollation collation(locale);
        QCollator qt{locale};
        // QCollator tells case apart by default, which would order "a" and "A" differently from
        // the collation under test.
        qt.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<std::vector<std::uint8_t>> asciiKeys(texts.size()), fullKeys(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(collation.AppendAsciiKey(QByteArrayView(texts[i]), asciiKeys[i]), c.shortKeys)
                << texts[i];
            collation.AppendKey(QString::fromStdString(texts[i]), fullKeys[i]);
        }
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = 0; j < texts.size(); ++j) {
                const QString a = QString::fromStdString(texts[i]), b = QString::fromStdString(texts[j]);
                const int expected = collation.Compare(a, b);
                ASSERT_EQ(Sign(qt.compare(a, b)), expected)
                    << '"' << texts[i] << "\" / \"" << texts[j] << '"';
                ASSERT_EQ(collation.CompareUtf8(QByteArrayView(texts[i]), QByteArrayView(texts[j])),
                          expected);
                // strcmp stops at the first zero byte, so a key must end in one and hold none
                // before it, even for the empty text.
                ASSERT_EQ(Sign(std::strcmp(reinterpret_cast<const char *>(fullKeys[i].data()),
                                           reinterpret_cast<const char *>(fullKeys[j].data()))),
                          expected);
                if (c.shortKeys)
                    ASSERT_EQ(Sign(std::strcmp(reinterpret_cast<const char *>(asciiKeys[i].data()),
                                               reinterpret_cast<const char *>(asciiKeys[j].data()))),
                              expected)
                        << '"' << texts[i] << "\" / \"" << texts[j] << '"';
            }
    }
    // Not plain ASCII: no short key.
    std::vector<std::uint8_t> key;
    // Both refusals share one vector, which must stay empty: a failed call may not leave part of a
    // key behind. A tab is ASCII but is refused too.
    EXPECT_FALSE(TextCollation(QLocale(QLocale::German)).AppendAsciiKey(QByteArrayView("Äpfel"), key));
    EXPECT_FALSE(TextCollation(QLocale(QLocale::German)).AppendAsciiKey(QByteArrayView("tab\there"), key));
    EXPECT_TRUE(key.empty());
}
