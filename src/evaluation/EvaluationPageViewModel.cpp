/*
 * Turns the accounts of the open file into a tree with balances and hands it, with a matching
 * column list, to the model that the view shows. Handlers that reload first ask DeferWhileHidden
 * and then run their work through Guarded. RebuildColumnsAndRefresh redoes periods, columns and
 * rows and keeps the selection; LoadData redoes the rows alone. Both read the file through
 * DbInterface(), so AttachFile has to come first. The folding of branches passes from one tree to
 * the next by account id.
 */
#include "evaluation/EvaluationPageViewModel.h"

#include <QCollator>

#include <algorithm>
#include <map>

#include "core/Events.h"
#include "core/FileSettings.h"
#include "core/General.h"
#include "core/Guarded.h"
#include "core/LocalizedException.h"
#include "core/Res.h"
#include "database/DataTable.h"
#include "database/Defs.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/EvaluationLogic.h"
#include "services/FileFigures.h"

namespace {

using Column = EvaluationTreeModel::ColumnEntry;
using Kind = EvaluationTreeModel::Kind;

int TypeRank(AccountTyp type)
{
    switch (type) {
    case AccountTyp::Asset:
        return 0;
    case AccountTyp::Income:
        return 1;
    case AccountTyp::Expense:
        return 2;
    default:
        return 3;
    }
}

// Puts siblings into the default order: type, then stored sort order, then name. Each node's id
// needs an entry in sortOrders, even an empty one, because at() throws for a missing key; LoadData
// writes one for each account it reads.
void SortSiblings(EvaluationTree &nodes, const std::map<int, std::optional<int>> &sortOrders,
                  const QCollator &collator)
{
    std::sort(nodes.begin(), nodes.end(), [&](const auto &a, const auto &b) {
        const int ra = TypeRank(a->Type()), rb = TypeRank(b->Type());
        if (ra != rb) return ra < rb;
        // Within a type, accounts with a stored order come first, by number, and the rest follow
        // by name. Orders 2 and 1 plus two accounts without one, named Bank and auto, give 1, 2,
        // auto, Bank, as the collator ignores case.
        const auto oa = sortOrders.at(a->Id()), ob = sortOrders.at(b->Id());
        if (oa && ob) return *oa < *ob;
        if (oa || ob) return oa.has_value();
        return collator.compare(a->Name(), b->Name()) < 0;
    });
    for (auto &node : nodes) {
        if (node->Items().empty()) continue;
        EvaluationTree children = node->TakeItems();
        SortSiblings(children, sortOrders, collator);
        node->ResetItems(std::move(children));
    }
}

// Roots get 0 and each level below one more. The tree model tells roots by this number when it
// sorts, so it must be set before the tree is handed over.
void SetDepths(const EvaluationTree &nodes, int depth)
{
    for (const auto &node : nodes) {
        node->SetDepth(depth);
        SetDepths(node->Items(), depth + 1);
    }
}

// Nodes without children are left out, as there is nothing to fold. The walk also goes below
// collapsed nodes, so a folded branch inside another folded branch is remembered.
void CollectCollapsed(const EvaluationTree &nodes, QSet<int> &collapsed)
{
    for (const auto &node : nodes) {
        if (node->Items().empty()) continue;
        if (!node->IsExpanded()) collapsed.insert(node->Id());
        CollectCollapsed(node->Items(), collapsed);
    }
}

} // namespace

EvaluationPageViewModel::EvaluationPageViewModel(QObject *parent)
    : FilePageViewModel(FiguresUse::Shared, parent)
{
    _model = new EvaluationTreeModel(this);
    _selection = new QItemSelectionModel(_model, this);
    _model->SetColumns({Column{Kind::Name, std::nullopt, General::GetResource(QStringLiteral("Name"))}});
    connect(_model, &EvaluationTreeModel::SortChanged, this, [this] {
        SetIsInDefaultSortOrder(_model->SortColumn() < 0);
        emit ScrollSelectionIntoViewRequested();
    });
    // Resetting the sort needs no code of its own: the rebuild replaces the columns, and that
    // clears the sort.
    _resetSortCommand = Command::Create(this, [this] { Guarded([this] { RebuildColumnsAndRefresh(); }); });
}

