#include "shell/MainWindowViewModel.h"

#include <QFileInfo>
#include <QFuture>
#include <QLocale>

#include <exception>
#include <utility>

#include "accounts/AccountPageViewModel.h"
#include "services/FileFigures.h"
#include "controls/DraggableOverlay.h"
#include "controls/FocusFacade.h"
#include "core/CompositeFormatter.h"
#include "core/DocumentPortalPathResolver.h"
#include "core/FileLockManager.h"
#include "core/FileSettings.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/MessageBus.h"
#include "core/UserSettings.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "dialogs/AppLanguage.h"
#include "dialogs/NewFileWizardViewModel.h"
#include "dialogs/PasswordInputPanelViewModel.h"
#include "evaluation/EvaluationPageViewModel.h"
#include "evaluation/InOutEvalPageViewModel.h"
#include "mvvm/UiDispatcher.h"
#include "services/FileOpenService.h"
#include "services/IStorageProvider.h"
#include "shell/MessagePanelHost.h"
#include "shell/PanelHosting.h"
#include "shell/PlatformHooks.h"
#include "shell/ShellFocus.h"
#include "shell/YearEndCloseFlow.h"
#include "templates/TemplatePageViewModel.h"
#include "templates/TemplatePanelViewModel.h"
#include "transactions/TransactionPageViewModel.h"

namespace {

QString Res(const char *key)
{
    return General::GetResource(QString::fromLatin1(key));
}

QString FormatRes(const char *key, const QVariantList &args)
{
    const QString format = Res(key);
    return CompositeFormatter::TryFormat(format, args).value_or(format);
}

QString LanguageOfUi()
{
    return QLocale().name().startsWith(QLatin1String("de")) ? QStringLiteral("de-DE")
                                                            : QStringLiteral("en-US");
}

void Checkpoint(const char *text)
{
    General::LogStartupCheckpoint(QString::fromLatin1(text));
}

} // namespace

const QStringList &MainWindowViewModel::OverlayFlagNames()
{
    static const QStringList names = {
        QStringLiteral("IsAccountPanelVisible"),
        QStringLiteral("IsTransactionPanelVisible"),
        QStringLiteral("IsTransactionFilterPanelVisible"),
        QStringLiteral("IsTemplatePanelVisible"),
        QStringLiteral("IsSettingsPanelVisible"),
        QStringLiteral("IsDatabaseSettingsPanelVisible"),
        QStringLiteral("IsImportRulesPanelVisible"),
        QStringLiteral("IsAboutPanelVisible"),
        QStringLiteral("IsDisclaimerPanelVisible"),
        QStringLiteral("IsCsvImportPanelVisible"),
        QStringLiteral("IsMessagePanelVisible"),
        QStringLiteral("IsUnusedAccountsPanelVisible"),
        QStringLiteral("IsCarryForwardOptionsPanelVisible"),
    };
    return names;
}

MainWindowViewModel::MainWindowViewModel(IStorageProvider *storageProvider, const QString &fileToOpen,
                                         QObject *parent)
    : ViewModelBase(parent), _storageProvider(storageProvider)
{
    _fileLockManager = std::make_unique<FileLockManager>();
    _fileOpenService = std::make_unique<FileOpenService>();
    Checkpoint("MainWindowViewModel ctor: Creating commands");

    _selectedLanguage = LanguageOfUi();
    _accountDialogTitle = Res("NewAccount");
    _transactionDialogTitle = Res("NewTransaction");
    _transactionFilterDialogTitle = QStringLiteral("");
    _templateDialogTitle = Res("NewTemplate");
    _newFileDialogTitle = Res("New_File");
    _settingsDialogTitle = Res("Settings");
    _databaseSettingsDialogTitle = Res("DatabaseFileProperties");
    _unusedAccountsDialogTitle = QStringLiteral("");
    _carryForwardOptionsDialogTitle = QStringLiteral("");
    _aboutDialogTitle = Res("AboutDialogTitle");
    _disclaimerDialogTitle = Res("DisclaimerTitle");
    _csvImportDialogTitle = Res("ImportCsvDialogTitle");
    _importRulesDialogTitle = Res("ImportRulesDialogTitle");
    for (const QString &flag : OverlayFlagNames())
        _overlayFlags.insert(flag, false);
    _messagePanelHost = new MessagePanelHost(this);
    connect(_messagePanelHost, &ViewModelBase::propertyChanged, this, [this](const QString &name) {
        if (name == QLatin1String("IsMessagePanelVisible") || name == QLatin1String("MessagePanelViewModel"))
            emit propertyChanged(name);
    });

    CreateCommands();
    RegisterAccountHandlers();
    RegisterTransactionHandlers();
    _panels = new PanelHosting(this);
    _yearEndClose = new YearEndCloseFlow(this);
    Checkpoint("MainWindowViewModel ctor: Commands created");

    UserSettings::NormalizeRecentFiles();
    ScheduleStartupFile(fileToOpen);

    Checkpoint("MainWindowViewModel ctor: Creating page ViewModels");
    CreatePages();
    Checkpoint("MainWindowViewModel ctor: Page ViewModels created");

    if (_storageProvider) {
        _newFileWizardViewModel = new NewFileWizardViewModel(
            _storageProvider, qEnvironmentVariableIsSet("FLATPAK_ID"), HostPathResolver(), this);
        connect(_newFileWizardViewModel, &NewFileWizardViewModel::FileCreated, this,
                [this](std::shared_ptr<SQLiteDatabaseConnector> connector, const QString &path) {
                    OnFileCreated(std::move(connector), path);
                });
        connect(_newFileWizardViewModel, &NewFileWizardViewModel::Cancelled, this,
                [this] { OnNewFileCancelled(); });
        connect(_newFileWizardViewModel, &NewFileWizardViewModel::ErrorOccurred, this,
                [this](const QString &message, const QString &title) { ShowErrorMessage(message, title); });
        connect(_newFileWizardViewModel, &ViewModelBase::propertyChanged, this, [this](const QString &name) {
            if (name == QLatin1String("IsCreating") && !IsBusy()) emit BusyEnded();
        });
    }

    Checkpoint("MainWindowViewModel ctor: Setting up subscriptions");
    SubscribeBus();

    UiDispatcher::Post(
        [this] {
            UiDispatcher::Delay(
                5000, [] { PlatformHooks::CheckForUpdate()(); }, this);
        },
        this);
    if (UserSettings::DisclaimerAcceptedVersion() <= 0)
        UiDispatcher::Post([this] { RunHandler(QStringLiteral("ShowDisclaimerPanel"), QVariant()); }, this);
}

