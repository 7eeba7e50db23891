#include "core/TextCollation.h"

#include <stdexcept>
#include <unicode/ucol.h>

namespace {

const UChar *Units(QStringView text)
{
    static_assert(sizeof(UChar) == sizeof(char16_t));
    return reinterpret_cast<const UChar *>(text.utf16());
}

} // namespace

TextCollation::TextCollation(const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    _collator = ucol_open(locale.name().toLatin1().constData(), &status);
    if (U_FAILURE(status) || !_collator) {
        status = U_ZERO_ERROR;
        _collator = ucol_open("", &status); // the root collation
    }
    if (U_FAILURE(status) || !_collator) throw std::runtime_error("no collation available");
    // Secondary strength: letters and accents count, case does not.
    ucol_setAttribute(_collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(_collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
}

TextCollation::~TextCollation()
{
    ucol_close(_collator);
}

int TextCollation::Compare(QStringView a, QStringView b) const
{
    const UCollationResult result = ucol_strcoll(_collator, Units(a), static_cast<int32_t>(a.size()),
                                                 Units(b), static_cast<int32_t>(b.size()));
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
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
