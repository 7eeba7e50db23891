#include "transactions/TransactionPageViewModel.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

#include "core/BackgroundJob.h"
#include "core/Events.h"
#include "core/General.h"
#include "core/HeapLimits.h"
#include "core/LocalizedException.h"
#include "core/PlatformExceptions.h"
#include "core/UiContinuation.h"
#include "database/Defs.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/FileFigures.h"

namespace {

bool SameFigures(const StoredJournalRow &a, const StoredJournalRow &b)
{
    return a.SourceAccountId == b.SourceAccountId && a.TargetAccountId == b.TargetAccountId &&
           a.Amount == b.Amount && a.Date == b.Date && a.CreationDate == b.CreationDate;
}

// Figures read in parts beside writes of single rows: a written row counts as the read met it,
// one of its versions or none, which its row in the read's journal tells. That count is taken
// back and the row's last version counted. False when that cannot be known or followed.
bool FollowWritesDuringRead(JournalFigures &figures, const TransactionTable &journal,
                            const AccountPathLookup &accounts, const std::vector<JournalRowChange> &written)
{
    std::vector<int> done;
    for (const JournalRowChange &first : written) {
        if (std::find(done.begin(), done.end(), first.Id) != done.end()) continue;
        done.push_back(first.Id);
        std::vector<const StoredJournalRow *> versions{first.Before ? &*first.Before : nullptr};
        for (const JournalRowChange &change : written)
            if (change.Id == first.Id) versions.push_back(change.After ? &*change.After : nullptr);
        const StoredJournalRow *seen = nullptr;
        const int at = journal.IndexOfId(first.Id);
        for (const StoredJournalRow *version : versions) {
            if (!version) continue;
            if (!version->AmountReadable) return false;
            const bool listed =
                accounts.Contains(version->SourceAccountId) && accounts.Contains(version->TargetAccountId);
            // A version the journal leaves out may have been met without a trace.
            if (!listed) return false;
            if (at < 0 || seen) continue;
            const TransactionRow &row = journal.Row(at);
            if (row.SourceAccountID == version->SourceAccountId &&
                row.TargetAccountID == version->TargetAccountId && row.Amount == version->Amount.Ticks() &&
                journal.DateText(at).toUtf8() == version->Date &&
                journal.CreationDateText(at).toUtf8() == version->CreationDate)
                seen = version;
        }
        if (at >= 0 && !seen) return false;
        const StoredJournalRow *last = versions.back();
        if (seen && last && SameFigures(*seen, *last)) continue;
        if (seen && !figures.RemoveStored(StoredOf(*seen))) return false;
        if (last) figures.AddStored(StoredOf(*last));
    }
    return true;
}

} // namespace

TransactionPageViewModel::TransactionPageViewModel(QObject *parent)
    : FilePageViewModel(FiguresUse::None, parent)
{
    _model = new JournalModel(this);
    _selection = new QItemSelectionModel(_model, this);
    connect(_model, &JournalModel::SortChanged, this, [this] {
        SetIsInDefaultSortOrder(_model->SortColumn() < 0);
        // A sorted list is read from its top ("largest amount first"): the view shows the top,
        // not the place the current row moved to.
        if (_model->SortColumn() >= 0) emit ScrollToTopRequested();
    });
    _resetSortCommand = Command::Create(this, [this] { ResetSort(); });
}

void TransactionPageViewModel::OnFileTableChanged(const TableChangedEvent &e)
{
    if (e.ChangeType() == TableChangeType::Reordered) return;
    if (e.IsTable(Defs::TableTransactions)) {
        // A write during a reload waits for the readers; it does not throw their work away.
        if (_reload && KeepForReload(e)) return;
        const std::optional<int> selected = e.NewRecordId() ? e.NewRecordId() : GetSelectedTransactionId();
        if (!ApplyInPlace(e)) {
            ReloadInBackground(e.NewRecordId());
        } else if (selected && _model->RowOfId(*selected) < 0) {
            // As after a reload: a row that went away leaves nothing selected.
            _selection->clearCurrentIndex();
            _selection->clear();
        } else {
            RestoreSelection(e.NewRecordId());
        }
        if (e.NewRecordId()) emit ScrollSelectionIntoViewRequested();
    } else if (e.IsTable(Defs::TableAccounts)) {
        const std::optional<int> selected = GetSelectedTransactionId();
        if (TakeAccountsInPlace())
            RestoreSelection(selected);
        else
            ReloadInBackground();
    }
}

