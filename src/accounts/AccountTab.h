#pragma once

#include <QPointer>
#include <QWidget>

#include "accounts/AccountPageViewModel.h"

// The page of its tab in the main window. Its grid and tool logic come with its own feature;
// until then it is an empty page bound to its view model.
class AccountTab : public QWidget
{
    Q_OBJECT

public:
    explicit AccountTab(QWidget *parent = nullptr);

    AccountPageViewModel *DataContext() const { return _dataContext; }
    void SetDataContext(AccountPageViewModel *viewModel) { _dataContext = viewModel; }

private:
    QPointer<AccountPageViewModel> _dataContext;
};