MainWindowViewModel::~MainWindowViewModel()
{
    Dispose();
}

void MainWindowViewModel::CreateCommands()
{
    auto always = [](const QVariant &) { return true; };
    auto open = [this](const QVariant &) { return _isFileOpen; };
    auto modify = [this](const QVariant &) { return CanModifyData(); };
    const QStringList openNames = {QStringLiteral("IsFileOpen")};
    const QStringList modifyNames = {QStringLiteral("IsFileOpen"), QStringLiteral("IsWriteProtected"),
                                     QStringLiteral("CanModifyData")};

    auto make = [this](Command::CanExecuteFn canExecute, const QStringList &observed,
                       Command::ExecuteFn execute) {
        auto *command = new Command(std::move(execute), std::move(canExecute), this);
        if (!observed.isEmpty()) command->ObserveProperties(this, observed);
        return command;
    };
    auto handler = [this](const char *name) {
        const QString commandName = QString::fromLatin1(name);
        return [this, commandName](const QVariant &parameter) { RunHandler(commandName, parameter); };
    };

    _changeLanguageCommand = make(always, {}, [this](const QVariant &p) { ChangeLanguage(p.toString()); });
    _newFileCommand = make(always, {}, [this](const QVariant &) { ShowNewFilePanel(); });
    _newAccountCommand = make(modify, modifyNames, handler("NewAccountCommand"));
    _editAccountCommand = make(open, openNames, handler("EditAccountCommand"));
    _deleteAccountCommand = make(modify, modifyNames, handler("DeleteAccountCommand"));
    _moveAccountUpCommand = make(modify, modifyNames, handler("MoveAccountUpCommand"));
    _moveAccountDownCommand = make(modify, modifyNames, handler("MoveAccountDownCommand"));
    _closeFileCommand = make(open, openNames, [this](const QVariant &) { CloseFile(); });
    _closeAndCarryForwardCommand = make(modify, modifyNames, handler("CloseAndCarryForwardCommand"));
    _openFileCommand = make(always, {}, [this](const QVariant &) { OpenFileDialogAsync(); });
    _addRecordCommand = make(modify, modifyNames, handler("AddRecordCommand"));
    _newTransactionCommand = make(modify, modifyNames, handler("AddRecordCommand"));
    _editTransactionCommand = make(open, openNames, handler("EditTransactionCommand"));
    _deleteTransactionCommand = make(modify, modifyNames, handler("DeleteTransactionCommand"));
    _filterTransactionsCommand =
        make(open, openNames, [this](const QVariant &) { OpenTransactionFilterDialog(); });
    _addTemplateCommand = make(modify, modifyNames, handler("AddTemplateCommand"));
    _editTemplateCommand = make(open, openNames, handler("EditTemplateCommand"));
    _deleteTemplateCommand = make(modify, modifyNames, handler("DeleteTemplateCommand"));
    SetCommandHandler(QStringLiteral("AddTemplateCommand"),
                      [this](const QVariant &) { OpenNewTemplateDialog(); });
    SetCommandHandler(QStringLiteral("EditTemplateCommand"),
                      [this](const QVariant &p) { OpenEditTemplateDialog(p.toString()); });
    SetCommandHandler(QStringLiteral("DeleteTemplateCommand"),
                      [this](const QVariant &p) { OpenDeleteTemplateDialog(p.toString()); });
    _showSettingsCommand = make(always, {}, handler("ShowSettingsCommand"));
    _showFileSettingsCommand = make(open, openNames, handler("ShowFileSettingsCommand"));
    _showImportRulesCommand = make(open, openNames, handler("ShowImportRulesCommand"));
    _showAboutCommand = make(always, {}, handler("ShowAboutCommand"));
    _importCsvCommand = make(modify, modifyNames, handler("ImportCsvCommand"));
    _switchToNextTabCommand = make(always, {}, [this](const QVariant &) { SwitchToNextTab(); });
    _openRecentFileCommand =
        make(always, {}, [this](const QVariant &p) { OpenRecentFileByPathAsync(p.toString()); });
    _removeRecentFileCommand =
        make(always, {}, [this](const QVariant &p) { RemoveRecentFile(p.toString()); });
}

QList<QPair<QString, Command *>> MainWindowViewModel::AllCommands() const
{
    return {
        {QStringLiteral("ChangeLanguageCommand"), _changeLanguageCommand},
        {QStringLiteral("NewFileCommand"), _newFileCommand},
        {QStringLiteral("NewAccountCommand"), _newAccountCommand},
        {QStringLiteral("EditAccountCommand"), _editAccountCommand},
        {QStringLiteral("DeleteAccountCommand"), _deleteAccountCommand},
        {QStringLiteral("MoveAccountUpCommand"), _moveAccountUpCommand},
        {QStringLiteral("MoveAccountDownCommand"), _moveAccountDownCommand},
        {QStringLiteral("CloseFileCommand"), _closeFileCommand},
        {QStringLiteral("CloseAndCarryForwardCommand"), _closeAndCarryForwardCommand},
        {QStringLiteral("OpenFileCommand"), _openFileCommand},
        {QStringLiteral("AddRecordCommand"), _addRecordCommand},
        {QStringLiteral("NewTransactionCommand"), _newTransactionCommand},
        {QStringLiteral("EditTransactionCommand"), _editTransactionCommand},
        {QStringLiteral("DeleteTransactionCommand"), _deleteTransactionCommand},
        {QStringLiteral("FilterTransactionsCommand"), _filterTransactionsCommand},
        {QStringLiteral("AddTemplateCommand"), _addTemplateCommand},
        {QStringLiteral("EditTemplateCommand"), _editTemplateCommand},
        {QStringLiteral("DeleteTemplateCommand"), _deleteTemplateCommand},
        {QStringLiteral("ShowSettingsCommand"), _showSettingsCommand},
        {QStringLiteral("ShowFileSettingsCommand"), _showFileSettingsCommand},
        {QStringLiteral("ShowImportRulesCommand"), _showImportRulesCommand},
        {QStringLiteral("ShowAboutCommand"), _showAboutCommand},
        {QStringLiteral("ImportCsvCommand"), _importCsvCommand},
        {QStringLiteral("SwitchToNextTabCommand"), _switchToNextTabCommand},
        {QStringLiteral("OpenRecentFileCommand"), _openRecentFileCommand},
        {QStringLiteral("RemoveRecentFileCommand"), _removeRecentFileCommand},
    };
}