bool TransactionPageViewModel::TakeAccountsInPlace()
{
    SQLiteDatabaseInterface *db = DbInterface();
    const std::shared_ptr<const AccountPathLookup> &old = _model->Table().Accounts();
    if (!db || !_loadedSerial || !old) return false;
    try {
        std::shared_ptr<const AccountPathLookup> accounts = db->GetAccountPathLookup();
        // The journal lists the rows whose two accounts exist. With the same accounts it lists
        // the same rows; a new account may bring in rows left out before, unless the figures of
        // the same file know of none.
        bool added = false;
        for (int i = 0; i < accounts->Count(); ++i)
            added = added || !old->Contains(accounts->IdAt(i));
        if (added) {
            const FileFigures *figures = FileFigures::For(db);
            if (!figures || !figures->LeftOutRowsKnownNone()) return false;
        }
        // A row whose account went away leaves the journal.
        std::vector<std::int32_t> gone;
        for (int i = 0; i < old->Count(); ++i)
            if (!accounts->Contains(old->IdAt(i))) gone.push_back(static_cast<std::int32_t>(old->IdAt(i)));
        if (!gone.empty())
            for (const TransactionRow &row : _model->Table().Rows())
                if (std::find(gone.begin(), gone.end(), row.SourceAccountID) != gone.end() ||
                    std::find(gone.begin(), gone.end(), row.TargetAccountID) != gone.end())
                    return false;
        _model->SetAccounts(std::move(accounts));
    } catch (const std::exception &) {
        return false; // the reload shows the error
    }
    return true;
}

bool TransactionPageViewModel::ApplyInPlace(const TableChangedEvent &e)
{
    const JournalRowChange *change = e.JournalChange();
    SQLiteDatabaseInterface *db = DbInterface();
    if (!change || !db || !_loadedSerial || e.Serial() == 0 || e.Serial() > *_loadedSerial + 1) return false;
    if (e.Serial() <= *_loadedSerial) return true; // a load after the write holds it already
    if (!TakeStoredRow(db, change->Id, change->After.has_value())) return false;
    _loadedSerial = e.Serial();
    return true;
}

bool TransactionPageViewModel::TakeStoredRow(SQLiteDatabaseInterface *db, int id, bool stored)
{
    try {
        TransactionTable row;
        if (stored) {
            row = db->GetTransactionRow(id);
            if (row.RowCount() > 0 && row.Accounts() != _model->Table().Accounts()) return false;
        }
        // The model keeps every loaded row and lists those passing its filter.
        if (row.RowCount() == 0)
            _model->RemoveRowOfId(id);
        else if (!_model->ReplaceRow(row, 0))
            _model->InsertRow(row, 0);
    } catch (const std::exception &) {
        return false; // the reload shows the error
    }
    return true;
}

bool TransactionPageViewModel::KeepForReload(const TableChangedEvent &e)
{
    const JournalRowChange *change = e.JournalChange();
    if (!change || e.Serial() != _reloadSerial + _writtenDuringReload.size() + 1) return false;
    _writtenDuringReload.push_back(*change);
    if (e.NewRecordId()) _selectAfterReload = e.NewRecordId();
    return true;
}

void TransactionPageViewModel::OnCultureChanged()
{
    // The rows stay: names, headers and formats follow the language when they are drawn.
    const std::optional<int> id = GetSelectedTransactionId();
    _model->Retranslate();
    if (_loadedSerial)
        RestoreSelection(id);
    else if (DbInterface())
        ReloadInBackground(id);
}

TransactionPageViewModel::~TransactionPageViewModel()
{
    Dispose();
}

void TransactionPageViewModel::SetDbInterface(SQLiteDatabaseInterface *db)
{
    AttachFile(db);
    Raise(QStringLiteral("DbInterface"));
    if (db) LoadTransactions();
}

