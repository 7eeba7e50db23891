/*
 * Holds the state of the open file, the selection and the tabs, and republishes changes of the
 * page view models under the names the window binds to. Setters store a value through Set and then
 * raise the names of the properties computed from it, because those have no storage of their own.
 * Page signals and bus events arrive through connections kept in one subscription list, which
 * Dispose releases. Opening a startup file and showing the disclaimer are posted from the
 * constructor, after the handlers they rely on have been registered. Busy state is derived from
 * several sources, and BusyEnded is emitted once all of them are idle.
 */
#include "shell/MainWindowViewModel.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <exception>
#include <unistd.h>
#include <utility>

#include "accounts/AccountPageViewModel.h"
#include "controls/GlobalFocusTracker.h"
#include "core/DocumentPortalPathResolver.h"
#include "core/FileLockManager.h"
#include "core/FileSettings.h"
#include "core/General.h"
#include "core/MessageBus.h"
#include "core/UserSettings.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "dialogs/NewFileWizardViewModel.h"
#include "evaluation/EvaluationPageViewModel.h"
#include "evaluation/InOutEvalPageViewModel.h"
#include "mvvm/UiDispatcher.h"
#include "services/FileFigures.h"
#include "services/FileOpenService.h"
#include "services/IStorageProvider.h"
#include "shell/CsvImportHosting.h"
#include "shell/MainWindowViewModelSupport.h"
#include "shell/MessagePanelHost.h"
#include "shell/PanelHosting.h"
#include "shell/PlatformHooks.h"
#include "shell/YearEndCloseFlow.h"
#include "templates/TemplatePageViewModel.h"
#include "transactions/TransactionPageViewModel.h"

namespace {

// Maps the default locale to one of two supported codes by prefix: de_AT and de_CH both give
// de-DE, while fr_FR falls back to en-US.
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

// The order matters: commands and handlers come first, then the hosting helpers, then the pages,
// and last the bus subscriptions. Work that needs the finished object is posted instead of being
// called from here.
MainWindowViewModel::MainWindowViewModel(IStorageProvider *storageProvider, const QString &fileToOpen,
                                         QObject *parent, IMessageHost *messageHost)
    : ViewModelBase(parent), _storageProvider(storageProvider), _messageHost(messageHost)
{
    _fileLockManager = std::make_unique<FileLockManager>();
    _fileOpenService = std::make_unique<FileOpenService>();
    Checkpoint("MainWindowViewModel ctor: Creating commands");

    _selectedLanguage = LanguageOfUi();
    // Every overlay gets a title at its own index; an entry without a title key starts with an
    // empty one.
    for (const OverlayEntry &entry : OverlayEntries())
        _overlayTitles.at(Index(entry.Id)) = entry.TitleKey ? Res(entry.TitleKey) : QStringLiteral("");
    _messagePanelHost = new MessagePanelHost(this);
    // The message host is a separate object, so these two changes are passed on under the same
    // names for views bound to this view model. Other changes of the host stay with it.
    connect(_messagePanelHost, &ViewModelBase::propertyChanged, this, [this](const QString &name) {
        if (name == QLatin1String("IsMessagePanelVisible") || name == QLatin1String("MessagePanelViewModel"))
            emit propertyChanged(name);
    });

    CreateCommands();
    RegisterHandlers();
    _panels = new PanelHosting(this);
    _csvImport = new CsvImportHosting(this);
    _yearEndClose = new YearEndCloseFlow(this);
    Checkpoint("MainWindowViewModel ctor: Commands created");

    UserSettings::NormalizeRecentFiles();
    // This call only chooses the path and posts the open, since the pages do not exist until
    // CreatePages below.
    ScheduleStartupFile(fileToOpen);

    Checkpoint("MainWindowViewModel ctor: Creating page ViewModels");
    CreatePages();
    Checkpoint("MainWindowViewModel ctor: Page ViewModels created");

    // Without a storage provider there is no wizard and its pointer stays null, which is why
    // IsBusy tests it first.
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
        // A change of IsCreating can mean start or end. Asking IsBusy tells them apart and also
        // keeps the signal back while some other work is still running.
        connect(_newFileWizardViewModel, &ViewModelBase::propertyChanged, this, [this](const QString &name) {
            if (name == QLatin1String("IsCreating") && !IsBusy()) emit BusyEnded();
        });
    }

    Checkpoint("MainWindowViewModel ctor: Setting up subscriptions");
    SubscribeBus();

