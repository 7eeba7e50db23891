// Hosting of the account dialog: new, edit, view, delete, move, and the nested account
// creation asked for by the transaction and template dialogs.
#include "accounts/AccountPageViewModel.h"
#include "accounts/IAccountCreationRequester.h"
#include "core/General.h"
#include "core/Res.h"
#include "database/SQLiteDatabaseInterface.h"
#include "shell/MainWindowViewModel.h"

// Hosts one account panel at a time in the account overlay: each dialog that edits or creates goes
// through ShowAccountPanel, which replaces the panel before it, and its completed or cancelled
// signal hides the overlay again. When the transaction or template dialog asks for an account, two
// fields remember which side and which dialog asked, and a successful completion hands the new id
// back to be selected there. The entry points that need the data file do nothing while no database
// interface exists.
std::vector<AccountTyp> MainWindowViewModel::GetAllowedTypesForSelector(bool isSource)
{
    // Asset is offered on both sides, so either end of a transfer between two assets can be
    // created; Income fits only a source and Expense only a target.
    if (isSource) return {AccountTyp::Asset, AccountTyp::Income};
    return {AccountTyp::Asset, AccountTyp::Expense};
}

// The old panel goes first, because DropAccountPanel clears the same field that is then filled.
// The overlay is shown last, when title, panel and signal handlers are in place. The view model
// must not be null: OpenEditAccountDialog sorts that case out before it calls.
void MainWindowViewModel::ShowAccountPanel(AccountPanelViewModel *viewModel, const QString &title)
{
    DropAccountPanel();
    SetOverlayTitle(OverlayId::Account, title);
    _accountPanelViewModel = viewModel;
    connect(viewModel, &AccountPanelViewModel::AccountOperationCompleted, this,
            &MainWindowViewModel::OnAccountOperationCompleted);
    connect(viewModel, &AccountPanelViewModel::Cancelled, this,
            &MainWindowViewModel::OnAccountPanelCancelled);
    Raise(QStringLiteral("AccountPanelViewModel"));
    SetOverlayVisible(OverlayId::Account, true);
}

void MainWindowViewModel::DropAccountPanel()
{
    if (!_accountPanelViewModel) return;
    // The old panel lives on until the event loop deletes it; cut off here, it can no longer close
    // the overlay of its successor.
    _accountPanelViewModel->disconnect(this);
    // It may be the sender of the signal running now.
    _accountPanelViewModel->deleteLater();
    _accountPanelViewModel = nullptr;
    Raise(QStringLiteral("AccountPanelViewModel"));
}

void MainWindowViewModel::OpenNewAccountDialog(int accountId)
{
    if (!_dbInterface) return;
    PrepareForModalFocus();
    ShowAccountPanel(AccountPanelViewModel::ShowNew(_dbInterface.get(), accountId, {}, this),
                     Res("NewAccount"));
}

// Serves for viewing too: under write protection the same panel is made with the flag set and only
// the title differs, the ViewAccount text followed by the ReadOnly text in brackets.
void MainWindowViewModel::OpenEditAccountDialog(int accountId)
{
    if (!_dbInterface) return;
    AccountPanelViewModel *dialog =
        AccountPanelViewModel::ShowEdit(_dbInterface.get(), accountId, _isWriteProtected, this);
    // Checked before focus or overlay are touched, so an unknown account leaves a panel already
    // shown as it is.
    if (!dialog) {
        ShowErrorMessage(Res("AccountNotFound"), Res("ErrorDialogTitle"));
        return;
    }
    PrepareForModalFocus();
    const QString title =
        _isWriteProtected ? Res("ViewAccount") + QStringLiteral(" [") + Res("ReadOnly") + QStringLiteral("]")
                          : Res("EditAccount");
    ShowAccountPanel(dialog, title);
}

void MainWindowViewModel::OpenDeleteAccountDialog(int accountId)
{
    if (!_dbInterface) return;
    AccountPanelViewModel::ShowDeleteAsync(_dbInterface.get(), accountId);
}

void MainWindowViewModel::MoveAccountUp(int accountId)
{
    MoveAccount(accountId, -1);
}

void MainWindowViewModel::MoveAccountDown(int accountId)
{
    MoveAccount(accountId, +1);
}

// A direction of -1 moves up, +1 down. Ids from AssetsAccountId to ExpensesAccountId, both
// included, are refused. The database decides first: the view swaps its rows only after the move
// succeeded there, so the two keep the same order.
void MainWindowViewModel::MoveAccount(int accountId, int direction)
{
    if (!_dbInterface || (accountId >= Defs::AssetsAccountId && accountId <= Defs::ExpensesAccountId)) return;
    if (!_dbInterface->MoveAccount(accountId, direction)) return;
    if (_accountViewModel) _accountViewModel->SwapAccountInView(accountId, direction);
    Raise({QStringLiteral("CanMoveSelectedAccountUp"), QStringLiteral("CanMoveSelectedAccountDown")});
}

void MainWindowViewModel::OnCreateAccountFromTransactionPanel(bool isSource)
{
    if (!_dbInterface) return;
    // Without a requester the parent falls back to 0.
    const int parent = _transactionRequester ? _transactionRequester->SelectedAccountId(isSource) : 0;
    ShowAccountPanel(AccountPanelViewModel::ShowNew(_dbInterface.get(), parent,
                                                    GetAllowedTypesForSelector(isSource), this),
                     Res("NewAccount"));
    // False is a value too: it says the target side asked, while an empty optional says that no
    // dialog did.
    _accountCreationForSource = isSource;
    _accountCreationFromTemplate = false;
}

void MainWindowViewModel::OnCreateAccountFromTemplatePanel(bool isSource)
{
    if (!_dbInterface) return;
    const int parent = _templateRequester ? _templateRequester->SelectedAccountId(isSource) : 0;
    ShowAccountPanel(AccountPanelViewModel::ShowNew(_dbInterface.get(), parent,
                                                    GetAllowedTypesForSelector(isSource), this),
                     Res("NewAccount"));
    _accountCreationForSource = isSource;
    _accountCreationFromTemplate = true;
}

void MainWindowViewModel::OnAccountOperationCompleted(bool success)
{
    SetOverlayVisible(OverlayId::Account, false);
    if (success && _accountPanelViewModel) {
        // Read before DropAccountPanel, which clears the pointer.
        const std::optional<int> id = _accountPanelViewModel->LastInsertedId();
        if (_accountCreationForSource && id && *id > 0) {
            const bool isSource = *_accountCreationForSource;
            // A template request updates both dialogs: for new id 42 on the target side, each
            // present requester gets (42, false). Without a template requester the transaction one
            // alone is served.
            if (_accountCreationFromTemplate && _templateRequester) {
                _templateRequester->RefreshAccountsAndSelect(*id, isSource);
                if (_transactionRequester) _transactionRequester->RefreshAccountsAndSelect(*id, isSource);
            } else if (_transactionRequester) {
                _transactionRequester->RefreshAccountsAndSelect(*id, isSource);
            }
        }
        DropAccountPanel();
    }
    // Cleared on success and failure alike, or a later edit could be taken for a nested creation.
    _accountCreationForSource.reset();
    _accountCreationFromTemplate = false;
}

// No requester is told, so their selections stay as they were.
void MainWindowViewModel::OnAccountPanelCancelled()
{
    SetOverlayVisible(OverlayId::Account, false);
    DropAccountPanel();
    _accountCreationForSource.reset();
    _accountCreationFromTemplate = false;
}
