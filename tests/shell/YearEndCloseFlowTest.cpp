/*
 * Drives the year-end close through the main window's view model: options panel, unused accounts
 * panel, save picker, copy on a worker, then the success message that opens the new file. OpenFile
 * builds a small file and records its hash and modification time, StartClose and ContinueToUnused
 * bring the flow to its second panel, and ExpectUntouched compares the old file with that record.
 * Failures are injected through step hooks, a file size limit or files planted beforehand. The
 * hooks belong to the process, not to a fixture, so they must be cleared before the next run.
 */
#include "shell/YearEndCloseFlow.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ShellFixture.h"
#include "core/General.h"
#include "core/PlatformExceptions.h"
#include "core/Res.h"
#include "core/UserSettings.h"
#include "database/DataFileOps.h"
#include "database/RawKey.h"
#include "database/SQLiteConnection.h"
#include "dialogs/CarryForwardOptionsPanelViewModel.h"
#include "dialogs/PasswordInputPanelViewModel.h"
#include "dialogs/UnusedAccountViewModel.h"
#include "dialogs/UnusedAccountsPanelViewModel.h"
#include "services/CarryForwardService.h"
#include "services/FileYear.h"
#include "shell/MainWindowViewModel.h"
#include "shell/MessagePanelHost.h"
#include "shell/MessagePanelViewModel.h"
#include "support/FastKdf.h"
#include "support/ScopedCulture.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "transactions/TransactionFilterPanelViewModel.h"
#include "transactions/TransactionPanelViewModel.h"

