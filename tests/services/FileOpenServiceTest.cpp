/*
 * Opens real files through FileOpenService and checks the status, the message and what is left on
 * disk. The fixture makes one file of each kind, and Open() runs the service on it with the
 * fixture's lock manager. A successful open hands over an open connector and leaves a lock file,
 * so the test closes the connector and then releases the lock; a failed open must leave neither.
 * The shared-folder tests need root: they prepare files as one user and repeat the open in a
 * forked child that runs as another.
 */
#include "services/FileOpenService.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocale>
#include <QProcess>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/FileLockManager.h"
#include "core/LocalizedException.h"
#include "core/StringTables.h"
#include "database/DataFileOps.h"
#include "database/DataFileTestSupport.h"
#include "database/SQLiteConnection.h"

namespace {

// Real data files of every kind the service has to tell apart, made fresh per test.
class FileOpenServiceTest : public DataFileTest
{
protected:
    void SetUp() override
    {
        // The tests compare whole English messages, so the language is fixed before the service
        // produces one.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        StringTables::LoadForCulture(QLocale());
        // Closed at once, so that the copies below are taken from a finished file that no
        // connection holds.
        Create(QStringLiteral("plain.quorvell"))->Close();
        Create(QStringLiteral("secret.quorvell"), QStringLiteral("pw"))->Close();
        // QFile::copy does not overwrite, so this needs a file system that tells upper from lower
        // case; elsewhere the name would already be taken.
        QFile::copy(PathOf(QStringLiteral("plain.quorvell")), PathOf(QStringLiteral("PLAIN.QUORVELL")));
        QFile::copy(PathOf(QStringLiteral("plain.quorvell")), PathOf(QStringLiteral("sqlite-named.vesk")));
        // 4 + 508 = 512 bytes, written under both extensions to show that the content decides and
        // not the name.
        const QByteArray legacy = QByteArray::fromHex("00010000") + QByteArray(508, 'L');
        WriteAll(PathOf(QStringLiteral("legacy.vesk")), legacy);
        WriteAll(PathOf(QStringLiteral("legacy-named.quorvell")), legacy);
        // 1024 equal bytes carry no header to recognise. Such a file cannot be told from an
        // encrypted one, so the service is expected to ask for a password and then to call it
        // wrong.
        WriteAll(PathOf(QStringLiteral("garbage.quorvell")), QByteArray(1024, '\x5a'));
        WriteAll(PathOf(QStringLiteral("tiny.quorvell")), "hello");
        WriteAll(PathOf(QStringLiteral("household.quorvell.bak")), "x");
        WriteAll(PathOf(QStringLiteral("noextension")), "x");
        WriteAll(PathOf(QStringLiteral("trailing.")), "x");
        // A folder with a valid extension, which has to count as a missing file.
        QDir().mkpath(PathOf(QStringLiteral("folder.quorvell")));
        service.LockManager = &lockManager;
    }

    // The future must already be finished on return, so result() does not wait here and the tests
    // can look at the disk straight away.
    FileOpenService::FileOpenResult Open(const QString &name, const QString &password = QString())
    {
        auto future = service.OpenFileAsync(PathOf(name), password, QString());
        EXPECT_TRUE(future.isFinished());
        return future.result();
    }

    // Declared before the service, which keeps a pointer to it: members are destroyed in reverse
    // order, so the manager outlives the service.
    FileLockManager lockManager;
    FileOpenService service;
};

} // namespace

