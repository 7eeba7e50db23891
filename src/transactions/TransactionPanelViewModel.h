#pragma once

#include <QDate>

#include <memory>
#include <optional>

#include "accounts/AccountSelectorViewModel.h"
#include "core/Money.h"
#include "mvvm/Command.h"
#include "mvvm/Subscriptions.h"
#include "mvvm/ViewModelBase.h"

class SQLiteDatabaseInterface;

// The transaction dialog's model: a new entry, an edit of one stored transaction, or a
// read-only view of it. Validates on every relevant change; OK and Apply validate again and save
// through the data-access object, which publishes the change. A failed load or save is shown in
// the validation area and leaves the dialog open with its values. UI thread only.
class TransactionPanelViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    TransactionPanelViewModel(SQLiteDatabaseInterface *db, bool isEditMode, int journalEntryId,
                              QObject *parent = nullptr);

    AccountSelectorViewModel *SourceAccountSelectorVM() const { return _source; }
    AccountSelectorViewModel *TargetAccountSelectorVM() const { return _target; }

    bool IsEditMode() const { return _isEditMode; }
    bool IsReadOnly() const { return _isReadOnly; }
    void SetIsReadOnly(bool value);
    bool IsEditable() const { return !_isReadOnly; }
    QDate Date() const { return _date; }
    void SetDate(const QDate &value);
    QString Text() const { return _text; }
    void SetText(const QString &value);
    Money Amount() const { return _amount; }
    void SetAmount(Money value);
    QString AmountText() const;
    void SetAmountText(const QString &text);
    QString VoucherId() const { return _voucherId; }
    void SetVoucherId(const QString &value);
    bool IsValidationVisible() const { return _isValidationVisible; }
    QString ValidationMessage() const { return _validationMessage; }
    bool ShowValidationInfo() const;
    bool CanExecuteOK() const { return _canExecuteOK; }
    bool HasChanges() const;
    bool IsTemplateSelectionVisible() const { return !_isEditMode; }
    bool ShowApplyButton() const { return !_isEditMode; }

    Command *OKCommand() const { return _okCommand; }
    Command *ApplyCommand() const { return _applyCommand; }
    Command *CancelCommand() const { return _cancelCommand; }
    Command *DecrementDateCommand() const { return _decrementDateCommand; }
    Command *IncrementDateCommand() const { return _incrementDateCommand; }

    // The date the last OK-created transaction had; new dialogs start with it.
    static std::optional<QDate> LastCreatedDate() { return _lastCreatedDate; }
    static void ResetLastCreatedDate() { _lastCreatedDate.reset(); }

    void RefreshAccountsAndSelect(int newAccountId, bool isSource);
    void Dispose() { _subscriptions.Dispose(); }

signals:
    void TransactionOperationCompleted(bool success);
    void TransactionApplied(int newTransactionId);
    void Cancelled();

private:
    void LoadTransaction();
    void Validate();
    // Rules 1 to 7 and the amount's precision: the failing rule's key, or null.
    QString FirstFailure() const;
    bool ValidateInput();
    void HandleOK();
    void HandleApply();
    void SaveTransaction();
    void ResetForNewEntry();
    void SetValidation(const QString &message, bool visible);
    void SetCanExecuteOK(bool value);
    int SelectedId(const AccountSelectorViewModel *selector) const;

    SQLiteDatabaseInterface *_db;
    bool _isEditMode;
    int _journalEntryId;
    bool _isReadOnly = false;
    QDate _date;
    QString _text;
    Money _amount;
    bool _amountTooPrecise = false;
    QString _voucherId;
    bool _isValidationVisible = false;
    QString _validationMessage;
    bool _canExecuteOK = false;
    bool _isSaving = false;
    QDate _originalDate;
    QString _originalText;
    Money _originalAmount;
    QString _originalVoucherId;
    int _originalSourceAccountId = -1;
    int _originalTargetAccountId = -1;
    std::shared_ptr<AccountTree> _tree;
    AccountSelectorViewModel *_source = nullptr;
    AccountSelectorViewModel *_target = nullptr;
    Command *_okCommand = nullptr;
    Command *_applyCommand = nullptr;
    Command *_cancelCommand = nullptr;
    Command *_decrementDateCommand = nullptr;
    Command *_incrementDateCommand = nullptr;
    Subscriptions _subscriptions;

    static std::optional<QDate> _lastCreatedDate;
};
