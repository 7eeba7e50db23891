/*
 * Holds the state of the account form, decides after an edit whether it may be saved, and writes
 * it through the database interface. The field setters pass a change on to Edited, which forgets a
 * failed save and runs Validate; that sets the OK state with the help of ValidateBusinessRules,
 * which also chooses the message. OK checks the rules again, saves and reports success by signal.
 * ShowNew and ShowEdit build an account tree, shared with the parent selector, and fill the form
 * from it. ShowDeleteAsync needs no form: it refuses, asks or deletes through dialogs.
 */
#include "accounts/AccountPanelViewModel.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/AmountParser.h"
#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/OverlayDialogHelper.h"
#include "core/PlatformExceptions.h"
#include "core/UserFacingError.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/AccountHierarchy.h"

namespace {

bool IsBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// The zero opening balance as the current culture writes it (the box parses in that culture).
QString ZeroAmount()
{
    return Money().ToString();
}

// The node's own id is included, so one call covers an account and everything below it.
void CollectIds(const AccountViewModel &node, QSet<int> &ids)
{
    ids.insert(node.Id());
    for (const auto &child : node.Items())
        CollectIds(*child, ids);
}

// Reads the text in the default locale and returns nothing when it is not an amount.
std::optional<Money> ParseAmount(const QString &text)
{
    return AmountParser::TryParse(text, QLocale());
}

} // namespace

AccountPanelViewModel::AccountPanelViewModel(SQLiteDatabaseInterface *db, std::shared_ptr<AccountTree> tree,
                                             QObject *parent)
    : ViewModelBase(parent), _db(db), _tree(std::move(tree)), _startAmount(ZeroAmount())
{
    _accountSelectorVM = new AccountSelectorViewModel(_tree, this);
    // The parent is held by the selector, so its change is raised again under this model's name
    // and counts as an edit like that of any other field.
    connect(_accountSelectorVM, &ViewModelBase::propertyChanged, this, [this](const QString &name) {
        if (name != QLatin1String("SelectedParentAccount")) return;
        Raise(QStringLiteral("SelectedParentAccount"));
        Edited();
    });
    _accountSelectorVM->SetSelectedAccountType(_selectedAccountType);
    _okCommand = Command::Create(
        this, [this] { OK(); }, [this] { return _canExecuteOK; });
    // Makes the command ask _canExecuteOK again whenever that property is raised.
    _okCommand->ObserveProperties(this, {QStringLiteral("CanExecuteOK")});
    _cancelCommand = Command::Create(this, [this] { Cancel(); });
    Validate();
}

void AccountPanelViewModel::SetAccountName(const QString &value)
{
    // Set tells whether the value changed, so writing the same text again neither validates nor
    // lifts the block after a failed save.
    if (Set(_accountName, value, QStringLiteral("AccountName"))) Edited();
}

void AccountPanelViewModel::SetAccountDescription(const QString &value)
{
    if (Set(_accountDescription, value, QStringLiteral("AccountDescription"))) Edited();
}

void AccountPanelViewModel::SetSelectedAccountType(AccountTyp value)
{
    if (!Set(_selectedAccountType, value, QStringLiteral("SelectedAccountType"))) return;
    // An amount of 100 typed for an asset becomes zero on switching to expense and does not return
    // on switching back. Set is used directly, so that validation runs once at the end and not
    // halfway through.
    if (value != AccountTyp::Asset) Set(_startAmount, ZeroAmount(), QStringLiteral("StartAmount"));
    Raise(QStringLiteral("IsStartBalanceEditable"));
    // The selector learns the type before Edited runs, because the rules compare the parent's type
    // with it.
    _accountSelectorVM->SetSelectedAccountType(value);
    Edited();
}

void AccountPanelViewModel::SetStartAmount(const QString &value)
{
    if (Set(_startAmount, value, QStringLiteral("StartAmount"))) Edited();
}

void AccountPanelViewModel::SetIsBookable(bool value)
{
    if (!Set(_isBookable, value, QStringLiteral("IsBookable"))) return;
    Raise(QStringLiteral("IsStartBalanceEditable"));
    Edited();
}

