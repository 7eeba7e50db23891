/*
 * Runs the year-end close as a chain of steps, each started by the completion of the one before:
 * options, detection of unused accounts, their panel if there are some, save dialog, copy, finish.
 * The answers travel by value in a Choices object, while the open panels, the progress handles and
 * the busy flag are members used on the UI thread. The two long steps run on a worker and hand
 * back failures as stored exceptions, which the UI thread turns into messages. Files are first
 * written in the copy step, so ending earlier leaves nothing to undo.
 */
#include "shell/YearEndCloseFlow.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFuture>

#include <cerrno>
#include <exception>

#include "core/BackgroundJob.h"
#include "core/CompositeFormatter.h"
#include "core/DocumentPortalPathResolver.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/LocalizedExceptions.h"
#include "core/PlatformExceptions.h"
#include "core/Res.h"
#include "core/UiContinuation.h"
#include "database/DataFileOps.h"
#include "database/Defs.h"
#include "database/RawKey.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "dialogs/CarryForwardOptionsPanelViewModel.h"
#include "dialogs/UnusedAccountsPanelViewModel.h"
#include "services/CarryForwardService.h"
#include "services/IStorageProvider.h"
#include "shell/MainWindowViewModel.h"
#include "shell/MessagePanelHost.h"
#include "shell/MessagePanelViewModel.h"

namespace {

// Returned by reference so that the setter and the worker use the same object. An empty function
// means that no hook is called.
std::function<void(const char *, const QString &)> &WorkerStepHook()
{
    static std::function<void(const char *, const QString &)> hook;
    return hook;
}

// What the detection worker hands back. Accounts counts only when Error is null; the exception is
// carried as a value so that the UI thread can word it.
struct Detection
{
    QList<UnusedAccount> Accounts;
    std::exception_ptr Error;
};

// A worker's failure as the close tells it, made on the UI thread.
QString ErrorText(const std::exception_ptr &error)
{
    const QString text = ExceptionMessage(error);
    return text.isEmpty() ? Res("UnknownError") : text;
}

} // namespace

YearEndCloseFlow::YearEndCloseFlow(MainWindowViewModel *main) : ViewModelBase(main), _main(main)
{
}

void YearEndCloseFlow::SetWorkerStepHookForTests(std::function<void(const char *, const QString &)> hook)
{
    WorkerStepHook() = std::move(hook);
}

// Works in three stages: backup, carry-forward, trial opening of the new file. Each stage cleans
// up what the earlier ones made before it returns the error. The backup is still there on success,
// and Finish removes it once the old file is write-protected.
YearEndCloseFlow::CopyOutcome YearEndCloseFlow::CopyToNewFile(const QString &currentPath,
                                                              const QString &newPath, const QString &password,
                                                              const QList<UnusedAccount> &unusedAccounts,
                                                              const CarryForwardService &service,
                                                              bool includeTemplates, bool includeGeneralData,
                                                              bool includeImportRules)
{
    CopyOutcome outcome;
    // The backup belongs beside the file that holds the data, not beside a link to it.
    const QString backupPath = DataFileOps::RealFilePath(currentPath) + QStringLiteral(".backup");
    FileIdentity backup;
    try {
        // A backup an interrupted close left is ours to replace; any other name there is not.
        if (!DataFileOps::BackupOrigin(backupPath).isNull()) DataFileOps::RemoveOwnLeftover(backupPath);
        try {
            backup = DataFileOps::CreateVerifiedBackup(currentPath, backupPath, newPath);
        } catch (const FileOpError &e) {
            // Only a name already taken gets its own message, with the path as the user knows it.
            // Other file errors go on unchanged; both end in the outer catch and count as a failed
            // backup.
            if (e.Errno == EEXIST)
                throw LocalizedException(QStringLiteral("CloseAndCarryForward_BackupNameTaken"),
                                         {LinuxDocumentPortalPathResolver::GetDisplayPath(backupPath)});
            throw;
        }
        // Inside the try, so a hook that throws takes the same path as a backup that failed.
        if (WorkerStepHook()) WorkerStepHook()("backup", newPath);
    } catch (...) {
        DataFileOps::RemoveIfSame(backupPath, backup);
        outcome.Error = std::current_exception();
        // Makes Finish choose the message about the backup instead of the one about copying.
        outcome.BackupFailed = true;
        return outcome;
    }
    // Derived once for the new file by the carry-forward's check; the open below uses it too.
    std::shared_ptr<const RawKey> newKey;
    // The service reports failure in its result, and newKey is filled through the pointer for the
    // opening below.
    const CarryForwardResult result = service.CarryForwardToNewPeriod(
        newPath, password, unusedAccounts, includeTemplates, includeImportRules, &newKey);
    if (!result.Success) {
        DataFileOps::RemoveIfSame(backupPath, backup);
        // Finish takes a null Error as success, so a failure that brings no exception must still
        // be given one.
        outcome.Error = result.Error ? result.Error
                                     : std::make_exception_ptr(LocalizedExceptions::General::UnknownError());
        return outcome;
    }
    // Taken before the checks start, because the catch below needs it to recognise the file that
    // was just created.
    const FileIdentity created = DataFileOps::IdentityOf(newPath);
    try {
        if (WorkerStepHook()) WorkerStepHook()("copied", newPath);
        // The new file must open with the old file's key before the backup may go.
        std::shared_ptr<SQLiteDatabaseConnector> connector =
            SQLiteDatabaseCreator().OpenDB(newPath, password, std::move(newKey));
        {
            // The inner scope ends the interface before its connector is closed.
            SQLiteDatabaseInterface newDb(connector);
            // The carry-forward is not told about this choice, so the general data is cleared
            // here, afterwards, in the new file only.
            if (!includeGeneralData) newDb.ClearUsernameAndComment();
            // Reads the account table: throws when the new file has none.
            newDb.GetAccountCount();
        }
        connector->Close();
    } catch (...) {
        // Only the file this close made goes, never one that took its name since.
        DataFileOps::RemoveIfSame(newPath, created);
        DataFileOps::RemoveIfSame(backupPath, backup);
        outcome.Error = std::current_exception();
        return outcome;
    }
    outcome.BackupPath = backupPath;
    outcome.Backup = backup;
    return outcome;
}

