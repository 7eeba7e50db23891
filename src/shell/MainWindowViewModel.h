#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "accounts/AccountPanelViewModel.h"
#include "core/OverlayDialogHelper.h"
#include "dialogs/PasswordInputPanelViewModel.h"
#include "mvvm/Command.h"
#include "mvvm/Subscriptions.h"
#include "mvvm/ViewModelBase.h"
#include "services/FileOpenService.h"
#include "shell/RecentFileListItem.h"
#include "transactions/TransactionFilterPanelViewModel.h"

class AccountPageViewModel;
class AccountPanelViewModel;
class FileFigures;
class IAccountCreationRequester;
class EvaluationPageViewModel;
class FileLockManager;
class IStorageProvider;
class MessagePanelHost;
class InOutEvalPageViewModel;
class NewFileWizardViewModel;
class PanelHosting;
class YearEndCloseFlow;
class SQLiteDatabaseConnector;
class SQLiteDatabaseInterface;
class TemplatePageViewModel;
class TemplatePanelViewModel;
class TransactionPageViewModel;
class TransactionPanelViewModel;

// The hub of the user interface: the open file's state, the tabs, the commands of the tool
// bar and start page, and the visibility of every overlay dialog. One per main window.
class MainWindowViewModel : public ViewModelBase, public IOverlayDialogHost
{
    Q_OBJECT

public:
    // Receives the messages instead of the message overlay (tests record them with it).
    class IMessageHost
    {
    public:
        virtual ~IMessageHost() = default;
        virtual void ShowErrorMessage(const QString &message, const QString &title) = 0;
        virtual void ShowInformationMessage(const QString &message, const QString &title) = 0;
        virtual void ShowErrorMessageWithCheckbox(const QString &title, const QString &message,
                                                  const QString &checkboxText,
                                                  std::function<void(bool)> onCompleted) = 0;
    };

    MainWindowViewModel(IStorageProvider *storageProvider, const QString &fileToOpen,
                        QObject *parent = nullptr);
    explicit MainWindowViewModel(IStorageProvider *storageProvider, QObject *parent = nullptr)
        : MainWindowViewModel(storageProvider, QString(), parent)
    {
    }
    ~MainWindowViewModel() override;

    // --- Session state ---
    bool IsFileOpen() const { return _isFileOpen; }
    void SetIsFileOpen(bool value);
    bool IsWriteProtected() const { return _isWriteProtected; }
    void SetIsWriteProtected(bool value);
    bool CanModifyData() const { return _isFileOpen && !_isWriteProtected; }
    bool IsStartTabVisible() const { return !_isFileOpen; }
    SQLiteDatabaseInterface *DbInterface() const { return _dbInterface.get(); }
    QString CurrentFilePath() const { return _currentFilePath; }
    QString WindowTitle() const { return _windowTitle; }
    QString SelectedLanguage() const { return _selectedLanguage; }
    QWidget *Window() const { return _window; }
    void SetWindow(QWidget *window) { _window = window; }
    QList<RecentFileListItem> RecentFiles() const;
    bool AutoOpenFile() const;
    void SetAutoOpenFile(bool value);

    // --- Tabs and selection ---
    int SelectedTabIndex() const { return _selectedTabIndex; }
    void SetSelectedTabIndex(int value);
    bool IsTransactionTabSelected() const { return _isFileOpen && _selectedTabIndex == 1; }
    bool IsAccountTabSelected() const { return _isFileOpen && _selectedTabIndex == 2; }
    bool IsTemplateTabSelected() const { return _isFileOpen && _selectedTabIndex == 3; }
    bool IsEvaluationTabSelected() const { return _isFileOpen && _selectedTabIndex == 4; }
    bool IsInOutEvalTabSelected() const { return _isFileOpen && _selectedTabIndex == 5; }
    bool IsSwitchingTabsViaCtrlTab() const { return _isSwitchingTabsViaCtrlTab; }
    int SelectedAccountId() const { return _selectedAccountId; }
    void SetSelectedAccountId(int value);
    int SelectedTransactionId() const { return _selectedTransactionId; }
    void SetSelectedTransactionId(int value);
    QString SelectedTemplateName() const { return _selectedTemplateName; }
    void SetSelectedTemplateName(const QString &value);
    bool CanEditSelectedAccount() const { return _selectedAccountId > 0; }
    bool CanDeleteSelectedAccount() const { return _selectedAccountId > 0 && !_isWriteProtected; }
    bool CanEditSelectedTransaction() const { return _selectedTransactionId >= 0; }
    bool CanDeleteSelectedTransaction() const { return _selectedTransactionId >= 0 && !_isWriteProtected; }
    bool CanEditSelectedTemplate() const { return !_selectedTemplateName.isEmpty(); }
    bool CanDeleteSelectedTemplate() const { return !_selectedTemplateName.isEmpty() && !_isWriteProtected; }
    bool CanMoveSelectedAccountUp() const { return CanMoveSelectedAccount(-1); }
    bool CanMoveSelectedAccountDown() const { return CanMoveSelectedAccount(+1); }