void AccountPanelViewModel::SetIsEditMode(bool value)
{
    if (Set(_isEditMode, value, QStringLiteral("IsEditMode"))) Edited();
}

void AccountPanelViewModel::SetIsReadOnly(bool value)
{
    if (!Set(_isReadOnly, value, QStringLiteral("IsReadOnly"))) return;
    Raise({QStringLiteral("IsEditable"), QStringLiteral("IsStartBalanceEditable")});
    if (value) {
        SetCanExecuteOK(false);
        // Validate leaves at once for a read-only form and does not touch the message, so an
        // earlier one is cleared here.
        SetValidationMessage(QStringLiteral(""));
    }
    Validate();
}

// Compares the form with the values noted by InitializeForEdit. The amount counts as changed only
// if both the text and the parsed value differ: where the comma groups digits, 1,000.00 and
// 1000.00 are the same amount.
bool AccountPanelViewModel::HasChanges() const
{
    if (!_isEditMode) return true;
    const AccountViewModel *parent = SelectedParentAccount();
    // The amount as Money: the box shows it grouped when idle and plain while focused.
    const bool amountChanged =
        _startAmount != _loaded.StartAmount && ParseAmount(_startAmount) != ParseAmount(_loaded.StartAmount);
    // No selected parent counts as id 0, which is also what a top-level account has as its
    // ParentId.
    return _accountName != _loaded.Name || _accountDescription != _loaded.Description ||
           _selectedAccountType != _loaded.Type || amountChanged || _isBookable != _loaded.Bookable ||
           (parent ? parent->Id() : 0) != _loaded.ParentId;
}

void AccountPanelViewModel::SetAllowedAccountTypes(const std::vector<AccountTyp> &types)
{
    _allowedTypes = types;
    Raise({QStringLiteral("IsAssetTypeAllowed"), QStringLiteral("IsIncomeTypeAllowed"),
           QStringLiteral("IsExpenseTypeAllowed")});
}

bool AccountPanelViewModel::IsTypeAllowed(AccountTyp type) const
{
    // A list that was never set allows all types, whereas an empty list that was set allows none.
    // That is why ShowNew does not pass an empty one on.
    return !_allowedTypes ||
           std::find(_allowedTypes->begin(), _allowedTypes->end(), type) != _allowedTypes->end();
}

void AccountPanelViewModel::InitializeForNew(const AccountViewModel *parent)
{
    SetIsEditMode(false);
    SetAccountName(QStringLiteral(""));
    SetAccountDescription(QStringLiteral(""));
    SetStartAmount(ZeroAmount());
    SetIsBookable(true);
    if (parent) {
        SetDefaultParentAccount(parent);
    } else {
        SetSelectedAccountType(AccountTyp::Asset);
        // The setter above returns early if the type is Asset already, so the selector is told
        // directly.
        _accountSelectorVM->SetSelectedAccountType(AccountTyp::Asset);
    }
    Validate();
}

void AccountPanelViewModel::SetDefaultParentAccount(const AccountViewModel *parent)
{
    if (!parent) return;
    // The type goes first, because the rules accept only a parent of the same type as the account.
    SetSelectedAccountType(parent->Type());
    _accountSelectorVM->SetSelectedParentAccount(parent);
    Raise(QStringLiteral("SelectedParentAccount"));
}

