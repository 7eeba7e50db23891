#include "transactions/TransactionPageViewModel.h"

#include <exception>
#include <utility>

#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/MessageBus.h"
#include "core/PlatformExceptions.h"
#include "database/Defs.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/FileFigures.h"

TransactionPageViewModel::TransactionPageViewModel(QObject *parent) : ViewModelBase(parent)
{
    _model = new JournalModel(this);
    _selection = new QItemSelectionModel(_model, this);
    connect(_model, &JournalModel::SortChanged, this, [this] {
        SetIsInDefaultSortOrder(_model->SortColumn() < 0);
        if (_model->SortColumn() >= 0) emit ScrollSelectionIntoViewRequested();
    });
    _resetSortCommand = Command::Create(this, [this] { ResetSort(); });

    MessageBus &bus = MessageBus::Current();
    _disposables.Add(bus.Listen<DatabaseOpenedEvent>(
        this, [this](const DatabaseOpenedEvent &e) { SetDbInterface(e.DatabaseInterface()); }));
    _disposables.Add(bus.Listen<DatabaseClosedEvent>(this, [this] { OnDatabaseClosed(); }));
    _disposables.Add(bus.Listen<TableChangedEvent>(this, [this](const TableChangedEvent &e) {
        if (!_dbInterface || !e.IsFrom(_dbInterface)) return;
        if (e.ChangeType() == TableChangeType::Reordered) return;
        if (e.IsTable(Defs::TableTransactions)) {
            LoadTransactions(e.NewRecordId());
            if (e.NewRecordId()) emit ScrollSelectionIntoViewRequested();
        } else if (e.IsTable(Defs::TableAccounts)) {
            LoadTransactions();
        }
    }));
    _disposables.Add(bus.Listen<CultureChangedEvent>(this, [this] {
        const std::optional<int> id = GetSelectedTransactionId();
        _model->Retranslate();
        LoadTransactions(id);
    }));
}

TransactionPageViewModel::~TransactionPageViewModel()
{
    Dispose();
}

void TransactionPageViewModel::SetDbInterface(SQLiteDatabaseInterface *db)
{
    _dbInterface = db;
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
    // The old rows go first, so a reload never holds two journals at once.
    _model->Clear();
    _loaded = false;
    if (!_dbInterface) {
        _offered.reset();
        SetLoadError(QString());
        return;
    }
    _model->SetFilter(_filterCriteria);
    try {
        if (_offered && _offered->Db == _dbInterface) {
            OfferedJournal offered = std::move(*_offered);
            _offered.reset();
            _model->SetTable(std::move(offered.Journal), std::move(offered.TextRanks));
        } else {
            _offered.reset();
            // Through the file's shared figures when there are any: one read feeds both.
            FileFigures *figures = FileFigures::For(_dbInterface);
            _model->SetTable(figures ? figures->ReadJournal() : _dbInterface->GetTransactionRows());
        }
        _loaded = true;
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
    if (!_loaded) {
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
    _model->Clear();
    _loaded = false;
}

void TransactionPageViewModel::OnDatabaseClosed()
{
    ClearTransactions(true);
    _offered.reset();
    _stash.reset();
    SetFilterCriteria(std::nullopt, false);
    _model->sort(-1);
    SetLoadError(QString());
    if (_dbInterface) {
        _dbInterface = nullptr;
        Raise(QStringLiteral("DbInterface"));
    }
}

void TransactionPageViewModel::SetLoadError(const QString &text)
{
    Set(_loadError, text, QStringLiteral("LoadError"));
}

void TransactionPageViewModel::Dispose()
{
    ClearTransactions(true);
    _disposables.Dispose();
}