void MainWindowViewModel::SetCommandHandler(const QString &commandName,
                                            std::function<void(const QVariant &)> handler)
{
    _commandHandlers.insert(commandName, std::move(handler));
}

void MainWindowViewModel::RunHandler(const QString &commandName, const QVariant &parameter)
{
    // Dialog commands act only on an open file (the always-enabled ones excepted).
    const auto it = _commandHandlers.constFind(commandName);
    if (it != _commandHandlers.constEnd() && *it) (*it)(parameter);
}

void MainWindowViewModel::ScheduleStartupFile(const QString &fileToOpen)
{
    QString path;
    if (!fileToOpen.isEmpty() && QFileInfo(fileToOpen).isFile()) {
        path = fileToOpen;
    } else if (UserSettings::AutoOpenFile()) {
        const QStringList &recent = UserSettings::RecentFiles();
        if (!recent.isEmpty() && QFileInfo(recent.first()).isFile()) path = recent.first();
    }
    if (!path.isEmpty()) UiDispatcher::Post([this, path] { OpenFileByPathAsync(path); }, this);
}

void MainWindowViewModel::CreatePages()
{
    _accountViewModel = new AccountPageViewModel(this);
    _transactionViewModel = new TransactionPageViewModel(this);
    _templateViewModel = new TemplatePageViewModel(this);
    _evaluationViewModel = new EvaluationPageViewModel(this);
    _inOutEvalViewModel = new InOutEvalPageViewModel(this);

    const QString sortOrder = QStringLiteral("IsInDefaultSortOrder");
    _subscriptions.Add(connect(_accountViewModel, &ViewModelBase::propertyChanged, this,
                               [this, sortOrder](const QString &n) {
                                   if (n == sortOrder)
                                       Raise({QStringLiteral("IsAccountsInDefaultSortOrder"),
                                              QStringLiteral("CanMoveSelectedAccountUp"),
                                              QStringLiteral("CanMoveSelectedAccountDown")});
                               }));
    _subscriptions.Add(connect(_transactionViewModel, &ViewModelBase::propertyChanged, this,
                               [this, sortOrder](const QString &n) {
                                   if (n == sortOrder)
                                       Raise(QStringLiteral("IsTransactionsInDefaultSortOrder"));
                                   else if (n == QLatin1String("IsFilterActive") ||
                                            n == QLatin1String("StoredFilterCriteria"))
                                       Raise({QStringLiteral("IsTransactionFilterActive"),
                                              QStringLiteral("HasStoredFilterCriteria"),
                                              QStringLiteral("CanToggleTransactionFilter")});
                               }));
    _subscriptions.Add(connect(_templateViewModel, &ViewModelBase::propertyChanged, this,
                               [this, sortOrder](const QString &n) {
                                   if (n == sortOrder) Raise(QStringLiteral("IsTemplatesInDefaultSortOrder"));
                               }));
    _subscriptions.Add(connect(_evaluationViewModel, &ViewModelBase::propertyChanged, this,
                               [this, sortOrder](const QString &n) {
                                   if (n == sortOrder)
                                       Raise(QStringLiteral("IsEvaluationInDefaultSortOrder"));
                                   else if (n == QLatin1String("ShowDeltaTotal"))
                                       Raise({QStringLiteral("ShowEvaluationDeltaTotal"),
                                              QStringLiteral("IsEvaluationPeriodComboBoxEnabled")});
                                   else if (n == QLatin1String("ShowDeltaOwn"))
                                       Raise({QStringLiteral("ShowEvaluationDeltaOwn"),
                                              QStringLiteral("IsEvaluationPeriodComboBoxEnabled")});
                                   else if (n == QLatin1String("PeriodMode"))
                                       Raise(QStringLiteral("EvaluationPeriodModeIndex"));
                               }));
    _subscriptions.Add(connect(_inOutEvalViewModel, &ViewModelBase::propertyChanged, this,
                               [this, sortOrder](const QString &n) {
                                   if (n == sortOrder)
                                       Raise(QStringLiteral("IsInOutEvalInDefaultSortOrder"));
                                   else if (n == QLatin1String("HasCustomReferenceValue"))
                                       Raise(QStringLiteral("InOutEvalHasCustomReferenceValue"));
                               }));
}

void MainWindowViewModel::SubscribeBus()
{
    MessageBus &bus = MessageBus::Current();
    _subscriptions.Add(bus.Listen<DatabaseOpenedEvent>(this, [this] { SetIsFileOpen(true); }));
    _subscriptions.Add(bus.Listen<DatabaseClosedEvent>(this, [this] {
        SetIsFileOpen(false);
        Raise({QStringLiteral("IsTransactionFilterActive"), QStringLiteral("HasStoredFilterCriteria"),
               QStringLiteral("CanToggleTransactionFilter")});
    }));
    _subscriptions.Add(bus.Listen<CultureChangedEvent>(this, [this] {
        Set(_selectedLanguage, LanguageOfUi(), QStringLiteral("SelectedLanguage"));
        if (IsOverlayVisible(QStringLiteral("IsSettingsPanelVisible")))
            Set(_settingsDialogTitle, Res("Settings"), QStringLiteral("SettingsDialogTitle"));
        // Computed texts of this view model follow the new table.
        UpdateWindowTitle();
        Raise(QStringLiteral("RecentFiles"));
    }));
}

// --- State ---

void MainWindowViewModel::SetIsFileOpen(bool value)
{
    Set(_isFileOpen, value, QStringLiteral("IsFileOpen"));
    Raise({QStringLiteral("IsStartTabVisible"), QStringLiteral("IsAccountTabSelected"),
           QStringLiteral("IsTransactionTabSelected"), QStringLiteral("IsTemplateTabSelected"),
           QStringLiteral("IsEvaluationTabSelected"), QStringLiteral("IsInOutEvalTabSelected"),
           QStringLiteral("CanModifyData"), QStringLiteral("CanMoveSelectedAccountUp"),
           QStringLiteral("CanMoveSelectedAccountDown")});
}

