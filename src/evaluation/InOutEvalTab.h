#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

#include "evaluation/InOutEvalPageViewModel.h"

class QFontMetrics;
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

    // Top-account lines as drawn: at most three, each cut with "…" when wider than `width`.
    static QStringList TopAccountLines(const QString &text, const QFontMetrics &metrics, int width);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The columns' first widths: the month column in pixels, the others share the rest by weight.
    void ResetColumnWidths();
    // Shares the width the month column leaves among the other columns by their weights;
    // `fixed` keeps its width (the column the user drags).
    void LayOutColumns(int fixed = -1);
    void OnSectionResized(int column, int newSize);

    QPointer<InOutEvalPageViewModel> _dataContext;
    QTableView *_grid;
    std::array<double, InOutEvalTableModel::ColumnCount> _weights{};
    bool _layingOut = false;
};
