/*
 * Drives the main window's view model without a window: commands and open calls go in, and the
 * checks read back its state, the recorded messages and the files left on disk. Opens run
 * asynchronously, so a test starts one and then waits for it before it looks at the outcome. A
 * lock file beside the data file shows whether a session holds it, and a second lock manager plays
 * another program where the lock itself matters. User settings, the language and the message bus
 * are reached through static calls and outlive a single view model, which the start-up tests use
 * to imitate a second run of the program.
 */
#include "shell/MainWindowViewModel.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <unistd.h>

#include "ShellFixture.h"
#include "core/FileLockManager.h"
#include "core/General.h"
#include "core/MessageBus.h"
#include "core/Res.h"
#include "core/UserSettings.h"
#include "database/SQLiteConnection.h"
#include "dialogs/AppLanguage.h"
#include "dialogs/PasswordInputPanelViewModel.h"
#include "services/FileFigures.h"
#include "support/PostedWork.h"
#include "support/TestEnvironment.h"
#include "templates/TemplatePanelViewModel.h"
#include "transactions/TransactionFilterPanelViewModel.h"
#include "transactions/TransactionPageViewModel.h"
#include "transactions/TransactionPanelViewModel.h"

namespace {

// The constant exists for its initializer, which registers the hook during static initialization,
// before a test body runs. A derived key depends on the iteration count, so creating and opening a
// password-protected file must use the same setting. One iteration keeps the encrypted cases
// quick.
const bool kdfHook =
    TestEnvironment::AddProcessHook([] { SQLiteDatabaseConnector::SetTestKdfIterations(1); });

// The view model gets plain pointers to the storage provider and the message host held here. It is
// a local of the test body, so it is destroyed before these members are. A view model kept in a
// static or handed to something longer-lived would break that order.
class MainViewModelTest : public ::testing::Test, public ShellTestBase
{
protected:
    // Each call builds a fresh view model over the same storage and message host. Calling it twice
    // in one test, with the first one destroyed in between, stands for ending and restarting the
    // program with its stored settings kept.
    std::unique_ptr<MainWindowViewModel> MakeViewModel(const QString &fileToOpen = QString())
    {
        auto vm = std::make_unique<MainWindowViewModel>(&_storage, fileToOpen, nullptr, &_messages);
        return vm;
    }
    // Lets the posted start-up work run.
    static void Flush() { EXPECT_TRUE(WaitForPostedWork()); }

    FakeStorageProvider _storage;
    RecordingMessageHost _messages;
};

// What a command needs before it can run: nothing, an open file, or an open file that is not
// write-protected. The edit commands count as Open and not as Modify, because on a write-protected
// file they still show the entry, read-only.
enum class Rule { Always, Open, Modify };

} // namespace

TEST_F(MainViewModelTest, CommandsFollowTheFileAndItsWriteProtection)
{
    // A new command needs a row here and a higher count in the size check below. Without the row
    // the lookup in the check fails by name, and without the new count the test stops before it
    // compares anything.
    const std::map<QString, Rule> rules = {
        {"ChangeLanguageCommand", Rule::Always},
        {"NewFileCommand", Rule::Always},
        {"NewAccountCommand", Rule::Modify},
        {"EditAccountCommand", Rule::Open},
        {"DeleteAccountCommand", Rule::Modify},
        {"MoveAccountUpCommand", Rule::Modify},
        {"MoveAccountDownCommand", Rule::Modify},
        {"CloseFileCommand", Rule::Open},
        {"CloseAndCarryForwardCommand", Rule::Modify},
        {"OpenFileCommand", Rule::Always},
        {"AddRecordCommand", Rule::Modify},
        {"NewTransactionCommand", Rule::Modify},
        {"EditTransactionCommand", Rule::Open},
        {"DeleteTransactionCommand", Rule::Modify},
        {"FilterTransactionsCommand", Rule::Open},
        {"AddTemplateCommand", Rule::Modify},
        {"EditTemplateCommand", Rule::Open},
        {"DeleteTemplateCommand", Rule::Modify},
        {"ShowSettingsCommand", Rule::Always},
        {"ShowFileSettingsCommand", Rule::Open},
        {"ShowImportRulesCommand", Rule::Open},
        {"ShowAboutCommand", Rule::Always},
        {"ImportCsvCommand", Rule::Modify},
        {"SwitchToNextTabCommand", Rule::Always},
        {"OpenRecentFileCommand", Rule::Always},
        {"RemoveRecentFileCommand", Rule::Always},
    };
    const QString plain = MakeDataFile("plain.quorvell");
    const QString locked = MakeDataFile("readonly.quorvell", QString(), true);
    auto vm = MakeViewModel();
    ASSERT_EQ(vm->AllCommands().size(), 26);

    // Counts every change of can-execute so that a missing notification shows up as well.
    std::map<QString, int> changes;
    // The init capture gives each lambda its own copy of the name. The loop's binding names the
    // current element only, and C++17 does not allow a structured binding to be captured directly.
    for (const auto &[name, command] : vm->AllCommands())
        QObject::connect(command, &Command::canExecuteChanged, [&changes, name = name] { ++changes[name]; });

    // An ASSERT inside this lambda returns from the lambda and not from the test, so the later
    // states are still checked after one of them fails. The trace adds the state to each failure
    // message.
    auto check = [&](const char *state, bool open, bool writeProtected) {
        SCOPED_TRACE(state);
        for (const auto &[name, command] : vm->AllCommands()) {
            ASSERT_TRUE(rules.count(name)) << name.toStdString();
            // With a write-protected file, open and writeProtected are both true:
            // EditTransactionCommand (Open) is expected to run, while AddRecordCommand (Modify)
            // gives true && !true and is expected not to. With no file, the Always rows alone
            // remain.
            const Rule rule = rules.at(name);
            const bool expected = rule == Rule::Always || (rule == Rule::Open && open) ||
                                  (rule == Rule::Modify && open && !writeProtected);
            EXPECT_EQ(command->CanExecute(), expected) << name.toStdString();
        }
    };
    check("no file", false, false);
    vm->OpenFileByPathAsync(plain);
    WaitForOpen(*vm);
    check("a file", true, false);
    // The check asks each command directly and would pass even if no signal had been sent. A
    // button learns of the change through the signal, so the count has to have moved as well.
    EXPECT_GT(changes["AddRecordCommand"], 0);
    vm->CloseFile();
    vm->OpenFileByPathAsync(locked);
    WaitForOpen(*vm);
    check("a write-protected file", true, true);
    EXPECT_TRUE(vm->CanEditSelectedTransaction() == false);
    // Before this line nothing is selected and editing is refused. Id 0 belongs to a real entry,
    // so "no selection" has to be kept apart from it, and a test for a non-zero id would lose that
    // entry. Editing is then possible on the protected file, for viewing, while deleting is not.
    vm->SetSelectedTransactionId(0);
    EXPECT_TRUE(vm->CanEditSelectedTransaction()) << "journal ids start at 0";
    EXPECT_FALSE(vm->CanDeleteSelectedTransaction());
    vm->CloseFile();
    check("closed again", false, false);
    // The same unprotected file is opened after the protected one to show that write protection
    // ends with its session and does not carry over to the next file.
    vm->OpenFileByPathAsync(plain);
    WaitForOpen(*vm);
    check("a file after a write-protected one", true, false);
}

TEST_F(MainViewModelTest, WindowTitleNamesTheFileAndItsReadOnlyState)
{
    const QString plain = MakeDataFile("Budget.quorvell");
    const QString locked = MakeDataFile("Archive.quorvell", QString(), true);
    auto vm = MakeViewModel();
    EXPECT_EQ(vm->WindowTitle(), QStringLiteral("Quorvell"));
    vm->OpenFileByPathAsync(plain);
    WaitForOpen(*vm);
    EXPECT_EQ(vm->WindowTitle(), QStringLiteral("Quorvell - Budget.quorvell"));
    vm->CloseFile();
    EXPECT_EQ(vm->WindowTitle(), QStringLiteral("Quorvell"));
    // The protected file comes last so that the close after it also shows the read-only marker
    // leaving the title together with the file name.
    vm->OpenFileByPathAsync(locked);
    WaitForOpen(*vm);
    EXPECT_EQ(vm->WindowTitle(), QStringLiteral("Quorvell - Archive.quorvell [") + Res("ReadOnly") + "]");
    vm->CloseFile();
    EXPECT_EQ(vm->WindowTitle(), QStringLiteral("Quorvell"));
}