void MainWindowViewModel::SetIsWriteProtected(bool value)
{
    Set(_isWriteProtected, value, QStringLiteral("IsWriteProtected"));
    RaiseWriteProtectionDependents();
    UpdateWindowTitle();
}

void MainWindowViewModel::RaiseWriteProtectionDependents()
{
    Raise({QStringLiteral("CanModifyData"), QStringLiteral("CanDeleteSelectedAccount"),
           QStringLiteral("CanDeleteSelectedTransaction"), QStringLiteral("CanDeleteSelectedTemplate")});
}

QList<RecentFileListItem> MainWindowViewModel::RecentFiles() const
{
    QList<RecentFileListItem> items;
    for (const QString &path : UserSettings::RecentFiles())
        items.append(RecentFileListItem(path, LinuxDocumentPortalPathResolver::GetDisplayPath(path)));
    return items;
}

bool MainWindowViewModel::AutoOpenFile() const
{
    return UserSettings::AutoOpenFile();
}

void MainWindowViewModel::SetAutoOpenFile(bool value)
{
    UserSettings::SetAutoOpenFile(value);
    Raise(QStringLiteral("AutoOpenFile"));
}

void MainWindowViewModel::SetSelectedTabIndex(int value)
{
    Set(_selectedTabIndex, value, QStringLiteral("SelectedTabIndex"));
    Raise({QStringLiteral("IsTransactionTabSelected"), QStringLiteral("IsAccountTabSelected"),
           QStringLiteral("IsTemplateTabSelected"), QStringLiteral("IsEvaluationTabSelected"),
           QStringLiteral("IsInOutEvalTabSelected")});
}

void MainWindowViewModel::SetSelectedAccountId(int value)
{
    Set(_selectedAccountId, value, QStringLiteral("SelectedAccountId"));
    Raise({QStringLiteral("CanMoveSelectedAccountUp"), QStringLiteral("CanMoveSelectedAccountDown"),
           QStringLiteral("CanEditSelectedAccount"), QStringLiteral("CanDeleteSelectedAccount")});
}

void MainWindowViewModel::SetSelectedTransactionId(int value)
{
    Set(_selectedTransactionId, value, QStringLiteral("SelectedTransactionId"));
    Raise({QStringLiteral("CanEditSelectedTransaction"), QStringLiteral("CanDeleteSelectedTransaction")});
}

void MainWindowViewModel::SetSelectedTemplateName(const QString &value)
{
    Set(_selectedTemplateName, value, QStringLiteral("SelectedTemplateName"));
    Raise({QStringLiteral("CanEditSelectedTemplate"), QStringLiteral("CanDeleteSelectedTemplate")});
}

bool MainWindowViewModel::CanMoveSelectedAccount(int direction) const
{
    if (_selectedAccountId <= 0) return false;
    if (_accountViewModel && !_accountViewModel->IsInDefaultSortOrder()) return false;
    if (!_isFileOpen || !_dbInterface) return false;
    if (_selectedAccountId >= 1 && _selectedAccountId <= 3) return false;
    try {
        return _dbInterface->CanMoveAccount(_selectedAccountId, direction);
    } catch (...) {
        return false;
    }
}

// --- Page read-throughs ---

bool MainWindowViewModel::IsAccountsInDefaultSortOrder() const
{
    return !_accountViewModel || _accountViewModel->IsInDefaultSortOrder();
}
bool MainWindowViewModel::IsTransactionsInDefaultSortOrder() const
{
    return !_transactionViewModel || _transactionViewModel->IsInDefaultSortOrder();
}
bool MainWindowViewModel::IsTemplatesInDefaultSortOrder() const
{
    return !_templateViewModel || _templateViewModel->IsInDefaultSortOrder();
}
bool MainWindowViewModel::IsEvaluationInDefaultSortOrder() const
{
    return !_evaluationViewModel || _evaluationViewModel->IsInDefaultSortOrder();
}
bool MainWindowViewModel::IsInOutEvalInDefaultSortOrder() const
{
    return !_inOutEvalViewModel || _inOutEvalViewModel->IsInDefaultSortOrder();
}
int MainWindowViewModel::EvaluationPeriodModeIndex() const
{
    return _evaluationViewModel ? _evaluationViewModel->PeriodMode() : 0;
}
void MainWindowViewModel::SetEvaluationPeriodModeIndex(int value)
{
    if (!_evaluationViewModel) return;
    _evaluationViewModel->SetPeriodMode(value);
    Raise(QStringLiteral("EvaluationPeriodModeIndex"));
}
bool MainWindowViewModel::ShowEvaluationDeltaTotal() const
{
    return _evaluationViewModel ? _evaluationViewModel->ShowDeltaTotal() : true;
}
void MainWindowViewModel::SetShowEvaluationDeltaTotal(bool value)
{
    if (!_evaluationViewModel) return;
    _evaluationViewModel->SetShowDeltaTotal(value);
    Raise({QStringLiteral("ShowEvaluationDeltaTotal"), QStringLiteral("IsEvaluationPeriodComboBoxEnabled")});
}
bool MainWindowViewModel::ShowEvaluationDeltaOwn() const
{
    return _evaluationViewModel ? _evaluationViewModel->ShowDeltaOwn() : false;
}
void MainWindowViewModel::SetShowEvaluationDeltaOwn(bool value)
{
    if (!_evaluationViewModel) return;
    _evaluationViewModel->SetShowDeltaOwn(value);
    Raise({QStringLiteral("ShowEvaluationDeltaOwn"), QStringLiteral("IsEvaluationPeriodComboBoxEnabled")});
}
bool MainWindowViewModel::IsEvaluationPeriodComboBoxEnabled() const
{
    return !_evaluationViewModel || _evaluationViewModel->ShowDeltaTotal() ||
           _evaluationViewModel->ShowDeltaOwn();
}
bool MainWindowViewModel::InOutEvalHasCustomReferenceValue() const
{
    return _inOutEvalViewModel && _inOutEvalViewModel->HasCustomReferenceValue();
}
bool MainWindowViewModel::IsTransactionFilterActive() const
{
    return _transactionViewModel && _transactionViewModel->IsFilterActive();
}
bool MainWindowViewModel::HasStoredFilterCriteria() const
{
    return _transactionViewModel && _transactionViewModel->HasStoredFilterCriteria();
}
bool MainWindowViewModel::CanToggleTransactionFilter() const
{
    return IsTransactionFilterActive() || HasStoredFilterCriteria();
}

