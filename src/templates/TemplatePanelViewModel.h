#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "accounts/AccountSelectorViewModel.h"
#include "accounts/IAccountCreationRequester.h"
#include "core/Money.h"
#include "core/TemplateDialogRequest.h"
#include "core/TextMacros.h"
#include "mvvm/Command.h"
#include "mvvm/Subscriptions.h"
#include "mvvm/ViewModelBase.h"
#include "services/SavedTemplateData.h"

class SQLiteDatabaseInterface;

// The template dialog: creates or edits one template, optionally pre-filled from a transaction
// or an import line (then it also captures the import rule's patterns). Every rule of the OK
// button is in OKCommand's can-execute, so Enter cannot save what the button refuses; OK runs
// the rules again before saving and, once a save succeeded, cannot run again. A failed load or
// save is shown in the validation area and keeps every entered value. Either account field can
// ask for a new account (CreateAccountRequested); the shell then hands the new id back through
// RefreshAccountsAndSelect. UI thread only.
class TemplatePanelViewModel : public ViewModelBase, public IAccountCreationRequester
{
    Q_OBJECT

public:
    TemplatePanelViewModel(SQLiteDatabaseInterface *dbInterface, bool isEditMode, int templateId,
                           const QString &templateName, QObject *parent = nullptr);
    ~TemplatePanelViewModel() override;

    AccountSelectorViewModel *SourceAccountSelectorVM() const { return _sourceSelector; }
    AccountSelectorViewModel *TargetAccountSelectorVM() const { return _targetSelector; }

    const QList<AutoTextItem> &AutoTextItems() const { return _autoTextItems; }
    const std::optional<AutoTextItem> &SelectedAutoText() const { return _selectedAutoText; }
    void SetSelectedAutoText(const std::optional<AutoTextItem> &value);
    bool CanInsertAutoText() const { return _selectedAutoText.has_value() && !_isReadOnly; }
    int TextCaretIndex() const { return _textCaretIndex; }
    void SetTextCaretIndex(int value) { Set(_textCaretIndex, value, QStringLiteral("TextCaretIndex")); }

    const QString &TemplateName() const { return _templateName; }
    void SetTemplateName(const QString &value);
    const QString &Text() const { return _text; }
    void SetText(const QString &value);
    Money Amount() const { return _amount; }
    void SetAmount(Money value);
    const QString &AmountText() const { return _amountText; }
    // Blank gives 0; unparsable text keeps the last value.
    void SetAmountText(const QString &value);

    const QString &ImportRawTxt() const { return _importRawTxt; }
    void SetImportRawTxt(const QString &value) { Set(_importRawTxt, value, QStringLiteral("ImportRawTxt")); }
    int ImportRawTxtSelectionStart() const { return _importRawTxtSelectionStart; }
    void SetImportRawTxtSelectionStart(int value);
    int ImportRawTxtSelectionEnd() const { return _importRawTxtSelectionEnd; }
    void SetImportRawTxtSelectionEnd(int value);
    const QString &ImportPattern1() const { return _importPattern1; }
    void SetImportPattern1(const QString &value) { SetPattern(_importPattern1, value, "ImportPattern1"); }
    const QString &ImportPattern2() const { return _importPattern2; }
    void SetImportPattern2(const QString &value) { SetPattern(_importPattern2, value, "ImportPattern2"); }
    const QString &ImportPattern3() const { return _importPattern3; }
    void SetImportPattern3(const QString &value) { SetPattern(_importPattern3, value, "ImportPattern3"); }
    const QString &ImportPatternValidation() const { return _importPatternValidation; }
    bool UseAmountTolerance() const { return _useAmountTolerance; }
    void SetUseAmountTolerance(bool value)
    {
        Set(_useAmountTolerance, value, QStringLiteral("UseAmountTolerance"));
    }
    Money ImportMatchAmount() const { return _importMatchAmount; }
    void SetImportMatchAmount(Money value);
    const QString &ImportMatchAmountText() const { return _importMatchAmountText; }
    void SetImportMatchAmountText(const QString &value);
    // In percent, kept within 0 to 100.
    Money ImportAmountTolerancePercent() const { return _importAmountTolerancePercent; }
    void SetImportAmountTolerancePercent(Money value);
    const QString &ImportAmountTolerancePercentText() const { return _importAmountTolerancePercentText; }
    void SetImportAmountTolerancePercentText(const QString &value);

    bool IsImportMode() const { return _isImportMode; }
    void SetIsImportMode(bool value);
    bool IsHidden() const { return _isHidden; }
    void SetIsHidden(bool value);
    bool IsReadOnly() const { return _isReadOnly; }
    void SetIsReadOnly(bool value);
    bool IsEditable() const { return !_isReadOnly; }
    bool IsSourceAccountLocked() const { return _isSourceAccountLocked; }
    void SetIsSourceAccountLocked(bool value)
    {
        Set(_isSourceAccountLocked, value, QStringLiteral("IsSourceAccountLocked"));
    }
    bool IsTargetAccountLocked() const { return _isTargetAccountLocked; }
    void SetIsTargetAccountLocked(bool value)
    {
        Set(_isTargetAccountLocked, value, QStringLiteral("IsTargetAccountLocked"));
    }

