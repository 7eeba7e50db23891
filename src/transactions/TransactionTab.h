#pragma once

#include <QPointer>
#include <QWidget>

#include "transactions/TransactionPageViewModel.h"

// The page of its tab in the main window. Its grid and tool logic come with its own feature;
// until then it is an empty page bound to its view model.
class TransactionTab : public QWidget
{
    Q_OBJECT

public:
    explicit TransactionTab(QWidget *parent = nullptr);

    TransactionPageViewModel *DataContext() const { return _dataContext; }
    void SetDataContext(TransactionPageViewModel *viewModel) { _dataContext = viewModel; }

private:
    QPointer<TransactionPageViewModel> _dataContext;
};