// A file this user may not write opens as a write-protected one does, instead of failing on the
// first save with the database's own error.
TEST_F(MainViewModelTest, AFileThatCannotBeWrittenOpensWriteProtected)
{
    const QString path = MakeDataFile("Shared.quorvell");
    // Permission bits do not stop root from writing, so a root run needs the immutable flag
    // instead. Setting that flag can fail, for instance where the file system has no support for
    // it or chattr is not installed. A non-zero result covers both, and the test is then skipped.
    const bool root = ::geteuid() == 0;
    if (root) {
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) != 0)
            GTEST_SKIP() << "cannot make a file read-only for root here";
    } else {
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    auto vm = MakeViewModel();
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    // The results are copied first and asserted only after the file is closed and the flag is
    // cleared. A failing ASSERT returns at once, and an immutable file left behind could not be
    // deleted when the test's folder is cleaned up.
    const bool open = vm->IsFileOpen();
    const bool writeProtected = vm->IsWriteProtected();
    const QString title = vm->WindowTitle();
    // This command follows the Modify rule, so it is refused on a write-protected file even though
    // the file is open.
    const bool canModify = vm->CloseAndCarryForwardCommand()->CanExecute();
    vm->CloseFile();
    if (root) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    ASSERT_TRUE(open);
    EXPECT_TRUE(writeProtected);
    EXPECT_EQ(title, QStringLiteral("Quorvell - Shared.quorvell [") + Res("ReadOnly") + "]");
    EXPECT_FALSE(canModify);
}

TEST_F(MainViewModelTest, StartupOpensTheCommandLineFileOnceAfterConstruction)
{
    const QString last = MakeDataFile("last.quorvell");
    const QString given = MakeDataFile("given.quorvell");
    {
        // This first view model is there to put a file into the stored recent list and is then
        // destroyed like an ended run. With auto-open switched on afterwards, the next start has
        // two candidates, the stored file and the one from the command line.
        auto vm = MakeViewModel();
        vm->OpenFileByPathAsync(last);
        WaitForOpen(*vm);
        vm->CloseFile();
    }
    UserSettings::SetAutoOpenFile(true);

    int opened = 0;
    QObject counter;
    MessageBus::Current().Listen<DatabaseOpenedEvent>(&counter, [&opened] { ++opened; });
    auto vm = MakeViewModel(given);
    EXPECT_FALSE(vm->IsFileOpen()) << "the open is posted, not run by the constructor";
    ASSERT_TRUE(WaitUntil([&] { return vm->IsFileOpen(); }));
    // A second open queued by the start-up code would run here and raise the counter. Without this
    // step the count could be read as 1 before that open had its turn.
    Flush();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(vm->CurrentFilePath(), given);
    EXPECT_EQ(vm->SelectedTabIndex(), 1);
}

TEST_F(MainViewModelTest, StartupAutoOpensTheLastFileOnlyWhenItStillExists)
{
    const QString last = MakeDataFile("last.quorvell");
    {
        auto vm = MakeViewModel();
        vm->OpenFileByPathAsync(last);
        WaitForOpen(*vm);
        vm->CloseFile();
    }
    // Auto-open takes the newest stored file, so the block above had to open and close one first.
    // The setting is switched on only now, so that it has no part in that first start.
    UserSettings::SetAutoOpenFile(true);
    {
        // A command-line path with no file behind it counts as no path.
        auto vm = MakeViewModel(HomePath("gone.quorvell"));
        ASSERT_TRUE(WaitUntil([&] { return vm->IsFileOpen(); }));
        EXPECT_EQ(vm->CurrentFilePath(), last);
        vm->CloseFile();
    }
    QFile::remove(last);
    auto vm = MakeViewModel();
    // Nothing is expected to happen, so the posted start-up work must have run before the checks.
    // Otherwise they would pass simply because the start-up code had not yet looked for the file.
    Flush();
    EXPECT_FALSE(vm->IsFileOpen());
    EXPECT_TRUE(_messages.Messages.isEmpty()) << "a vanished recent file is skipped silently";
}

TEST_F(MainViewModelTest, EncryptedFileAsksForThePasswordUntilItIsRight)
{
    const QString path = MakeDataFile("secret.quorvell", QStringLiteral("right"));
    auto vm = MakeViewModel();
    vm->OpenFileByPathAsync(path);
    // The wait also ends when the open stops at the password prompt, so a finished wait does not
    // mean an open file. The checks after it tell the two apart.
    WaitForOpen(*vm);
    ASSERT_TRUE(vm->IsPasswordInputPanelVisible());
    PasswordInputPanelViewModel *prompt = vm->GetPasswordInputPanelViewModel();
    ASSERT_TRUE(prompt);
    EXPECT_FALSE(prompt->HasError());
    // While the prompt waits for an answer, no lock is held. The lock appears only with the right
    // password, as the last check on it below shows.
    EXPECT_FALSE(QFileInfo::exists(path + ".lock"));

    prompt->SetPassword(QStringLiteral("wrong"));
    prompt->OKCommand()->Execute();
    WaitForOpen(*vm);
    ASSERT_TRUE(vm->IsPasswordInputPanelVisible());
    // The panel's view model is fetched again after the failed attempt, since the attempt may have
    // replaced it. Using the earlier pointer could mean touching a destroyed object.
    prompt = vm->GetPasswordInputPanelViewModel();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->ErrorMessage(), Res("InvalidDatabasePassword"));
    EXPECT_FALSE(vm->IsFileOpen());
    EXPECT_FALSE(QFileInfo::exists(path + ".lock"));

    prompt->SetPassword(QStringLiteral("right"));
    prompt->OKCommand()->Execute();
    WaitForOpen(*vm);
    EXPECT_FALSE(vm->IsPasswordInputPanelVisible());
    EXPECT_TRUE(vm->IsFileOpen());
    EXPECT_TRUE(QFileInfo::exists(path + ".lock"));
    EXPECT_TRUE(_messages.Messages.isEmpty());
}

TEST_F(MainViewModelTest, CancelledPasswordPromptOpensNothingAndLeavesNoLock)
{
    const QString path = MakeDataFile("secret.quorvell", QStringLiteral("right"));
    auto vm = MakeViewModel();
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    PasswordInputPanelViewModel *prompt = vm->GetPasswordInputPanelViewModel();
    ASSERT_TRUE(prompt);
    // The right password is typed in before the cancel, so a closed file at the end is due to the
    // cancel and not to a missing or wrong password. The checks follow without a wait, so the
    // cancel has to take effect within the call.
    prompt->SetPassword(QStringLiteral("right"));
    prompt->CancelCommand()->Execute();
    EXPECT_FALSE(vm->IsPasswordInputPanelVisible());
    EXPECT_FALSE(vm->IsFileOpen());
    EXPECT_FALSE(QFileInfo::exists(path + ".lock"));
    EXPECT_TRUE(_messages.Messages.isEmpty());
}

TEST_F(MainViewModelTest, FileHeldByAnotherManagerIsReportedAsInformation)
{
    const QString path = MakeDataFile("shared.quorvell");
    // A second lock manager in the same process stands for another running program. It must take
    // the lock before the open starts, so that the open finds the file held.
    FileLockManager other;
    ASSERT_TRUE(other.TryAcquireLock(path));
    auto vm = MakeViewModel();
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    EXPECT_FALSE(vm->IsFileOpen());
    ASSERT_EQ(_messages.Messages.size(), 1);
    // A file held elsewhere is no fault of the file, so the message is of the information kind,
    // unlike the error kind used for files that cannot be opened.
    EXPECT_EQ(_messages.Messages[0].Kind, QStringLiteral("information"));
    EXPECT_EQ(_messages.Messages[0].Title, Res("FileAlreadyOpenTitle"));
    EXPECT_TRUE(QFileInfo::exists(path + ".lock")) << "the other owner's lock stays";
    other.ReleaseLock();
}