namespace {

// Last change of the file's content, to the nanosecond: a copy written back over it, even a
// byte-identical one, changes it.
qint64 ModifiedNs(const QString &path)
{
    // Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2000000005. A file
    // that cannot be examined gives -1.
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Returns an empty array if the file cannot be opened. An existing empty file still has a 32-byte
// hash, so the two cases differ.
QByteArray Hash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A file of 2023: Bank (opening 100.00) pays 30.00 for Food; Idle is never used.
class YearEndCloseTest : public ::testing::Test, public ShellTestBase
{
protected:
    void SetUp() override { UserSettings::SetDisclaimerAcceptedVersion(1); }
    void TearDown() override
    {
        // Runs even when an ASSERT left the test early. A hook that stayed set would fire in the
        // next test and could refer to locals that are gone.
        YearEndCloseFlow::SetWorkerStepHookForTests({});
        CarryForwardService::SetStepHookForTests({});
        DataFileOps::SetBackupStepHookForTests({});
    }

    // Makes the file of 2023 at `oldPath` (default: in the home folder) and opens it through
    // `openPath` (default: `oldPath`).
    void OpenFile(const QString &password = QString(), const QString &openPath = QString())
    {
        // A path set by the test beforehand is kept, and a second call in the same test reuses the
        // first path. The file must therefore be removed between rounds.
        if (oldPath.isEmpty()) oldPath = HomePath(QStringLiteral("2023.quorvell"));
        newPath = HomePath(QStringLiteral("2024.quorvell"));
        {
            // The block ends the interface that wrote the file before the view model opens it.
            SQLiteDatabaseInterface db(SQLiteDatabaseCreator().CreateDB(oldPath, password));
            db.ChangeGeneral(QStringLiteral("Alex"), QStringLiteral("Household"), 2023, false,
                             QStringLiteral("EUR"), false);
            const int bank =
                db.CreateAccount(QStringLiteral("Bank"), QString(), AccountTyp::Asset, 1, true, 100);
            const int food =
                db.CreateAccount(QStringLiteral("Food"), QString(), AccountTyp::Expense, 3, true, 0);
            db.CreateAccount(QStringLiteral("Idle"), QString(), AccountTyp::Asset, 1, true, 0);
            // Bank starts at 100 and pays 30, so the balance to carry forward is 70. Food is used
            // by the same transaction, which leaves Idle as the one unused account.
            db.CreateTransaction(QStringLiteral("2023-03-01"), bank, food, QStringLiteral("Bread"), QString(),
                                 30);
            db.Connector()->Close();
        }
        vm = std::make_unique<MainWindowViewModel>(storageProvider, QString(), nullptr, &messages);
        vm->OpenFileByPathAsync(openPath.isEmpty() ? oldPath : openPath, password, QString(), QString(),
                                false);
        WaitForOpen(*vm);
        ASSERT_TRUE(vm->IsFileOpen());
        // Closes the connection, not the file: the view model still counts it as open, and
        // ExpectUntouched shows that the interface works again afterwards.
        vm->DbInterface()->Connector()->Close();
        // Recorded after the open, so whatever opening does to the file is not blamed on the
        // close.
        oldHash = Hash(oldPath);
        oldModified = ModifiedNs(oldPath);
        // The answer the fake save picker will give; a test that wants the picker cancelled clears
        // the list.
        storage.SaveFiles = {newPath};
    }

    // Checks with EXPECT because ASSERT cannot be used in a function that returns a value. Callers
    // check the returned pointer where they depend on it.
    CarryForwardOptionsPanelViewModel *StartClose()
    {
        vm->CloseAndCarryForwardCommand()->Execute();
        EXPECT_TRUE(vm->IsOverlayVisible(QStringLiteral("IsCarryForwardOptionsPanelVisible")));
        EXPECT_EQ(vm->OverlayTitle(OverlayId::CarryForwardOptions), Res("CloseAndCarryForward_Title"));
        return vm->YearEndClose()->GetCarryForwardOptionsPanelViewModel();
    }

    // Continues from the options panel and waits for the account scan, since the second panel is
    // shown when that work ends. The panel belongs to the flow; do not delete it.
    UnusedAccountsPanelViewModel *ContinueToUnused(CarryForwardOptionsPanelViewModel *options)
    {
        options->ContinueCommand()->Execute();
        EXPECT_TRUE(WaitUntil([this] { return !vm->IsBusy(); }));
        EXPECT_TRUE(vm->IsOverlayVisible(QStringLiteral("IsUnusedAccountsPanelVisible")));
        return vm->YearEndClose()->GetUnusedAccountsPanelViewModel();
    }

    // The message currently shown in the window, such as progress or success. Errors of the close
    // are looked up in `messages` instead, where the recording host collects them.
    MessagePanelViewModel *Message() const { return vm->GetMessagePanelHost()->MessagePanelViewModel(); }

    // The old file as it was: open, writable, unchanged, no backup, no new file, no dialog.
    void ExpectUntouched(const QString &openPath = QString())
    {
        // The wait comes first: while the worker still runs, the backup and the temp file may
        // legitimately exist.
        EXPECT_TRUE(WaitUntil([this] { return !vm->IsBusy(); }));
        EXPECT_TRUE(vm->IsFileOpen());
        EXPECT_EQ(vm->CurrentFilePath(), openPath.isEmpty() ? oldPath : openPath);
        EXPECT_FALSE(vm->IsWriteProtected());
        EXPECT_NO_THROW(vm->DbInterface()->GetGeneral()) << "the connection still works";
        // The read above opened the connection again; it is closed before the file's bytes are
        // compared.
        vm->DbInterface()->Connector()->Close();
        // The hash finds changed content, and the time finds a rewrite with equal content. Neither
        // check replaces the other.
        EXPECT_EQ(Hash(oldPath), oldHash);
        EXPECT_EQ(ModifiedNs(oldPath), oldModified) << "the old file is never written";
        EXPECT_FALSE(QFileInfo::exists(oldPath + QStringLiteral(".backup")));
        EXPECT_FALSE(QFileInfo::exists(newPath + QStringLiteral(".carryforward.tmp")));
        for (const char *flag : {"IsCarryForwardOptionsPanelVisible", "IsUnusedAccountsPanelVisible"})
            EXPECT_FALSE(vm->IsOverlayVisible(QString::fromLatin1(flag))) << flag;
    }

    FakeStorageProvider storage;
    // Kept apart from `storage` so that a test can set it to null before OpenFile and run without
    // a picker.
    IStorageProvider *storageProvider = &storage;
    RecordingMessageHost messages;
    // Declared after `storage` and `messages`, to which it holds pointers, so it is destroyed
    // before them.
    std::unique_ptr<MainWindowViewModel> vm;
    QString oldPath, newPath;
    QByteArray oldHash;
    qint64 oldModified = 0;
};

} // namespace

TEST_F(YearEndCloseTest, CancelAtEachStepLeavesEverythingAsItWas)
{
    // Step 0 cancels in the options panel, step 1 in the unused accounts panel and step 2 in the
    // save picker.
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        OpenFile();
        CarryForwardOptionsPanelViewModel *options = StartClose();
        ASSERT_TRUE(options);
        if (step == 0) {
            options->CancelCommand()->Execute();
        } else {
            UnusedAccountsPanelViewModel *unused = ContinueToUnused(options);
            ASSERT_TRUE(unused);
            ASSERT_EQ(unused->UnusedAccounts().size(), 1);
            EXPECT_EQ(unused->UnusedAccounts()[0]->AccountName, QStringLiteral("Idle"));
            if (step == 1) {
                // Accounts are selected before the cancel, to show that a choice already made has
                // no effect either.
                unused->SelectAllCommand()->Execute();
                unused->CancelCommand()->Execute();
            } else {
                storage.SaveFiles.clear(); // the picker is closed without a choice
                unused->ContinueCommand()->Execute();
                // `storage` lives through all three rounds, so a count of 1 also shows that the
                // earlier cancels did not reach the picker.
                EXPECT_EQ(storage.SavePickerCalls, 1);
                EXPECT_EQ(storage.StartFolder, QFileInfo(oldPath).absolutePath());
                EXPECT_EQ(storage.SuggestedName, Res("Year") + QStringLiteral("2024.quorvell"))
                    << "the year after the closed file's";
            }
        }
        ExpectUntouched();
        EXPECT_FALSE(QFileInfo::exists(newPath));
        EXPECT_TRUE(messages.Messages.isEmpty());
        // The view model goes before its file is removed; the next round creates a new file at the
        // same path.
        vm.reset();
        QFile::remove(oldPath);
    }
}

