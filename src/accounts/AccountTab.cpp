/*
 * Shows the page's account tree in a QTreeView and turns what the user does there into page state
 * or host commands. SetDataContext attaches a page: BindModel hands the page's model and row
 * selection to the view, and later signals from them drive expansion, column widths and the
 * selected account id. Expansion flows both ways, so _applyingExpansion marks the stretch in which
 * the tab itself is changing it. Column widths are measured lazily, with _columnsStale carrying a
 * pending measurement until the tab is shown. Commands receive an account id, never a node
 * pointer, since nodes belong to the model and go with a reload.
 */
#include "accounts/AccountTab.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

#include "controls/CenteredCheckDelegate.h"
#include "controls/GridStyle.h"
#include "core/General.h"
#include "mvvm/Bindings.h"
#include "mvvm/Command.h"
#include "mvvm/UiDispatcher.h"

AccountTab::AccountTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AccountTab"));
    setFocusPolicy(Qt::TabFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _accounts = new QTreeView(this);
    _accounts->setObjectName(QStringLiteral("accounts"));
    _accounts->setAlternatingRowColors(true);
    _accounts->setUniformRowHeights(true);
    _accounts->setSelectionBehavior(QAbstractItemView::SelectRows);
    _accounts->setSelectionMode(QAbstractItemView::SingleSelection);
    _accounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _accounts->setDragEnabled(false);
    _accounts->setContextMenuPolicy(Qt::CustomContextMenu);
    _accounts->setIconSize(QSize(16, 16));
    _accounts->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    _accounts->header()->setSectionsMovable(false);
    // The description column takes the spare width (see ResizeColumnsNow), so the last column must
    // not stretch as well.
    _accounts->header()->setStretchLastSection(false);
    _accounts->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _accounts->setStyleSheet(GridStyle::Sheet(QStringLiteral("QTreeView#accounts")));
    layout->addWidget(_accounts);

    connect(_accounts, &QTreeView::doubleClicked, this, &AccountTab::OnAccountDoubleClick);
    connect(_accounts, &QWidget::customContextMenuRequested, this, &AccountTab::ShowRowMenu);
    connect(_accounts->header(), &QWidget::customContextMenuRequested, this, &AccountTab::ShowHeaderMenu);
    // Records the user's own expanding in the node, so that ApplyExpansion can restore it after a
    // reset. Changes made by ApplyExpansion are ignored, since they come from the nodes in the
    // first place.
    connect(_accounts, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (_applyingExpansion || !_dataContext) return;
        if (AccountViewModel *node = _dataContext->Model()->NodeAt(index)) node->SetIsExpanded(true);
    });
    connect(_accounts, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (_applyingExpansion || !_dataContext) return;
        _dataContext->Collapse(_dataContext->Model()->NodeAt(index));
    });
}

// Swaps the page. The old page is disconnected first, so its signals no longer reach this tab;
// null leaves the view without a model, and the handlers below return early on a null context.
void AccountTab::SetDataContext(AccountPageViewModel *viewModel)
{
    if (_dataContext == viewModel) return;
    if (_dataContext) _dataContext->disconnect(this);
    _dataContext = viewModel;
    if (!viewModel) {
        _accounts->setModel(nullptr);
        return;
    }
    BindModel();
    connect(viewModel, &AccountPageViewModel::ExpansionChanged, this, &AccountTab::ApplyExpansion);
    connect(viewModel, &AccountPageViewModel::BalancesChanged, this, &AccountTab::ResizeColumns);
    // The scroll is posted rather than run inside the signal. The page may have changed by then,
    // which is why ScrollSelectionIntoView tests the context again.
    connect(viewModel, &AccountPageViewModel::ScrollSelectionIntoViewRequested, this, [this] {
        UiDispatcher::Post(
            DispatcherPriority::Background, [this] { ScrollSelectionIntoView(); }, this);
    });
    Bind::Property(viewModel, {QStringLiteral("HierarchicalSource")}, this,
                   [this] { _accounts->setEnabled(_dataContext && _dataContext->HierarchicalSource()); });
}

