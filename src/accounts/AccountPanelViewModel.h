#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "accounts/AccountSelectorViewModel.h"
#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"

class SQLiteDatabaseInterface;

// The account dialog: creates an account, edits one or shows it read-only. Every rule of the
// OK button lives in OKCommand's can-execute (CanExecuteOK), so Enter cannot save what the
// button refuses. A failed save keeps the dialog open with its entries and shows the error
// (OK stays disabled until the next edit). UI thread only.
class AccountPanelViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    AccountPanelViewModel(SQLiteDatabaseInterface *db, std::shared_ptr<AccountTree> tree,
                          QObject *parent = nullptr);

    const QString &AccountName() const { return _accountName; }
    void SetAccountName(const QString &value);
    const QString &AccountDescription() const { return _accountDescription; }
    void SetAccountDescription(const QString &value);
    AccountTyp SelectedAccountType() const { return _selectedAccountType; }
    void SetSelectedAccountType(AccountTyp value);
    const QString &StartAmount() const { return _startAmount; }
    void SetStartAmount(const QString &value);
    bool IsBookable() const { return _isBookable; }
    void SetIsBookable(bool value);
    bool IsEditMode() const { return _isEditMode; }
    void SetIsEditMode(bool value);
    bool IsReadOnly() const { return _isReadOnly; }
    void SetIsReadOnly(bool value);
    bool IsEditable() const { return !_isReadOnly; }
    // Only a bookable asset account holds an opening balance.
    bool IsStartBalanceEditable() const
    {
        return _selectedAccountType == AccountTyp::Asset && _isBookable && !_isReadOnly;
    }
    bool IsAssetTypeAllowed() const { return IsTypeAllowed(AccountTyp::Asset); }
    bool IsIncomeTypeAllowed() const { return IsTypeAllowed(AccountTyp::Income); }
    bool IsExpenseTypeAllowed() const { return IsTypeAllowed(AccountTyp::Expense); }
    bool CanExecuteOK() const { return _canExecuteOK; }
    const QString &ValidationMessage() const { return _validationMessage; }
    bool ShowValidationInfo() const { return !_canExecuteOK && !_validationMessage.isEmpty(); }
    bool HasChanges() const;
    AccountSelectorViewModel *AccountSelectorVM() const { return _accountSelectorVM; }
    AccountViewModel *SelectedParentAccount() const { return _accountSelectorVM->SelectedParentAccount(); }
    std::optional<int> LastInsertedId() const { return _lastInsertedId; }
    Command *OKCommand() const { return _okCommand; }
    Command *CancelCommand() const { return _cancelCommand; }

    void SetAllowedAccountTypes(const std::vector<AccountTyp> &types);
    void InitializeForNew(const AccountViewModel *parent);
    void SetDefaultParentAccount(const AccountViewModel *parent);
    void InitializeForEdit(const AccountViewModel &account);
    AccountViewModel *FindParentAccountById(int id) const;

    void Validate();
    bool ValidateBusinessRules();
    // Opening balance text in the current culture, zero or more.
    static bool IsValidCurrencyAmount(const QString &text);
    void OK();
    void Cancel();

    // The three entry points of the dialog: a fresh tree from the file for each.
    static AccountPanelViewModel *ShowNew(SQLiteDatabaseInterface *db, int parentAccountId,
                                          const std::vector<AccountTyp> &allowedTypes,
                                          QObject *parent = nullptr);
    // Null when the file has no account with that id.
    static AccountPanelViewModel *ShowEdit(SQLiteDatabaseInterface *db, int accountId, bool isReadOnly,
                                           QObject *parent = nullptr);

    // Checks, asks and deletes, reporting everything itself through the message panel; `done`
    // runs when the flow is over. Never throws.
    static void ShowDeleteAsync(SQLiteDatabaseInterface *db, int accountId, std::function<void()> done = {});

signals:
    void AccountOperationCompleted(bool success);
    void Cancelled();

private:
    bool IsTypeAllowed(AccountTyp type) const;
    void SetCanExecuteOK(bool value);
    void SetValidationMessage(const QString &value);
    // Re-evaluates after an edit; a pending save error ends with it.
    void Edited();

    SQLiteDatabaseInterface *_db;
    std::shared_ptr<AccountTree> _tree;
    QString _accountName = QStringLiteral("");
    QString _accountDescription = QStringLiteral("");
    AccountTyp _selectedAccountType = AccountTyp::Asset;
    QString _startAmount;
    bool _isBookable = false;
    bool _isEditMode = false;
    bool _isReadOnly = false;
    bool _canExecuteOK = false;
    bool _saveFailed = false;
    QString _validationMessage = QStringLiteral("");
    std::optional<int> _lastInsertedId;
    int _editedId = 0;
    std::optional<std::vector<AccountTyp>> _allowedTypes;
    struct Loaded
    {
        QString Name, Description, StartAmount;
        AccountTyp Type = AccountTyp::Invalid;
        bool Bookable = false;
        int ParentId = 0;
    } _loaded;
    AccountSelectorViewModel *_accountSelectorVM;
    Command *_okCommand;
    Command *_cancelCommand;
};