TEST_F(YearEndCloseTest, SuccessProtectsTheOldFileAndOpensTheNewOneWithCarriedBalances)
{
    OpenFile(QStringLiteral("pw"));
    UnusedAccountsPanelViewModel *unused = ContinueToUnused(StartClose());
    ASSERT_TRUE(unused);
    unused->UnusedAccounts()[0]->SetExcludeFromNew(true);
    // Set up before the command runs, so that an end of the work cannot be missed.
    QSignalSpy busyEnded(vm.get(), &MainWindowViewModel::BusyEnded);
    unused->ContinueCommand()->Execute();

    // The copy runs on a worker behind a message the user cannot dismiss.
    ASSERT_TRUE(vm->IsBusy());
    ASSERT_TRUE(Message());
    // Dismissing the message would give the window back while the worker is still copying.
    EXPECT_FALSE(Message()->CanDismiss());
    EXPECT_FALSE(Message()->OKCommand()->CanExecute());
    ASSERT_TRUE(WaitUntil([this] { return !vm->IsBusy(); }));
    EXPECT_GE(busyEnded.size(), 1);

    // Before the success message is answered, the window already shows the protection.
    EXPECT_TRUE(vm->IsWriteProtected());
    // A protected file has already been closed, so the command must not be offered a second time.
    EXPECT_FALSE(vm->CloseAndCarryForwardCommand()->CanExecute());
    EXPECT_FALSE(QFileInfo::exists(oldPath + QStringLiteral(".backup")));
    ASSERT_TRUE(Message());
    EXPECT_EQ(Message()->Title(), Res("CloseAndCarryForward_Success"));
    // Answering the message is what starts the open of the new file; until then the old one stays
    // in the window.
    Message()->OnOK();

    // The new file has the same key: the ordinary open asks for it.
    ASSERT_TRUE(WaitUntil([this] { return vm->IsPasswordInputPanelVisible(); }));
    PasswordInputPanelViewModel *prompt = vm->GetPasswordInputPanelViewModel();
    prompt->SetPassword(QStringLiteral("pw"));
    prompt->OKCommand()->Execute();
    WaitForOpen(*vm);
    ASSERT_TRUE(vm->IsFileOpen());
    EXPECT_EQ(vm->CurrentFilePath(), newPath);
    EXPECT_FALSE(vm->IsWriteProtected());

    const std::optional<DataTable> accounts = vm->DbInterface()->Connector()->GetSQLQueryTable(QStringLiteral(
        "SELECT AccountName, StartBalance FROM Accounts WHERE AccountID > 3 ORDER BY AccountName"));
    ASSERT_TRUE(accounts);
    // The two rows are Bank and Food; sorting by name puts Bank in row 0.
    ASSERT_EQ(accounts->RowCount(), 2) << "Idle was left out";
    EXPECT_EQ(accounts->Value(0, QStringLiteral("AccountName")).toString(), QStringLiteral("Bank"));
    // 100.00 opening balance less 30.00 paid for Food.
    EXPECT_DOUBLE_EQ(accounts->Value(0, QStringLiteral("StartBalance")).toDouble(), 70.0);

    vm->CloseFile();
    // Reads the flag from the file through a fresh connection, because the view model's state
    // alone would not prove that it was stored.
    SQLiteDatabaseInterface old(SQLiteDatabaseCreator().OpenDB(oldPath, QStringLiteral("pw")));
    EXPECT_TRUE(General::ParseDbBool(old.GetGeneral().Value(0, QStringLiteral("WriteProtect"))));
    old.Connector()->Close();
}

TEST_F(YearEndCloseTest, IncludeGeneralDataDecidesOnNameAndComment)
{
    // The choice covers user name and comment. Currency and the year, 2023 + 1 = 2024, are
    // expected in both rounds.
    for (const bool include : {true, false}) {
        SCOPED_TRACE(include);
        OpenFile();
        CarryForwardOptionsPanelViewModel *options = StartClose();
        options->SetIncludeGeneralData(include);
        ContinueToUnused(options)->ContinueCommand()->Execute();
        ASSERT_TRUE(WaitUntil([this] { return !vm->IsBusy(); }));
        ASSERT_TRUE(QFileInfo::exists(newPath));
        // The success message is left unanswered, so the window has not opened the new file; the
        // test opens it itself.
        vm.reset();
        SQLiteDatabaseInterface created(SQLiteDatabaseCreator().OpenDB(newPath, QString()));
        const DataTable general = created.GetGeneral();
        EXPECT_EQ(general.Value(0, QStringLiteral("Username")).toString(),
                  include ? QStringLiteral("Alex") : QString());
        EXPECT_EQ(general.Value(0, QStringLiteral("Comment")).toString(),
                  include ? QStringLiteral("Household") : QString());
        EXPECT_EQ(general.Value(0, QStringLiteral("Currency")).toString(), QStringLiteral("EUR"));
        EXPECT_EQ(general.Value(0, QStringLiteral("Year")).toInt(), 2024);
        created.Connector()->Close();
        // An existing file at the chosen path makes the close fail, so the first round's result
        // has to go before the second.
        QFile::remove(newPath);
        QFile::remove(oldPath);
    }
}

