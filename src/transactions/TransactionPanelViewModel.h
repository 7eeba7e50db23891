#pragma once

#include <QDate>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "accounts/AccountSelectorViewModel.h"
#include "accounts/IAccountCreationRequester.h"
#include "core/Money.h"
#include "database/ImportRule.h"
#include "mvvm/Command.h"
#include "mvvm/Subscriptions.h"
#include "mvvm/ViewModelBase.h"
#include "services/SavedTemplateData.h"
#include "services/TemplateViewModel.h"

class SQLiteDatabaseInterface;

using TemplateEntry = std::shared_ptr<TemplateViewModel>;

// The transaction dialog's model: a new entry, an edit of one stored transaction, a read-only
// view of it, or one proposed line of a statement import. Validates on every relevant change;
// OK and Apply validate again and save through the data-access object, which publishes the
// change. A failed load or save is shown in the validation area and leaves the dialog open with
// its values. A new entry can be pre-filled from a template, and the entry can be saved as a
// template (through the main window's template dialog). UI thread only.
//
// Import mode, as the import host drives it for one line: construct in new mode, PreFillForImport,
// set the lock flags and the import texts, SetIsImportMode(true), FilterTemplatesForImport, set
// ImportAutoMatchedRule and preselect its template, set the button captions and the two
// callbacks, then listen for the three ends: TransactionOperationCompleted (line saved),
// Cancelled (skipped) and ImportCancelled (stop the import). One model per line.
class TransactionPanelViewModel : public ViewModelBase, public IAccountCreationRequester
{
    Q_OBJECT

public:
    // The most characters a transaction's text holds.
    static constexpr int TextMaxLength = 200;
    // The most of a statement line's text the dialogs show: a text of megabytes would take a
    // text box minutes to lay out.
    static constexpr int StatementTextShownLength = 2000;

    // Creates or updates the rule of the import profile and returns its id.
    using CreateImportRuleFn =
        std::function<int(int existingRuleId, int templateId, const QString &pattern1,
                          const QString &pattern2, const QString &pattern3, std::optional<double> matchAmount,
                          std::optional<double> amountTolerancePercent)>;
    // Asked before a line is saved; the line is saved only when `proceed` receives true. The
    // answer may come later (after a question to the user); it must come on the UI thread.
    using PreImportSaveFn = std::function<void(std::function<void(bool proceed)> proceed)>;

    TransactionPanelViewModel(SQLiteDatabaseInterface *db, bool isEditMode, int journalEntryId,
                              QObject *parent = nullptr);
    ~TransactionPanelViewModel() override;

    // The model of an existing transaction, editable or read-only.
    static TransactionPanelViewModel *ShowEdit(SQLiteDatabaseInterface *dbInterface, int journalEntryId,
                                               bool isReadOnly, QObject *parent = nullptr);
    // Asks, then deletes; errors go to the error display. A second request while one is being
    // asked is dropped, and the answer counts once. `done` runs when the flow has ended.
    static void ShowDeleteAsync(SQLiteDatabaseInterface *dbInterface, int journalEntryId,
                                std::function<void()> done = {});

    AccountSelectorViewModel *SourceAccountSelectorVM() const { return _source; }
    AccountSelectorViewModel *TargetAccountSelectorVM() const { return _target; }

    bool IsEditMode() const { return _isEditMode; }
    bool IsReadOnly() const { return _isReadOnly; }
    void SetIsReadOnly(bool value);
    bool IsEditable() const { return !_isReadOnly; }
    QDate Date() const { return _date; }
    void SetDate(const QDate &value);
    // False while the date box holds text that is no date: OK waits until it is fixed.
    void SetDateTextValid(bool valid);
    // The year every date must lie in when the file is bound to one.
    std::optional<int> BoundYear() const { return _boundYear; }
    // Why the date blocks OK (no date in the box, or a date outside the file's year); empty
    // when it does not.
    QString DateError() const;
    QString Text() const { return _text; }
    void SetText(const QString &value);
    Money Amount() const { return _amount; }
    void SetAmount(Money value);
    QString AmountText() const;
    void SetAmountText(const QString &text);
    QString VoucherId() const { return _voucherId; }
    void SetVoucherId(const QString &value);
    bool IsValidationVisible() const { return _isValidationVisible; }
    // The field the first failing rule speaks of (the one OK waits for), None when no rule fails.
    enum class Field { None, Date, SourceAccount, TargetAccount, Text, Amount };
    Field BlockingField() const;
    QString ValidationMessage() const { return _validationMessage; }
    bool ShowValidationInfo() const;
    bool CanExecuteOK() const { return _canExecuteOK; }
    bool CanExecuteOkSlot() const { return _isImportMode || _canExecuteOK; }
    bool HasChanges() const;
    bool IsTemplateSelectionVisible() const { return !_isEditMode; }
    bool ShowApplyButton() const { return !_isEditMode; }
    bool IsVoucherSectionExpanded() const { return _isVoucherSectionExpanded; }