TEST_F(FileOpenServiceTest, DecidesEveryKindOfFile)
{
    const struct
    {
        const char *file;
        const char *password;
        OpenResult status;
        const char *message; // nullptr: none
    } cases[] = {
        {"plain.quorvell", "", OpenResult::Success, nullptr},
        {"PLAIN.QUORVELL", "", OpenResult::Success, nullptr},
        {"sqlite-named.vesk", "", OpenResult::Success, nullptr},
        {"secret.quorvell", "", OpenResult::PasswordRequired, nullptr},
        {"secret.quorvell", "wrong", OpenResult::InvalidPassword, nullptr},
        {"secret.quorvell", "pw", OpenResult::Success, nullptr},
        {"legacy.vesk", "", OpenResult::AccessNotSupported, nullptr},
        {"legacy-named.quorvell", "pw", OpenResult::AccessNotSupported, nullptr},
        {"garbage.quorvell", "", OpenResult::PasswordRequired, nullptr},
        {"garbage.quorvell", "pw", OpenResult::InvalidPassword, nullptr},
        {"household.quorvell.bak", "", OpenResult::InvalidFileType,
         "Invalid file type. Expected .vesk or .quorvell file, got: .bak"},
        {"noextension", "", OpenResult::InvalidFileType,
         "Invalid file type. Expected .vesk or .quorvell file, got: "},
        {"trailing.", "", OpenResult::InvalidFileType,
         "Invalid file type. Expected .vesk or .quorvell file, got: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + c.password);
        const auto result = Open(QString::fromUtf8(c.file), QString::fromUtf8(c.password));
        EXPECT_EQ(result.Status(), c.status);
        // Holds for the legacy files too: they are refused by status and not flagged here.
        EXPECT_FALSE(result.IsAccessDatabase());
        if (c.message)
            EXPECT_EQ(result.ErrorMessage(), QString::fromUtf8(c.message));
        else
            EXPECT_TRUE(result.ErrorMessage().isNull()) << result.ErrorMessage().toStdString();
        const QString lockFile = PathOf(QString::fromUtf8(c.file)) + QStringLiteral(".lock");
        if (c.status == OpenResult::Success) {
            ASSERT_TRUE(result.Success());
            EXPECT_TRUE(result.Connector()->IsOpen());
            EXPECT_TRUE(QFile::exists(lockFile));
            // Closed before the lock goes, so that no other window could take the file while this
            // connection still has it open. The next case uses the same manager and needs it free.
            result.Connector()->Close();
            lockManager.ReleaseLock();
        } else {
            EXPECT_FALSE(result.Success());
            EXPECT_EQ(result.Connector(), nullptr);
            // A failed open must also give back the lock it may have taken on the way.
            EXPECT_TRUE(lockManager.LockedFilePath().isEmpty());
        }
        // Checked after both branches: the lock file is gone after a release as well as after a
        // failure.
        EXPECT_FALSE(QFile::exists(lockFile));
    }
}

TEST_F(FileOpenServiceTest, ChecksExistenceFirst)
{
    // "missing.txt" has a wrong extension too, yet it is reported as not found, which shows that
    // existence is checked before the extension.
    for (const char *name : {"missing.txt", "missing.quorvell", "folder.quorvell"}) {
        const auto result = Open(QString::fromUtf8(name));
        EXPECT_EQ(result.Status(), OpenResult::FileNotFound) << name;
        EXPECT_EQ(result.ErrorMessage(),
                  QStringLiteral("File not found: ") + PathOf(QString::fromUtf8(name)));
    }
    // Calls the service directly, because PathOf() would turn the empty name into the path of the
    // test folder.
    EXPECT_EQ(service.OpenFileAsync(QString(), QString(), QString()).result().Status(),
              OpenResult::FileNotFound);
}

TEST_F(FileOpenServiceTest, ReportsAFileOpenElsewhereByItsName)
{
    // A second manager in the same process stands for the other window, so the lock has to hold
    // between two managers and not just between two processes.
    FileLockManager otherWindow;
    ASSERT_TRUE(otherWindow.TryAcquireLock(PathOf(QStringLiteral("plain.quorvell"))));
    const auto result = Open(QStringLiteral("plain.quorvell"));
    EXPECT_EQ(result.Status(), OpenResult::FileAlreadyOpen);
    EXPECT_EQ(result.ErrorMessage(),
              QStringLiteral("\"plain.quorvell\" is already open in another Quorvell window."));
    // The refused open must neither take over the other window's lock nor delete its lock file.
    EXPECT_TRUE(lockManager.LockedFilePath().isEmpty());
    EXPECT_EQ(otherWindow.LockedFilePath(), PathOf(QStringLiteral("plain.quorvell")));
    EXPECT_TRUE(QFile::exists(PathOf(QStringLiteral("plain.quorvell.lock"))));
}

TEST_F(FileOpenServiceTest, ReleasesItsOwnLockWhenARetryFails)
{
    const auto first = Open(QStringLiteral("secret.quorvell"), QStringLiteral("pw"));
    ASSERT_TRUE(first.Success());
    // Just the connection is closed. The manager still holds the lock, which is the state the
    // retry has to start from.
    first.Connector()->Close();
    // The window asks again for the file it holds; the lock passes, the open fails, the lock goes.
    EXPECT_EQ(Open(QStringLiteral("secret.quorvell"), QStringLiteral("bad")).Status(),
              OpenResult::InvalidPassword);
    EXPECT_TRUE(lockManager.LockedFilePath().isEmpty());
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("secret.quorvell.lock"))));
}