std::optional<TransactionFilterCriteria> TransactionPageViewModel::StoredFilterCriteria() const
{
    return _filterCriteria ? _filterCriteria : _stash;
}

bool TransactionPageViewModel::HasStoredFilterCriteria() const
{
    const std::optional<TransactionFilterCriteria> stored = StoredFilterCriteria();
    return stored && stored->HasAnyCriteria();
}

std::optional<int> TransactionPageViewModel::GetSelectedTransactionId() const
{
    const QModelIndexList rows = _selection->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    return _model->IdAt(rows.first().row());
}

void TransactionPageViewModel::RestoreSelection(std::optional<int> id)
{
    if (!id) return;
    const int row = _model->RowOfId(*id);
    if (row < 0) {
        _selection->clear();
        return;
    }
    const QModelIndex index = _model->index(row, 0);
    _selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TransactionPageViewModel::DropReload()
{
    _writtenDuringReload.clear();
    _selectAfterReload.reset();
    if (!_reload) return;
    _reload->store(true);
    _reload.reset();
}

void TransactionPageViewModel::ReloadInBackground(std::optional<int> selectTransactionId)
{
    const std::optional<int> id = selectTransactionId ? selectTransactionId : GetSelectedTransactionId();
    SQLiteDatabaseInterface *db = DbInterface();
    if (!db || _offered) {
        LoadTransactions(id);
        return;
    }
    DropReload();
    // The old rows go first, so a reload never holds two journals at once.
    _model->Clear();
    _loadedSerial.reset();
    _model->SetFilter(_filterCriteria);
    struct Read
    {
        std::optional<FileFigures::JournalRead> Rows;
        std::exception_ptr Error; // its text is made on the UI thread
    };
    std::shared_ptr<SQLiteDatabaseConnector> reader;
    try {
        // Keyed with the open file's key: the worker derives none.
        reader = db->Connector()->Reader();
    } catch (const std::exception &) {
        LoadTransactions(id); // shows the error
        return;
    }
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    _reload = cancel;
    const std::uint64_t serial = db->JournalSerial();
    _reloadSerial = serial;
    QPointer<FileFigures> figures = FileFigures::For(db);
    if (figures) figures->BeginReadElsewhere();
    // A write meanwhile waits for the readers' current statement instead of failing.
    db->Connector()->SetBusyTimeout(SQLiteDatabaseConnector::ReaderWaitMs);
    ++_readingJobs;
    QFuture<Read> reading = BackgroundJob::Run([reader = std::move(reader), cancel]() mutable {
        Read read;
        try {
            SQLiteDatabaseInterface file(std::move(reader));
            // A save meanwhile waits for the statements being read, also for one whose thread
            // waits for a core on a busy machine: shorter ones than an open reads.
            SQLiteDatabaseInterface::JournalReadPlan plan =
                SQLiteDatabaseInterface::JournalReadPlan::ForThisMachine();
            plan.StatementIds = 1024;
            read.Rows = FileFigures::ReadJournalAndFigures(file, cancel.get(), plan);
        } catch (const FileFigures::ReadCancelled &) {
        } catch (...) {
            read.Error = std::current_exception();
        }
        return read;
    });
    // The page may end before the read does: the result is then dropped. A job that ends without
    // its result ends the reload all the same, or writes would wait and the figures stay behind.
    UiContinuation::Then(
        reading, this,
        [this, db, id, serial, cancel, figures](Read read) {
            TakeReload(db, id, serial, cancel, figures, std::move(read.Rows),
                       read.Error ? LoadErrorText(read.Error) : QString());
        },
        [this, db, id, serial, cancel, figures](std::exception_ptr error) {
            TakeReload(db, id, serial, cancel, figures, std::nullopt, LoadErrorText(error));
        });
}

QString TransactionPageViewModel::LoadErrorText(std::exception_ptr error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const LocalizedException &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return LocalizedException::GetLocalizedMessage(QStringLiteral("DatabaseQueryError"),
                                                       {ExceptionMessage(e)});
    } catch (...) {
    }
    return General::GetResource(QStringLiteral("UnknownError"));
}

