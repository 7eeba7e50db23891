/*
 * Moves keyboard focus to a row of a tree or table view and remembers, by object name, the row
 * each grid stood on. The focusing calls settle on a row number and end in FocusRow, which turns
 * it into a model index, makes that current and then focuses the grid. In the other direction,
 * TrySyncSelectionToFocusedElement stores the current row and selects it. Row numbers count
 * visible lines, so for trees they are found by walking the view, at a cost that grows with the
 * row.
 */
#include "controls/TreeDataGridFocusHelper.h"

#include <QAbstractItemView>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <functional>

#include "controls/FocusHelpers.h"
#include "core/General.h"

namespace {

void Trace(const std::function<QString()> &message)
{
    General::DoTrace(General::TraceMask::FocusChangeDetail, message);
}

// Goes through the header in display order, as columns may have been moved, but returns the
// logical number the model uses. With logical columns shown as 2, 0, 1 and column 2 hidden, the
// result is 0. Without a header or a visible column it is also 0.
int FirstVisibleColumn(const QAbstractItemView *grid)
{
    const QHeaderView *header = nullptr;
    if (auto *tree = qobject_cast<const QTreeView *>(grid)) header = tree->header();
    if (auto *table = qobject_cast<const QTableView *>(grid)) header = table->horizontalHeader();
    if (!header) return 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical)) return logical;
    }
    return 0;
}

bool IsRowSelected(const QAbstractItemView *grid, const QModelIndex &index)
{
    const QItemSelectionModel *selection = grid->selectionModel();
    if (!selection || !index.isValid()) return false;
    // isRowSelected wants the whole row; the second test also accepts a row in which just this
    // cell is selected.
    return selection->isRowSelected(index.row(), index.parent()) || selection->isSelected(index);
}

// Only a single selection follows the focus; a multiple one is the user's and stays as it is.
bool FollowsFocus(const QAbstractItemView *grid)
{
    return grid->selectionMode() == QAbstractItemView::SingleSelection;
}

// Number of the last visible line, -1 for an empty grid or one without a model. In a tree the
// children of collapsed nodes are not counted, because indexBelow passes over them.
int LastRowIndex(const QAbstractItemView *grid)
{
    const QAbstractItemModel *model = grid->model();
    if (!model) return -1;
    if (auto *tree = qobject_cast<const QTreeView *>(grid)) {
        int last = -1;
        for (QModelIndex index = model->index(0, 0, tree->rootIndex()); index.isValid();
             index = tree->indexBelow(index))
            ++last;
        return last;
    }
    return model->rowCount(grid->rootIndex()) - 1;
}

// One map for the whole process, created on first use. Grids with the same object name share an
// entry, so names have to differ for each to keep its own row.
QHash<QString, int> &LastFocusedRows()
{
    static QHash<QString, int> rows;
    return rows;
}

} // namespace

void TreeDataGridFocusHelper::SetLastFocusedRowForGrid(const QString &gridName, int rowIndex)
{
    if (gridName.isEmpty() || rowIndex < 0) return;
    LastFocusedRows().insert(gridName, rowIndex);
    Trace([&gridName, rowIndex] {
        return QStringLiteral("[GFT] SetLastFocusedRowForGrid: grid=") + gridName +
               QStringLiteral(", rowIndex=") + QString::number(rowIndex);
    });
}

int TreeDataGridFocusHelper::GetLastFocusedRowForGrid(const QString &gridName)
{
    if (gridName.isEmpty()) return -1;
    return LastFocusedRows().value(gridName, -1);
}

void TreeDataGridFocusHelper::ForgetLastFocusedRows()
{
    LastFocusedRows().clear();
}

QAbstractItemView *TreeDataGridFocusHelper::AsGrid(QWidget *widget)
{
    // Both view types derive from QAbstractItemView, so the cast is valid once either test
    // succeeds. A null widget fails both and gives nullptr.
    if (qobject_cast<QTreeView *>(widget) || qobject_cast<QTableView *>(widget))
        return static_cast<QAbstractItemView *>(widget);
    return nullptr;
}

bool TreeDataGridFocusHelper::IsTreeDataGrid(const QWidget *widget)
{
    return qobject_cast<const QTreeView *>(widget) || qobject_cast<const QTableView *>(widget);
}