TEST_F(FileOpenServiceTest, OpensWithoutLockWhenNoManagerIsSet)
{
    // The manager is optional: without one the open succeeds and makes no lock file.
    service.LockManager = nullptr;
    const auto result = Open(QStringLiteral("plain.quorvell"));
    ASSERT_TRUE(result.Success());
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("plain.quorvell.lock"))));
    result.Connector()->Close();
}

TEST_F(FileOpenServiceTest, ALockFileThatCannotBeMadeFailsPlainly)
{
    // A symbolic or a hard link planted at the lock path: the other file is never written.
    const QString victim = PathOf(QStringLiteral("victim.txt"));
    const QString lock = PathOf(QStringLiteral("plain.quorvell.lock"));
    WriteAll(victim, "keep");
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        // Clears the link of the previous round; removing a symbolic link leaves its target alone.
        QFile::remove(lock);
        // On Unix QFile::link makes symbolic links, so the hard link needs the system call.
        ASSERT_TRUE(
            hard ? ::link(QFile::encodeName(victim).constData(), QFile::encodeName(lock).constData()) == 0
                 : QFile::link(victim, lock));
        const auto result = Open(QStringLiteral("plain.quorvell"));
        EXPECT_EQ(result.Status(), OpenResult::Failed);
        EXPECT_EQ(result.ErrorMessage(),
                  QStringLiteral("The lock file \"%1\" cannot be created: %2")
                      .arg(lock, hard ? QStringLiteral("it has more than one name (a hard link)")
                                      : QStringLiteral("it is a symbolic link")));
        // With the hard link both names share one content, so a write through the lock path would
        // show up here.
        EXPECT_EQ(ReadAll(victim), QByteArray("keep"));
    }
}

// Killed while setting a first password, the program leaves no readable copy of the content
// beside the file, and the next open removes what the crash left.
TEST_F(FileOpenServiceTest, AnOpenRemovesWhatACrashedPasswordChangeLeft)
{
    const QString path = PathOf(QStringLiteral("plain.quorvell"));
    // Runs in the child process of EXPECT_EXIT, so the hook never reaches the parent. Exit code 0
    // means the wanted step was reached; the final _exit(1) is met when encryption finishes
    // without passing it. _exit runs no destructors, so nothing tidies up, just as after a kill.
    const auto dieWhileEncrypting = [&] {
        SQLiteDatabaseConnector::SetReplaceStepHookForTests([](const char *step) {
            if (std::strcmp(step, "content copied") == 0) ::_exit(0);
        });
        SQLiteDatabaseCreator().OpenDB(path, QString())->EncryptDatabase(QStringLiteral("pw"));
        ::_exit(1);
    };
    EXPECT_EXIT(dieWhileEncrypting(), ::testing::ExitedWithCode(0), "");
    // Hidden files are listed as well, so that a leftover with a leading dot in a matching name
    // would not go unnoticed.
    const QStringList left =
        QDir(PathOf(QString())).entryList({QStringLiteral("plain.quorvell.*")}, QDir::Files | QDir::Hidden);
    ASSERT_TRUE(left.contains(QStringLiteral("plain.quorvell.encrypted.tmp")))
        << left.join(u' ').toStdString();
    // An unencrypted SQLite database begins with "SQLite format 3", so a leftover that starts this
    // way would expose the content.
    for (const QString &name : left)
        EXPECT_FALSE(ReadAll(PathOf(name)).startsWith("SQLite format 3")) << name.toStdString();

    // Leftovers of every password operation, and their journals.
    for (const char *suffix : {".src.tmp", ".rekey.tmp", ".src.tmp-journal", ".encrypted.tmp-journal"})
        WriteAll(path + QString::fromLatin1(suffix), "left");
    // The open has to remove the leftovers and add its own lock file, which is then the one
    // neighbour left.
    const auto result = Open(QStringLiteral("plain.quorvell"));
    ASSERT_TRUE(result.Success()) << result.ErrorMessage().toStdString();
    EXPECT_EQ(
        QDir(PathOf(QString())).entryList({QStringLiteral("plain.quorvell.*")}, QDir::Files | QDir::Hidden),
        QStringList{QStringLiteral("plain.quorvell.lock")});
    result.Connector()->Close();
}