void AccountTab::BindModel()
{
    AccountTreeModel *model = _dataContext->Model();
    // Start unsorted: enabling sorting would otherwise sort by the first column at once.
    _accounts->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // setModel gives the view a fresh selection model of its own, so the page's shared one has to
    // be set after it, not before.
    _accounts->setModel(model);
    _accounts->setSelectionModel(_dataContext->RowSelection());
    _accounts->setSortingEnabled(true);
    // The position is looked up because the optional sort order column shifts it: Bookable is
    // column 2 without that column and 3 with it. The view does not own a column delegate, so the
    // delegate gets the view as its parent.
    const int bookable = model->ColumnOf(AccountTreeModel::Column::Bookable);
    _accounts->setItemDelegateForColumn(bookable, new CenteredCheckDelegate(_accounts));
    // Connected after setModel, so the view has already handled the reset when this runs. A reset
    // makes the view forget which rows were open, and the new accounts may need other widths.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        ApplyExpansion();
        ResizeColumns();
    });
    // Clears the header arrow when the sort was reset from outside the header. If this makes the
    // view call sort(-1), the model returns at once because it is already in default order, so no
    // loop arises.
    connect(model, &AccountTreeModel::SortChanged, this, [this, model] {
        if (model->SortColumn() < 0) _accounts->header()->setSortIndicator(-1, Qt::AscendingOrder);
    });
    // The window's selected account follows every way the selection can go, including a reload
    // that drops it without a selection change.
    QItemSelectionModel *selection = _dataContext->RowSelection();
    connect(selection, &QItemSelectionModel::selectionChanged, this, &AccountTab::OnSelectionChanged);
    connect(selection, &QItemSelectionModel::currentChanged, this, &AccountTab::OnSelectionChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &AccountTab::OnSelectionChanged);
    ResizeColumns();
}

// Carries out a measurement that ResizeColumns put off while the tab was hidden; several requests
// made in that time cost one measurement.
void AccountTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_columnsStale) ResizeColumnsNow();
}

void AccountTab::ResizeColumns()
{
    // Measuring every account takes long: a hidden tab (the journal shown while an account is
    // renamed or the language switched) measures once it is shown.
    _columnsStale = true;
    if (isVisible()) ResizeColumnsNow();
}

void AccountTab::ResizeColumnsNow()
{
    _columnsStale = false;
    if (!_dataContext) return;
    AccountTreeModel *model = _dataContext->Model();
    QHeaderView *header = _accounts->header();
    const int description = model->ColumnOf(AccountTreeModel::Column::Description);
    const int name = model->ColumnOf(AccountTreeModel::Column::Name);
    // The view measures only the rows on screen; amounts further down must not be clipped, so
    // every column but the name is measured over all accounts.
    const QFontMetrics metrics(_accounts->font());
    std::vector<int> widths(static_cast<std::size_t>(model->columnCount()), 0);
    // Walks the tree depth first and keeps the widest display text per column, including rows
    // under collapsed parents. A std::function is used because the lambda calls itself.
    std::function<void(const QModelIndex &)> measure = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QString text = model->data(model->index(row, column, parent)).toString();
                int &width = widths[static_cast<std::size_t>(column)];
                width = std::max(width, metrics.horizontalAdvance(text));
            }
            // Children hang on column 0 only; the model reports no rows under other columns.
            measure(model->index(row, 0, parent));
        }
    };
    measure(QModelIndex());
    for (int column = 0; column < model->columnCount(); ++column) {
        if (column == description) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
            continue;
        }
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        if (column == name) {
            _accounts->resizeColumnToContents(column);
            continue;
        }
        // Cell padding 8 on each side, the style's text margins and the grid line.
        const int cell = widths[static_cast<std::size_t>(column)] + 2 * 8 + 16;
        header->resizeSection(column, std::max(cell, header->sectionSizeHint(column)));
    }
    header->setMinimumSectionSize(60);
}

