#include "database/TemplateTable.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

void TemplateTable::Clear()
{
    _rows.clear();
    _texts.clear();
    _ordered = true;
    _accounts.reset();
}

std::uint32_t TemplateTable::Store(std::string_view utf8)
{
    if (_texts.size() + utf8.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("template texts too long");
    const auto offset = static_cast<std::uint32_t>(_texts.size());
    _texts.append(utf8);
    return offset;
}

void TemplateTable::Append(TemplateRow row, std::string_view name, std::string_view text)
{
    // Invalid UTF-8 is stored as the text shows it (with replacement characters), so that
    // comparing bytes gives the same answer as comparing the texts.
    QByteArray nameFixed, textFixed;
    if (!IsAscii(name)) {
        nameFixed = ToString(name).toUtf8();
        name = std::string_view(nameFixed.constData(), static_cast<std::size_t>(nameFixed.size()));
    }
    if (!IsAscii(text)) {
        textFixed = ToString(text).toUtf8();
        text = std::string_view(textFixed.constData(), static_cast<std::size_t>(textFixed.size()));
    }
    // UTF-8 bytes order like code points, which is SQLite's binary order.
    if (_ordered && !_rows.empty() && name < NameUtf8(RowCount() - 1)) _ordered = false;
    row.NameOffset = Store(name);
    row.NameLength = static_cast<std::uint32_t>(name.size());
    row.TextOffset = Store(text);
    row.TextLength = static_cast<std::uint32_t>(text.size());
    _rows.push_back(row);
}

void TemplateTable::SortByName()
{
    // Templates are often created in name order; then there is nothing to move.
    if (_ordered) return;
    const auto nameOf = [this](const TemplateRow &row) {
        return std::string_view(_texts).substr(row.NameOffset, row.NameLength);
    };
    std::stable_sort(_rows.begin(), _rows.end(),
                     [&](const TemplateRow &a, const TemplateRow &b) { return nameOf(a) < nameOf(b); });
    _ordered = true;
}

QString TemplateTable::PathOf(std::optional<std::int32_t> accountId) const
{
    if (!accountId || !_accounts) return QStringLiteral("");
    const AccountPathLookup::Entry *entry = _accounts->Find(*accountId);
    // The invisible root has a null path; the page shows both as empty.
    return entry && !entry->PathName.isNull() ? entry->PathName : QStringLiteral("");
}