    // The delay is started from a posted call, so it counts from when that call runs and not from
    // construction. Passing this as the context ties both steps to the view model.
    UiDispatcher::Post(
        [this] {
            UiDispatcher::Delay(
                5000, [] { PlatformHooks::CheckForUpdate()(); }, this);
        },
        this);
    // A stored version of zero or less counts as not accepted, so the panel comes up on each start
    // until a positive version is stored.
    if (UserSettings::DisclaimerAcceptedVersion() <= 0)
        UiDispatcher::Post([this] { RunHandler(ShellCommandId::ShowDisclaimerPanel); }, this);
}

// Dispose returns at once when it already ran, so an owner may call it earlier.
MainWindowViewModel::~MainWindowViewModel()
{
    Dispose();
}

// A given path that is an existing file wins. Otherwise, with automatic opening switched on, only
// the newest recent file is tried: if the first entry is gone, the second is not opened in its
// place. With no usable path nothing is posted.
void MainWindowViewModel::ScheduleStartupFile(const QString &fileToOpen)
{
    QString path;
    if (!fileToOpen.isEmpty() && QFileInfo(fileToOpen).isFile()) {
        path = fileToOpen;
    } else if (UserSettings::AutoOpenFile()) {
        const QStringList &recent = UserSettings::RecentFiles();
        if (!recent.isEmpty() && QFileInfo(recent.first()).isFile()) path = recent.first();
    }
    // The path is captured by copy because the local is gone by the time the posted call runs.
    if (!path.isEmpty()) UiDispatcher::Post([this, path] { OpenFileByPathAsync(path); }, this);
}

