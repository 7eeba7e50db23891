#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "accounts/AccountPageViewModel.h"

class Command;
class QMenu;
class QTreeView;

// What the accounts tab runs in the main window: the account commands of its context menu
// and double click, and where the selected account goes. Set by the shell.
struct AccountTabHost
{
    Command *EditAccountCommand = nullptr;
    Command *NewAccountCommand = nullptr;
    Command *DeleteAccountCommand = nullptr;
    Command *MoveAccountUpCommand = nullptr;
    Command *MoveAccountDownCommand = nullptr;
    std::function<bool()> IsAccountsInDefaultSortOrder;
    // -1 for no account or a type root.
    std::function<void(int)> SetSelectedAccountId;
};

// The accounts tab: the tree of the page's model with a context menu per row that runs the
// shell's account commands, a header menu that resets the sort, and the double click that
// opens an account. The view only binds: sorting, expansion and selection live in the page.
class AccountTab : public QWidget
{
    Q_OBJECT

public:
    explicit AccountTab(QWidget *parent = nullptr);

    AccountPageViewModel *DataContext() const { return _dataContext; }
    void SetDataContext(AccountPageViewModel *viewModel);
    void SetHost(AccountTabHost host) { _host = std::move(host); }

    QTreeView *Accounts() const { return _accounts; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BindModel();
    void ApplyExpansion();
    void OnSelectionChanged();
    void OnAccountDoubleClick(const QModelIndex &index);
    void ShowRowMenu(const QPoint &position);
    void ShowHeaderMenu(const QPoint &position);
    void ScrollSelectionIntoView();
    // Sizes the columns now when the tab is shown, else when it is shown next.
    void ResizeColumns();
    void ResizeColumnsNow();

    QPointer<AccountPageViewModel> _dataContext;
    AccountTabHost _host;
    QTreeView *_accounts;
    bool _applyingExpansion = false;
    bool _columnsStale = false;
};