    // --- Pages ---
    AccountPageViewModel *AccountViewModel() const { return _accountViewModel; }
    TransactionPageViewModel *TransactionViewModel() const { return _transactionViewModel; }
    TemplatePageViewModel *TemplateViewModel() const { return _templateViewModel; }
    EvaluationPageViewModel *EvaluationViewModel() const { return _evaluationViewModel; }
    InOutEvalPageViewModel *InOutEvalViewModel() const { return _inOutEvalViewModel; }

    bool IsAccountsInDefaultSortOrder() const;
    bool IsTransactionsInDefaultSortOrder() const;
    bool IsTemplatesInDefaultSortOrder() const;
    bool IsEvaluationInDefaultSortOrder() const;
    bool IsInOutEvalInDefaultSortOrder() const;
    int EvaluationPeriodModeIndex() const;
    void SetEvaluationPeriodModeIndex(int value);
    bool ShowEvaluationDeltaTotal() const;
    void SetShowEvaluationDeltaTotal(bool value);
    bool ShowEvaluationDeltaOwn() const;
    void SetShowEvaluationDeltaOwn(bool value);
    bool IsEvaluationPeriodComboBoxEnabled() const;
    bool InOutEvalHasCustomReferenceValue() const;
    bool IsTransactionFilterActive() const;
    bool HasStoredFilterCriteria() const;
    bool CanToggleTransactionFilter() const;

    // --- Overlays (flags; the dialogs of later features set theirs through SetOverlayVisible) ---
    bool IsNewFileWizardVisible() const { return _isNewFileWizardVisible; }
    void SetIsNewFileWizardVisible(bool value)
    {
        Set(_isNewFileWizardVisible, value, QStringLiteral("IsNewFileWizardVisible"));
    }
    bool IsPasswordInputPanelVisible() const { return _isPasswordInputPanelVisible; }
    void SetIsPasswordInputPanelVisible(bool value)
    {
        Set(_isPasswordInputPanelVisible, value, QStringLiteral("IsPasswordInputPanelVisible"));
    }
    // Generic flags of the hosts whose dialogs come with later features, by flag name
    // ("IsAccountPanelVisible", "IsMessagePanelVisible", ...).
    bool IsOverlayVisible(const QString &flagName) const;
    void SetOverlayVisible(const QString &flagName, bool value);
    static const QStringList &OverlayFlagNames();

    NewFileWizardViewModel *GetNewFileWizardViewModel() const { return _newFileWizardViewModel; }
    PasswordInputPanelViewModel *GetPasswordInputPanelViewModel() const
    {
        return _passwordInputPanelViewModel;
    }
    TransactionFilterPanelViewModel *GetTransactionFilterPanelViewModel() const
    {
        return _transactionFilterPanelViewModel;
    }
    // The filter command: switches an active filter off, else opens the filter dialog.
    void OpenTransactionFilterDialog();
    void ToggleTransactionFilter();
    void CloseTransactionFilterPanel();

    // The transaction dialog: one view model per opening, dropped when it ends.
    ::TransactionPanelViewModel *TransactionPanelViewModel() const { return _transactionPanelViewModel; }
    void OpenNewTransactionDialog();
    void OpenEditTransactionDialog(int journalEntryId);
    void OpenDeleteTransactionDialog(int journalEntryId);
    void OnTransactionOperationCompleted(bool success);
    void OnTransactionApplied(int newId);
    void OnTransactionPanelCancelled();

    // --- Dialog titles ---
    QString AccountDialogTitle() const { return _accountDialogTitle; }
    QString TransactionDialogTitle() const { return _transactionDialogTitle; }
    QString TransactionFilterDialogTitle() const { return _transactionFilterDialogTitle; }
    QString TemplateDialogTitle() const { return _templateDialogTitle; }
    QString NewFileDialogTitle() const { return _newFileDialogTitle; }
    QString SettingsDialogTitle() const { return _settingsDialogTitle; }
    QString DatabaseSettingsDialogTitle() const { return _databaseSettingsDialogTitle; }
    QString UnusedAccountsDialogTitle() const { return _unusedAccountsDialogTitle; }
    QString CarryForwardOptionsDialogTitle() const { return _carryForwardOptionsDialogTitle; }
    QString AboutDialogTitle() const { return _aboutDialogTitle; }
    QString DisclaimerDialogTitle() const { return _disclaimerDialogTitle; }
    QString CsvImportDialogTitle() const { return _csvImportDialogTitle; }
    QString ImportRulesDialogTitle() const { return _importRulesDialogTitle; }
    // Sets one of the titles above by its property name ("SettingsDialogTitle", ...).
    void SetDialogTitle(const QString &propertyName, const QString &title);

