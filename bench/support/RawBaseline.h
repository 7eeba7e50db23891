#pragma once

#include <QString>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>

#include "support/ReferenceFile.h"

struct sqlite3;
class SQLiteDatabaseInterface;

// The reference file of this benchmark process, generated or reused on first use.
const ReferenceFile::Info &Reference();

// The reference file opened as the shell holds it.
SQLiteDatabaseInterface &ReferenceDb();

// A raw SQLCipher connection keyed like the connector's, and nothing else set.
class RawConnection
{
public:
    explicit RawConnection(const QString &path);
    ~RawConnection();
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    sqlite3 *Handle() const { return _db; }
    void Exec(const char *sql) const;

private:
    sqlite3 *_db = nullptr;
};

// One SELECT of the journal's columns, stepped to the end, every column read; no join, no sort.
std::int64_t RawScan(const RawConnection &raw);

double Seconds(const std::function<void()> &work);

// The raw scan's time in this run (best of three, after one warm-up), for the ratios.
double RawScanSeconds();

// Reports the mean seconds per iteration as a ratio to a baseline, under the counter `name`.
void ReportRatio(benchmark::State &state, double totalSeconds, double baselineSeconds,
                 const char *name = "ratio_to_raw_scan");