// --- Overlays ---

bool MainWindowViewModel::IsOverlayVisible(const QString &flagName) const
{
    if (flagName == QLatin1String("IsNewFileWizardVisible")) return _isNewFileWizardVisible;
    if (flagName == QLatin1String("IsPasswordInputPanelVisible")) return _isPasswordInputPanelVisible;
    if (flagName == QLatin1String("IsMessagePanelVisible")) return _messagePanelHost->IsMessagePanelVisible();
    return _overlayFlags.value(flagName, false);
}

void MainWindowViewModel::SetOverlayVisible(const QString &flagName, bool value)
{
    if (flagName == QLatin1String("IsNewFileWizardVisible")) return SetIsNewFileWizardVisible(value);
    if (flagName == QLatin1String("IsPasswordInputPanelVisible"))
        return SetIsPasswordInputPanelVisible(value);
    if (flagName == QLatin1String("IsMessagePanelVisible"))
        return _messagePanelHost->SetIsMessagePanelVisible(value);
    auto it = _overlayFlags.find(flagName);
    if (it == _overlayFlags.end() || *it == value) return;
    *it = value;
    emit propertyChanged(flagName);
}

// --- Operations ---

void MainWindowViewModel::ChangeLanguage(const QString &languageCode)
{
    const QString code =
        languageCode.startsWith(QLatin1String("de")) ? QStringLiteral("de") : QStringLiteral("en");
    AppLanguage::SetLanguage(code);
    Set(_selectedLanguage, code == QLatin1String("de") ? QStringLiteral("de-DE") : QStringLiteral("en-US"),
        QStringLiteral("SelectedLanguage"));
}

void MainWindowViewModel::SwitchToNextTab()
{
    if (DraggableOverlay::IsAnyModalActive()) return;
    const QList<int> cycle = _isFileOpen ? QList<int>{1, 2, 3, 4, 5} : QList<int>{0};
    const qsizetype position = cycle.indexOf(_selectedTabIndex);
    if (position < 0) {
        SetSelectedTabIndex(cycle.first());
        return;
    }
    _isSwitchingTabsViaCtrlTab = true;
    SetSelectedTabIndex(cycle.at((position + 1) % cycle.size()));
    _isSwitchingTabsViaCtrlTab = false;
    if (_window) ShellFocus::RestoreFocusToGrid(_window, true);
}

bool MainWindowViewModel::ConsumeSuppressNextProgrammaticTabFocusRestore()
{
    const bool value = _suppressNextProgrammaticTabFocusRestore;
    _suppressNextProgrammaticTabFocusRestore = false;
    return value;
}

void MainWindowViewModel::PrepareForModalFocus()
{
    FocusFacade::ReleaseStickyHeaderLatchForModal();
}

void MainWindowViewModel::UpdateWindowTitle()
{
    QString title = QStringLiteral("Quorvell");
    if (!_currentFilePath.isEmpty()) {
        title = QStringLiteral("Quorvell - ") + QFileInfo(_currentFilePath).fileName();
        if (_isWriteProtected) title += QStringLiteral(" [") + Res("ReadOnly") + QStringLiteral("]");
    }
    Set(_windowTitle, title, QStringLiteral("WindowTitle"));
}

void MainWindowViewModel::LoadWriteProtectionState()
{
    bool writeProtected = false;
    if (_dbInterface) {
        try {
            const DataTable general = _dbInterface->GetGeneral();
            if (general.RowCount() > 0)
                writeProtected = General::ParseDbBool(general.Value(0, QStringLiteral("WriteProtect")));
        } catch (...) {
            writeProtected = false;
        }
    }
    SetIsWriteProtected(writeProtected);
}

bool MainWindowViewModel::IsBusy() const
{
    return _workerFlows > 0 || (_newFileWizardViewModel && _newFileWizardViewModel->IsCreating()) ||
           (_panels && _panels->IsBusy()) || (_yearEndClose && _yearEndClose->IsBusy());
}

void MainWindowViewModel::NotifyBusyChanged()
{
    if (!IsBusy()) emit BusyEnded();
}

void MainWindowViewModel::SetDialogTitle(const QString &propertyName, const QString &title)
{
    const std::pair<const char *, QString *> titles[] = {
        {"AccountDialogTitle", &_accountDialogTitle},
        {"TransactionDialogTitle", &_transactionDialogTitle},
        {"TransactionFilterDialogTitle", &_transactionFilterDialogTitle},
        {"TemplateDialogTitle", &_templateDialogTitle},
        {"NewFileDialogTitle", &_newFileDialogTitle},
        {"SettingsDialogTitle", &_settingsDialogTitle},
        {"DatabaseSettingsDialogTitle", &_databaseSettingsDialogTitle},
        {"UnusedAccountsDialogTitle", &_unusedAccountsDialogTitle},
        {"CarryForwardOptionsDialogTitle", &_carryForwardOptionsDialogTitle},
        {"AboutDialogTitle", &_aboutDialogTitle},
        {"DisclaimerDialogTitle", &_disclaimerDialogTitle},
        {"CsvImportDialogTitle", &_csvImportDialogTitle},
        {"ImportRulesDialogTitle", &_importRulesDialogTitle},
    };
    for (const auto &[name, field] : titles)
        if (propertyName == QLatin1String(name)) Set(*field, title, propertyName);
}

std::shared_ptr<void> MainWindowViewModel::BeginWorkerFlow()
{
    ++_workerFlows;
    QPointer<MainWindowViewModel> self(this);
    return std::shared_ptr<void>(nullptr, [self](void *) {
        UiDispatcher::Post(DispatcherPriority::Default, [self] {
            if (!self) return;
            --self->_workerFlows;
            if (!self->IsBusy()) emit self->BusyEnded();
        });
    });
}