    // The settings, file settings, import rules, About and terms panels, and the year-end close.
    PanelHosting *Panels() const { return _panels; }
    YearEndCloseFlow *YearEndClose() const { return _yearEndClose; }

    // --- Commands ---
    Command *ChangeLanguageCommand() const { return _changeLanguageCommand; }
    Command *NewFileCommand() const { return _newFileCommand; }
    Command *NewAccountCommand() const { return _newAccountCommand; }
    Command *EditAccountCommand() const { return _editAccountCommand; }
    Command *DeleteAccountCommand() const { return _deleteAccountCommand; }
    Command *MoveAccountUpCommand() const { return _moveAccountUpCommand; }
    Command *MoveAccountDownCommand() const { return _moveAccountDownCommand; }
    Command *CloseFileCommand() const { return _closeFileCommand; }
    Command *CloseAndCarryForwardCommand() const { return _closeAndCarryForwardCommand; }
    Command *OpenFileCommand() const { return _openFileCommand; }
    Command *AddRecordCommand() const { return _addRecordCommand; }
    Command *NewTransactionCommand() const { return _newTransactionCommand; }
    Command *EditTransactionCommand() const { return _editTransactionCommand; }
    Command *DeleteTransactionCommand() const { return _deleteTransactionCommand; }
    Command *FilterTransactionsCommand() const { return _filterTransactionsCommand; }
    Command *AddTemplateCommand() const { return _addTemplateCommand; }
    Command *EditTemplateCommand() const { return _editTemplateCommand; }
    Command *DeleteTemplateCommand() const { return _deleteTemplateCommand; }
    Command *ShowSettingsCommand() const { return _showSettingsCommand; }
    Command *ShowFileSettingsCommand() const { return _showFileSettingsCommand; }
    Command *ShowImportRulesCommand() const { return _showImportRulesCommand; }
    Command *ShowAboutCommand() const { return _showAboutCommand; }
    Command *ImportCsvCommand() const { return _importCsvCommand; }
    Command *SwitchToNextTabCommand() const { return _switchToNextTabCommand; }
    Command *OpenRecentFileCommand() const { return _openRecentFileCommand; }
    Command *RemoveRecentFileCommand() const { return _removeRecentFileCommand; }
    // The 26 commands in their fixed order, with their names (for tables and tests).
    QList<QPair<QString, Command *>> AllCommands() const;

    // Work of the dialogs that come with later features; each is run by its command when set.
    // Until then the commands keep their enabled rules and do nothing.
    void SetCommandHandler(const QString &commandName, std::function<void(const QVariant &)> handler);

    // --- Account dialogs ---
    AccountPanelViewModel *GetAccountPanelViewModel() const { return _accountPanelViewModel; }
    void OpenNewAccountDialog(int accountId);
    void OpenEditAccountDialog(int accountId);
    void OpenDeleteAccountDialog(int accountId);
    void MoveAccountUp(int accountId);
    void MoveAccountDown(int accountId);
    // The open transaction and template dialogs that may ask for a new account (null: none).
    void SetTransactionPanelRequester(IAccountCreationRequester *requester) { _transactionRequester = requester; }
    void SetTemplatePanelRequester(IAccountCreationRequester *requester) { _templateRequester = requester; }
    void OnCreateAccountFromTransactionPanel(bool isSource);
    void OnCreateAccountFromTemplatePanel(bool isSource);
    static std::vector<AccountTyp> GetAllowedTypesForSelector(bool isSource);

    // --- Operations ---
    void ChangeLanguage(const QString &languageCode);
    void SwitchToNextTab();
    bool ConsumeSuppressNextProgrammaticTabFocusRestore();
    void PrepareForModalFocus();
    void UpdateWindowTitle();
    void LoadWriteProtectionState();
    void RefreshWriteProtectionState() { LoadWriteProtectionState(); }
    IStorageProvider *GetStorageProvider() const { return _storageProvider; }

