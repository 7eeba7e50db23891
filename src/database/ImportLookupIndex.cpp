#include "database/ImportLookupIndex.h"

#include <cmath>
#include <stdexcept>

#include "database/SQLiteDatabaseInterface.h"

namespace {

std::int32_t DayNumber(const QDate &date)
{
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
    if (!trimmed.isEmpty()) _texts.insert(trimmed.toUtf8());
}

void ImportLookupIndex::AddTransaction(std::int32_t yyyymmdd, std::int64_t sourceId, std::int64_t targetId,
                                       double amount)
{
    _byFields[Key{yyyymmdd, sourceId, targetId}].push_back(amount);
}

void ImportLookupIndex::AddImported(const QByteArray &utf8, int transactionId, double amount)
{
    _byText[utf8].emplace_back(transactionId, amount);
}

std::vector<std::pair<int, double>>
ImportLookupIndex::GetTransactionsByImportText(const QString &importText) const
{
    if (importText.isEmpty()) return {};
    const QByteArray key =
        SQLiteDatabaseInterface::SQLNotNullString(importText, QStringLiteral("Text")).toString().toUtf8();
    if (!_texts.isEmpty() && !_texts.contains(key)) throw std::out_of_range("import text was not indexed");
    return _byText.value(key);
}

bool ImportLookupIndex::HasTransactionWithMatchingFields(const QDate &date, double amount,
                                                         int sourceAccountId, int targetAccountId) const
{
    const std::int32_t day = DayNumber(date);
    if (!_dates.isEmpty() && !_dates.contains(day)) throw std::out_of_range("date was not indexed");
    const auto it = _byFields.constFind(Key{day, sourceAccountId, targetAccountId});
    if (it == _byFields.constEnd()) return false;
    for (double stored : *it)
        if (std::fabs(stored - amount) < 0.005) return true;
    return false;
}