TEST_F(FileOpenServiceTest, AReadOnlyFolderFailsInsteadOfLookingOpenElsewhere)
{
    const QString folder = PathOf(QStringLiteral("readonly"));
    QDir().mkpath(folder);
    QFile::copy(PathOf(QStringLiteral("plain.quorvell")), folder + QStringLiteral("/plain.quorvell"));
    ScopedReadOnlyFolder readOnly(folder);
    // Root may write to a folder whatever its permission bits say, so the case may be impossible
    // to set up.
    if (!readOnly.Applied()) GTEST_SKIP() << "cannot make a folder read-only for root here";
    const auto result = Open(QStringLiteral("readonly/plain.quorvell"));
    // Undone before the checks, so that the folder can be cleaned up whatever they find.
    readOnly.Undo();
    EXPECT_EQ(result.Status(), OpenResult::Failed);
    EXPECT_EQ(
        result.ErrorMessage(),
        QStringLiteral("\"plain.quorvell\" cannot be opened because its folder cannot be written to:\n") +
            folder +
            QStringLiteral("\n\nQuorvell needs to write to the file's folder while the file is open. Copy "
                           "the file to a folder you can write to."));
}

TEST_F(FileOpenServiceTest, RefusesWhatIsNotADataFileWithoutWritingToIt)
{
    // Builds the file through a raw connection instead of Create(), so it holds just the tables
    // given in `sql`. An empty key leaves it unencrypted.
    const auto makeDatabase = [this](const QString &name, const QStringList &sql, const QString &key) {
        SQLiteConnection raw;
        DataFileOps::CreateNew(PathOf(name));
        raw.Open(PathOf(name), SQLiteConnection::Mode::ReadWrite, key);
        for (const QString &statement : sql)
            raw.Execute(statement);
        // Closed so that everything is on disk before the test takes its hash.
        raw.Close();
    };
    WriteAll(PathOf(QStringLiteral("empty.quorvell")), QByteArray());
    // A version column that an open would otherwise bring up to date.
    makeDatabase(QStringLiteral("foreign-general.quorvell"),
                 {QStringLiteral("CREATE TABLE General (DBVersion INTEGER, Owner TEXT)"),
                  QStringLiteral("INSERT INTO General VALUES (0, 'someone else')")},
                 QString());
    makeDatabase(QStringLiteral("other.quorvell"), {QStringLiteral("CREATE TABLE Songs (Title TEXT)")},
                 QString());
    makeDatabase(QStringLiteral("other-secret.quorvell"), {QStringLiteral("CREATE TABLE Songs (Title TEXT)")},
                 QStringLiteral("pw"));
    // A genuine data file that lacks a single table, the closest miss among the cases.
    Create(QStringLiteral("no-templates.quorvell"))
        ->ExecuteSQLStatements(QStringList{QStringLiteral("DROP TABLE Templates")});
    // Keeps the 100 bytes of the SQLite file header and fills the rest with 4000 equal bytes: the
    // file looks like a database, but its pages cannot be read.
    QByteArray damaged = ReadAll(PathOf(QStringLiteral("plain.quorvell"))).left(100);
    damaged.append(QByteArray(4000, '\x33'));
    WriteAll(PathOf(QStringLiteral("damaged.quorvell")), damaged);

    const struct
    {
        const char *file;
        const char *password;
    } cases[] = {
        {"empty.quorvell", ""},          {"foreign-general.quorvell", ""}, {"other.quorvell", ""},
        {"other-secret.quorvell", "pw"}, {"no-templates.quorvell", ""},    {"damaged.quorvell", ""},
        {"tiny.quorvell", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QString::fromUtf8(c.file);
        // The status alone would not reveal that the service had changed the file before refusing
        // it, so the content is compared by hash.
        const QByteArray before = QCryptographicHash::hash(ReadAll(PathOf(name)), QCryptographicHash::Sha256);
        // The folder listing has to match as well: no journal, lock or temporary file may stay
        // behind.
        const QStringList neighbours = QDir(_dir.path()).entryList(QDir::Files | QDir::Hidden);
        const auto result = Open(name, QString::fromUtf8(c.password));
        EXPECT_EQ(result.Status(), OpenResult::Failed);
        EXPECT_EQ(result.ErrorMessage(), QStringLiteral("\"") + name +
                                             QStringLiteral("\" is not a Quorvell data file or is damaged."));
        EXPECT_EQ(QCryptographicHash::hash(ReadAll(PathOf(name)), QCryptographicHash::Sha256), before);
        EXPECT_EQ(QDir(_dir.path()).entryList(QDir::Files | QDir::Hidden), neighbours);
        EXPECT_TRUE(lockManager.LockedFilePath().isEmpty());
    }
}

// An encrypted file that fails to open although its first page decrypts with the password is
// damaged: told so, not asked for the password again. A wrong password stays a wrong password.
TEST_F(FileOpenServiceTest, ADamagedEncryptedFileIsNotTakenForAWrongPassword)
{
    const QString name = QStringLiteral("secret.quorvell");
    // The garbling below must start exactly after the first page, so the page size is asked from
    // the file itself. The inner block ends the connection before the bytes are read and replaced.
    qint64 pageSize = 0;
    {
        SQLiteConnection connection;
        connection.Open(PathOf(name), SQLiteConnection::Mode::ReadOnly, QStringLiteral("pw"));
        pageSize = connection.QueryScalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    }
    // Every page but the first garbled: the catalogue behind it no longer reads.
    QByteArray bytes = ReadAll(PathOf(name));
    // Makes sure that more than one page follows the first, so the garbling hits real content.
    ASSERT_GT(bytes.size(), 2 * pageSize);
    // The pattern repeats after 256 bytes. SQLite page sizes are multiples of 256, so it starts
    // with 7 at the page border, followed by 138 and 13 (269 & 0xFF). The first page stays whole,
    // so the right password can still be recognised.
    for (qsizetype i = pageSize; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    WriteAll(PathOf(name), bytes);

    const auto damaged = Open(name, QStringLiteral("pw"));
    EXPECT_EQ(damaged.Status(), OpenResult::Failed);
    EXPECT_EQ(
        damaged.ErrorMessage(),
        QStringLiteral("\"secret.quorvell\" is damaged: its accounts or journal cannot be read. The file "
                       "was not opened."));
    EXPECT_TRUE(lockManager.LockedFilePath().isEmpty());
    // The same damaged file with a wrong password: here the first page does not decrypt either, so
    // the password is blamed.
    EXPECT_EQ(Open(name, QStringLiteral("wrong")).Status(), OpenResult::InvalidPassword);
    // Neither attempt may have written to the damaged file.
    EXPECT_EQ(ReadAll(PathOf(name)), bytes);
}

TEST(FileOpenServiceExtensionTest, JudgesTheExtensionOfTheFileNameOnly)
{
    // The result is in lower case and starts at the last dot of the file name. The dot in the
    // folder "/a.d" does not count, a trailing dot gives an empty text, and in "/a/.quorvell" the
    // whole name is the extension.
    const struct
    {
        const char *path;
        const char *extension;
    } cases[] = {
        {"/a/b.QUORVELL", ".quorvell"}, {"/a/b.VeSk", ".vesk"},     {"/a.d/noext", ""}, {"/a/b.", ""},
        {"/a/.quorvell", ".quorvell"},  {"b.quorvell.bak", ".bak"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileOpenService::ExtensionOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.extension))
            << c.path;
}

TEST_F(FileOpenServiceTest, AFileTooShortToJudgeFailsWithTheOpenError)
{
    // Five bytes are too few to suspect encryption. Unlike the 1024-byte garbage file, this one
    // fails outright instead of asking for a password.
    const auto result = Open(QStringLiteral("tiny.quorvell"));
    EXPECT_EQ(result.Status(), OpenResult::Failed);
    EXPECT_FALSE(result.ErrorMessage().isEmpty());
    EXPECT_TRUE(lockManager.LockedFilePath().isEmpty());
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("tiny.quorvell.lock"))));
    EXPECT_EQ(ReadAll(PathOf(QStringLiteral("tiny.quorvell"))), QByteArray("hello"));
}

