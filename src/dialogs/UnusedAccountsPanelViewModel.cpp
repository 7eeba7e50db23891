/*
 * Turns a list of unused accounts into editable rows and carries the user's choices back. Create
 * copies the accounts into row view models, the commands change the rows or end the dialog through
 * Completed, and UpdateUnusedAccounts writes the flags into the caller's list. Until that last
 * call the caller's list is untouched.
 */
#include "dialogs/UnusedAccountsPanelViewModel.h"

#include "core/General.h"
#include "dialogs/UnusedAccountViewModel.h"

UnusedAccountsPanelViewModel::UnusedAccountsPanelViewModel(QObject *parent) : ViewModelBase(parent)
{
    _continueCommand = Command::Create(
        this, [this] { OnContinue(); }, [this] { return _canContinue; });
    _cancelCommand = Command::Create(this, [this] { OnCancel(); });
    _selectAllCommand = Command::Create(this, [this] { SelectAll(); });
    _unselectAllCommand = Command::Create(this, [this] { UnselectAll(); });
}

// The rows become children of the new view model and are deleted with it. They are appended in
// list order, on which UpdateUnusedAccounts relies.
UnusedAccountsPanelViewModel *UnusedAccountsPanelViewModel::Create(const QList<UnusedAccount> &unusedAccounts,
                                                                   QObject *parent)
{
    auto *vm = new UnusedAccountsPanelViewModel(parent);
    vm->_messageLine1 = General::GetResource(QStringLiteral("CloseAndCarryForward_UnusedAccountsLine1"));
    vm->_messageLine2 = General::GetResource(QStringLiteral("CloseAndCarryForward_UnusedAccountsLine2"));
    for (const UnusedAccount &account : unusedAccounts) {
        auto *row = new UnusedAccountViewModel(vm);
        row->AccountID = account.AccountID;
        row->AccountName = account.AccountName;
        row->AccountPath = account.AccountPath;
        row->AccountType = account.AccountType;
        row->SetExcludeFromNew(account.ExcludeFromNew);
        vm->_unusedAccounts.append(row);
    }
    return vm;
}

// Uses each row's setter, so every changed row announces it and its check box follows.
void UnusedAccountsPanelViewModel::SelectAll()
{
    for (UnusedAccountViewModel *row : _unusedAccounts)
        row->SetExcludeFromNew(true);
}

void UnusedAccountsPanelViewModel::UnselectAll()
{
    for (UnusedAccountViewModel *row : _unusedAccounts)
        row->SetExcludeFromNew(false);
}

void UnusedAccountsPanelViewModel::OnContinue()
{
    // Set before the signal, so that a receiver already finds the result in place.
    _dialogResult = true;
    emit Completed(true);
}

void UnusedAccountsPanelViewModel::OnCancel()
{
    _dialogResult = false;
    emit Completed(false);
}

// Matches by position, not by AccountID, so pass the list given to Create in unchanged order. With
// differing lengths only the common part is updated: three rows and two entries change entries 0
// and 1. The dialog result is not consulted; the caller decides whether to apply the choices.
void UnusedAccountsPanelViewModel::UpdateUnusedAccounts(QList<UnusedAccount> &unusedAccounts) const
{
    for (qsizetype i = 0; i < _unusedAccounts.size() && i < unusedAccounts.size(); ++i)
        unusedAccounts[i].ExcludeFromNew = _unusedAccounts[i]->ExcludeFromNew();
}
