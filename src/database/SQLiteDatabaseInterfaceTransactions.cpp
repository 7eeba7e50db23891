// Transactions: the journal as typed rows, single rows, writes and the import look-ups.
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <sqlcipher/sqlite3.h>

#include "core/HeapLimits.h"
#include "core/LocalizedExceptions.h"
#include "core/ParallelWork.h"
#include "core/PlatformExceptions.h"
#include "database/AccountFlows.h"
#include "database/IdMap.h"
#include "database/SQLiteConnection.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "database/SQLiteDatabaseInterfaceSql.h"
#include "database/SQLiteError.h"

namespace {

// Returns SQLite's own buffer, which stays valid until the statement steps, resets or is
// finalized, or until the column is read as another type. A NULL column gives a null pointer and
// length 0; an empty string gives length 0 with a pointer, so the pointer tells the two apart.
const char *ColumnText(sqlite3_stmt *stmt, int column, int &length)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    // The byte count is asked for after the text, because reading a column as text may convert the
    // stored value and change its size.
    length = text ? sqlite3_column_bytes(stmt, column) : 0;
    return text;
}

// Makes a copy that outlives the statement, which ReadStoredRow needs for the values it returns.
// NULL becomes a null array, while an empty string becomes an empty array that is not null.
QByteArray ColumnBytes(sqlite3_stmt *stmt, int column)
{
    int length = 0;
    const char *text = ColumnText(stmt, column, length);
    return text ? QByteArray(text, length) : QByteArray();
}

// One row selected as TransactionID, Date, SourceAccountID, TargetAccountID, Text, Amount,
// CreationDate, ChangeDate, VoucherID, appended to `table`.
void AppendJournalRow(TransactionTable &table, sqlite3_stmt *stmt)
{
    int dateLen, textLen, creationLen, changeLen, voucherLen;
    // The five text pointers are held side by side until Append. That works because nothing steps
    // the statement in between and no column is read as two different types.
    const char *date = ColumnText(stmt, 1, dateLen);
    const char *text = ColumnText(stmt, 4, textLen);
    const char *creation = ColumnText(stmt, 6, creationLen);
    const char *change = ColumnText(stmt, 7, changeLen);
    const char *voucher = ColumnText(stmt, 8, voucherLen);
    table.Append(sqlite3_column_int64(stmt, 0), date, dateLen, sqlite3_column_int64(stmt, 2),
                 sqlite3_column_int64(stmt, 3), text, textLen, sqlite3_column_double(stmt, 5), creation,
                 creationLen, change, changeLen, voucher, voucherLen);
}

// The column order is a contract: AppendJournalRow and ReadJournalRows read by position, so a
// column moved or inserted here must be moved there too. The text ends after the table name so
// that callers can append their own WHERE clause.
QString JournalQuery()
{
    return QStringLiteral("SELECT TransactionID, Date, SourceAccountID, TargetAccountID, Text, Amount, "
                          "CreationDate, ChangeDate, VoucherID FROM Transactions");
}

// Appends the rows of the query whose two accounts exist (the journal lists only those) and shows
// every stored row to `eachStored`.
void ReadJournalRows(SQLiteDatabaseConnector &connector, const QString &query, const QVariantList &values,
                     TransactionTable &table, const AccountPathLookup &accounts,
                     const StoredTransactionVisitor &eachStored)
{
    connector.ForEachRow(query, values, [&](const SQLiteStatement &row) {
        sqlite3_stmt *stmt = row.Handle();
        const sqlite3_int64 source = sqlite3_column_int64(stmt, 2);
        const sqlite3_int64 target = sqlite3_column_int64(stmt, 3);
        // The visitor comes before the account check, so it also sees rows that the journal leaves
        // out. When no visitor was given, the conversion to Money, which can throw on overflow, is
        // not done here.
        if (eachStored) {
            int dateLen, creationLen;
            const char *date = ColumnText(stmt, 1, dateLen);
            const char *creation = ColumnText(stmt, 6, creationLen);
            // The date and creation pointers belong to the current row, so a visitor must copy
            // whatever it wants to keep beyond the call.
            eachStored(StoredTransaction{sqlite3_column_int64(stmt, 0), source, target,
                                         Money::FromDouble(sqlite3_column_double(stmt, 5)), date, dateLen,
                                         creation, creationLen});
        }
        // One missing account is enough to leave the row out of the table. Ending the callback
        // here only skips this row; the scan goes on with the next one.
        if (!accounts.Contains(source) || !accounts.Contains(target)) return;
        AppendJournalRow(table, stmt);
    });
}