// An encrypted new file's key is derived once, when the file is written: its check and its open
// afterwards reuse it. The new file still opens with the password alone.
TEST_F(YearEndCloseTest, TheNewFilesKeyIsDerivedOnceForItsCheckAndOpen)
{
    OpenFile(QStringLiteral("pw"));
    vm->DbInterface()->Connector()->Open(); // the old file's readers use its key
    // Counted as differences, because the counter also holds what earlier work in this process
    // derived.
    int before = RawKey::DerivationCount();
    // Creating a scratch file measures what one creation costs, so the expectation below does not
    // depend on a fixed number.
    SQLiteDatabaseCreator()
        .CreateDB(HomePath(QStringLiteral("scratch.quorvell")), QStringLiteral("pw"))
        ->Close();
    const int creation = RawKey::DerivationCount() - before;

    CarryForwardService service(vm->DbInterface());
    before = RawKey::DerivationCount();
    // Calls the copy step directly on this thread, without panels or worker, so that nothing else
    // derives a key between the two readings.
    const YearEndCloseFlow::CopyOutcome outcome = YearEndCloseFlow::CopyToNewFile(
        oldPath, newPath, QStringLiteral("pw"), {}, service, true, true, true);
    ASSERT_FALSE(outcome.Error) << ExceptionMessage(outcome.Error).toStdString();
    // If a creation costs 1, the whole copy may cost 2. A further derivation for the check or the
    // open would give 3 and fail.
    EXPECT_EQ(RawKey::DerivationCount() - before, creation + 1);
    // The direct call hands the backup back in its outcome, so the test removes it. Path and
    // identity are both passed.
    DataFileOps::RemoveIfSame(outcome.BackupPath, outcome.Backup);

    vm.reset();
    // A separate connection that is given just the password, as another program start would be.
    SQLiteConnection byPassword;
    byPassword.Open(newPath, SQLiteConnection::Mode::ReadOnly, QStringLiteral("pw"));
    EXPECT_EQ(
        byPassword.QueryScalar(QStringLiteral("SELECT StartBalance FROM Accounts WHERE AccountName = 'Bank'"))
            .toDouble(),
        70.0);
    byPassword.Close();
}

// The sequence of a new user at the turn of the year: an entry in the old year's file, the close,
// then the new file. Its dialogs propose dates of its own year, not the old file's last date nor
// today's (the new file lies in the next year).
TEST_F(YearEndCloseTest, TheNewYearsFileProposesDatesOfItsOwnYear)
{
    // Takes the current year so that the new file's year lies ahead. If today is in 2030, the new
    // file is for 2031 and today is outside it.
    const int year = QDate::currentDate().year();
    oldPath = HomePath(QStringLiteral("old.quorvell"));
    newPath = HomePath(QStringLiteral("new.quorvell"));
    int bank = 0, food = 0;
    {
        SQLiteDatabaseInterface db(SQLiteDatabaseCreator().CreateDB(oldPath, QString()));
        db.ChangeGeneral(QStringLiteral("Alex"), QString(), year, true, QStringLiteral("EUR"), false);
        bank = db.CreateAccount(QStringLiteral("Bank"), QString(), AccountTyp::Asset, 1, true, 100);
        food = db.CreateAccount(QStringLiteral("Food"), QString(), AccountTyp::Expense, 3, true, 0);
        db.CreateAccount(QStringLiteral("Idle"), QString(), AccountTyp::Asset, 1, true, 0);
        db.Connector()->Close();
    }
    vm = std::make_unique<MainWindowViewModel>(&storage, QString(), nullptr, &messages);
    vm->OpenFileByPathAsync(oldPath, QString(), QString(), QString(), false);
    WaitForOpen(*vm);
    ASSERT_TRUE(vm->IsFileOpen());
    // The last date used is shared between panels, so a value left by an earlier test would
    // distort this one.
    TransactionPanelViewModel::ResetLastCreatedDate();
    {
        TransactionPanelViewModel entry(vm->DbInterface(), false, -1);
        // This becomes the last date used. It lies in the old year, so the new file's dialog must
        // not propose it.
        entry.SetDate(QDate(year, 12, 17));
        entry.SourceAccountSelectorVM()->SelectAccountById(bank);
        entry.TargetAccountSelectorVM()->SelectAccountById(food);
        entry.SetText(QStringLiteral("Bread"));
        entry.SetAmountText(QStringLiteral("3"));
        ASSERT_TRUE(entry.OKCommand()->Execute());
    }
    storage.SaveFiles = {newPath};
    UnusedAccountsPanelViewModel *unused = ContinueToUnused(StartClose());
    ASSERT_TRUE(unused);
    unused->ContinueCommand()->Execute();
    ASSERT_TRUE(WaitUntil([this] { return !vm->IsBusy(); }));
    ASSERT_TRUE(Message());
    Message()->OnOK();
    // The path is awaited first, because the open begins after the message is answered. The file
    // has no password, so no prompt comes between.
    ASSERT_TRUE(WaitUntil([this] { return vm->CurrentFilePath() == newPath; }));
    WaitForOpen(*vm);
    ASSERT_EQ(FileYear::BoundYear(*vm->DbInterface()), year + 1);

    const QDate first(year + 1, 1, 1);
    TransactionPanelViewModel next(vm->DbInterface(), false, -1);
    // With an old file of 2030, the last date 2030-12-17 lies before 2031, so 2031-01-01 is
    // expected.
    EXPECT_EQ(next.Date(), first) << "the nearer end of the file's year";
    EXPECT_TRUE(next.DateError().isEmpty());
    vm->OpenTransactionFilterDialog();
    TransactionFilterPanelViewModel *filter = vm->GetTransactionFilterPanelViewModel();
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->BoundYear(), year + 1);
    EXPECT_EQ(filter->DateMin(), first);
    EXPECT_EQ(filter->DateMax(), QDate(year + 1, 12, 31)) << "the new file's whole year";
    filter->CancelCommand()->Execute();
}