// Creates the pages and translates their property names into the shell's own. Four of the five
// pages use the same name for their sort order as the fifth, so each connection has to raise a
// name of its own to keep them apart.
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
                                   // Moving an account is allowed only in the default sort order,
                                   // so both move flags change together with it.
                                   if (n == sortOrder)
                                       Raise({QStringLiteral("IsAccountsInDefaultSortOrder"),
                                              QStringLiteral("CanMoveSelectedAccountUp"),
                                              QStringLiteral("CanMoveSelectedAccountDown")});
                               }));
    _subscriptions.Add(connect(
        _transactionViewModel, &ViewModelBase::propertyChanged, this, [this, sortOrder](const QString &n) {
            // CanToggleTransactionFilter is true when either the filter is active or criteria are
            // stored, so a change of one is enough to raise all three names.
            if (n == sortOrder)
                Raise(QStringLiteral("IsTransactionsInDefaultSortOrder"));
            else if (n == QLatin1String("IsFilterActive") || n == QLatin1String("StoredFilterCriteria"))
                Raise({QStringLiteral("IsTransactionFilterActive"), QStringLiteral("HasStoredFilterCriteria"),
                       QStringLiteral("CanToggleTransactionFilter")});
        }));
    _subscriptions.Add(connect(_templateViewModel, &ViewModelBase::propertyChanged, this,
                               [this, sortOrder](const QString &n) {
                                   if (n == sortOrder) Raise(QStringLiteral("IsTemplatesInDefaultSortOrder"));
                               }));
    _subscriptions.Add(connect(_evaluationViewModel, &ViewModelBase::propertyChanged, this,
                               [this, sortOrder](const QString &n) {
                                   // The period box depends on both delta switches, so each of
                                   // them raises its enabled state as well.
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

// Connects the shell to the application-wide events. The open flag follows the database events, so
// code that opens or closes a file need not set it separately.
void MainWindowViewModel::SubscribeBus()
{
    MessageBus &bus = MessageBus::Current();
    _subscriptions.Add(bus.Listen<DatabaseOpenedEvent>(this, [this] { SetIsFileOpen(true); }));
    // The filter properties read through to the transaction page and are not covered by
    // SetIsFileOpen, so they are raised here for the closed state.
    _subscriptions.Add(bus.Listen<DatabaseClosedEvent>(this, [this] {
        SetIsFileOpen(false);
        Raise({QStringLiteral("IsTransactionFilterActive"), QStringLiteral("HasStoredFilterCriteria"),
               QStringLiteral("CanToggleTransactionFilter")});
    }));
    _subscriptions.Add(bus.Listen<CultureChangedEvent>(this, [this] {
        Set(_selectedLanguage, LanguageOfUi(), QStringLiteral("SelectedLanguage"));
        // The stored title is plain text that was translated when it was set, so an open settings
        // overlay needs it set again in the new language.
        if (IsOverlayVisible(OverlayId::Settings)) SetOverlayTitle(OverlayId::Settings, Res("Settings"));
        // Computed texts of this view model follow the new table.
        UpdateWindowTitle();
        // The list is built anew on every read; raising the name makes the view fetch it again.
        Raise(QStringLiteral("RecentFiles"));
    }));
}

// --- State ---

void MainWindowViewModel::SetIsFileOpen(bool value)
{
    Set(_isFileOpen, value, QStringLiteral("IsFileOpen"));
    // These names are raised on every call, even when the flag keeps its value, because each
    // getter combines the flag with other state such as the selected tab.
    Raise({QStringLiteral("IsStartTabVisible"), QStringLiteral("IsAccountTabSelected"),
           QStringLiteral("IsTransactionTabSelected"), QStringLiteral("IsTemplateTabSelected"),
           QStringLiteral("IsEvaluationTabSelected"), QStringLiteral("IsInOutEvalTabSelected"),
           QStringLiteral("CanModifyData"), QStringLiteral("CanMoveSelectedAccountUp"),
           QStringLiteral("CanMoveSelectedAccountDown")});
}

// The title carries the read-only mark, so it is rebuilt after the flag is stored; the other order
// would show the old state.
void MainWindowViewModel::SetIsWriteProtected(bool value)
{
    Set(_isWriteProtected, value, QStringLiteral("IsWriteProtected"));
    RaiseWriteProtectionDependents();
    UpdateWindowTitle();
}

// Only changing and deleting depend on the protection. The CanEdit properties look at the
// selection alone and are therefore not raised.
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

// The value lives in the user settings and not in a member, so the change has to be raised by
// hand.
void MainWindowViewModel::SetAutoOpenFile(bool value)
{
    UserSettings::SetAutoOpenFile(value);
    Raise(QStringLiteral("AutoOpenFile"));
}

// The index is stored without a range check. With no file open the tab flags stay false whatever
// the index, since IsTabSelected also asks for an open file.
void MainWindowViewModel::SetSelectedTabIndex(int value)
{
    Set(_selectedTabIndex, value, QStringLiteral("SelectedTabIndex"));
    Raise({QStringLiteral("IsTransactionTabSelected"), QStringLiteral("IsAccountTabSelected"),
           QStringLiteral("IsTemplateTabSelected"), QStringLiteral("IsEvaluationTabSelected"),
           QStringLiteral("IsInOutEvalTabSelected")});
}

// Account ids count from 1; zero and the initial -1 both mean that nothing is selected.
void MainWindowViewModel::SetSelectedAccountId(int value)
{
    Set(_selectedAccountId, value, QStringLiteral("SelectedAccountId"));
    Raise({QStringLiteral("CanMoveSelectedAccountUp"), QStringLiteral("CanMoveSelectedAccountDown"),
           QStringLiteral("CanEditSelectedAccount"), QStringLiteral("CanDeleteSelectedAccount")});
}

// Unlike accounts, a transaction id of 0 is a valid selection; only negative values mean none.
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

// The direction is -1 for up and +1 for down. The checks that need only memory come first, and the
// database is asked last, when a file is open and the account may be moved at all.
bool MainWindowViewModel::CanMoveSelectedAccount(int direction) const
{
    if (_selectedAccountId <= 0) return false;
    // In any other sort order the neighbour shown above or below is not the one the stored order
    // would swap with.
    if (_accountViewModel && !_accountViewModel->IsInDefaultSortOrder()) return false;
    if (!_isFileOpen || !_dbInterface) return false;
    // The accounts from the first to the last of this id range, both ends included, keep their
    // place.
    if (_selectedAccountId >= Defs::AssetsAccountId && _selectedAccountId <= Defs::ExpensesAccountId)
        return false;
    try {
        return _dbInterface->CanMoveAccount(_selectedAccountId, direction);
    } catch (...) {
        // This getter runs while the view updates, so a failed query counts as not movable instead
        // of letting the exception escape.
        return false;
    }
}

// --- Page read-throughs ---

bool MainWindowViewModel::IsAccountsInDefaultSortOrder() const
{
    // A page that does not exist counts as being in default order, here and in the four getters
    // below.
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
    // The page's own PeriodMode signal raises this name too. Raising it here makes the view read
    // the value back even when the page kept its old one.
    Raise(QStringLiteral("EvaluationPeriodModeIndex"));
}
bool MainWindowViewModel::ShowEvaluationDeltaTotal() const
{
    // Without a page the total delta counts as shown and the own delta, below, as hidden.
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
// The period matters only while at least one delta is shown: total on and own off leaves the box
// enabled, both off disables it.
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

// A one-time flag: reading it clears it, so a second call returns false until the flag is set
// again. Call it only where the answer is acted on.
bool MainWindowViewModel::ConsumeSuppressNextProgrammaticTabFocusRestore()
{
    const bool value = _suppressNextProgrammaticTabFocusRestore;
    _suppressNextProgrammaticTabFocusRestore = false;
    return value;
}

void MainWindowViewModel::PrepareForModalFocus()
{
    GlobalFocusTracker::ReleaseStickyHeaderLatchForModal();
}

// Only the file name is shown, without its folder. The read-only mark is added inside the branch
// for an open file, so a leftover flag never marks the bare title.
void MainWindowViewModel::UpdateWindowTitle()
{
    QString title = QStringLiteral("Quorvell");
    if (!_currentFilePath.isEmpty()) {
        title = QStringLiteral("Quorvell - ") + QFileInfo(_currentFilePath).fileName();
        if (_isWriteProtected) title += QStringLiteral(" [") + Res("ReadOnly") + QStringLiteral("]");
    }
    Set(_windowTitle, title, QStringLiteral("WindowTitle"));
}

// Combines two sources: the flag stored in the file and the rights of the user on it. Either one
// is enough to protect the file.
void MainWindowViewModel::LoadWriteProtectionState()
{
    bool writeProtected = false;
    if (_dbInterface) {
        try {
            const DataTable general = _dbInterface->GetGeneral();
            if (general.RowCount() > 0)
                writeProtected = General::ParseDbBool(general.Value(0, QStringLiteral("WriteProtect")));
        } catch (...) {
            // A flag that cannot be read counts as not set; the check of the file rights below
            // still runs.
            writeProtected = false;
        }
        // A file this user may not write is shown write-protected, rather than failing on the
        // first save.
        const QString path = _dbInterface->Connector()->FullPath();
        // The order of the conditions matters: errno is meaningful only directly after access has
        // failed. Only missing rights or a read-only file system count, so a file that has
        // vanished (ENOENT) is not reported as protected.
        if (!writeProtected && !path.isEmpty() && ::access(QFile::encodeName(path).constData(), W_OK) != 0 &&
            (errno == EACCES || errno == EPERM || errno == EROFS))
            writeProtected = true;
    }
    // Reached without a database too, which resets the flag to false and refreshes the title and
    // the dependent properties.
    SetIsWriteProtected(writeProtected);
}

// The null checks let this be called while the constructor is still creating the parts, and when
// there is no wizard.
bool MainWindowViewModel::IsBusy() const
{
    return _workerFlows > 0 || (_newFileWizardViewModel && _newFileWizardViewModel->IsCreating()) ||
           (_panels && _panels->IsBusy()) || (_yearEndClose && _yearEndClose->IsBusy());
}

// The caller must have ended its own work first, or IsBusy still sees it and no signal follows.
void MainWindowViewModel::NotifyBusyChanged()
{
    if (!IsBusy()) emit BusyEnded();
}

// The token holds no object; its deleter alone does the work, and a shared_ptr runs it for a null
// pointer as well. With two copies the count goes from 0 to 1 here and back to 0 only after the
// second copy is gone and the posted call has run.
std::shared_ptr<void> MainWindowViewModel::BeginWorkerFlow()
{
    ++_workerFlows;
    // A worker may keep its token longer than this view model lives, so the deleter holds a
    // guarded pointer and tests it on the UI thread.
    QPointer<MainWindowViewModel> self(this);
    return std::shared_ptr<void>(nullptr, [self](void *) {
        UiDispatcher::Post(DispatcherPriority::Default, [self] {
            if (!self) return;
            // The count is changed on the UI thread only, so it needs no lock. It must drop before
            // IsBusy is asked.
            --self->_workerFlows;
            if (!self->IsBusy()) emit self->BusyEnded();
        });
    });
}

// Ends the running open first, then releases the file lock and the pages. The subscriptions go
// last, so changes the pages report while they shut down still find their connections.
void MainWindowViewModel::Dispose()
{
    if (_disposed) return;
    // Set before any of the work, so a call that comes back here during the shutdown does nothing.
    _disposed = true;
    CancelOpening();
    if (_fileLockManager) _fileLockManager->Dispose();
    if (_accountViewModel) _accountViewModel->Dispose();
    if (_transactionViewModel) _transactionViewModel->Dispose();
    if (_templateViewModel) _templateViewModel->Dispose();
    if (_evaluationViewModel) _evaluationViewModel->Dispose();
    if (_inOutEvalViewModel) _inOutEvalViewModel->Dispose();
    _subscriptions.Dispose();
}