bool TreeDataGridFocusHelper::HasFocusedCell(const QWidget *widget)
{
    auto *grid = AsGrid(const_cast<QWidget *>(widget));
    if (!grid) return false;
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid()) return false;
    return !FollowsFocus(grid) || IsRowSelected(grid, current);
}

QAbstractItemView *TreeDataGridFocusHelper::TryFindUsableTreeDataGrid(QWidget *widget)
{
    QAbstractItemView *grid = AsGrid(widget);
    // isVisible() is also false when an ancestor is hidden, so a grid on a page that is not
    // showing does not count.
    return grid && grid->isVisible() && grid->isEnabled() ? grid : nullptr;
}

int TreeDataGridFocusHelper::RowIndexOf(const QAbstractItemView *grid, const QModelIndex &index)
{
    if (!grid || !index.isValid()) return -1;
    if (auto *tree = qobject_cast<const QTreeView *>(grid)) {
        int row = 0;
        // Counts the lines above, starting from column 0 of the row: the third visible line has
        // two above it and yields 2, whatever its depth in the tree.
        for (QModelIndex above = tree->indexAbove(index.siblingAtColumn(0)); above.isValid();
             above = tree->indexAbove(above))
            ++row;
        return row;
    }
    return index.row();
}

QModelIndex TreeDataGridFocusHelper::IndexAtRow(const QAbstractItemView *grid, int rowIndex)
{
    if (!grid || !grid->model() || rowIndex < 0) return {};
    const QAbstractItemModel *model = grid->model();
    const int column = FirstVisibleColumn(grid);
    if (auto *tree = qobject_cast<const QTreeView *>(grid)) {
        QModelIndex index = model->index(0, 0, tree->rootIndex());
        // The inverse of the walk in RowIndexOf. It stops early when the lines run out, leaving an
        // invalid index for a row past the end.
        for (int row = 0; row < rowIndex && index.isValid(); ++row)
            index = tree->indexBelow(index);
        return index.isValid() ? index.siblingAtColumn(column) : QModelIndex();
    }
    if (rowIndex >= model->rowCount(grid->rootIndex())) return {};
    return model->index(rowIndex, column, grid->rootIndex());
}

int TreeDataGridFocusHelper::CurrentRowIndex(const QWidget *widget)
{
    auto *grid = AsGrid(const_cast<QWidget *>(widget));
    return grid ? RowIndexOf(grid, grid->currentIndex()) : -1;
}

bool TreeDataGridFocusHelper::TryGetPreferredTreeDataGridRowIndex(const QAbstractItemView *grid,
                                                                  int &rowIndex)
{
    // Set first, so every failing return leaves -1 in the caller's variable.
    rowIndex = -1;
    if (!grid || !grid->model() || !grid->selectionModel()) {
        Trace([] {
            return QStringLiteral("[GFT] TryGetPreferredTreeDataGridRowIndex: rowSelection or rows is null");
        });
        return false;
    }
    const QItemSelectionModel *selection = grid->selectionModel();
    QModelIndex selected = grid->currentIndex();
    // The current cell wins if its row is selected. Otherwise the first entry of the selection is
    // taken, which need not be the topmost row when several are selected.
    if (!IsRowSelected(grid, selected)) {
        const QModelIndexList rows = selection->selectedIndexes();
        selected = rows.isEmpty() ? QModelIndex() : rows.first();
    }
    if (selected.isValid()) {
        const int resolved = RowIndexOf(grid, selected);
        Trace([resolved] {
            return QStringLiteral("[GFT] TryGetPreferredTreeDataGridRowIndex: resolvedRowIndex=") +
                   QString::number(resolved);
        });
        if (resolved >= 0) {
            rowIndex = resolved;
            return true;
        }
    }
    const QString name = grid->objectName();
    if (name.isEmpty()) return false;
    const int stored = GetLastFocusedRowForGrid(name);
    if (stored < 0) return false;
    Trace([stored, name] {
        return QStringLiteral("[GFT] TryGetPreferredTreeDataGridRowIndex: using stored rowIndex=") +
               QString::number(stored) + QStringLiteral(" for grid=") + name;
    });
    // The stored row is not checked against the grid's present size; FocusRow deals with one that
    // is too large.
    rowIndex = stored;
    return true;
}

bool TreeDataGridFocusHelper::TryFocusFirstTreeDataGridCell(QWidget *widget)
{
    QAbstractItemView *grid = AsGrid(widget);
    // The -1 asks for the preferred row, so the first row is reached only when nothing is selected
    // or remembered.
    return grid && TryFocusTreeDataGridCell(grid, -1);
}