// The old file is only read until the new one is complete: a failure at any step of the close
// leaves its bytes as they were, and no file of the user's is deleted.
TEST_F(YearEndCloseTest, AFailureAtAnyStepLeavesTheOldFileUntouched)
{
    // Where the case interferes: in the flow's worker hook, in the copy service's hook, or with no
    // hook at all.
    enum class Seam { None, Flow, Engine };
    // What the hook does at its step: fail outright, or put a file at the chosen path and let the
    // close run into it.
    enum class Act { Throw, PlantAtNewPath };
    const struct
    {
        const char *name;
        Seam seam;
        // Compared with the step name the hook receives; the other steps pass undisturbed.
        const char *step;
        Act act;
        // Whether a file is expected at the chosen path afterwards. It must then be the planted
        // one, with its content intact.
        bool newFileExists;
    } cases[] = {
        {"existing file at the chosen path", Seam::None, "", Act::Throw, true},
        {"backup made", Seam::Flow, "backup", Act::Throw, false},
        {"accounts copied", Seam::Engine, "accounts", Act::Throw, false},
        {"everything copied", Seam::Engine, "copied", Act::Throw, false},
        {"new file verified", Seam::Engine, "verified", Act::Throw, false},
        {"rename refused: the chosen name was taken meanwhile", Seam::Engine, "verified", Act::PlantAtNewPath,
         true},
        {"new file fails its check", Seam::Flow, "copied", Act::Throw, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder lives through all cases, and each case expects exactly one message.
        messages.Messages.clear();
        OpenFile();
        // Must follow OpenFile, which sets `newPath`.
        if (c.seam == Seam::None) WriteAll(newPath, "keep me");
        // A copy for the hook, which may run on the worker and so should not read the fixture's
        // member.
        const QString target = newPath;
        const auto act = [&c, target](const char *step) {
            if (std::strcmp(step, c.step) != 0) return;
            // Planting does not throw, so the failure has to come from the close itself when it
            // finds the name taken.
            if (c.act == Act::PlantAtNewPath)
                WriteAll(target, "keep me");
            else
                throw std::runtime_error("simulated");
        };
        if (c.seam == Seam::Flow)
            YearEndCloseFlow::SetWorkerStepHookForTests(
                [act](const char *step, const QString &) { act(step); });
        if (c.seam == Seam::Engine) CarryForwardService::SetStepHookForTests(act);
        ContinueToUnused(StartClose())->ContinueCommand()->Execute();
        ExpectUntouched();
        ASSERT_EQ(messages.Messages.size(), 1);
        EXPECT_EQ(messages.Messages[0].Kind, QStringLiteral("error"));
        EXPECT_EQ(messages.Messages[0].Title, Res("CloseAndCarryForward_Error"));
        // A file that was there before the close, or appeared during it, is kept; one the close
        // made itself is not.
        if (c.newFileExists)
            EXPECT_EQ(ReadAll(newPath), QByteArray("keep me"));
        else
            EXPECT_FALSE(QFileInfo::exists(newPath)) << "a failed new file is removed";
        // The old file itself says it is writable.
        vm.reset();
        SQLiteDatabaseInterface old(SQLiteDatabaseCreator().OpenDB(oldPath, QString()));
        EXPECT_FALSE(General::ParseDbBool(old.GetGeneral().Value(0, QStringLiteral("WriteProtect"))));
        old.Connector()->Close();
        // Cleared here as well as in TearDown, because the next case may set the other hook or
        // none.
        YearEndCloseFlow::SetWorkerStepHookForTests({});
        CarryForwardService::SetStepHookForTests({});
        QFile::remove(newPath);
        QFile::remove(oldPath);
    }
}

namespace {
// Writes past `bytes` into any one file fail while this lives, as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The default action of SIGXFSZ ends the process. Once it is ignored, a write past the
        // limit fails with an error instead, which is what the tests need. This has to come before
        // the limit is set.
        _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &_old);
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        rlimit limited = _old;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Restores in reverse order: with the handler put back first, a write past the limit could
    // still end the process.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _oldHandler);
    }

private:
    // The limit applies to the whole process, so it also reaches the worker thread that does the
    // copying.
    rlimit _old{};
    void (*_oldHandler)(int) = nullptr;
};
} // namespace

TEST_F(YearEndCloseTest, AFullDiskLeavesTheOldFileUntouched)
{
    // Shares of the old file's size at which writing stops. For 40960 bytes the limits are 0,
    // 20480 and 40550, so the failure falls at the first byte, halfway and just before the end.
    for (const double share : {0.0, 0.5, 0.99}) {
        SCOPED_TRACE(share);
        messages.Messages.clear();
        OpenFile();
        UnusedAccountsPanelViewModel *unused = ContinueToUnused(StartClose());
        ASSERT_TRUE(unused);
        {
            // Set after the panels and lifted once the work has ended, so that it covers the close
            // alone and not the checks that follow.
            const FileSizeLimit full(
                static_cast<rlim_t>(static_cast<double>(QFileInfo(oldPath).size()) * share));
            unused->ContinueCommand()->Execute();
            ASSERT_TRUE(WaitUntil([this] { return !vm->IsBusy(); }));
        }
        ExpectUntouched();
        ASSERT_EQ(messages.Messages.size(), 1);
        EXPECT_EQ(messages.Messages[0].Kind, QStringLiteral("error"));
        EXPECT_FALSE(QFileInfo::exists(newPath));
        vm.reset();
        QFile::remove(oldPath);
    }
}

