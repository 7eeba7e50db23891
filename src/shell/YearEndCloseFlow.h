#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "core/OverlayDialogHelper.h"
#include "database/DataFileOps.h"
#include "database/UnusedAccount.h"
#include "dialogs/CarryForwardOptionsPanelViewModel.h"
#include "dialogs/UnusedAccountsPanelViewModel.h"
#include "mvvm/ViewModelBase.h"

class CarryForwardService;
class MainWindowViewModel;

// The year-end close as the main window runs it: options, unused accounts, the new file's
// location, then on a worker a backup copy of the old file, the carry-forward into the new file
// and its verification; back on the UI thread the old file is write-protected, the backup
// removed, and after the success message the new file replaces the old one in the window.
//
// What a failure leaves: the old file is only read until the new file is complete and verified,
// and its write protection is one database transaction, so after any failure it is exactly as it
// was, open and writable; nothing is ever copied back over it. The backup lies beside the real
// file (links followed) as "<file>.backup": built as "<file>.backup.quorvell-partial", read back
// and compared with the original, and only then given its name, which must be free (never over a
// user's file, never through a link); removed by the close that made it, also after a failure.
// A crash while copying leaves only the partial file; a crash after it leaves the backup (marked
// as ours) and possibly "<new file>.carryforward.tmp". The next open of the old file removes
// them, and a later close starts afresh.
//
// Threads: the unused-account detection and the copy run on a worker with connections of their
// own, behind a progress message that cannot be dismissed; IsBusy holds meanwhile, so closing
// the window waits for them.
class YearEndCloseFlow : public ViewModelBase
{
    Q_OBJECT

public:
    explicit YearEndCloseFlow(MainWindowViewModel *main);

    CarryForwardOptionsPanelViewModel *GetCarryForwardOptionsPanelViewModel() const { return _options; }
    UnusedAccountsPanelViewModel *GetUnusedAccountsPanelViewModel() const { return _unused; }
    bool IsBusy() const { return _isBusy; }

    void CloseAndCarryForward();

    struct CopyOutcome
    {
        // Why the close failed; null on success. Its text is made on the UI thread.
        std::exception_ptr Error;
        // The failure came before anything was copied: the backup could not be made.
        bool BackupFailed = false;
        // The backup this close made, present only on success.
        QString BackupPath;
        FileIdentity Backup;
    };

    // The worker's part of the close: backs up the old file, creates the new one, applies the
    // general-data choice and checks that the new file opens with the key. On failure the
    // backup and a new file made by this call are removed again.
    static CopyOutcome CopyToNewFile(const QString &currentPath, const QString &newPath,
                                     const QString &password, const QList<UnusedAccount> &unusedAccounts,
                                     const CarryForwardService &service, bool includeTemplates,
                                     bool includeGeneralData, bool includeImportRules);

    // Test-only: runs on the worker after each step ("backup", "copied") with the new file's
    // path; a throw fails the close at that step.
    static void SetWorkerStepHookForTests(std::function<void(const char *step, const QString &newPath)> hook);

private:
    struct Choices
    {
        std::shared_ptr<CarryForwardService> Service;
        QList<UnusedAccount> UnusedAccounts;
        bool IncludeTemplates = true;
        bool IncludeGeneralData = true;
        bool IncludeImportRules = true;
    };

    void OnCarryForwardOptionsCompleted(bool ok);
    void OnUnusedAccountsDialogCompleted(bool ok, Choices choices);
    void PromptForNewFileLocationAsync(Choices choices);
    void ExecuteCarryForwardAsync(Choices choices, const QString &newFilePath);
    void Finish(const CopyOutcome &outcome, const QString &newFilePath,
                const std::shared_ptr<CarryForwardService> &service);
    void Fail(const QString &error, const char *frameKey = "CloseAndCarryForward_ErrorCopyingData");
    void SetBusy(bool value);
    void CloseProgress();
    bool FileIsOpen() const;

    MainWindowViewModel *_main;
    QPointer<CarryForwardOptionsPanelViewModel> _options;
    QPointer<UnusedAccountsPanelViewModel> _unused;
    ProgressDialogHandles _progress;
    bool _isBusy = false;
};
