#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QString>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "database/Defs.h"
#include "database/IdMap.h"
#include "database/LargeBlockAllocator.h"

class DataTable;

// Journal and account ids are 32-bit in the program. A stored id outside that range is refused
// (SQLiteError, SQLITE_RANGE) rather than cut down onto the id of another row.
int JournalId(std::int64_t id);

// One journal row, compact (48 bytes): dates as yyyymmdd numbers, the amount in ten-thousandths
// (the Money representation), the text as the number of one of the table's distinct texts (a
// journal repeats its texts a lot: each is stored once), the voucher as a slice of the table's
// UTF-8 pool. A date text that is not in the stored form is kept verbatim by the table (the
// number is then IrregularDate).
struct TransactionRow
{
    static constexpr std::int32_t IrregularDate = -1;
    static constexpr std::int32_t NullDate = 0;
    static constexpr std::uint32_t NullText = std::numeric_limits<std::uint32_t>::max();

    std::int64_t Amount = 0;       // ten-thousandths
    std::int64_t CreationDate = 0; // yyyymmddhhmmss, or IrregularDate
    std::int32_t TransactionID = 0;
    std::int32_t Date = 0;       // yyyymmdd, or IrregularDate
    std::int32_t ChangeDate = 0; // yyyymmdd, NullDate or IrregularDate
    std::int32_t SourceAccountID = 0;
    std::int32_t TargetAccountID = 0;
    std::uint32_t TextId = 0; // TransactionTable::DistinctText
    std::uint32_t VoucherOffset = 0;
    std::uint32_t VoucherLength = NullText; // NullText: no voucher

    double AmountValue() const { return static_cast<double>(Amount) / 10000.0; }
};

// Stored paths and types of accounts by id, built once per account change and shared by every
// journal and template table (paths are never computed per transaction).
class AccountPathLookup
{
public:
    struct Entry
    {
        QString PathName; // stored path; empty for the invisible root
        AccountTyp Type = AccountTyp::Invalid;
    };

    // From an account table with the columns AccountID, AccountType and PathName.
    static std::shared_ptr<const AccountPathLookup> FromAccounts(const DataTable &accounts);

    const Entry *Find(std::int64_t accountId) const;
    bool Contains(std::int64_t accountId) const { return Find(accountId) != nullptr; }
    // Null when the id is unknown.
    QString PathOf(std::int64_t accountId) const;
    int Count() const { return static_cast<int>(_entries.size()); }
    // Dense index 0..Count()-1 of an id, -1 when unknown (for per-account arrays).
    int IndexOf(std::int64_t accountId) const;
    const Entry &At(int index) const { return _entries[static_cast<std::size_t>(index)]; }
    std::int64_t IdAt(int index) const { return _ids[static_cast<std::size_t>(index)]; }

private:
    std::vector<Entry> _entries;
    std::vector<std::int64_t> _ids;
    IdMap<std::int32_t> _index; // id -> index, -1 when unknown
};

// The criteria of the journal filter. Open values: null dates, blank texts, NaN amounts,
// RecordType::Invalid.
struct JournalFilter
{
    QDate DateMin;
    QDate DateMax;
    QString SourceAccountName; // stored account path
    QString TargetAccountName;
    QString Text;
    QString VoucherId;
    double AmountMin = std::numeric_limits<double>::quiet_NaN();
    double AmountMax = std::numeric_limits<double>::quiet_NaN();
    RecordType Type = RecordType::Invalid;
    bool UseOrLogic = false;
    bool WholeWordMatch = false;

    bool HasAnyCriteria() const;
};

// The journal as typed rows: what the journal page, the balances and the import look-ups read
// instead of a generic table. Rows are ordered by Date, then CreationDate, both descending.
class TransactionTable
{
public:
    TransactionTable() = default;

    int RowCount() const { return static_cast<int>(_rows.size()); }
    const TransactionRow &Row(int index) const { return _rows[static_cast<std::size_t>(index)]; }
    using RowVector = std::vector<TransactionRow, LargeBlockAllocator<TransactionRow>>;
    const RowVector &Rows() const { return _rows; }

    // Column values in their stored text form.
    QString DateText(int index) const;
    QString CreationDateText(int index) const;
    QString ChangeDateText(int index) const; // null when none
    QString Text(int index) const;
    QString VoucherID(int index) const; // null when none
    // The stored UTF-8 bytes of the text or voucher, valid while the table lives unchanged
    // (a voucher of none is a null view).
    QByteArrayView TextBytes(int index) const;
    QByteArrayView VoucherBytes(int index) const;
    // The date as a calendar date; null when the stored text is not a valid date.
    QDate DateValue(int index) const;
    // Stored paths of the accounts; null when the account is unknown.
    QString SourceAccountPath(int index) const;
    QString TargetAccountPath(int index) const;
    RecordType RecordTypeOf(int index) const;