TEST_F(YearEndCloseTest, FailuresAreToldInTheSessionsLanguage)
{
    // Stays in force to the end of the test, so both failures below are told in German.
    ScopedCulture german("de_DE");
    // A full disk stops the backup: the message names that step and the system's reason.
    OpenFile();
    UnusedAccountsPanelViewModel *unused = ContinueToUnused(StartClose());
    ASSERT_TRUE(unused);
    {
        // With a limit of 0 the first byte written fails, and the first file the close writes is
        // the backup.
        const FileSizeLimit full(0);
        unused->ContinueCommand()->Execute();
        ASSERT_TRUE(WaitUntil([this] { return !vm->IsBusy(); }));
    }
    ExpectUntouched();
    ASSERT_EQ(messages.Messages.size(), 1);
    const QString text = messages.Messages[0].Text;
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Die Sicherungskopie der Datei konnte nicht angelegt werden: ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("nicht genügend Speicherplatz"))) << text.toStdString();
    // The system's own English text for the error the size limit causes. It must not reach the
    // user, who is told about disk space instead.
    EXPECT_FALSE(text.contains(QStringLiteral("File too large"))) << text.toStdString();
    EXPECT_EQ(messages.Messages[0].Title, QStringLiteral("Fehler beim Saldenvortrag"));
    vm.reset();
    QFile::remove(oldPath);

    // Without a file dialog the close cannot ask for the new file; the title is not English.
    messages.Messages.clear();
    // Must be set before OpenFile, which passes the pointer to the new view model.
    storageProvider = nullptr;
    OpenFile();
    ContinueToUnused(StartClose())->ContinueCommand()->Execute();
    ExpectUntouched();
    ASSERT_EQ(messages.Messages.size(), 1);
    EXPECT_EQ(messages.Messages[0].Title, QStringLiteral("Fehler"));
    EXPECT_EQ(messages.Messages[0].Text, Res("StorageProviderNotAvailable"));
    // The comparison above uses Res on one side, so it would also hold if the lookup returned the
    // bare key. This check rules that out.
    EXPECT_NE(messages.Messages[0].Text, QStringLiteral("StorageProviderNotAvailable"));
}

// A name the user (or anyone) put at "<file>.backup" is neither written through, replaced nor
// deleted; the close says why it cannot make its backup.
TEST_F(YearEndCloseTest, WhatLiesAtTheBackupNameIsLeftAlone)
{
    // What occupies the backup's name before the close starts. Each kind needs its own proof
    // afterwards that it was left alone.
    enum class Kind { Folder, LinkToFile, DanglingLink, UsersFile };
    const struct
    {
        const char *name;
        Kind kind;
    } cases[] = {{"folder", Kind::Folder},
                 {"link to a file", Kind::LinkToFile},
                 {"dangling link", Kind::DanglingLink},
                 {"the user's own file", Kind::UsersFile}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.Messages.clear();
        OpenFile();
        const QString backup = oldPath + QStringLiteral(".backup");
        const QString linked = HomePath(QStringLiteral("elsewhere.txt"));
        switch (c.kind) {
        case Kind::Folder:
            ASSERT_TRUE(QDir().mkdir(backup));
            // The content shows later that the folder is the same one and was not emptied or
            // replaced.
            WriteAll(backup + QStringLiteral("/inside.txt"), "inside");
            break;
        case Kind::LinkToFile:
            WriteAll(linked, "elsewhere");
            ASSERT_TRUE(QFile::link(linked, backup));
            break;
        case Kind::DanglingLink:
            // The target does not exist. If the close wrote through the link, the target would
            // appear, and that is checked below.
            ASSERT_TRUE(QFile::link(linked, backup));
            break;
        case Kind::UsersFile:
            WriteAll(backup, "my own copy");
            break;
        }
        ContinueToUnused(StartClose())->ContinueCommand()->Execute();
        ASSERT_TRUE(WaitUntil([this] { return !vm->IsBusy(); }));
        // ExpectUntouched does not fit here, because it demands that nothing exists under the
        // backup's name.
        ASSERT_EQ(messages.Messages.size(), 1);
        EXPECT_EQ(messages.Messages[0].Kind, QStringLiteral("error"));
        EXPECT_TRUE(messages.Messages[0].Text.contains(backup)) << messages.Messages[0].Text.toStdString();
        EXPECT_FALSE(vm->IsWriteProtected());
        vm->DbInterface()->Connector()->Close();
        EXPECT_EQ(Hash(oldPath), oldHash);
        EXPECT_FALSE(QFileInfo::exists(newPath));
        const QFileInfo planted(backup);
        switch (c.kind) {
        case Kind::Folder:
            EXPECT_TRUE(planted.isDir());
            EXPECT_EQ(ReadAll(backup + QStringLiteral("/inside.txt")), QByteArray("inside"));
            break;
        case Kind::LinkToFile:
            EXPECT_EQ(planted.symLinkTarget(), linked);
            EXPECT_EQ(ReadAll(linked), QByteArray("elsewhere"));
            break;
        case Kind::DanglingLink:
            EXPECT_TRUE(planted.isSymLink());
            EXPECT_FALSE(QFileInfo::exists(linked));
            break;
        case Kind::UsersFile:
            EXPECT_EQ(ReadAll(backup), QByteArray("my own copy"));
            break;
        }
        vm.reset();
        // The first call clears the folder case and does nothing for the others. The second
        // removes a file or the link itself, not its target, which is why `linked` is removed
        // separately.
        QDir(backup).removeRecursively();
        QFile::remove(backup);
        QFile::remove(linked);
        QFile::remove(oldPath);
    }
}