// The row as a write leaves it, read on the writing connection inside its transaction.
std::optional<StoredJournalRow> ReadStoredRow(const SQLiteConnection &connection, qint64 id)
{
    // Writers call this before and after their statement to fill the Before and After of a
    // JournalRowChange. An id without a row gives nullopt. The texts are copied, since the
    // statement ends with this function.
    SQLiteStatement statement = connection.Prepare(
        QStringLiteral("SELECT TransactionID, SourceAccountID, TargetAccountID, Amount, Date, CreationDate "
                       "FROM Transactions WHERE TransactionID = ?"));
    statement.Bind(1, id);
    if (!statement.Step()) return std::nullopt;
    sqlite3_stmt *stmt = statement.Handle();
    StoredJournalRow row{sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1),
                         sqlite3_column_int64(stmt, 2), Money(),
                         ColumnBytes(stmt, 4),          ColumnBytes(stmt, 5)};
    // The overflow is caught here because, let out, it would leave the writer's transaction
    // callback as an exception and undo a write that had succeeded.
    try {
        row.Amount = Money::FromDouble(sqlite3_column_double(stmt, 3));
    } catch (const OverflowException &) {
        row.AmountReadable = false; // the listeners read the journal again instead
    }
    return row;
}

} // namespace

// Returns the first column of the first row, or an invalid QVariant when the query gives no table,
// no rows or no columns.
QVariant SQLiteDatabaseInterface::Scalar(const QString &sql, const QVariantList &values)
{
    // Through the connector's table query, so failures arrive as its mapped errors.
    std::optional<DataTable> table = _connector->GetSQLQueryTable(sql, values);
    if (!table || table->IsEmpty() || table->ColumnCount() == 0) return QVariant();
    return table->Row(0).Value(0);
}

// Reads the whole journal on the interface's own connection with one statement.
// GetTransactionRowsInParts falls back to it when a split is not worthwhile, and
// GetTransactionRows uses it when a visitor has to see the rows from a single reader.
TransactionTable SQLiteDatabaseInterface::LoadTransactionRows(const StoredTransactionVisitor &eachStored)
{
    TransactionTable table;
    const std::shared_ptr<const AccountPathLookup> accounts = GetAccountPathLookup();
    table.SetAccounts(accounts);
    // Ids are dense in practice: the highest one is a cheap size hint that avoids regrowing. Room
    // for some more lets the journal page take new rows in place without moving them all.
    const QVariant maxId = Scalar(QStringLiteral("SELECT MAX(TransactionID) FROM Transactions"), {});
    // With a highest id of 99,999 the hint is 100,000, the next line adds 390, and Reserve gets
    // 100,390 rows and 32 times that as its second argument. The upper bound keeps a single huge
    // id from reserving memory for rows that do not exist, and the lower one keeps negative ids
    // from giving a negative size.
    qint64 hint = maxId.isValid() ? std::clamp<qint64>(maxId.toLongLong() + 1, 0, 20'000'000) : 0;
    hint += hint / 256;
    table.Reserve(static_cast<std::size_t>(hint), static_cast<std::size_t>(hint) * 32);
    ReadJournalRows(*_connector, JournalQuery(), {}, table, *accounts, eachStored);
    // The query has no ORDER BY, so the journal order is made here, once all rows are in.
    table.SortForJournal();
    return table;
}

namespace {
// Zero means no override. The value is shared by the whole process and atomic, because a plan may
// be made on one thread while another sets it.
std::atomic<int> benchmarkConnections{0};
} // namespace

// Sets only the number of connections and the ids each must be worth; the other fields of the plan
// keep their initial values.
SQLiteDatabaseInterface::JournalReadPlan SQLiteDatabaseInterface::JournalReadPlan::ForThisMachine()
{
    JournalReadPlan plan;
    const int fixed = benchmarkConnections.load();
    plan.Connections = fixed > 0 ? fixed : std::clamp(QThread::idealThreadCount(), 1, 6);
    // An extra connection has to be worth 32,768 ids: an id range of 100,000 allows three, however
    // many threads the machine has. A benchmark override lowers this to 1, so that small journals
    // are split as well.
    plan.MinIdsPerConnection = fixed > 0 ? 1 : std::int64_t(1) << 15;
    return plan;
}

// Zero or a negative number returns the choice to the machine. Plans that were already made keep
// their connections.
void SQLiteDatabaseInterface::JournalReadPlan::SetConnectionsForBenchmarks(int connections)
{
    benchmarkConnections = std::max(0, connections);
}

// Returns the lowest and the highest id, or {0, -1} for an empty table; SplitJournal recognises
// that case by last being smaller than first. MIN and MAX are separate subqueries because SQLite
// can answer a lone MIN or MAX from an index, but scans when both stand in one SELECT.
std::pair<std::int64_t, std::int64_t> SQLiteDatabaseInterface::TransactionIdRange()
{
    std::int64_t first = 0, last = -1;
    _connector->ForEachRow(QStringLiteral("SELECT (SELECT MIN(TransactionID) FROM Transactions), "
                                          "(SELECT MAX(TransactionID) FROM Transactions)"),
                           {}, [&](const SQLiteStatement &row) {
                               // On an empty table both columns are NULL and would read as 0,
                               // which would look like a journal holding the single id 0.
                               if (sqlite3_column_type(row.Handle(), 0) == SQLITE_NULL) return;
                               first = sqlite3_column_int64(row.Handle(), 0);
                               last = sqlite3_column_int64(row.Handle(), 1);
                           });
    return {first, last};
}