// The setters validate as they go, while _loaded is not filled yet; those results are provisional,
// and the last Validate settles the OK state.
void AccountPanelViewModel::InitializeForEdit(const AccountViewModel &account)
{
    SetIsEditMode(true);
    // Set early because the bookable rule asks the database about this id.
    _editedId = account.Id();
    // An account cannot become a child of itself or of its own subtree.
    QSet<int> ownSubtree;
    CollectIds(account, ownSubtree);
    _accountSelectorVM->SetExcludedAccountIds(ownSubtree);
    SetAccountName(account.Name().isNull() ? QStringLiteral("") : account.Name());
    SetAccountDescription(account.DisplayDescription());
    SetSelectedAccountType(account.Type());
    SetStartAmount(account.Type() == AccountTyp::Asset ? account.StartBalance().ToString() : ZeroAmount());
    SetIsBookable(account.IsBookable());
    // Repeated for the selector because the setter does nothing when the account's type equals the
    // one already held.
    _accountSelectorVM->SetSelectedAccountType(_selectedAccountType);
    // A top-level account has no parent to look up. Otherwise the parent is searched among the
    // selector's accounts, so that the selection refers to a node the selector knows.
    if (account.ParentId() != 0)
        if (const AccountViewModel *parent = FindParentAccountById(account.ParentId())) {
            _accountSelectorVM->SetSelectedParentAccount(parent);
            Raise(QStringLiteral("SelectedParentAccount"));
        }
    // Taken from the fields after the setters have run, so the baseline holds the very texts the
    // form shows and an untouched form has no changes.
    _loaded = {_accountName,         _accountDescription, _startAmount,
               _selectedAccountType, _isBookable,         account.ParentId()};
    Validate();
}

AccountViewModel *AccountPanelViewModel::FindParentAccountById(int id) const
{
    return FindAccountById(*_accountSelectorVM->ParentAccounts(), id);
}

void AccountPanelViewModel::Edited()
{
    // After a failed save OK stays off until something is edited; this is where the block ends.
    _saveFailed = false;
    Validate();
}

void AccountPanelViewModel::Validate()
{
    // Leaving before the rules run keeps the reason of a failed save on show, since
    // ValidateBusinessRules begins by clearing the message.
    if (_isReadOnly || _saveFailed) {
        SetCanExecuteOK(false);
        return;
    }
    // An edit that matches the loaded values has nothing to write, so OK is off although the input
    // may be valid.
    if (_isEditMode && !HasChanges()) {
        SetCanExecuteOK(false);
        return;
    }
    // Run as a statement of its own, so the message is set whatever the conditions below give.
    const bool rules = ValidateBusinessRules();
    SetCanExecuteOK(rules && !IsBlank(_accountName) && _selectedAccountType != AccountTyp::Invalid &&
                    (_selectedAccountType != AccountTyp::Asset || IsValidCurrencyAmount(_startAmount)) &&
                    SelectedParentAccount() != nullptr);
}

// The first broken rule supplies the message: with a blank name and no parent, only the missing
// name is reported. The order also matters for the code, since the last rule dereferences the
// parsed amount, which is possible only because an unreadable one was turned away before.
bool AccountPanelViewModel::ValidateBusinessRules()
{
    SetValidationMessage(QStringLiteral(""));
    auto fail = [this](const char *key) {
        SetValidationMessage(General::GetResource(QString::fromLatin1(key)));
        return false;
    };
    if (IsBlank(_accountName)) return fail("AccountNameRequired");
    if (_accountName.contains(QLatin1Char('.'))) return fail("AccountNameNoDots");
    const AccountViewModel *parent = SelectedParentAccount();
    if (!parent) return fail("ParentAccountRequired");
    if (parent->Type() != _selectedAccountType) return fail("AccountTypeMustMatchParent");
    // Only an asset account has an opening balance; the others send 0 whatever the box says.
    if (_selectedAccountType == AccountTyp::Asset && !IsValidCurrencyAmount(_startAmount))
        return fail("InvalidStartAmount");
    // The database is asked only when an account loaded as bookable has been unticked, which
    // spares a query on other edits.
    if (_isEditMode && _loaded.Bookable && !_isBookable && _db && _db->HasTransactionsForAccount(_editedId))
        return fail("ValidationAccountCannotUncheckBookableHasTransactions");
    // The file keeps an opening balance only for bookable accounts: refuse rather than drop it.
    if (_selectedAccountType == AccountTyp::Asset && !_isBookable && !ParseAmount(_startAmount)->IsZero())
        return fail("ValidationAccountCannotUncheckBookableHasStartBalance");
    return true;
}

