#include "database/TemplateTable.h"

#include <algorithm>

namespace {

// UTF-16 code units order like code points except that surrogates (code points above U+FFFF)
// must come after U+E000..U+FFFF; UTF-8 bytes, which SQLite compares, order like code points.
bool CodePointLess(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const QChar *x = a.constData();
    const QChar *y = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t p = x[i].unicode(), q = y[i].unicode();
        if (p == q) continue;
        if (p >= 0xD800 && q >= 0xD800) {
            p = static_cast<char16_t>(p >= 0xE000 ? p - 0x800 : p + 0x2000);
            q = static_cast<char16_t>(q >= 0xE000 ? q - 0x800 : q + 0x2000);
        }
        return p < q;
    }
    return a.size() < b.size();
}

} // namespace

void TemplateTable::SortByName()
{
    const auto less = [](const TemplateRow &a, const TemplateRow &b) {
        return CodePointLess(a.TemplateName, b.TemplateName);
    };
    // Templates are often created in name order; then there is nothing to move.
    if (std::is_sorted(_rows.begin(), _rows.end(), less)) return;
    std::vector<std::uint32_t> order(_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return less(_rows[a], _rows[b]); });
    std::vector<TemplateRow> sorted;
    sorted.reserve(_rows.size());
    for (const std::uint32_t i : order)
        sorted.push_back(std::move(_rows[i]));
    _rows = std::move(sorted);
}

QString TemplateTable::PathOf(std::optional<std::int32_t> accountId) const
{
    if (!accountId || !_accounts) return QStringLiteral("");
    const AccountPathLookup::Entry *entry = _accounts->Find(*accountId);
    // The invisible root has a null path; the page shows both as empty.
    return entry && !entry->PathName.isNull() ? entry->PathName : QStringLiteral("");
}
