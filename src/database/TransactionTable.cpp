/*
 * Keeps a journal in memory as compact fixed-size rows: dates become integers, and texts and
 * vouchers become positions in one shared byte pool. A date that does not have the expected form
 * is kept as text in a side map, keyed by transaction id and column, so the accessors can still
 * give back what was stored. Append fills the table in reading order and SortForJournal then puts
 * the newest row first. InsertRow, ReplaceRow and RemoveRow keep that order and find places by
 * binary search, so they need a sorted table. Account paths are not stored per row but looked up
 * by id in a shared AccountPathLookup.
 */
#include "database/TransactionTable.h"

#include <algorithm>
#include <limits>
#include <sqlcipher/sqlite3.h>
#include <vector>

#include "core/General.h"
#include "core/Money.h"
#include "database/DataTable.h"
#include "database/SQLiteError.h"

namespace {

// Checks the half-open range from `from` up to but not including `to`. The caller must already
// know that the text is long enough.
bool Digits(const char *text, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Does no checking of its own, so run Digits over the same range first. For "2024-03-15" the range
// 5 to 7 gives 0 * 10 + 3 = 3.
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

// These numbers become the two low bits of an irregular-cell key, so a further column must stay
// within 0 to 3.
constexpr int DateColumn = 0;
constexpr int CreationColumn = 1;
constexpr int ChangeColumn = 2;

// Id and column share one number without clashes: id 5 with column 2 gives 5 * 4 + 2 = 22. The id
// is widened first so that the shift cannot push bits out of 32.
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
    // The first pass finds the largest id, which sizes the index before the second pass fills it.
    // With no accounts it stays -1.
    std::int64_t maxId = -1;
    for (const DataRow &row : accounts.Rows())
        maxId = std::max<std::int64_t>(maxId, row.Value(idIndex).toLongLong());
    lookup->_index = IdMap<std::int32_t>(maxId, -1);
    for (const DataRow &row : accounts.Rows()) {
        const std::int64_t id = row.Value(idIndex).toLongLong();
        Entry entry;
        // A null path stays a null string, distinct from an empty one;
        // TransactionTable::ToDataTable turns such a string into a null cell.
        entry.PathName = row.IsNull(pathIndex) ? QString() : row.Value(pathIndex).toString();
        const int type = static_cast<int>(row.Value(typeIndex).toLongLong());
        // The number is checked before the cast, so a type outside 0 to 3 becomes Invalid instead
        // of an enum value nobody expects.
        entry.Type = (type >= 0 && type <= 3) ? static_cast<AccountTyp>(type) : AccountTyp::Invalid;
        std::int32_t &slot = lookup->_index.At(id);
        // A negative slot means the id has not been seen yet. If an id occurs twice, the first row
        // keeps the slot; the later one is still appended, but a search by id does not reach it.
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
    // The pointer leads into the lookup's own storage, so it must not be used after the lookup is
    // gone.
    return index < 0 ? nullptr : &_entries[static_cast<std::size_t>(index)];
}

QString AccountPathLookup::PathOf(std::int64_t accountId) const
{
    const Entry *entry = Find(accountId);
    // An unknown account and an account with a null path look the same here; use Find to tell them
    // apart.
    return entry ? entry->PathName : QString();
}

int JournalId(std::int64_t id)
{
    // Rows hold 32-bit ids. An id such as 2147483648 is refused, since cutting it down would
    // silently turn it into a different id.
    if (id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max())
        throw SQLiteError(SQLITE_RANGE, QStringLiteral("Id out of range: ") + QString::number(id));
    return static_cast<int>(id);
}

// ---- TransactionTable ----

std::int32_t TransactionTable::ParseDbDate(const char *text, int len)
{
    // The length test comes before the characters are touched, so short input is never read past
    // its end. Only the form is checked: "2024-13-45" passes and becomes 20241345.
    if (!text || len != 10 || text[4] != '-' || text[7] != '-' || !Digits(text, 0, 4) ||
        !Digits(text, 5, 7) || !Digits(text, 8, 10))
        return TransactionRow::IrregularDate;
    // "2024-03-15" becomes 2024 * 10000 + 3 * 100 + 15 = 20240315, so comparing numbers orders
    // dates as comparing their texts does.
    const std::int32_t value = Number(text, 0, 4) * 10000 + Number(text, 5, 7) * 100 + Number(text, 8, 10);
    // "0000-00-00" has the right form but would give 0, so it is kept as irregular text instead.
    return value == 0 ? TransactionRow::IrregularDate : value;
}

std::int64_t TransactionTable::ParseDbDateTime(const char *text, int len)
{
    if (!text || len != 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':' ||
        !Digits(text, 11, 13) || !Digits(text, 14, 16) || !Digits(text, 17, 19))
        return TransactionRow::IrregularDate;
    // The first ten characters have not been checked yet; ParseDbDate does that, and an irregular
    // date part makes the whole value irregular.
    const std::int32_t date = ParseDbDate(text, 10);
    if (date == TransactionRow::IrregularDate) return TransactionRow::IrregularDate;
    // "2024-03-15 14:05:09" becomes 20240315140509. The date is widened before multiplying because
    // the product does not fit in 32 bits. Hours, minutes and seconds are not range-checked.
    return static_cast<std::int64_t>(date) * 1000000 + Number(text, 11, 13) * 10000 +
           Number(text, 14, 16) * 100 + Number(text, 17, 19);
}

QString TransactionTable::FormatDbDate(std::int32_t date)
{
    // Undoes ParseDbDate: 20240315 splits into 2024, 3 and 15. The padding restores leading zeros,
    // so the result equals the text that was parsed.
    return QString::number(date / 10000).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') +
           TwoDigits(date / 100 % 100) + QLatin1Char('-') + TwoDigits(date % 100);
}

void TransactionTable::Reserve(std::size_t rows, std::size_t textBytes)
{
    _rows.reserve(rows);
    _pool.reserve(textBytes);
}

void TransactionTable::ReservePart(std::size_t rows, std::size_t textBytes)
{
    // Must be set before the first Append, because it changes what TextId means: a position in the
    // pool instead of a number in _texts. TextBytes looks ids up in _texts and so does not serve
    // rows appended this way.
    _textsPerRow = true;
    Reserve(rows, textBytes);
}

std::uint32_t TransactionTable::AddText(const char *text, int len)
{
    // The offset is the pool's size before the bytes go in. No terminator is written, so the
    // caller must keep the length. `text` must not point into this same pool, which may move as it
    // grows.
    const auto offset = static_cast<std::uint32_t>(_pool.size());
    if (len > 0) _pool.insert(_pool.end(), text, text + len);
    return offset;
}

QByteArrayView TransactionTable::DistinctText(std::uint32_t textId) const
{
    const Slice &slice = _texts[textId];
    // The view points into the pool and is valid until the pool next grows or moves.
    return QByteArrayView(_pool.data() + slice.Offset, static_cast<qsizetype>(slice.Length));
}

void TransactionTable::GrowTextIndex()
{
    // The size starts at 1024 and doubles, so it stays a power of two and `size - 1` works as a
    // bit mask. NullText marks a free slot.
    _textIndex.assign(std::max<std::size_t>(1024, _textIndex.size() * 2), TransactionRow::NullText);
    const std::size_t mask = _textIndex.size() - 1;
    for (std::uint32_t id = 0; id < _texts.size(); ++id) {
        // Slots depend on the mask, so each text has to be placed anew after growing. The texts
        // are known to be distinct, so a taken slot just means trying the next one.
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
            // The new number is the position the text is about to take in _texts, so it is read
            // before the push.
            entry = static_cast<std::uint32_t>(_texts.size());
            _texts.push_back({AddText(text, len), static_cast<std::uint32_t>(bytes.size())});
            return entry;
        }
        // Different texts can meet in one slot, so the bytes decide. A mismatch moves on to the
        // next slot, wrapping at the end.
        if (DistinctText(entry) == bytes) return entry;
    }
}

void TransactionTable::Append(std::int64_t id, const char *date, int dateLen, std::int64_t sourceId,
                              std::int64_t targetId, const char *text, int textLen, double amount,
                              const char *creationDate, int creationLen, const char *changeDate,
                              int changeLen, const char *voucher, int voucherLen)
{
    TransactionRow row;
    // The ids are checked before anything is stored, so an id out of range throws and leaves the
    // table unchanged.
    row.TransactionID = JournalId(id);
    row.SourceAccountID = JournalId(sourceId);
    row.TargetAccountID = JournalId(targetId);
    row.Amount = Money::FromDouble(amount).Ticks();
    row.Date = ParseDbDate(date, dateLen);
    // The original text is kept under the row's id, since the number cannot represent it. A null
    // date pointer also counts as irregular.
    if (row.Date == TransactionRow::IrregularDate)
        _irregular.insert(IrregularKey(row.TransactionID, DateColumn), QString::fromUtf8(date, dateLen));
    row.CreationDate = ParseDbDateTime(creationDate, creationLen);
    if (row.CreationDate == TransactionRow::IrregularDate)
        _irregular.insert(IrregularKey(row.TransactionID, CreationColumn),
                          QString::fromUtf8(creationDate, creationLen));
    // A missing change date is a normal state with its own marker, so it does not take up an entry
    // in the irregular map.
    if (!changeDate) {
        row.ChangeDate = TransactionRow::NullDate;
    } else {
        row.ChangeDate = ParseDbDate(changeDate, changeLen);
        if (row.ChangeDate == TransactionRow::IrregularDate)
            _irregular.insert(IrregularKey(row.TransactionID, ChangeColumn),
                              QString::fromUtf8(changeDate, changeLen));
    }
    // Few texts repeat within a part: a look-up of its own would cost more than it saves. There
    // the number is where the text's bytes begin; they end where the next bytes do (the voucher's,
    // else the next row's).
    row.TextId = _textsPerRow ? AddText(text, textLen) : InternText(text, textLen);
    // An empty voucher gets length 0, while a null one leaves the row's initial value; the readers
    // take NullText as the sign for no voucher.
    if (voucher) {
        row.VoucherLength = static_cast<std::uint32_t>(voucherLen);
        row.VoucherOffset = AddText(voucher, voucherLen);
    }
    _rows.push_back(row);
}

QString TransactionTable::IrregularText(std::int32_t id, int column) const
{
    // Gives a null string if nothing was kept for this cell.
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
    // The last six digits are the time: 20240315140509 leaves 140509, which splits into 14, 05 and
    // 09.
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
    // NullDate has to be handled before formatting, because it is a marker and not a date that
    // FormatDbDate could split.
    if (row.ChangeDate == TransactionRow::NullDate) return QString();
    if (row.ChangeDate == TransactionRow::IrregularDate)
        return IrregularText(row.TransactionID, ChangeColumn);
    return FormatDbDate(row.ChangeDate);
}

QString TransactionTable::Text(int index) const
{
    QString text = QString::fromUtf8(TextBytes(index));
    // Converting empty bytes can give a null string; the text of a transaction is reported as
    // empty, never as null.
    if (text.isNull()) text = QStringLiteral("");
    return text;
}

QString TransactionTable::VoucherID(int index) const
{
    const TransactionRow &row = Row(index);
    // Here null and empty differ: no voucher gives a null string, and a stored empty voucher gives
    // an empty one.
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
    // The marker has no year, month or day to split, so the kept text goes through the general
    // date parser instead.
    if (row.Date == TransactionRow::IrregularDate)
        return General::ParseDbDate(IrregularText(row.TransactionID, DateColumn));
    return QDate(row.Date / 10000, row.Date / 100 % 100, row.Date % 100); // null when not a calendar date
}

QString TransactionTable::SourceAccountPath(int index) const
{
    // Null both when no account lookup has been set and when the lookup does not know the id.
    return _accounts ? _accounts->PathOf(Row(index).SourceAccountID) : QString();
}

QString TransactionTable::TargetAccountPath(int index) const
{
    return _accounts ? _accounts->PathOf(Row(index).TargetAccountID) : QString();
}

RecordType TransactionTable::RecordTypeOf(int index) const
{
    // Worked out from the two paths on each call and not stored, so it follows whichever account
    // lookup is set.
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
    // Numbers are compared when both dates are regular, which avoids building two strings per
    // comparison during a sort.
    if (a.Date != TransactionRow::IrregularDate && b.Date != TransactionRow::IrregularDate) {
        if (a.Date != b.Date) return a.Date < b.Date ? -1 : 1;
    } else {
        // If either date is irregular, both are compared as text so that one order holds for all
        // rows. "2024-3-5" comes after "2024-03-15", because "3" is greater than "0" at the first
        // difference.
        const QByteArray x = dateText(a), y = dateText(b);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.CreationDate != TransactionRow::IrregularDate && b.CreationDate != TransactionRow::IrregularDate) {
        if (a.CreationDate != b.CreationDate) return a.CreationDate < b.CreationDate ? -1 : 1;
    } else {
        const QByteArray x = creationText(a), y = creationText(b);
        if (x != y) return x < y ? -1 : 1;
    }
    // The id settles ties, so two rows with different ids never compare as equal and the sort need
    // not be a stable one.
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
    // Reversing takes linear time and gives the wanted descending order. Rows that are already
    // descending fail the test and go through the full sort.
    if (ascending)
        std::reverse(_rows.begin(), _rows.end());
    else
        std::sort(_rows.begin(), _rows.end(),
                  [&](const TransactionRow &a, const TransactionRow &b) { return compare(a, b) > 0; });
}

int TransactionTable::IndexOfId(std::int32_t id) const
{
    // Rows are ordered by date and not by id, so a binary search is not possible here.
    for (std::size_t i = 0; i < _rows.size(); ++i)
        if (_rows[i].TransactionID == id) return static_cast<int>(i);
    return -1;
}

// Copies a row of another table into this table's storage and returns it without adding it to
// _rows. The plain numbers carry over, but the text number and voucher offset refer to the other
// table's pool and are replaced.
TransactionRow TransactionTable::AdoptRow(const TransactionTable &from, int index)
{
    const TransactionRow &source = from.Row(index);
    TransactionRow row = source;
    const QByteArrayView text = from.TextBytes(index);
    row.TextId = InternText(text.data(), static_cast<int>(text.size()));
    if (source.VoucherLength != TransactionRow::NullText)
        row.VoucherOffset =
            AddText(from._pool.data() + source.VoucherOffset, static_cast<int>(source.VoucherLength));
    // The irregular texts must be here before the row is placed, because CompareForJournal looks
    // them up in this table by id.
    for (const int column : {DateColumn, CreationColumn, ChangeColumn}) {
        const std::int64_t key = IrregularKey(row.TransactionID, column);
        if (const auto it = from._irregular.constFind(key); it != from._irregular.constEnd())
            _irregular.insert(key, *it);
    }
    return row;
}

TransactionTable::RowVector::iterator TransactionTable::JournalPlaceOf(const TransactionRow &row)
{
    // The comparison is turned round because the rows descend. With rows dated 20240320 and
    // 20240310, a row of 20240315 gets index 1; an empty table gives the end.
    return std::lower_bound(
        _rows.begin(), _rows.end(), row,
        [this](const TransactionRow &a, const TransactionRow &b) { return CompareForJournal(a, b) > 0; });
}

int TransactionTable::InsertRow(const TransactionTable &from, int index)
{
    const TransactionRow row = AdoptRow(from, index);
    const auto inserted = _rows.insert(JournalPlaceOf(row), row);
    // The iterator returned by the insertion is used, since the insertion may have moved the rows
    // to new memory.
    return static_cast<int>(inserted - _rows.begin());
}

int TransactionTable::ReplaceRow(int index, const TransactionTable &from, int fromIndex)
{
    // The old row's irregular cells go before the new ones come: the id may be the same.
    for (const int column : {DateColumn, CreationColumn, ChangeColumn})
        _irregular.remove(IrregularKey(_rows[static_cast<std::size_t>(index)].TransactionID, column));
    const TransactionRow row = AdoptRow(from, fromIndex);
    // The first place whose row comes after the changed one; the old row still sits at `index`.
    const auto at = JournalPlaceOf(row);
    const auto old = _rows.begin() + index;
    auto place = at;
    // The row moves towards the front or stays. From index 3 to place 1, rows 1 and 2 shift to 2
    // and 3, and slot 1 is free to be overwritten.
    if (at <= old) {
        std::rotate(at, old, old + 1);
    } else {
        // The row moves towards the end. With index 1 and `at` 4, rows 2 and 3 shift to 1 and 2,
        // so the free slot is 3, one before `at`, because the old row no longer counts. Rotating
        // keeps the row count, so the iterators stay valid.
        std::rotate(old, old + 1, at);
        place = at - 1;
    }
    *place = row;
    return static_cast<int>(place - _rows.begin());
}

void TransactionTable::RemoveRow(int index)
{
    const auto at = _rows.begin() + index;
    // This comes before the erase, while `at` still refers to the row being removed; afterwards it
    // would give the next row's id.
    for (const int column : {DateColumn, CreationColumn, ChangeColumn})
        _irregular.remove(IrregularKey(at->TransactionID, column));
    // Its text stays a distinct text and its voucher bytes stay in the pool: compacting would cost
    // more than they take.
    _rows.erase(at);
}

DataTable TransactionTable::ToDataTable() const
{
    // The columns are declared in the same order as the values passed to AddRow below; change both
    // together.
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
    // A QVariant made from a null QString is not null in Qt 6, so null strings are turned into an
    // invalid QVariant explicitly.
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
    // Counts capacity instead of size, so reserved but unused room is included. The irregular
    // texts and the shared account lookup are left out.
    return _rows.capacity() * sizeof(TransactionRow) + _pool.capacity() + _texts.capacity() * sizeof(Slice) +
           _textIndex.capacity() * sizeof(std::uint32_t);
}
