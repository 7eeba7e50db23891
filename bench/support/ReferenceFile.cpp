/*
 * Builds an encrypted database of accounts and pseudo-random transactions in the temp folder and
 * reuses it in later runs. Ensure() returns at once if the file exists; otherwise it creates the
 * accounts, hands their leaf ids to the transaction generator, closes the database and only then
 * renames it to its final name. The file name carries just the transaction count, so after a
 * change to the generated data an existing file must be deleted to take effect.
 */
#include "support/ReferenceFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <random>
#include <sqlcipher/sqlite3.h>
#include <stdexcept>
#include <vector>

#include "database/SQLiteConnection.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"

namespace {

QString Folder()
{
    const QString folder = QDir::temp().filePath(QStringLiteral("quorvell-bench"));
    QDir().mkpath(folder);
    return folder;
}

// A postable account that transactions may use; the type decides which side of a booking it can be
// on.
struct Leaf
{
    int Id;
    AccountTyp Type;
};

const char *const AssetGroups[] = {"Banks", "Cash", "Savings", "Investments", "Receivables", "Cards"};
const char *const IncomeGroups[] = {"Salary", "Bonuses", "Interest", "Other income"};
const char *const ExpenseGroups[] = {
    "Housing",     "Utilities", "Food",     "Transport", "Insurance", "Health",   "Clothing",  "Children",
    "Education",   "Leisure",   "Travel",   "Gifts",     "Taxes",     "Fees",     "Garden",    "Pets",
    "Media",       "Phone",     "Internet", "Sports",    "Hobbies",   "Repairs",  "Furniture", "Household",
    "Personal",    "Car",       "Bike",     "Charity",   "Books",     "Software", "Music",     "Cinema",
    "Restaurants", "Coffee",    "Beauty",   "Misc"};
const char *const Words[] = {"Rent",  "Market", "Fuel",    "Ticket", "Payment", "Invoice", "Order",  "Refund",
                             "Store", "Online", "Monthly", "Annual", "Service", "Repair",  "Dinner", "Lunch"};

// 496 accounts below the fixed four: non-postable groups with postable leaves (nine per asset
// and income group, ten per expense group).
std::vector<Leaf> CreateAccounts(SQLiteDatabaseInterface &db)
{
    std::vector<Leaf> leaves;
    auto addGroups = [&](const auto &groups, AccountTyp type, int root, int leavesPerGroup) {
        for (const char *group : groups) {
            const int groupId = db.CreateAccount(QString::fromUtf8(group), QString(), type, root, false, 0);
            for (int i = 1; i <= leavesPerGroup; ++i) {
                const int id =
                    db.CreateAccount(QStringLiteral("%1 %2").arg(QString::fromUtf8(group)).arg(i), QString(),
                                     type, groupId, true, type == AccountTyp::Asset ? 1000.0 * i : 0.0);
                // Only leaves are recorded, so no transaction is ever booked on a group.
                leaves.push_back({id, type});
            }
        }
    };
    addGroups(AssetGroups, AccountTyp::Asset, 1, 9);
    addGroups(IncomeGroups, AccountTyp::Income, 2, 9);
    addGroups(ExpenseGroups, AccountTyp::Expense, 3, 10);
    return leaves;
}

void Check(int rc, sqlite3 *db)
{
    // One check serves both prepare, which succeeds with SQLITE_OK, and step, which ends an insert
    // with SQLITE_DONE.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void InsertTransactions(SQLiteDatabaseConnector &connector, const std::vector<Leaf> &leaves, int count)
{
    std::vector<int> assets, income, expenses;
    for (const Leaf &leaf : leaves)
        (leaf.Type == AccountTyp::Asset    ? assets
         : leaf.Type == AccountTyp::Income ? income
                                           : expenses)
            .push_back(leaf.Id);
    // The fixed seed makes the engine yield the same number sequence in each run. An added,
    // removed or moved draw shifts the values of everything generated after it.
    std::mt19937 random(42);
    // The list must not be empty, or the modulo divides by zero; CreateAccounts supplies 54 asset,
    // 36 income and 360 expense leaves.
    auto pick = [&](const std::vector<int> &from) { return from[random() % from.size()]; };
    const QDate first(2015, 1, 1);
    // Both end days count: 3652 days apart plus one gives 3653.
    const int days = static_cast<int>(first.daysTo(QDate(2024, 12, 31))) + 1;

    // The rows share one transaction and one prepared statement, which spares a commit and a parse
    // per row.
    connector.ExecuteInTransaction([&](SQLiteConnection &connection) {
        sqlite3 *db = connection.Handle();
        sqlite3_stmt *stmt = nullptr;
        Check(sqlite3_prepare_v2(
                  db,
                  "INSERT INTO Transactions (TransactionID, Date, SourceAccountID, TargetAccountID, "
                  "Text, VoucherID, Amount, CreationDate, ImportText) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  -1, &stmt, nullptr),
              db);
        for (int i = 0; i < count; ++i) {
            // Dates rise with the id, as a journal entered over the years does.
            const QDate date = first.addDays(static_cast<qint64>(i) * days / count);
            // Values 0 to 69 are spending, 70 to 84 income and 85 to 99 transfers between assets,
            // so about 70, 15 and 15 percent.
            const unsigned kind = random() % 100;
            int source, target;
            if (kind < 70) {
                source = pick(assets);
                target = pick(expenses);
            } else if (kind < 85) {
                source = pick(income);
                target = pick(assets);
            } else {
                source = pick(assets);
                // Draws again until the accounts differ, which ends only if there are at least two
                // asset leaves.
                do
                    target = pick(assets);
                while (target == source);
            }
            // Draws whole cents from 1 to 250000, giving amounts from 0.01 to 2500.00.
            const double amount = static_cast<double>(1 + random() % 250000) / 100.0;
            const QByteArray dateText = date.toString(Qt::ISODate).toUtf8();
            const QByteArray text =
                QStringLiteral("%1 %2 %3")
                    .arg(QString::fromUtf8(Words[random() % 16]), QString::fromUtf8(Words[random() % 16]))
                    .arg(random() % 1000)
                    .toUtf8();
            // The minute runs from 10 to 59, so it always has two digits; row 73 gets 12:33:00.
            const QByteArray creation = dateText + " 12:" + QByteArray::number(10 + i % 50) + ":00";
            sqlite3_bind_int64(stmt, 1, i);
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the statement does
            // not depend on the lifetime of these per-row buffers.
            sqlite3_bind_text(stmt, 2, dateText.constData(), static_cast<int>(dateText.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_int64(stmt, 3, source);
            sqlite3_bind_int64(stmt, 4, target);
            sqlite3_bind_text(stmt, 5, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            QByteArray voucher;
            // About three rows in ten carry a voucher, numbered after the row, such as V-73.
            if (random() % 10 < 3) {
                voucher = "V-" + QByteArray::number(i);
                sqlite3_bind_text(stmt, 6, voucher.constData(), static_cast<int>(voucher.size()),
                                  SQLITE_TRANSIENT);
            } else {
                // A reset keeps the old bindings, so without this null the row would inherit the
                // voucher of an earlier one.
                sqlite3_bind_null(stmt, 6);
            }
            sqlite3_bind_double(stmt, 7, amount);
            sqlite3_bind_text(stmt, 8, creation.constData(), static_cast<int>(creation.size()),
                              SQLITE_TRANSIENT);
            QByteArray import;
            // Every fourth row, starting with row 0, also stores a semicolon-separated import line
            // repeating its date, text and amount.
            if (i % 4 == 0) {
                import = dateText + ";" + dateText + ";\"" + text + "\";\"DE89370400440532013000\";" +
                         QByteArray::number(amount, 'f', 2) + ";EUR;ref " + QByteArray::number(i);
                sqlite3_bind_text(stmt, 9, import.constData(), static_cast<int>(import.size()),
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(stmt, 9);
            }
            Check(sqlite3_step(stmt), db);
            // The statement must be reset before the next row can bind new values to it.
            sqlite3_reset(stmt);
            if (i % 100000 == 0 && i > 0) std::fprintf(stderr, "  %d transactions\n", i);
        }
        // Finalized inside the callback, so no statement is left open when Ensure() closes the
        // connector.
        sqlite3_finalize(stmt);
    });
}

} // namespace

ReferenceFile::Info ReferenceFile::Ensure(int transactions)
{
    Info info;
    info.Path = QDir(Folder()).filePath(QStringLiteral("reference-%1.quorvell").arg(transactions));
    // 6 asset and 4 income groups with 9 leaves each make 100 accounts, 36 expense groups with 10
    // leaves make 396, and the fixed four bring the total to 500. Keep this in step with the group
    // tables and leaf counts.
    info.Accounts = 500;
    info.Transactions = transactions;
    // An existing file is taken as it is, without opening it; the final name appears only once
    // generation has finished.
    if (QFile::exists(info.Path)) return info;

    const QString partial = info.Path + QStringLiteral(".partial");
    // Clears what an interrupted run may have left behind, so generation starts from nothing.
    QFile::remove(partial);
    std::fprintf(stderr, "Generating the reference file %s ...\n", qPrintable(info.Path));
    const auto started = std::chrono::steady_clock::now();
    {
        std::shared_ptr<SQLiteDatabaseConnector> connector =
            SQLiteDatabaseCreator().CreateDB(partial, Password);
        SQLiteDatabaseInterface db(connector);
        const std::vector<Leaf> leaves = CreateAccounts(db);
        InsertTransactions(*connector, leaves, transactions);
        // Closed before the rename, since some platforms refuse to rename an open file.
        connector->Close();
    }
    // QFile::rename does not overwrite, so this also throws if the final name has come into
    // existence in the meantime.
    if (!QFile::rename(partial, info.Path)) throw std::runtime_error("cannot rename the reference file");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "Generated in %.1f s\n", seconds);
    return info;
}

QString ReferenceFile::MakeCopy(const Info &file, const QString &suffix)
{
    const QString copy = file.Path + QStringLiteral(".") + suffix;
    // QFile::copy refuses an existing target, so the earlier copy goes first. Callers that need
    // separate copies at the same time must pass different suffixes.
    QFile::remove(copy);
    if (!QFile::copy(file.Path, copy)) throw std::runtime_error("cannot copy the reference file");
    return copy;
}

std::shared_ptr<SQLiteDatabaseConnector> ReferenceFile::Open(const QString &path)
{
    return SQLiteDatabaseCreator().OpenDB(path, Password);
}
