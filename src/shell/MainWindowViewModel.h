#pragma once

#include <QList>
#include <QLocale>
#include <QPointer>
#include <QString>

#include <array>
#include <atomic>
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
#include "shell/ShellHub.h"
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
class CsvImportHosting;
class PanelHosting;
class YearEndCloseFlow;
class SQLiteDatabaseConnector;
class SQLiteDatabaseInterface;
class TemplatePageViewModel;
class TemplatePanelViewModel;
class TransactionPageViewModel;
class TransactionPanelViewModel;

// What the view model needs of its window, without touching a widget itself. The main window
// implements it and registers itself with SetWindow.
class IShellView
{
public:
    virtual ~IShellView() = default;
    // A modal overlay is open.
    virtual bool IsAnyModalActive() const = 0;
    // Puts the focus into the selected page's grid.
    virtual void RestoreFocusToGrid(bool force) = 0;
    virtual void CloseWindow() = 0;
};

// The hub of the user interface: the open file's state, the tabs, the commands of the tool
// bar and start page, and the visibility of every overlay dialog. One per main window.
// Pages and dialogs plug in through the ids and parts of ShellHub.h. The implementation is split
// by concern: state and pages here, then MainWindowViewModelCommands.cpp, ...Overlays.cpp,
// ...FileSession.cpp, ...Accounts.cpp, ...Templates.cpp and ...Transactions.cpp.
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

    // `messageHost` (not owned) receives the messages instead of the message overlay; none: the
    // overlay shows them.
    MainWindowViewModel(IStorageProvider *storageProvider, const QString &fileToOpen,
                        QObject *parent = nullptr, IMessageHost *messageHost = nullptr);
    ~MainWindowViewModel() override;

    // --- Session state ---
    bool IsFileOpen() const { return _isFileOpen; }
    void SetIsFileOpen(bool value);
    bool IsWriteProtected() const { return _isWriteProtected; }
    void SetIsWriteProtected(bool value);
    bool CanModifyData() const { return _isFileOpen && !_isWriteProtected; }
    // A file is being opened: a worker checks its key and reads its journal, the window stays
    // responsive and shows it. The commands that would start another session wait meanwhile.
    bool IsOpening() const { return _isOpening; }
    // The name of the file being opened (for the busy indicator); empty when none is.
    QString OpeningFileName() const { return _openingFileName; }
    // Ends the running open early (the window closes); its worker drops what it read.
    void CancelOpening();
    // Test-only: runs at the end of every open's job, on its worker, outside the job's own catch.
    static void SetOpenWorkerHookForTests(std::function<void()> hook);
    bool IsStartTabVisible() const { return !_isFileOpen; }
    SQLiteDatabaseInterface *DbInterface() const { return _dbInterface.get(); }
    QString CurrentFilePath() const { return _currentFilePath; }
    QString WindowTitle() const { return _windowTitle; }
    QString SelectedLanguage() const { return _selectedLanguage; }
    IShellView *Window() const { return _window; }
    // Not owned; nullptr: no window (tests).
    void SetWindow(IShellView *window) { _window = window; }
    QList<RecentFileListItem> RecentFiles() const;
    bool AutoOpenFile() const;
    void SetAutoOpenFile(bool value);

    // --- Tabs and selection ---
    int SelectedTabIndex() const { return _selectedTabIndex; }
    void SetSelectedTabIndex(int value);
    ShellTab SelectedTab() const { return static_cast<ShellTab>(_selectedTabIndex); }
    void SetSelectedTab(ShellTab tab) { SetSelectedTabIndex(static_cast<int>(tab)); }
    bool IsTabSelected(ShellTab tab) const { return _isFileOpen && SelectedTab() == tab; }
    bool IsTransactionTabSelected() const { return IsTabSelected(ShellTab::Transactions); }
    bool IsAccountTabSelected() const { return IsTabSelected(ShellTab::Accounts); }
    bool IsTemplateTabSelected() const { return IsTabSelected(ShellTab::Templates); }
    bool IsEvaluationTabSelected() const { return IsTabSelected(ShellTab::Evaluation); }
    bool IsInOutEvalTabSelected() const { return IsTabSelected(ShellTab::InOutEval); }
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

    // --- Overlays (one flag and one title per OverlayId; see OverlayEntries) ---
    bool IsOverlayVisible(OverlayId id) const;
    // Raises the overlay's flag property when it changes.
    void SetOverlayVisible(OverlayId id, bool value);
    QString OverlayTitle(OverlayId id) const { return _overlayTitles.at(Index(id)); }
    // Raises the overlay's title property when it changes.
    void SetOverlayTitle(OverlayId id, const QString &title);
    // By flag name ("IsAccountPanelVisible"); an unknown name throws std::invalid_argument.
    bool IsOverlayVisible(const QString &flagName) const;
    void SetOverlayVisible(const QString &flagName, bool value);
    static const QStringList &OverlayFlagNames();
    bool IsNewFileWizardVisible() const { return IsOverlayVisible(OverlayId::NewFile); }
    void SetIsNewFileWizardVisible(bool value) { SetOverlayVisible(OverlayId::NewFile, value); }
    bool IsPasswordInputPanelVisible() const { return IsOverlayVisible(OverlayId::PasswordInput); }
    void SetIsPasswordInputPanelVisible(bool value) { SetOverlayVisible(OverlayId::PasswordInput, value); }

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

    // The transaction dialog: one view model per opening, dropped when it ends. The dialog of an
    // import line takes the same place (PlaceTransactionPanel) with the import's own handlers.
    ::TransactionPanelViewModel *TransactionPanelViewModel() const { return _transactionPanelViewModel; }
    // Puts the dialog on the one transaction frame (dropping the one before) and shows it; the
    // caller connects how it ends. DropTransactionPanel releases it again.
    void PlaceTransactionPanel(::TransactionPanelViewModel *dialog, const QString &title);
    void DropTransactionPanel();
    void OpenNewTransactionDialog();
    void OpenEditTransactionDialog(int journalEntryId);
    void OpenDeleteTransactionDialog(int journalEntryId);
    void OnTransactionOperationCompleted(bool success);
    void OnTransactionApplied(int newId);
    void OnTransactionPanelCancelled();

    // The settings, file settings, import rules, About and terms panels, and the year-end close.
    PanelHosting *Panels() const { return _panels; }
    CsvImportHosting *CsvImport() const { return _csvImport; }
    YearEndCloseFlow *YearEndClose() const { return _yearEndClose; }

    // --- Commands ---
    Command *ChangeLanguageCommand() const { return CommandOf(ShellCommandId::ChangeLanguage); }
    Command *NewFileCommand() const { return CommandOf(ShellCommandId::NewFile); }
    Command *NewAccountCommand() const { return CommandOf(ShellCommandId::NewAccount); }
    Command *EditAccountCommand() const { return CommandOf(ShellCommandId::EditAccount); }
    Command *DeleteAccountCommand() const { return CommandOf(ShellCommandId::DeleteAccount); }
    Command *MoveAccountUpCommand() const { return CommandOf(ShellCommandId::MoveAccountUp); }
    Command *MoveAccountDownCommand() const { return CommandOf(ShellCommandId::MoveAccountDown); }
    Command *CloseFileCommand() const { return CommandOf(ShellCommandId::CloseFile); }
    Command *CloseAndCarryForwardCommand() const { return CommandOf(ShellCommandId::CloseAndCarryForward); }
    Command *OpenFileCommand() const { return CommandOf(ShellCommandId::OpenFile); }
    Command *AddRecordCommand() const { return CommandOf(ShellCommandId::AddRecord); }
    Command *NewTransactionCommand() const { return CommandOf(ShellCommandId::NewTransaction); }
    Command *EditTransactionCommand() const { return CommandOf(ShellCommandId::EditTransaction); }
    Command *DeleteTransactionCommand() const { return CommandOf(ShellCommandId::DeleteTransaction); }
    Command *FilterTransactionsCommand() const { return CommandOf(ShellCommandId::FilterTransactions); }
    Command *AddTemplateCommand() const { return CommandOf(ShellCommandId::AddTemplate); }
    Command *EditTemplateCommand() const { return CommandOf(ShellCommandId::EditTemplate); }
    Command *DeleteTemplateCommand() const { return CommandOf(ShellCommandId::DeleteTemplate); }
    Command *ShowSettingsCommand() const { return CommandOf(ShellCommandId::ShowSettings); }
    Command *ShowFileSettingsCommand() const { return CommandOf(ShellCommandId::ShowFileSettings); }
    Command *ShowImportRulesCommand() const { return CommandOf(ShellCommandId::ShowImportRules); }
    Command *ShowAboutCommand() const { return CommandOf(ShellCommandId::ShowAbout); }
    Command *ImportCsvCommand() const { return CommandOf(ShellCommandId::ImportCsv); }
    Command *SwitchToNextTabCommand() const { return CommandOf(ShellCommandId::SwitchToNextTab); }
    Command *OpenRecentFileCommand() const { return CommandOf(ShellCommandId::OpenRecentFile); }
    Command *RemoveRecentFileCommand() const { return CommandOf(ShellCommandId::RemoveRecentFile); }
    // The 26 commands in their fixed order, with their names (for tables and tests).
    QList<QPair<QString, Command *>> AllCommands() const;

    // The command of an id below ShellCommandCount; throws std::logic_error for any other.
    Command *CommandOf(ShellCommandId id) const;

    // The work behind a command, registered once per id from the rows of ShellHub.h when the view
    // model is made. A second handler for one id, or an id out of range, throws std::logic_error.
    void SetCommandHandler(ShellCommandId id, ShellCommandHandler handler);
    // Runs the id's handler, if any; an id out of range throws std::logic_error.
    void RunHandler(ShellCommandId id, const QVariant &parameter = QVariant());

    // --- Account dialogs ---
    AccountPanelViewModel *GetAccountPanelViewModel() const { return _accountPanelViewModel; }
    void OpenNewAccountDialog(int accountId);
    void OpenEditAccountDialog(int accountId);
    void OpenDeleteAccountDialog(int accountId);
    void MoveAccountUp(int accountId);
    void MoveAccountDown(int accountId);
    // The open transaction and template dialogs that may ask for a new account (null: none).
    void SetTransactionPanelRequester(IAccountCreationRequester *requester)
    {
        _transactionRequester = requester;
    }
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
    void ShowErrorMessage(const QString &message, const QString &title) override;
    void ShowInformationMessage(const QString &message, const QString &title) override;
    void ShowWarningMessage(const QString &message, const QString &title) override;
    void ShowErrorMessageWithCheckbox(const QString &title, const QString &message,
                                      const QString &checkboxText, std::function<void(bool)> onCompleted);
    void ShowConfirmationMessage(const QString &title, const QString &message,
                                 std::function<void(bool)> callback) override;
    void ShowCautiousConfirmationMessage(const QString &title, const QString &message,
                                         std::function<void(bool)> callback) override;
    void ShowConfirmationWithCheckbox(const QString &title, const QString &message,
                                      const QString &checkboxText, std::function<void(bool, bool)> callback,
                                      const QString &okButtonText, const QString &cancelButtonText) override;
    ProgressDialogHandles ShowProgressDialog(const QString &title, const QString &message) override;
    void OpenTemplateDialogWithData(const TemplateDialogRequest &request,
                                    std::function<void(const SavedTemplateData &)> onSaved) override;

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
    void RegisterHandlers();
    static std::size_t Index(OverlayId id) { return static_cast<std::size_t>(id); }
    void ShowTransactionPanel(::TransactionPanelViewModel *dialog, const QString &title);
    void ShowAccountPanel(AccountPanelViewModel *viewModel, const QString &title);
    void MoveAccount(int accountId, int direction);
    void OnAccountOperationCompleted(bool success);
    void OnAccountPanelCancelled();
    void DropAccountPanel();
    void ClosePasswordPrompt();
    struct OpenedFile;
    // The part of an open on a worker: nothing but its own connection and the given values.
    // The text ranks are made there only when the journal is sorted by text (`ranksNow`): else the
    // rows are shown first and RankTextsLater makes them.
    static std::shared_ptr<OpenedFile> OpenOnWorker(const QString &filePath, const QString &password,
                                                    const QLocale &culture, bool ranksNow,
                                                    const std::shared_ptr<std::atomic<bool>> &cancel,
                                                    const std::function<void(qint64)> &rowsExpected);
    void RankTextsLater(OpenedFile &opened);
    // The closed file's fingerprint for the recent files, hashed on a worker.
    void UpdateFingerprintLater(const QString &path);
    void HandleOpenResult(const FileOpenService::FileOpenResult &result, const QString &filePath,
                          const QString &errorMessage, bool isFromRecentFiles, OpenedFile *opened = nullptr);
    void HandleSuccessfulOpen(std::shared_ptr<SQLiteDatabaseConnector> connector, const QString &filePath,
                              OpenedFile *opened);
    void SetIsOpening(bool value, const QString &fileName = QString());

    IStorageProvider *_storageProvider;
    Subscriptions _subscriptions;
    std::unique_ptr<FileLockManager> _fileLockManager;
    std::unique_ptr<FileOpenService> _fileOpenService;
    std::unique_ptr<SQLiteDatabaseInterface> _dbInterface;
    IMessageHost *_messageHost = nullptr;
    MessagePanelHost *_messagePanelHost = nullptr;
    IShellView *_window = nullptr;
    bool _disposed = false;
    int _workerFlows = 0;

    bool _isFileOpen = false;
    bool _isWriteProtected = false;
    bool _isOpening = false;
    QString _openingFileName;
    std::shared_ptr<std::atomic<bool>> _openCancel; // of the running open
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

    std::array<bool, OverlayCount> _overlayVisible{};
    std::array<QString, OverlayCount> _overlayTitles;
    ::TemplatePanelViewModel *_templatePanelViewModel = nullptr;
    NewFileWizardViewModel *_newFileWizardViewModel = nullptr;
    QPointer<PasswordInputPanelViewModel> _passwordInputPanelViewModel;
    PanelHosting *_panels = nullptr;
    CsvImportHosting *_csvImport = nullptr;
    YearEndCloseFlow *_yearEndClose = nullptr;
    QPointer<TransactionFilterPanelViewModel> _transactionFilterPanelViewModel;
    ::TransactionPanelViewModel *_transactionPanelViewModel = nullptr;

    std::array<ShellCommandHandler, ShellHandlerCount> _commandHandlers;

    std::unique_ptr<FileFigures> _fileFigures;
    QPointer<AccountPanelViewModel> _accountPanelViewModel;
    IAccountCreationRequester *_transactionRequester = nullptr;
    IAccountCreationRequester *_templateRequester = nullptr;
    std::optional<bool> _accountCreationForSource;
    bool _accountCreationFromTemplate = false;

    std::array<Command *, ShellCommandCount> _commands{};
};