namespace {

// The two ids differ and serve as group ids too, so the files of the first user meet the next user
// with their "other" permission bits: 0644 can be read, 0600 cannot.
constexpr uid_t FirstUser = 65534; // left the files
constexpr uid_t NextUser = 65533;  // opens them now

// Runs `work` in a child process as `NextUser`; its result, or -1 when the child could not
// become that user or died.
int AsTheNextUser(const std::function<int()> &work)
{
    // The change of user happens in a child because a process that has given up root cannot take
    // it back, and the test still needs root afterwards.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Groups go first and the user last: after setuid the process may no longer change its
        // groups. _exit keeps the child from running the fixture's clean-up on files the parent
        // still uses.
        if (::setgroups(0, nullptr) != 0 || ::setgid(NextUser) != 0 || ::setuid(NextUser) != 0) ::_exit(99);
        ::_exit(work());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    // 99 is reserved for the failed change of user, so `work` must not return it. An exit status
    // carries 8 bits, so results have to lie between 0 and 255.
    return WEXITSTATUS(status) == 99 ? -1 : WEXITSTATUS(status);
}

// Needs root, as chown to another user does. A failed ASSERT leaves this helper but not the
// calling test, which goes on with the failure recorded.
void GiveToTheFirstUser(const QString &path, mode_t mode)
{
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), FirstUser, FirstUser), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// lstat looks at a link itself and not at its target. A missing file gives uid_t(-1), which equals
// neither of the two users.
uid_t OwnerOf(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
}