// Asked again after a wait for the user or a worker, since the file may have been closed in the
// meantime.
bool YearEndCloseFlow::FileIsOpen() const
{
    return _main->DbInterface() && !_main->CurrentFilePath().isEmpty();
}

// Does nothing when the value stays the same. The main window is notified only when the busy state
// ends.
void YearEndCloseFlow::SetBusy(bool value)
{
    if (!Set(_isBusy, value, QStringLiteral("IsBusy"))) return;
    if (!value) _main->NotifyBusyChanged();
}

// Clearing the handles makes a second call harmless: there is then nothing left to close.
void YearEndCloseFlow::CloseProgress()
{
    if (_progress.Close) _progress.Close();
    _progress = {};
}

void YearEndCloseFlow::CloseAndCarryForward()
{
    // A close that is busy or still has one of its panels open is not started a second time.
    if (!FileIsOpen() || _isBusy || _options || _unused) return;
    _main->PrepareForModalFocus();
    _main->SetOverlayTitle(OverlayId::CarryForwardOptions, Res("CloseAndCarryForward_Title"));
    _options = CarryForwardOptionsPanelViewModel::Create(this);
    connect(_options, &CarryForwardOptionsPanelViewModel::Completed, this,
            [this](bool ok) { OnCarryForwardOptionsCompleted(ok); });
    // Raised once _options is set, so a listener that reads the getter now receives the new panel.
    Raise(QStringLiteral("CarryForwardOptionsPanelViewModel"));
    _main->SetOverlayVisible(OverlayId::CarryForwardOptions, true);
}