// --- Messages ---

void MainWindowViewModel::ShowErrorMessage(const QString &message, const QString &title)
{
    if (_messageHost)
        _messageHost->ShowErrorMessage(message, title);
    else
        _messagePanelHost->ShowErrorMessage(message, title);
}

void MainWindowViewModel::ShowInformationMessage(const QString &message, const QString &title)
{
    if (_messageHost)
        _messageHost->ShowInformationMessage(message, title);
    else
        _messagePanelHost->ShowInformationMessage(message, title);
}

void MainWindowViewModel::ShowWarningMessage(const QString &message, const QString &title)
{
    _messagePanelHost->ShowWarningMessage(message, title);
}

void MainWindowViewModel::ShowErrorMessageWithCheckbox(const QString &title, const QString &message,
                                                       const QString &checkboxText,
                                                       std::function<void(bool)> onCompleted)
{
    if (_messageHost)
        _messageHost->ShowErrorMessageWithCheckbox(title, message, checkboxText, std::move(onCompleted));
    else
        _messagePanelHost->ShowErrorMessageWithCheckbox(title, message, checkboxText, std::move(onCompleted));
}

void MainWindowViewModel::ShowConfirmationMessage(const QString &title, const QString &message,
                                                  std::function<void(bool)> callback)
{
    _messagePanelHost->ShowConfirmationMessage(title, message, std::move(callback));
}

void MainWindowViewModel::ShowConfirmationWithCheckbox(const QString &title, const QString &message,
                                                       const QString &checkboxText,
                                                       std::function<void(bool, bool)> callback,
                                                       const QString &okButtonText,
                                                       const QString &cancelButtonText)
{
    _messagePanelHost->ShowConfirmationWithCheckbox(title, message, checkboxText, std::move(callback),
                                                    okButtonText, cancelButtonText);
}

ProgressDialogHandles MainWindowViewModel::ShowProgressDialog(const QString &title, const QString &message)
{
    return _messagePanelHost->ShowProgressDialog(title, message);
}

void MainWindowViewModel::OpenNewTemplateDialogWithData(
    std::optional<int> sourceAccountId, std::optional<int> targetAccountId, const QString &text, Money amount,
    std::function<void(const SavedTemplateData &)> callback, const QString &importRawTxt,
    const QString &importPattern1, const QString &importPattern2, const QString &importPattern3,
    std::optional<double> importMatchAmount, std::optional<double> importAmountTolerancePercent,
    bool isSourceAccountLocked, bool isTargetAccountLocked)
{
    OpenEditTemplateDialogWithData(0, QString(), sourceAccountId, targetAccountId, text, amount,
                                   std::move(callback), importRawTxt, importPattern1, importPattern2,
                                   importPattern3, importMatchAmount, importAmountTolerancePercent,
                                   isSourceAccountLocked, isTargetAccountLocked);
}

void MainWindowViewModel::OpenEditTemplateDialogWithData(
    int templateId, const QString &templateName, std::optional<int> sourceAccountId,
    std::optional<int> targetAccountId, const QString &text, Money amount,
    std::function<void(const SavedTemplateData &)> callback, const QString &importRawTxt,
    const QString &importPattern1, const QString &importPattern2, const QString &importPattern3,
    std::optional<double> importMatchAmount, std::optional<double> importAmountTolerancePercent,
    bool isSourceAccountLocked, bool isTargetAccountLocked)
{
    if (!DbInterface()) return;
    FocusFacade::ReleaseStickyHeaderLatchForModal();
    const bool isEdit = !templateName.isEmpty();
    SetTemplateDialog(Res(isEdit ? "EditTemplate" : "NewTemplate"),
                      new ::TemplatePanelViewModel(DbInterface(), isEdit, templateId, templateName, this),
                      false);
    _templatePanelViewModel->PreFillFromTransaction(
        sourceAccountId, targetAccountId, text, amount, importRawTxt, importPattern1, importPattern2,
        importPattern3, importMatchAmount, importAmountTolerancePercent);
    _templatePanelViewModel->SetIsSourceAccountLocked(isSourceAccountLocked);
    _templatePanelViewModel->SetIsTargetAccountLocked(isTargetAccountLocked);
    connect(_templatePanelViewModel, &::TemplatePanelViewModel::TemplateOperationCompletedWithData, this,
            [this, callback](const SavedTemplateData &data) {
                // Closing drops this connection; keep the callback past it.
                const auto done = callback;
                OnTemplateOperationCompleted(true);
                if (done) done(data);
            });
    SetOverlayVisible(QStringLiteral("IsTemplatePanelVisible"), true);
}

void MainWindowViewModel::OpenNewTemplateDialog()
{
    if (!DbInterface()) return;
    FocusFacade::ReleaseStickyHeaderLatchForModal();
    SetTemplateDialog(Res("NewTemplate"),
                      new ::TemplatePanelViewModel(DbInterface(), false, 0, QString(), this), true);
    SetOverlayVisible(QStringLiteral("IsTemplatePanelVisible"), true);
}

void MainWindowViewModel::OpenEditTemplateDialog(const QString &templateName)
{
    if (!DbInterface() || templateName.isEmpty()) return;
    FocusFacade::ReleaseStickyHeaderLatchForModal();
    const QString title =
        _isWriteProtected ? Res("ViewTemplate") + QStringLiteral(" [") + Res("ReadOnly") + QStringLiteral("]")
                          : Res("EditTemplate");
    auto *dialog = new ::TemplatePanelViewModel(DbInterface(), true, 0, templateName, this);
    dialog->SetIsReadOnly(_isWriteProtected);
    SetTemplateDialog(title, dialog, true);
    SetOverlayVisible(QStringLiteral("IsTemplatePanelVisible"), true);
}

void MainWindowViewModel::OpenDeleteTemplateDialog(const QString &templateName)
{
    if (!DbInterface() || templateName.isEmpty()) return;
    ::TemplatePanelViewModel::ShowDeleteAsync(DbInterface(), templateName);
}