// A folder both users share, below a temp folder the next user may pass through.
class SharedFolderTest : public FileOpenServiceTest
{
protected:
    void SetUp() override
    {
        // The skip returns before the base SetUp, so no files are made, and the test body does not
        // run.
        if (::geteuid() != 0) GTEST_SKIP() << "acting as two users needs root";
        FileOpenServiceTest::SetUp();
        // Others may enter and list the temp folder but not write to it; without the enter right
        // the child could not reach the shared folder below.
        ASSERT_EQ(::chmod(QFile::encodeName(PathOf(QString())).constData(), 0755), 0);
    }

    // A copy of the plain data file in a shared folder of `folderMode`, readable and writable by all.
    QString SharedDataFile(mode_t folderMode)
    {
        // The mode goes into the name in octal, "shared1777" or "shared777", so each mode gets a
        // folder of its own within one test.
        const QString folder = PathOf(QStringLiteral("shared%1").arg(folderMode, 0, 8));
        EXPECT_TRUE(QDir().mkpath(folder));
        // Set explicitly, because the mode of a newly made folder is cut down by the umask.
        EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), folderMode), 0);
        const QString path = folder + QStringLiteral("/plain.quorvell");
        EXPECT_TRUE(QFile::copy(PathOf(QStringLiteral("plain.quorvell")), path));
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        return path;
    }

    // The next user opens `path`: 0 when the outcome has `status`, its message holds `text` and,
    // while the file is open, its lock file belongs to `lockOwner` (when given).
    static int NextUserOpens(const QString &path, OpenResult status, const QString &text,
                             std::optional<uid_t> lockOwner = std::nullopt)
    {
        // The exit code tells which check failed: 10 plus the actual status, 2 for the message, 3
        // for the owner of the lock file.
        return AsTheNextUser([&] {
            FileLockManager locks;
            FileOpenService service;
            service.LockManager = &locks;
            const auto result = service.OpenFileAsync(path, QString(), QString()).result();
            if (result.Status() != status) return 10 + static_cast<int>(result.Status());
            if (!result.ErrorMessage().contains(text)) return 2;
            // Read while `result` and `locks` are still alive, since the lock file may disappear
            // with them.
            if (lockOwner && OwnerOf(path + QStringLiteral(".lock")) != *lockOwner) return 3;
            return 0;
        });
    }
};

} // namespace