// Reads the choices before the panel is released, then starts the detection. A cancelled panel is
// released in the same way, and the choices are dropped.
void YearEndCloseFlow::OnCarryForwardOptionsCompleted(bool ok)
{
    _main->SetOverlayVisible(OverlayId::CarryForwardOptions, false);
    Choices choices;
    if (_options) {
        choices.IncludeTemplates = _options->IncludeTemplates();
        choices.IncludeGeneralData = _options->IncludeGeneralData();
        choices.IncludeImportRules = _options->IncludeImportRules();
        // Disconnecting keeps a further Completed from arriving here. The panel is the sender of
        // the signal being handled, so it is deleted later and not on the spot.
        _options->disconnect(this);
        _options->deleteLater();
        _options = nullptr;
        Raise(QStringLiteral("CarryForwardOptionsPanelViewModel"));
    }
    if (!ok || !FileIsOpen()) return;

    try {
        // Shared, because the detection, the copy and the final write protection use this one
        // service across several callbacks.
        choices.Service = std::make_shared<CarryForwardService>(_main->DbInterface());
    } catch (const std::exception &e) {
        _main->ShowErrorMessage(ExceptionMessage(e), Res("CloseAndCarryForward_Error"));
        return;
    }
    // The detection scans the whole journal: it runs on a worker behind the progress message.
    _main->PrepareForModalFocus();
    _progress = _main->ShowProgressDialog(Res("CloseAndCarryForward_Title"),
                                          Res("CloseAndCarryForward_DetectingUnusedAccounts"));
    SetBusy(true);
    std::shared_ptr<CarryForwardService> service = choices.Service;
    // The worker holds its own reference to the service and does not touch the flow. Exceptions
    // are caught inside, so an ordinary detection error reaches the first continuation below as
    // data.
    auto detect = BackgroundJob::Run([service] {
        Detection detection;
        try {
            detection.Accounts = service->DetectUnusedAccounts();
        } catch (...) {
            detection.Error = std::current_exception();
        }
        return detection;
    });
    // Ended without its result: the close stops as after a failed detection.
    auto detectFailed = [this](std::exception_ptr error) {
        CloseProgress();
        SetBusy(false);
        _main->ShowErrorMessage(ErrorText(error), Res("CloseAndCarryForward_Error"));
    };
    UiContinuation::Then(
        detect, this,
        [this, choices](const Detection &detection) mutable {
            // The progress message and the busy flag go first, whatever the result, so that an
            // error or the next panel does not appear behind them.
            CloseProgress();
            SetBusy(false);
            if (detection.Error) {
                _main->ShowErrorMessage(ErrorText(detection.Error), Res("CloseAndCarryForward_Error"));
                return;
            }
            if (!FileIsOpen()) return;
            choices.UnusedAccounts = detection.Accounts;
            // With nothing to choose from, the panel is skipped and the save dialog comes next.
            if (choices.UnusedAccounts.isEmpty()) {
                PromptForNewFileLocationAsync(choices);
                return;
            }
            _main->PrepareForModalFocus();
            _main->SetOverlayTitle(OverlayId::UnusedAccounts,
                                   Res("CloseAndCarryForward_UnusedAccountsTitle"));
            _unused = UnusedAccountsPanelViewModel::Create(choices.UnusedAccounts, this);
            // The connection keeps its own copy of the choices, including the detected accounts,
            // until the panel completes.
            connect(_unused, &UnusedAccountsPanelViewModel::Completed, this,
                    [this, choices](bool ok) { OnUnusedAccountsDialogCompleted(ok, choices); });
            Raise(QStringLiteral("UnusedAccountsPanelViewModel"));
            _main->SetOverlayVisible(OverlayId::UnusedAccounts, true);
        },
        std::move(detectFailed));
}

void YearEndCloseFlow::OnUnusedAccountsDialogCompleted(bool ok, Choices choices)
{
    _main->SetOverlayVisible(OverlayId::UnusedAccounts, false);
    if (_unused) {
        // The panel brings the list up to date with the user's selection. This must happen before
        // the panel is released.
        _unused->UpdateUnusedAccounts(choices.UnusedAccounts);
        _unused->disconnect(this);
        _unused->deleteLater();
        _unused = nullptr;
        Raise(QStringLiteral("UnusedAccountsPanelViewModel"));
    }
    if (!ok) return;
    PromptForNewFileLocationAsync(std::move(choices));
}

void YearEndCloseFlow::PromptForNewFileLocationAsync(Choices choices)
{
    const QString current = _main->CurrentFilePath();
    if (current.isEmpty()) return;
    IStorageProvider *storage = _main->GetStorageProvider();
    if (!storage) {
        _main->ShowErrorMessage(Res("StorageProviderNotAvailable"), Res("Error"));
        return;
    }
    // Stays invalid when the general table has no row or cannot be read. The year only serves the
    // suggested file name, so a failed read is traced and the close goes on.
    QVariant closedYear;
    try {
        if (SQLiteDatabaseInterface *db = _main->DbInterface()) {
            const DataTable general = db->GetGeneral();
            if (general.RowCount() > 0) closedYear = general.Row(0).Value(Defs::G_Year);
        }
    } catch (const std::exception &e) {
        General::DoTrace(General::TraceMask::DatabaseOps,
                         QStringLiteral("Reading the year of the file failed: ") + ExceptionMessage(e));
    }
    // If the new period's year is 2025 and the localized word is "Year", the suggestion is
    // "Year2025.quorvell", offered in the folder of the current file.
    const QString suggested = Res("Year") + QString::number(CarryForwardService::NewPeriodYear(closedYear)) +
                              QStringLiteral(".quorvell");
    storage->SaveFilePicker(
        Res("CloseAndCarryForward_SelectNewFileLocation"), suggested, QStringLiteral("quorvell"),
        {{Res("FileTypeQuorvell"), {QStringLiteral("*.quorvell")}}}, QFileInfo(current).absolutePath(), this,
        [this, choices](const QStringList &files) {
            // A cancelled save dialog ends the close here; no file has been written yet.
            if (files.isEmpty() || files.first().isEmpty()) return;
            ExecuteCarryForwardAsync(choices, files.first());
        });
}