TEST_F(MainViewModelTest, MissingRecentFileOffersToRemoveIt)
{
    // Both answers to the checkbox are played through. Unticked, the path stays in the recent list
    // and no change is announced; ticked, it goes and RecentFiles is announced. Each round uses
    // its own file name, so an entry left by the first cannot affect the second.
    for (const bool tick : {false, true}) {
        SCOPED_TRACE(tick);
        _messages.Messages.clear();
        const QString path = MakeDataFile(tick ? "gone1.quorvell" : "gone2.quorvell");
        auto vm = MakeViewModel();
        vm->OpenFileByPathAsync(path);
        WaitForOpen(*vm);
        vm->CloseFile();
        QFile::remove(path);
        // The spy is created after the open and the close, so their notifications are not counted.
        // What it sees comes from the recent-file command and from the answer given to its
        // message.
        QSignalSpy changes(vm.get(), &ViewModelBase::propertyChanged);

        vm->OpenRecentFileCommand()->Execute(path);
        ASSERT_EQ(_messages.Messages.size(), 1);
        const auto &message = _messages.Messages[0];
        EXPECT_EQ(message.Kind, QStringLiteral("errorWithCheckbox"));
        EXPECT_EQ(message.Title, Res("FileOpenError"));
        EXPECT_EQ(message.CheckboxText, Res("RemoveFromRecentFiles"));
        ASSERT_TRUE(message.OnCompleted);
        // The recording host shows no dialog and answers nothing by itself, so the test calls the
        // stored callback as a user's click would.
        message.OnCompleted(tick);
        EXPECT_EQ(UserSettings::RecentFiles().contains(path), !tick);
        bool raised = false;
        for (const auto &args : changes)
            raised |= args.at(0).toString() == QLatin1String("RecentFiles");
        EXPECT_EQ(raised, tick);
    }
}

TEST_F(MainViewModelTest, MissingFileFromThePickerIsAnError)
{
    auto vm = MakeViewModel();
    // The fake storage hands this path back as the picker's choice, though no file exists there. A
    // path from the picker gives a plain error, while one from the recent list gives an error with
    // a checkbox to remove the entry.
    _storage.Files = {HomePath("nothing.quorvell")};
    vm->OpenFileCommand()->Execute();
    ASSERT_EQ(_messages.Messages.size(), 1);
    EXPECT_EQ(_messages.Messages[0].Kind, QStringLiteral("error"));
    // The application's own format comes first in the picker and the legacy format second. The
    // order is part of what is checked.
    ASSERT_EQ(_storage.LastFilters.size(), 2);
    EXPECT_EQ(_storage.LastFilters[0].Patterns, QStringList{"*.quorvell"});
    EXPECT_EQ(_storage.LastFilters[1].Name, General::GetResource(QStringLiteral("FileTypeLegacy")));
}

TEST_F(MainViewModelTest, UnopenableFilesShowTheirReasonAndLeaveNoTrace)
{
    // The language has to change before the table of cases is built, because the Res call in it
    // looks its text up at that moment. The last line of the test sets English again for the tests
    // that follow.
    AppLanguage::SetLanguage(QStringLiteral("de"));
    // The unnamed QFile is destroyed at the end of the statement, which closes it. What remains is
    // an empty file with the expected ending. The CSV case below is made in the same way.
    QFile(HomePath("empty.quorvell")).open(QIODevice::WriteOnly);
    {
        QFile legacy(HomePath("old.vesk"));
        ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
        // The 4 leading bytes and 508 filler letters give a file of 512 bytes, so this case
        // differs from the empty one in its content as well as in its ending.
        legacy.write(QByteArray::fromHex("00010000") + QByteArray(508, 'L'));
    }
    // The cases cover an empty file with the right ending, a legacy file, a path with no file
    // behind it and a file with a foreign ending. Each has its own text, while the title, the kind
    // and the absence of traces are the same for all four.
    const struct
    {
        const char *file;
        QString message;
    } cases[] = {
        {"empty.quorvell",
         QStringLiteral("„empty.quorvell“ ist keine Quorvell-Datendatei oder ist beschädigt.")},
        {"old.vesk", Res("AccessConversionNotSupported")},
        // Said in the session's language, not in the service's English.
        {"gone.quorvell", QStringLiteral("Die Datei „%1“ wurde nicht gefunden. Möglicherweise wurde sie "
                                         "verschoben, umbenannt oder gelöscht.")
                              .arg(HomePath("gone.quorvell"))},
        {"notes.csv",
         QStringLiteral("„notes.csv“ ist keine Quorvell-Datei (erwartet: .quorvell oder .vesk).")},
    };
    QFile(HomePath("notes.csv")).open(QIODevice::WriteOnly);
    auto vm = MakeViewModel();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // The one view model and message host serve all the cases, so the list is emptied first.
        // The size check then speaks for the current case alone.
        _messages.Messages.clear();
        const QString path = HomePath(c.file);
        vm->OpenFileByPathAsync(path);
        WaitForOpen(*vm);
        ASSERT_EQ(_messages.Messages.size(), 1);
        EXPECT_EQ(_messages.Messages[0].Kind, QStringLiteral("error"));
        EXPECT_EQ(_messages.Messages[0].Title, Res("FileOpenError"));
        EXPECT_EQ(_messages.Messages[0].Text, c.message);
        EXPECT_FALSE(vm->IsFileOpen());
        // A refused file must not come back through the recent list, and neither a settings file
        // nor a lock may be left beside it. The missing file shows that these are not created for
        // a path that does not exist either.
        EXPECT_FALSE(UserSettings::RecentFiles().contains(path));
        EXPECT_FALSE(QFileInfo::exists(path + ".settings"));
        EXPECT_FALSE(QFileInfo::exists(path + ".lock"));
    }
    AppLanguage::SetLanguage(QStringLiteral("en"));
}

TEST_F(MainViewModelTest, CloseSendsItsEventsInOrderAndReleasesTheFile)
{
    const QString path = MakeDataFile("close.quorvell");
    auto vm = MakeViewModel();
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    ASSERT_TRUE(vm->IsFileOpen());
    // A settings file left from the open is removed here. If one exists after the close, the close
    // itself has written it.
    QFile::remove(path + ".settings");

    QStringList log;
    QObject context;
    // The checks run inside the listeners because the order matters, not just the end state. On
    // closing, the pages still need the database for their last writes; on closed, the interface
    // is gone and the selected tab is already back at 0.
    MessageBus::Current().Listen<DatabaseClosingEvent>(&context, [&] {
        log << QStringLiteral("closing");
        EXPECT_TRUE(vm->DbInterface()) << "pages still reach the file while it closes";
    });
    MessageBus::Current().Listen<DatabaseClosedEvent>(&context, [&] {
        log << QStringLiteral("closed");
        EXPECT_FALSE(vm->DbInterface());
        EXPECT_EQ(vm->SelectedTabIndex(), 0);
    });
    vm->CloseFileCommand()->Execute();
    // Comparing the whole log catches a repeated event as well as a wrong order.
    EXPECT_EQ(log, (QStringList{"closing", "closed"}));
    EXPECT_TRUE(QFileInfo::exists(path + ".settings")) << "the view state is written once more";
    EXPECT_FALSE(QFileInfo::exists(path + ".lock"));
    EXPECT_FALSE(vm->IsFileOpen());
    EXPECT_EQ(vm->WindowTitle(), QStringLiteral("Quorvell"));
    EXPECT_EQ(vm->SelectedTabIndex(), 0);
    EXPECT_FALSE(vm->AddRecordCommand()->CanExecute());
    // The file can be opened again at once: nothing of the session is left behind.
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    EXPECT_TRUE(vm->IsFileOpen());
}

