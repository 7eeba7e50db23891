/*
 * Answers whether an imported line is already booked, from an index filled in one scan. The dates
 * and texts to be asked for are registered first, BeginScan then clears old results and prepares
 * the date mask, and EndScan sorts the field entries once they are in. Queries come last, because
 * the field search relies on that sorting.
 */
#include "database/ImportLookupIndex.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "database/SQLiteDatabaseInterface.h"

namespace {

std::int32_t DayNumber(const QDate &date)
{
    // 2024-03-15 becomes 20240315. The numbers sort like the dates but have gaps: January 31 and
    // February 1 lie 70 apart.
    return date.year() * 10000 + date.month() * 100 + date.day();
}

} // namespace

void ImportLookupIndex::AddDate(const QDate &date)
{
    if (date.isValid()) _dates.insert(DayNumber(date));
}

void ImportLookupIndex::AddImportText(const QString &importText)
{
    // Stored import texts are trimmed when written; look them up the same way.
    const QString trimmed = importText.trimmed();
    // Just the hash is kept. A collision can let an unregistered text pass the later check, but
    // cannot return wrong rows, as _byText compares the full bytes.
    if (!trimmed.isEmpty()) _texts.insert(qHash(trimmed.toUtf8()));
}

void ImportLookupIndex::BeginScan()
{
    _byFields.clear();
    _byText.clear();
    _dateMask.clear();
    if (_dates.isEmpty()) return;
    const auto [low, high] = std::minmax_element(_dates.cbegin(), _dates.cend());
    _firstDay = *low;
    // One slot per number from lowest to highest: 20240130 to 20240202 takes 73 slots, and those
    // that are no registered day stay 0.
    _dateMask.assign(static_cast<std::size_t>(*high - *low + 1), 0);
    for (std::int32_t day : _dates)
        _dateMask[static_cast<std::size_t>(day - _firstDay)] = 1;
}

void ImportLookupIndex::EndScan()
{
    // Must order by the same three fields as the binary search in
    // HasTransactionWithMatchingFields.
    std::sort(_byFields.begin(), _byFields.end(), [](const Entry &a, const Entry &b) {
        return std::tie(a.Date, a.Source, a.Target) < std::tie(b.Date, b.Source, b.Target);
    });
}

void ImportLookupIndex::AddImported(const QByteArray &utf8, int transactionId, Money amount)
{
    // Several transactions can share one text, so they collect in a list in scan order.
    _byText[utf8].emplace_back(transactionId, amount);
}

std::vector<std::pair<int, Money>>
ImportLookupIndex::GetTransactionsByImportText(const QString &importText) const
{
    if (importText.isEmpty()) return {};
    const QByteArray key =
        SQLiteDatabaseInterface::SQLNotNullString(importText, QStringLiteral("ImportRawText"))
            .toString()
            .toUtf8();
    // Throwing keeps "never registered" apart from "nothing found". With no texts registered the
    // check is off.
    if (!_texts.isEmpty() && !_texts.contains(qHash(key)))
        throw std::out_of_range("import text was not indexed");
    return _byText.value(key);
}

bool ImportLookupIndex::HasTransactionWithMatchingFields(const QDate &date, Money amount, int sourceAccountId,
                                                         int targetAccountId) const
{
    const std::int32_t day = DayNumber(date);
    // Returning false for an unregistered date would wrongly read as "not booked yet".
    if (!_dates.isEmpty() && !_dates.contains(day)) throw std::out_of_range("date was not indexed");
    const Entry probe{day, sourceAccountId, targetAccountId, Money()};
    auto key = [](const Entry &e) { return std::tie(e.Date, e.Source, e.Target); };
    auto it = std::lower_bound(_byFields.begin(), _byFields.end(), probe,
                               [&](const Entry &a, const Entry &b) { return key(a) < key(b); });
    // The amount is not part of the sort key, so the whole run of entries with equal date and
    // accounts is tried.
    for (; it != _byFields.end() && key(*it) == key(probe); ++it)
        if (AmountsMatch(it->Amount, amount)) return true;
    return false;
}
