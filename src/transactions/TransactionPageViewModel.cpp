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
            if (_filterCriteria && _filterCriteria->HasAnyCriteria()) row.ApplyFilter(*_filterCriteria);
        }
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
    _loadedSerial.reset();
    if (!db) {
        _model->Clear();
        SetLoadError(QString());
        return;
    }
    try {
        const std::uint64_t serial = db->JournalSerial();
        // Through the file's shared figures when there are any: one read feeds both.
        FileFigures *figures = FileFigures::For(db);
        TransactionTable journal = figures ? figures->ReadJournal() : db->GetTransactionRows();
        if (_filterCriteria && _filterCriteria->HasAnyCriteria()) journal.ApplyFilter(*_filterCriteria);
        _model->SetTable(std::move(journal));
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
    LoadTransactions();
}

void TransactionPageViewModel::ToggleFilter()
{
    if (_isFilterActive && _filterCriteria) {
        _stash = _filterCriteria;
        SetFilterCriteria(std::nullopt, true);
    } else if (_stash) {
        SetFilterCriteria(_stash, true);
    }
    LoadTransactions();
}

void TransactionPageViewModel::ClearFilter()
{
    _stash.reset();
    SetFilterCriteria(std::nullopt, true);
    LoadTransactions();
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
