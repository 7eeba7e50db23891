#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

#include "database/UnusedAccount.h"
#include "services/CarryForwardResult.h"

class RawKey;
class SQLiteDatabaseConnector;
class SQLiteDatabaseInterface;

// The database side of the year-end close: finds the accounts nobody used, creates the file
// of the next period (the year after the old file's) with the chart of accounts (closing balances as opening
// balances), the templates and the import profiles and rules, and write-protects the old file.
//
// Threads: the service is made on the UI thread for the open file's data-access object.
// `DetectUnusedAccounts` and `CarryForwardToNewPeriod` read the old file through a read-only
// connection of their own, so `CarryForwardToNewPeriod` may run on a worker thread while the
// UI thread keeps its connection; `SetWriteProtection` writes through the open file's
// data-access object and belongs on the UI thread.
//
// Balances and usage come from one scan over the transactions, summed exactly in `Money`.
class CarryForwardService
{
public:
    // Throws ArgumentNullException naming "sourceDb" for a null object.
    explicit CarryForwardService(SQLiteDatabaseInterface *sourceDb);

    // Postable accounts (id above 3) without transactions, without an opening balance and with
    // no used account below them. Throws LocalizedException "Error_DetectingUnusedAccounts".
    QList<UnusedAccount> DetectUnusedAccounts() const;

    // Creates `newFilePath` (encrypted with `password` unless it is empty) and fills it. Never
    // throws; the old file is only read. The new file is built as "<newFilePath>.carryforward.tmp"
    // (created exclusively, mode 0600), verified to open, synced and only then renamed to
    // `newFilePath`, never over anything there: the final path never holds an incomplete file.
    // A failure removes the temp file; one left by a crash is removed by the next attempt.
    // Excluding an account excludes its whole subtree and whatever refers to it.
    // `newFileKey`, when given, receives on success the new file's key, derived once from
    // `password` for its check here (none for a file without a password): further connections
    // to the new file open with it and derive none.
    CarryForwardResult CarryForwardToNewPeriod(const QString &newFilePath, const QString &password,
                                               const QList<UnusedAccount> &unusedAccounts,
                                               bool includeTemplates, bool includeImportRules,
                                               std::shared_ptr<const RawKey> *newFileKey = nullptr) const;

    // The year of the period that follows a file of `closedYear` (its general record's Year):
    // the next year; the current calendar year when the file names no valid year.
    static int NewPeriodYear(const QVariant &closedYear);

    // Throws LocalizedException "Error_SettingWriteProtection".
    void SetWriteProtection(bool writeProtect) const;

    // Test-only: called with the name of each stage of the copy ("accounts", "copied",
    // "verified"); a hook that throws simulates a failure there. Null removes it.
    static void SetStepHookForTests(std::function<void(const char *step)> hook);

private:
    SQLiteDatabaseInterface *_sourceDb;
    // The old file as the source connector knew it when the service was made, so that a
    // worker never touches the UI thread's connector.
    // A closed connector on the old file with its key, from which each read makes its own.
    std::shared_ptr<const SQLiteDatabaseConnector> _source;
};