    // File sessions.
    void OpenFileDialogAsync();
    void OpenFileByPathAsync(const QString &filePath);
    void OpenRecentFileByPathAsync(const QString &filePath);
    void OpenFileByPathAsync(const QString &filePath, const QString &password, const QString &sqlitePassword,
                             const QString &errorMessage, bool isFromRecentFiles);
    void RemoveRecentFile(const QString &filePath);
    void HandleSuccessfulOpen(std::shared_ptr<SQLiteDatabaseConnector> connector, const QString &filePath);
    void ShowPasswordInputForEncryptedDatabase(const QString &filePath, const QString &errorMessage);
    void ShowPasswordInputForConversionWithOptions(const QString &filePath, const QString &errorMessage);
    void ShowNewFilePanel();
    void OnFileCreated(std::shared_ptr<SQLiteDatabaseConnector> connector, const QString &filePath);
    void OnNewFileCancelled();
    void CloseFile();

    // True while work runs that must finish before the window may close (the wizard's creation,
    // a password change, the year-end close's worker).
    bool IsBusy() const;
    // Emits BusyEnded when nothing is running any more.
    void NotifyBusyChanged();
    // Counts a worker flow in IsBusy until the last copy of the token is dropped, on any thread
    // (the end is posted to the UI thread). UI thread only.
    std::shared_ptr<void> BeginWorkerFlow();

    // Messages, shown in the one message overlay (MessagePanelHost).
    MessagePanelHost *GetMessagePanelHost() const { return _messagePanelHost; }
    void SetMessageHost(IMessageHost *host) { _messageHost = host; }
    void ShowErrorMessage(const QString &message, const QString &title) override;
    void ShowInformationMessage(const QString &message, const QString &title) override;
    void ShowWarningMessage(const QString &message, const QString &title) override;
    void ShowErrorMessageWithCheckbox(const QString &title, const QString &message,
                                      const QString &checkboxText, std::function<void(bool)> onCompleted);
    void ShowConfirmationMessage(const QString &title, const QString &message,
                                 std::function<void(bool)> callback) override;
    void ShowConfirmationWithCheckbox(const QString &title, const QString &message,
                                      const QString &checkboxText, std::function<void(bool, bool)> callback,
                                      const QString &okButtonText, const QString &cancelButtonText) override;
    ProgressDialogHandles ShowProgressDialog(const QString &title, const QString &message) override;
    void OpenNewTemplateDialogWithData(std::optional<int> sourceAccountId, std::optional<int> targetAccountId,
                                       const QString &text, Money amount,
                                       std::function<void(const SavedTemplateData &)> callback,
                                       const QString &importRawTxt, const QString &importPattern1,
                                       const QString &importPattern2, const QString &importPattern3,
                                       std::optional<double> importMatchAmount,
                                       std::optional<double> importAmountTolerancePercent,
                                       bool isSourceAccountLocked, bool isTargetAccountLocked) override;
    void OpenEditTemplateDialogWithData(int templateId, const QString &templateName,
                                        std::optional<int> sourceAccountId,
                                        std::optional<int> targetAccountId, const QString &text, Money amount,
                                        std::function<void(const SavedTemplateData &)> callback,
                                        const QString &importRawTxt, const QString &importPattern1,
                                        const QString &importPattern2, const QString &importPattern3,
                                        std::optional<double> importMatchAmount,
                                        std::optional<double> importAmountTolerancePercent,
                                        bool isSourceAccountLocked, bool isTargetAccountLocked) override;

    // The template dialog: one view model per opening, dropped when it ends.
    ::TemplatePanelViewModel *TemplatePanelViewModel() const { return _templatePanelViewModel; }
    void OpenNewTemplateDialog();
    void OpenEditTemplateDialog(const QString &templateName);
    void OpenDeleteTemplateDialog(const QString &templateName);
    void OnTemplateOperationCompleted(bool success);
    void OnTemplatePanelCancelled();

    void Dispose();

signals:
    void RequestFocusInitialElement(const QString &overlayName);
    // Raised when IsBusy() turns false.
    void BusyEnded();

private:
    void CreateCommands();
    void CreatePages();
    void SubscribeBus();
    void ScheduleStartupFile(const QString &fileToOpen);
    bool CanMoveSelectedAccount(int direction) const;
    void SetTemplateDialog(const QString &title, ::TemplatePanelViewModel *dialog, bool closeOnCompleted);
    void DropTemplateDialog();
    void RaiseWriteProtectionDependents();
    void RunHandler(const QString &commandName, const QVariant &parameter);
    void RegisterAccountHandlers();
    void RegisterTransactionHandlers();
    void ShowTransactionPanel(::TransactionPanelViewModel *dialog, const QString &title);
    void DropTransactionPanel();
    void ShowAccountPanel(AccountPanelViewModel *viewModel, const QString &title);
    void MoveAccount(int accountId, int direction);
    void OnAccountOperationCompleted(bool success);
    void OnAccountPanelCancelled();
    void DropAccountPanel();
    void ClosePasswordPrompt();
    void HandleOpenResult(const FileOpenService::FileOpenResult &result, const QString &filePath,
                          const QString &errorMessage, bool isFromRecentFiles);