// An interrupted close leaves its backup and the new file's temp file; the next open of the old
// file removes both, while a user's own file of the backup's name stays.
TEST_F(YearEndCloseTest, LeftoversOfAnInterruptedCloseGoOnTheNextOpen)
{
    oldPath = MakeDataFile(QStringLiteral("2023.quorvell"));
    newPath = HomePath(QStringLiteral("2024.quorvell"));
    const QString backup = oldPath + QStringLiteral(".backup");
    const QString temp = newPath + QStringLiteral(".carryforward.tmp");
    // Made by the real function, so the next open can recognise it as a backup of the close. The
    // other file gets plain bytes under that name, which must stay.
    DataFileOps::CreateVerifiedBackup(oldPath, backup, newPath);
    WriteAll(temp, "half a file");
    // SQLite names its rollback journal after the database with "-journal" added, so the leftover
    // can consist of two files.
    WriteAll(temp + QStringLiteral("-journal"), "journal");
    const QString other = MakeDataFile(QStringLiteral("other.quorvell"));
    WriteAll(other + QStringLiteral(".backup"), "my own copy");

    vm = std::make_unique<MainWindowViewModel>(&storage, QString(), nullptr, &messages);
    vm->OpenFileByPathAsync(oldPath, QString(), QString(), QString(), false);
    WaitForOpen(*vm);
    ASSERT_TRUE(vm->IsFileOpen());
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("-journal")));

    vm->CloseFile();
    vm->OpenFileByPathAsync(other, QString(), QString(), QString(), false);
    WaitForOpen(*vm);
    ASSERT_TRUE(vm->IsFileOpen());
    EXPECT_EQ(ReadAll(other + QStringLiteral(".backup")), QByteArray("my own copy"));
}

