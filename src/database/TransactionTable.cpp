#include "database/TransactionTable.h"

#include <QLocale>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <sqlcipher/sqlite3.h>
#include <system_error>
#include <thread>
#include <vector>

#include "core/General.h"
#include "core/Money.h"
#include "database/DataTable.h"
#include "database/SQLiteError.h"

namespace {

bool Digits(const char *text, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

int Number(const char *text, int from, int to)
{
    int value = 0;
    for (int i = from; i < to; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

QString TwoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

constexpr int DateColumn = 0;
constexpr int CreationColumn = 1;
constexpr int ChangeColumn = 2;

std::int64_t IrregularKey(std::int32_t id, int column)
{
    return (static_cast<std::int64_t>(id) << 2) | column;
}

} // namespace

// ---- AccountPathLookup ----

std::shared_ptr<const AccountPathLookup> AccountPathLookup::FromAccounts(const DataTable &accounts)
{
    auto lookup = std::make_shared<AccountPathLookup>();
    const int idIndex = accounts.ColumnIndex(QStringLiteral("AccountID"));
    const int typeIndex = accounts.ColumnIndex(QStringLiteral("AccountType"));
    const int pathIndex = accounts.ColumnIndex(QStringLiteral("PathName"));
    std::int64_t maxId = -1;
    for (const DataRow &row : accounts.Rows())
        maxId = std::max<std::int64_t>(maxId, row.Value(idIndex).toLongLong());
    lookup->_index = IdMap<std::int32_t>(maxId, -1);
    for (const DataRow &row : accounts.Rows()) {
        const std::int64_t id = row.Value(idIndex).toLongLong();
        Entry entry;
        entry.PathName = row.IsNull(pathIndex) ? QString() : row.Value(pathIndex).toString();
        const int type = static_cast<int>(row.Value(typeIndex).toLongLong());
        entry.Type = (type >= 0 && type <= 3) ? static_cast<AccountTyp>(type) : AccountTyp::Invalid;
        std::int32_t &slot = lookup->_index.At(id);
        if (slot < 0) slot = static_cast<std::int32_t>(lookup->_entries.size());
        lookup->_entries.push_back(std::move(entry));
        lookup->_ids.push_back(id);
    }
    return lookup;
}

int AccountPathLookup::IndexOf(std::int64_t accountId) const
{
    return _index.Get(accountId);
}

const AccountPathLookup::Entry *AccountPathLookup::Find(std::int64_t accountId) const
{
    const int index = IndexOf(accountId);
    return index < 0 ? nullptr : &_entries[static_cast<std::size_t>(index)];
}

QString AccountPathLookup::PathOf(std::int64_t accountId) const
{
    const Entry *entry = Find(accountId);
    return entry ? entry->PathName : QString();
}

// ---- JournalFilter ----

bool JournalFilter::HasAnyCriteria() const
{
    return !DateMin.isNull() || !DateMax.isNull() || !SourceAccountName.trimmed().isEmpty() ||
           !TargetAccountName.trimmed().isEmpty() || !Text.trimmed().isEmpty() ||
           !VoucherId.trimmed().isEmpty() || !std::isnan(AmountMin) || !std::isnan(AmountMax) ||
           Type != RecordType::Invalid;
}

int JournalId(std::int64_t id)
{
    if (id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max())
        throw SQLiteError(SQLITE_RANGE, QStringLiteral("Id out of range: ") + QString::number(id));
    return static_cast<int>(id);
}

// ---- TransactionTable ----

std::int32_t TransactionTable::ParseDbDate(const char *text, int len)
{
    if (!text || len != 10 || text[4] != '-' || text[7] != '-' || !Digits(text, 0, 4) ||
        !Digits(text, 5, 7) || !Digits(text, 8, 10))
        return TransactionRow::IrregularDate;
    const std::int32_t value = Number(text, 0, 4) * 10000 + Number(text, 5, 7) * 100 + Number(text, 8, 10);
    return value == 0 ? TransactionRow::IrregularDate : value;
}

std::int64_t TransactionTable::ParseDbDateTime(const char *text, int len)
{
    if (!text || len != 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':' ||
        !Digits(text, 11, 13) || !Digits(text, 14, 16) || !Digits(text, 17, 19))
        return TransactionRow::IrregularDate;
    const std::int32_t date = ParseDbDate(text, 10);
    if (date == TransactionRow::IrregularDate) return TransactionRow::IrregularDate;
    return static_cast<std::int64_t>(date) * 1000000 + Number(text, 11, 13) * 10000 +
           Number(text, 14, 16) * 100 + Number(text, 17, 19);
}

QString TransactionTable::FormatDbDate(std::int32_t date)
{
    return QString::number(date / 10000).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') +
           TwoDigits(date / 100 % 100) + QLatin1Char('-') + TwoDigits(date % 100);
}

void TransactionTable::Reserve(std::size_t rows, std::size_t textBytes)
{
    _rows.reserve(rows);
    _pool.reserve(textBytes);
}

std::uint32_t TransactionTable::AddText(const char *text, int len)
{
    const auto offset = static_cast<std::uint32_t>(_pool.size());
    if (len > 0) _pool.insert(_pool.end(), text, text + len);
    return offset;
}

QByteArrayView TransactionTable::DistinctText(std::uint32_t textId) const
{
    const Slice &slice = _texts[textId];
    return QByteArrayView(_pool.data() + slice.Offset, static_cast<qsizetype>(slice.Length));
}

void TransactionTable::GrowTextIndex()
{
    _textIndex.assign(std::max<std::size_t>(1024, _textIndex.size() * 2), TransactionRow::NullText);
    const std::size_t mask = _textIndex.size() - 1;
    for (std::uint32_t id = 0; id < _texts.size(); ++id) {
        std::size_t slot = qHash(DistinctText(id)) & mask;
        while (_textIndex[slot] != TransactionRow::NullText)
            slot = (slot + 1) & mask;
        _textIndex[slot] = id;
    }
}

std::uint32_t TransactionTable::InternText(const char *text, int len)
{
    const QByteArrayView bytes(text, std::max(len, 0));
    // At most half full, so a probe ends soon.
    if (_textIndex.size() < 2 * (_texts.size() + 1)) GrowTextIndex();
    const std::size_t mask = _textIndex.size() - 1;
    for (std::size_t slot = qHash(bytes) & mask;; slot = (slot + 1) & mask) {
        std::uint32_t &entry = _textIndex[slot];
        if (entry == TransactionRow::NullText) {
            entry = static_cast<std::uint32_t>(_texts.size());
            _texts.push_back({AddText(text, len), static_cast<std::uint32_t>(bytes.size())});
            return entry;
        }
        if (DistinctText(entry) == bytes) return entry;
    }
}

void TransactionTable::Append(std::int64_t id, const char *date, int dateLen, std::int64_t sourceId,
                              std::int64_t targetId, const char *text, int textLen, double amount,
                              const char *creationDate, int creationLen, const char *changeDate,
                              int changeLen, const char *voucher, int voucherLen)
{
    TransactionRow row;
    row.TransactionID = JournalId(id);
    row.SourceAccountID = JournalId(sourceId);
    row.TargetAccountID = JournalId(targetId);
    row.Amount = Money::FromDouble(amount).Ticks();
    row.Date = ParseDbDate(date, dateLen);
    if (row.Date == TransactionRow::IrregularDate)
        _irregular.insert(IrregularKey(row.TransactionID, DateColumn), QString::fromUtf8(date, dateLen));
    row.CreationDate = ParseDbDateTime(creationDate, creationLen);
    if (row.CreationDate == TransactionRow::IrregularDate)
        _irregular.insert(IrregularKey(row.TransactionID, CreationColumn),
                          QString::fromUtf8(creationDate, creationLen));
    if (!changeDate) {
        row.ChangeDate = TransactionRow::NullDate;
    } else {
        row.ChangeDate = ParseDbDate(changeDate, changeLen);
        if (row.ChangeDate == TransactionRow::IrregularDate)
            _irregular.insert(IrregularKey(row.TransactionID, ChangeColumn),
                              QString::fromUtf8(changeDate, changeLen));
    }
    row.TextId = InternText(text, textLen);
    if (voucher) {
        row.VoucherLength = static_cast<std::uint32_t>(voucherLen);
        row.VoucherOffset = AddText(voucher, voucherLen);
    }
    _rows.push_back(row);
}

namespace {

// Runs `work(i)` for i in 0..count-1 on up to `threads` threads (this one among them).
template <typename Work>
void ForEachIndex(std::size_t count, int threads, const Work &work)
{
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> helpers;
    const auto wanted = std::min<std::size_t>(count, static_cast<std::size_t>(std::max(threads, 1)));
    try {
        for (std::size_t t = 1; t < wanted; ++t)
            helpers.emplace_back(run);
    } catch (const std::system_error &) {
        // Fewer threads then.
    }
    run();
    for (std::thread &helper : helpers)
        helper.join();
}

} // namespace

TransactionTable TransactionTable::Join(std::vector<TransactionTable> &parts, std::size_t room, int threads)
{
    TransactionTable table;
    if (parts.empty()) return table;
    table._accounts = parts.front()._accounts;
    const std::size_t count = parts.size();
    std::size_t rowCount = 0, poolBytes = 0;
    for (TransactionTable &part : parts) {
        part._textIndex = {}; // the parts' own look-ups are not needed any more
        rowCount += part._rows.size();
        poolBytes += part._pool.size();
        for (auto it = part._irregular.cbegin(); it != part._irregular.cend(); ++it)
            table._irregular.insert(it.key(), it.value());
    }

    // Equal texts get one number: the texts are split by their hash into shards, each shard
    // numbered on its own thread, then the shards follow each other.
    constexpr std::size_t shards = 64;
    // Hashes as the table's look-up uses them (it masks the low bits of qHash); 32 bits are
    // more than any mask of a table of 32-bit text numbers takes.
    const auto shardOf = [](std::uint32_t hash) { return (hash >> 20) % shards; };
    std::vector<std::vector<std::uint32_t>> hashes(count);
    std::vector<std::vector<std::vector<std::uint32_t>>> byShard(count);
    ForEachIndex(count, threads, [&](std::size_t k) {
        const TransactionTable &part = parts[k];
        hashes[k].resize(part._texts.size());
        byShard[k].resize(shards);
        for (std::uint32_t id = 0; id < part._texts.size(); ++id) {
            hashes[k][id] = static_cast<std::uint32_t>(qHash(part.DistinctText(id)));
            byShard[k][shardOf(hashes[k][id])].push_back(id);
        }
    });
    struct ShardText
    {
        std::size_t Part;
        std::uint32_t Id; // in its part
        std::uint32_t Hash;
    };
    std::vector<std::vector<ShardText>> shardTexts(shards);
    std::vector<std::vector<std::uint32_t>> textIds(
        count); // by part and text: number in its shard, then overall
    for (std::size_t k = 0; k < count; ++k)
        textIds[k].resize(parts[k]._texts.size());
    ForEachIndex(shards, threads, [&](std::size_t shard) {
        std::vector<ShardText> &texts = shardTexts[shard];
        std::vector<std::uint32_t> index(1024, TransactionRow::NullText);
        for (std::size_t k = 0; k < count; ++k)
            for (const std::uint32_t id : byShard[k][shard]) {
                if (index.size() < 2 * (texts.size() + 1)) {
                    index.assign(index.size() * 2, TransactionRow::NullText);
                    for (std::uint32_t t = 0; t < texts.size(); ++t) {
                        std::size_t slot = texts[t].Hash & (index.size() - 1);
                        while (index[slot] != TransactionRow::NullText)
                            slot = (slot + 1) & (index.size() - 1);
                        index[slot] = t;
                    }
                }
                const std::uint32_t hash = hashes[k][id];
                const QByteArrayView bytes = parts[k].DistinctText(id);
                for (std::size_t slot = hash & (index.size() - 1);; slot = (slot + 1) & (index.size() - 1)) {
                    std::uint32_t &entry = index[slot];
                    if (entry == TransactionRow::NullText) {
                        entry = static_cast<std::uint32_t>(texts.size());
                        texts.push_back({k, id, hash});
                    } else if (texts[entry].Hash != hash ||
                               parts[texts[entry].Part].DistinctText(texts[entry].Id) != bytes) {
                        continue;
                    }
                    textIds[k][id] = entry;
                    break;
                }
            }
    });
    byShard.clear();
    std::vector<std::uint32_t> shardBase(shards + 1, 0);
    for (std::size_t shard = 0; shard < shards; ++shard)
        shardBase[shard + 1] = shardBase[shard] + static_cast<std::uint32_t>(shardTexts[shard].size());
    ForEachIndex(count, threads, [&](std::size_t k) {
        for (std::size_t id = 0; id < textIds[k].size(); ++id)
            textIds[k][id] += shardBase[shardOf(hashes[k][id])];
        hashes[k] = {};
    });
    // Each text's bytes once, then the vouchers as the rows come.
    table._pool.reserve(poolBytes);
    table._texts.resize(shardBase[shards]);
    table._textIndex.assign(std::max<std::size_t>(1024, std::bit_ceil(2 * (table._texts.size() + 1))),
                            TransactionRow::NullText);
    const std::size_t mask = table._textIndex.size() - 1;
    for (std::size_t shard = 0; shard < shards; ++shard) {
        for (std::size_t t = 0; t < shardTexts[shard].size(); ++t) {
            const ShardText &text = shardTexts[shard][t];
            const QByteArrayView bytes = parts[text.Part].DistinctText(text.Id);
            const std::uint32_t id = shardBase[shard] + static_cast<std::uint32_t>(t);
            table._texts[id] = {table.AddText(bytes.data(), static_cast<int>(bytes.size())),
                                static_cast<std::uint32_t>(bytes.size())};
            std::size_t slot = text.Hash & mask;
            while (table._textIndex[slot] != TransactionRow::NullText)
                slot = (slot + 1) & mask;
            table._textIndex[slot] = id;
        }
        shardTexts[shard] = {};
    }

    // In load order each part is ascending, as one read gives the rows; then the joined rows go
    // in backwards, which is the journal's order, and need no sort.
    std::atomic<bool> ascending{true};
    ForEachIndex(count, threads, [&](std::size_t k) {
        const RowVector &rows = parts[k]._rows;
        for (std::size_t i = 1; i < rows.size() && ascending.load(std::memory_order_relaxed); ++i)
            if (table.CompareForJournal(rows[i - 1], rows[i]) > 0) ascending = false;
    });
    for (std::size_t k = 1, last = 0; k < count && ascending; ++k) {
        if (parts[k]._rows.empty()) continue;
        if (!parts[last]._rows.empty() &&
            table.CompareForJournal(parts[last]._rows.back(), parts[k]._rows.front()) > 0)
            ascending = false;
        last = k;
    }
    // One row after the other, each part freed once copied: the rows are never held twice.
    table._rows.reserve(rowCount + room);
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t k = ascending ? count - 1 - n : n;
        const TransactionTable &part = parts[k];
        const auto copy = [&](const TransactionRow &source) {
            TransactionRow row = source;
            row.TextId = textIds[k][row.TextId];
            if (row.VoucherLength != TransactionRow::NullText)
                row.VoucherOffset =
                    table.AddText(part._pool.data() + row.VoucherOffset, static_cast<int>(row.VoucherLength));
            table._rows.push_back(row);
        };
        if (ascending)
            std::for_each(part._rows.rbegin(), part._rows.rend(), copy);
        else
            std::for_each(part._rows.begin(), part._rows.end(), copy);
        parts[k] = TransactionTable();
        textIds[k] = {};
    }
    if (!ascending) table.SortForJournal();
    return table;
}

QString TransactionTable::IrregularText(std::int32_t id, int column) const
{
    return _irregular.value(IrregularKey(id, column));
}

QString TransactionTable::PoolText(std::uint32_t offset, std::uint32_t length) const
{
    return QString::fromUtf8(_pool.data() + offset, static_cast<qsizetype>(length));
}

QString TransactionTable::DateText(int index) const
{
    const TransactionRow &row = Row(index);
    return row.Date == TransactionRow::IrregularDate ? IrregularText(row.TransactionID, DateColumn)
                                                     : FormatDbDate(row.Date);
}

QString TransactionTable::FormatDbDateTime(std::int64_t dateTime)
{
    const std::int64_t time = dateTime % 1000000;
    return FormatDbDate(static_cast<std::int32_t>(dateTime / 1000000)) + QLatin1Char(' ') +
           TwoDigits(static_cast<int>(time / 10000)) + QLatin1Char(':') +
           TwoDigits(static_cast<int>(time / 100 % 100)) + QLatin1Char(':') +
           TwoDigits(static_cast<int>(time % 100));
}

QString TransactionTable::CreationDateText(int index) const
{
    const TransactionRow &row = Row(index);
    if (row.CreationDate == TransactionRow::IrregularDate)
        return IrregularText(row.TransactionID, CreationColumn);
    return FormatDbDateTime(row.CreationDate);
}

QString TransactionTable::ChangeDateText(int index) const
{
    const TransactionRow &row = Row(index);
    if (row.ChangeDate == TransactionRow::NullDate) return QString();
    if (row.ChangeDate == TransactionRow::IrregularDate)
        return IrregularText(row.TransactionID, ChangeColumn);
    return FormatDbDate(row.ChangeDate);
}

QString TransactionTable::Text(int index) const
{
    QString text = QString::fromUtf8(TextBytes(index));
    if (text.isNull()) text = QStringLiteral("");
    return text;
}

QString TransactionTable::VoucherID(int index) const
{
    const TransactionRow &row = Row(index);
    if (row.VoucherLength == TransactionRow::NullText) return QString();
    QString voucher = PoolText(row.VoucherOffset, row.VoucherLength);
    if (voucher.isNull()) voucher = QStringLiteral("");
    return voucher;
}

QByteArrayView TransactionTable::TextBytes(int index) const
{
    return DistinctText(Row(index).TextId);
}

QByteArrayView TransactionTable::VoucherBytes(int index) const
{
    const TransactionRow &row = Row(index);
    if (row.VoucherLength == TransactionRow::NullText) return {};
    return QByteArrayView(_pool.data() + row.VoucherOffset, static_cast<qsizetype>(row.VoucherLength));
}

QDate TransactionTable::DateValue(int index) const
{
    const TransactionRow &row = Row(index);
    if (row.Date == TransactionRow::IrregularDate)
        return General::ParseDbDate(IrregularText(row.TransactionID, DateColumn));
    return QDate(row.Date / 10000, row.Date / 100 % 100, row.Date % 100); // null when not a calendar date
}

QString TransactionTable::SourceAccountPath(int index) const
{
    return _accounts ? _accounts->PathOf(Row(index).SourceAccountID) : QString();
}

QString TransactionTable::TargetAccountPath(int index) const
{
    return _accounts ? _accounts->PathOf(Row(index).TargetAccountID) : QString();
}

RecordType TransactionTable::RecordTypeOf(int index) const
{
    return Defs::GetRecordTyp(SourceAccountPath(index), TargetAccountPath(index));
}

int TransactionTable::CompareForJournal(const TransactionRow &a, const TransactionRow &b) const
{
    // By Date, then CreationDate, compared as the stored texts compare (the numbers compare like
    // the texts while both are in the stored form), then by id.
    auto dateText = [this](const TransactionRow &r) {
        return (r.Date == TransactionRow::IrregularDate ? IrregularText(r.TransactionID, DateColumn)
                                                        : FormatDbDate(r.Date))
            .toUtf8();
    };
    auto creationText = [this](const TransactionRow &r) {
        return (r.CreationDate == TransactionRow::IrregularDate
                    ? IrregularText(r.TransactionID, CreationColumn)
                    : FormatDbDateTime(r.CreationDate))
            .toUtf8();
    };
    if (a.Date != TransactionRow::IrregularDate && b.Date != TransactionRow::IrregularDate) {
        if (a.Date != b.Date) return a.Date < b.Date ? -1 : 1;
    } else {
        const QByteArray x = dateText(a), y = dateText(b);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.CreationDate != TransactionRow::IrregularDate && b.CreationDate != TransactionRow::IrregularDate) {
        if (a.CreationDate != b.CreationDate) return a.CreationDate < b.CreationDate ? -1 : 1;
    } else {
        const QByteArray x = creationText(a), y = creationText(b);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.TransactionID < b.TransactionID ? -1 : a.TransactionID > b.TransactionID ? 1 : 0;
}

void TransactionTable::SortForJournal()
{
    auto compare = [this](const TransactionRow &a, const TransactionRow &b) {
        return CompareForJournal(a, b);
    };
    // A journal read in id order is usually in date order already: then reversing is enough.
    const bool ascending =
        std::is_sorted(_rows.begin(), _rows.end(),
                       [&](const TransactionRow &a, const TransactionRow &b) { return compare(a, b) < 0; });
    if (ascending)
        std::reverse(_rows.begin(), _rows.end());
    else
        std::sort(_rows.begin(), _rows.end(),
                  [&](const TransactionRow &a, const TransactionRow &b) { return compare(a, b) > 0; });
}

int TransactionTable::IndexOfId(std::int32_t id) const
{
    for (std::size_t i = 0; i < _rows.size(); ++i)
        if (_rows[i].TransactionID == id) return static_cast<int>(i);
    return -1;
}

int TransactionTable::InsertRow(const TransactionTable &from, int index)
{
    const TransactionRow &source = from.Row(index);
    TransactionRow row = source;
    const QByteArrayView text = from.TextBytes(index);
    row.TextId = InternText(text.data(), static_cast<int>(text.size()));
    if (source.VoucherLength != TransactionRow::NullText)
        row.VoucherOffset =
            AddText(from._pool.data() + source.VoucherOffset, static_cast<int>(source.VoucherLength));
    for (const int column : {DateColumn, CreationColumn, ChangeColumn}) {
        const std::int64_t key = IrregularKey(row.TransactionID, column);
        if (const auto it = from._irregular.constFind(key); it != from._irregular.constEnd())
            _irregular.insert(key, *it);
    }
    const auto at = std::lower_bound(
        _rows.begin(), _rows.end(), row,
        [this](const TransactionRow &a, const TransactionRow &b) { return CompareForJournal(a, b) > 0; });
    const auto inserted = _rows.insert(at, row);
    return static_cast<int>(inserted - _rows.begin());
}

int TransactionTable::ReplaceRow(int index, const TransactionTable &from, int fromIndex)
{
    const TransactionRow &source = from.Row(fromIndex);
    TransactionRow row = source;
    const QByteArrayView text = from.TextBytes(fromIndex);
    row.TextId = InternText(text.data(), static_cast<int>(text.size()));
    if (source.VoucherLength != TransactionRow::NullText)
        row.VoucherOffset =
            AddText(from._pool.data() + source.VoucherOffset, static_cast<int>(source.VoucherLength));
    for (const int column : {DateColumn, CreationColumn, ChangeColumn}) {
        const std::int64_t oldKey =
            IrregularKey(_rows[static_cast<std::size_t>(index)].TransactionID, column);
        _irregular.remove(oldKey);
        const std::int64_t key = IrregularKey(row.TransactionID, column);
        if (const auto it = from._irregular.constFind(key); it != from._irregular.constEnd())
            _irregular.insert(key, *it);
    }
    // The first place whose row comes after the changed one; the old row still sits at `index`.
    const auto at = std::lower_bound(
        _rows.begin(), _rows.end(), row,
        [this](const TransactionRow &a, const TransactionRow &b) { return CompareForJournal(a, b) > 0; });
    const auto old = _rows.begin() + index;
    auto place = at;
    if (at <= old) {
        std::rotate(at, old, old + 1);
    } else {
        std::rotate(old, old + 1, at);
        place = at - 1;
    }
    *place = row;
    return static_cast<int>(place - _rows.begin());
}

void TransactionTable::RemoveRow(int index)
{
    const auto at = _rows.begin() + index;
    for (const int column : {DateColumn, CreationColumn, ChangeColumn})
        _irregular.remove(IrregularKey(at->TransactionID, column));
    // Its text stays a distinct text and its voucher bytes stay in the pool: compacting would cost
    // more than they take.
    _rows.erase(at);
}

namespace {

// A bound of the amount criterion in ticks; open (NaN) and bounds beyond any amount become the
// ends of the range.
std::int64_t AmountBound(double value, bool lower)
{
    constexpr double limit = 9.0e14; // well inside what Money holds
    if (std::isnan(value))
        return lower ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    if (value >= limit) return std::numeric_limits<std::int64_t>::max();
    if (value <= -limit) return std::numeric_limits<std::int64_t>::min();
    return Money::FromDouble(value).Ticks();
}

// The journal filter over one row, given what the caller knows of it.
struct FilterEvaluation
{
    explicit FilterEvaluation(const JournalFilter &filter) : Filter(filter)
    {
        DateActive = !filter.DateMin.isNull() || !filter.DateMax.isNull();
        SourceActive = !filter.SourceAccountName.trimmed().isEmpty();
        TargetActive = !filter.TargetAccountName.trimmed().isEmpty();
        TextActive = !filter.Text.trimmed().isEmpty();
        VoucherActive = !filter.VoucherId.trimmed().isEmpty();
        AmountActive = !std::isnan(filter.AmountMin) || !std::isnan(filter.AmountMax);
        TypeActive = filter.Type != RecordType::Invalid;
        Any = DateActive || SourceActive || TargetActive || TextActive || VoucherActive || AmountActive ||
              TypeActive;
        DateMin = filter.DateMin.isNull() ? QDate(1, 1, 1) : filter.DateMin;
        DateMax = filter.DateMax.isNull() ? QDate(9999, 12, 31) : filter.DateMax;
        AmountMin = AmountBound(filter.AmountMin, true);
        AmountMax = AmountBound(filter.AmountMax, false);
        if (TextActive) TextNeedle = Needle(filter.Text);
        if (VoucherActive) VoucherNeedle = Needle(filter.VoucherId);
        AsciiUpperIsCultureUpper = (TextActive || VoucherActive) && CultureUpperCasesAsciiAsAscii();
    }

    bool Text(const QString &cell, const QString &criterion) const
    {
        return General::StringFound(cell, criterion, Filter.WholeWordMatch, true);
    }

    // The same test on stored UTF-8 bytes (a null view: a null cell). An ASCII cell is searched
    // in place when the culture upper-cases ASCII as ASCII does; anything else is decoded.
    bool TextBytes(QByteArrayView cell, const QString &criterion, const QByteArray &needle) const
    {
        if (cell.isNull()) return false; // as StringFound with a null cell and a set criterion
        if (!Filter.WholeWordMatch && AsciiUpperIsCultureUpper && IsAscii(cell)) {
            if (!IsAscii(needle)) return false; // an ASCII text upper-cases to ASCII only
            return ContainsUpper(cell, needle);
        }
        return Text(QString::fromUtf8(cell), criterion);
    }

    static bool IsAscii(QByteArrayView bytes)
    {
        for (const char c : bytes)
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        return true;
    }

    static char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

    static bool ContainsUpper(QByteArrayView cell, const QByteArray &needle)
    {
        const qsizetype n = needle.size();
        for (qsizetype start = 0; start + n <= cell.size(); ++start) {
            qsizetype i = 0;
            while (i < n && Upper(cell[start + i]) == needle[i])
                ++i;
            if (i == n) return true;
        }
        return false;
    }

    // What StringFound searches for, upper-cased by the culture.
    static QByteArray Needle(const QString &criterion)
    {
        return QLocale().toUpper(criterion.trimmed()).toUtf8();
    }

    // True for the cultures the program uses; a culture with its own casing of ASCII letters
    // (Turkish dotted i) takes the decoding path.
    static bool CultureUpperCasesAsciiAsAscii()
    {
        QString ascii;
        QByteArray upper;
        for (int c = 1; c < 0x80; ++c) {
            ascii.append(QChar(c));
            upper.append(Upper(static_cast<char>(c)));
        }
        return QLocale().toUpper(ascii) == QString::fromLatin1(upper);
    }

    // Combines the tests of the active criteria, running each only when needed. `row` answers
    // Date(), SourcePasses(), TargetPasses(), TextPasses(), VoucherPasses(), AmountTicks() and
    // Type().
    template <typename RowView>
    bool Passes(const RowView &row) const
    {
        const bool active[] = {DateActive,    SourceActive, TargetActive, TextActive,
                               VoucherActive, AmountActive, TypeActive};
        for (int i = 0; i < 7; ++i) {
            if (!active[i]) continue;
            const bool passed = Test(i, row);
            if (Filter.UseOrLogic && passed) return true;
            if (!Filter.UseOrLogic && !passed) return false;
        }
        return !Filter.UseOrLogic;
    }

    template <typename RowView>
    bool Test(int criterion, const RowView &row) const
    {
        switch (criterion) {
        case 0:
            return DateMin <= row.Date() && row.Date() <= DateMax;
        case 1:
            return row.SourcePasses();
        case 2:
            return row.TargetPasses();
        case 3:
            return row.TextPasses();
        case 4:
            return row.VoucherPasses();
        case 5: {
            const std::int64_t amount = row.AmountTicks();
            return AmountMin <= amount && amount <= AmountMax;
        }
        default:
            return row.Type() == Filter.Type;
        }
    }

    const JournalFilter &Filter;
    bool DateActive, SourceActive, TargetActive, TextActive, VoucherActive, AmountActive, TypeActive, Any;
    QDate DateMin, DateMax;
    std::int64_t AmountMin, AmountMax; // ticks
    QByteArray TextNeedle, VoucherNeedle;
    bool AsciiUpperIsCultureUpper = false;
};

} // namespace

std::vector<int> TransactionTable::RowsPassing(const JournalFilter &filter) const
{
    return PassingIn(filter, 0, RowCount());
}

bool TransactionTable::RowPasses(const JournalFilter &filter, int index) const
{
    return !PassingIn(filter, index, index + 1).empty();
}

std::vector<int> TransactionTable::PassingIn(const JournalFilter &filter, int first, int last) const
{
    std::vector<int> passing;
    const FilterEvaluation eval(filter);
    if (!eval.Any) {
        passing.resize(static_cast<std::size_t>(last - first));
        std::iota(passing.begin(), passing.end(), first);
        return passing;
    }
    // Account criteria depend only on the account, the text criterion only on the distinct
    // text: each is decided once.
    const int accountCount = _accounts ? _accounts->Count() : 0;
    std::vector<signed char> sourcePass(static_cast<std::size_t>(accountCount), 0);
    std::vector<signed char> targetPass(static_cast<std::size_t>(accountCount), 0);
    std::vector<AccountTyp> pathType(static_cast<std::size_t>(accountCount), AccountTyp::Invalid);
    for (int i = 0; i < accountCount; ++i) {
        const QString &path = _accounts->At(i).PathName;
        if (eval.SourceActive)
            sourcePass[static_cast<std::size_t>(i)] = eval.Text(path, filter.SourceAccountName);
        if (eval.TargetActive)
            targetPass[static_cast<std::size_t>(i)] = eval.Text(path, filter.TargetAccountName);
        pathType[static_cast<std::size_t>(i)] = Defs::GetAccTypFromAccPathName(path);
    }
    // -1: not yet decided; none kept for a single row.
    std::vector<signed char> textPass(eval.TextActive && last - first > 1 ? _texts.size() : 0, -1);

    struct View
    {
        const TransactionTable &Table;
        const FilterEvaluation &Eval;
        const TransactionRow &Row;
        int Index, Source, Target;
        QDate Day;
        const std::vector<signed char> &SourcePass, &TargetPass;
        const std::vector<AccountTyp> &PathType;
        std::vector<signed char> &TextPass;

        QDate Date() const { return Day; }
        bool SourcePasses() const { return Source >= 0 && SourcePass[static_cast<std::size_t>(Source)] != 0; }
        bool TargetPasses() const { return Target >= 0 && TargetPass[static_cast<std::size_t>(Target)] != 0; }
        bool TextPasses() const
        {
            if (TextPass.empty())
                return Eval.TextBytes(Table.DistinctText(Row.TextId), Eval.Filter.Text, Eval.TextNeedle);
            signed char &known = TextPass[Row.TextId];
            if (known < 0)
                known = Eval.TextBytes(Table.DistinctText(Row.TextId), Eval.Filter.Text, Eval.TextNeedle);
            return known != 0;
        }
        bool VoucherPasses() const
        {
            return Eval.TextBytes(Table.VoucherBytes(Index), Eval.Filter.VoucherId, Eval.VoucherNeedle);
        }
        std::int64_t AmountTicks() const { return Row.Amount; }
        RecordType Type() const
        {
            const AccountTyp from =
                Source >= 0 ? PathType[static_cast<std::size_t>(Source)] : AccountTyp::Invalid;
            const AccountTyp to =
                Target >= 0 ? PathType[static_cast<std::size_t>(Target)] : AccountTyp::Invalid;
            return Defs::GetRecordTyp(from, to);
        }
    };

    for (int r = first; r < last; ++r) {
        const TransactionRow &row = _rows[static_cast<std::size_t>(r)];
        const QDate date = DateValue(r);
        if (!date.isValid()) {
            passing.push_back(r); // an unreadable date never filters a row out
            continue;
        }
        const int source = _accounts ? _accounts->IndexOf(row.SourceAccountID) : -1;
        const int target = _accounts ? _accounts->IndexOf(row.TargetAccountID) : -1;
        if (eval.Passes(
                View{*this, eval, row, r, source, target, date, sourcePass, targetPass, pathType, textPass}))
            passing.push_back(r);
    }
    return passing;
}

void TransactionTable::ApplyFilter(const JournalFilter &filter)
{
    if (!filter.HasAnyCriteria()) return;
    const std::vector<int> passing = RowsPassing(filter);
    RowVector kept;
    kept.reserve(passing.size());
    for (const int r : passing)
        kept.push_back(_rows[static_cast<std::size_t>(r)]);
    _rows = std::move(kept);
}

void TransactionTable::ApplyFilter(DataTable &table, const JournalFilter &filter)
{
    const FilterEvaluation eval(filter);
    if (!eval.Any) return;
    table.RemoveRowsIf([&](const DataRow &row) {
        const QVariant dateCell = row.Value(QStringLiteral("Date"));
        const QDate date = dateCell.typeId() == QMetaType::QDateTime ? dateCell.toDateTime().date()
                           : dateCell.typeId() == QMetaType::QDate
                               ? dateCell.toDate()
                               : General::ParseDbDate(dateCell.toString());
        if (!date.isValid()) return false;
        struct View
        {
            const FilterEvaluation &Eval;
            const DataRow &Row;
            QDate Day;
            QString SourcePath, TargetPath;

            QString Cell(const QString &column) const
            {
                return Row.IsNull(column) ? QString() : Row.GetText(column);
            }
            QDate Date() const { return Day; }
            bool SourcePasses() const { return Eval.Text(SourcePath, Eval.Filter.SourceAccountName); }
            bool TargetPasses() const { return Eval.Text(TargetPath, Eval.Filter.TargetAccountName); }
            bool TextPasses() const { return Eval.Text(Cell(QStringLiteral("Text")), Eval.Filter.Text); }
            bool VoucherPasses() const
            {
                return Eval.Text(Cell(QStringLiteral("VoucherID")), Eval.Filter.VoucherId);
            }
            std::int64_t AmountTicks() const
            {
                return Money::FromDouble(Row.GetDouble(QStringLiteral("Amount"))).Ticks();
            }
            RecordType Type() const { return Defs::GetRecordTyp(SourcePath, TargetPath); }
        };
        View view{eval, row, date, {}, {}};
        view.SourcePath = view.Cell(QStringLiteral("SourceAccountPath"));
        view.TargetPath = view.Cell(QStringLiteral("TargetAccountPath"));
        return !eval.Passes(view);
    });
}

DataTable TransactionTable::ToDataTable() const
{
    DataTable table(QStringLiteral("Transactions"));
    table.AddColumn(QStringLiteral("TransactionID"), DataColumnType::Integer);
    table.AddColumn(QStringLiteral("Date"));
    table.AddColumn(QStringLiteral("SourceAccountPath"));
    table.AddColumn(QStringLiteral("TargetAccountPath"));
    table.AddColumn(QStringLiteral("Text"));
    table.AddColumn(QStringLiteral("Amount"), DataColumnType::Real);
    table.AddColumn(QStringLiteral("CreationDate"));
    table.AddColumn(QStringLiteral("SourceAccountID"), DataColumnType::Integer);
    table.AddColumn(QStringLiteral("TargetAccountID"), DataColumnType::Integer);
    table.AddColumn(QStringLiteral("ChangeDate"));
    table.AddColumn(QStringLiteral("VoucherID"));
    table.Reserve(RowCount());
    auto nullable = [](const QString &text) { return text.isNull() ? QVariant() : QVariant(text); };
    for (int i = 0; i < RowCount(); ++i) {
        const TransactionRow &row = Row(i);
        table.AddRow({qint64(row.TransactionID), DateText(i), nullable(SourceAccountPath(i)),
                      nullable(TargetAccountPath(i)), Text(i), row.AmountValue(), CreationDateText(i),
                      qint64(row.SourceAccountID), qint64(row.TargetAccountID), nullable(ChangeDateText(i)),
                      nullable(VoucherID(i))});
    }
    return table;
}

std::size_t TransactionTable::MemoryBytes() const
{
    return _rows.capacity() * sizeof(TransactionRow) + _pool.capacity() + _texts.capacity() * sizeof(Slice) +
           _textIndex.capacity() * sizeof(std::uint32_t);
}