bool AccountPanelViewModel::IsValidCurrencyAmount(const QString &text)
{
    if (IsBlank(text)) return false;
    const std::optional<Money> amount = ParseAmount(text);
    // Zero is accepted and a negative amount is not: 0 passes, while -5 and abc fail.
    return amount && !amount->IsNegative();
}

void AccountPanelViewModel::OK()
{
    // Checked again at the moment of saving; this also guarantees the parent that is dereferenced
    // below.
    if (!ValidateBusinessRules()) return;
    try {
        // Stays 0 for income and expense accounts, whatever the text in the box.
        double amount = 0;
        if (_selectedAccountType == AccountTyp::Asset)
            amount = ParseAmount(_startAmount).value_or(Money()).ToDouble();
        const int parentId = SelectedParentAccount()->Id();
        if (_isEditMode) {
            _db->UpdateAccount(_editedId, _accountName, _accountDescription, _selectedAccountType, parentId,
                               _isBookable, amount);
        } else {
            // Only a new account sets this id; after an edit it keeps its former value.
            _lastInsertedId = _db->CreateAccount(_accountName, _accountDescription, _selectedAccountType,
                                                 parentId, _isBookable, amount);
        }
    } catch (const LocalizedException &e) {
        // The form keeps its input and shows the reason, and no completion is signalled. The mark
        // stops Validate from switching OK back on before the next edit.
        _saveFailed = true;
        SetValidationMessage(UserFacingError::ReasonOf(e));
        SetCanExecuteOK(false);
        return;
    } catch (const std::exception &e) {
        _saveFailed = true;
        SetValidationMessage(ExceptionMessage(e));
        SetCanExecuteOK(false);
        return;
    }
    // Reached only when the database call has returned without an exception.
    emit AccountOperationCompleted(true);
}

void AccountPanelViewModel::Cancel()
{
    emit Cancelled();
}

void AccountPanelViewModel::SetCanExecuteOK(bool value)
{
    Set(_canExecuteOK, value, QStringLiteral("CanExecuteOK"));
    // The info sign depends on the OK state and on the message, so both setters raise it.
    Raise(QStringLiteral("ShowValidationInfo"));
}

void AccountPanelViewModel::SetValidationMessage(const QString &value)
{
    Set(_validationMessage, value, QStringLiteral("ValidationMessage"));
    Raise(QStringLiteral("ShowValidationInfo"));
}

AccountPanelViewModel *AccountPanelViewModel::ShowNew(SQLiteDatabaseInterface *db, int parentAccountId,
                                                      const std::vector<AccountTyp> &allowedTypes,
                                                      QObject *parent)
{
    // Held by a shared pointer because the form and its selector go on using the nodes after this
    // function has returned.
    auto tree = std::make_shared<AccountTree>(AccountHierarchy::Build(db->GetAllAccounts()));
    auto *vm = new AccountPanelViewModel(db, tree, parent);
    if (!allowedTypes.empty()) vm->SetAllowedAccountTypes(allowedTypes);
    // Id 0 means that no parent is preset, and an id not found in the tree has the same effect:
    // the form then starts as an asset account.
    const AccountViewModel *parentNode =
        parentAccountId != 0 ? FindAccountById(*tree, parentAccountId) : nullptr;
    vm->InitializeForNew(parentNode);
    return vm;
}

// Returns null when the account no longer exists, so the caller has to test the result before
// showing a form.
AccountPanelViewModel *AccountPanelViewModel::ShowEdit(SQLiteDatabaseInterface *db, int accountId,
                                                       bool isReadOnly, QObject *parent)
{
    auto tree = std::make_shared<AccountTree>(AccountHierarchy::Build(db->GetAllAccounts()));
    // A form for an account that is gone would save a new one: there is nothing to edit.
    const AccountViewModel *node = FindAccountById(*tree, accountId);
    if (!node) return nullptr;
    auto *vm = new AccountPanelViewModel(db, tree, parent);
    // The form is filled first and locked afterwards, so the lock clears any message that filling
    // it produced.
    vm->InitializeForEdit(*node);
    vm->SetIsReadOnly(isReadOnly);
    return vm;
}

