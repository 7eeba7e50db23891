/*
 * Parses JSON text into a JsonNode tree and writes JSON text piece by piece. Reading is one
 * recursive pass: Parser keeps a position in the bytes, a successful Parse method leaves it just
 * behind its value, and a single false ends the whole parse. Writing appends to _out: calls must
 * come in document order, with WriteName before each member's value, and _stack counts what the
 * open containers hold so that BeforeValue can place commas and line breaks. A number stays text
 * in its node until one of the To methods converts it.
 */
#include "core/JsonWriter.h"

#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Judges the spelling, not the value: 1.0 and 1e3 are refused although both are whole numbers.
bool IsIntegerLiteral(const QByteArray &text)
{
    return !text.isEmpty() && !text.contains('.') && !text.contains('e') && !text.contains('E');
}

class Parser
{
public:
    // Keeps a reference, so the bytes must outlive the parser.
    explicit Parser(const QByteArray &data) : _data(data) {}

    std::optional<JsonNode> Run()
    {
        if (_data.startsWith("\xEF\xBB\xBF")) _pos = 3;
        JsonNode root;
        if (!ParseValue(root, 0)) return std::nullopt;
        SkipSpace();
        // Anything but white space after the root value makes the whole text invalid.
        if (_pos != _data.size()) return std::nullopt;
        return root;
    }

private:
    static constexpr int MaxDepth = 64;