TEST_F(MainViewModelTest, OpeningAnotherFileEndsTheCurrentSession)
{
    const QString first = MakeDataFile("first.quorvell");
    const QString second = MakeDataFile("second.quorvell");
    auto vm = MakeViewModel();
    vm->OpenFileByPathAsync(first);
    WaitForOpen(*vm);
    ASSERT_TRUE(QFileInfo::exists(first + ".lock"));
    // The first file is deliberately not closed beforehand. Starting the next open has to end the
    // running session and give back its lock.
    vm->OpenFileByPathAsync(second);
    WaitForOpen(*vm);
    EXPECT_EQ(vm->CurrentFilePath(), second);
    EXPECT_FALSE(QFileInfo::exists(first + ".lock")) << "the first file's lock must not leak";
    EXPECT_TRUE(QFileInfo::exists(second + ".lock"));
    // Another manager can take the first file now.
    FileLockManager other;
    EXPECT_TRUE(other.TryAcquireLock(first));
    other.ReleaseLock();
}

TEST_F(MainViewModelTest, CreatedFileIsLockedAndOpensOnTheJournal)
{
    const QString path = HomePath("created.quorvell");
    // The creator returns a connector that is already open. OnFileCreated takes it over as it is,
    // so no background open follows and the checks can run without a wait.
    std::shared_ptr<SQLiteDatabaseConnector> connector = SQLiteDatabaseCreator().CreateDB(path, QString());
    auto vm = MakeViewModel();
    vm->OnFileCreated(connector, path);
    EXPECT_TRUE(vm->IsFileOpen());
    EXPECT_EQ(vm->SelectedTabIndex(), 1);
    EXPECT_EQ(UserSettings::RecentFiles().value(0), path);
    EXPECT_TRUE(QFileInfo::exists(path + ".lock"));
    FileLockManager other;
    // The existence of the lock file alone would not show that it is held. Being refused here
    // shows that another program would be kept out.
    EXPECT_FALSE(other.TryAcquireLock(path));
    vm->CloseFile();
    EXPECT_FALSE(QFileInfo::exists(path + ".lock"));
}

// The wizard cancelled while it makes its file, and another file opened before the creation
// ends: the opened file keeps its session and its lock, and the new file is closed unlocked.
TEST_F(MainViewModelTest, ACreationEndingAfterTheUserMovedOnLeavesTheOpenedFileAlone)
{
    const QString opened = MakeDataFile("opened.quorvell");
    // The two rounds place the late creation at different moments: while the other file is still
    // being opened, and after its session has begun. Each round creates a file under its own name,
    // as the earlier one still exists.
    for (const bool openEnded : {false, true}) {
        SCOPED_TRACE(openEnded ? "the open had ended" : "the open was running");
        const QString created = HomePath(openEnded ? "late-b.quorvell" : "late-a.quorvell");
        std::shared_ptr<SQLiteDatabaseConnector> connector =
            SQLiteDatabaseCreator().CreateDB(created, QString());
        auto vm = MakeViewModel();
        // Showing the panel and cancelling it puts the view model into the state a user leaves
        // behind by closing the wizard while its file is still being made. The result of that
        // creation then arrives through OnFileCreated.
        vm->ShowNewFilePanel();
        vm->OnNewFileCancelled();
        vm->OpenFileByPathAsync(opened);
        ASSERT_TRUE(vm->IsOpening());
        if (openEnded) {
            ASSERT_TRUE(WaitForOpen(*vm));
        }
        vm->OnFileCreated(connector, created);
        ASSERT_TRUE(WaitForOpen(*vm));

        EXPECT_TRUE(vm->IsFileOpen());
        EXPECT_EQ(vm->CurrentFilePath(), opened);
        // The test keeps its own shared reference to the connector, so it can still ask after the
        // view model has let go of it. Dropping the reference would not be enough: the database
        // has to be closed explicitly, since another owner may remain.
        EXPECT_FALSE(connector->IsOpen());
        EXPECT_TRUE(QFileInfo::exists(opened + ".lock"));
        EXPECT_FALSE(QFileInfo::exists(created + ".lock"));
        FileLockManager other;
        // One manager asks for both files. The opened one is refused because the session holds it,
        // and the created one is granted because it was left unlocked.
        EXPECT_FALSE(other.TryAcquireLock(opened));
        EXPECT_TRUE(other.TryAcquireLock(created));
        other.ReleaseLock();
        vm->CloseFile();
    }
}

TEST_F(MainViewModelTest, CtrlTabCyclesTheDataTabs)
{
    const QString path = MakeDataFile("tabs.quorvell");
    auto vm = MakeViewModel();
    vm->SwitchToNextTab();
    EXPECT_EQ(vm->SelectedTabIndex(), 0);
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    QList<int> seen;
    for (int i = 0; i < 6; ++i) {
        vm->SwitchToNextTab();
        seen << vm->SelectedTabIndex();
    }
    // The open leaves tab 1 selected, so six steps go 2, 3, 4, 5, then wrap to 1 and reach 2. Five
    // steps would end on the wrap; the sixth shows that the cycle goes on from there. Tab 0 is not
    // part of it.
    EXPECT_EQ(seen, (QList<int>{2, 3, 4, 5, 1, 2}));
    vm->SetSelectedTabIndex(0);
    vm->SwitchToNextTab();
    EXPECT_EQ(vm->SelectedTabIndex(), 1) << "an index outside the cycle jumps to its first entry";
}

TEST_F(MainViewModelTest, LanguageSwitchIsAnnouncedOnce)
{
    // The file is write-protected so that the window title carries a translated word. The check on
    // the title below then shows that it was rebuilt in the new language.
    const QString path = MakeDataFile("lang.quorvell", QString(), true);
    auto vm = MakeViewModel();
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    int announced = 0;
    QObject context;
    MessageBus::Current().Listen<CultureChangedEvent>(&context, [&announced] { ++announced; });

    vm->ChangeLanguageCommand()->Execute(QStringLiteral("de"));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(vm->SelectedLanguage(), QStringLiteral("de-DE"));
    EXPECT_EQ(QLocale().name(), QStringLiteral("de_DE"));
    EXPECT_TRUE(vm->WindowTitle().endsWith(QStringLiteral("[") + Res("ReadOnly") + "]"));

    // A language the command does not know falls back to English. The session was German before,
    // so this is a real change and is announced, which brings the count to 2.
    vm->ChangeLanguageCommand()->Execute(QStringLiteral("fr"));
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(vm->SelectedLanguage(), QStringLiteral("en-US")) << "only German or English from this command";
    AppLanguage::SetLanguage(QStringLiteral("en"));
}

TEST_F(MainViewModelTest, FilterCommandOpensTheDialogOrSwitchesAnActiveFilterOff)
{
    const QString path = MakeDataFile("Budget.quorvell");
    auto vm = MakeViewModel();
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    const QString flag = QStringLiteral("IsTransactionFilterPanelVisible");
    TransactionPageViewModel *page = vm->TransactionViewModel();

    vm->FilterTransactionsCommand()->Execute();
    // Applying the filter ends the dialog and may destroy it. A QPointer becomes null in that
    // case, where a plain pointer would dangle.
    QPointer<TransactionFilterPanelViewModel> dialog = vm->GetTransactionFilterPanelViewModel();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(vm->IsOverlayVisible(flag));
    EXPECT_EQ(vm->OverlayTitle(OverlayId::TransactionFilter), Res("FilterTransactions"));
    dialog->SetTextFilter(QStringLiteral("rent"));
    dialog->ApplyCommand()->Execute();
    EXPECT_TRUE(page->IsFilterActive());
    EXPECT_TRUE(vm->IsTransactionFilterActive());
    EXPECT_FALSE(vm->IsOverlayVisible(flag));
    EXPECT_EQ(vm->GetTransactionFilterPanelViewModel(), nullptr);

    // Active: the command switches the filter off instead of opening the dialog.
    vm->FilterTransactionsCommand()->Execute();
    // Switching the filter off does not discard its criteria. They stay stored, which is why the
    // filter can still be toggled and why the next dialog comes up already filled.
    EXPECT_FALSE(page->IsFilterActive());
    EXPECT_TRUE(vm->CanToggleTransactionFilter());
    EXPECT_EQ(vm->GetTransactionFilterPanelViewModel(), nullptr);

    // Off: the dialog opens again, filled from the stored filter; cancelling keeps it stored.
    vm->FilterTransactionsCommand()->Execute();
    ASSERT_NE(vm->GetTransactionFilterPanelViewModel(), nullptr);
    EXPECT_EQ(vm->GetTransactionFilterPanelViewModel()->TextFilter(), QStringLiteral("rent"));
    vm->GetTransactionFilterPanelViewModel()->CancelCommand()->Execute();
    EXPECT_FALSE(vm->IsOverlayVisible(flag));
    EXPECT_FALSE(page->IsFilterActive());
    EXPECT_TRUE(page->HasStoredFilter());
}

