// The main view model's file sessions: opening (with the password prompt), creating through the
// wizard, and closing.
#include <QCoreApplication>
#include <QFileInfo>
#include <QFuture>
#include <QLocale>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "accounts/AccountPageViewModel.h"
#include "core/BackgroundJob.h"
#include "core/FileLockManager.h"
#include "core/FileSettings.h"
#include "core/HeapLimits.h"
#include "core/LocalizedExceptions.h"
#include "core/MessageBus.h"
#include "core/PlatformExceptions.h"
#include "core/UiContinuation.h"
#include "core/UserSettings.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "dialogs/NewFileWizardViewModel.h"
#include "evaluation/EvaluationPageViewModel.h"
#include "mvvm/UiDispatcher.h"
#include "services/FileFigures.h"
#include "services/IStorageProvider.h"
#include "shell/MainWindowViewModel.h"
#include "shell/MainWindowViewModelSupport.h"
#include "transactions/JournalModel.h"
#include "transactions/TransactionPageViewModel.h"

using MainWindowViewModelSupport::FormatRes;

void MainWindowViewModel::OpenFileDialogAsync()
{
    if (!_storageProvider) return;
    _storageProvider->OpenFilePicker(Res("OpenFileDialogTitle"),
                                     {{Res("FileTypeQuorvell"), {QStringLiteral("*.quorvell")}},
                                      {Res("FileTypeLegacy"), {QStringLiteral("*.vesk")}}},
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

// What the worker of an open hands to the UI thread: the outcome, and on success the journal
// with its figures and the text ranks (or the texts to rank), read on the connection the worker
// opened (which the UI thread takes over only now). A file whose accounts or journal cannot be
// read is no success: it is refused as damaged, never opened for writing.
struct MainWindowViewModel::OpenedFile
{
    FileOpenService::FileOpenResult Result;
    std::optional<FileFigures::JournalRead> Journal;
    std::vector<std::uint32_t> TextRanks;
    bool RowsShownAhead = false; // Journal's rows are in the journal page's model already
    // The ranks being made meanwhile, started on the worker as soon as the texts were read, for
    // this many distinct texts.
    QFuture<std::vector<std::uint32_t>> RanksToCome;
    std::size_t TextsToRank = 0;
    QString RanksCulture; // the culture the ranks collate for
};

namespace {
std::function<void()> &OpenWorkerHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

std::shared_ptr<MainWindowViewModel::OpenedFile>
MainWindowViewModel::OpenOnWorker(const QString &filePath, const QString &password, const QLocale &culture,
                                  bool ranksNow, const std::shared_ptr<std::atomic<bool>> &cancel,
                                  const std::function<void(qint64)> &rowsExpected)
{
    using Result = FileOpenService::FileOpenResult;
    auto opened = std::make_shared<OpenedFile>();
    try {
        opened->Result = FileOpenService::OpenDataFile(filePath, password);
        if (!opened->Result.Success()) return opened;
        if (cancel->load()) throw FileFigures::ReadCancelled();
        try {
            SQLiteDatabaseInterface db(opened->Result.Connector());
            if (rowsExpected) {
                // Ids are dense in practice: their span tells the window how many rows to expect.
                try {
                    const auto [first, last] = db.TransactionIdRange();
                    if (last >= first) rowsExpected(last - first + 1);
                } catch (const std::exception &) {
                    // Only a hint: the read says what fails.
                }
            }
            opened->Journal = FileFigures::ReadJournalAndFigures(db, cancel.get());
            if (ranksNow)
                opened->TextRanks = JournalModel::TextRanks(opened->Journal->Journal, culture);
            else {
                // Ranked while the window takes the rows: a sort by text soon after waits less.
                JournalModel::PackedTexts texts = JournalModel::DistinctTexts(opened->Journal->Journal);
                opened->TextsToRank = texts.Size();
                // Every core but the one the window draws with.
                opened->RanksToCome = BackgroundJob::Run([texts = std::move(texts), culture] {
                    return JournalModel::TextRanks(texts, culture,
                                                   std::max(1, QThread::idealThreadCount() - 1));
                });
            }
            opened->RanksCulture = culture.name();
        } catch (const FileFigures::ReadCancelled &) {
            throw;
        } catch (const std::exception &e) {
            // Not a file to write into: what cannot be read would be lost or made worse.
            General::DoTrace(General::TraceMask::SqlErrors,
                             QStringLiteral("The journal could not be read with the open: ") +
                                 ExceptionMessage(e));
            try {
                opened->Result.Connector()->Close();
            } catch (const std::exception &) {
                // The connection goes with the dropped result.
            }
            opened = std::make_shared<OpenedFile>();
            opened->Result = Result::Error(OpenResult::Failed,
                                           std::make_exception_ptr(LocalizedExceptions::Database::Damaged(
                                               QFileInfo(filePath).fileName())));
        }
    } catch (const FileFigures::ReadCancelled &) {
        // The connection closes with the dropped result.
        opened = std::make_shared<OpenedFile>();
        opened->Result = Result::Error(OpenResult::Cancelled);
    } catch (const std::exception &) {
        // Its text is made on the UI thread, in the language of that moment.
        opened = std::make_shared<OpenedFile>();
        opened->Result = Result::Error(OpenResult::Failed, std::current_exception());
    }
    if (OpenWorkerHook()) OpenWorkerHook()();
    return opened;
}

void MainWindowViewModel::SetOpenWorkerHookForTests(std::function<void()> hook)
{
    OpenWorkerHook() = std::move(hook);
}

void MainWindowViewModel::OpenFileByPathAsync(const QString &filePath, const QString &password,
                                              const QString &sqlitePassword, const QString &errorMessage,
                                              bool isFromRecentFiles)
{
    // One open at a time; the commands that start one wait meanwhile.
    if (_isOpening) return;
    try {
        // One session at a time: the open file (its connection and lock) ends before another opens.
        if (_dbInterface || _isFileOpen) CloseFile();

        _fileOpenService->LockManager = _fileLockManager.get();
        _fileOpenService->ConfirmAccessConversion = {};
        _fileOpenService->ShowProgress = {};

        if (std::optional<FileOpenService::FileOpenResult> ended =
                _fileOpenService->BeginOpen(filePath, password, sqlitePassword)) {
            HandleOpenResult(*ended, filePath, errorMessage, isFromRecentFiles);
            return;
        }
        // The key derivation and the journal take seconds on a large file: a worker does both on
        // the connection it opens, while the window shows that the file is opening.
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        _openCancel = cancel;
        SetIsOpening(true, QFileInfo(filePath).fileName());
        // Told on the worker before the read, so the journal's view makes room meanwhile.
        auto rowsExpected = [self = QPointer<MainWindowViewModel>(this), cancel](qint64 rows) {
            UiDispatcher::Post([self, cancel, rows] {
                if (self && self->_openCancel == cancel) self->_transactionViewModel->ExpectRows(rows);
            });
        };
        auto open = BackgroundJob::Run([filePath, password, culture = QLocale(),
                                        ranksNow = _transactionViewModel->Model()->SortsByText(), cancel,
                                        rowsExpected = std::function<void(qint64)>(rowsExpected)] {
            return OpenOnWorker(filePath, password, culture, ranksNow, cancel, rowsExpected);
        });
        auto handOver = [this, filePath, errorMessage, isFromRecentFiles, cancel,
                         flow = BeginWorkerFlow()](const std::shared_ptr<OpenedFile> &opened) {
            if (_openCancel == cancel) _openCancel.reset();
            SetIsOpening(false);
            try {
                // Cancelled after the worker had finished: the user still asked not to open it.
                if (cancel->load() && opened->Result.Success()) {
                    try {
                        if (opened->Result.Connector()) opened->Result.Connector()->Close();
                    } catch (const std::exception &e) {
                        General::DoTrace(General::TraceMask::SqlErrors, ExceptionMessage(e));
                    }
                    opened->Result = FileOpenService::FileOpenResult::Error(OpenResult::Cancelled);
                }
                if (!opened->Result.Success()) _fileLockManager->ReleaseLock();
                HandleOpenResult(opened->Result, filePath, errorMessage, isFromRecentFiles, opened.get());
                if (opened->Result.Success()) {
                    RankTextsLater(*opened);
                    // The read's parts went into the reading threads' arenas, which keep it (tens
                    // of MB for a million rows): given back once the window has been left alone a
                    // while, not amid the open and the first clicks after it.
                    HeapLimits::GiveBackFreedLater(HeapLimits::QuietDelayMs);
                }
            } catch (const std::exception &e) {
                ShowErrorMessage(ExceptionMessage(e), Res("FileOpenError"));
            }
            // Cancelled or failed after the rows were shown ahead: they go with the file, and so
            // does the room made for rows that did not come.
            _transactionViewModel->DropRowsAhead();
            _transactionViewModel->ExpectRows(0);
        };
        auto onOpened = [this, cancel, handOver](const std::shared_ptr<OpenedFile> &opened) {
            if (cancel->load() || !opened->Result.Success() || !opened->Journal) {
                handOver(opened);
                return;
            }
            // The rows go to the journal in a turn of their own, the file's session in a later
            // one: the view's reset over a large journal is the longest part of the hand-over. A
            // timer, not a posted call, hands over, so input, paints and timers due run in between.
            // The open goes on meanwhile (a cancel still counts).
            std::vector<std::uint32_t> ranks;
            if (opened->RanksCulture == QLocale().name()) ranks = std::move(opened->TextRanks);
            _transactionViewModel->ShowRowsAhead(std::move(opened->Journal->Journal), std::move(ranks));
            opened->RowsShownAhead = true;
            UiDispatcher::Delay(
                1, [handOver, opened] { handOver(opened); }, this);
        };
        // The job ended without its result (it threw past its own catch, or was cancelled): the
        // open ends as a failed one, so the window is free again and the file unlocked.
        auto failed = [this, cancel](std::exception_ptr error) {
            if (_openCancel == cancel) _openCancel.reset();
            SetIsOpening(false);
            _fileLockManager->ReleaseLock();
            _transactionViewModel->DropRowsAhead();
            _transactionViewModel->ExpectRows(0);
            General::DoTrace(General::TraceMask::SqlErrors,
                             QStringLiteral("The open's job failed: ") + ExceptionMessage(error));
            if (cancel->load()) return;
            ShowErrorMessage(LocalizedException::UserText(error, Res("FailedToOpenDatabase")),
                             Res("FileOpenError"));
        };
        // The window may close before the worker ends: its result is then dropped.
        UiContinuation::Then(open, this, std::move(onOpened), std::move(failed));
    } catch (const std::exception &e) {
        SetIsOpening(false);
        ShowErrorMessage(ExceptionMessage(e), Res("FileOpenError"));
    }
}

void MainWindowViewModel::RankTextsLater(OpenedFile &opened)
{
    // The journal is shown; a sort by text waits for these ranks no longer than it would take to
    // make them itself.
    JournalModel *model = _transactionViewModel->Model();
    QFuture<std::vector<std::uint32_t>> ranks = std::move(opened.RanksToCome);
    if (!ranks.isValid() || opened.TextsToRank == 0 || opened.RanksCulture != QLocale().name() ||
        opened.TextsToRank != static_cast<std::size_t>(model->Table().DistinctTextCount()))
        return;
    const std::uint64_t serial = model->LoadSerial();
    model->AwaitTextRanks(serial, ranks);
    // Without them a sort by text makes its own: nothing to tell.
    UiContinuation::Then(
        ranks, this,
        [model = QPointer<JournalModel>(model), serial,
         flow = BeginWorkerFlow()](std::vector<std::uint32_t> made) {
            if (model) model->OfferTextRanks(serial, std::move(made));
        },
        [](std::exception_ptr) {});
}

void MainWindowViewModel::SetIsOpening(bool value, const QString &fileName)
{
    _isOpening = value;
    Set(_openingFileName, value ? fileName : QString(), QStringLiteral("OpeningFileName"));
    Raise(QStringLiteral("IsOpening"));
}

void MainWindowViewModel::CancelOpening()
{
    if (_openCancel) _openCancel->store(true);
}

void MainWindowViewModel::HandleOpenResult(const FileOpenService::FileOpenResult &result,
                                           const QString &filePath, const QString &errorMessage,
                                           bool isFromRecentFiles, OpenedFile *opened)
{
    QString message = result.ErrorMessage().isEmpty() ? Res("FailedToOpenDatabase") : result.ErrorMessage();
    // The service's own text of these two is English, for the log; the user reads the table's.
    if (result.Status() == OpenResult::FileNotFound) message = FormatRes("FileNotFoundMessage", {filePath});
    if (result.Status() == OpenResult::InvalidFileType)
        message = FormatRes("InvalidFileTypeMessage", {QFileInfo(filePath).fileName()});
    switch (result.Status()) {
    case OpenResult::Success: {
        const QString path = result.ConvertedFilePath().isEmpty() ? filePath : result.ConvertedFilePath();
        HandleSuccessfulOpen(result.Connector(), path, opened);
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
    HandleSuccessfulOpen(std::move(connector), filePath, nullptr);
}

void MainWindowViewModel::HandleSuccessfulOpen(std::shared_ptr<SQLiteDatabaseConnector> connector,
                                               const QString &filePath, OpenedFile *opened)
{
    UserSettings::AddRecentFile(filePath);
    Raise(QStringLiteral("RecentFiles"));
    FileSettings::Load(filePath);
    _dbInterface = std::make_unique<SQLiteDatabaseInterface>(std::move(connector));
    // The journal's figures of this file, shared by every page until the file closes.
    _fileFigures = std::make_unique<FileFigures>(_dbInterface.get());
    if (opened && opened->Journal) {
        // What the worker read: the pages take it instead of reading the file again.
        _fileFigures->AdoptFigures(std::move(opened->Journal->Figures));
        if (opened->RowsShownAhead) {
            _transactionViewModel->OfferRowsAhead(_dbInterface.get());
        } else {
            std::vector<std::uint32_t> ranks;
            if (opened->RanksCulture == QLocale().name()) ranks = std::move(opened->TextRanks);
            _transactionViewModel->OfferJournal(_dbInterface.get(), std::move(opened->Journal->Journal),
                                                std::move(ranks));
        }
        opened->Journal.reset();
    }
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
    // The wizard was cancelled while it made the file and the user went on to another one (it
    // is open, opening or asking for its password): that file keeps its session and its lock,
    // and the new file only stays on disk.
    if (_dbInterface || _isFileOpen || _isOpening || _passwordInputPanelViewModel) {
        connector->Dispose();
        return;
    }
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

void MainWindowViewModel::UpdateFingerprintLater(const QString &path)
{
    // The fingerprint hashes the whole file, most of a second for a large one: a worker reads it
    // after the close, and the recent files take it here.
    QFuture<std::optional<RecentFileFingerprint>> hashing =
        BackgroundJob::Run([path]() -> std::optional<RecentFileFingerprint> {
            RecentFileFingerprint fingerprint;
            if (!UserSettings::TryGetRecentFileFingerprint(path, fingerprint)) return std::nullopt;
            return fingerprint;
        });
    // The window may end before the hash does: the recent files then keep the old fingerprint.
    UiContinuation::Then(
        hashing, this,
        [path, flow = BeginWorkerFlow()](std::optional<RecentFileFingerprint> fingerprint) {
            if (fingerprint)
                UserSettings::UpdateRecentFileFingerprint(
                    path, [fingerprint](const QString &) { return fingerprint; });
        },
        // The recent files keep the old fingerprint, as when the window ends first.
        [](std::exception_ptr) {});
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
        // Done with the file: its password goes now, not whenever the last holder lets go.
        dbInterface->Connector()->Dispose();
    }
    Raise(QStringLiteral("DbInterface"));
    SetIsFileOpen(false);
    Set(_currentFilePath, QString(), QStringLiteral("CurrentFilePath"));
    SetIsWriteProtected(false);
    _suppressNextProgrammaticTabFocusRestore = true;
    SetSelectedTab(ShellTab::Start);
    MessageBus::Current().SendMessage(DatabaseClosedEvent());
    // The jobs of the close start once the start page is drawn (its paint was posted first):
    // on a busy machine they would take the cores the drawing needs. The fingerprint counts as
    // work from here on, so a window closed meanwhile waits for it instead of ending first.
    const bool fingerprint = !path.trimmed().isEmpty();
    UiDispatcher::Post(
        DispatcherPriority::Background,
        [this, path, fingerprint, flow = fingerprint ? BeginWorkerFlow() : nullptr] {
            if (fingerprint) UpdateFingerprintLater(path);
            // The journal went back to the allocator, much of it in the arenas of the threads
            // that read it, which keep it: hand what is free back to the system, so the next
            // open starts low.
            HeapLimits::GiveBackFreedInBackground();
        },
        this);
}
