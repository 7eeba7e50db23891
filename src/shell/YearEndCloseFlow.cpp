#include "shell/YearEndCloseFlow.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

#include "core/CompositeFormatter.h"
#include "core/DocumentPortalPathResolver.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/PlatformExceptions.h"
#include "database/DataFileOps.h"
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

QString Res(const char *key)
{
    return General::GetResource(QString::fromLatin1(key));
}

std::function<void(const char *, const QString &)> &WorkerStepHook()
{
    static std::function<void(const char *, const QString &)> hook;
    return hook;
}

struct Detection
{
    QList<UnusedAccount> Accounts;
    QString Error;
};

} // namespace

YearEndCloseFlow::YearEndCloseFlow(MainWindowViewModel *main) : ViewModelBase(main), _main(main)
{
}

void YearEndCloseFlow::SetWorkerStepHookForTests(std::function<void(const char *, const QString &)> hook)
{
    WorkerStepHook() = std::move(hook);
}

QString YearEndCloseFlow::CopyToNewFile(const QString &currentPath, const QString &backupPath,
                                        const QString &newPath, const QString &password,
                                        const QList<UnusedAccount> &unusedAccounts,
                                        const CarryForwardService &service, bool includeTemplates,
                                        bool includeGeneralData, bool includeImportRules)
{
    try {
        DataFileOps::CopyFileContents(currentPath, backupPath, DataFileOps::PermissionsOf(currentPath));
        if (WorkerStepHook()) WorkerStepHook()("backup", newPath);
    } catch (const std::exception &e) {
        return ExceptionMessage(e);
    }
    const CarryForwardResult result = service.CarryForwardToNewPeriod(newPath, password, unusedAccounts,
                                                                      includeTemplates, includeImportRules);
    if (!result.Success)
        return result.ErrorMessage.isEmpty() ? QStringLiteral("Unknown error") : result.ErrorMessage;
    try {
        if (WorkerStepHook()) WorkerStepHook()("copied", newPath);
        // The new file must open with the old file's key before the backup may go.
        std::shared_ptr<SQLiteDatabaseConnector> created = SQLiteDatabaseCreator().OpenDB(newPath, password);
        if (!includeGeneralData)
            created->ExecuteSQLStatements(
                std::vector<SqlCommand>{{QStringLiteral("UPDATE General SET Username = ?, Comment = ?"),
                                         {QStringLiteral(""), QStringLiteral("")}}});
        const std::optional<DataTable> accounts =
            created->GetSQLQueryTable(QStringLiteral("SELECT COUNT(*) FROM Accounts"));
        if (!accounts || accounts->RowCount() != 1)
            throw std::runtime_error("the new file has no accounts table");
        created->Close();
    } catch (const std::exception &e) {
        QFile::remove(newPath);
        return ExceptionMessage(e);
    }
    return QString();
}

bool YearEndCloseFlow::FileIsOpen() const
{
    return _main->DbInterface() && !_main->CurrentFilePath().isEmpty();
}

void YearEndCloseFlow::SetBusy(bool value)
{
    if (!Set(_isBusy, value, QStringLiteral("IsBusy"))) return;
    if (!value) _main->NotifyBusyChanged();
}

void YearEndCloseFlow::CloseProgress()
{
    if (_progress.Close) _progress.Close();
    _progress = {};
}

void YearEndCloseFlow::CloseAndCarryForward()
{
    if (!FileIsOpen() || _isBusy || _options || _unused) return;
    _main->PrepareForModalFocus();
    _main->SetOverlayTitle(OverlayId::CarryForwardOptions, Res("CloseAndCarryForward_Title"));
    _options = CarryForwardOptionsPanelViewModel::Create(this);
    connect(_options, &CarryForwardOptionsPanelViewModel::Completed, this,
            [this](bool ok) { OnCarryForwardOptionsCompleted(ok); });
    Raise(QStringLiteral("CarryForwardOptionsPanelViewModel"));
    _main->SetOverlayVisible(OverlayId::CarryForwardOptions, true);
}

