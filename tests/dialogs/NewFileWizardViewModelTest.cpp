/*
 * Takes the new-file wizard from its first step to a file on disk. Most cases build on one
 * fixture, which gives each test its own temporary home and a folder picker with a preset answer.
 * Values go in through setters, commands move between the steps, and properties show the result.
 * Creation started by the command ends later, so those tests wait until IsCreating falls; others
 * call the static RunCreation and get the result directly. The application language is shared
 * state, so cases that switch it set English again at their end.
 */
#include "dialogs/NewFileWizardViewModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "core/General.h"
#include "core/LocalizedExceptions.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "dialogs/AppLanguage.h"
#include "services/IStorageProvider.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

namespace {

// Initialising a namespace-scope constant registers the hook before the test bodies run; the value
// itself is not read. A single iteration makes deriving a key from a password cheap, which matters
// to the test that creates a file with a password.
const bool kdfHook =
    TestEnvironment::AddProcessHook([] { SQLiteDatabaseConnector::SetTestKdfIterations(1); });

// Expected texts are looked up by key instead of being written out, so rewording a message does
// not break the tests.
QString Res(const char *key)
{
    return General::GetResource(QString::fromLatin1(key));
}

// Answers before the call returns, so a test can read the effect right after the command. The two
// file pickers answer with an empty list; just the folder picker has an answer that a test can
// set.
class FolderPicker : public IStorageProvider
{
public:
    void OpenFilePicker(const QString &, const QList<FileTypeFilter> &, QObject *,
                        std::function<void(const QStringList &)> done) override
    {
        done({});
    }
    void OpenFolderPicker(const QString &, QObject *, std::function<void(const QStringList &)> done) override
    {
        done(Folders);
    }
    void SaveFilePicker(const QString &, const QString &, const QString &, const QList<FileTypeFilter> &,
                        const QString &, QObject *, std::function<void(const QStringList &)> done) override
    {
        done({});
    }
    // Must be filled before the browse command is executed; left alone, the answer is an empty
    // list.
    QStringList Folders;
};

class WizardTest : public ::testing::Test
{
protected:
    // The view model gets a pointer to the fixture's picker, so it must not outlive the fixture.
    // By default the path resolver is an empty function.
    std::unique_ptr<NewFileWizardViewModel> Make(bool isFlatpak = false,
                                                 NewFileWizardViewModel::HostPathResolverFn resolver = {})
    {
        return std::make_unique<NewFileWizardViewModel>(&_picker, isFlatpak, std::move(resolver));
    }
    // Walks a valid wizard to the summary (without a password unless one was typed).
    void ToSummary(NewFileWizardViewModel &vm, const QString &name)
    {
        // Expects a wizard on step 1, an existing folder and a name not yet taken there; otherwise
        // Next stays blocked.
        vm.SetFolderPath(_home.path());
        vm.SetFileName(name);
        // Step 4 lets nobody pass with an empty password unless it is skipped. A caller that wants
        // a password must set it and its confirmation before calling this.
        if (vm.Password().isEmpty()) vm.SetSkipPassword(true);
        for (int i = 0; i < 4; ++i)
            vm.NextCommand()->Execute();
        // Four moves lead from step 1 to step 5. A failed ASSERT returns from this helper only, so
        // the calling test still goes on.
        ASSERT_EQ(vm.CurrentStep(), 5);
    }

    // A new fixture is built for each test, so files made in one test do not make a name count as
    // taken in another.
    ScopedTempHome _home;
    FolderPicker _picker;
};

} // namespace

TEST_F(WizardTest, StartsOnTheFirstStepWithItsMessage)
{
    auto vm = Make();
    EXPECT_EQ(vm->CurrentStep(), 1);
    // Five steps share 100, so each adds 20: step 1 shows 20 and step 5 shows 100.
    EXPECT_EQ(vm->ProgressWidth(), 20.0);
    EXPECT_EQ(vm->ValidationMessage(), Res("NewFile_EnterPathAndName"));
    EXPECT_FALSE(vm->CanGoNext());
    EXPECT_FALSE(vm->CanGoBack());
    EXPECT_FALSE(vm->CreateCommand()->CanExecute());
    EXPECT_TRUE(vm->CancelCommand()->CanExecute());
    EXPECT_EQ(vm->Year(), QDate::currentDate().year());
    EXPECT_TRUE(vm->YearConstraint());
    EXPECT_TRUE(vm->IsTemplateBasic());
}

