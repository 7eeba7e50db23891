#pragma once

#include <QObject>
#include <QString>

#include "database/AccountFlows.h"

class SQLiteDatabaseInterface;
class TableChangedEvent;

// The figures of one open data file that every page computes from the journal, gathered in
// one scan and shared, so the account page, the evaluation page and the monthly overview never
// scan the journal each on their own. The scan reads only the columns the figures need; further
// figures (per period, per month) belong into the same row visit of Scan().
//
// The file session creates one per open file and registers it (For); it dies with the session.
// A change of the file's transactions (TableChangedEvent from this file only) marks the figures
// stale and posts one zero-delay refresh, so a burst of writes in one event-loop turn leads to
// one scan, after which Changed() is emitted. A reader that asks while they are stale gets a
// fresh scan at once. UI thread only.
class FileFigures : public QObject
{
    Q_OBJECT

public:
    explicit FileFigures(SQLiteDatabaseInterface *db, QObject *parent = nullptr);
    ~FileFigures() override;

    // The figures registered for the file, or null.
    static FileFigures *For(const SQLiteDatabaseInterface *db);

    // Net flows per account. Scans first when stale; a failed scan throws (the figures stay stale).
    const AccountFlows &Flows();
    bool IsStale() const { return _stale; }
    // How many scans ran (for tests and diagnostics).
    int ScanCount() const { return _scanCount; }
    SQLiteDatabaseInterface *Database() const { return _db; }

    // One pass over the journal: source, target and amount of every transaction.
    static AccountFlows ScanFlows(SQLiteDatabaseInterface &db);

signals:
    // The figures were rebuilt after a change of the journal.
    void Changed();

private:
    void OnTableChanged(const TableChangedEvent &event);
    void Refresh();
    void Scan();

    SQLiteDatabaseInterface *_db;
    AccountFlows _flows;
    bool _stale = true;
    bool _refreshPosted = false;
    int _scanCount = 0;
};
