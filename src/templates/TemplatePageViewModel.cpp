/*
 * Keeps the template grid's rows, sort and selection in step with the open file. Loads funnel
 * through LoadTemplates, which notes the selected row as a key, swaps the rows and then looks the
 * key up again, because a model reset drops the selection. Events of the file, the language and
 * the sort reset choose what to do before or after that load. The flag _rebuilding marks sorts
 * made by this class, so that they are not answered like a click on a header.
 */
#include "templates/TemplatePageViewModel.h"

#include <cstdio>
#include <exception>

#include "core/Events.h"
#include "database/Defs.h"
#include "database/SQLiteDatabaseInterface.h"

TemplatePageViewModel::TemplatePageViewModel(QObject *parent) : FilePageViewModel(FiguresUse::None, parent)
{
    _model = new TemplateListModel(this);
    _selection = new QItemSelectionModel(_model, this);
    connect(_model, &TemplateListModel::SortChanged, this, [this] {
        if (_rebuilding) return;
        SetIsInDefaultSortOrder(_model->SortColumn() < 0);
        emit ScrollSelectionIntoViewRequested();
    });
    _resetSortCommand = Command::Create(this, [this] { ResetSort(); });
}

TemplatePageViewModel::~TemplatePageViewModel()
{
    // Ended here, while this class's overrides still exist; in the base destructor a virtual call
    // would no longer reach them.
    EndSubscriptions();
}

void TemplatePageViewModel::OnDatabaseClosed()
{
    ClearTemplates(true);
    SetDbInterface(nullptr);
}

void TemplatePageViewModel::OnFileTableChanged(const TableChangedEvent &e)
{
    // The rows show account paths: a renamed or moved account shows at once.
    if (e.IsTable(Defs::TableAccounts) && e.ChangeType() != TableChangeType::Reordered) {
        // The selected row's paths change with the account: it is found again by its name.
        const std::optional<TemplateViewModel> selected = SelectedTemplate();
        // The key taken inside this load still holds the old path, so it finds no row and the
        // selection is cleared; the name lookup below then sets it again.
        LoadTemplates();
        if (selected) SelectTemplateByName(selected->TemplateName);
        return;
    }
    if (!e.IsTable(Defs::TableTemplates)) return;
    LoadTemplates();
    if (const std::optional<QString> name = e.NewRecordKey()) {
        SelectTemplateByName(*name);
        emit ScrollSelectionIntoViewRequested();
    }
}

void TemplatePageViewModel::OnCultureChanged()
{
    // Taken before the sort and the reload, while the view rows still match the selection.
    const std::optional<TemplateSelectionKey> key = GetSelectedTemplateKey();
    _model->Retranslate();
    _rebuilding = true;
    _model->sort(-1);
    _rebuilding = false;
    SetIsInDefaultSortOrder(true);
    LoadTemplates(key);
}

std::optional<TemplateViewModel> TemplatePageViewModel::SelectedTemplate() const
{
    const QModelIndexList rows = _selection->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    return _model->RowAt(rows.first().row());
}

void TemplatePageViewModel::SetDbInterface(SQLiteDatabaseInterface *db)
{
    // The load below does not depend on this result: a non-null database is read again even when
    // AttachFile returns false.
    if (AttachFile(db)) Raise(QStringLiteral("DbInterface"));
    if (db) LoadTemplates();
}

void TemplatePageViewModel::AttachSource()
{
    // Only a source detached by ClearTemplates gets past here, so an ordinary reload keeps the
    // user's sort.
    if (_hasSource) return;
    _rebuilding = true;
    _model->sort(-1);
    _rebuilding = false;
    _hasSource = true;
    Raise(QStringLiteral("Source"));
    SetIsInDefaultSortOrder(true);
}

void TemplatePageViewModel::LoadTemplates(std::optional<TemplateSelectionKey> key)
{
    SQLiteDatabaseInterface *db = DbInterface();
    if (!db) return;
    if (!key) key = GetSelectedTemplateKey();
    AttachSource();
    try {
        // Reading into the previous load's table spares the allocator fresh storage every load;
        // sized like the rows shown, it grows at most once.
        _spareTable.ReserveLike(_model->Table());
        db->GetTemplateRows(_spareTable);
        _spareTable = _model->SetTable(std::move(_spareTable));
    } catch (const std::exception &e) {
        std::printf("Error loading templates: %s\n", e.what());
        std::fflush(stdout);
    }
    // Also runs after a failed read, where the old rows are still in the model and the key finds
    // its row again.
    RestoreSelection(key);
}

void TemplatePageViewModel::SelectTemplateByName(const QString &name)
{
    const int viewRow = _model->FindName(name);
    // An unknown name leaves the selection alone, whereas RestoreSelection clears it for an
    // unknown key.
    if (viewRow >= 0) SelectViewRow(viewRow);
}

void TemplatePageViewModel::ClearTemplates(bool detachSource)
{
    if (detachSource && _hasSource) {
        // Set before the signal, so that a listener calling Source() already gets null and lets go
        // of the model before its rows vanish.
        _hasSource = false;
        Raise(QStringLiteral("Source"));
    }
    _selection->clear();
    _model->SetTable(TemplateTable());
    // Drops the spare storage too, so a closed file leaves no rows behind.
    _spareTable = TemplateTable();
}

void TemplatePageViewModel::ResetSort()
{
    const std::optional<TemplateSelectionKey> key = GetSelectedTemplateKey();
    _rebuilding = true;
    _model->sort(-1);
    _rebuilding = false;
    SetIsInDefaultSortOrder(true);
    LoadTemplates(key);
    emit ScrollSelectionIntoViewRequested();
}

void TemplatePageViewModel::Dispose()
{
    ClearTemplates(true);
    EndSubscriptions();
}

std::optional<TemplateSelectionKey> TemplatePageViewModel::GetSelectedTemplateKey() const
{
    if (const std::optional<TemplateViewModel> row = SelectedTemplate())
        return TemplateSelectionKey::From(*row);
    return std::nullopt;
}

void TemplatePageViewModel::RestoreSelection(const std::optional<TemplateSelectionKey> &key)
{
    if (!key) return;
    const int viewRow = FindTemplateIndexByKey(*key);
    if (viewRow < 0)
        _selection->clear();
    else
        SelectViewRow(viewRow);
}

// With two rows named "Rent" at view rows 3 and 7 and a key that fits the second, row 3 fails the
// full comparison and the search resumes at 4 and returns 7. Of fully equal rows the first in view
// order wins.
int TemplatePageViewModel::FindTemplateIndexByKey(const TemplateSelectionKey &key) const
{
    // Names are nearly unique: only rows of the key's name are made whole.
    for (int viewRow = _model->FindName(key.TemplateName); viewRow >= 0;
         viewRow = _model->FindName(key.TemplateName, viewRow + 1))
        if (TemplateSelectionKey::From(_model->RowAt(viewRow)) == key) return viewRow;
    return -1;
}

void TemplatePageViewModel::SelectViewRow(int viewRow)
{
    _selection->select(_model->index(viewRow, 0),
                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves only the current index, which keyboard navigation starts from; the selection
    // made above stays as it is.
    _selection->setCurrentIndex(_model->index(viewRow, 0), QItemSelectionModel::NoUpdate);
}