void YearEndCloseFlow::OnCarryForwardOptionsCompleted(bool ok)
{
    _main->SetOverlayVisible(OverlayId::CarryForwardOptions, false);
    Choices choices;
    if (_options) {
        choices.IncludeTemplates = _options->IncludeTemplates();
        choices.IncludeGeneralData = _options->IncludeGeneralData();
        choices.IncludeImportRules = _options->IncludeImportRules();
        _options->disconnect(this);
        _options->deleteLater();
        _options = nullptr;
        Raise(QStringLiteral("CarryForwardOptionsPanelViewModel"));
    }
    if (!ok || !FileIsOpen()) return;

    try {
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
    QtConcurrent::run([service] {
        Detection detection;
        try {
            detection.Accounts = service->DetectUnusedAccounts();
        } catch (const std::exception &e) {
            detection.Error = ExceptionMessage(e);
            if (detection.Error.isEmpty()) detection.Error = QStringLiteral("Unknown error");
        }
        return detection;
    }).then(this, [this, choices](const Detection &detection) mutable {
        CloseProgress();
        SetBusy(false);
        if (!detection.Error.isEmpty()) {
            _main->ShowErrorMessage(detection.Error, Res("CloseAndCarryForward_Error"));
            return;
        }
        if (!FileIsOpen()) return;
        choices.UnusedAccounts = detection.Accounts;
        if (choices.UnusedAccounts.isEmpty()) {
            PromptForNewFileLocationAsync(choices);
            return;
        }
        _main->PrepareForModalFocus();
        _main->SetOverlayTitle(OverlayId::UnusedAccounts, Res("CloseAndCarryForward_UnusedAccountsTitle"));
        _unused = UnusedAccountsPanelViewModel::Create(choices.UnusedAccounts, this);
        connect(_unused, &UnusedAccountsPanelViewModel::Completed, this,
                [this, choices](bool ok) { OnUnusedAccountsDialogCompleted(ok, choices); });
        Raise(QStringLiteral("UnusedAccountsPanelViewModel"));
        _main->SetOverlayVisible(OverlayId::UnusedAccounts, true);
    });
}

void YearEndCloseFlow::OnUnusedAccountsDialogCompleted(bool ok, Choices choices)
{
    _main->SetOverlayVisible(OverlayId::UnusedAccounts, false);
    if (_unused) {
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
        _main->ShowErrorMessage(QStringLiteral("Storage provider not available"), QStringLiteral("Error"));
        return;
    }
    const QString suggested =
        Res("Year") + QString::number(QDate::currentDate().year()) + QStringLiteral(".quorvell");
    storage->SaveFilePicker(
        Res("CloseAndCarryForward_SelectNewFileLocation"), suggested, QStringLiteral("quorvell"),
        {{QStringLiteral("Quorvell Files"), {QStringLiteral("*.quorvell")}}},
        QFileInfo(current).absolutePath(), this, [this, choices](const QStringList &files) {
            if (files.isEmpty() || files.first().isEmpty()) return;
            ExecuteCarryForwardAsync(choices, files.first());
        });
}

void YearEndCloseFlow::ExecuteCarryForwardAsync(Choices choices, const QString &newFilePath)
{
    if (!FileIsOpen()) return;
    const QString current = _main->CurrentFilePath();
    const QString backup = current + QStringLiteral(".backup");
    const QString newPath = QFileInfo(newFilePath).absoluteFilePath();
    _main->PrepareForModalFocus();
    _progress = _main->ShowProgressDialog(Res("CloseAndCarryForward_Title"),
                                          Res("CloseAndCarryForward_CreatingFile"));
    SetBusy(true);
    const QString password = _main->DbInterface()->Connector()->Password();
    std::shared_ptr<CarryForwardService> service = choices.Service;
    QtConcurrent::run([current, backup, newPath, password, choices] {
        return CopyToNewFile(current, backup, newPath, password, choices.UnusedAccounts, *choices.Service,
                             choices.IncludeTemplates, choices.IncludeGeneralData,
                             choices.IncludeImportRules);
    }).then(this, [this, newPath, backup, service](const QString &error) {
        Finish(error, newPath, backup, service);
    });
}

void YearEndCloseFlow::Finish(const QString &error, const QString &newFilePath, const QString &backupPath,
                              const std::shared_ptr<CarryForwardService> &service)
{
    CloseProgress();
    if (!error.isEmpty()) {
        Fail(error, backupPath);
        SetBusy(false);
        return;
    }
    try {
        service->SetWriteProtection(true);
    } catch (const std::exception &e) {
        Fail(ExceptionMessage(e), backupPath);
        SetBusy(false);
        return;
    }
    // The window shows what the file says, whatever happens to the message below.
    _main->LoadWriteProtectionState();
    QFile::remove(backupPath);
    SetBusy(false);

    auto *message = MessagePanelViewModel::CreateInformation(
        Res("CloseAndCarryForward_Success"),
        CompositeFormatter::TryFormat(Res("CloseAndCarryForward_NewFileCreated"),
                                      {LinuxDocumentPortalPathResolver::GetDisplayPath(newFilePath)})
            .value_or(Res("CloseAndCarryForward_NewFileCreated")));
    connect(
        message, &MessagePanelViewModel::Completed, this,
        [this, newFilePath](bool) {
            _main->CloseFile();
            _main->OpenFileByPathAsync(newFilePath);
        },
        Qt::SingleShotConnection);
    _main->GetMessagePanelHost()->SetMessagePanelViewModel(message);
}

void YearEndCloseFlow::Fail(const QString &error, const QString &backupPath)
{
    const QString current = _main->CurrentFilePath();
    if (!current.isEmpty() && QFileInfo::exists(backupPath)) {
        // Never write under an open connection: close it, copy back, reopen.
        SQLiteDatabaseInterface *db = _main->DbInterface();
        try {
            if (db) db->Connector()->Close();
            DataFileOps::CopyFileContents(backupPath, current, DataFileOps::PermissionsOf(current));
            QFile::remove(backupPath);
        } catch (const std::exception &e) {
            General::DoTrace(General::TraceMask::DatabaseOps,
                             QStringLiteral("Restoring the backup failed: ") + ExceptionMessage(e));
        }
        try {
            if (db) db->Connector()->Open();
        } catch (const std::exception &e) {
            General::DoTrace(General::TraceMask::DatabaseOps,
                             QStringLiteral("Reopening after the restore failed: ") + ExceptionMessage(e));
        }
    }
    _main->LoadWriteProtectionState();
    _main->ShowErrorMessage(
        CompositeFormatter::TryFormat(Res("CloseAndCarryForward_ErrorCopyingData"), {error})
            .value_or(Res("CloseAndCarryForward_ErrorCopyingData")),
        Res("CloseAndCarryForward_Error"));
}