EvaluationPageViewModel::~EvaluationPageViewModel()
{
    Dispose();
}

// The choice is stored before the reload, so it is kept even when reading the figures fails.
void EvaluationPageViewModel::SetPeriodMode(int value)
{
    const EvaluationPeriodMode mode = EvaluationPeriodModeFromIndex(value);
    if (mode == _periodMode) return;
    _periodMode = mode;
    Raise(QStringLiteral("PeriodMode"));
    if (FileSettings::IsLoaded()) {
        FileSettings::SetEvaluationPeriodModeIndex(static_cast<int>(mode));
        FileSettings::Save();
    }
    Guarded([this] { RebuildColumnsAndRefresh(); });
}

void EvaluationPageViewModel::SetShowDeltaTotal(bool value)
{
    if (!Set(_showDeltaTotal, value, QStringLiteral("ShowDeltaTotal"))) return;
    if (FileSettings::IsLoaded()) {
        FileSettings::SetShowEvaluationDeltaTotal(value);
        FileSettings::Save();
    }
    Guarded([this] { RebuildColumnsAndRefresh(); });
}

void EvaluationPageViewModel::SetShowDeltaOwn(bool value)
{
    if (!Set(_showDeltaOwn, value, QStringLiteral("ShowDeltaOwn"))) return;
    if (FileSettings::IsLoaded()) {
        FileSettings::SetShowEvaluationDeltaOwn(value);
        FileSettings::Save();
    }
    Guarded([this] { RebuildColumnsAndRefresh(); });
}

// The order matters: the new file must be attached before anything reads through DbInterface(),
// and the stored options must be in place before columns are built from them.
void EvaluationPageViewModel::OnDatabaseOpened(SQLiteDatabaseInterface *db)
{
    AttachFile(db);
    DropDeferred();
    if (FileSettings::IsLoaded()) {
        // The fields are set directly; going through the setters would save the settings again and
        // rebuild for each changed option.
        _showDeltaTotal = FileSettings::ShowEvaluationDeltaTotal();
        _showDeltaOwn = FileSettings::ShowEvaluationDeltaOwn();
        _periodMode = EvaluationPeriodModeFromIndex(FileSettings::EvaluationPeriodModeIndex());
        Raise(
            {QStringLiteral("ShowDeltaTotal"), QStringLiteral("ShowDeltaOwn"), QStringLiteral("PeriodMode")});
    }
    SetAttached(true);
    // A hidden page reads the file when first shown: the open shows the journal sooner.
    if (DeferWhileHidden(Refresh::ColumnsAndRows)) return;
    Guarded([this] { RebuildColumnsAndRefresh(); });
}

void EvaluationPageViewModel::OnDatabaseClosed()
{
    AttachFile(nullptr);
    DropDeferred();
    SetAttached(false);
    _selection->clear();
    _model->SetTree({});
    _currentPeriods.clear();
}

void EvaluationPageViewModel::OnFileTableChanged(const TableChangedEvent &e)
{
    if (e.TableName() == Defs::TableGeneral || e.TableName() == Defs::TableTemplates) return;
    // Journal changes arrive once per burst through the shared figures.
    if (Figures() && e.IsTable(Defs::TableTransactions)) return;
    if (DeferWhileHidden(Refresh::Rows)) return;
    // Reloading only the rows keeps the columns and a chosen sort. The collapsed ids come from the
    // current tree, since the stored ones may be older.
    Guarded([this] { LoadData(GetCurrentCollapsedState()); });
}

void EvaluationPageViewModel::OnFiguresChanged()
{
    if (DeferWhileHidden(Refresh::Rows)) return;
    Guarded([this] { LoadData(GetCurrentCollapsedState()); });
}