    Command *OKCommand() const { return _okCommand; }
    Command *ApplyCommand() const { return _applyCommand; }
    Command *CancelCommand() const { return _cancelCommand; }
    Command *SkipCommand() const { return _skipCommand; }
    Command *ToggleVoucherSectionCommand() const { return _toggleVoucherSectionCommand; }
    Command *UpdateTemplateCommand() const { return _updateTemplateCommand; }
    Command *CreateSourceAccountCommand() const { return _createSourceAccountCommand; }
    Command *CreateTargetAccountCommand() const { return _createTargetAccountCommand; }
    Command *CopyRawTextToTextCommand() const { return _copyRawTextToTextCommand; }
    Command *DecrementDateCommand() const { return _decrementDateCommand; }
    Command *IncrementDateCommand() const { return _incrementDateCommand; }
    // What the action bar's OK and Apply buttons (and Enter) run.
    Command *OkSlotCommand() const { return _isImportMode ? _skipCommand : _okCommand; }
    Command *ApplySlotCommand() const { return _applyCommand; }

    // --- Templates ---
    const std::vector<TemplateEntry> &Templates() const { return _templates; }
    TemplateEntry SelectedTemplate() const { return _selectedTemplate; }
    // A real template (not none, not the placeholder) is applied at once.
    void SetSelectedTemplate(const TemplateEntry &value);
    void LoadTemplates();
    void ClearTemplates();
    void ApplyTemplateDataToTransaction(const SavedTemplateData &data);
    void CreateImportRuleFromTemplate(const SavedTemplateData &data);
    // What the template dialog's OK hands back: reload, select and apply the saved template.
    void OnTemplateSaved(const SavedTemplateData &data);
    // The texts between "$$" pairs that do not start with "_" (the macros do), in order.
    static QStringList ExtractSnippetPatterns(const QString &text);

    // --- Import mode ---
    bool IsImportMode() const { return _isImportMode; }
    void SetIsImportMode(bool value);
    // Null: the action bar's default caption.
    QString OkButtonText() const { return _okButtonText; }
    void SetOkButtonText(const QString &value);
    QString ApplyButtonText() const { return _applyButtonText; }
    void SetApplyButtonText(const QString &value);
    QString CancelButtonText() const { return _cancelButtonText; }
    void SetCancelButtonText(const QString &value);
    QString ImportOriginalCsvText() const { return _importOriginalCsvText; }
    void SetImportOriginalCsvText(const QString &value) { _importOriginalCsvText = value; }
    QString ImportRawText() const { return _importRawText; }
    void SetImportRawText(const QString &value);
    int ImportRawTextSelectionStart() const { return _importRawTextSelectionStart; }
    void SetImportRawTextSelectionStart(int value);
    int ImportRawTextSelectionEnd() const { return _importRawTextSelectionEnd; }
    void SetImportRawTextSelectionEnd(int value);
    QString ImportRawLineText() const { return _importRawLineText; }
    void SetImportRawLineText(const QString &value);
    // The payee of the statement line, stored with the new transaction.
    QString ImportRecipient() const { return _importRecipient; }
    void SetImportRecipient(const QString &value);
    bool ImportIsDuplicate() const { return _importIsDuplicate; }
    void SetImportIsDuplicate(bool value);
    // Why the statement line could not be read; empty for a readable line.
    QString ImportLineProblem() const { return _importLineProblem; }
    void SetImportLineProblem(const QString &value);
    bool IsSourceAccountLocked() const { return _isSourceAccountLocked; }
    void SetIsSourceAccountLocked(bool value);
    bool IsTargetAccountLocked() const { return _isTargetAccountLocked; }
    void SetIsTargetAccountLocked(bool value);
    const std::optional<ImportRule> &ImportAutoMatchedRule() const { return _importAutoMatchedRule; }
    void SetImportAutoMatchedRule(const std::optional<ImportRule> &rule);
    QString RuleMatchStatusText() const { return _ruleMatchStatusText; }
    void SetCreateImportRuleCallback(CreateImportRuleFn callback)
    {
        _createImportRuleCallback = std::move(callback);
    }
    void SetPreImportSaveCallback(PreImportSaveFn callback) { _preImportSaveCallback = std::move(callback); }
    bool IsSavePending() const { return _isSaving; }

