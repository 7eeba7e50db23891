#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

#include "database/AccountFlows.h"
#include "database/SQLiteDatabaseInterface.h"
#include "database/TransactionTable.h"
#include "services/JournalFigures.h"

class SQLiteDatabaseInterface;
class TableChangedEvent;
struct JournalRowChange;

// The figures of one open data file that every page computes from the journal, gathered in
// one scan and shared, so the account page, the evaluation page and the monthly overview never
// scan the journal each on their own. The scan reads only the columns the figures need; further
// figures (per period, per month) belong into the same row visit of Scan().
//
// The file session creates one per open file and registers it (For); it dies with the session.
// A change of the file's transactions (TableChangedEvent from this file only) that says which row
// changed and follows the figures' last change is applied in place (the row taken back and
// counted anew, ApplyChange); any other marks the figures stale. Either posts one zero-delay
// refresh, so a burst of writes in one event-loop turn leads to at most one scan, after which
// Changed() is emitted. A change of the account table only marks the
// accounts for a check at the next read. A reader that asks while they are stale gets a
// fresh scan at once. The journal page reads the journal through ReadJournal, which rebuilds the
// figures in the same pass; the refresh after that change then only announces them. An object
// lives on the UI thread and is used there; ReadJournalAndFigures and ScanFlows run on any
// thread, with a connection that thread holds alone.
class FileFigures : public QObject
{
    Q_OBJECT

public:
    explicit FileFigures(SQLiteDatabaseInterface *db, QObject *parent = nullptr);
    ~FileFigures() override;

    // The figures registered for the file, or null.
    static FileFigures *For(const SQLiteDatabaseInterface *db);
    // The figures a page of `db` uses: the registered ones, or else (tests, tools, no session
    // sharing them) new ones kept in `own`. `own` is reset first; null for a null `db`.
    static FileFigures *SharedOrOwn(SQLiteDatabaseInterface *db, std::unique_ptr<FileFigures> &own);

    // Net flows per account, as Figures(). A failed scan throws (the figures stay stale).
    const AccountFlows &Flows();
    // Flows and monthly figures. Scans first when stale, or when an account changed its type
    // since the last scan (income and expenses are counted by type), or went away, or appeared
    // while rows naming a missing account were left out.
    const JournalFigures &Figures();
    // The whole journal as typed rows, read once: the figures are rebuilt from the same pass. A
    // failed read throws and leaves the figures as they were.
    TransactionTable ReadJournal();

    // The journal and its figures from one pass over `db`, started on the calling thread (any
    // thread, with a connection no other thread uses meanwhile) and shared by the plan with
    // connections of its own. A set `cancel` ends the read early with ReadCancelled.
    struct JournalRead
    {
        TransactionTable Journal;
        JournalFigures Figures;
    };
    struct ReadCancelled : std::exception
    {
    };
    static JournalRead ReadJournalAndFigures(SQLiteDatabaseInterface &db,
                                             const std::atomic<bool> *cancel = nullptr,
                                             const SQLiteDatabaseInterface::JournalReadPlan &plan =
                                                 SQLiteDatabaseInterface::JournalReadPlan::ForThisMachine());
    // Takes figures read from the file as it is now (ReadJournalAndFigures on the connection the
    // file was opened with, before any change).
    void AdoptFigures(JournalFigures figures);
    // A read of the journal and its figures runs on another thread (the journal page's reload):
    // until it ends, a refresh waits for its figures instead of scanning on this thread.
    void BeginReadElsewhere();
    // That read ended: its figures, read at journal serial `serial` (none: it failed or was
    // dropped, and a stale refresh scans here). Changed() follows once they are taken.
    void EndReadElsewhere(std::optional<JournalFigures> figures, std::uint64_t serial);
    bool IsStale() const { return _stale; }
    // The last read left out no row for naming an account that does not exist (false when
    // unknown: stale).
    bool LeftOutRowsKnownNone() const { return !_stale && _figures.LeftOutRows() == 0; }
    // Adjusts the figures for one changed journal row; false (nothing usable changed, the
    // figures to be scanned again) when they cannot follow in place.
    bool ApplyChange(const JournalRowChange &change);
    // How many scans ran (for tests and diagnostics).
    int ScanCount() const { return _scanCount; }
    SQLiteDatabaseInterface *Database() const { return _db; }

    // One pass over the journal: source, target and amount of every transaction whose two
    // accounts exist.
    static AccountFlows ScanFlows(SQLiteDatabaseInterface &db);

signals:
    // The figures were rebuilt after a change of the journal.
    void Changed();

private:
    void OnTableChanged(const TableChangedEvent &event);
    void Refresh();
    void Scan();
    void Adopt(JournalFigures figures, std::uint64_t serial);
    bool AdjustFor(const JournalRowChange &change);
    bool AccountTypesChanged();

    SQLiteDatabaseInterface *_db;
    JournalFigures _figures;
    bool _stale = true;
    bool _accountsChanged = false;
    bool _refreshPosted = false;
    int _readsElsewhere = 0;
    int _scanCount = 0;
    std::uint64_t _scannedSerial = 0; // the file's journal serial when the figures were read
};