// Turns the plan and the id range into equal chunks of ids and a number of connections. It counts
// ids, not rows, so gaps in the numbering make some chunks lighter than others.
SQLiteDatabaseInterface::JournalSplit SQLiteDatabaseInterface::SplitJournal(const JournalReadPlan &plan)
{
    const auto [first, last] = TransactionIdRange();
    JournalSplit split;
    split.First = first;
    split.Last = last;
    if (last < first) return split;
    const std::int64_t width = last - first;
    // One connection per MinIdsPerConnection ids, at least one and at most plan.Connections. The
    // inner max calls prevent a division by zero and keep the upper bound of the clamp from
    // falling below the lower one.
    const int wanted = static_cast<int>(std::clamp<std::int64_t>(
        width / std::max<std::int64_t>(plan.MinIdsPerConnection, 1), 1, std::max(plan.Connections, 1)));
    // About four chunks per connection: one that starts late or reads slowly leaves its last
    // chunks to the others, and none waits long for the last. Sparse ids get wider chunks: at
    // most 64 of them.
    split.ChunkIds = std::max(
        {std::min(plan.ChunkIds, width / (4 * std::int64_t(wanted)) + 1), width / 64 + 1, std::int64_t(1)});
    // Ids 1 to 100,000 with three connections wanted and a larger plan.ChunkIds: width is 99,999,
    // a chunk is 99,999 / 12 + 1 = 8,334 ids, and 99,999 / 8,334 + 1 gives 12 chunks, four per
    // connection.
    split.Chunks = width / split.ChunkIds + 1;
    // There is no use for more connections than chunks: a journal with a single id has one chunk
    // and so one connection.
    split.Connections = static_cast<int>(std::clamp<std::int64_t>(split.Chunks, 1, wanted));
    return split;
}

// Hands the chunks of a split to several connections at once. readChunk runs on several threads,
// but calls with the same part number come one after another and each chunk number is given out
// once, so a callback needs no lock for data kept per part or per chunk.
void SQLiteDatabaseInterface::ReadChunks(const JournalSplit &split, const ChunkReader &readChunk)
{
    std::atomic<std::int64_t> next{0};
    // Each connection takes the next chunk until none is left, so one that starts late or reads
    // slowly leaves more to the others.
    const auto readAll = [&](int part, SQLiteDatabaseConnector &connector, const std::atomic<bool> &stop) {
        // The atomic increment claims a chunk for one part. When stop is set, the loop ends
        // without reading the chunk just claimed, so the result is incomplete after a stop.
        for (std::int64_t chunk = next++; chunk < split.Chunks && !stop.load(); chunk = next++) {
            const std::int64_t from = split.First + chunk * split.ChunkIds;
            // Both bounds are inclusive. With 8,334 ids per chunk over 1 to 100,000, chunk 0 is 1
            // to 8,334 and chunk 11 starts at 91,675 and is cut to 100,000. The remaining distance
            // is compared, rather than from + ChunkIds, so that ids near the 64-bit limit do not
            // overflow.
            const std::int64_t to =
                split.Last - from < split.ChunkIds ? split.Last : from + split.ChunkIds - 1;
            readChunk(part, connector, chunk, from, to);
        }
    };
    // Keyed with the file's key, derived once when the file opened: no reader derives one.
    std::vector<std::unique_ptr<SQLiteDatabaseConnector>> connectors;
    // The readers are created here, before the parts start, but opened later. Part 0 uses the
    // interface's own connector, so part n finds its reader at index n - 1.
    for (int part = 1; part < split.Connections; ++part)
        connectors.push_back(_connector->Reader());
    ParallelWork::RunParts(split.Connections, [&](int part, const std::atomic<bool> &stop) {
        // This part needs no new connection, so the chunks still get read when none of the readers
        // can be opened.
        if (part == 0) return readAll(0, *_connector, stop);
        // Opened on its own thread; one that does not open leaves its share to the others.
        SQLiteDatabaseConnector &reader = *connectors[static_cast<std::size_t>(part - 1)];
        try {
            reader.Open();
            // It reads each page once: a small cache is as good as a large one.
            reader.Connection().Execute(QStringLiteral("PRAGMA cache_size = -256"));
        } catch (const std::exception &) {
            return;
        }
        // Stands outside the try block on purpose. A reader that fails to open has claimed
        // nothing, but one that fails while reading holds a chunk nobody else will take, so that
        // error has to leave the part.
        readAll(part, reader, stop);
    });
}