TEST_F(WizardTest, FirstStepNamesWhatIsMissing)
{
    struct Case
    {
        QString folder, name;
        const char *key; // nullptr: valid
    };
    // Blank means empty after trimming, and with both fields blank one message covers both. The
    // name is trimmed before the other checks, so " .." is caught by its dot and " Budget " is
    // fine. "Taken.vesk" collides because its ending is replaced, which gives Taken.quorvell
    // again.
    const Case cases[] = {
        {"", "", "NewFile_EnterPathAndName"},
        {"  ", "Budget", "NewFile_EnterPath"},
        {_home.path(), " ", "NewFile_EnterName"},
        {_home.filePath("missing"), "Budget", "NewFile_PathDoesNotExist"},
        {_home.path(), "Budget", nullptr},
        {_home.path(), " Budget ", nullptr},
        {_home.path(), "sub/Bad", "NewFile_NameHasSlash"},
        {_home.path(), "/tmp/Bad", "NewFile_NameHasSlash"},
        {_home.path(), ".hidden", "NewFile_NameStartsWithDot"},
        {_home.path(), " ..", "NewFile_NameStartsWithDot"},
        {_home.path(), "Taken", "NewFile_FileExists"},
        {_home.path(), "Taken.vesk", "NewFile_FileExists"},
        {_home.path(), "Dangling", "NewFile_FileExists"},
    };
    // The temporary QFile closes at the end of the statement and leaves an empty file behind.
    QFile(_home.filePath("Taken.quorvell")).open(QIODevice::WriteOnly);
    // The target never exists. QFile::exists() follows links and would report such a name as free,
    // so the wizard has to notice the link itself.
    QFile::link(_home.filePath("nowhere"), _home.filePath("Dangling.quorvell"));
    auto vm = Make();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString() + "|" + c.name.toStdString());
        // One view model serves all cases, which also shows that the verdict is worked out anew
        // and nothing sticks from the case before.
        vm->SetFolderPath(c.folder);
        vm->SetFileName(c.name);
        EXPECT_EQ(vm->ValidationMessage(), c.key ? Res(c.key) : QString());
        EXPECT_EQ(vm->CanGoNext(), c.key == nullptr);
    }
}