bool TreeDataGridFocusHelper::TryFocusTreeDataGridCell(QAbstractItemView *grid, int preferredRowIndex)
{
    if (!grid) return false;
    int target = preferredRowIndex;
    // When there is no preferred row, target stays -1 and FocusRow takes it as row 0.
    if (target < 0) TryGetPreferredTreeDataGridRowIndex(grid, target);
    return FocusRow(grid, target, NavigationMethod::Directional);
}

bool TreeDataGridFocusHelper::TryFocusTreeDataGridRowAt(QAbstractItemView *grid, int rowIndex,
                                                        NavigationMethod method)
{
    return grid && FocusRow(grid, rowIndex, method);
}

// Common end of the focusing calls. Returns true only if the grid itself holds the focus
// afterwards.
bool TreeDataGridFocusHelper::FocusRow(QAbstractItemView *grid, int rowIndex, NavigationMethod method)
{
    int target = std::max(rowIndex, 0);
    QModelIndex index = IndexAtRow(grid, target);
    // The remembered row may lie past the end of a grid that has since lost rows.
    if (!index.isValid() && target > 0) {
        // With row 9 remembered and four rows left, target becomes 3. In an empty grid it becomes
        // -1, for which IndexAtRow returns an invalid index.
        target = LastRowIndex(grid);
        index = IndexAtRow(grid, target);
    }
    if (!index.isValid()) {
        Trace([target] {
            return QStringLiteral("[GFT] TryFocusTreeDataGridRowAt: Could not get row at index ") +
                   QString::number(target);
        });
        // An empty grid still takes the focus, so Tab goes on from it.
        if (FocusHelpers::CanTakeFocus(grid)) FocusHelpers::FocusControl(grid, method);
        return false;
    }
    grid->scrollTo(index);
    // The current index is set before the focus moves, so that code reacting to the focus change,
    // which reads currentIndex(), finds the new row.
    if (QItemSelectionModel *selection = grid->selectionModel()) {
        // NoUpdate moves the current cell without touching the selection, both for a multiple
        // selection and for a row already selected.
        const auto command = !FollowsFocus(grid) || IsRowSelected(grid, index)
                                 ? QItemSelectionModel::NoUpdate
                                 : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        selection->setCurrentIndex(index, command);
    }
    FocusHelpers::FocusControl(grid, method);
    // Asks who holds the focus now, since the request alone does not prove that the grid received
    // it.
    const bool focused = FocusHelpers::FocusedWidgetOf(grid) == grid;
    Trace([focused, method] {
        return QStringLiteral("[GFT] TryFocusTreeDataGridRowAt: Focus result=") +
               (focused ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral(", method=") +
               QString::number(static_cast<int>(method));
    });
    return focused;
}

void TreeDataGridFocusHelper::TrySyncSelectionToFocusedElement(QWidget *focusedElement)
{
    QAbstractItemView *grid = AsGrid(focusedElement);
    if (!grid) return;
    const int rowIndex = RowIndexOf(grid, grid->currentIndex());
    if (rowIndex < 0) {
        Trace([] {
            return QStringLiteral(
                "[GFT] TrySyncSelectionToFocusedElement: Could not determine rowIndex, skipping");
        });
        return;
    }
    // The row is remembered in every selection mode; the call after it changes the selection only
    // in single-selection grids.
    SetLastFocusedRowForGrid(grid->objectName(), rowIndex);
    TryEnsureTreeDataGridRowSelectionByIndex(grid, rowIndex);
}

void TreeDataGridFocusHelper::TryEnsureTreeDataGridRowSelectionByIndex(QAbstractItemView *grid, int rowIndex)
{
    if (!grid || rowIndex < 0 || !grid->selectionModel() || !FollowsFocus(grid)) return;
    QModelIndex index = grid->currentIndex();
    // A current cell already in the row is kept, so its column is not replaced by the first
    // visible one.
    if (RowIndexOf(grid, index) != rowIndex) index = IndexAtRow(grid, rowIndex);
    if (!index.isValid() || IsRowSelected(grid, index)) return;
    // select() changes the selection but not the current index, so the focused cell stays where it
    // is.
    grid->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Trace([rowIndex] {
        return QStringLiteral("[GFT] TryEnsureTreeDataGridRowSelectionByIndex: Selected row at index ") +
               QString::number(rowIndex);
    });
}