void MainWindowViewModel::SetTemplateDialog(const QString &title, ::TemplatePanelViewModel *dialog,
                                            bool closeOnCompleted)
{
    DropTemplateDialog();
    Set(_templateDialogTitle, title, QStringLiteral("TemplateDialogTitle"));
    _templatePanelViewModel = dialog;
    if (closeOnCompleted)
        connect(dialog, &::TemplatePanelViewModel::TemplateOperationCompleted, this,
                &MainWindowViewModel::OnTemplateOperationCompleted);
    connect(dialog, &::TemplatePanelViewModel::Cancelled, this,
            &MainWindowViewModel::OnTemplatePanelCancelled);
    Raise(QStringLiteral("TemplatePanelViewModel"));
}

void MainWindowViewModel::DropTemplateDialog()
{
    if (!_templatePanelViewModel) return;
    ::TemplatePanelViewModel *dialog = _templatePanelViewModel;
    _templatePanelViewModel = nullptr;
    disconnect(dialog, nullptr, this, nullptr);
    dialog->Dispose();
    // It may be ending inside its own signal.
    dialog->deleteLater();
    Raise(QStringLiteral("TemplatePanelViewModel"));
}

void MainWindowViewModel::OnTemplateOperationCompleted(bool success)
{
    SetOverlayVisible(QStringLiteral("IsTemplatePanelVisible"), false);
    if (success) DropTemplateDialog();
}

void MainWindowViewModel::OnTemplatePanelCancelled()
{
    SetOverlayVisible(QStringLiteral("IsTemplatePanelVisible"), false);
    DropTemplateDialog();
}

// --- File sessions ---

void MainWindowViewModel::OpenFileDialogAsync()
{
    if (!_storageProvider) return;
    _storageProvider->OpenFilePicker(Res("OpenFileDialogTitle"),
                                     {{QStringLiteral("Quorvell files"), {QStringLiteral("*.quorvell")}},
                                      {QStringLiteral("Legacy Meldorin files"), {QStringLiteral("*.vesk")}}},
                                     this, [this](const QStringList &files) {
                                         if (!files.isEmpty()) OpenFileByPathAsync(files.first());
                                     });
}

void MainWindowViewModel::OpenFileByPathAsync(const QString &filePath)
{
    OpenFileByPathAsync(filePath, QString(), QString(), QString(), false);
}

void MainWindowViewModel::OpenRecentFileByPathAsync(const QString &filePath)
{
    OpenFileByPathAsync(filePath, QString(), QString(), QString(), true);
}

void MainWindowViewModel::OpenFileByPathAsync(const QString &filePath, const QString &password,
                                              const QString &sqlitePassword, const QString &errorMessage,
                                              bool isFromRecentFiles)
{
    try {
        // One session at a time: the open file (its connection and lock) ends before another opens.
        if (_dbInterface || _isFileOpen) CloseFile();

        _fileOpenService->LockManager = _fileLockManager.get();
        _fileOpenService->ConfirmAccessConversion = {};
        _fileOpenService->ShowProgress = {};

        QFuture<FileOpenService::FileOpenResult> future =
            _fileOpenService->OpenFileAsync(filePath, password, sqlitePassword);
        auto handle = [this, filePath, errorMessage,
                       isFromRecentFiles](const FileOpenService::FileOpenResult &result) {
            HandleOpenResult(result, filePath, errorMessage, isFromRecentFiles);
        };
        if (future.isFinished()) {
            handle(future.result());
        } else {
            future.then(this, [this, handle, flow = BeginWorkerFlow()](
                                  QFuture<FileOpenService::FileOpenResult> done) {
                try {
                    handle(done.result());
                } catch (const std::exception &e) {
                    ShowErrorMessage(QString::fromUtf8(e.what()), Res("FileOpenError"));
                }
            });
        }
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), Res("FileOpenError"));
    }
}

void MainWindowViewModel::HandleOpenResult(const FileOpenService::FileOpenResult &result,
                                           const QString &filePath, const QString &errorMessage,
                                           bool isFromRecentFiles)
{
    const QString message =
        result.ErrorMessage().isEmpty() ? Res("FailedToOpenDatabase") : result.ErrorMessage();
    switch (result.Status()) {
    case OpenResult::Success: {
        const QString path = result.ConvertedFilePath().isEmpty() ? filePath : result.ConvertedFilePath();
        HandleSuccessfulOpen(result.Connector(), path);
        if (!result.ConvertedFilePath().isEmpty())
            ShowInformationMessage(FormatRes("AccessConversionSuccess", {result.ConvertedFilePath()}),
                                   Res("AccessConversionSuccessTitle"));
        break;
    }
    case OpenResult::FileNotFound:
        if (isFromRecentFiles) {
            ShowErrorMessageWithCheckbox(Res("FileOpenError"), message, Res("RemoveFromRecentFiles"),
                                         [this, filePath](bool remove) {
                                             if (remove) RemoveRecentFile(filePath);
                                         });
            break;
        }
        [[fallthrough]];
    case OpenResult::InvalidFileType:
    case OpenResult::Failed:
        ShowErrorMessage(message, Res("FileOpenError"));
        break;
    case OpenResult::AccessNotSupported:
        ShowErrorMessage(result.ErrorMessage().isEmpty() ? Res("AccessConversionNotSupported")
                                                         : result.ErrorMessage(),
                         Res("FileOpenError"));
        break;
    case OpenResult::Cancelled:
        break;
    case OpenResult::PasswordRequired:
        if (result.IsAccessDatabase())
            ShowPasswordInputForConversionWithOptions(filePath, errorMessage);
        else
            ShowPasswordInputForEncryptedDatabase(filePath, errorMessage);
        break;
    case OpenResult::InvalidPassword:
        if (result.IsAccessDatabase())
            ShowPasswordInputForConversionWithOptions(filePath, Res("AccessDatabaseInvalidPassword"));
        else
            ShowPasswordInputForEncryptedDatabase(filePath, Res("InvalidDatabasePassword"));
        break;
    case OpenResult::FileAlreadyOpen:
        ShowInformationMessage(result.ErrorMessage().isEmpty() ? Res("FileAlreadyOpenError")
                                                               : result.ErrorMessage(),
                               Res("FileAlreadyOpenTitle"));
        break;
    }
}

void MainWindowViewModel::RemoveRecentFile(const QString &filePath)
{
    UserSettings::RemoveRecentFile(filePath);
    Raise(QStringLiteral("RecentFiles"));
}

