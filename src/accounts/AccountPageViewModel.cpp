/*
 * Loads the accounts of the open file into a tree model and keeps expansion, selection and
 * balances steady while that tree is replaced. Opening a file and a change of the accounts table
 * both end in LoadAccounts, which notes the selection and the collapsed ids, builds, sorts and
 * fills a new tree, and then puts the noted state back by account id, since the nodes are built
 * anew. A change of the figures takes the shorter way through CalculateBalances, which refills the
 * existing nodes. Both ways share ApplyBalances, and collapsing from here is followed by
 * KeepSelectionShown.
 */
#include "accounts/AccountPageViewModel.h"

#include <QCollator>
#include <QTextStream>

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "core/Events.h"
#include "core/FileSettings.h"
#include "core/General.h"
#include "core/PlatformExceptions.h"
#include "database/Defs.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/AccountHierarchy.h"
#include "services/EvaluationLogic.h"
#include "services/FileFigures.h"

namespace {

// Callers pass 0 for a type root, so its children get 1 and its grandchildren 2.
void SetDepthRecursive(AccountViewModel &node, int depth)
{
    node.SetDepth(depth);
    for (const auto &child : node.Items())
        SetDepthRecursive(*child, depth + 1);
}

// Looks at the descendants only, not at the node passed in, and goes on below expanded and
// collapsed nodes alike.
void CollectHiddenCollapsedIds(const AccountViewModel &node, QSet<int> &collapsed)
{
    for (const auto &child : node.Items()) {
        if (!child->Items().empty() && !child->IsExpanded()) collapsed.insert(child->Id());
        CollectHiddenCollapsedIds(*child, collapsed);
    }
}

// A node with children that has a row is recorded as expanded or collapsed; the subtree of a
// collapsed one keeps what its own nodes say.
void CollectExpandedState(const AccountTree &nodes, QSet<int> &collapsed)
{
    for (const auto &node : nodes) {
        // A leaf has no expansion worth keeping, so its id never enters the set.
        if (node->Items().empty()) continue;
        if (node->IsExpanded()) {
            CollectExpandedState(node->Items(), collapsed);
        } else {
            collapsed.insert(node->Id());
            // With A collapsed and B collapsed below it, both ids are recorded; B is then still
            // closed when A is opened after a reload.
            CollectHiddenCollapsedIds(*node, collapsed);
        }
    }
}

void ExpandAll(const AccountTree &nodes)
{
    for (const auto &node : nodes) {
        node->SetIsExpanded(true);
        ExpandAll(node->Items());
    }
}

void ReportLoadError(const QString &message)
{
    QTextStream(stdout) << QStringLiteral("Error loading accounts: ") << message << Qt::endl;
}

} // namespace

AccountPageViewModel::AccountPageViewModel(QObject *parent) : FilePageViewModel(FiguresUse::Shared, parent)
{
    const bool traceOrder = General::IsTraceEnabled(General::TraceMask::AccountOrder);
    _model = new AccountTreeModel(traceOrder, this);
    _selection = new QItemSelectionModel(_model, this);
    // A sort column below 0 means that no column sorts the tree, which counts as the default
    // order.
    connect(_model, &AccountTreeModel::SortChanged, this, [this] {
        SetIsInDefaultSortOrder(_model->SortColumn() < 0);
        emit ScrollSelectionIntoViewRequested();
    });
    _resetSortCommand = Command::Create(this, [this] { _model->sort(-1); });
}

AccountPageViewModel::~AccountPageViewModel()
{
    Dispose();
}

AccountViewModel *AccountPageViewModel::SelectedAccount() const
{
    const QModelIndexList rows = _selection->selectedRows();
    // Without a selected row the current index decides, so a node can be returned although no row
    // is marked.
    return rows.isEmpty() ? _model->NodeAt(_selection->currentIndex()) : _model->NodeAt(rows.first());
}

void AccountPageViewModel::OnDatabaseOpened(SQLiteDatabaseInterface *db)
{
    // LoadAccounts returns at once without a database interface, so the file has to be attached
    // first.
    AttachFile(db);
    SetAttached(true);
    LoadAccounts();
}

void AccountPageViewModel::OnDatabaseClosed()
{
    AttachFile(nullptr);
    SetAttached(false);
    _selection->clear();
    _model->SetTree({});
}

void AccountPageViewModel::OnFileTableChanged(const TableChangedEvent &e)
{
    // A move is shown by SwapAccountInView; journal changes arrive through the figures.
    if (!e.IsTable(Defs::TableAccounts) || e.ChangeType() == TableChangeType::Reordered) return;
    const bool select = e.NewRecordId().has_value();
    // Kept in a member because LoadAccounts picks it up and resets it; a load without an open file
    // leaves it in place.
    if (select) _pendingSelectAccountId = e.NewRecordId();
    LoadAccounts();
    if (select) emit ScrollSelectionIntoViewRequested();
}