    const std::shared_ptr<const AccountPathLookup> &Accounts() const { return _accounts; }

    // The distinct texts: every row's TextId is one of 0..DistinctTextCount()-1, and equal
    // texts share their number. The bytes stay valid while the table lives unchanged.
    int DistinctTextCount() const { return static_cast<int>(_texts.size()); }
    QByteArrayView DistinctText(std::uint32_t textId) const;

    // The indexes of the rows that pass the filter, ascending (all rows without criteria).
    std::vector<int> RowsPassing(const JournalFilter &filter) const;
    // Whether row `index` passes the filter (a row changed in place).
    bool RowPasses(const JournalFilter &filter, int index) const;
    // Keeps the rows that pass the filter, in their order.
    void ApplyFilter(const JournalFilter &filter);
    // The generic-table form of the journal (columns of GetTransactions); meant for small results.
    DataTable ToDataTable() const;

    // Bytes held by the rows and texts (for the memory benchmark).
    std::size_t MemoryBytes() const;

    // Building (used by the data-access object).
    void Reserve(std::size_t rows, std::size_t textBytes);
    // For a part of a read in parts (Join): room for `rows` rows and `textBytes` of their texts,
    // each row's text kept as it comes, without a look-up or a list of texts (the join makes
    // equal texts one; until then the part has no distinct texts).
    void ReservePart(std::size_t rows, std::size_t textBytes);
    void SetAccounts(std::shared_ptr<const AccountPathLookup> accounts) { _accounts = std::move(accounts); }
    // Appends a row; texts are UTF-8 (voucher null: nullptr). Date texts are parsed here.
    void Append(std::int64_t id, const char *date, int dateLen, std::int64_t sourceId, std::int64_t targetId,
                const char *text, int textLen, double amount, const char *creationDate, int creationLen,
                const char *changeDate, int changeLen, const char *voucher, int voucherLen);
    // One table of the rows of `parts` (read with the same account lookup) in their order, equal
    // texts shared again, in journal order; room for `room` more rows without moving them all.
    // Up to `threads` threads share the work; an error of any of them is thrown here once all
    // have stopped. Uses up the parts.
    static TransactionTable Join(std::vector<TransactionTable> &parts, std::size_t room, int threads);
    // Orders by Date, then CreationDate, then TransactionID, all descending.
    void SortForJournal();

    // Changing one row in place (the journal page after a write). The index of a transaction,
    // -1 when the table does not hold it.
    int IndexOfId(std::int32_t id) const;
    // Copies row `index` of `from` (same account lookup) to its place in the journal order;
    // returns that place. The table must be in journal order.
    int InsertRow(const TransactionTable &from, int index);
    void RemoveRow(int index);
    // Row `index` takes the content of row `fromIndex` of `from` (the same transaction, changed;
    // same account lookup) and moves to its place in the journal order, which it returns. Only
    // the rows between the old and the new place move (none when its dates stayed).
    int ReplaceRow(int index, const TransactionTable &from, int fromIndex);

    static std::int32_t ParseDbDate(const char *text, int len);
    static std::int64_t ParseDbDateTime(const char *text, int len);
    static QString FormatDbDate(std::int32_t date);
    static QString FormatDbDateTime(std::int64_t dateTime);
    // The same filter on a generic table with the journal's columns.
    static void ApplyFilter(DataTable &table, const JournalFilter &filter);

private:
    // -1, 0 or 1 as `a` comes before, with or after `b` in ascending journal order.
    int CompareForJournal(const TransactionRow &a, const TransactionRow &b) const;
    // Row `index` of `from` with its texts moved into this table's pool and its irregular cells
    // copied; not yet placed.
    TransactionRow AdoptRow(const TransactionTable &from, int index);
    // The first row that comes after `row` in journal order.
    RowVector::iterator JournalPlaceOf(const TransactionRow &row);
    struct Slice
    {
        std::uint32_t Offset = 0;
        std::uint32_t Length = 0;
    };

    // The rows first..last-1 that pass the filter, ascending.
    std::vector<int> PassingIn(const JournalFilter &filter, int first, int last) const;
    QString PoolText(std::uint32_t offset, std::uint32_t length) const;
    std::uint32_t AddText(const char *text, int len);
    std::uint32_t InternText(const char *text, int len);
    void GrowTextIndex();
    QString IrregularText(std::int32_t id, int column) const;

    RowVector _rows;
    std::vector<char, LargeBlockAllocator<char>> _pool;
    std::vector<Slice> _texts; // by TextId
    // Open addressing over _texts by the hash of the bytes; NullText marks a free slot.
    std::vector<std::uint32_t> _textIndex;
    bool _textsPerRow = false; // a part: a row's TextId is where its text's bytes begin
    // Date texts that are not in the stored form, by (transaction id, column).
    QHash<std::int64_t, QString> _irregular;
    std::shared_ptr<const AccountPathLookup> _accounts;
};