TEST_F(MainViewModelTest, TemplateDialogsOpenTitledAndEndOnTheirEvents)
{
    const QString path = MakeDataFile("Templates.quorvell");
    auto vm = MakeViewModel();
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    const QString visible = QStringLiteral("IsTemplatePanelVisible");

    vm->AddTemplateCommand()->Execute();
    ASSERT_NE(vm->TemplatePanelViewModel(), nullptr);
    EXPECT_TRUE(vm->IsOverlayVisible(visible));
    EXPECT_EQ(vm->OverlayTitle(OverlayId::Template), Res("NewTemplate"));
    vm->TemplatePanelViewModel()->CancelCommand()->Execute();
    EXPECT_FALSE(vm->IsOverlayVisible(visible));
    EXPECT_EQ(vm->TemplatePanelViewModel(), nullptr);

    vm->AddTemplateCommand()->Execute();
    vm->TemplatePanelViewModel()->SetTemplateName(QStringLiteral("Rent"));
    vm->TemplatePanelViewModel()->SetText(QStringLiteral("rent"));
    vm->TemplatePanelViewModel()->OKCommand()->Execute();
    EXPECT_FALSE(vm->IsOverlayVisible(visible));
    EXPECT_EQ(vm->TemplatePanelViewModel(), nullptr);
    // The panel closing is not enough to show a save, since a cancel closes it too. The row in the
    // database tells the two apart.
    ASSERT_EQ(vm->DbInterface()->GetTemplates(QString()).RowCount(), 1);

    // From the transaction dialog: the callback gets the saved values once.
    int calls = 0;
    SavedTemplateData received;
    // The request carries a text but no template name. The callback is later expected to receive
    // "Lunch today" as the name, so the dialog has to propose the text as the name.
    TemplateDialogRequest request;
    request.Text = QStringLiteral("Lunch today");
    request.Amount = Money::FromUnits(12);
    request.IsTargetAccountLocked = true;
    vm->OpenTemplateDialogWithData(request, [&](const SavedTemplateData &data) {
        ++calls;
        received = data;
    });
    ASSERT_NE(vm->TemplatePanelViewModel(), nullptr);
    EXPECT_TRUE(vm->TemplatePanelViewModel()->IsTargetAccountLocked());
    vm->TemplatePanelViewModel()->OKCommand()->Execute();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received.TemplateName, QStringLiteral("Lunch today"));
    EXPECT_FALSE(vm->IsOverlayVisible(visible));

    // A write-protected file shows the template read-only.
    vm->DbInterface()->ChangeWriteProtection(true);
    vm->CloseFile();
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    vm->EditTemplateCommand()->Execute(QStringLiteral("Rent"));
    ASSERT_NE(vm->TemplatePanelViewModel(), nullptr);
    EXPECT_EQ(vm->OverlayTitle(OverlayId::Template),
              Res("ViewTemplate") + QStringLiteral(" [") + Res("ReadOnly") + "]");
    EXPECT_TRUE(vm->TemplatePanelViewModel()->IsReadOnly());
    EXPECT_FALSE(vm->TemplatePanelViewModel()->OKCommand()->CanExecute());
    vm->CloseFile();
}

TEST_F(MainViewModelTest, CommandHandlersArePluggedByIdOnceEach)
{
    auto vm = MakeViewModel();
    const ShellCommandHandler any = [](MainWindowViewModel &, const QVariant &) {};
    // Each row is an id that must refuse a handler from outside: some belong to a dialog or are
    // built in, and two lie outside the range. ShellHandlerCount is one past the last valid id and
    // -1 is below the first, so both ends are covered.
    const struct
    {
        ShellCommandId Id;
        const char *Why;
    } faults[] = {
        {ShellCommandId::DeleteTransaction, "the transaction dialog's part"},
        {ShellCommandId::ImportCsv, "the import dialog's part"},
        {ShellCommandId::OpenFile, "built in"},
        {ShellCommandId::NewAccount, "the account dialog's part"},
        {ShellCommandId::AddRecord, "the transaction dialog's part"},
        {ShellCommandId::ShowDisclaimerPanel, "the terms panel's part"},
        {static_cast<ShellCommandId>(ShellHandlerCount), "out of range"},
        {static_cast<ShellCommandId>(-1), "out of range"},
    };
    for (const auto &fault : faults) {
        SCOPED_TRACE(fault.Why);
        EXPECT_THROW(vm->SetCommandHandler(fault.Id, any), std::logic_error);
    }
    EXPECT_THROW(vm->RunHandler(static_cast<ShellCommandId>(ShellHandlerCount)), std::logic_error);
    EXPECT_THROW(vm->CommandOf(ShellCommandId::ShowDisclaimerPanel), std::logic_error) << "no command";
    // An unknown flag name is a bad argument and not a misuse of the handler table, hence the
    // other exception type. As std::invalid_argument derives from std::logic_error, a plain
    // logic_error would not satisfy this check, while the reverse would.
    EXPECT_THROW(vm->SetOverlayVisible(QStringLiteral("IsNoSuchPanelVisible"), true), std::invalid_argument);

    // The tool bar's new transaction is the page's add-record (see the transaction dialog's test).
    EXPECT_THROW(vm->SetCommandHandler(ShellCommandId::NewTransaction, any), std::logic_error);
}

TEST_F(MainViewModelTest, EveryOverlayHasOneRowFlagAndFirstTitle)
{
    auto vm = MakeViewModel();
    QStringList raised;
    QObject::connect(vm.get(), &ViewModelBase::propertyChanged, [&](const QString &n) { raised << n; });
    QSet<QString> flags;
    QSet<int> ids;
    for (const OverlayEntry &entry : OverlayEntries()) {
        SCOPED_TRACE(entry.Flag);
        const QString flag = QString::fromLatin1(entry.Flag);
        flags << flag;
        ids << static_cast<int>(entry.Id);
        // Addresses are compared, not contents: both lookups have to lead to this very row of the
        // table. An equal copy, or another row with the same flag, would fail.
        EXPECT_EQ(&EntryOf(entry.Id), &entry);
        EXPECT_EQ(EntryOfFlag(flag), &entry);
        // An overlay without a title key starts with an empty title and gets its text later.
        EXPECT_EQ(vm->OverlayTitle(entry.Id), entry.TitleKey ? Res(entry.TitleKey) : QString());
        EXPECT_FALSE(vm->IsOverlayVisible(entry.Id));
        raised.clear();
        // The overlay is shown by id and read by flag, then hidden by flag and read by id. Mixing
        // the two ways shows that they reach the same state.
        vm->SetOverlayVisible(entry.Id, true);
        EXPECT_TRUE(vm->IsOverlayVisible(flag));
        EXPECT_TRUE(raised.contains(flag));
        vm->SetOverlayVisible(flag, false);
        EXPECT_FALSE(vm->IsOverlayVisible(entry.Id));
    }
    // Duplicates collapse in a set, so a repeated id or flag would make it smaller than
    // OverlayCount.
    EXPECT_EQ(ids.size(), static_cast<qsizetype>(OverlayCount)) << "one row per id";
    EXPECT_EQ(flags.size(), static_cast<qsizetype>(OverlayCount)) << "flags are unique";
    EXPECT_EQ(MainWindowViewModel::OverlayFlagNames().size(), static_cast<qsizetype>(OverlayCount));
    EXPECT_THROW(EntryOf(static_cast<OverlayId>(OverlayCount)), std::logic_error);

    // An existing dialog still opens and closes with its flag and sets its title.
    vm->ShowAboutCommand()->Execute();
    EXPECT_TRUE(vm->IsOverlayVisible(QStringLiteral("IsAboutPanelVisible")));
    EXPECT_EQ(vm->OverlayTitle(OverlayId::About), Res("AboutDialogTitle"));
    vm->SetOverlayTitle(OverlayId::About, QStringLiteral("About it"));
    EXPECT_TRUE(raised.contains(QStringLiteral("AboutDialogTitle")));
    EXPECT_EQ(vm->OverlayTitle(OverlayId::About), QStringLiteral("About it"));
}