void TransactionPageViewModel::TakeReload(SQLiteDatabaseInterface *db, std::optional<int> id,
                                          std::uint64_t serial,
                                          const std::shared_ptr<std::atomic<bool>> &cancel,
                                          const QPointer<FileFigures> &figures,
                                          std::optional<FileFigures::JournalRead> rows, const QString &error)
{
    const bool current = _reload == cancel && DbInterface() == db;
    if (_reload == cancel) _reload.reset();
    std::vector<JournalRowChange> written;
    std::optional<int> select = id;
    if (current) {
        written = std::exchange(_writtenDuringReload, {});
        if (_selectAfterReload) select = std::exchange(_selectAfterReload, std::nullopt);
    }
    // A dropped reload may still be reading after a newer one ended: writes wait until none is.
    if (--_readingJobs == 0 && DbInterface() == db) db->Connector()->SetBusyTimeout(0);
    // Read at `serial`, beside the single rows written meanwhile (kept to be taken in now); any
    // other change meanwhile started another read already.
    const std::uint64_t now = current ? db->JournalSerial() : 0;
    const bool fresh = current && rows && now == serial + written.size();
    std::optional<JournalFigures> readFigures;
    if (fresh) {
        readFigures = std::move(rows->Figures);
        if (!written.empty() &&
            !FollowWritesDuringRead(*readFigures, rows->Journal, *db->GetAccountPathLookup(), written))
            readFigures.reset(); // scanned anew instead
    }
    if (figures) figures->EndReadElsewhere(std::move(readFigures), fresh ? now : serial);
    if (!current) return;
    if (fresh) {
        // Equal lookups are the same object: rows read for an in-place change carry this one.
        rows->Journal.SetAccounts(db->GetAccountPathLookup());
        _model->SetTable(std::move(rows->Journal));
        // What the read freed stays with its threads until given back.
        HeapLimits::GiveBackFreedLater(HeapLimits::QuietDelayMs);
        // Each row written meanwhile as it is stored now: the read may have met any version.
        std::vector<int> taken;
        for (const JournalRowChange &change : written) {
            if (std::find(taken.begin(), taken.end(), change.Id) != taken.end()) continue;
            taken.push_back(change.Id);
            if (!TakeStoredRow(db, change.Id, true)) {
                ReloadInBackground(select);
                return;
            }
        }
        _loadedSerial = now;
        SetLoadError(QString());
        RestoreSelection(select);
        if (select != id) emit ScrollSelectionIntoViewRequested();
    } else if (rows) {
        ReloadInBackground(id);
        return;
    } else {
        SetLoadError(error);
    }
    emit ReloadEnded();
}

void TransactionPageViewModel::LoadTransactions(std::optional<int> selectTransactionId)
{
    const std::optional<int> id = selectTransactionId ? selectTransactionId : GetSelectedTransactionId();
    SQLiteDatabaseInterface *db = DbInterface();
    DropReload();
    if (db && _offered && _offered->Db == db && _offered->InModel) {
        // Shown ahead of the open: they take this file's account lookup (equal to the one they
        // were read with; equal lookups are the same object).
        _offered.reset();
        _model->SetAccounts(db->GetAccountPathLookup());
        _loadedSerial = db->JournalSerial();
        SetLoadError(QString());
        RestoreSelection(id);
        return;
    }
    // The old rows go first, so a reload never holds two journals at once.
    _model->Clear();
    _loadedSerial.reset();
    if (!db) {
        _offered.reset();
        SetLoadError(QString());
        return;
    }
    _model->SetFilter(_filterCriteria);
    try {
        const std::uint64_t serial = db->JournalSerial();
        if (_offered && _offered->Db == db) {
            OfferedJournal offered = std::move(*_offered);
            _offered.reset();
            // The worker's own reader built its account lookup; the rows read for an in-place
            // change carry this file's, and equal lookups are the same object. Nothing was written
            // between the worker's read and this one: the accounts are the same.
            offered.Journal.SetAccounts(db->GetAccountPathLookup());
            _model->SetTable(std::move(offered.Journal), std::move(offered.TextRanks));
        } else {
            _offered.reset();
            // Through the file's shared figures when there are any: one read feeds both.
            FileFigures *figures = FileFigures::For(db);
            _model->SetTable(figures ? figures->ReadJournal() : db->GetTransactionRows());
        }
        _loadedSerial = serial;
        SetLoadError(QString());
    } catch (const LocalizedException &ex) {
        _model->Clear();
        SetLoadError(ex.Message());
    } catch (const std::exception &ex) {
        _model->Clear();
        SetLoadError(LocalizedException::GetLocalizedMessage(QStringLiteral("DatabaseQueryError"),
                                                             {ExceptionMessage(ex)}));
    }
    RestoreSelection(id);
}