    void SkipSpace()
    {
        while (_pos < _data.size()) {
            const char c = _data[_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++_pos;
        }
    }

    bool Literal(const char *word)
    {
        const auto n = static_cast<qsizetype>(qstrlen(word));
        // mid stops at the end of the data, so a cut-off "tru" compares unequal instead of being
        // read past the end. Extra letters as in "truex" are left for the caller, which finds
        // neither a separator nor the end there.
        if (_data.mid(_pos, n) != word) return false;
        _pos += n;
        return true;
    }

    bool ParseValue(JsonNode &node, int depth)
    {
        SkipSpace();
        if (_pos >= _data.size()) return false;
        const char c = _data[_pos];
        switch (c) {
        case '{':
            // The root is parsed at depth 0, so the outermost container has depth 1; the 64th
            // nested one is accepted and the 65th refused, which bounds the recursion.
            return ParseObject(node, depth + 1);
        case '[':
            return ParseArray(node, depth + 1);
        case '"':
            node.type = JsonNode::Type::String;
            return ParseString(node.stringValue);
        case 't':
            node.type = JsonNode::Type::Bool;
            node.boolValue = true;
            return Literal("true");
        case 'f':
            node.type = JsonNode::Type::Bool;
            node.boolValue = false;
            return Literal("false");
        case 'n':
            node.type = JsonNode::Type::Null;
            return Literal("null");
        default:
            return ParseNumber(node);
        }
    }

    // Duplicate names are kept as separate members. A name is stored after its value has parsed,
    // so memberNames and memberValues stay equally long and one index fits both.
    bool ParseObject(JsonNode &node, int depth)
    {
        if (depth > MaxDepth) return false;
        node.type = JsonNode::Type::Object;
        ++_pos;
        SkipSpace();
        if (_pos < _data.size() && _data[_pos] == '}') {
            ++_pos;
            return true;
        }
        for (;;) {
            SkipSpace();
            // Also reached after a comma, so {"a":1,} fails here: another name must follow.
            if (_pos >= _data.size() || _data[_pos] != '"') return false;
            QString name;
            if (!ParseString(name)) return false;
            SkipSpace();
            if (_pos >= _data.size() || _data[_pos] != ':') return false;
            ++_pos;
            JsonNode value;
            if (!ParseValue(value, depth)) return false;
            node.memberNames.push_back(name);
            node.memberValues.push_back(std::move(value));
            SkipSpace();
            if (_pos >= _data.size()) return false;
            if (_data[_pos] == ',') {
                ++_pos;
                continue;
            }
            if (_data[_pos] == '}') {
                ++_pos;
                return true;
            }
            return false;
        }
    }

    bool ParseArray(JsonNode &node, int depth)
    {
        if (depth > MaxDepth) return false;
        node.type = JsonNode::Type::Array;
        ++_pos;
        SkipSpace();
        if (_pos < _data.size() && _data[_pos] == ']') {
            ++_pos;
            return true;
        }
        for (;;) {
            JsonNode value;
            // For [1,] this call meets the closing bracket and fails in ParseNumber, which is how
            // a trailing comma is refused.
            if (!ParseValue(value, depth)) return false;
            node.items.push_back(std::move(value));
            SkipSpace();
            if (_pos >= _data.size()) return false;
            if (_data[_pos] == ',') {
                ++_pos;
                continue;
            }
            if (_data[_pos] == ']') {
                ++_pos;
                return true;
            }
            return false;
        }
    }

    static int HexValue(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Gathers the string as UTF-8 bytes with its escapes already replaced and decodes them in one
    // go, so multi-byte characters are checked whole. False for a missing end quote, a raw control
    // character, an unknown escape or invalid UTF-8.
    bool ParseString(QString &out)
    {
        ++_pos; // opening quote
        QByteArray raw;
        for (;;) {
            if (_pos >= _data.size()) return false;
            const unsigned char c = static_cast<unsigned char>(_data[_pos++]);
            if (c == '"') break;
            if (c < 0x20) return false;
            if (c != '\\') {
                raw.append(static_cast<char>(c));
                continue;
            }
            if (_pos >= _data.size()) return false;
            const char e = _data[_pos++];
            switch (e) {
            case '"':
                raw.append('"');
                break;
            case '\\':
                raw.append('\\');
                break;
            case '/':
                raw.append('/');
                break;
            case 'b':
                raw.append('\b');
                break;
            case 'f':
                raw.append('\f');
                break;
            case 'n':
                raw.append('\n');
                break;
            case 'r':
                raw.append('\r');
                break;
            case 't':
                raw.append('\t');
                break;
            case 'u': {
                char16_t units[2];
                int count = 0;
                if (!ReadHex4(units[count++])) return false;
                if (QChar::isHighSurrogate(units[0])) {
                    if (_data.mid(_pos, 2) != "\\u") return false;
                    _pos += 2;
                    if (!ReadHex4(units[count++]) || !QChar::isLowSurrogate(units[1])) return false;
                } else if (QChar::isLowSurrogate(units[0])) {
                    return false;
                }
                raw.append(QString::fromUtf16(units, count).toUtf8());
                break;
            }
            default:
                return false;
            }
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode returns a lazy result and the assignment does the conversion, so the error flag
        // means something only after this line.
        out = decoder.decode(raw);
        if (decoder.hasError()) return false;
        // An empty JSON string must come out empty but not null, for code that tells the two
        // apart.
        if (out.isNull()) out = QStringLiteral("");
        return true;
    }

    // Reads four hex digits, highest first: 00E9 gives 14 * 16 + 9 = 233. The position moves on
    // only when all four are valid.
    bool ReadHex4(char16_t &unit)
    {
        if (_pos + 4 > _data.size()) return false;
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = HexValue(_data[_pos + i]);
            if (h < 0) return false;
            value = value * 16 + h;
        }
        _pos += 4;
        unit = static_cast<char16_t>(value);
        return true;
    }

    bool ParseNumber(JsonNode &node)
    {
        const qsizetype start = _pos;
        auto digit = [this] { return _pos < _data.size() && _data[_pos] >= '0' && _data[_pos] <= '9'; };
        if (_pos < _data.size() && _data[_pos] == '-') ++_pos;
        if (!digit()) return false;
        // No digit may follow a leading 0: for 01 the number ends before the 1, which the caller
        // then refuses.
        if (_data[_pos] == '0') {
            ++_pos;
        } else {
            while (digit())
                ++_pos;
        }
        if (_pos < _data.size() && _data[_pos] == '.') {
            ++_pos;
            if (!digit()) return false;
            while (digit())
                ++_pos;
        }
        if (_pos < _data.size() && (_data[_pos] == 'e' || _data[_pos] == 'E')) {
            ++_pos;
            if (_pos < _data.size() && (_data[_pos] == '+' || _data[_pos] == '-')) ++_pos;
            if (!digit()) return false;
            while (digit())
                ++_pos;
        }
        node.type = JsonNode::Type::Number;
        node.numberText = _data.mid(start, _pos - start);
        return true;
    }

    const QByteArray &_data;
    qsizetype _pos = 0;
};

} // namespace

// Text out of range sets ec: 9223372036854775807 converts, one more gives nothing.
std::optional<qint64> JsonNode::ToInt64() const
{
    if (type != Type::Number || !IsIntegerLiteral(numberText)) return std::nullopt;
    qint64 value = 0;
    const char *begin = numberText.constData();
    const char *end = begin + numberText.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Leaves `out` untouched on false, so a default set beforehand survives.
bool JsonNode::ReadBool(bool &out) const
{
    if (type != Type::Bool) return false;
    out = boolValue;
    return true;
}

bool JsonNode::NameIs(const QString &name, QLatin1StringView property)
{
    return name.compare(property, Qt::CaseInsensitive) == 0;
}

// Compares in 64 bits, where the test itself cannot overflow: 2147483648 is read and then refused.
std::optional<qint32> JsonNode::ToInt32() const
{
    const auto value = ToInt64();
    if (!value || *value < std::numeric_limits<qint32>::min() || *value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(*value);
}

// from_chars ignores the locale, so the decimal sign is a dot whatever the user's language.
std::optional<double> JsonNode::ToDouble() const
{
    if (type != Type::Number) return std::nullopt;
    double value = 0;
    const char *begin = numberText.constData();
    const char *end = begin + numberText.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The callers pass the number of open containers as depth: members of the root object get two
// spaces.
void JsonWriter::NewLine(int depth)
{
    _out.append('\n');
    _out.append(QByteArray(depth * 2, ' '));
}

// Writes what belongs before a value or a member name. A value right after its name gets nothing,
// because WriteName has already placed the comma and indent and counted the member; a root value
// gets nothing either. Otherwise an earlier sibling calls for a comma: when the second name of an
// object is written, count is 1.
void JsonWriter::BeforeValue()
{
    if (_afterName) {
        _afterName = false;
        return;
    }
    if (_stack.empty()) return;
    Level &level = _stack.back();
    if (level.count > 0) _out.append(',');
    NewLine(static_cast<int>(_stack.size()));
    ++level.count;
}

void JsonWriter::BeginObject()
{
    BeforeValue();
    _out.append('{');
    _stack.push_back({true, 0});
}

// Needs an open container, or _stack.back() has nothing to refer to. The level is popped before
// NewLine, so the brace lines up with the line that opened it; without members no line break is
// written and the text is {}.
void JsonWriter::EndObject()
{
    const bool hadMembers = _stack.back().count > 0;
    _stack.pop_back();
    if (hadMembers) NewLine(static_cast<int>(_stack.size()));
    _out.append('}');
}

void JsonWriter::BeginArray()
{
    BeforeValue();
    _out.append('[');
    _stack.push_back({false, 0});
}

void JsonWriter::EndArray()
{
    const bool hadItems = _stack.back().count > 0;
    _stack.pop_back();
    if (hadItems) NewLine(static_cast<int>(_stack.size()));
    _out.append(']');
}

// Exactly one value must follow, since _afterName stays set until that value's BeforeValue clears
// it.
void JsonWriter::WriteName(const QString &name)
{
    BeforeValue();
    _out.append('"');
    _out.append(EscapeString(name));
    _out.append("\": ");
    _afterName = true;
}

void JsonWriter::WriteString(const QString &value)
{
    BeforeValue();
    _out.append('"');
    _out.append(EscapeString(value));
    _out.append('"');
}

void JsonWriter::WriteBool(bool value)
{
    BeforeValue();
    _out.append(value ? "true" : "false");
}

void JsonWriter::WriteInt(qint64 value)
{
    BeforeValue();
    _out.append(QByteArray::number(value));
}

void JsonWriter::WriteDouble(double value)
{
    BeforeValue();
    // JSON has no form for NaN or infinity. The text lacks a value from here on, so ToUtf8
    // withholds all of it.
    if (!std::isfinite(value)) {
        _failed = true;
        return;
    }
    _out.append(FormatDouble(value));
}

void JsonWriter::WriteNull()
{
    BeforeValue();
    _out.append("null");
}

QByteArray JsonWriter::ToUtf8() const
{
    return _failed ? QByteArray() : _out;
}

QByteArray JsonWriter::EscapeString(const QString &value)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(value.size());
    for (const QChar ch : value) {
        const char16_t u = ch.unicode();
        switch (u) {
        case '\b':
            out.append("\\b");
            continue;
        case '\f':
            out.append("\\f");
            continue;
        case '\n':
            out.append("\\n");
            continue;
        case '\r':
            out.append("\\r");
            continue;
        case '\t':
            out.append("\\t");
            continue;
        case '\\':
            out.append("\\\\");
            continue;
        default:
            break;
        }
        const bool htmlSensitive =
            u == '"' || u == '&' || u == '\'' || u == '+' || u == '<' || u == '>' || u == '`';
        if (u < 0x20 || u >= 0x7F || htmlSensitive) {
            out.append("\\u");
            // Four bits per digit, highest first: 0x00E9 gives 0, 0, E, 9.
            out.append(hex[(u >> 12) & 0xF]);
            out.append(hex[(u >> 8) & 0xF]);
            out.append(hex[(u >> 4) & 0xF]);
            out.append(hex[u & 0xF]);
        } else {
            out.append(static_cast<char>(u));
        }
    }
    return out;
}

// Takes digits and exponent from the scientific form and places the dot itself. 1234.5 arrives as
// 1.2345e+03: digits 12345 and exponent 3, hence four digits before the dot. The sign is taken off
// first and put back at the end.
QByteArray JsonWriter::FormatDouble(double value)
{
    // Shortest round-trip digits; plain notation for exponents -4..14, otherwise "1.5E+20".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const QByteArray sci(buffer, result.ptr - buffer);
    const qsizetype ePos = sci.indexOf('e');
    QByteArray mantissa = sci.left(ePos);
    const int exponent = sci.mid(ePos + 1).toInt();
    const bool negative = mantissa.startsWith('-');
    if (negative) mantissa.remove(0, 1);
    QByteArray digits = mantissa;
    digits.replace(".", "");
    QByteArray out;
    if (exponent > -5 && exponent < 15) {
        if (exponent < 0) {
            // 0.00012 is 1.2e-04: three zeros after the dot, then 12.
            out = "0." + QByteArray(-exponent - 1, '0') + digits;
        } else if (digits.size() <= exponent + 1) {
            // 1500 is 1.5e+03: digits 15, filled up with 4 - 2 = 2 zeros.
            out = digits + QByteArray(exponent + 1 - digits.size(), '0');
        } else {
            out = digits.left(exponent + 1) + "." + digits.mid(exponent + 1);
        }
    } else {
        out = mantissa + "E" + (exponent < 0 ? "-" : "+");
        const QByteArray expDigits = QByteArray::number(std::abs(exponent));
        // The exponent has at least two digits: 0.00001 becomes 1E-05.
        out += expDigits.size() < 2 ? "0" + expDigits : expDigits;
    }
    return negative ? "-" + out : out;
}

std::optional<JsonNode> JsonWriter::Parse(const QByteArray &utf8)
{
    return Parser(utf8).Run();
}

// When `member` refuses a value, the members before it have already been handed over; a caller
// that must not keep half a file has to collect them first. Duplicate names are passed on one by
// one.
bool JsonWriter::ParseMembers(const QByteArray &utf8,
                              const std::function<bool(const QString &name, const JsonNode &value)> &member)
{
    const auto root = Parse(utf8);
    if (!root) return false;
    if (root->IsNull()) return true;
    if (root->type != JsonNode::Type::Object) return false;
    for (size_t i = 0; i < root->memberNames.size(); ++i)
        if (!member(root->memberNames[i], root->memberValues[i])) return false;
    return true;
}
