#pragma once

#include <QModelIndex>
#include <QString>

#include "controls/NavigationMethod.h"

class QAbstractItemView;
class QWidget;

// Focus and selection of the pages' grids (tree and table views). A grid's cell is its current
// index; a row is counted as the user sees it (in a tree, the n-th visible line from the top).
// The row of the current selection wins; without one the row remembered for the grid's object
// name is used, so a grid that was reloaded takes the user back to where they were.
class TreeDataGridFocusHelper
{
public:
    TreeDataGridFocusHelper() = delete;

    // A tree or table view.
    static QAbstractItemView *AsGrid(QWidget *widget);
    static bool IsTreeDataGrid(const QWidget *widget);
    // The grid stands on a cell: it has a current index whose row is selected. Only a single
    // selection follows the focus; in other grids a current index is enough.
    static bool HasFocusedCell(const QWidget *widget);
    // The grid when it is visible and enabled.
    static QAbstractItemView *TryFindUsableTreeDataGrid(QWidget *widget);

    // Visible row of `index`, -1 for an invalid one.
    static int RowIndexOf(const QAbstractItemView *grid, const QModelIndex &index);
    // The index of the first visible column of the row, invalid when the row does not exist.
    static QModelIndex IndexAtRow(const QAbstractItemView *grid, int rowIndex);
    // Row of the grid's current index, -1 without one.
    static int CurrentRowIndex(const QWidget *widget);

    // The last focused row of each grid, by object name; empty names and negative rows are ignored.
    static void SetLastFocusedRowForGrid(const QString &gridName, int rowIndex);
    // -1 when none is remembered.
    static int GetLastFocusedRowForGrid(const QString &gridName);
    static void ForgetLastFocusedRows();

    // The selected row, else the row remembered for the grid's name; false and -1 without either.
    static bool TryGetPreferredTreeDataGridRowIndex(const QAbstractItemView *grid, int &rowIndex);

    static bool TryFocusFirstTreeDataGridCell(QWidget *widget);
    // Focuses the preferred row (or `preferredRowIndex` when not negative), else row 0. A row past
    // the end stands for the last one. An empty grid takes the focus itself and yields false.
    static bool TryFocusTreeDataGridCell(QAbstractItemView *grid, int preferredRowIndex);
    // Focuses row `rowIndex` (row 0 for a negative one) with the given navigation method.
    static bool TryFocusTreeDataGridRowAt(QAbstractItemView *grid, int rowIndex, NavigationMethod method);

    // After a recorded focus change: remembers the focused row for the grid's name and selects it.
    static void TrySyncSelectionToFocusedElement(QWidget *focusedElement);
    // Selects the row (clearing the selection first) unless it is selected already.
    static void TryEnsureTreeDataGridRowSelectionByIndex(QAbstractItemView *grid, int rowIndex);

private:
    static bool FocusRow(QAbstractItemView *grid, int rowIndex, NavigationMethod method);
};
