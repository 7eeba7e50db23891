#include <QDate>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "database/SQLiteConnection.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/FileFigures.h"
#include "support/FastKdf.h"
#include "support/TestEnvironment.h"

namespace {

// What the pages read from the figures, keyed by account id (slots may be numbered differently
// after accounts were taken in place).
struct Observed
{
    struct Month
    {
        std::int64_t Transactions = 0;
        std::map<std::int64_t, MonthAccountFigures> Accounts; // accounts with anything to show
    };
    std::map<std::int64_t, std::pair<AccountFlows::Entry, bool>> Flows;
    std::map<std::pair<int, int>, Month> Months;
    std::int64_t LeftOut = 0;
};

bool Shows(const MonthAccountFigures &a)
{
    return !a.Net.IsZero() || a.HasIncome || a.HasExpenses || !a.Income.IsZero() || !a.Expenses.IsZero();
}

Observed Observe(const JournalFigures &figures)
{
    Observed observed;
    observed.LeftOut = figures.LeftOutRows();
    for (const std::int64_t id : figures.AccountIds()) {
        const AccountFlows::Entry *entry = figures.Flows().Find(id);
        observed.Flows[id] = {entry ? *entry : AccountFlows::Entry(), entry != nullptr};
    }
    for (const MonthFigures &month : figures.Months()) {
        Observed::Month &shown = observed.Months[{month.Year, month.Month}];
        shown.Transactions = month.Transactions;
        for (std::size_t slot = 0; slot < month.Accounts.size(); ++slot)
            if (Shows(month.Accounts[slot]))
                shown.Accounts[figures.AccountIds()[slot]] = month.Accounts[slot];
    }
    return observed;
}

// Equal in every figure a page reads.
void ExpectSame(const JournalFigures &actual, const JournalFigures &expected)
{
    const Observed a = Observe(actual), e = Observe(expected);
    EXPECT_EQ(a.LeftOut, e.LeftOut);
    ASSERT_EQ(a.Flows.size(), e.Flows.size());
    for (const auto &[id, flow] : e.Flows) {
        SCOPED_TRACE(testing::Message() << "account " << id);
        const auto &[entry, used] = a.Flows.at(id);
        EXPECT_EQ(used, flow.second);
        EXPECT_EQ(entry.In, flow.first.In);
        EXPECT_EQ(entry.Out, flow.first.Out);
        EXPECT_EQ(entry.Transactions, flow.first.Transactions);
    }
    ASSERT_EQ(a.Months.size(), e.Months.size());
    for (const auto &[key, month] : e.Months) {
        SCOPED_TRACE(testing::Message() << "month " << key.first << "-" << key.second);
        ASSERT_EQ(a.Months.count(key), 1u);
        const Observed::Month &other = a.Months.at(key);
        EXPECT_EQ(other.Transactions, month.Transactions);
        ASSERT_EQ(other.Accounts.size(), month.Accounts.size());
        for (const auto &[id, figures] : month.Accounts) {
            SCOPED_TRACE(testing::Message() << "account " << id);
            ASSERT_EQ(other.Accounts.count(id), 1u);
            const MonthAccountFigures &got = other.Accounts.at(id);
            EXPECT_EQ(got.Net, figures.Net);
            EXPECT_EQ(got.Income, figures.Income);
            EXPECT_EQ(got.Expenses, figures.Expenses);
            EXPECT_EQ(got.HasIncome, figures.HasIncome);
            EXPECT_EQ(got.HasExpenses, figures.HasExpenses);
            if (figures.HasIncome) {
                EXPECT_TRUE(got.LatestIncome == figures.LatestIncome);
            }
            if (figures.HasExpenses) {
                EXPECT_TRUE(got.LatestExpense == figures.LatestExpense);
            }
        }
    }
}

class IncrementalFiguresTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateFile(QStringLiteral("i.quorvell"), QString()); }

    // A new file with a few accounts of each type (an empty password: not encrypted).
    void CreateFile(const QString &name, const QString &password)
    {
        _db.reset();
        _accounts.clear();
        _connector = SQLiteDatabaseCreator().CreateDB(_dir.filePath(name), password);
        _db = std::make_unique<SQLiteDatabaseInterface>(_connector);
        for (const auto &[name, type, parent] :
             {std::tuple{"Bank", AccountTyp::Asset, 1}, std::tuple{"Cash", AccountTyp::Asset, 1},
              std::tuple{"Salary", AccountTyp::Income, 2}, std::tuple{"Rent in", AccountTyp::Income, 2},
              std::tuple{"Food", AccountTyp::Expense, 3}, std::tuple{"Car", AccountTyp::Expense, 3},
              std::tuple{"Rent", AccountTyp::Expense, 3}})
            _accounts.push_back(Account(name, type, parent));
    }

    int Account(const char *name, AccountTyp type, int parent)
    {
        return _db->CreateAccount(QString::fromLatin1(name), QString(), type, parent, true, 0);
    }

    QTemporaryDir _dir;
    std::shared_ptr<SQLiteDatabaseConnector> _connector;
    std::unique_ptr<SQLiteDatabaseInterface> _db;
    std::vector<int> _accounts;
};

} // namespace

