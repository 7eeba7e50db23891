#pragma once

#include <QPointer>
#include <QWidget>

#include "transactions/TransactionPageViewModel.h"

class QLabel;
class QTableView;

// The journal page: the grid over the page's model and selection, a line for a failed load, and
// the header menu that resets the sort. What a row opens is the window's business: the tab
// reports the selected id and edit requests through its signals.
class TransactionTab : public QWidget
{
    Q_OBJECT

public:
    explicit TransactionTab(QWidget *parent = nullptr);

    TransactionPageViewModel *DataContext() const { return _dataContext; }
    void SetDataContext(TransactionPageViewModel *viewModel);
    QTableView *Grid() const { return _grid; }

signals:
    // -1 when nothing is selected.
    void SelectedTransactionChanged(int id);
    void EditTransactionRequested(int id);

private:
    void Retranslate();
    void UpdateLoadError();

    QPointer<TransactionPageViewModel> _dataContext;
    QTableView *_grid;
    QLabel *_loadError;
};