// Splits the id range, reads each chunk into a table of its own and joins the tables at the end.
// Each visitor belongs to one part and sees only that part's rows, so the caller has to combine
// the visitors' results. A visitor whose reader did not open sees no rows.
TransactionTable SQLiteDatabaseInterface::GetTransactionRowsInParts(const JournalReadPlan &plan,
                                                                    const PartVisitorFactory &visitorOf)
{
    const JournalSplit split = SplitJournal(plan);
    if (split.Connections <= 1) return LoadTransactionRows(visitorOf(0));

    // Fetched once before the threads start, so that all parts test and show the accounts by the
    // same lookup.
    const std::shared_ptr<const AccountPathLookup> accounts = GetAccountPathLookup();
    // One table per chunk, not per connection: the thread that claims a chunk is the only one to
    // write its table, and the tables reach Join in id order whichever thread finished first.
    std::vector<TransactionTable> parts(static_cast<std::size_t>(split.Chunks));
    for (TransactionTable &part : parts)
        part.SetAccounts(accounts);
    // A chunk holds at most one row per id. Its rows, their texts and the texts' bytes come in one
    // block each that large (untouched pages cost nothing), big enough to be mapped on its own:
    // the join gives them back at once, where the reading threads' heaps would keep them.
    const auto chunkRows = static_cast<std::size_t>(std::min<std::int64_t>(split.ChunkIds, 1 << 20));
    // A row count large enough for two things: the block of rows passes the allocator's threshold,
    // and a block with eight bytes per row reaches MappedBlockBytes.
    const std::size_t blockRows =
        std::max(LargeBlockAllocator<TransactionRow>::Threshold / sizeof(TransactionRow) + 1,
                 std::size_t{HeapLimits::MappedBlockBytes} / sizeof(std::uint64_t));
    // Reckons with 24 bytes per row: a chunk of 8,334 ids asks for 200,016 bytes, or for
    // MappedBlockBytes if that is more.
    const std::size_t blockBytes = std::max(chunkRows * 24, std::size_t{HeapLimits::MappedBlockBytes});
    const QString query = JournalQuery() + QStringLiteral(" WHERE TransactionID >= ? AND TransactionID <= ?");
    // Built here, before any part starts: a factory need not be thread-safe.
    std::vector<StoredTransactionVisitor> visitors;
    visitors.reserve(static_cast<std::size_t>(split.Connections));
    for (int part = 0; part < split.Connections; ++part)
        visitors.push_back(visitorOf(part));
    ReadChunks(split, [&](int part, SQLiteDatabaseConnector &connector, std::int64_t chunk, std::int64_t from,
                          std::int64_t to) {
        TransactionTable &rows = parts[static_cast<std::size_t>(chunk)];
        rows.ReservePart(std::max(chunkRows, blockRows), blockBytes);
        // At least one id per statement; with zero the loop below would not move forward.
        const std::int64_t slice = std::max<std::int64_t>(plan.StatementIds, 1);
        for (std::int64_t first = from;; first += slice) {
            // A chunk is read by several shorter statements. From 1 to 8,334 with 5,000 ids each,
            // they cover 1 to 5,000 and 5,001 to 8,334. Subtracting before comparing avoids an
            // overflow close to the largest id.
            const std::int64_t last = to - first < slice ? to : first + slice - 1;
            ReadJournalRows(connector, query, {qint64(first), qint64(last)}, rows, *accounts,
                            visitors[static_cast<std::size_t>(part)]);
            if (last == to) break;
        }
    });

    // The total is needed only for the spare room: 100,000 rows leave space for 390 more.
    std::size_t rows = 0;
    for (const TransactionTable &part : parts)
        rows += static_cast<std::size_t>(part.RowCount());
    // Room for some more rows lets the journal page take new rows in place without moving them all.
    TransactionTable table = TransactionTable::Join(parts, rows / 256, split.Connections);
    return table;
}

// Visits all stored rows on one connection, including those whose accounts no longer exist. The
// select list has its own order, with the id last, so the column numbers differ from JournalQuery.
// An amount that does not fit into Money ends the scan with an exception.
void SQLiteDatabaseInterface::ScanStoredTransactions(const StoredTransactionVisitor &visit)
{
    _connector->ForEachRow(
        QStringLiteral("SELECT SourceAccountID, TargetAccountID, Amount, Date, "
                       "CreationDate, TransactionID FROM Transactions"),
        {}, [&](const SQLiteStatement &row) {
            sqlite3_stmt *stmt = row.Handle();
            int dateLen, creationLen;
            const char *date = ColumnText(stmt, 3, dateLen);
            const char *creation = ColumnText(stmt, 4, creationLen);
            visit(StoredTransaction{
                sqlite3_column_int64(stmt, 5), sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1),
                Money::FromDouble(sqlite3_column_double(stmt, 2)), date, dateLen, creation, creationLen});
        });
}

namespace {
// The accounts the table holds now, not as the caches hold them.
IdMap<std::uint8_t> ExistingAccounts(SQLiteDatabaseConnector &connector)
{
    IdMap<std::uint8_t> exists;
    connector.ForEachRow(QStringLiteral("SELECT AccountID FROM Accounts"), {},
                         [&](const SQLiteStatement &row) { exists.At(row.Int64(0)) = 1; });
    return exists;
}

// Shared by the single and the split scan. The accounts are tested before the amount is converted,
// so an unreadable amount in an unlisted row does not stop the scan.
void VisitListedAmounts(SQLiteDatabaseConnector &connector, const QString &query, const QVariantList &values,
                        const IdMap<std::uint8_t> &exists, const TransactionAmountVisitor &visit)
{
    connector.ForEachRow(query, values, [&](const SQLiteStatement &row) {
        sqlite3_stmt *stmt = row.Handle();
        const sqlite3_int64 source = sqlite3_column_int64(stmt, 0);
        const sqlite3_int64 target = sqlite3_column_int64(stmt, 1);
        if (!exists.Get(source) || !exists.Get(target)) return;
        const double value = sqlite3_column_double(stmt, 2);
        Money amount;
        // Rethrown with the stored number in the message. ReadStoredRow can mark such an amount as
        // unreadable, but this visitor has no way to learn of a skipped row, so the scan ends
        // instead.
        try {
            amount = Money::FromDouble(value);
        } catch (const OverflowException &) {
            throw OverflowException(QStringLiteral("Transaction amount %1 cannot be read").arg(value));
        }
        visit(source, target, amount);
    });
}

const QString &AmountQuery()
{
    static const QString query =
        QStringLiteral("SELECT SourceAccountID, TargetAccountID, Amount FROM Transactions");
    return query;
}
} // namespace