TEST_F(MainViewModelTest, TransactionDialogsOpenTitledAndEndOnTheirEvents)
{
    const QString path = MakeDataFile("Journal.quorvell");
    auto vm = MakeViewModel();
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    const QString visible = QStringLiteral("IsTransactionPanelVisible");
    QSignalSpy focus(vm.get(), &MainWindowViewModel::RequestFocusInitialElement);
    auto fill = [](TransactionPanelViewModel *dialog) {
        // Selects the first account of the wanted type that can be booked on. An entry may have no
        // account behind it, so the pointer is checked before it is used. If nothing matches, the
        // selection stays as it was and the command that follows would be refused.
        auto first = [](AccountSelectorViewModel *selector, AccountTyp type) {
            for (const AccountEntry &entry : selector->FilteredParentAccountsFlat())
                if (entry->Account && entry->Account->IsBookable() && entry->Account->Type() == type)
                    return selector->SetSelectedParentAccountFlat(entry);
        };
        first(dialog->SourceAccountSelectorVM(), AccountTyp::Asset);
        first(dialog->TargetAccountSelectorVM(), AccountTyp::Expense);
        dialog->SetText(QStringLiteral("Lunch"));
        dialog->SetAmountText(QStringLiteral("4.20"));
    };

    // The dialog needs one bookable account on each side, so both are created before it opens and
    // its selectors are filled.
    vm->DbInterface()->CreateAccount(QStringLiteral("Bank"), QString(), AccountTyp::Asset, 1, true, 0);
    vm->DbInterface()->CreateAccount(QStringLiteral("Food"), QString(), AccountTyp::Expense, 3, true, 0);

    vm->NewTransactionCommand()->Execute(); // the tool bar's; the page's add-record does the same
    QPointer<TransactionPanelViewModel> dialog = vm->TransactionPanelViewModel();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(vm->IsOverlayVisible(visible));
    EXPECT_EQ(vm->OverlayTitle(OverlayId::Transaction), Res("NewTransaction"));
    // Apply keeps the dialog for the next entry and puts the focus back on its first field.
    fill(dialog);
    ASSERT_TRUE(dialog->ApplyCommand()->Execute());
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(focus.last().at(0).toString(), QStringLiteral("TransactionOverlay"));
    EXPECT_TRUE(vm->IsOverlayVisible(visible));
    // The dialog is filled a second time because Apply has already saved one entry. The two rows
    // expected below are one from Apply and one from OK.
    fill(dialog);
    ASSERT_TRUE(dialog->OKCommand()->Execute());
    EXPECT_FALSE(vm->IsOverlayVisible(visible));
    EXPECT_EQ(vm->TransactionPanelViewModel(), nullptr);
    ASSERT_EQ(vm->DbInterface()->GetTransactionRows().RowCount(), 2);

    // Both rows carry the text "Lunch", so it does not matter which of them comes first. The id is
    // stored in the file and is used again after the reopen further down.
    const int id = vm->DbInterface()->GetTransactionRows().Row(0).TransactionID;
    vm->EditTransactionCommand()->Execute(id);
    ASSERT_NE(vm->TransactionPanelViewModel(), nullptr);
    EXPECT_EQ(vm->OverlayTitle(OverlayId::Transaction), Res("EditTransaction"));
    EXPECT_EQ(vm->TransactionPanelViewModel()->Text(), QStringLiteral("Lunch"));
    vm->TransactionPanelViewModel()->CancelCommand()->Execute();
    EXPECT_FALSE(vm->IsOverlayVisible(visible));
    EXPECT_EQ(vm->TransactionPanelViewModel(), nullptr);

    // A write-protected file shows the transaction read-only.
    vm->DbInterface()->ChangeWriteProtection(true);
    vm->CloseFile();
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    vm->EditTransactionCommand()->Execute(id);
    ASSERT_NE(vm->TransactionPanelViewModel(), nullptr);
    EXPECT_EQ(vm->OverlayTitle(OverlayId::Transaction),
              Res("ViewTransaction") + QStringLiteral(" [") + Res("ReadOnly") + "]");
    EXPECT_TRUE(vm->TransactionPanelViewModel()->IsReadOnly());
    EXPECT_FALSE(vm->TransactionPanelViewModel()->OKCommand()->CanExecute());
    vm->CloseFile();
}