// Checks from the cheapest reason to the costliest: missing account, type root, children, then use
// elsewhere in the file. Only an account that passes them all leads to the question. The done
// callback may be empty.
void AccountPanelViewModel::ShowDeleteAsync(SQLiteDatabaseInterface *db, int accountId,
                                            std::function<void()> done)
{
    auto finish = [done] {
        if (done) done();
    };
    // A refusal is a rule of the program, not an error: said as a warning under the delete's title.
    auto refuse = [&](const QString &reason) {
        if (OverlayDialogHelper::GetMainWindowViewModel())
            OverlayDialogHelper::ShowWarningMessage(
                reason, General::GetResource(QStringLiteral("DeleteAccountConfirmTitle")));
        finish();
    };
    auto fail = [finish](std::exception_ptr error) {
        try {
            // Thrown again only to tell the exceptions apart by type.
            std::rethrow_exception(error);
        } catch (const LocalizedException &) {
            // The dialog is given finish to call, hence the return; falling through would run the
            // callback a second time.
            LocalizedException::ShowError(error, nullptr, QStringLiteral("ErrorDialogTitle"), finish);
            return;
        } catch (const std::exception &e) {
            if (OverlayDialogHelper::GetMainWindowViewModel())
                OverlayDialogHelper::ShowErrorMessage(
                    General::GetResource(QStringLiteral("DeleteAccountError")) + QLatin1Char('\n') +
                    General::GetResource(QStringLiteral("DeleteAccountErrorDetails")) + QLatin1Char('\n') +
                    ExceptionMessage(e));
        }
        finish();
    };
    try {
        // Read afresh from the file, so the checks do not depend on what a page happens to show.
        const AccountTree tree = AccountHierarchy::Build(db->GetAllAccounts());
        const AccountViewModel *node = FindAccountById(tree, accountId);
        if (!node) return refuse(General::GetResource(QStringLiteral("AccountNotFound")));
        if (node->IsRootAccount())
            return refuse(General::GetResource(QStringLiteral("Error_CannotDeleteRootAccount")));
        if (!node->IsLeafNode())
            return refuse(General::GetResource(QStringLiteral("AccountsWithChildrenCannotBeDeleted")));
        // Said before asking: the deletion would only be refused after a yes.
        const char *inUse = nullptr;
        switch (db->GetAccountUse(accountId)) {
        case SQLiteDatabaseInterface::AccountUse::Transactions:
            inUse = "AccountWithTransactionsCannotBeDeleted";
            break;
        case SQLiteDatabaseInterface::AccountUse::Templates:
            inUse = "AccountInTemplatesCannotBeDeleted";
            break;
        case SQLiteDatabaseInterface::AccountUse::ImportProfiles:
            inUse = "AccountInImportProfilesCannotBeDeleted";
            break;
        // Leaves inUse null, and the question follows.
        case SQLiteDatabaseInterface::AccountUse::None:
            break;
        }
        if (inUse)
            return refuse(
                CompositeFormatter::Format(General::GetResource(QString::fromLatin1(inUse)), {node->Name()}));
        const QString message = CompositeFormatter::Format(
            General::GetResource(QStringLiteral("DeleteAccountConfirmMessage")), {node->Name()});
        // The answer's closure holds the account id and not the node, because the tree is local to
        // this call. The database interface must stay alive while the dialog is open.
        OverlayDialogHelper::ShowConfirmationDialog(
            General::GetResource(QStringLiteral("DeleteAccountConfirmTitle")), message,
            [db, accountId, finish, fail](bool yes) {
                if (!yes) return finish();
                // Needs its own handler: the one around this function no longer applies when the
                // answer arrives later.
                try {
                    db->DeleteAccount(accountId);
                } catch (...) {
                    return fail(std::current_exception());
                }
                finish();
            });
    } catch (...) {
        fail(std::current_exception());
    }
}
