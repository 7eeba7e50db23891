#pragma once

#include <QPointer>
#include <QWidget>

#include "evaluation/InOutEvalPageViewModel.h"

class QMenu;
class QTableView;

// The monthly overview page: a flat grid whose amount cells draw a bar against the page's
// reference, with a cell menu to choose or reset that reference.
class InOutEvalTab : public QWidget
{
    Q_OBJECT

public:
    explicit InOutEvalTab(QWidget *parent = nullptr);

    InOutEvalPageViewModel *DataContext() const { return _dataContext; }
    void SetDataContext(InOutEvalPageViewModel *viewModel);
    QTableView *Grid() const { return _grid; }
    // The cell menu of a bar cell (null for other cells); the caller owns it.
    QMenu *CreateCellMenu(const QModelIndex &index);
    // Width in pixels of a bar for a fraction of the reference in a cell of the given width:
    // never wider than the cell's inner width, never negative.
    static int BarWidth(double fraction, int cellWidth);

private:
    void ResizeColumns();

    QPointer<InOutEvalPageViewModel> _dataContext;
    QTableView *_grid;
};
