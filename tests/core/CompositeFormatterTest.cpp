/*
 * Runs one parameterized test over a table of format strings, arguments and cultures, and compares
 * what TryFormat returns with the expected text. A row that expects nullopt passes only if the
 * whole call fails, with no partial text. Each row feeds both the test body and the name generator
 * at the end, so a new case needs only another FormatCase.
 */
#include "core/CompositeFormatter.h"

#include <QDate>

#include <gtest/gtest.h>

#include <optional>

#include "core/Money.h"
#include "support/TestNames.h"

namespace {

struct FormatCase
{
    QString format;
    QVariantList args;
    std::optional<QString> expected; // nullopt: a format error
    const char *culture = "en_US";
};

class CompositeFormatting : public ::testing::TestWithParam<FormatCase>
{
};

} // namespace

TEST_P(CompositeFormatting, FillsItemsInOnePassOrFails)
{
    const FormatCase &c = GetParam();
    const auto result =
        CompositeFormatter::TryFormat(c.format, c.args, QLocale(QString::fromLatin1(c.culture)));
    if (c.expected) {
        // Stops here on failure, because the next line dereferences the optional.
        ASSERT_TRUE(result.has_value()) << c.format.toStdString();
        EXPECT_EQ(*result, *c.expected) << c.format.toStdString();
    } else {
        EXPECT_FALSE(result.has_value())
            << c.format.toStdString() << " -> " << result.value_or("").toStdString();
    }
}

// The rows pin rules that are easy to break: 2.25 under F1 gives 2.3, where rounding halves to
// even would give 2.2; a null QVariant gives empty text; spaces may stand around the alignment but
// not before the index, so {0 , 4 :N0} works and { 0} fails.
INSTANTIATE_TEST_SUITE_P(
    Items, CompositeFormatting,
    ::testing::Values(
        FormatCase{"Step {0} of {1}", {2, 5}, "Step 2 of 5"}, FormatCase{"{1}{0}{1}", {"a", "b"}, "bab"},
        // Inserted values are never rescanned: braces in them stay.
        FormatCase{"{0} and {1}", {"{1}", "x"}, "{1} and x"}, FormatCase{"{{0}} is {0}", {7}, "{0} is 7"},
        FormatCase{"}}{{", {}, "}{"}, FormatCase{"[{0,5}]", {42}, "[   42]"},
        FormatCase{"[{0,-5}]", {42}, "[42   ]"}, FormatCase{"[{0 , 4 :N0}]", {1234}, "[1,234]"},
        FormatCase{"{0:N2}", {1234.5}, "1,234.50"}, FormatCase{"{0:N2}", {1234.5}, "1.234,50", "de_DE"},
        FormatCase{"{0:N2}", {QVariant::fromValue(Money::FromTicks(-25050))}, "-2.51"},
        FormatCase{"{0:F1}", {2.25}, "2.3"}, FormatCase{"{0:D4}", {7}, "0007"},
        FormatCase{"{0:0.00}", {3.14159}, "3.14"}, FormatCase{"{0:#,0.00}", {1234567.891}, "1,234,567.89"},
        FormatCase{"{0}", {1234567}, "1234567"}, // integers without groups
        FormatCase{"{0}", {-1.5}, "-1,5", "fr_FR"}, FormatCase{"{0}", {0.1}, "0.1"},
        FormatCase{"{0}", {QVariant()}, ""}, FormatCase{"{0}", {QChar('#')}, "#"},
        FormatCase{"{0:yyyy-MM-dd}", {QDate(2024, 3, 7)}, "2024-03-07"},
        FormatCase{"{0}", {QDate(2024, 3, 7)}, "07.03.2024", "de_DE"},
        // Bad items.
        FormatCase{"{2}", {1, 2}, std::nullopt}, FormatCase{"{0", {1}, std::nullopt},
        FormatCase{"0}", {1}, std::nullopt}, FormatCase{"{}", {1}, std::nullopt},
        FormatCase{"{ 0}", {1}, std::nullopt}, FormatCase{"{a}", {1}, std::nullopt},
        FormatCase{"{0,}", {1}, std::nullopt}, FormatCase{"{0:N2{}", {1}, std::nullopt},
        FormatCase{"{0:D2}", {1.5}, std::nullopt}, FormatCase{"{0:Q}", {1}, std::nullopt},
        FormatCase{"text {", {}, std::nullopt}),
    [](const ::testing::TestParamInfo<FormatCase> &info) {
        QStringList parts{info.param.format};
        for (const QVariant &arg : info.param.args)
            parts << arg.toString();
        // GoogleTest needs unique names within a suite, and the two {0:N2} rows with 1234.5 differ
        // only in culture.
        parts << QString::fromLatin1(info.param.culture);
        return TestNameFrom(parts);
    });
