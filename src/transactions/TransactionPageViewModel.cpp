#include "transactions/TransactionPageViewModel.h"

#include <exception>
#include <utility>

#include "core/Events.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/PlatformExceptions.h"
#include "database/Defs.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/FileFigures.h"

TransactionPageViewModel::TransactionPageViewModel(QObject *parent)
    : FilePageViewModel(FiguresUse::None, parent)
{
    _model = new JournalModel(this);
    _selection = new QItemSelectionModel(_model, this);
    connect(_model, &JournalModel::SortChanged, this, [this] {
        SetIsInDefaultSortOrder(_model->SortColumn() < 0);
        if (_model->SortColumn() >= 0) emit ScrollSelectionIntoViewRequested();
    });
    _resetSortCommand = Command::Create(this, [this] { ResetSort(); });
}

void TransactionPageViewModel::OnFileTableChanged(const TableChangedEvent &e)
{
    if (e.ChangeType() == TableChangeType::Reordered) return;
    if (e.IsTable(Defs::TableTransactions)) {
        const std::optional<int> selected = e.NewRecordId() ? e.NewRecordId() : GetSelectedTransactionId();
        if (!ApplyInPlace(e)) {
            LoadTransactions(e.NewRecordId());
        } else if (selected && _model->RowOfId(*selected) < 0) {
            // As after a reload: a row that went away leaves nothing selected.
            _selection->clearCurrentIndex();
            _selection->clear();
        } else {
            RestoreSelection(e.NewRecordId());
        }
        if (e.NewRecordId()) emit ScrollSelectionIntoViewRequested();
    } else if (e.IsTable(Defs::TableAccounts)) {
        LoadTransactions();
    }
}

bool TransactionPageViewModel::ApplyInPlace(const TableChangedEvent &e)
{
    const JournalRowChange *change = e.JournalChange();
    SQLiteDatabaseInterface *db = DbInterface();
    if (!change || !db || !_loadedSerial || e.Serial() == 0 || e.Serial() > *_loadedSerial + 1) return false;
    if (e.Serial() <= *_loadedSerial) return true; // a load after the write holds it already
    try {
        TransactionTable row;
        if (change->After) {
            row = db->GetTransactionRow(change->Id);
            if (row.RowCount() > 0 && row.Accounts() != _model->Table().Accounts()) return false;
        }
        // The model keeps every loaded row and lists those passing its filter.
        _model->RemoveRowOfId(change->Id);
        if (row.RowCount() > 0) _model->InsertRow(row, 0);
    } catch (const std::exception &) {
        return false; // the reload shows the error
    }
    _loadedSerial = e.Serial();
    return true;
}

void TransactionPageViewModel::OnCultureChanged()
{
    const std::optional<int> id = GetSelectedTransactionId();
    _model->Retranslate();
    LoadTransactions(id);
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

void TransactionPageViewModel::LoadTransactions(std::optional<int> selectTransactionId)
{
    const std::optional<int> id = selectTransactionId ? selectTransactionId : GetSelectedTransactionId();
    SQLiteDatabaseInterface *db = DbInterface();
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

void TransactionPageViewModel::ShowFilteredRows()
{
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