    void PreFillForImport(const QDate &date, Money amount, std::optional<int> sourceAccountId,
                          std::optional<int> targetAccountId, const QString &text, const QString &voucherId);
    void FilterTemplatesForImport(int fixedAccountId, bool isSourceFixed);
    void UpdateRuleMatchStatusText();

    // The date the last OK-created transaction had; new dialogs start with it.
    static std::optional<QDate> LastCreatedDate() { return _lastCreatedDate; }
    static void ResetLastCreatedDate() { _lastCreatedDate.reset(); }

    // IAccountCreationRequester.
    int SelectedAccountId(bool isSource) const override;
    void RefreshAccountsAndSelect(int newAccountId, bool isSource) override;
    void Dispose();

signals:
    void CreateAccountRequested(bool isSource);
    void TransactionOperationCompleted(bool success);
    void TransactionApplied(int newTransactionId);
    void Cancelled();
    void ImportCancelled();

private:
    void LoadTransaction();
    void Validate();
    // Rules 1 to 7 and the amount's precision: the failing rule's key (null when none fails) and
    // the field it speaks of.
    struct Failure
    {
        QString Key;
        Field At = Field::None;
    };
    Failure FirstFailure() const;
    QString FailureText(const QString &key) const;
    bool ValidateInput();
    void HandleOK();
    void HandleApply();
    void HandleCancel();
    void HandleSkip();
    void HandleUpdateTemplate();
    void HandleCopyRawTextToText();
    void SaveTransaction();
    void ShowSaveError(const QString &reason);
    void ResetForNewEntry();
    void ApplyTemplate(const TemplateViewModel &entry);
    void SelectFlatById(AccountSelectorViewModel *selector, int accountId);
    void SetValidation(const QString &message, bool visible);
    void SetCanExecuteOK(bool value);
    void RaiseCommandStates();
    void RememberRawSelection();
    int SelectedId(const AccountSelectorViewModel *selector) const;

    SQLiteDatabaseInterface *_db;
    bool _isEditMode;
    int _journalEntryId;
    bool _isReadOnly = false;
    QDate _date;
    QString _text;
    Money _amount;
    bool _amountTooPrecise = false;
    bool _amountUnreadable = false;
    bool _dateTextValid = true;
    std::optional<int> _boundYear;
    QString _voucherId;
    bool _isValidationVisible = false;
    QString _validationMessage;
    bool _canExecuteOK = false;
    // Set from the start of a save until it failed; the dialog ends after a successful one.
    bool _isSaving = false;
    bool _isVoucherSectionExpanded = false;
    QDate _originalDate;
    QString _originalText;
    Money _originalAmount;
    QString _originalVoucherId;
    int _originalSourceAccountId = -1;
    int _originalTargetAccountId = -1;
    std::shared_ptr<AccountTree> _tree;
    AccountSelectorViewModel *_source = nullptr;
    AccountSelectorViewModel *_target = nullptr;

    std::vector<TemplateEntry> _templates;
    TemplateEntry _selectedTemplate;

    bool _isImportMode = false;
    QString _okButtonText, _applyButtonText, _cancelButtonText;
    QString _importOriginalCsvText;
    QString _importRawText = QStringLiteral("");
    int _importRawTextSelectionStart = 0;
    int _importRawTextSelectionEnd = 0;
    int _savedRawSelectionStart = 0;
    int _savedRawSelectionEnd = 0;
    QString _importRawLineText;
    QString _importRecipient;
    QString _importLineProblem;
    bool _importIsDuplicate = false;
    bool _isSourceAccountLocked = false;
    bool _isTargetAccountLocked = false;
    std::optional<ImportRule> _importAutoMatchedRule;
    QString _ruleMatchStatusText = QStringLiteral("");
    CreateImportRuleFn _createImportRuleCallback;
    PreImportSaveFn _preImportSaveCallback;

    Command *_okCommand = nullptr;
    Command *_applyCommand = nullptr;
    Command *_cancelCommand = nullptr;
    Command *_skipCommand = nullptr;
    Command *_toggleVoucherSectionCommand = nullptr;
    Command *_updateTemplateCommand = nullptr;
    Command *_createSourceAccountCommand = nullptr;
    Command *_createTargetAccountCommand = nullptr;
    Command *_copyRawTextToTextCommand = nullptr;
    Command *_decrementDateCommand = nullptr;
    Command *_incrementDateCommand = nullptr;
    Subscriptions _subscriptions;

    static std::optional<QDate> _lastCreatedDate;
};