// Inserts, edits (to another account, month or year, or only the amount) and deletes in random
// bursts: after each burst the shared figures equal a fresh scan of the file, almost always
// without having scanned.
TEST_F(IncrementalFiguresTest, FiguresFollowRandomWritesAsAFullScanWould)
{
    // Two fixed random sequences, so a failure repeats.
    for (const unsigned sequence : {7u, 4242u}) {
        SCOPED_TRACE(testing::Message() << "random sequence " << sequence);
        std::mt19937 random(sequence);
        const auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
        const auto date = [&] {
            // Few months over two years, so transactions share months and accounts.
            return QStringLiteral("%1-%2-%3")
                .arg(2023 + pick(2))
                .arg(1 + pick(2) * 5, 2, 10, QLatin1Char('0'))
                .arg(1 + pick(28), 2, 10, QLatin1Char('0'));
        };
        FileFigures figures(_db.get());
        figures.Figures();
        const int scansAtStart = figures.ScanCount();
        QSignalSpy changed(&figures, &FileFigures::Changed);
        std::vector<int> ids;
        int bursts = 0;
        for (int operation = 0; operation < 300;) {
            for (int inBurst = 1 + pick(4); inBurst > 0; --inBurst, ++operation) {
                // Now and then a new account, used by what follows.
                if (pick(60) == 0) {
                    const bool expense = pick(2) == 0;
                    _accounts.push_back(Account(qPrintable(QStringLiteral("New %1").arg(operation)),
                                                expense ? AccountTyp::Expense : AccountTyp::Income,
                                                expense ? 3 : 2));
                }
                // Mostly counted income and expenses, so an account's month holds several.
                const auto any = [&] {
                    return _accounts[static_cast<std::size_t>(pick(static_cast<int>(_accounts.size())))];
                };
                const int flavour = pick(5);
                const int source = flavour < 2   ? _accounts[2 + pick(2)]
                                   : flavour < 4 ? _accounts[pick(2)]
                                                 : any();
                int target = flavour < 2 ? _accounts[pick(2)] : flavour < 4 ? _accounts[4 + pick(3)] : any();
                while (target == source)
                    target = any();
                const double amount = (1 + pick(50000)) / 100.0;
                const int kind = ids.empty() ? 0 : pick(10);
                if (kind < 4) {
                    ids.push_back(
                        _db->CreateTransaction(date(), source, target, QStringLiteral("x"), {}, amount));
                } else if (kind < 8) {
                    const int id = ids[static_cast<std::size_t>(pick(static_cast<int>(ids.size())))];
                    const std::optional<DataRow> row = _db->GetTransaction(id);
                    ASSERT_TRUE(row.has_value());
                    // Some edits keep the date and accounts and change only the amount.
                    if (pick(4) == 0)
                        _db->UpdateTransaction(id, row->Value(QStringLiteral("Date")).toString(),
                                               row->Value(QStringLiteral("SourceAccountID")).toInt(),
                                               row->Value(QStringLiteral("TargetAccountID")).toInt(),
                                               QStringLiteral("y"), {}, amount);
                    else
                        _db->UpdateTransaction(id, date(), source, target, QStringLiteral("y"), {}, amount);
                } else {
                    const auto at = ids.begin() + pick(static_cast<int>(ids.size()));
                    _db->DeleteTransaction(*at);
                    ids.erase(at);
                }
            }
            ++bursts;
            const int announced = static_cast<int>(changed.count());
            ASSERT_TRUE(WaitUntil([&] { return changed.count() > announced; }));
            QCoreApplication::processEvents();
            EXPECT_EQ(changed.count(), announced + 1) << "one announcement per burst";
            ExpectSame(figures.Figures(), JournalFigures::Scan(*_db));
            if (HasFatalFailure()) return;
        }
        // A scan only where the figures could not follow (the latest counted transaction of an
        // account's month went away more often than they keep track of).
        EXPECT_LE(figures.ScanCount() - scansAtStart, bursts / 10) << "of " << bursts << " bursts";
        for (const int id : ids)
            _db->DeleteTransaction(id);
        QCoreApplication::processEvents();
        EXPECT_FALSE(figures.Figures().HasTransactions());
        ExpectSame(figures.Figures(), JournalFigures::Scan(*_db));
    }
}