void SQLiteDatabaseInterface::ScanListedTransactionAmounts(const TransactionAmountVisitor &visit)
{
    const IdMap<std::uint8_t> exists = ExistingAccounts(*_connector);
    VisitListedAmounts(*_connector, AmountQuery(), {}, exists, visit);
}

// Like the scan above, but shared over connections. The return value is the number of visitors
// made, and so the number of partial results the caller has to combine. The factory is called on
// the calling thread before any part starts.
int SQLiteDatabaseInterface::ScanListedTransactionAmountsInParts(const JournalReadPlan &plan,
                                                                 const AmountVisitorFactory &visitorOf)
{
    // Read once, and only looked up afterwards, so the parts can share it without a lock.
    const IdMap<std::uint8_t> exists = ExistingAccounts(*_connector);
    const JournalSplit split = SplitJournal(plan);
    std::vector<TransactionAmountVisitor> visitors;
    visitors.reserve(static_cast<std::size_t>(split.Connections));
    for (int part = 0; part < split.Connections; ++part)
        visitors.push_back(visitorOf(part));
    if (split.Connections <= 1) {
        VisitListedAmounts(*_connector, AmountQuery(), {}, exists, visitors.front());
        return 1;
    }
    const QString query = AmountQuery() + QStringLiteral(" WHERE TransactionID >= ? AND TransactionID <= ?");
    ReadChunks(split, [&](int part, SQLiteDatabaseConnector &connector, std::int64_t, std::int64_t from,
                          std::int64_t to) {
        VisitListedAmounts(connector, query, {qint64(from), qint64(to)}, exists,
                           visitors[static_cast<std::size_t>(part)]);
    });
    return split.Connections;
}

// Gives a table with one row, or an empty one when the id is unknown or one of its accounts does
// not exist.
TransactionTable SQLiteDatabaseInterface::GetTransactionRow(int id)
{
    TransactionTable table;
    const std::shared_ptr<const AccountPathLookup> accounts = GetAccountPathLookup();
    table.SetAccounts(accounts);
    ReadJournalRows(*_connector, JournalQuery() + QStringLiteral(" WHERE TransactionID = ?"), {qint64(id)},
                    table, *accounts, {});
    return table;
}

TransactionTable SQLiteDatabaseInterface::GetTransactionRows(const JournalFilter &filter,
                                                             const StoredTransactionVisitor &eachStored)
{
    // Without a visitor (which would be called from several threads) the read is shared over
    // connections as the machine allows; they open with the file's key, derived once.
    TransactionTable table = eachStored
                                 ? LoadTransactionRows(eachStored)
                                 : GetTransactionRowsInParts(JournalReadPlan::ForThisMachine(),
                                                             [](int) { return StoredTransactionVisitor(); });
    // The filter works in memory on the complete journal, so a visitor has also seen the rows that
    // are dropped here.
    table.ApplyFilter(filter);
    return table;
}

DataTable SQLiteDatabaseInterface::GetTransactions(const QDate &dateMin, const QDate &dateMax,
                                                   const QString &sourceAccountName,
                                                   const QString &targetAccountName, const QString &strText,
                                                   const QString &voucherId, double amountMin,
                                                   double amountMax, RecordType recordType, bool useOrLogic,
                                                   bool bWholeWord)
{
    JournalFilter filter;
    filter.DateMin = dateMin;
    filter.DateMax = dateMax;
    filter.SourceAccountName = sourceAccountName;
    filter.TargetAccountName = targetAccountName;
    filter.Text = strText;
    filter.VoucherId = voucherId;
    filter.AmountMin = amountMin;
    filter.AmountMax = amountMax;
    filter.Type = recordType;
    filter.UseOrLogic = useOrLogic;
    filter.WholeWordMatch = bWholeWord;
    return GetTransactionRows(filter).ToDataTable();
}

DataTable SQLiteDatabaseInterface::GetAllTransactions()
{
    return GetTransactionRows().ToDataTable();
}

void SQLiteDatabaseInterface::ApplyRecordFilter(DataTable &table, const JournalFilter &filter)
{
    TransactionTable::ApplyFilter(table, filter);
}

