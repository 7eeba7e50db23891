#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/Money.h"
#include "database/LargeBlockAllocator.h"

// The two look-ups a CSV import makes for each statement line (earlier imports of the same
// raw line, and a booked transaction with the same date, amount and accounts), answered from
// one pass over the journal instead of one query per line. Results equal those of
// SQLiteDatabaseInterface::GetTransactionsByImportText and HasTransactionWithMatchingFields.
class ImportLookupIndex
{
public:
    // Restricts the pass to what the lines need; an empty set means every date or text.
    void AddDate(const QDate &date);
    void AddImportText(const QString &importText);

    // Amounts closer than this count as the same booking (compared in ticks, so 100.00 and
    // 100.005 differ exactly as 10.25 and 10.255 do).
    static constexpr Money MatchTolerance = Money::FromTicks(Money::TicksPerUnit / 200);
    static bool AmountsMatch(Money a, Money b) { return (a - b).Abs() < MatchTolerance; }

    std::vector<std::pair<int, Money>> GetTransactionsByImportText(const QString &importText) const;
    bool HasTransactionWithMatchingFields(const QDate &date, Money amount, int sourceAccountId,
                                          int targetAccountId) const;

    // Filled by the data-access object: BeginScan, then the Add calls, then EndScan.
    void BeginScan();
    bool WantsDate(std::int32_t yyyymmdd) const
    {
        if (_dates.isEmpty()) return true;
        const std::int64_t offset = static_cast<std::int64_t>(yyyymmdd) - _firstDay;
        return offset >= 0 && offset < static_cast<std::int64_t>(_dateMask.size()) &&
               _dateMask[static_cast<std::size_t>(offset)] != 0;
    }
    bool WantsText(const QByteArray &utf8) const { return _texts.isEmpty() || _texts.contains(qHash(utf8)); }
    void AddTransaction(std::int32_t yyyymmdd, std::int64_t sourceId, std::int64_t targetId, Money amount)
    {
        _byFields.push_back({yyyymmdd, sourceId, targetId, amount});
    }
    void AddImported(const QByteArray &utf8, int transactionId, Money amount);
    void EndScan();

private:
    struct Entry
    {
        std::int32_t Date;
        std::int64_t Source;
        std::int64_t Target;
        Money Amount;
    };

    QSet<std::int32_t> _dates;
    std::vector<char> _dateMask; // by yyyymmdd - _firstDay
    std::int32_t _firstDay = 0;
    // Hashes of the wanted texts, not copies: a statement's lines are many and long. A rare
    // collision only indexes one more text.
    QSet<std::size_t> _texts;
    std::vector<Entry, LargeBlockAllocator<Entry>> _byFields; // sorted by date, source, target
    QHash<QByteArray, std::vector<std::pair<int, Money>>> _byText;
};