void YearEndCloseFlow::ExecuteCarryForwardAsync(Choices choices, const QString &newFilePath)
{
    if (!FileIsOpen()) return;
    const QString current = _main->CurrentFilePath();
    // This one absolute path is used for the copy, the success message and the later opening.
    const QString newPath = QFileInfo(newFilePath).absoluteFilePath();
    _main->PrepareForModalFocus();
    _progress = _main->ShowProgressDialog(Res("CloseAndCarryForward_Title"),
                                          Res("CloseAndCarryForward_CreatingFile"));
    SetBusy(true);
    // Read on the UI thread and passed by value, so the worker need not ask the open file's
    // connector for it.
    const QString password = _main->DbInterface()->Connector()->Password();
    std::shared_ptr<CarryForwardService> service = choices.Service;
    auto copy = BackgroundJob::Run([current, newPath, password, choices] {
        return CopyToNewFile(current, newPath, password, choices.UnusedAccounts, *choices.Service,
                             choices.IncludeTemplates, choices.IncludeGeneralData,
                             choices.IncludeImportRules);
    });
    UiContinuation::Then(
        copy, this,
        [this, newPath, service](const CopyOutcome &outcome) { Finish(outcome, newPath, service); },
        // Ended without its outcome: reported like a failed copy; the old file stays writable.
        [this, newPath, service](std::exception_ptr error) {
            CopyOutcome outcome;
            outcome.Error =
                error ? error : std::make_exception_ptr(LocalizedExceptions::General::UnknownError());
            Finish(outcome, newPath, service);
        });
}

// The order matters: the old file is protected only after the new one has passed its check, and
// the backup goes only after the protection has succeeded or been refused. The busy flag is
// cleared on each way out.
void YearEndCloseFlow::Finish(const CopyOutcome &outcome, const QString &newFilePath,
                              const std::shared_ptr<CarryForwardService> &service)
{
    CloseProgress();
    if (outcome.Error) {
        Fail(ErrorText(outcome.Error), outcome.BackupFailed ? "CloseAndCarryForward_ErrorBackup"
                                                            : "CloseAndCarryForward_ErrorCopyingData");
        SetBusy(false);
        return;
    }
    try {
        service->SetWriteProtection(true);
    } catch (const std::exception &e) {
        // One refused transaction: the old file is as it was. The new file stays.
        DataFileOps::RemoveIfSame(outcome.BackupPath, outcome.Backup);
        Fail(ExceptionMessage(e));
        SetBusy(false);
        return;
    }
    // The window shows what the file says, whatever happens to the message below.
    _main->LoadWriteProtectionState();
    DataFileOps::RemoveIfSame(outcome.BackupPath, outcome.Backup);
    SetBusy(false);

    // If the text cannot be formatted, it is shown with its placeholder instead of not at all.
    auto *message = MessagePanelViewModel::CreateInformation(
        Res("CloseAndCarryForward_Success"),
        CompositeFormatter::TryFormat(Res("CloseAndCarryForward_NewFileCreated"),
                                      {LinuxDocumentPortalPathResolver::GetDisplayPath(newFilePath)})
            .value_or(Res("CloseAndCarryForward_NewFileCreated")));
    // The window changes files only when the message is completed, whichever way it is answered.
    // The old file is closed before the new one is opened.
    connect(
        message, &MessagePanelViewModel::Completed, this,
        [this, newFilePath](bool) {
            _main->CloseFile();
            _main->OpenFileByPathAsync(newFilePath);
        },
        Qt::SingleShotConnection);
    _main->GetMessagePanelHost()->SetMessagePanelViewModel(message);
}

// Reloads the protection state before the message appears, so the window behind it matches the
// file. An error text that cannot be put into the frame leaves the bare frame text.
void YearEndCloseFlow::Fail(const QString &error, const char *frameKey)
{
    _main->LoadWriteProtectionState();
    _main->ShowErrorMessage(CompositeFormatter::TryFormat(Res(frameKey), {error}).value_or(Res(frameKey)),
                            Res("CloseAndCarryForward_Error"));
}