// Returns the raw columns without an account check, so it also finds a transaction that
// GetTransactionRow leaves out.
std::optional<DataRow> SQLiteDatabaseInterface::GetTransaction(int id)
{
    DataTable table =
        Query(Sql(QStringLiteral("SELECT * FROM Transactions WHERE TransactionID = ?"), {qint64(id)}),
              Defs::TableTransactions);
    if (table.IsEmpty()) return std::nullopt;
    return table.Row(0);
}

DataTable SQLiteDatabaseInterface::GetTransactionIDs()
{
    return Query(Sql(QStringLiteral("SELECT TransactionID FROM Transactions ORDER BY TransactionID")),
                 Defs::TableTransactions);
}

int SQLiteDatabaseInterface::CreateTransaction(const QString &strDate, int sourceAccountId,
                                               int targetAccountId, const QString &strText,
                                               const QString &voucherId, double amount,
                                               const QString &importText, const QString &recipient)
{
    const QVariant date = SQLNotNullString(strDate, QStringLiteral("Date"));
    const QVariant text = SQLNotNullString(strText, QStringLiteral("Text"));
    const QVariant voucher = SQLString(voucherId, QStringLiteral("VoucherID"));
    const bool withImportText = !importText.isEmpty();
    // The recipient is trimmed first and then cut, so surrounding blanks do not use up the
    // permitted length and a long name is shortened, not refused.
    const QVariant payee =
        SQLString(recipient.trimmed().left(Defs::MaxLenRecipient), QStringLiteral("ImportRecipient"));
    QVariant import;
    if (withImportText) import = SQLNotNullString(importText, QStringLiteral("ImportRawText"));

    QString sql =
        QStringLiteral("INSERT INTO Transactions (TransactionID, Date, SourceAccountID, TargetAccountID, "
                       "Text, VoucherID, Amount, CreationDate, Recipient");
    // The import text is optional in three places that must agree: the column here, the
    // placeholder in the select and the value appended to the list.
    sql += withImportText ? QStringLiteral(", ImportText)") : QStringLiteral(")");
    // The id is taken inside the insert itself, so it is the highest id plus one at commit time.
    sql += QStringLiteral(
        " SELECT IFNULL(MAX(TransactionID) + 1, 0), ?, ?, ?, ?, ?, ?, DATETIME('now','localtime'), ?");
    // MAX without GROUP BY yields exactly one row, even from an empty table, so one row is
    // inserted. A highest id of 41 gives 42; an empty table gives NULL and so id 0.
    sql += withImportText ? QStringLiteral(", ? FROM Transactions") : QStringLiteral(" FROM Transactions");
    QVariantList values{date, qint64(sourceAccountId), qint64(targetAccountId), text, voucher, amount, payee};
    if (withImportText) values << import;

    int newId = 0;
    JournalRowChange change;
    // Insert, id and read-back share one transaction, so After is the row as this insert left it.
    // Taking the id from LastInsertRowId relies on TransactionID being the table's rowid.
    _connector->ExecuteInTransaction([&](SQLiteConnection &connection) {
        ExecuteChecked(connection, sql, values);
        newId = JournalId(connection.LastInsertRowId()); // out of range: rolled back
        change.After = ReadStoredRow(connection, newId);
    });
    change.Id = newId;
    // Listeners are told after the transaction has ended, and an exception inside it skips this
    // call. Before stays empty, as there was no earlier row.
    NotifyTransactionChanged(TableChangeType::Added, newId, std::move(change));
    return newId;
}

int SQLiteDatabaseInterface::CreateTransaction(const QDate &date, int sourceAccountId, int targetAccountId,
                                               const QString &strText, const QString &voucherId, Money amount,
                                               const QString &importText, const QString &recipient)
{
    // Dates are stored as text in this form, which sorts by time. An invalid QDate gives an empty
    // string, which SQLNotNullString then receives.
    return CreateTransaction(date.toString(QStringLiteral("yyyy-MM-dd")), sourceAccountId, targetAccountId,
                             strText, voucherId, amount.ToDouble(), importText, recipient);
}

void SQLiteDatabaseInterface::UpdateTransaction(int id, const QDate &date, int sourceAccountId,
                                                int targetAccountId, const QString &strText,
                                                const QString &voucherId, Money amount)
{
    UpdateTransaction(id, date.toString(QStringLiteral("yyyy-MM-dd")), sourceAccountId, targetAccountId,
                      strText, voucherId, amount.ToDouble());
}