// A change that does not say what changed (a bulk write, a write behind the program's back) has
// the figures scanned again, once per burst.
TEST_F(IncrementalFiguresTest, AChangeWithoutDetailScansAgain)
{
    const int bank = _accounts[0], food = _accounts[4];
    FileFigures figures(_db.get());
    _db->CreateTransaction(QStringLiteral("2024-01-05"), bank, food, QStringLiteral("x"), {}, 3);
    QCoreApplication::processEvents();
    const int scans = figures.ScanCount();
    EXPECT_EQ(figures.Flows().NetOf(food), Money::FromUnits(3));

    for (int i = 0; i < 3; ++i)
        _connector->Connection().Execute(
            QStringLiteral("INSERT INTO Transactions (Date, SourceAccountID, TargetAccountID, Text, Amount, "
                           "CreationDate) VALUES ('2024-02-01', ?, ?, 'x', 2, '2024-02-01 10:00:00')"),
            {bank, food});
    QSignalSpy changed(&figures, &FileFigures::Changed);
    for (int i = 0; i < 3; ++i)
        _db->NotifyTransactionChanged(TableChangeType::Refreshed);
    EXPECT_TRUE(figures.IsStale());
    ASSERT_TRUE(WaitUntil([&] { return changed.count() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(figures.ScanCount(), scans + 1);
    EXPECT_EQ(figures.Flows().NetOf(food), Money::FromUnits(9));
    ExpectSame(figures.Figures(), JournalFigures::Scan(*_db));
}

namespace {

// The latest counted positions each figure keeps, beyond what ExpectSame compares: a later removal
// depends on them.
void ExpectSamePositions(const JournalFigures &actual, const JournalFigures &expected)
{
    const Observed a = Observe(actual), e = Observe(expected);
    for (const auto &[key, month] : e.Months)
        for (const auto &[id, figures] : month.Accounts) {
            SCOPED_TRACE(testing::Message()
                         << "month " << key.first << "-" << key.second << ", account " << id);
            const MonthAccountFigures &got = a.Months.at(key).Accounts.at(id);
            for (const auto &[mine, theirs, latest, expectedLatest] :
                 {std::tuple{&got.IncomePositions, &figures.IncomePositions, &got.LatestIncome,
                             &figures.LatestIncome},
                  std::tuple{&got.ExpensePositions, &figures.ExpensePositions, &got.LatestExpense,
                             &figures.LatestExpense}}) {
                EXPECT_EQ(mine->Count, theirs->Count);
                ASSERT_EQ(mine->Known, theirs->Known);
                if (theirs->Known > 0) {
                    EXPECT_TRUE(*latest == *expectedLatest);
                }
                for (int at = 0; at + 1 < theirs->Known; ++at)
                    EXPECT_TRUE(mine->Earlier[static_cast<std::size_t>(at)] ==
                                theirs->Earlier[static_cast<std::size_t>(at)]);
            }
        }
}

// Rows straight into the file, with ids that leave gaps and dates in no order, so every chunk
// of a read in parts holds rows of many months and accounts; or with dates that rise with the
// id, as a journal entered over time has them.
void InsertScattered(SQLiteConnection &connection, const std::vector<int> &accounts, int ids,
                     unsigned sequence, bool datesRise = false)
{
    std::mt19937 random(sequence);
    const auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    connection.Execute(QStringLiteral("BEGIN"));
    for (int id = 1; id <= ids; ++id) {
        if (pick(7) == 0) continue;
        const int flavour = pick(4);
        const int source = flavour < 2 ? accounts[2 + pick(2)] : accounts[pick(2)];
        const int target = flavour < 2 ? accounts[pick(2)] : accounts[4 + pick(3)];
        const QString date = datesRise ? QDate(2023, 1, 1).addDays(id / 3).toString(Qt::ISODate)
                                       : QStringLiteral("%1-%2-%3")
                                             .arg(2023 + pick(2))
                                             .arg(1 + pick(6), 2, 10, QLatin1Char('0'))
                                             .arg(1 + pick(28), 2, 10, QLatin1Char('0'));
        const QString created = datesRise
                                    ? date + QStringLiteral(" 10:%1:00").arg(10 + id % 3)
                                    : date + QStringLiteral(" 1%1:%2:00").arg(pick(10)).arg(10 + pick(50));
        connection.Execute(
            QStringLiteral(
                "INSERT INTO Transactions (TransactionID, Date, SourceAccountID, TargetAccountID, Text, "
                "Amount, CreationDate, ChangeDate, VoucherID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, date, source, target, QStringLiteral("Text %1").arg(pick(60)), (1 + pick(50000)) / 100.0,
             created, pick(2) == 0 ? QVariant() : QVariant(date),
             pick(3) == 0 ? QVariant() : QVariant(QStringLiteral("V%1").arg(pick(40)))});
    }
    connection.Execute(QStringLiteral("COMMIT"));
}

} // namespace

// The journal read over several connections at once gives the rows of one read, in the same order,
// and figures equal to one scan, down to the latest positions kept per month.
TEST_F(IncrementalFiguresTest, AReadInPartsEqualsOneRead)
{
    for (const bool datesRise : {false, true}) {
        _connector->Connection().Execute(QStringLiteral("DELETE FROM Transactions"));
        InsertScattered(_connector->Connection(), _accounts, 1500, 99, datesRise);
        const TransactionTable one = _db->GetTransactionRows();
        const JournalFigures scanned = JournalFigures::Scan(*_db);
        ASSERT_GT(one.RowCount(), 1000);
        for (const int connections : {2, 3, 5}) {
            SCOPED_TRACE(testing::Message()
                         << connections << " connections, dates " << (datesRise ? "rising" : "in no order"));
            SQLiteDatabaseInterface::JournalReadPlan plan;
            plan.Connections = connections;
            plan.ChunkIds = 97;
            // Chunks read in several statements, the last one shorter.
            plan.StatementIds = 10 + connections;
            const FileFigures::JournalRead read = FileFigures::ReadJournalAndFigures(*_db, nullptr, plan);
            const TransactionTable &parts = read.Journal;
            ASSERT_EQ(parts.RowCount(), one.RowCount());
            EXPECT_EQ(parts.DistinctTextCount(), one.DistinctTextCount());
            for (int r = 0; r < one.RowCount(); ++r) {
                SCOPED_TRACE(testing::Message() << "row " << r);
                const TransactionRow &a = parts.Row(r), &b = one.Row(r);
                ASSERT_EQ(a.TransactionID, b.TransactionID);
                EXPECT_EQ(a.Date, b.Date);
                EXPECT_EQ(a.CreationDate, b.CreationDate);
                EXPECT_EQ(a.ChangeDate, b.ChangeDate);
                EXPECT_EQ(a.Amount, b.Amount);
                EXPECT_EQ(a.SourceAccountID, b.SourceAccountID);
                EXPECT_EQ(a.TargetAccountID, b.TargetAccountID);
                EXPECT_EQ(parts.Text(r), one.Text(r));
                EXPECT_EQ(parts.VoucherID(r), one.VoucherID(r));
                EXPECT_EQ(parts.VoucherID(r).isNull(), one.VoucherID(r).isNull());
                if (HasFailure()) return;
            }
            ExpectSame(read.Figures, scanned);
            ExpectSamePositions(read.Figures, scanned);
        }
    }
}

// A part that fails (here its visitor) ends the read for all of them, and the error reaches the
// caller once every connection has stopped.
TEST_F(IncrementalFiguresTest, AFailingPartEndsTheWholeRead)
{
    InsertScattered(_connector->Connection(), _accounts, 400, 5);
    SQLiteDatabaseInterface::JournalReadPlan plan;
    plan.Connections = 3;
    plan.ChunkIds = 10;
    const int rows = _db->GetTransactionRows().RowCount();
    std::atomic<int> visited{0};
    EXPECT_THROW(_db->GetTransactionRowsInParts(plan,
                                                [&](int) -> StoredTransactionVisitor {
                                                    return [&](const StoredTransaction &row) {
                                                        ++visited;
                                                        if (row.Id >= 200)
                                                            throw std::runtime_error("unreadable");
                                                    };
                                                }),
                 std::runtime_error);
    // The others stopped after the chunk they were reading.
    EXPECT_LT(visited.load(), rows);
    // The file's own connection still reads.
    EXPECT_EQ(_db->GetTransactionRows().RowCount(), rows);
}

// The visitor factory keeps state without a lock: it is called on the calling thread, once per
// part, before any part reads; each visitor then counts on its own connection's thread.
TEST_F(IncrementalFiguresTest, TheVisitorFactoryRunsOnTheCallingThreadBeforeTheRead)
{
    InsertScattered(_connector->Connection(), _accounts, 400, 7);
    SQLiteDatabaseInterface::JournalReadPlan plan;
    plan.Connections = 4;
    plan.ChunkIds = 10;
    std::vector<int> madeFor; // the factory's state
    std::vector<std::thread::id> madeOn;
    std::atomic<int> visited{0};
    std::vector<int> counts(4, 0); // one per visitor, written by its thread only
    const TransactionTable read =
        _db->GetTransactionRowsInParts(plan, [&](int part) -> StoredTransactionVisitor {
            madeFor.push_back(part);
            madeOn.push_back(std::this_thread::get_id());
            EXPECT_EQ(visited.load(), 0) << "made while the read ran";
            return [&visited, &count = counts[static_cast<std::size_t>(part)]](const StoredTransaction &) {
                ++visited;
                ++count;
            };
        });
    EXPECT_EQ(madeFor, (std::vector<int>{0, 1, 2, 3}));
    for (const std::thread::id id : madeOn)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[3], visited.load());
    EXPECT_EQ(visited.load(), _db->GetTransactionRows().RowCount()); // every account exists
    EXPECT_EQ(read.RowCount(), visited.load());
}

// An encrypted file is read in parts as a plain one: every connection opens it with the key and
// reads its share (the first part waits until another one has read a row, so a connection that
// could not open would show), and the rows and figures equal one read.
TEST_F(IncrementalFiguresTest, AnEncryptedFileIsReadInPartsByEveryConnection)
{
    CreateFile(QStringLiteral("locked.quorvell"), QStringLiteral("s3cret pass"));
    QFile file(_dir.filePath(QStringLiteral("locked.quorvell")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_FALSE(file.read(15).startsWith("SQLite format")) << "not encrypted";
    InsertScattered(_connector->Connection(), _accounts, 600, 11);
    const TransactionTable one = _db->GetTransactionRows();
    const JournalFigures scanned = JournalFigures::Scan(*_db);
    SQLiteDatabaseInterface::JournalReadPlan plan;
    plan.Connections = 3;
    plan.ChunkIds = 20;
    std::mutex mutex;
    std::condition_variable othersRead;
    std::vector<int> counts(3, 0);
    int readByOthers = 0;
    const TransactionTable parts =
        _db->GetTransactionRowsInParts(plan, [&](int part) -> StoredTransactionVisitor {
            return [&, part](const StoredTransaction &) {
                std::unique_lock lock(mutex);
                if (++counts[static_cast<std::size_t>(part)] == 1 && part != 0) {
                    ++readByOthers;
                    othersRead.notify_all();
                }
                if (part == 0)
                    othersRead.wait_for(lock, std::chrono::seconds(20), [&] { return readByOthers > 0; });
            };
        });
    EXPECT_GT(readByOthers, 0) << "only the file's own connection read";
    EXPECT_EQ(counts[0] + counts[1] + counts[2], one.RowCount());
    ASSERT_EQ(parts.RowCount(), one.RowCount());
    for (int r = 0; r < one.RowCount(); ++r) {
        ASSERT_EQ(parts.Row(r).TransactionID, one.Row(r).TransactionID) << "row " << r;
        ASSERT_EQ(parts.Text(r), one.Text(r)) << "row " << r;
    }
    plan.ChunkIds = 50;
    ExpectSame(FileFigures::ReadJournalAndFigures(*_db, nullptr, plan).Figures, scanned);
}

// The amounts read over several connections are those of one read: every listed transaction once,
// none whose account is missing; and a small journal is not split over more connections than its
// ids allow.
TEST_F(IncrementalFiguresTest, AmountsReadInPartsEqualOneRead)
{
    InsertScattered(_connector->Connection(), _accounts, 900, 13);
    // Two listed rows whose account is missing: a read leaves them out.
    _connector->Connection().Execute(
        QStringLiteral("INSERT INTO Transactions (TransactionID, Date, SourceAccountID, TargetAccountID, "
                       "Text, Amount, CreationDate) VALUES (950, '2023-05-01', 999, ?, 'x', 7, "
                       "'2023-05-01 10:00:00'), (951, '2023-05-01', ?, 998, 'y', 9, '2023-05-01 10:00:00')"),
        {_accounts[0], _accounts[1]});
    // Source, target and amount of each row visited.
    using Amounts = std::multiset<std::tuple<std::int64_t, std::int64_t, std::int64_t>>;
    Amounts one;
    _db->ScanListedTransactionAmounts([&](std::int64_t source, std::int64_t target, Money amount) {
        one.emplace(source, target, amount.Ticks());
    });
    ASSERT_GT(one.size(), 500u);
    const struct
    {
        int Connections;
        std::int64_t ChunkIds, MinIds;
        int Parts;
    } cases[] = {{3, 40, 1, 3}, {5, 7, 1, 5}, {4, 1 << 16, 300, 3}, {6, 50, 10'000, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Connections << " connections, chunks of " << c.ChunkIds
                                        << ", at least " << c.MinIds << " ids each");
        SQLiteDatabaseInterface::JournalReadPlan plan;
        plan.Connections = c.Connections;
        plan.ChunkIds = c.ChunkIds;
        plan.MinIdsPerConnection = c.MinIds;
        std::vector<Amounts> parts(8);
        int made = 0;
        const int used =
            _db->ScanListedTransactionAmountsInParts(plan, [&](int part) -> TransactionAmountVisitor {
                ++made;
                return [&rows = parts[static_cast<std::size_t>(part)]](std::int64_t source,
                                                                       std::int64_t target, Money amount) {
                    rows.emplace(source, target, amount.Ticks());
                };
            });
        EXPECT_EQ(used, c.Parts);
        EXPECT_EQ(made, c.Parts);
        Amounts all;
        for (const auto &rows : parts)
            all.insert(rows.begin(), rows.end());
        EXPECT_EQ(all, one);
        // The journal rows read by the same plan come from as many connections.
        int visitors = 0;
        const TransactionTable journal = _db->GetTransactionRowsInParts(plan, [&](int) {
            ++visitors;
            return StoredTransactionVisitor();
        });
        EXPECT_EQ(visitors, c.Parts);
        EXPECT_EQ(journal.RowCount(), _db->GetTransactionRows().RowCount());
    }
}