void EvaluationPageViewModel::OnCultureChanged()
{
    if (DeferWhileHidden(Refresh::ColumnsAndRows)) return;
    Guarded([this] { RebuildColumnsAndRefresh(); });
}

void EvaluationPageViewModel::SetAttached(bool attached)
{
    if (_attached == attached) return;
    _attached = attached;
    Raise(QStringLiteral("HierarchicalSource"));
}

// Five fixed columns come first, then the changes. With two periods and both options on that makes
// 5 + 2 * 2 = 9 columns, total before own in each period; in mode All it is 5 + 2 = 7. A period
// mode without periods falls back to the overall changes.
std::vector<EvaluationTreeModel::ColumnEntry> EvaluationPageViewModel::BuildColumns() const
{
    std::vector<Column> columns{Column{Kind::Name, std::nullopt, Res("Name")},
                                Column{Kind::Balance, std::nullopt, Res("Balance")},
                                Column{Kind::OwnBalance, std::nullopt, Res("OwnBalance")},
                                Column{Kind::StartBalance, std::nullopt, Res("StartBalance")},
                                Column{Kind::OwnStartBalance, std::nullopt, Res("OwnStartBalance")}};
    if (!_showDeltaTotal && !_showDeltaOwn) return columns;
    if (_periodMode != EvaluationPeriodMode::All && !_currentPeriods.empty()) {
        for (const PeriodKey &period : _currentPeriods) {
            const QString name = QLatin1Char(' ') + period.GetDisplayName(_periodMode);
            if (_showDeltaTotal)
                columns.push_back(Column{Kind::PeriodDeltaTotal, period, Res("DeltaTotal") + name});
            if (_showDeltaOwn)
                columns.push_back(Column{Kind::PeriodDeltaOwn, period, Res("DeltaOwn") + name});
        }
        return columns;
    }
    if (_showDeltaTotal) columns.push_back(Column{Kind::DeltaTotal, std::nullopt, Res("DeltaTotal")});
    if (_showDeltaOwn) columns.push_back(Column{Kind::DeltaOwn, std::nullopt, Res("DeltaOwn")});
    return columns;
}

