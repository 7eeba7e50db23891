#pragma once

#include <QString>

#include <memory>

class SQLiteDatabaseConnector;

// The reference data file of the benchmarks: 500 accounts in a tree under the three type
// roots, transactions spread over ten years (2015-2024) with import texts on a quarter of
// them, encrypted with Password at the production key-derivation cost.
//
// The file is generated once and cached under <temp>/quorvell-bench/ (by transaction count);
// a file is written under a temporary name and renamed when complete, so an interrupted
// generation is never reused. Accounts go through the data-access object; transactions through
// one bulk insert on the same connection, which fires the same insert triggers.
class ReferenceFile
{
public:
    static inline const QString Password = QStringLiteral("bench-password");

    struct Info
    {
        QString Path;
        int Accounts = 0;     // rows of Accounts, the four fixed ones included
        int Transactions = 0; // rows of Transactions
    };

    // Creates the file when missing and returns it. Writes progress to stderr while generating.
    static Info Ensure(int transactions = 1'000'000);
    // A fresh copy beside the cached file, for benchmarks that write; removed by the caller.
    static QString MakeCopy(const Info &file, const QString &suffix);
    // An open connector on `path` with the reference password.
    static std::shared_ptr<SQLiteDatabaseConnector> Open(const QString &path);
};
