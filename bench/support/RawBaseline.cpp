/*
 * Times a plain SQLCipher scan of the Transactions table and expresses other benchmark timings as
 * multiples of it. Reference() finds or creates the file, and both the shared database interface
 * and the raw baseline connection start from its path. These shared values are function-local
 * statics, built on first call and then kept, so the first caller pays for generating, opening or
 * measuring and should not do so inside a timed loop.
 */
#include "support/RawBaseline.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <sqlcipher/sqlite3.h>
#include <stdexcept>

#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"

const ReferenceFile::Info &Reference()
{
    static const ReferenceFile::Info info = ReferenceFile::Ensure();
    return info;
}

SQLiteDatabaseInterface &ReferenceDb()
{
    static std::shared_ptr<SQLiteDatabaseConnector> connector = ReferenceFile::Open(Reference().Path);
    static SQLiteDatabaseInterface db(connector);
    return db;
}

RawConnection::RawConnection(const QString &path)
{
    SQLiteDatabaseConnector::ConfigureDefaultKdfIterationsIfNeeded();
    if (sqlite3_open_v2(path.toUtf8().constData(), &_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when the open fails, and the destructor does not
        // run for a constructor that throws.
        sqlite3_close(_db);
        throw std::runtime_error("open failed");
    }
    const QByteArray key = ReferenceFile::Password.toUtf8();
    sqlite3_key_v2(_db, "main", key.constData(), static_cast<int>(key.size()));
    // Setting a key does not test it; this first read of the schema does, so a wrong password
    // throws here.
    Exec("SELECT count(*) FROM sqlite_master");
}

RawConnection::~RawConnection()
{
    sqlite3_close(_db);
}

void RawConnection::Exec(const char *sql) const
{
    if (sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(_db));
}

std::int64_t RawScan(const RawConnection &raw)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(
        raw.Handle(),
        "SELECT TransactionID, Date, SourceAccountID, TargetAccountID, Text, Amount, CreationDate, "
        "ChangeDate, VoucherID FROM Transactions",
        -1, &stmt, nullptr);
    std::int64_t checksum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        checksum +=
            sqlite3_column_int64(stmt, 0) + sqlite3_column_int64(stmt, 2) + sqlite3_column_int64(stmt, 3);
        // Text columns count by their byte length, and a null VoucherID adds 0.
        checksum += sqlite3_column_bytes(stmt, 1) + sqlite3_column_bytes(stmt, 4) +
                    sqlite3_column_bytes(stmt, 6) + sqlite3_column_bytes(stmt, 7) +
                    sqlite3_column_bytes(stmt, 8);
        checksum += static_cast<std::int64_t>(sqlite3_column_double(stmt, 5));
    }
    sqlite3_finalize(stmt);
    return checksum;
}

double Seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double RawScanSeconds()
{
    static const double seconds = [] {
        RawConnection raw(Reference().Path);
        RawScan(raw); // warm the page cache of the OS like the measured runs
        double best = 1e9;
        for (int i = 0; i < 3; ++i)
            best = std::min(best, Seconds([&] { benchmark::DoNotOptimize(RawScan(raw)); }));
        return best;
    }();
    return seconds;
}

void ReportRatio(benchmark::State &state, double totalSeconds, double baselineSeconds, const char *name)
{
    // With 6 s over 3 iterations the mean is 2 s, and against a 0.5 s baseline the counter shows
    // 4.
    const double mean = totalSeconds / static_cast<double>(state.iterations());
    state.counters[name] = mean / baselineSeconds;
}