// The open reads the file on a worker: meanwhile the window is alive and says so, the commands
// that would start another session wait, and the journal and figures arrive read once.
TEST_F(MainViewModelTest, AnOpenReadsOnAWorkerWhileTheSessionCommandsWait)
{
    const QString path = MakeDataFile("worker.quorvell", QStringLiteral("pw"));
    {
        // The file is prepared through its own database interface inside a block and closed before
        // the view model opens it, so the two connections never overlap.
        SQLiteDatabaseInterface db(SQLiteDatabaseCreator().OpenDB(path, QStringLiteral("pw")));
        const int bank = db.CreateAccount(QStringLiteral("Bank"), {}, AccountTyp::Asset, 1, true, 0);
        const int food = db.CreateAccount(QStringLiteral("Food"), {}, AccountTyp::Expense, 3, true, 0);
        // For i = 0 the day is 1 + 0 % 28 = 1, padded to 2026-01-01; for i = 24 it is 2026-01-25.
        // The remainder keeps the day valid should the count be raised. The row added later is
        // dated 2026-02-01 and so is newer than these.
        for (int i = 0; i < 25; ++i)
            db.CreateTransaction(QStringLiteral("2026-01-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')), bank,
                                 food, QStringLiteral("Bread %1").arg(i), {}, 1.5);
        db.Connector()->Close();
    }
    auto vm = MakeViewModel();
    vm->OpenFileByPathAsync(path, QStringLiteral("pw"), QString(), QString(), false);
    EXPECT_TRUE(vm->IsOpening());
    EXPECT_EQ(vm->OpeningFileName(), QStringLiteral("worker.quorvell"));
    EXPECT_FALSE(vm->IsFileOpen());
    EXPECT_TRUE(vm->IsBusy());
    // The three commands that would begin another session are refused while the open runs, whereas
    // the settings command, which starts none, stays available. The same three are checked again
    // once the open has ended.
    for (Command *command : {vm->OpenFileCommand(), vm->NewFileCommand(), vm->OpenRecentFileCommand()})
        EXPECT_FALSE(command->CanExecute());
    EXPECT_TRUE(vm->ShowSettingsCommand()->CanExecute());
    // A second open while the first runs is refused, not started beside it.
    vm->OpenFileByPathAsync(path, QStringLiteral("pw"), QString(), QString(), false);

    ASSERT_TRUE(WaitForOpen(*vm));
    ASSERT_TRUE(vm->IsFileOpen());
    EXPECT_TRUE(vm->OpeningFileName().isEmpty());
    for (Command *command : {vm->OpenFileCommand(), vm->NewFileCommand(), vm->OpenRecentFileCommand()})
        EXPECT_TRUE(command->CanExecute());
    EXPECT_EQ(vm->TransactionViewModel()->Model()->rowCount(), 25);
    EXPECT_TRUE(vm->TransactionViewModel()->LoadError().isEmpty());
    EXPECT_TRUE(_messages.Messages.isEmpty());
    // The pages took what the worker read: no page read the journal on its own.
    ASSERT_TRUE(FileFigures::For(vm->DbInterface()));
    // One scan in total means that the journal and the figures share a single read of the file. A
    // page that loaded on its own would raise the count.
    EXPECT_EQ(FileFigures::For(vm->DbInterface())->ScanCount(), 1);
    // A write goes into those rows in place, still without a read of the whole journal.
    const std::int32_t bank = vm->TransactionViewModel()->Model()->Table().Row(0).SourceAccountID;
    const std::int32_t food = vm->TransactionViewModel()->Model()->Table().Row(0).TargetAccountID;
    QSignalSpy resets(vm->TransactionViewModel()->Model(), &QAbstractItemModel::modelReset);
    const int id = vm->DbInterface()->CreateTransaction(QStringLiteral("2026-02-01"), bank, food,
                                                        QStringLiteral("Butter"), {}, 2.5);
    EXPECT_EQ(vm->TransactionViewModel()->Model()->rowCount(), 26);
    // The journal lists the newest date first. The row dated 2026-02-01 is later than the 25
    // January rows and lands at index 0. No reset is counted, so it was inserted into the existing
    // rows.
    EXPECT_EQ(vm->TransactionViewModel()->Model()->RowOfId(id), 0);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(FileFigures::For(vm->DbInterface())->ScanCount(), 1);
    vm->CloseFile();
}

// The rows reach the journal a turn ahead of the file's session: a cancel in between still wins
// and takes them away, and an open that goes through shows them without a second reset or read.
TEST_F(MainViewModelTest, RowsShownAheadOfTheSessionGoWithACancelAndStayOtherwise)
{
    const QString path = MakeDataFile("ahead.quorvell", QStringLiteral("pw"));
    {
        SQLiteDatabaseInterface db(SQLiteDatabaseCreator().OpenDB(path, QStringLiteral("pw")));
        const int bank = db.CreateAccount(QStringLiteral("Bank"), {}, AccountTyp::Asset, 1, true, 0);
        const int food = db.CreateAccount(QStringLiteral("Food"), {}, AccountTyp::Expense, 3, true, 0);
        for (int i = 0; i < 12; ++i)
            db.CreateTransaction(QStringLiteral("2026-03-%1").arg(1 + i, 2, 10, QLatin1Char('0')), bank, food,
                                 QStringLiteral("Milk %1").arg(i), {}, 0.99);
        db.Connector()->Close();
    }
    auto vm = MakeViewModel();
    JournalModel *model = vm->TransactionViewModel()->Model();
    bool seenAhead = false;
    // Cancels at the one moment in question: rows are listed but the open has not ended. A reset
    // that leaves the model empty, such as the one that takes the rows away again, is ignored by
    // the first test. Without seenAhead the test could pass without having reached that moment.
    auto cancelWhenAhead = QObject::connect(model, &QAbstractItemModel::modelReset, [&] {
        if (model->rowCount() == 0 || !vm->IsOpening()) return;
        seenAhead = true;
        vm->CancelOpening();
    });
    vm->OpenFileByPathAsync(path, QStringLiteral("pw"), QString(), QString(), false);
    ASSERT_TRUE(WaitForOpen(*vm));
    // The connection must go before the second open, or it would cancel that one as well.
    QObject::disconnect(cancelWhenAhead);
    ASSERT_TRUE(seenAhead);
    EXPECT_FALSE(vm->IsFileOpen());
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(path + ".lock"));
    EXPECT_TRUE(_messages.Messages.isEmpty());

    // Resets that list rows: the view walks every row on each.
    int filledResets = 0;
    // The comparison adds 1 for a reset that leaves rows and 0 for one that leaves none. One
    // filled reset after the open means that the rows shown early were kept when the session
    // began.
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { filledResets += model->rowCount() > 0; });
    // The view hears how many rows to expect while the file is read, and that none come later.
    QSignalSpy expected(vm->TransactionViewModel(), &TransactionPageViewModel::RowsExpected);
    vm->OpenFileByPathAsync(path, QStringLiteral("pw"), QString(), QString(), false);
    ASSERT_TRUE(WaitForOpen(*vm));
    ASSERT_TRUE(vm->IsFileOpen());
    EXPECT_EQ(model->rowCount(), 12);
    EXPECT_EQ(filledResets, 1);
    ASSERT_EQ(expected.count(), 2);
    EXPECT_EQ(expected.at(0).at(0).toLongLong(), 12);
    EXPECT_EQ(expected.at(1).at(0).toLongLong(), 0);
    EXPECT_EQ(FileFigures::For(vm->DbInterface())->ScanCount(), 1);
    // A row stores account ids, so the name in this column comes from the lookup. Seeing "Bank"
    // shows that the early rows were linked to the accounts of the opened file.
    EXPECT_EQ(model->index(0, static_cast<int>(JournalModel::Column::SourceAccount)).data().toString(),
              QStringLiteral("Bank"));
    // They took the file's account lookup: a row written now goes in among them in place.
    const TransactionRow first = model->Table().Row(0);
    vm->DbInterface()->CreateTransaction(QStringLiteral("2026-04-01"), first.SourceAccountID,
                                         first.TargetAccountID, QStringLiteral("Tea"), {}, 3.2);
    EXPECT_EQ(model->rowCount(), 13);
    EXPECT_EQ(filledResets, 1);
    EXPECT_EQ(FileFigures::For(vm->DbInterface())->ScanCount(), 1);
    vm->CloseFile();
}

// The window may go away while its file opens: the worker's result is dropped, the file is not
// left locked and opens again.
TEST_F(MainViewModelTest, EndingTheWindowWhileAFileOpensIsSafe)
{
    const QString path = MakeDataFile("closing.quorvell", QStringLiteral("pw"));
    for (const bool cancelFirst : {false, true}) {
        SCOPED_TRACE(cancelFirst ? "cancelled, then ended" : "ended");
        auto vm = MakeViewModel();
        // A worker quicker than the test has opened the file already; ending the window must be
        // safe either way.
        vm->OpenFileByPathAsync(path, QStringLiteral("pw"), QString(), QString(), false);
        if (cancelFirst) vm->CancelOpening();
        vm.reset();
        // The view model is already gone here. A result from the worker that arrives late has to
        // be dropped without reaching it, and this is where such posted work runs.
        Flush();
        EXPECT_FALSE(QFileInfo::exists(path + ".lock"));
    }
    // Cancelled and waited for: nothing opens, nothing is shown, the lock goes.
    // A cancel while the worker runs wins even when the worker ends before it sees the cancel.
    auto vm = MakeViewModel();
    vm->OpenFileByPathAsync(path, QStringLiteral("pw"), QString(), QString(), false);
    // The worker may be done before the cancel is called, and then there is nothing left to
    // cancel. The stricter checks below apply only if the open was still running at this point.
    const bool inFlight = vm->IsOpening();
    vm->CancelOpening();
    ASSERT_TRUE(WaitForOpen(*vm));
    if (inFlight) {
        EXPECT_FALSE(vm->IsFileOpen());
        EXPECT_FALSE(QFileInfo::exists(path + ".lock"));
    }
    EXPECT_TRUE(_messages.Messages.isEmpty());
    // If the open had ended before the cancel, the file is still open here. It is closed so that
    // the next open starts from nothing in both cases.
    vm->CloseFile();
    vm->OpenFileByPathAsync(path, QStringLiteral("pw"), QString(), QString(), false);
    ASSERT_TRUE(WaitForOpen(*vm));
    EXPECT_TRUE(vm->IsFileOpen());
    vm->CloseFile();
}