void AccountPageViewModel::OnCultureChanged()
{
    // Names, amounts and dates are formatted when drawn: the accounts stay, their widths change.
    _model->Retranslate();
    emit BalancesChanged();
}

void AccountPageViewModel::SetAttached(bool attached)
{
    if (_attached == attached) return;
    _attached = attached;
    // HierarchicalSource is derived from _attached, so its change has to be raised by hand.
    Raise(QStringLiteral("HierarchicalSource"));
}

void AccountPageViewModel::LoadAccounts()
{
    if (!DbInterface()) return;
    std::optional<int> selectId = std::exchange(_pendingSelectAccountId, std::nullopt);
    // Where the selection goes when its account is gone (deleted): the next sibling as shown,
    // else the previous one, else the parent unless that is a type root.
    std::vector<int> fallbackIds;
    // An account named by the event wins over the present selection, and no fallbacks are gathered
    // for it.
    if (!selectId) {
        if (const AccountViewModel *selected = SelectedAccount()) {
            selectId = selected->Id();
            const QModelIndex index = _model->IndexOf(selected);
            const QModelIndex parentIndex = index.parent();
            // With row 2 selected, row 3 is tried first and then row 1; a row outside the siblings
            // adds nothing.
            for (int row : {index.row() + 1, index.row() - 1})
                if (const AccountViewModel *sibling = _model->NodeAt(_model->index(row, 0, parentIndex)))
                    fallbackIds.push_back(sibling->Id());
            if (const AccountViewModel *parent = _model->NodeAt(parentIndex);
                parent && !parent->IsRootAccount())
                fallbackIds.push_back(parent->Id());
        }
    }

    // A tree already shown passes on its live state, while the first load of a file reads the
    // saved ids. OnDatabaseClosed empties the tree, so the next file starts from its own settings.
    const bool hadNodes = !_model->Tree().empty();
    const QSet<int> collapsed = hadNodes ? CollectCollapsedIds() : QSet<int>();
    // From here on only ids are used: the node pointers read above belong to the tree being
    // dropped.
    _selection->clear();
    _model->SetTree({});
    try {
        AccountTree tree = AccountHierarchy::BuildForPage(DbInterface()->GetAllAccounts());
        SortAccountsByOrder(tree, true);
        for (const auto &node : tree)
            SetDepthRecursive(*node, 0);
        // Balances before the reset, so the view sizes its columns to the real figures.
        ApplyBalances(tree);
        _model->SetTree(std::move(tree));
        if (hadNodes)
            ApplyCollapsedState(collapsed);
        else if (FileSettings::IsLoaded())
            ApplyCollapsedState(FileSettings::CollapsedAccountIds());
        else
            ApplyCollapsedState({});
        emit BalancesChanged();
    } catch (const std::exception &e) {
        // When building fails, the page stays empty, because the old tree was already taken out.
        ReportLoadError(ExceptionMessage(e));
    }
    if (selectId && *selectId > 0) {
        QModelIndex index = _model->IndexOfId(*selectId);
        // If account 12 is gone and the fallbacks are 14, 9 and 3, the first of them still in the
        // tree is selected; if none is, the selection stays empty.
        for (std::size_t i = 0; !index.isValid() && i < fallbackIds.size(); ++i)
            index = _model->IndexOfId(fallbackIds[i]);
        if (index.isValid())
            _selection->setCurrentIndex(index,
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void AccountPageViewModel::CalculateBalances()
{
    if (!DbInterface()) return;
    ApplyBalances(_model->Tree());
    _model->RefreshValues();
    emit BalancesChanged();
}

void AccountPageViewModel::ApplyBalances(const AccountTree &tree)
{
    try {
        // Shared figures already hold the flows; without them the balances are worked out through
        // the database interface.
        if (FileFigures *figures = Figures())
            EvaluationLogic::ApplyBalances(tree, figures->Flows());
        else
            EvaluationLogic(DbInterface()).CalculateBalances(tree);
    } catch (const std::exception &e) {
        // Caught here and not by the caller, so the accounts still appear when their balances
        // cannot be computed.
        ReportLoadError(ExceptionMessage(e));
    }
}

QSet<int> AccountPageViewModel::CollectCollapsedIds() const
{
    QSet<int> collapsed;
    CollectExpandedState(_model->Tree(), collapsed);
    return collapsed;
}

void AccountPageViewModel::ApplyCollapsedState(const QSet<int> &collapsedIds)
{
    // The set names only collapsed nodes, so everything is opened first; a node that is new since
    // the set was made therefore shows expanded.
    ExpandAll(_model->Tree());
    for (int id : collapsedIds) {
        AccountViewModel *node = FindAccountById(_model->Tree(), id);
        // Ids of deleted accounts, or of accounts that have lost their children, are passed over.
        if (node && !node->Items().empty()) node->SetIsExpanded(false);
    }
    emit ExpansionChanged();
    KeepSelectionShown();
}

void AccountPageViewModel::Collapse(AccountViewModel *node)
{
    if (!node) return;
    node->SetIsExpanded(false);
    KeepSelectionShown();
}

void AccountPageViewModel::KeepSelectionShown()
{
    const AccountViewModel *selected = SelectedAccount();
    if (!selected) return;
    // The row that shows is below the top-most collapsed ancestor.
    QModelIndex shown;
    // Climbing overwrites the result at each collapsed ancestor, so the last one found is the
    // highest. With C selected inside B inside A, both collapsed, B is noted first and then
    // replaced by A.
    for (QModelIndex index = _model->IndexOf(selected).parent(); index.isValid(); index = index.parent()) {
        const AccountViewModel *ancestor = _model->NodeAt(index);
        if (ancestor && !ancestor->IsExpanded()) shown = index;
    }
    if (shown.isValid())
        _selection->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void AccountPageViewModel::SaveExpansionStateToFileSettings()
{
    // An empty tree has no state to save; storing its empty set would wipe the collapsed ids of
    // the file.
    if (!FileSettings::IsLoaded() || _model->Tree().empty()) return;
    FileSettings::SetCollapsedAccountIds(CollectCollapsedIds());
}

int AccountPageViewModel::GetRootAccountSortOrder(AccountTyp type)
{
    switch (type) {
    case AccountTyp::Asset:
        return 1;
    case AccountTyp::Income:
        return 2;
    case AccountTyp::Expense:
        return 3;
    default:
        return 4;
    }
}

// Roots are ordered by type, the levels below by stored order and then by name. The sort is
// stable, so entries that compare equal keep the order they came in.
void AccountPageViewModel::SortAccountsByOrder(AccountTree &accounts, bool isRootLevel)
{
    if (isRootLevel) {
        std::stable_sort(accounts.begin(), accounts.end(), [](const auto &a, const auto &b) {
            return GetRootAccountSortOrder(a->Type()) < GetRootAccountSortOrder(b->Type());
        });
    } else {
        QCollator collator{QLocale()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(accounts.begin(), accounts.end(), [&](const auto &a, const auto &b) {
            // Accounts with a stored order come before those without: C (1), B (2), then a (none).
            // Two without one both count as the maximum below, so their names decide.
            if (a->SortOrder().has_value() != b->SortOrder().has_value()) return a->SortOrder().has_value();
            const int orderA = a->SortOrder().value_or(std::numeric_limits<int>::max());
            const int orderB = b->SortOrder().value_or(std::numeric_limits<int>::max());
            if (orderA != orderB) return orderA < orderB;
            return collator.compare(a->Name(), b->Name()) < 0;
        });
    }
    for (auto &node : accounts) {
        if (node->Items().empty()) continue;
        AccountTree children;
        // Taking from the end and inserting at the front keeps the children in their former order,
        // which the stable sort relies on for ties. They are moved out, sorted as a list of their
        // own and handed back.
        for (int i = node->ItemCount() - 1; i >= 0; --i)
            children.insert(children.begin(), node->TakeItem(i));
        SortAccountsByOrder(children, false);
        node->ResetItems(std::move(children));
    }
}

void AccountPageViewModel::SwapAccountInView(int accountId, int direction)
{
    AccountViewModel *node = FindAccountById(_model->Tree(), accountId);
    if (!node) return;
    // Siblings are the children of its parent node; the top level is not reordered here.
    AccountViewModel *parent = FindAccountById(_model->Tree(), node->ParentId());
    if (!parent || node->ParentId() == 0) return;
    const int index = parent->IndexOf(node);
    const int target = index + direction;
    // Moving the first child up gives target -1 and moving the last one down gives ItemCount, so
    // both do nothing.
    if (index < 0 || target < 0 || target >= parent->ItemCount()) return;
    AccountViewModel *other = parent->ItemAt(target);
    // The two order values change places along with the nodes, so the values still agree with the
    // positions shown.
    const std::optional<int> order = node->SortOrder();
    node->SetSortOrder(other->SortOrder());
    other->SetSortOrder(order);
    parent->MoveItem(index, target);
    _model->Rearrange();
    // Looked up again after the rearrangement, because the node now sits at another row.
    const QModelIndex moved = _model->IndexOf(node);
    if (moved.isValid())
        _selection->setCurrentIndex(moved, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void AccountPageViewModel::Dispose()
{
    EndSubscriptions();
}