TEST_F(WizardTest, MovingBetweenStepsValidatesEachStep)
{
    auto vm = Make();
    vm->SetFolderPath(_home.path());
    vm->SetFileName("Budget");
    vm->NextCommand()->Execute();
    EXPECT_EQ(vm->CurrentStep(), 2);
    EXPECT_TRUE(vm->CanGoBack());
    EXPECT_EQ(vm->ValidationMessage(), QString());
    // Blanks a field of step 1 while step 2 is showing, so that the way back meets an invalid
    // value.
    vm->SetFileName("");
    vm->BackCommand()->Execute();
    EXPECT_EQ(vm->ValidationMessage(), Res("NewFile_EnterName")) << "going back validates step 1 again";
    // Without a valid name Next would stay blocked on step 1; with it, three moves lead to step 4.
    vm->SetFileName("Budget");
    for (int i = 0; i < 3; ++i)
        vm->NextCommand()->Execute();
    EXPECT_EQ(vm->CurrentStep(), 4);

    struct Case
    {
        bool skip;
        const char *password, *confirm;
        bool valid;
        const char *summary;
    };
    // Skipping wins over a mismatch. Passwords are compared with regard to case and are not
    // trimmed, so two spaces form a real password. The summary tells whether a password is typed
    // and not skipped, not whether it is valid: "Secret" with an empty confirmation still reads
    // "Yes".
    const Case cases[] = {
        {false, "", "", false, "No"},
        {false, "", "anything", false, "No"},
        {false, "Secret", "", false, "Yes"},
        {false, "Secret", "secret", false, "Yes"},
        {false, "Secret", "Secret", true, "Yes"},
        {true, "Secret", "other", true, "No"},
        {false, "  ", "  ", true, "Yes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.password) + "|" + c.confirm);
        vm->SetSkipPassword(c.skip);
        vm->SetPassword(c.password);
        vm->SetConfirmPassword(c.confirm);
        EXPECT_EQ(vm->CanGoNext(), c.valid);
        EXPECT_EQ(vm->ValidationMessage().isEmpty(), c.valid);
        EXPECT_EQ(vm->PasswordFieldsEnabled(), !c.skip);
        EXPECT_EQ(vm->SummaryPassword(), Res(c.summary));
    }
    // The last case left a valid pair of passwords behind, which is what lets this move reach the
    // summary.
    vm->NextCommand()->Execute();
    EXPECT_EQ(vm->CurrentStep(), 5);
    EXPECT_FALSE(vm->CanGoNext());
    EXPECT_TRUE(vm->CreateCommand()->CanExecute());
    EXPECT_EQ(vm->ProgressWidth(), 100.0);
}

TEST_F(WizardTest, FileNamesGetTheDataFileExtension)
{
    // The ending is recognised in any letter case: ".QUORVELL" is kept as typed and ".VESK" is
    // replaced, while a foreign ending such as ".txt" stays and gets the data file ending after
    // it. An absolute name replaces the folder. Names with a slash are refused on step 1, yet
    // their path is still worked out here.
    const struct
    {
        const char *name, *expected;
    } cases[] = {
        {"Budget", "/data/Budget.quorvell"},    {"Budget.QUORVELL", "/data/Budget.QUORVELL"},
        {"Old.VESK", "/data/Old.quorvell"},     {"Budget.txt", "/data/Budget.txt.quorvell"},
        {"a/b", "/data/a/b.quorvell"},          {"/tmp/x", "/tmp/x.quorvell"},
        {"  Budget ", "/data/Budget.quorvell"},
    };
    auto vm = Make();
    vm->SetFolderPath("/data");
    for (const auto &c : cases) {
        vm->SetFileName(c.name);
        EXPECT_EQ(vm->SummaryFilePath(), QString::fromLatin1(c.expected)) << c.name;
    }
    // With no folder the name stands alone, without a leading slash.
    vm->SetFolderPath("");
    vm->SetFileName("rel");
    EXPECT_EQ(vm->SummaryFilePath(), QStringLiteral("rel.quorvell"));
}

TEST_F(WizardTest, SummaryShowsDashesForBlanksAndFollowsTheLanguage)
{
    auto vm = Make();
    vm->SetUsername("  ");
    vm->SetCurrency("");
    EXPECT_EQ(vm->SummaryUsername(), QStringLiteral("-"));
    EXPECT_EQ(vm->SummaryCurrency(), QStringLiteral("-"));
    vm->SetYearConstraint(false);
    EXPECT_EQ(vm->SummaryYearConstraint(), Res("Wizard_Summary_Disabled"));

    // Attached after the setters above, so it holds just the notifications of the language switch.
    // They are read right after the call and must therefore be raised before it returns.
    QSignalSpy changes(vm.get(), &ViewModelBase::propertyChanged);
    AppLanguage::SetLanguage("de");
    QStringList raised;
    for (const auto &args : changes)
        raised << args.at(0).toString();
    for (const char *name : {"StepIndicatorText", "SummaryTemplate", "SummaryPassword", "TemplateBasicName"})
        EXPECT_TRUE(raised.contains(QString::fromLatin1(name))) << name;
    // The expected text is looked up after the switch, so a message still kept from the earlier
    // language would fail here.
    EXPECT_EQ(vm->ValidationMessage(), Res("NewFile_EnterPathAndName"));
    EXPECT_EQ(vm->Currency(), QString()) << "the currency keeps its value";
    auto german = Make();
    // The language picks the currency when a wizard is built. The wizard that was already open
    // keeps its emptied value.
    EXPECT_EQ(german->Currency(), QStringLiteral("€"));
    AppLanguage::SetLanguage("en");
    EXPECT_EQ(Make()->Currency(), QStringLiteral("$"));
}

TEST_F(WizardTest, ResetReturnsToTheDefaults)
{
    auto vm = Make();
    // Moves off the defaults first, so that the reset has a step, a folder and a skipped password
    // to undo.
    ToSummary(*vm, "x");
    vm->SetSkipPassword(true);
    vm->SetIsTemplateAdvanced(true);
    vm->Reset();
    EXPECT_EQ(vm->CurrentStep(), 1);
    EXPECT_EQ(vm->FolderPath(), QString());
    EXPECT_EQ(vm->FolderPathText(), QString());
    EXPECT_FALSE(vm->SkipPassword());
    EXPECT_TRUE(vm->IsTemplateBasic());
    EXPECT_EQ(vm->ValidationMessage(), Res("NewFile_EnterPathAndName"));
    EXPECT_FALSE(vm->CanGoBack());
}

TEST_F(WizardTest, FlatpakFolderComesFromThePicker)
{
    // The resolver finds no host path, so the display has to make do with the last part of the
    // picked folder.
    auto vm = Make(true, [](const QString &) { return QString(); });
    EXPECT_TRUE(vm->IsFolderPathReadOnly());
    // Typing must have no effect in this mode: the folder comes from the picker alone.
    vm->SetFolderPathText("/typed");
    EXPECT_EQ(vm->FolderPath(), QString());
    _picker.Folders = {"/run/user/1000/doc/ab12cd34/Finance"};
    vm->BrowseFolderCommand()->Execute();
    EXPECT_EQ(vm->FolderPath(), QStringLiteral("/run/user/1000/doc/ab12cd34/Finance"));
    EXPECT_EQ(vm->FolderPathText(), QStringLiteral("Finance"));
    vm->SetFileName("Budget");
    // Display and real path part ways here: the user sees "Finance/Budget.quorvell", while the
    // file is created under the full path.
    EXPECT_EQ(vm->SummaryFilePathDisplay(), QStringLiteral("Finance/Budget.quorvell"));
    EXPECT_EQ(vm->SummaryFilePath(), QStringLiteral("/run/user/1000/doc/ab12cd34/Finance/Budget.quorvell"));
}

TEST_F(WizardTest, CreatesTheFileAndHandsOverItsConnection)
{
    auto vm = Make();
    // Typed before the walk to the summary, because the helper skips the password when it finds
    // none.
    vm->SetPassword("secret");
    vm->SetConfirmPassword("secret");
    ToSummary(*vm, "Home");
    vm->SetUsername("Ann");
    vm->SetYear(2031);
    std::shared_ptr<SQLiteDatabaseConnector> created;
    QString createdPath;
    QObject::connect(vm.get(), &NewFileWizardViewModel::FileCreated,
                     [&](std::shared_ptr<SQLiteDatabaseConnector> c, const QString &p) {
                         // Taking a share in the connector keeps it alive after the signal, so the
                         // database can be read through it below.
                         created = std::move(c);
                         createdPath = p;
                     });
    vm->CreateCommand()->Execute();
    // The command returns while creation is still under way. Until it ends, Back and Create are
    // blocked, so the steps cannot change and no second creation can start.
    EXPECT_TRUE(vm->IsCreating());
    EXPECT_FALSE(vm->CanGoBack());
    EXPECT_FALSE(vm->CreateCommand()->CanExecute());
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsCreating(); }, 20000));
    // Creation also ends when it fails, so the connector must be checked before it is used.
    ASSERT_TRUE(created);
    EXPECT_EQ(createdPath, _home.filePath("Home.quorvell"));
    SQLiteDatabaseInterface db(created);
    const DataTable general = db.GetGeneral();
    ASSERT_EQ(general.RowCount(), 1);
    EXPECT_EQ(general.Value(0, "Year").toInt(), 2031);
    EXPECT_GT(db.GetAllAccounts().RowCount(), 3) << "the basic chart adds accounts under the roots";
    EXPECT_TRUE(vm->CanGoBack());
    // Both password fields are emptied after success, so the plain text does not stay in the view
    // model.
    EXPECT_TRUE(vm->Password().isEmpty()) << "the password outlives the creation";
    EXPECT_TRUE(vm->ConfirmPassword().isEmpty());
}

