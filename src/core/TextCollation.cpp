#include "core/TextCollation.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <map>
#include <numeric>
#include <stdexcept>
#include <string>
#include <unicode/ucol.h>
#include <unicode/uset.h>

namespace {

constexpr int FirstPrintable = 0x20, LastPrintable = 0x7E;

const UChar *Units(QStringView text)
{
    static_assert(sizeof(UChar) == sizeof(char16_t));
    return reinterpret_cast<const UChar *>(text.utf16());
}

int Sign(UCollationResult result)
{
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

bool IsPrintableAscii(UChar c)
{
    return c >= FirstPrintable && c <= LastPrintable;
}

// Whether the collation forms a unit of several printable ASCII characters (as some languages
// do with two letters) or weighs one of them as several, which a character-by-character order
// would miss.
bool HasAsciiUnitsOrExpansions(const UCollator *collator)
{
    UErrorCode status = U_ZERO_ERROR;
    USet *contractions = uset_openEmpty();
    USet *expansions = uset_openEmpty();
    ucol_getContractionsAndExpansions(collator, contractions, expansions, false, &status);
    bool found = U_FAILURE(status);
    for (UChar32 c = FirstPrintable; !found && c <= LastPrintable; ++c)
        found = uset_contains(expansions, c);
    UChar text[64];
    for (int32_t i = 0; !found && i < uset_getItemCount(contractions); ++i) {
        UChar32 start = 0, end = 0;
        status = U_ZERO_ERROR;
        const int32_t length = uset_getItem(contractions, i, &start, &end, text, 64, &status);
        if (U_FAILURE(status))
            found = true;
        else if (length > 0)
            found = std::all_of(text, text + length, IsPrintableAscii);
    }
    uset_close(expansions);
    uset_close(contractions);
    return found;
}

// The ranks of the printable ASCII characters under `collator`, checked against the collation
// on every pair of them; null when texts of them do not collate character by character.
std::shared_ptr<const std::array<std::uint8_t, 128>> AsciiRanks(const UCollator *collator)
{
    std::array<UChar, LastPrintable - FirstPrintable + 1> chars{};
    std::iota(chars.begin(), chars.end(), static_cast<UChar>(FirstPrintable));
    const auto compare = [&](const UChar *a, int32_t aLength, const UChar *b, int32_t bLength) {
        return Sign(ucol_strcoll(collator, a, aLength, b, bLength));
    };
    std::stable_sort(chars.begin(), chars.end(), [&](UChar a, UChar b) { return compare(&a, 1, &b, 1) < 0; });
    auto rank = std::make_shared<std::array<std::uint8_t, 128>>();
    rank->fill(0);
    std::uint8_t current = 1;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (i > 0 && compare(&chars[i - 1], 1, &chars[i], 1) != 0) ++current;
        (*rank)[chars[i]] = current;
    }
    if (HasAsciiUnitsOrExpansions(collator)) return nullptr;
    // A character that weighs nothing (punctuation where it is ignored) has no place of its own.
    for (const UChar c : chars)
        if (compare(&c, 1, &c, 0) == 0) return nullptr;
    // Every pair against the same first character with a few others second: a unit or a weight
    // the sets above miss shows here.
    for (UChar a = FirstPrintable; a <= LastPrintable; ++a)
        for (UChar b = FirstPrintable; b <= LastPrintable; ++b)
            for (const UChar c : {UChar('a'), UChar('Z'), UChar('5'), UChar(' '), UChar('-'), UChar('.')}) {
                const UChar x[2] = {a, b}, y[2] = {a, c};
                const int byRank = (*rank)[b] == (*rank)[c] ? 0 : (*rank)[b] < (*rank)[c] ? -1 : 1;
                if (compare(x, 2, y, 2) != byRank) return nullptr;
            }
    return rank;
}

std::shared_ptr<const std::array<std::uint8_t, 128>> CachedAsciiRanks(const std::string &locale,
                                                                      const UCollator *collator)
{
    static QMutex mutex;
    static std::map<std::string, std::shared_ptr<const std::array<std::uint8_t, 128>>> known;
    const QMutexLocker lock(&mutex);
    const auto found = known.find(locale);
    if (found != known.end()) return found->second;
    return known[locale] = AsciiRanks(collator);
}

} // namespace

TextCollation::TextCollation(const QLocale &locale)
{
    const std::string name = locale.name().toStdString();
    UErrorCode status = U_ZERO_ERROR;
    _collator = ucol_open(name.c_str(), &status);
    if (U_FAILURE(status) || !_collator) {
        status = U_ZERO_ERROR;
        _collator = ucol_open("", &status); // the root collation
    }
    if (U_FAILURE(status) || !_collator) throw std::runtime_error("no collation available");
    // Secondary strength: letters and accents count, case does not.
    ucol_setAttribute(_collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(_collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    _asciiRank = CachedAsciiRanks(name, _collator);
}

TextCollation::~TextCollation()
{
    ucol_close(_collator);
}

int TextCollation::Compare(QStringView a, QStringView b) const
{
    return Sign(ucol_strcoll(_collator, Units(a), static_cast<int32_t>(a.size()), Units(b),
                             static_cast<int32_t>(b.size())));
}

int TextCollation::CompareUtf8(QByteArrayView a, QByteArrayView b) const
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = ucol_strcollUTF8(_collator, a.data(), static_cast<int32_t>(a.size()),
                                                     b.data(), static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status)) return Compare(QString::fromUtf8(a), QString::fromUtf8(b));
    return Sign(result);
}

void TextCollation::AppendKey(QStringView text, std::vector<std::uint8_t> &keys) const
{
    const std::size_t at = keys.size();
    // Most keys fit in about two bytes a character and a few for the levels.
    std::size_t room = static_cast<std::size_t>(text.size()) * 3 + 16;
    for (;;) {
        keys.resize(at + room);
        const int32_t length = ucol_getSortKey(_collator, Units(text), static_cast<int32_t>(text.size()),
                                               keys.data() + at, static_cast<int32_t>(room));
        if (length <= 0) {
            // No key (cannot happen for valid input): an empty text's place.
            keys.resize(at);
            keys.push_back(0);
            return;
        }
        if (static_cast<std::size_t>(length) <= room) {
            keys.resize(at + static_cast<std::size_t>(length)); // the zero is counted
            return;
        }
        room = static_cast<std::size_t>(length);
    }
}

bool TextCollation::AppendAsciiKey(QByteArrayView utf8, std::vector<std::uint8_t> &keys) const
{
    if (!_asciiRank) return false;
    for (const char c : utf8)
        if (c < FirstPrintable || c > LastPrintable) return false;
    const std::size_t at = keys.size();
    keys.resize(at + static_cast<std::size_t>(utf8.size()) + 1);
    std::uint8_t *key = keys.data() + at;
    for (const char c : utf8)
        *key++ = (*_asciiRank)[static_cast<std::uint8_t>(c)];
    *key = 0;
    return true;
}
