/*
 * Checks a JSON writer and its strict parser against fixed expected text. A writer object is fed
 * begin, name, value and end calls in document order and then yields UTF-8 bytes, while escaping,
 * double formatting and parsing are static calls that need no writer. Two tests send the produced
 * text back through the parser, so a change on one side that the other does not follow shows up
 * here.
 */
#include "core/JsonWriter.h"

#include <gtest/gtest.h>

#include <limits>

// The layout is two spaces per level and one member per line in call order, unsorted (Zeta stays
// before Alpha), with no line break after the last brace. A container closed right after it was
// opened collapses to [] or {}.
TEST(JsonWriterTest, WritesIndentedMembersInOrderWithCompactEmptyContainers)
{
    JsonWriter w;
    w.BeginObject();
    w.WriteName(QStringLiteral("Zeta"));
    w.BeginArray();
    w.WriteString(QStringLiteral("a"));
    w.WriteInt(-5);
    w.EndArray();
    w.WriteName(QStringLiteral("Alpha"));
    w.BeginObject();
    w.WriteName(QStringLiteral("Inner"));
    w.WriteBool(true);
    w.EndObject();
    w.WriteName(QStringLiteral("Empty"));
    w.BeginArray();
    w.EndArray();
    w.WriteName(QStringLiteral("None"));
    w.BeginObject();
    w.EndObject();
    w.WriteName(QStringLiteral("Null"));
    w.WriteNull();
    w.EndObject();
    EXPECT_EQ(w.ToUtf8().toStdString(), "{\n"
                                        "  \"Zeta\": [\n"
                                        "    \"a\",\n"
                                        "    -5\n"
                                        "  ],\n"
                                        "  \"Alpha\": {\n"
                                        "    \"Inner\": true\n"
                                        "  },\n"
                                        "  \"Empty\": [],\n"
                                        "  \"None\": {},\n"
                                        "  \"Null\": null\n"
                                        "}");
}

TEST(JsonWriterTest, EscapesNonAsciiHtmlSensitiveAndControlCharacters)
{
    const struct
    {
        QString input;
        const char *expected;
    } cases[] = {
        {QStringLiteral("plain /path/x.quorvell"), "plain /path/x.quorvell"},
        {QStringLiteral("a&b<c>d'e+f`g\"h"), "a\\u0026b\\u003Cc\\u003Ed\\u0027e\\u002Bf\\u0060g\\u0022h"},
        {QStringLiteral("back\\slash"), "back\\\\slash"},
        {QStringLiteral("M\u00e4rz"), "M\\u00E4rz"},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "\\uD83D\\uDE00"},
        {QStringLiteral("l1\nl2\r\t\b\f"), "l1\\nl2\\r\\t\\b\\f"},
        {QString(QChar(0x01)) + QChar(0x7F), "\\u0001\\u007F"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(JsonWriter::EscapeString(c.input).toStdString(), c.expected) << c.input.toStdString();
        // Whatever is written reads back to the same text.
        const auto node = JsonWriter::Parse("\"" + JsonWriter::EscapeString(c.input) + "\"");
        // Must stop the test on failure, because the next line dereferences the optional.
        ASSERT_TRUE(node.has_value());
        EXPECT_EQ(node->stringValue, c.input);
    }
}

TEST(JsonWriterTest, FormatsDoublesInShortestRoundTripForm)
{
    // Plain digits change to an exponent at both ends of the range: 0.0001 stays plain but 0.00001
    // becomes 1E-05, and the 15-digit 123456789012345 stays plain but 1e15 becomes 1E+15.
    // Exponents have a sign and at least two digits.
    const struct
    {
        double value;
        const char *expected;
    } cases[] = {
        {0.0, "0"},
        {100.0, "100"},
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {0.1, "0.1"},
        {1234567.0, "1234567"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1e15, "1E+15"},
        {123456789012345.0, "123456789012345"},
        {1.5e300, "1.5E+300"},
        {1.0 / 3, "0.3333333333333333"},
    };
    for (const auto &c : cases) {
        const QByteArray text = JsonWriter::FormatDouble(c.value);
        EXPECT_EQ(text.toStdString(), c.expected);
        const auto node = JsonWriter::Parse(text);
        ASSERT_TRUE(node.has_value());
        // Compared exactly, without a tolerance: the shortest text must still lead back to the
        // identical double.
        EXPECT_EQ(node->ToDouble(), c.value);
    }
}

TEST(JsonWriterTest, RefusesToWriteNonFiniteNumbers)
{
    JsonWriter w;
    w.BeginArray();
    // JSON has no NaN. The failure outlasts the later EndArray, and the output is then empty
    // rather than a partial document.
    w.WriteDouble(std::numeric_limits<double>::quiet_NaN());
    w.EndArray();
    EXPECT_TRUE(w.Failed());
    EXPECT_TRUE(w.ToUtf8().isEmpty());
}

TEST(JsonWriterTest, ParsesStrictJsonOnly)
{
    // A leading UTF-8 byte order mark is accepted. The "tab\there" case holds a raw tab byte
    // inside a string, and \xC3\x28 is a broken UTF-8 sequence; both must fail.
    const struct
    {
        const char *text;
        bool valid;
    } cases[] = {
        {"{}", true},
        {"\xEF\xBB\xBF{\"a\": 1}", true},
        {" [1, 2.5, -3e2, true, false, null, \"x\"] ", true},
        {"{\"a\": 1,}", false},
        {"[1,]", false},
        {"{\"a\": 1} // note", false},
        {"/* c */ {}", false},
        {"{'a': 1}", false},
        {"{\"a\": 01}", false},
        {"{\"a\": +1}", false},
        {"{\"a\": .5}", false},
        {"{\"a\": \"tab\there\"}", false},
        {"{\"a\": \"\\x\"}", false},
        {"{\"a\": \"\xC3\x28\"}", false},
        {"{\"a\": 1} {}", false},
        {"", false},
        {"nul", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JsonWriter::Parse(QByteArray(c.text)).has_value(), c.valid) << c.text;
}

TEST(JsonWriterTest, LimitsNestingToSixtyFourLevels)
{
    // nested(2) gives "[[]]", so the depth equals the number of open brackets at the innermost
    // point.
    const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    EXPECT_TRUE(JsonWriter::Parse(nested(64)).has_value());
    EXPECT_FALSE(JsonWriter::Parse(nested(65)).has_value());
}

TEST(JsonWriterTest, KeepsMemberOrderAndFullIntegerPrecision)
{
    // The first value is above 2^53, so a detour through double would lose its last digit.
    // 2147483648 is one more than a 32-bit int can hold, and 1.0 does not count as an integer
    // although its value is whole.
    const auto node = JsonWriter::Parse("{\"b\": 637500000000000001, \"a\": 2147483648, \"c\": 1.0}");
    ASSERT_TRUE(node.has_value());
    ASSERT_EQ(node->memberNames.size(), 3u);
    EXPECT_EQ(node->memberNames[0], QStringLiteral("b"));
    EXPECT_EQ(node->memberNames[1], QStringLiteral("a"));
    EXPECT_EQ(node->memberValues[0].ToInt64(), 637500000000000001LL);
    EXPECT_EQ(node->memberValues[1].ToInt32(), std::nullopt);
    EXPECT_EQ(node->memberValues[1].ToInt64(), 2147483648LL);
    EXPECT_EQ(node->memberValues[2].ToInt64(), std::nullopt);
    EXPECT_EQ(node->memberValues[2].ToDouble(), 1.0);
}