void SQLiteDatabaseInterface::UpdateTransaction(int id, const QString &strDate, int sourceAccountId,
                                                int targetAccountId, const QString &strText,
                                                const QString &voucherId, double amount)
{
    const QVariant date = SQLNotNullString(strDate, QStringLiteral("Date"));
    const QVariant text = SQLNotNullString(strText, QStringLiteral("Text"));
    const QVariant voucher = SQLString(voucherId, QStringLiteral("VoucherID"));
    const QString sql =
        QStringLiteral("UPDATE Transactions SET Date = ?, SourceAccountID = ?, TargetAccountID = ?, "
                       "Text = ?, Amount = ?, ChangeDate = DATE('now'), VoucherID = ? "
                       "WHERE TransactionID = ?");
    JournalRowChange change;
    change.Id = id;
    _connector->ExecuteInTransaction([&](SQLiteConnection &connection) {
        // The schema checks the year and the postable accounts on insert only; an edit must not
        // slip past them (a date outside the year would block every later change of General).
        const bool wrongYear =
            connection
                .QueryScalar(
                    QStringLiteral("SELECT EXISTS (SELECT 1 FROM General WHERE Year IS NOT NULL "
                                   "AND YearConstraint = '1' AND Year <> CAST(substr(?, 1, 4) AS INTEGER))"),
                    {date})
                .toLongLong() != 0;
        // For the date 2024-03-05 the query compares 2024 with the year in General; if that is
        // 2023 and the constraint is on, it returns 1. The refusal is thrown as a failed
        // statement, so callers handle it like one from the schema.
        if (wrongYear)
            throw LocalizedExceptions::Database::SqlExecutionFailed(
                sql, QStringLiteral("Invalid year for Record date"));
        // Looks for an existing account that is marked as not bookable, so it says nothing about
        // an id without a row.
        const QString bookableSql = QStringLiteral(
            "SELECT EXISTS (SELECT 1 FROM Accounts WHERE AccountID = ? AND IsBookable <> '1')");
        if (connection.QueryScalar(bookableSql, {qint64(sourceAccountId)}).toLongLong() != 0)
            throw LocalizedExceptions::Database::SqlExecutionFailed(
                sql, QStringLiteral("Source account is not bookable"));
        if (connection.QueryScalar(bookableSql, {qint64(targetAccountId)}).toLongLong() != 0)
            throw LocalizedExceptions::Database::SqlExecutionFailed(
                sql, QStringLiteral("Destination account is not bookable"));
        // Read in the same transaction as the update, so no other writer can get between Before
        // and After.
        change.Before = ReadStoredRow(connection, id);
        // The values follow the placeholders of the UPDATE, where the amount comes before the
        // voucher; in CreateTransaction it is the other way round.
        ExecuteChecked(
            connection, sql,
            {date, qint64(sourceAccountId), qint64(targetAccountId), text, amount, voucher, qint64(id)});
        // A transaction deleted meanwhile must not be reported as saved.
        if (connection.Changes() == 0)
            throw LocalizedExceptions::Database::SqlExecutionFailed(sql,
                                                                    QStringLiteral("Transaction not found"));
        change.After = ReadStoredRow(connection, id);
    });
    NotifyTransactionChanged(TableChangeType::Updated, id, std::move(change));
}

void SQLiteDatabaseInterface::DeleteTransaction(int id)
{
    const QString sql = QStringLiteral("DELETE FROM Transactions WHERE TransactionID = ?");
    JournalRowChange change;
    change.Id = id;
    _connector->ExecuteInTransaction([&](SQLiteConnection &connection) {
        // The old row has to be read before the delete, as listeners cannot look it up afterwards.
        // An id without a row leaves Before empty, and the notification is still sent.
        change.Before = ReadStoredRow(connection, id);
        ExecuteChecked(connection, sql, {qint64(id)});
    });
    // No current id is passed because the row is gone; the deleted id travels in change.Id.
    NotifyTransactionChanged(TableChangeType::Deleted, std::nullopt, std::move(change));
}

std::vector<std::pair<int, Money>>
SQLiteDatabaseInterface::GetTransactionsByImportText(const QString &importText)
{
    std::vector<std::pair<int, Money>> result;
    if (importText.isEmpty()) return result;
    const QVariant text = SQLNotNullString(importText, QStringLiteral("ImportRawText"));
    _connector->ForEachRow(
        QStringLiteral("SELECT TransactionID, Amount FROM Transactions WHERE ImportText = ?"), {text},
        [&](const SQLiteStatement &row) {
            result.emplace_back(JournalId(row.Int64(0)), Money::FromDouble(row.Double(1)));
        });
    return result;
}

// Looks for a stored transaction with the same date, amount and accounts in the same direction;
// one with source and target swapped does not count. The date is passed as a number, 2024-03-05 as
// 20240305, and formatted as the stored text.
bool SQLiteDatabaseInterface::HasTransactionWithMatchingFields(const QDate &date, Money amount,
                                                               int sourceAccountId, int targetAccountId)
{
    // The stored amounts are compared in ticks here, not as doubles in SQL.
    const std::optional<DataTable> table = _connector->GetSQLQueryTable(
        QStringLiteral("SELECT Amount FROM Transactions WHERE Date = ? AND SourceAccountID = ? "
                       "AND TargetAccountID = ?"),
        {TransactionTable::FormatDbDate(date.year() * 10000 + date.month() * 100 + date.day()),
         qint64(sourceAccountId), qint64(targetAccountId)});
    if (!table) return false;
    for (int i = 0; i < table->RowCount(); ++i)
        if (ImportLookupIndex::AmountsMatch(Money::FromDouble(table->Row(i).Value(0).toDouble()), amount))
            return true;
    return false;
}

