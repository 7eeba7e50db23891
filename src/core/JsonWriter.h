#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// A parsed JSON value that keeps object members in file order and numbers as their literal
// text. QJsonObject sorts its keys and QJsonValue rounds large integers through double; the
// settings files need neither.
struct JsonNode
{
    enum class Type { Null, Bool, Number, String, Array, Object };

    Type type = Type::Null;
    bool boolValue = false;
    QByteArray numberText;
    QString stringValue;
    std::vector<JsonNode> items;        // array elements
    std::vector<QString> memberNames;   // object members, in file order
    std::vector<JsonNode> memberValues; // parallel to memberNames

    bool IsNull() const { return type == Type::Null; }
    // Integer forms accept only integer literals (no fraction, no exponent) in range.
    std::optional<qint32> ToInt32() const;
    std::optional<qint64> ToInt64() const;
    // Any finite number.
    std::optional<double> ToDouble() const;
    // Stores a JSON boolean in `out`; false for any other kind of value.
    bool ReadBool(bool &out) const;

    // Member names of the settings files match ignoring case.
    static bool NameIs(const QString &name, QLatin1StringView property);
};

// Writes JSON in the settings files' form: members in the order written, two-space indent,
// one member or element per line, ": " after each name, "[]"/"{}" for empty containers, LF
// line ends, no final line end, non-ASCII and HTML-sensitive characters as \u escapes.
// Also parses such files back into JsonNode (strict: no comments, no trailing commas,
// nesting at most 64 deep, a leading UTF-8 byte-order mark is skipped).
class JsonWriter
{
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void WriteName(const QString &name);
    void WriteString(const QString &value);
    void WriteBool(bool value);
    void WriteInt(qint64 value);
    // Shortest text that reads back to the same double; non-finite values cannot be written
    // and mark the writer as failed.
    void WriteDouble(double value);
    void WriteNull();

    // The written text as UTF-8 without byte-order mark; empty when a value could not be written.
    QByteArray ToUtf8() const;
    bool Failed() const { return _failed; }

    static QByteArray EscapeString(const QString &value);
    static QByteArray FormatDouble(double value);
    // Returns nothing when the text is not valid JSON.
    static std::optional<JsonNode> Parse(const QByteArray &utf8);
    // Parses a settings object and hands each member to `member` in file order. False when the
    // text is not JSON, its top level is neither an object nor null (null has no members), or
    // `member` returns false for a value it cannot take.
    static bool ParseMembers(const QByteArray &utf8,
                             const std::function<bool(const QString &name, const JsonNode &value)> &member);

private:
    struct Level
    {
        bool isObject;
        int count;
    };
    void BeforeValue();
    void NewLine(int depth);

    QByteArray _out;
    std::vector<Level> _stack;
    bool _afterName = false;
    bool _failed = false;
};