namespace {

// A data file of `rows` journal rows, written in one transaction.
void FillJournal(const QString &path, const QString &password, int rows)
{
    SQLiteDatabaseInterface db(SQLiteDatabaseCreator().OpenDB(path, password));
    const int bank = db.CreateAccount(QStringLiteral("Bank"), {}, AccountTyp::Asset, 1, true, 0);
    const int food = db.CreateAccount(QStringLiteral("Food"), {}, AccountTyp::Expense, 3, true, 0);
    SQLiteConnection &connection = db.Connector()->Connection();
    // Outside a transaction SQLite commits each statement on its own, which costs a write to disk
    // per row. With thousands of rows that would dominate the test's run time.
    connection.Execute(QStringLiteral("BEGIN"));
    for (int id = 1; id <= rows; ++id)
        connection.Execute(
            QStringLiteral("INSERT INTO Transactions (TransactionID, Date, SourceAccountID, "
                           "TargetAccountID, Text, Amount, CreationDate) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {id, QStringLiteral("2026-01-15"), bank, food, QStringLiteral("Bread and butter %1").arg(id), 1.5,
             QStringLiteral("2026-01-15 10:00:00")});
    connection.Execute(QStringLiteral("COMMIT"));
    db.Connector()->Close();
}

// The first two kinds hit the middle third of the file, with zero bytes or with a pattern. The
// third applies the pattern from the second page to the end of the file.
enum class Damage { Zeroed, Garbled, AllButFirstGarbled };

// Zeroes or garbles the pages of the file's middle third (or every page but the first).
void DamagePages(const QString &path, const QString &password, Damage damage)
{
    qint64 pageSize = 0;
    {
        // The page size is asked from the database, so the damage falls on whole pages whatever
        // size is in use. The block closes the connection before the file is written to directly.
        SQLiteConnection connection;
        connection.Open(path, SQLiteConnection::Mode::ReadOnly, password);
        pageSize = connection.QueryScalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 pages = file.size() / pageSize;
    // With 6 pages the middle third is 6 / 3 = 2 up to 2 * 6 / 3 = 4, which means pages 2 and 3.
    // The first page, number 0, is left alone by all three kinds of damage, so the file can still
    // be recognised as a database and its password can still be checked.
    ASSERT_GE(pages, 6);
    const qint64 first = damage == Damage::AllButFirstGarbled ? 1 : pages / 3;
    const qint64 end = damage == Damage::AllButFirstGarbled ? pages : 2 * pages / 3;
    for (qint64 page = first; page < end; ++page) {
        QByteArray bytes(pageSize, '\0');
        // The pattern differs from byte to byte and from page to page: page 1 begins with 131 + 7
        // = 138 and then 167, while page 2 begins with 269 & 0xFF = 13. The bytes replace those in
        // place, so the file keeps its length.
        if (damage != Damage::Zeroed)
            for (qint64 i = 0; i < pageSize; ++i)
                bytes[i] = static_cast<char>((page * 131 + i * 29 + 7) & 0xFF);
        ASSERT_TRUE(file.seek(page * pageSize));
        ASSERT_EQ(file.write(bytes), pageSize);
    }
}

} // namespace

// A file whose accounts or journal cannot be read is refused as damaged, in the session's
// language, and never opened for writing; an encrypted one opened with its right password is not
// taken for a wrong password.
TEST_F(MainViewModelTest, ADamagedFileIsRefusedAndNeverOpenedForWriting)
{
    AppLanguage::SetLanguage(QStringLiteral("de"));
    const struct
    {
        const char *file;
        const char *password;
        Damage damage;
    } cases[] = {
        {"zeroed.quorvell", "", Damage::Zeroed},
        {"garbled.quorvell", "", Damage::Garbled},
        {"zeroed-secret.quorvell", "pw", Damage::Zeroed},
        {"garbled-secret.quorvell", "pw", Damage::Garbled},
        {"ruined-secret.quorvell", "pw", Damage::AllButFirstGarbled},
    };
    // One view model goes through all the cases, so a refused open must leave nothing behind that
    // disturbs the next one.
    auto vm = MakeViewModel();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QString::fromLatin1(c.file);
        const QString password = QString::fromLatin1(c.password);
        const QString path = MakeDataFile(name, password);
        // 3000 rows spread the journal over many pages, so that the damage to the middle third
        // hits data which the open has to read.
        FillJournal(path, password, 3000);
        DamagePages(path, password, c.damage);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The content is kept from after the damage, so the comparison at the end shows what the
        // open itself did to the file.
        const QByteArray before = file.readAll();
        file.close();

        _messages.Messages.clear();
        vm->OpenFileByPathAsync(path, password, QString(), QString(), false);
        ASSERT_TRUE(WaitForOpen(*vm));
        EXPECT_FALSE(vm->IsFileOpen());
        EXPECT_EQ(vm->DbInterface(), nullptr);
        // The right password was passed in, so a prompt here would mean that the damage had been
        // mistaken for a wrong password.
        EXPECT_FALSE(vm->IsPasswordInputPanelVisible());
        ASSERT_EQ(_messages.Messages.size(), 1);
        EXPECT_EQ(_messages.Messages[0].Kind, QStringLiteral("error"));
        EXPECT_EQ(_messages.Messages[0].Title, Res("FileOpenError"));
        EXPECT_EQ(
            _messages.Messages[0].Text,
            QStringLiteral("„") + name +
                QStringLiteral("“ ist beschädigt: Die Konten oder das Journal lassen sich nicht lesen. Die "
                               "Datei wurde nicht geöffnet."));
        EXPECT_FALSE(QFileInfo::exists(path + ".lock"));
        EXPECT_FALSE(UserSettings::RecentFiles().contains(path));
        EXPECT_EQ(vm->TransactionViewModel()->Model()->rowCount(), 0);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The comparison is wrapped in EXPECT_TRUE so that a failure prints the short note and not
        // the bytes of both files.
        EXPECT_TRUE(file.readAll() == before) << "nothing was written into the damaged file";
    }
    AppLanguage::SetLanguage(QStringLiteral("en"));
}

// An open whose job ends in an exception it did not catch leaves the window usable: the open
// ends, the lock goes, the user is told once, and the next open goes through.
TEST_F(MainViewModelTest, AnOpenWhoseJobThrowsEndsAndLeavesTheWindowUsable)
{
    const QString path = MakeDataFile("throws.quorvell", QStringLiteral("pw"));
    // The hook is static and makes the open job throw. It has to be set before the open is
    // started, and it would affect later view models too until it is cleared.
    MainWindowViewModel::SetOpenWorkerHookForTests([] { throw std::bad_alloc(); });
    auto vm = MakeViewModel();
    vm->OpenFileByPathAsync(path, QStringLiteral("pw"), QString(), QString(), false);
    const bool ended = WaitForOpen(*vm);
    // The hook is cleared before the result of the wait is asserted. If the assert came first and
    // failed, the test would return with the hook still set and later opens would throw too.
    MainWindowViewModel::SetOpenWorkerHookForTests({});
    ASSERT_TRUE(ended);
    // A second message still in the queue would arrive here, so the count of 1 below covers it
    // too.
    Flush();
    EXPECT_FALSE(vm->IsFileOpen());
    EXPECT_FALSE(vm->IsBusy());
    EXPECT_FALSE(QFileInfo::exists(path + ".lock"));
    ASSERT_EQ(_messages.Messages.size(), 1);
    EXPECT_EQ(_messages.Messages[0].Kind, QStringLiteral("error"));
    EXPECT_EQ(_messages.Messages[0].Title, Res("FileOpenError"));
    EXPECT_EQ(_messages.Messages[0].Text, Res("FailedToOpenDatabase"));
    for (Command *command : {vm->OpenFileCommand(), vm->NewFileCommand(), vm->OpenRecentFileCommand()})
        EXPECT_TRUE(command->CanExecute());

    vm->OpenFileByPathAsync(path, QStringLiteral("pw"), QString(), QString(), false);
    ASSERT_TRUE(WaitForOpen(*vm));
    EXPECT_TRUE(vm->IsFileOpen());
    // The list was not emptied in between, so a count still at 1 means that the second open
    // reported nothing.
    EXPECT_EQ(_messages.Messages.size(), 1);
    vm->CloseFile();
}