// Collects in one pass over the table what the look-ups for a whole import need, instead of
// running one query per imported line. The wanted dates and texts have to be registered before
// BeginScan, since the scan keeps only rows that match them.
ImportLookupIndex SQLiteDatabaseInterface::BuildImportLookup(const QList<QDate> &dates,
                                                             const QStringList &importTexts)
{
    ImportLookupIndex index;
    for (const QDate &date : dates)
        index.AddDate(date);
    for (const QString &text : importTexts)
        index.AddImportText(text);
    index.BeginScan();
    _connector->ForEachRow(
        QStringLiteral("SELECT TransactionID, Date, SourceAccountID, TargetAccountID, Amount, ImportText "
                       "FROM Transactions"),
        {}, [&](const SQLiteStatement &row) {
            sqlite3_stmt *stmt = row.Handle();
            int dateLen = 0, importLen = 0;
            const char *date = ColumnText(stmt, 1, dateLen);
            const Money amount = Money::FromDouble(sqlite3_column_double(stmt, 4));
            const std::int32_t day = TransactionTable::ParseDbDate(date, dateLen);
            // A date that cannot be parsed only excludes the row from the look-up by date; its
            // import text is still considered below.
            if (day != TransactionRow::IrregularDate && index.WantsDate(day))
                index.AddTransaction(day, sqlite3_column_int64(stmt, 2), sqlite3_column_int64(stmt, 3),
                                     amount);
            const char *import = ColumnText(stmt, 5, importLen);
            if (import) {
                // This key borrows SQLite's buffer, so testing a row copies nothing. It is valid
                // only for the current row, which is why AddImported gets a real copy.
                const QByteArray key = QByteArray::fromRawData(import, importLen);
                if (index.WantsText(key))
                    index.AddImported(QByteArray(import, importLen), JournalId(sqlite3_column_int64(stmt, 0)),
                                      amount);
            }
        });
    index.EndScan();
    return index;
}

void SQLiteDatabaseInterface::FillWithAccPath(DataTable &table, const QString &sourceIdColumn,
                                              const QString &sourcePathColumn, const QString &targetIdColumn,
                                              const QString &targetPathColumn)
{
    const std::shared_ptr<const AccountPathLookup> lookup = GetAccountPathLookup();
    // The column positions are looked up once here, not again for each row.
    const int sourceId = table.ColumnIndex(sourceIdColumn);
    const int sourcePath = table.ColumnIndex(sourcePathColumn);
    const int targetId = table.ColumnIndex(targetIdColumn);
    const int targetPath = table.ColumnIndex(targetPathColumn);
    auto pathOf = [&](const DataRow &row, int idColumn) -> QVariant {
        // A missing id and an unknown account both give a null value. An account that exists but
        // has no path gives an empty string, so the two cases stay distinguishable.
        if (row.IsNull(idColumn)) return QVariant();
        const AccountPathLookup::Entry *entry = lookup->Find(row.Value(idColumn).toLongLong());
        if (!entry) return QVariant();
        return entry->PathName.isNull() ? QStringLiteral("") : entry->PathName;
    };
    for (DataRow &row : table.Rows()) {
        row.SetValue(sourcePath, pathOf(row, sourceId));
        row.SetValue(targetPath, pathOf(row, targetId));
    }
}

// Adds up the transactions per account first and then makes one entry for each account in the
// lookup, in table order. Accounts without transactions are included, with their counts and sums
// left at the initial values.
std::vector<AccountUsage> SQLiteDatabaseInterface::GetAccountUsage()
{
    // The lookup is built from this same cached table, so its indexes are the table's rows.
    const DataTable accounts = GetAllAccounts();
    const std::shared_ptr<const AccountPathLookup> lookup = GetAccountPathLookup();
    AccountFlows flows;
    _connector->ForEachRow(
        QStringLiteral("SELECT SourceAccountID, TargetAccountID, Amount FROM Transactions"), {},
        [&](const SQLiteStatement &row) {
            sqlite3_stmt *stmt = row.Handle();
            flows.Add(sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1),
                      sqlite3_column_double(stmt, 2));
        });
    std::vector<AccountUsage> usage(static_cast<std::size_t>(lookup->Count()));
    const int balanceIndex = accounts.ColumnIndex(Defs::A_StartBalance);
    for (int i = 0; i < lookup->Count(); ++i) {
        AccountUsage &entry = usage[static_cast<std::size_t>(i)];
        entry.AccountID = lookup->IdAt(i);
        entry.Type = static_cast<AccountTyp>(accounts.Row(i).GetInt(Defs::A_AccountType));
        // A NULL start balance leaves the entry's initial value. Amounts are handed over in ticks,
        // Money's whole-number unit.
        if (!accounts.Row(i).IsNull(balanceIndex))
            entry.StartBalance = Money::FromDouble(accounts.Row(i).Value(balanceIndex).toDouble()).Ticks();
        // Find gives null for an account that no transaction names. Out is what was booked with
        // the account as source, In what was booked with it as target.
        if (const AccountFlows::Entry *flow = flows.Find(entry.AccountID)) {
            entry.TransactionCount = flow->Transactions;
            entry.SumAsSource = flow->Out.Ticks();
            entry.SumAsTarget = flow->In.Ticks();
        }
    }
    return usage;
}