// Copies each node's expanded state into the view, parents before children. Nodes without children
// are skipped, having nothing to open.
void AccountTab::ApplyExpansion()
{
    if (!_dataContext) return;
    AccountTreeModel *model = _dataContext->Model();
    // Without this flag the expanded and collapsed handlers would write every change back to the
    // page while the tree is being walked.
    _applyingExpansion = true;
    std::function<void(const AccountTree &)> apply = [&](const AccountTree &nodes) {
        for (const auto &node : nodes) {
            if (node->Items().empty()) continue;
            _accounts->setExpanded(model->IndexOf(node.get()), node->IsExpanded());
            apply(node->Items());
        }
    };
    apply(model->Tree());
    _applyingExpansion = false;
}

// Reports the selected account to the host. Type roots count as no account and are sent as -1, as
// is an empty selection.
void AccountTab::OnSelectionChanged()
{
    if (!_dataContext || !_host.SetSelectedAccountId) return;
    const AccountViewModel *node = _dataContext->SelectedAccount();
    _host.SetSelectedAccountId(node && !node->IsRootAccount() ? node->Id() : -1);
}

void AccountTab::OnAccountDoubleClick(const QModelIndex &index)
{
    if (!_dataContext || !_host.EditAccountCommand) return;
    const AccountViewModel *node = _dataContext->Model()->NodeAt(index);
    if (!node || node->IsRootAccount()) return;
    const int id = node->Id();
    // Only the id and a guarded pointer go into the posted call: by the time it runs the node may
    // have been replaced or the command destroyed.
    QPointer<Command> command = _host.EditAccountCommand;
    UiDispatcher::Post(
        [command, id] {
            if (command) Bind::Run(command, id);
        },
        this);
}

// Builds the menu for the row under the pointer; a click beside the rows opens none. Node facts
// are read before exec, which runs its own event loop, and the actions use just the id.
void AccountTab::ShowRowMenu(const QPoint &position)
{
    if (!_dataContext) return;
    const AccountViewModel *node = _dataContext->Model()->NodeAt(_accounts->indexAt(position));
    if (!node) return;
    const int id = node->Id();
    const bool root = node->IsRootAccount();
    // A host that gives no callback counts as being in default order. Moving needs that order,
    // because a move changes the nodes' own sequence, which a column sort would hide.
    const bool defaultOrder = !_host.IsAccountsInDefaultSortOrder || _host.IsAccountsInDefaultSortOrder();
    QMenu menu(this);
    // An entry is enabled when the caller's condition holds, the command exists and it accepts
    // this id. A missing command still yields a visible but disabled entry.
    auto add = [&](const char *objectName, const char *key, Command *command, bool enabled) {
        QAction *action = menu.addAction(General::GetResource(QString::fromLatin1(key)));
        action->setObjectName(QString::fromLatin1(objectName));
        action->setEnabled(enabled && command && command->CanExecute(id));
        connect(action, &QAction::triggered, this, [command = QPointer<Command>(command), id] {
            if (command) Bind::Run(command, id);
        });
        return action;
    };
    // Bold marks the entry that a double click also runs.
    QAction *edit = add("EditAccountMenuItem", "Edit", _host.EditAccountCommand, !root);
    QFont bold = edit->font();
    bold.setBold(true);
    edit->setFont(bold);
    add("NewAccountMenuItem", "NewMenuItem", _host.NewAccountCommand, true);
    add("DeleteAccountMenuItem", "Delete", _host.DeleteAccountCommand, !root && node->IsLeafNode());
    menu.addSeparator();
    add("MoveUpMenuItem", "MoveUp", _host.MoveAccountUpCommand, !root && defaultOrder);
    add("MoveDownMenuItem", "MoveDown", _host.MoveAccountDownCommand, !root && defaultOrder);
    menu.exec(_accounts->viewport()->mapToGlobal(position));
}

void AccountTab::ShowHeaderMenu(const QPoint &position)
{
    if (!_dataContext) return;
    QMenu menu(this);
    QAction *reset = menu.addAction(General::GetResource(QStringLiteral("ResetSort")));
    Bind::CommandTo(reset, _dataContext->ResetSortCommand());
    menu.exec(_accounts->header()->mapToGlobal(position));
}

void AccountTab::ScrollSelectionIntoView()
{
    if (!_dataContext) return;
    const QModelIndex current = _dataContext->RowSelection()->currentIndex();
    if (current.isValid()) _accounts->scrollTo(current);
}