// A lock file the first user left behind in a shared folder: what counts is whether anyone holds
// its lock, not who owns it.
TEST_F(SharedFolderTest, AnotherUsersLockFileCountsOnlyWhileItIsHeld)
{
    // 01777 has the sticky bit: a user who owns neither the file nor the folder cannot delete
    // another's file, so the old lock file stays and keeps its owner. In 0777 anyone may delete
    // it, so the next user's own file takes its place.
    for (const mode_t folderMode : {mode_t(01777), mode_t(0777)}) {
        SCOPED_TRACE(folderMode);
        const QString path = SharedDataFile(folderMode);
        const QString lock = path + QStringLiteral(".lock");
        WriteAll(lock, "4242");
        GiveToTheFirstUser(lock, 0644);

        // Stale: nobody holds it. Where the folder allows, it gives way to the next user's own.
        EXPECT_EQ(
            NextUserOpens(path, OpenResult::Success, QString(), folderMode == 0777 ? NextUser : FirstUser),
            0);

        // Held (through a read-only descriptor, as the first user may): open elsewhere.
        WriteAll(lock, "4242");
        // The open above may have replaced the file, so owner and mode have to be set again.
        GiveToTheFirstUser(lock, 0644);
        // O_CLOEXEC acts on exec and not on fork, so the child inherits this descriptor. A flock
        // lock belongs to the open file description, so a separate open of the file in the child
        // still meets the lock.
        const int held = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        // LOCK_NB makes the test fail at once, instead of hanging, if something still holds the
        // lock.
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(NextUserOpens(path, OpenResult::FileAlreadyOpen, QString()), 0);
        ::close(held);

        // Unreadable: nobody can tell; the message says whose file is in the way, and where.
        GiveToTheFirstUser(lock, 0600);
        EXPECT_EQ(
            NextUserOpens(path, OpenResult::Failed,
                          LocalizedException::GetLocalizedMessage(QStringLiteral("ForeignLockFileError"),
                                                                  {QStringLiteral("plain.quorvell"), lock})),
            0);
        // Holds in the 0777 folder too, where the next user would be allowed to delete the file.
        EXPECT_EQ(OwnerOf(lock), FirstUser) << "never removed";
    }
}

// Opening says what is in the way, instead of "in use" or "damaged".
TEST_F(SharedFolderTest, OpenMessagesNameWhatIsInTheWay)
{
    const QString path = SharedDataFile(01777);
    const QString name = QStringLiteral("plain.quorvell");

    // The data file itself is the obstacle: its owner alone can read it.
    GiveToTheFirstUser(path, 0600);
    EXPECT_EQ(NextUserOpens(path, OpenResult::Failed,
                            LocalizedException::GetLocalizedMessage(
                                QStringLiteral("DataFileNotReadableError"), {name})),
              0);

    // Opens the data file to all again, so that the journal is the one obstacle left.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    // SQLite keeps its rollback journal under this name. It can hold what is needed to undo an
    // unfinished change, so a journal that cannot be read has to stop the open.
    const QString journal = path + QStringLiteral("-journal");
    WriteAll(journal, QByteArray(4096, 'j'));
    GiveToTheFirstUser(journal, 0600);
    EXPECT_EQ(NextUserOpens(path, OpenResult::Failed,
                            LocalizedException::GetLocalizedMessage(QStringLiteral("ForeignJournalError"),
                                                                    {name, journal})),
              0);
    // The test process is still root and can read the journal despite its mode 0600.
    EXPECT_EQ(ReadAll(journal), QByteArray(4096, 'j')) << "the other user's change is left alone";
}