    bool IsValidationVisible() const { return _isValidationVisible; }
    const QString &ValidationMessage() const { return _validationMessage; }
    bool CanExecuteOK() const { return _canExecuteOK; }
    bool ShowValidationInfo() const
    {
        return !_validationMessage.isEmpty() && (!_canExecuteOK || _isValidationVisible);
    }
    bool HasChanges() const;

    Command *OKCommand() const { return _okCommand; }
    Command *CancelCommand() const { return _cancelCommand; }
    Command *CreateSourceAccountCommand() const { return _createSourceAccountCommand; }
    Command *CreateTargetAccountCommand() const { return _createTargetAccountCommand; }
    Command *InsertAutoTextCommand() const { return _insertAutoTextCommand; }
    Command *AddToPattern1Command() const { return _addToPatternCommands[0]; }
    Command *AddToPattern2Command() const { return _addToPatternCommands[1]; }
    Command *AddToPattern3Command() const { return _addToPatternCommands[2]; }

    // Takes the accounts, text, amount and import line of the request (not its lock flags).
    void PreFillFromTransaction(const TemplateDialogRequest &request);
    void RefreshAccountsAndSelect(int newAccountId, bool isSource) override;
    // The account chosen on that side (the parent offered for a new account); 0 when none.
    int SelectedAccountId(bool isSource) const override;
    void AddSelectedTextToPattern(int patternNumber);
    void InsertAutoText();
    void Validate();
    void OK();
    void Dispose();

    static QString GenerateTemplateNameFromText(const QString &text);
    static QString ConvertCaseForImportPattern(const QString &text);

    // Asks, then deletes the template with exactly this name through the data layer's delete
    // (which also clears the import rules' references to it). Failures go to the error display.
    // A second delete asked while one is waiting for its answer is ignored. `done` runs when the
    // flow is over. Never throws.
    static void ShowDeleteAsync(SQLiteDatabaseInterface *dbInterface, const QString &templateName,
                                std::function<void()> done = {});

signals:
    void TemplateOperationCompleted(bool success);
    void TemplateOperationCompletedWithData(const SavedTemplateData &data);
    void Cancelled();
    void CreateAccountRequested(bool isSource);

private:
    void SetPattern(QString &field, const QString &value, const char *name);
    void ValidateImportPatterns();
    bool IsTemplateNameDuplicate(const QString &trimmedName) const;
    void LoadTemplateData(const QString &templateName);
    void ShowMessage(const QString &message);
    void HideMessage();
    void SetCanExecuteOK(bool value);
    void SetValidationMessage(const QString &value);
    void SetIsValidationVisible(bool value);
    void ShowError(const QString &detail);
    int SelectedId(const AccountSelectorViewModel *selector) const;
    void WatchSelector(AccountSelectorViewModel *selector);

    SQLiteDatabaseInterface *_dbInterface;
    bool _isEditMode;
    int _originalTemplateId;
    QString _originalTemplateName;
    QString _originalText = QStringLiteral("");
    Money _originalAmount;
    int _originalSourceAccountId = -1;
    int _originalTargetAccountId = -1;
    bool _originalIsHidden = false;
    int _savedSelectionStart = 0;
    int _savedSelectionEnd = 0;
    bool _saved = false;

    std::shared_ptr<AccountTree> _tree;
    AccountSelectorViewModel *_sourceSelector = nullptr;
    AccountSelectorViewModel *_targetSelector = nullptr;
    QList<AutoTextItem> _autoTextItems;
    std::optional<AutoTextItem> _selectedAutoText;
    int _textCaretIndex = 0;
    QString _templateName = QStringLiteral("");
    QString _text = QStringLiteral("");
    Money _amount;
    QString _amountText;
    bool _amountUnreadable = false;
    QString _importRawTxt = QStringLiteral("");
    int _importRawTxtSelectionStart = 0;
    int _importRawTxtSelectionEnd = 0;
    QString _importPattern1 = QStringLiteral("");
    QString _importPattern2 = QStringLiteral("");
    QString _importPattern3 = QStringLiteral("");
    QString _importPatternValidation = QStringLiteral("");
    bool _useAmountTolerance = false;
    Money _importMatchAmount;
    QString _importMatchAmountText;
    Money _importAmountTolerancePercent;
    QString _importAmountTolerancePercentText;
    bool _isImportMode = false;
    bool _isHidden = false;
    bool _isReadOnly = false;
    bool _isSourceAccountLocked = false;
    bool _isTargetAccountLocked = false;
    bool _isValidationVisible = false;
    QString _validationMessage = QStringLiteral("");
    bool _canExecuteOK = false;

    Subscriptions _subscriptions;
    Command *_okCommand;
    Command *_cancelCommand;
    Command *_createSourceAccountCommand;
    Command *_createTargetAccountCommand;
    Command *_insertAutoTextCommand;
    Command *_addToPatternCommands[3];
};