// Killed while copying the backup, the close leaves nothing under the backup's name, only its
// partial copy; the next open removes that, and the next close goes through.
TEST_F(YearEndCloseTest, AKillWhileCopyingTheBackupDoesNotBlockTheNextClose)
{
    OpenFile();
    // Several blocks of copying.
    vm->DbInterface()->ChangeGeneral(QStringLiteral("Alex"), QString(200000, QLatin1Char('x')), 2023, false,
                                     QStringLiteral("EUR"), false);
    vm->DbInterface()->Connector()->Close();
    const qint64 size = QFileInfo(oldPath).size();
    // 3 * 65536 is 196608 bytes; the comment of 200000 characters alone exceeds that.
    ASSERT_GT(size, 3 * 65536);
    const QString backup = oldPath + QStringLiteral(".backup");
    const QString partial = DataFileOps::PartialBackupPath(backup);
    // Meant for a child process. _exit skips destructors and cleanup, so the partial copy stays
    // behind as after a kill. The last line is reached if the hook did not run, and its code 1
    // then fails the test.
    const auto dieAfterTheFirstBlock = [&] {
        DataFileOps::SetBackupStepHookForTests([](const char *) { ::_exit(0); });
        DataFileOps::CreateVerifiedBackup(oldPath, backup, newPath);
        ::_exit(1);
    };
    // The statement runs in a child process, so the hook set there does not stay set in this one,
    // while the files it wrote do remain.
    EXPECT_EXIT(dieAfterTheFirstBlock(), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(QFileInfo::exists(backup));
    ASSERT_TRUE(QFileInfo::exists(partial)) << "the child did die while copying";
    EXPECT_LT(QFileInfo(partial).size(), size);

    // Reset on its own line, because make_unique would otherwise build the new view model while
    // the old one still exists.
    vm.reset();
    vm = std::make_unique<MainWindowViewModel>(&storage, QString(), nullptr, &messages);
    vm->OpenFileByPathAsync(oldPath, QString(), QString(), QString(), false);
    WaitForOpen(*vm);
    ASSERT_TRUE(vm->IsFileOpen());
    EXPECT_FALSE(QFileInfo::exists(partial)) << "the next open removes the partial copy";

    // Left there by hand, it does not block the close either.
    WriteAll(partial, "half a copy");
    ContinueToUnused(StartClose())->ContinueCommand()->Execute();
    ASSERT_TRUE(WaitUntil([this] { return !vm->IsBusy(); }));
    ASSERT_TRUE(messages.Messages.isEmpty()) << messages.Messages[0].Text.toStdString();
    ASSERT_TRUE(Message());
    EXPECT_EQ(Message()->Title(), Res("CloseAndCarryForward_Success"));
    EXPECT_TRUE(vm->IsWriteProtected());
    EXPECT_TRUE(QFileInfo::exists(newPath));
    for (const QString &leftover : {backup, partial})
        EXPECT_FALSE(QFileInfo::exists(leftover)) << leftover.toStdString();
    // The file has no password, so the new one opens without a prompt.
    Message()->OnOK();
    WaitForOpen(*vm);
    EXPECT_EQ(vm->CurrentFilePath(), newPath);
}

// A file opened through a symbolic link: the backup lies beside the real file and goes again;
// the link stays a link to the (now write-protected) real file.
TEST_F(YearEndCloseTest, AFileOpenedThroughALinkIsClosedInItsOwnFolder)
{
    ASSERT_TRUE(QDir().mkdir(HomePath(QStringLiteral("real"))));
    // OpenFile keeps this path, so the data file is made in the subfolder while the new file goes
    // to the home folder.
    oldPath = HomePath(QStringLiteral("real/2023.quorvell"));
    const QString link = HomePath(QStringLiteral("2023-link.quorvell"));
    // The link may be made before its target; OpenFile creates the real file in each round.
    ASSERT_TRUE(QFile::link(oldPath, link));
    // The failing round comes first, then the successful one, each with a fresh file behind the
    // same link.
    for (const bool fail : {true, false}) {
        SCOPED_TRACE(fail);
        messages.Messages.clear();
        OpenFile(QString(), link);
        bool backupBesideTheRealFile = false;
        // Looks for the backup during the "backup" step, since it is gone when the close ends. The
        // worker writes the local variable, and the test reads it after the busy state is over.
        YearEndCloseFlow::SetWorkerStepHookForTests([&, fail](const char *step, const QString &) {
            if (std::strcmp(step, "backup") != 0) return;
            backupBesideTheRealFile = QFileInfo(oldPath + QStringLiteral(".backup")).isFile();
            if (fail) throw std::runtime_error("simulated");
        });
        ContinueToUnused(StartClose())->ContinueCommand()->Execute();
        ASSERT_TRUE(WaitUntil([this] { return !vm->IsBusy(); }));
        EXPECT_TRUE(backupBesideTheRealFile);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), oldPath);
        // Checks both names: a backup placed beside the link would be as wrong as one left beside
        // the real file.
        for (const QString &leftover :
             {oldPath + QStringLiteral(".backup"), link + QStringLiteral(".backup")})
            EXPECT_FALSE(QFileInfo::exists(leftover)) << leftover.toStdString();
        EXPECT_EQ(vm->IsWriteProtected(), !fail);
        vm->DbInterface()->Connector()->Close();
        // Compared in the failing round alone, since a successful close writes the protection into
        // the old file.
        if (fail) {
            EXPECT_EQ(Hash(oldPath), oldHash);
        }
        // The hook refers to a local of this round, so it must be cleared before the round ends.
        YearEndCloseFlow::SetWorkerStepHookForTests({});
        vm.reset();
        QFile::remove(newPath);
        QFile::remove(oldPath);
    }
}

TEST_F(YearEndCloseTest, UnusedAccountDetectionRunsBehindTheProgressMessage)
{
    OpenFile();
    StartClose()->ContinueCommand()->Execute();
    // Checked right after the command, before any wait, so the busy state must be set by the
    // command itself.
    EXPECT_TRUE(vm->IsBusy()) << "the scan runs on a worker";
    ASSERT_TRUE(Message());
    EXPECT_FALSE(Message()->CanDismiss());
    ASSERT_TRUE(WaitUntil([this] { return !vm->IsBusy(); }));
    EXPECT_TRUE(vm->IsOverlayVisible(QStringLiteral("IsUnusedAccountsPanelVisible")));
    // The progress message has to make way for the panel, or it would remain in front of it.
    EXPECT_FALSE(vm->IsOverlayVisible(QStringLiteral("IsMessagePanelVisible")));
}

TEST_F(YearEndCloseTest, TheUiThreadKeepsRunningWhileTheCloseWorks)
{
    OpenFile();
    QThread *const ui = QThread::currentThread();
    // Atomic because the hook may count on the worker while the test's thread is running.
    std::atomic<int> stepsOnUiThread{0};
    std::atomic<int> steps{0};
    YearEndCloseFlow::SetWorkerStepHookForTests([&](const char *, const QString &) {
        ++steps;
        if (QThread::currentThread() == ui) ++stepsOnUiThread;
    });
    // The longest gap between ticks of a 5 ms timer is the longest stall of the UI thread.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Ticks at 5, 10 and 90 ms give gaps of 5, 5 and 80, so `longest` becomes 80.
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    ticker.start();
    ContinueToUnused(StartClose())->ContinueCommand()->Execute();
    ASSERT_TRUE(WaitUntil([this] { return !vm->IsBusy(); }));
    ticker.stop();
    // The two steps the flow reports are "backup" and "copied"; a missing one would mean that part
    // of the work went unobserved.
    EXPECT_EQ(steps.load(), 2);
    EXPECT_EQ(stepsOnUiThread.load(), 0) << "backup, copy and check run on the worker";
    // Recorded without a limit, because the figure depends on the machine's load. The firm
    // requirement is the thread check above.
    RecordProperty("longest_ui_stall_ms", static_cast<int>(longest));
    EXPECT_TRUE(QFileInfo::exists(newPath));
}