    IStorageProvider *_storageProvider;
    Subscriptions _subscriptions;
    std::unique_ptr<FileLockManager> _fileLockManager;
    std::unique_ptr<FileOpenService> _fileOpenService;
    std::unique_ptr<SQLiteDatabaseInterface> _dbInterface;
    IMessageHost *_messageHost = nullptr;
    MessagePanelHost *_messagePanelHost = nullptr;
    QPointer<QWidget> _window;
    bool _disposed = false;
    int _workerFlows = 0;

    bool _isFileOpen = false;
    bool _isWriteProtected = false;
    QString _currentFilePath;
    QString _windowTitle = QStringLiteral("Quorvell");
    QString _selectedLanguage;
    int _selectedTabIndex = 0;
    bool _isSwitchingTabsViaCtrlTab = false;
    int _selectedAccountId = -1;
    int _selectedTransactionId = -1;
    QString _selectedTemplateName;
    bool _suppressNextProgrammaticTabFocusRestore = false;

    AccountPageViewModel *_accountViewModel = nullptr;
    TransactionPageViewModel *_transactionViewModel = nullptr;
    TemplatePageViewModel *_templateViewModel = nullptr;
    EvaluationPageViewModel *_evaluationViewModel = nullptr;
    InOutEvalPageViewModel *_inOutEvalViewModel = nullptr;

    bool _isNewFileWizardVisible = false;
    bool _isPasswordInputPanelVisible = false;
    QHash<QString, bool> _overlayFlags;
    ::TemplatePanelViewModel *_templatePanelViewModel = nullptr;
    NewFileWizardViewModel *_newFileWizardViewModel = nullptr;
    QPointer<PasswordInputPanelViewModel> _passwordInputPanelViewModel;
    PanelHosting *_panels = nullptr;
    YearEndCloseFlow *_yearEndClose = nullptr;
    QPointer<TransactionFilterPanelViewModel> _transactionFilterPanelViewModel;
    ::TransactionPanelViewModel *_transactionPanelViewModel = nullptr;

    QString _accountDialogTitle, _transactionDialogTitle, _transactionFilterDialogTitle, _templateDialogTitle,
        _newFileDialogTitle, _settingsDialogTitle, _databaseSettingsDialogTitle, _unusedAccountsDialogTitle,
        _carryForwardOptionsDialogTitle, _aboutDialogTitle, _disclaimerDialogTitle, _csvImportDialogTitle,
        _importRulesDialogTitle;

    QHash<QString, std::function<void(const QVariant &)>> _commandHandlers;

    std::unique_ptr<FileFigures> _fileFigures;
    QPointer<AccountPanelViewModel> _accountPanelViewModel;
    IAccountCreationRequester *_transactionRequester = nullptr;
    IAccountCreationRequester *_templateRequester = nullptr;
    std::optional<bool> _accountCreationForSource;
    bool _accountCreationFromTemplate = false;

    Command *_changeLanguageCommand = nullptr, *_newFileCommand = nullptr, *_newAccountCommand = nullptr,
            *_editAccountCommand = nullptr, *_deleteAccountCommand = nullptr,
            *_moveAccountUpCommand = nullptr, *_moveAccountDownCommand = nullptr,
            *_closeFileCommand = nullptr, *_closeAndCarryForwardCommand = nullptr,
            *_openFileCommand = nullptr, *_addRecordCommand = nullptr, *_newTransactionCommand = nullptr,
            *_editTransactionCommand = nullptr, *_deleteTransactionCommand = nullptr,
            *_filterTransactionsCommand = nullptr, *_addTemplateCommand = nullptr,
            *_editTemplateCommand = nullptr, *_deleteTemplateCommand = nullptr,
            *_showSettingsCommand = nullptr, *_showFileSettingsCommand = nullptr,
            *_showImportRulesCommand = nullptr, *_showAboutCommand = nullptr, *_importCsvCommand = nullptr,
            *_switchToNextTabCommand = nullptr, *_openRecentFileCommand = nullptr,
            *_removeRecentFileCommand = nullptr;
};