TEST_F(WizardTest, FailedCreationShowsTheErrorAndStaysOnTheSummary)
{
    auto vm = Make();
    // The order matters: the name is still free while step 1 checks it, and the file appears only
    // afterwards. So creation itself has to notice the clash.
    ToSummary(*vm, "Taken");
    // Made by someone else after the name was checked.
    QFile existing(_home.filePath("Taken.quorvell"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // One known byte makes it visible at the end if creation had truncated or replaced the file.
    existing.write("x");
    existing.close();
    QSignalSpy created(vm.get(), &NewFileWizardViewModel::FileCreated);
    QSignalSpy errors(vm.get(), &NewFileWizardViewModel::ErrorOccurred);
    vm->CreateCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsCreating(); }, 20000));
    EXPECT_EQ(created.count(), 0);
    ASSERT_EQ(errors.count(), 1);
    // Takes the part of the message before its "{0}" placeholder; what is filled in there is left
    // unchecked.
    EXPECT_TRUE(errors[0][0].toString().startsWith(
        Res("NewFile_CreateFileError").section(QStringLiteral("{0}"), 0, 0)));
    EXPECT_EQ(errors[0][1].toString(), Res("ErrorDialogTitle"));
    // The wizard stays on the summary with Back enabled, so the user can return and choose another
    // name.
    EXPECT_EQ(vm->CurrentStep(), 5);
    EXPECT_TRUE(vm->CanGoBack());
    QFile check(_home.filePath("Taken.quorvell"));
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("x")) << "an existing file is never touched";
}