void TransactionPageViewModel::OfferJournal(SQLiteDatabaseInterface *db, TransactionTable journal,
                                            std::vector<std::uint32_t> textRanks)
{
    _offered = OfferedJournal{db, std::move(journal), std::move(textRanks)};
}

void TransactionPageViewModel::ShowRowsAhead(TransactionTable journal, std::vector<std::uint32_t> textRanks)
{
    DropReload();
    _offered.reset();
    _loadedSerial.reset();
    _model->SetFilter(_filterCriteria);
    emit RowsAheadComing(journal.RowCount());
    _model->SetTable(std::move(journal), std::move(textRanks));
    // Of no file yet: the open names it.
    _offered = OfferedJournal{nullptr, {}, {}, true};
}

void TransactionPageViewModel::OfferRowsAhead(SQLiteDatabaseInterface *db)
{
    if (_offered && _offered->InModel) _offered->Db = db;
}

void TransactionPageViewModel::DropRowsAhead()
{
    if (!_offered || !_offered->InModel) return;
    _offered.reset();
    _model->Clear();
}

void TransactionPageViewModel::ShowFilteredRows()
{
    if (_reload) {
        // The reload lists the rows passing the filter in force.
        _model->SetFilter(_filterCriteria);
        return;
    }
    if (!_loadedSerial) {
        LoadTransactions();
        return;
    }
    const std::optional<int> id = GetSelectedTransactionId();
    _model->SetFilter(_filterCriteria);
    RestoreSelection(id);
}

void TransactionPageViewModel::SetFilterCriteria(const std::optional<TransactionFilterCriteria> &criteria,
                                                 bool notify)
{
    _filterCriteria = criteria;
    if (notify) Raise(QStringLiteral("FilterCriteria"));
    Set(_isFilterActive, criteria.has_value() && criteria->HasAnyCriteria(),
        QStringLiteral("IsFilterActive"));
    Raise({QStringLiteral("StoredFilterCriteria"), QStringLiteral("HasStoredFilter")});
}

void TransactionPageViewModel::ApplyFilter(const std::optional<TransactionFilterCriteria> &criteria)
{
    SetFilterCriteria(criteria, true);
    ShowFilteredRows();
}

void TransactionPageViewModel::ToggleFilter()
{
    if (_isFilterActive && _filterCriteria) {
        _stash = _filterCriteria;
        SetFilterCriteria(std::nullopt, true);
    } else if (_stash) {
        SetFilterCriteria(_stash, true);
    }
    ShowFilteredRows();
}

void TransactionPageViewModel::ClearFilter()
{
    _stash.reset();
    SetFilterCriteria(std::nullopt, true);
    ShowFilteredRows();
}

void TransactionPageViewModel::ClearFilterCriteria()
{
    _stash.reset();
    SetFilterCriteria(std::nullopt, false);
}

void TransactionPageViewModel::ResetSort()
{
    const std::optional<int> id = GetSelectedTransactionId();
    _model->sort(-1);
    RestoreSelection(id);
}

void TransactionPageViewModel::ClearTransactions(bool)
{
    DropReload();
    _loadedSerial.reset();
    _model->Clear();
}

void TransactionPageViewModel::OnDatabaseClosed()
{
    ClearTransactions(true);
    _offered.reset();
    _stash.reset();
    SetFilterCriteria(std::nullopt, false);
    _model->sort(-1);
    SetLoadError(QString());
    if (AttachFile(nullptr)) Raise(QStringLiteral("DbInterface"));
}

void TransactionPageViewModel::SetLoadError(const QString &text)
{
    Set(_loadError, text, QStringLiteral("LoadError"));
}

void TransactionPageViewModel::Dispose()
{
    ClearTransactions(true);
    EndSubscriptions();
}