void MainWindowViewModel::HandleSuccessfulOpen(std::shared_ptr<SQLiteDatabaseConnector> connector,
                                               const QString &filePath)
{
    UserSettings::AddRecentFile(filePath);
    Raise(QStringLiteral("RecentFiles"));
    FileSettings::Load(filePath);
    _dbInterface = std::make_unique<SQLiteDatabaseInterface>(std::move(connector));
    // The journal's figures of this file, shared by every page until the file closes.
    _fileFigures = std::make_unique<FileFigures>(_dbInterface.get());
    Set(_currentFilePath, filePath, QStringLiteral("CurrentFilePath"));
    Raise(QStringLiteral("DbInterface"));
    LoadWriteProtectionState();
    _suppressNextProgrammaticTabFocusRestore = true;
    SetSelectedTabIndex(1);
    MessageBus::Current().SendMessage(DatabaseOpenedEvent(_dbInterface.get()));
}

void MainWindowViewModel::ClosePasswordPrompt()
{
    SetIsPasswordInputPanelVisible(false);
    if (_passwordInputPanelViewModel) {
        _passwordInputPanelViewModel->disconnect(this);
        // It may be the sender of the signal running now.
        _passwordInputPanelViewModel->deleteLater();
        _passwordInputPanelViewModel = nullptr;
        Raise(QStringLiteral("PasswordInputPanelViewModel"));
    }
}

void MainWindowViewModel::ShowPasswordInputForEncryptedDatabase(const QString &filePath,
                                                                const QString &errorMessage)
{
    ClosePasswordPrompt();
    _passwordInputPanelViewModel =
        PasswordInputPanelViewModel::CreateForEncryptedDatabase(filePath, errorMessage, this);
    connect(_passwordInputPanelViewModel, &PasswordInputPanelViewModel::Completed, this,
            [this, filePath](const QString &password) {
                ClosePasswordPrompt();
                if (!password.isNull()) OpenFileByPathAsync(filePath, password, QString(), QString(), false);
            });
    Raise(QStringLiteral("PasswordInputPanelViewModel"));
    SetIsPasswordInputPanelVisible(true);
}

void MainWindowViewModel::ShowPasswordInputForConversionWithOptions(const QString &filePath,
                                                                    const QString &errorMessage)
{
    ClosePasswordPrompt();
    _passwordInputPanelViewModel =
        PasswordInputPanelViewModel::CreateForAccessConversionWithOptions(filePath, errorMessage, this);
    connect(_passwordInputPanelViewModel, &PasswordInputPanelViewModel::ConversionCompleted, this,
            [this, filePath](const QString &accessPassword, const QString &sqlitePassword) {
                ClosePasswordPrompt();
                if (!accessPassword.isEmpty())
                    OpenFileByPathAsync(filePath, accessPassword, sqlitePassword, QString(), false);
            });
    connect(_passwordInputPanelViewModel, &PasswordInputPanelViewModel::Completed, this,
            [this](const QString &) { ClosePasswordPrompt(); });
    Raise(QStringLiteral("PasswordInputPanelViewModel"));
    SetIsPasswordInputPanelVisible(true);
}

void MainWindowViewModel::ShowNewFilePanel()
{
    Set(_newFileDialogTitle, Res("Wizard_Title"), QStringLiteral("NewFileDialogTitle"));
    if (_newFileWizardViewModel) _newFileWizardViewModel->Reset();
    SetIsNewFileWizardVisible(true);
}

void MainWindowViewModel::OnFileCreated(std::shared_ptr<SQLiteDatabaseConnector> connector,
                                        const QString &filePath)
{
    SetIsNewFileWizardVisible(false);
    if (!connector) return;
    if (_dbInterface || _isFileOpen) CloseFile();
    // The new file is locked like any opened one, so a second window cannot open it meanwhile.
    try {
        if (!_fileLockManager->TryAcquireLock(filePath))
            General::DoTrace(General::TraceMask::DatabaseOps,
                             QStringLiteral("New file could not be locked: ") + filePath);
    } catch (const std::exception &e) {
        General::DoTrace(General::TraceMask::DatabaseOps,
                         QStringLiteral("New file lock failed: ") + QString::fromUtf8(e.what()));
    }
    HandleSuccessfulOpen(std::move(connector), filePath);
}

void MainWindowViewModel::OnNewFileCancelled()
{
    SetIsNewFileWizardVisible(false);
}

void MainWindowViewModel::CloseFile()
{
    const QString path = _currentFilePath;
    if (_accountViewModel) _accountViewModel->SaveExpansionStateToFileSettings();
    if (_evaluationViewModel) _evaluationViewModel->SaveExpansionStateToFileSettings();
    MessageBus::Current().SendMessage(DatabaseClosingEvent());
    FileSettings::Save();
    FileSettings::Clear();
    _fileLockManager->ReleaseLock();
    _fileFigures.reset();
    if (_dbInterface) {
        std::unique_ptr<SQLiteDatabaseInterface> dbInterface = std::move(_dbInterface);
        try {
            dbInterface->Connector()->Close();
        } catch (const std::exception &e) {
            General::DoTrace(General::TraceMask::SqlErrors,
                             QStringLiteral("Closing the data file failed: ") + QString::fromUtf8(e.what()));
        }
    }
    Raise(QStringLiteral("DbInterface"));
    SetIsFileOpen(false);
    Set(_currentFilePath, QString(), QStringLiteral("CurrentFilePath"));
    SetIsWriteProtected(false);
    if (!path.trimmed().isEmpty()) UserSettings::UpdateRecentFileFingerprint(path);
    _suppressNextProgrammaticTabFocusRestore = true;
    SetSelectedTabIndex(0);
    MessageBus::Current().SendMessage(DatabaseClosedEvent());
}

void MainWindowViewModel::Dispose()
{
    if (_disposed) return;
    _disposed = true;
    if (_fileLockManager) _fileLockManager->Dispose();
    if (_accountViewModel) _accountViewModel->Dispose();
    if (_transactionViewModel) _transactionViewModel->Dispose();
    if (_templateViewModel) _templateViewModel->Dispose();
    if (_evaluationViewModel) _evaluationViewModel->Dispose();
    if (_inOutEvalViewModel) _inOutEvalViewModel->Dispose();
    _subscriptions.Dispose();
}