TEST_F(WizardTest, CreationIntoAnImpossibleFolderReportsTheReason)
{
    NewFileWizardViewModel::CreationRequest request;
    // The parent in this path is a plain file, so no folder of that name can exist or be made.
    request.FilePath = _home.filePath("plainfile/New.quorvell");
    QFile blocker(_home.filePath("plainfile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const NewFileWizardViewModel::CreationResult result = NewFileWizardViewModel::RunCreation(request);
    EXPECT_FALSE(result.Connector);
    // Any text will do here, as long as a failure does not come back without a reason.
    EXPECT_FALSE(result.ErrorMessage().trimmed().isEmpty());
}

TEST_F(WizardTest, CreationFailuresGiveTheReasonInTheUsersLanguage)
{
    AppLanguage::SetLanguage(QStringLiteral("de"));
    const QString locked = _home.filePath("locked");
    QDir().mkpath(locked);
    ScopedReadOnlyFolder readOnly(locked);
    struct Case
    {
        QString path;
        QString message;
    };
    std::vector<Case> cases = {
        {_home.filePath(QString(300, u'n') + ".quorvell"), QStringLiteral("Der Dateiname ist zu lang.")},
    };
    // The case needs a folder that really refuses new files. An account that ignores permission
    // bits, such as root, could still write there.
    if (readOnly.Applied())
        cases.push_back({locked + "/New.quorvell", QStringLiteral("Sie dürfen im Ordner „") + locked +
                                                       QStringLiteral("“ keine Dateien anlegen.")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        NewFileWizardViewModel::CreationRequest request;
        request.FilePath = c.path;
        const NewFileWizardViewModel::CreationResult result = NewFileWizardViewModel::RunCreation(request);
        EXPECT_FALSE(result.Connector);
        EXPECT_EQ(result.ErrorMessage(), c.message);
    }
    AppLanguage::SetLanguage(QStringLiteral("en"));
}

TEST(WizardErrorReasons, EachSystemReasonHasItsOwnText)
{
    // Errors with the same meaning for the user share a text: EACCES with EPERM, and ENOSPC with
    // EDQUOT. EIO has no text of its own and gets the general key. Keys are compared, so the
    // result does not depend on the language.
    const struct
    {
        int error;
        const char *key;
    } cases[] = {
        {EACCES, "NewFile_NoPermissionError"},  {EPERM, "NewFile_NoPermissionError"},
        {EROFS, "NewFile_ReadOnlyFolderError"}, {ENAMETOOLONG, "NewFile_NameTooLongError"},
        {ENOSPC, "NewFile_DiskFullError"},      {EDQUOT, "NewFile_DiskFullError"},
        {EIO, "DatabaseCreationError"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocalizedExceptions::Database::FileCreationRefused(QStringLiteral("/f"), c.error)
                      .LocalizedMessageKey(),
                  QString::fromLatin1(c.key))
            << c.error;
}
