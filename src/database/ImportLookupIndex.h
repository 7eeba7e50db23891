#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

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

    std::vector<std::pair<int, double>> GetTransactionsByImportText(const QString &importText) const;
    bool HasTransactionWithMatchingFields(const QDate &date, double amount, int sourceAccountId,
                                          int targetAccountId) const;

    // Filled by the data-access object.
    bool WantsDate(std::int32_t yyyymmdd) const { return _dates.isEmpty() || _dates.contains(yyyymmdd); }
    bool WantsText(const QByteArray &utf8) const { return _texts.isEmpty() || _texts.contains(utf8); }
    void AddTransaction(std::int32_t yyyymmdd, std::int64_t sourceId, std::int64_t targetId, double amount);
    void AddImported(const QByteArray &utf8, int transactionId, double amount);
    void SetBuilt() { _built = true; }
    bool IsBuilt() const { return _built; }

private:
    struct Key
    {
        std::int32_t Date;
        std::int64_t Source;
        std::int64_t Target;
        bool operator==(const Key &other) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.Date, key.Source, key.Target);
    }

    QSet<std::int32_t> _dates;
    QSet<QByteArray> _texts;
    QHash<Key, std::vector<double>> _byFields;
    QHash<QByteArray, std::vector<std::pair<int, double>>> _byText;
    bool _built = false;
};
