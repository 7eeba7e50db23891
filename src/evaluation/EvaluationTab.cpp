/*
 * Shows the page's tree model in a QTreeView and keeps the two in step. Folding goes both ways:
 * clicks are written to the nodes, and ApplyExpansion puts the nodes' flags back on the grid after
 * a model reset, with _applyingExpansion keeping the second from triggering the first. Show and
 * hide events tell the view model whether the page is on screen, so it can put off its work.
 * Column widths are measured late and only while visible, through ScheduleResize.
 */
#include "evaluation/EvaluationTab.h"

#include <QHeaderView>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

#include "controls/GridStyle.h"
#include "core/General.h"
#include "mvvm/Bindings.h"
#include "mvvm/UiDispatcher.h"

EvaluationTab::EvaluationTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EvaluationTab"));
    setFocusPolicy(Qt::TabFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _grid = new QTreeView(this);
    _grid->setObjectName(QStringLiteral("evaluationGrid"));
    _grid->setAlternatingRowColors(true);
    _grid->setUniformRowHeights(true);
    _grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    _grid->setSelectionMode(QAbstractItemView::SingleSelection);
    _grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _grid->setDragEnabled(false);
    _grid->setIconSize(QSize(16, 16));
    _grid->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    _grid->header()->setSectionsMovable(false);
    _grid->header()->setStretchLastSection(false);
    _grid->header()->setMinimumSectionSize(30);
    _grid->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A column is sized to the rows in sight: with a column per month the whole tree would take
    // long.
    _grid->header()->setResizeContentsPrecision(0);
    _grid->setStyleSheet(GridStyle::Sheet(QStringLiteral("QTreeView#evaluationGrid")));
    layout->addWidget(_grid);

    connect(_grid->header(), &QWidget::customContextMenuRequested, this, &EvaluationTab::ShowHeaderMenu);
    // The nodes hold the lasting record of what is open, since the grid forgets it at each model
    // reset.
    connect(_grid, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (_applyingExpansion || !_dataContext) return;
        if (EvaluationViewModel *node = _dataContext->Model()->NodeAt(index)) node->SetIsExpanded(true);
    });
    connect(_grid, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (_applyingExpansion || !_dataContext) return;
        if (EvaluationViewModel *node = _dataContext->Model()->NodeAt(index)) node->SetIsExpanded(false);
    });
}

void EvaluationTab::SetDataContext(EvaluationPageViewModel *viewModel)
{
    if (_dataContext == viewModel) return;
    if (_dataContext) {
        _dataContext->disconnect(this);
        // A view model without a view is no longer held back as hidden.
        _dataContext->SetShown(true);
    }
    _dataContext = viewModel;
    if (!viewModel) {
        _grid->setModel(nullptr);
        return;
    }
    // A page not on screen refreshes when it is shown.
    viewModel->SetShown(isVisible());
    EvaluationTreeModel *model = viewModel->Model();
    // Enabling sorting sorts at once by the header's indicator, so that is first moved to -1, the
    // default order.
    _grid->header()->setSortIndicator(-1, Qt::AscendingOrder);
    _grid->setModel(model);
    // Has to follow setModel, which installs a selection model of its own.
    _grid->setSelectionModel(viewModel->RowSelection());
    _grid->setSortingEnabled(true);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        ApplyExpansion();
        ScheduleResize();
    });
    connect(model, &EvaluationTreeModel::SortChanged, this, [this, model] {
        if (model->SortColumn() < 0) _grid->header()->setSortIndicator(-1, Qt::AscendingOrder);
    });
    connect(viewModel, &EvaluationPageViewModel::ExpansionChanged, this, &EvaluationTab::ApplyExpansion);
    Bind::Property(viewModel, {QStringLiteral("HierarchicalSource")}, this,
                   [this] { _grid->setVisible(_dataContext && _dataContext->HierarchicalSource()); });
    ApplyExpansion();
    ScheduleResize();
}

// Goes through the whole tree, below closed branches too, so that opening one later shows its
// inner branches as they were left.
void EvaluationTab::ApplyExpansion()
{
    if (!_dataContext) return;
    EvaluationTreeModel *model = _dataContext->Model();
    _applyingExpansion = true;
    const std::function<void(const EvaluationTree &)> apply = [&](const EvaluationTree &nodes) {
        for (const auto &node : nodes) {
            if (node->Items().empty()) continue;
            _grid->setExpanded(model->IndexOf(node.get()), node->IsExpanded());
            apply(node->Items());
        }
    };
    apply(model->Tree());
    _applyingExpansion = false;
}

void EvaluationTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Comes before the resize, so that rows loaded by this call are the ones measured.
    if (_dataContext) _dataContext->SetShown(true);
    if (_resizePending) ResizeColumns();
}

void EvaluationTab::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (_dataContext) _dataContext->SetShown(false);
}

// _resizePending says that the widths are out of date, _resizePosted that a callback is queued. A
// rebuild resets the model twice, once for the columns and once for the tree, yet posts one
// resize. On a hidden page only the first flag is set, and showEvent acts on it. The callback
// checks again, because the page may have been hidden or already resized in the meantime.
void EvaluationTab::ScheduleResize()
{
    _resizePending = true;
    if (!isVisible() || _resizePosted) return;
    _resizePosted = true;
    UiDispatcher::Post(
        [this] {
            _resizePosted = false;
            if (_resizePending && isVisible()) ResizeColumns();
        },
        this);
}

void EvaluationTab::ResizeColumns()
{
    _resizePending = false;
    if (!_dataContext) return;
    const int count = _dataContext->Model()->columnCount();
    for (int column = 0; column < count; ++column) {
        _grid->header()->setSectionResizeMode(column, QHeaderView::Interactive);
        _grid->resizeColumnToContents(column);
        // Room for the sort indicator beside the header text.
        _grid->setColumnWidth(column, _grid->columnWidth(column) + 16);
    }
}

void EvaluationTab::ShowHeaderMenu(const QPoint &pos)
{
    if (!_dataContext) return;
    QMenu menu(this);
    QAction *reset = menu.addAction(General::GetResource(QStringLiteral("ResetSort")));
    connect(reset, &QAction::triggered, this, [this] {
        // The menu runs its own event loop, during which the view model can go away and the
        // QPointer become null.
        if (_dataContext) _dataContext->ResetSortCommand()->Execute();
    });
    menu.exec(_grid->header()->mapToGlobal(pos));
}