void EvaluationPageViewModel::RebuildColumnsAndRefresh()
{
    // Selection and folding are noted by account id first, because the reload replaces the nodes
    // and clears the selection.
    std::optional<int> selectedId;
    if (const auto rows = _selection->selectedRows(); !rows.isEmpty())
        if (const EvaluationViewModel *node = _model->NodeAt(rows.first())) selectedId = node->Id();
    // Left unset while there is no tree, which makes LoadData use the stored ids. A set with
    // nothing in it is different: it means that all branches are open.
    std::optional<QSet<int>> collapsed;
    if (!_model->Tree().empty()) collapsed = GetCurrentCollapsedState();
    // BuildColumns reads _currentPeriods, so the periods have to be fetched before it runs.
    _currentPeriods = DbInterface() ? EvaluationLogic(DbInterface()).GetAvailablePeriods(_periodMode)
                                    : std::vector<PeriodKey>();
    _model->SetColumns(BuildColumns());
    Raise(QStringLiteral("HierarchicalSource"));
    SetIsInDefaultSortOrder(true);
    LoadData(collapsed);
    if (selectedId && *selectedId >= 1) {
        const QModelIndex index = _model->IndexOfId(*selectedId);
        if (index.isValid())
            _selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

// Builds a complete new tree in local variables and gives it to the model only at the end. If
// reading or calculating throws, the tree, the selection and _currentPeriods are still the old
// ones.
void EvaluationPageViewModel::LoadData(std::optional<QSet<int>> collapsedIds)
{
    SQLiteDatabaseInterface *db = DbInterface();
    if (!db) return;
    const DataTable accounts = db->GetAllAccounts();
    const QSet<int> collapsed = collapsedIds               ? *collapsedIds
                                : FileSettings::IsLoaded() ? FileSettings::CollapsedEvaluationAccountIds()
                                                           : QSet<int>();
    std::map<int, std::unique_ptr<EvaluationViewModel>> nodes;
    std::map<int, std::optional<int>> sortOrders;
    std::vector<std::pair<int, int>> links; // id, parent in table order
    // Columns by position, looked up once rather than by name in every row.
    const int idColumn = accounts.ColumnIndex(Defs::A_AccountID);
    const int nameColumn = accounts.ColumnIndex(Defs::A_AccountName);
    const int typeColumn = accounts.ColumnIndex(QStringLiteral("AccountType"));
    const int startColumn = accounts.ColumnIndex(QStringLiteral("StartBalance"));
    const int orderColumn = accounts.ColumnIndex(QStringLiteral("SortOrder"));
    const int parentColumn = accounts.ColumnIndex(QStringLiteral("ParentAccountID"));
    for (const DataRow &row : accounts.Rows()) {
        const int id = row.Value(idColumn).toInt();
        // Id 0 cannot be an account here, because a parent id of 0, which is also what a null
        // becomes, marks a root.
        if (id == 0) continue;
        auto node = std::make_unique<EvaluationViewModel>();
        node->SetId(id);
        node->SetName(row.Value(nameColumn).toString());
        node->SetType(static_cast<AccountTyp>(row.Value(typeColumn).toInt()));
        const QVariant start = row.Value(startColumn);
        node->SetOwnStartBalance(start.isNull() ? Money() : Money::FromDouble(start.toDouble()));
        node->SetIsExpanded(!collapsed.contains(id));
        const QVariant order = row.Value(orderColumn);
        sortOrders[id] = order.isNull() ? std::nullopt : std::optional<int>(order.toInt());
        // Linking waits until all rows are read, as a child may come before its parent in the
        // table.
        links.emplace_back(id, row.Value(parentColumn).toInt());
        nodes[id] = std::move(node);
    }
    // Plain pointers are kept beside the owners: nodes[id] is null once its node has moved into
    // the tree, while the node itself stays at its address.
    std::map<int, EvaluationViewModel *> byId;
    for (const auto &[id, node] : nodes)
        byId[id] = node.get();
    EvaluationTree roots;
    // For row 3 with parent 1, followed by row 1 with parent 0, node 3 goes under node 1 first,
    // and node 1 then moves to the roots with it. An account whose parent is not in the table
    // stays behind in nodes and does not appear.
    for (const auto &[id, parent] : links) {
        if (parent == 0) {
            roots.push_back(std::move(nodes[id]));
        } else if (const auto it = byId.find(parent); it != byId.end()) {
            it->second->AddItem(std::move(nodes[id]));
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    SortSiblings(roots, sortOrders, collator);
    SetDepths(roots, 0);
    EvaluationLogic logic(db);
    // The columns stay as built; only the figures follow the data.
    const std::vector<PeriodKey> periods = logic.GetAvailablePeriods(_periodMode);
    logic.CalculateEvaluationData(roots, _periodMode, periods);
    _currentPeriods = periods;
    // Cleared explicitly so that listeners hear of it: the model reset below would empty the
    // selection model without a signal.
    _selection->clear();
    _model->SetTree(std::move(roots));
    emit ExpansionChanged();
}

QSet<int> EvaluationPageViewModel::GetCurrentCollapsedState() const
{
    QSet<int> collapsed;
    CollectCollapsed(_model->Tree(), collapsed);
    return collapsed;
}

void EvaluationPageViewModel::SaveExpansionStateToFileSettings()
{
    // A tree never read (the page not shown, or its read failed) knows nothing to store.
    if (!FileSettings::IsLoaded() || _model->Tree().empty()) return;
    FileSettings::SetCollapsedEvaluationAccountIds(GetCurrentCollapsedState());
}

void EvaluationPageViewModel::Dispose()
{
    EndSubscriptions();
}
