// The main view model's file sessions: opening (with the password prompt), creating through the
// wizard, and closing.
#include <QFuture>

#include <exception>
#include <utility>

#include "accounts/AccountPageViewModel.h"
#include "core/FileLockManager.h"
#include "core/FileSettings.h"
#include "core/MessageBus.h"
#include "core/PlatformExceptions.h"
#include "core/UserSettings.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "dialogs/NewFileWizardViewModel.h"
#include "evaluation/EvaluationPageViewModel.h"
#include "services/FileFigures.h"
#include "services/IStorageProvider.h"
#include "shell/MainWindowViewModel.h"
#include "shell/MainWindowViewModelSupport.h"

using MainWindowViewModelSupport::FormatRes;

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
            future.then(this, [this, handle,
                               flow = BeginWorkerFlow()](QFuture<FileOpenService::FileOpenResult> done) {
                try {
                    handle(done.result());
                } catch (const std::exception &e) {
                    ShowErrorMessage(ExceptionMessage(e), Res("FileOpenError"));
                }
            });
        }
    } catch (const std::exception &e) {
        ShowErrorMessage(ExceptionMessage(e), Res("FileOpenError"));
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
    SetSelectedTab(ShellTab::Transactions);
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
    SetOverlayTitle(OverlayId::NewFile, Res("Wizard_Title"));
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
                         QStringLiteral("New file lock failed: ") + ExceptionMessage(e));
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
                             QStringLiteral("Closing the data file failed: ") + ExceptionMessage(e));
        }
    }
    Raise(QStringLiteral("DbInterface"));
    SetIsFileOpen(false);
    Set(_currentFilePath, QString(), QStringLiteral("CurrentFilePath"));
    SetIsWriteProtected(false);
    if (!path.trimmed().isEmpty()) UserSettings::UpdateRecentFileFingerprint(path);
    _suppressNextProgrammaticTabFocusRestore = true;
    SetSelectedTab(ShellTab::Start);
    MessageBus::Current().SendMessage(DatabaseClosedEvent());
}
