/*
 * Tests exclusive access to a database file through a neighbouring .lock file, which carries the
 * owner's pid and is held with a kernel lock. Contention is checked between managers in this
 * process, which share an in-process table, and against other processes through the flock tool.
 * The failure tests then check that a refused or failed attempt leaves foreign files untouched and
 * no table entry behind, usually by letting a second manager acquire the same path.
 */
#include "core/FileLockManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

namespace {

// The lock file must hold exactly these decimal digits, with no line break.
QByteArray OwnPid()
{
    return QByteArray::number(static_cast<qint64>(::getpid()));
}

// Asks util-linux flock(1), from another process, whether it can lock the file right now.
bool OtherProcessCanLock(const QString &lockFile)
{
    QProcess process;
    // With -n flock fails at once instead of waiting, and true exits with 0, so code 0 means that
    // the lock was obtained. It is freed again when flock ends.
    process.start(QStringLiteral("flock"), {QStringLiteral("-n"), lockFile, QStringLiteral("true")});
    process.waitForFinished(10000);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

class FileLockManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp also skips the test body, so without the tool no test of this fixture
        // runs.
        if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
            GTEST_SKIP() << "flock(1) from util-linux is not installed";
        db = home.filePath(QStringLiteral("Household.quorvell"));
        lock = db + QStringLiteral(".lock");
        WriteAll(db, "data");
    }

    ScopedTempHome home;
    QString db;
    QString lock;
};

} // namespace

TEST_F(FileLockManagerTest, HoldsTheLockFileWithItsPidUntilReleased)
{
    FileLockManager first;
    ASSERT_TRUE(first.TryAcquireLock(db));
    EXPECT_EQ(first.LockedFilePath(), db);
    EXPECT_EQ(ReadAll(lock), OwnPid());
    EXPECT_FALSE(OtherProcessCanLock(lock));

    // Asking again for the held file changes nothing.
    EXPECT_TRUE(first.TryAcquireLock(home.path() + QStringLiteral("/./Household.quorvell")));
    EXPECT_EQ(ReadAll(lock), OwnPid());

    // A second window of this process is refused and leaves the owner's file alone.
    FileLockManager second;
    EXPECT_FALSE(second.TryAcquireLock(db));
    EXPECT_TRUE(second.LockedFilePath().isEmpty());
    EXPECT_EQ(ReadAll(lock), OwnPid());

    first.ReleaseLock();
    // Releasing removes the file as well as the lock, so the next owner starts with a new one.
    EXPECT_FALSE(QFile::exists(lock));
    EXPECT_TRUE(first.LockedFilePath().isEmpty());
    first.ReleaseLock(); // harmless
    EXPECT_TRUE(second.TryAcquireLock(db));
    EXPECT_EQ(ReadAll(lock), OwnPid());
}

TEST_F(FileLockManagerTest, ComparesPathsWithLetterCase)
{
    const QString upper = home.filePath(QStringLiteral("HOUSEHOLD.quorvell"));
    WriteAll(upper, "other");
    FileLockManager first;
    FileLockManager second;
    ASSERT_TRUE(first.TryAcquireLock(db));
    // Names that differ only in case are different files here, so each gets its own lock while the
    // other is held.
    EXPECT_TRUE(second.TryAcquireLock(upper));
    EXPECT_TRUE(QFile::exists(upper + QStringLiteral(".lock")));
}

TEST_F(FileLockManagerTest, ResolvesSymbolicLinksToOneKey)
{
    const QString link = home.filePath(QStringLiteral("alias.quorvell"));
    ASSERT_TRUE(QFile::link(db, link));
    FileLockManager first;
    FileLockManager second;
    ASSERT_TRUE(first.TryAcquireLock(db));
    // The key comes from the link's target. Keyed by its own name, the link would get a separate
    // alias.quorvell.lock and both managers would succeed.
    EXPECT_FALSE(second.TryAcquireLock(link));
}

TEST_F(FileLockManagerTest, AcquiringAnotherFileReleasesTheFirst)
{
    const QString other = home.filePath(QStringLiteral("Other.quorvell"));
    WriteAll(other, "data");
    FileLockManager manager;
    FileLockManager holder;
    // The holder must take the other file first, so that the manager's second request is the one
    // refused.
    ASSERT_TRUE(holder.TryAcquireLock(other));
    ASSERT_TRUE(manager.TryAcquireLock(db));
    // The new lock is refused, yet the old one is already gone.
    EXPECT_FALSE(manager.TryAcquireLock(other));
    EXPECT_TRUE(manager.LockedFilePath().isEmpty());
    EXPECT_FALSE(QFile::exists(lock));
    EXPECT_TRUE(QFile::exists(other + QStringLiteral(".lock")));
}

TEST_F(FileLockManagerTest, ContendsWithASecondProcess)
{
    QProcess holder;
    // -o: only flock itself holds the lock, so killing it frees the file.
    holder.start(QStringLiteral("flock"),
                 {QStringLiteral("-o"), lock, QStringLiteral("-c"), QStringLiteral("echo held; sleep 5")});
    // The word is printed only once flock has the lock, so reading it guarantees that the file is
    // held before the manager tries.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_EQ(holder.readAll().trimmed(), QByteArray("held"));
    const QByteArray before = ReadAll(lock);

    FileLockManager manager;
    EXPECT_FALSE(manager.TryAcquireLock(db));
    EXPECT_TRUE(QFile::exists(lock));
    // A refused attempt must not write its pid into or empty the file that the other process
    // holds.
    EXPECT_EQ(ReadAll(lock), before);

    // Once the other process is gone, its leftover file is simply taken over.
    holder.kill();
    // The kernel drops the lock when the killed process is gone, so the next attempt has to wait
    // for that.
    holder.waitForFinished(10000);
    EXPECT_TRUE(manager.TryAcquireLock(db));
    EXPECT_EQ(ReadAll(lock), OwnPid());
    manager.ReleaseLock();
    EXPECT_TRUE(OtherProcessCanLock(lock));
}

TEST_F(FileLockManagerTest, TakesOverLeftoverLockFiles)
{
    QProcess finished;
    finished.start(QStringLiteral("true"), {});
    finished.waitForFinished(10000);
    const QByteArray deadPid = QByteArray::number(finished.processId());
    for (const QByteArray &content : {deadPid, QByteArray("not a number"), QByteArray(""), QByteArray("1"),
                                      QByteArray("123456789012345678901234567890")}) {
        // The text in the file does not decide ownership, only the lock does. Even 1, the pid of a
        // running process, and a 30-digit number too large for 64 bits must not block the
        // takeover.
        WriteAll(lock, content);
        // Destroyed at the end of each pass, which frees the path for the next content.
        FileLockManager manager;
        EXPECT_TRUE(manager.TryAcquireLock(db)) << content.data();
        EXPECT_EQ(ReadAll(lock), OwnPid()) << content.data();
    }
}

TEST_F(FileLockManagerTest, FailsPlainlyWhereTheLockFileCannotBeMade)
{
    // A link planted at the lock file's path is never followed.
    const QString victim = home.filePath(QStringLiteral("victim.txt"));
    WriteAll(victim, "keep me");
    ASSERT_TRUE(QFile::link(victim, lock));
    FileLockManager manager;
    try {
        manager.TryAcquireLock(db);
        // Reached only if nothing was thrown; FAIL returns from the test and is not an exception
        // that the handler below could catch.
        FAIL() << "expected FileLockError";
    } catch (const FileLockError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("symbolic link")));
    }
    EXPECT_EQ(ReadAll(victim), QByteArray("keep me"));
    // The link itself must also stay, neither deleted nor replaced by a real lock file.
    EXPECT_TRUE(QFileInfo(lock).isSymLink());

    // A folder that is no folder.
    EXPECT_THROW(manager.TryAcquireLock(victim + QStringLiteral("/x.quorvell")), FileLockError);
    EXPECT_TRUE(manager.LockedFilePath().isEmpty());
}

TEST_F(FileLockManagerTest, RefusesAHardLinkedLockFile)
{
    // A second name of another file at the lock path: writing the pid would overwrite that file.
    const QString victim = home.filePath(QStringLiteral("victim.txt"));
    WriteAll(victim, "keep me");
    // Both names now share one inode, so the lock path looks like a regular file and a check for
    // symbolic links alone would not notice it.
    ASSERT_TRUE(::link(QFile::encodeName(victim).constData(), QFile::encodeName(lock).constData()) == 0);
    FileLockManager manager;
    try {
        manager.TryAcquireLock(db);
        FAIL() << "expected FileLockError";
    } catch (const FileLockError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("hard link"))) << e.what();
    }
    EXPECT_EQ(ReadAll(victim), QByteArray("keep me"));
    EXPECT_EQ(ReadAll(lock), QByteArray("keep me")); // the planted name is left alone too
    EXPECT_TRUE(manager.LockedFilePath().isEmpty());
    // A lock belongs to the inode, so one left over from the refused attempt would show up through
    // this name too.
    EXPECT_TRUE(OtherProcessCanLock(victim));

    // The planted name has to go first, or the next attempt would be refused for the same reason.
    QFile::remove(lock);
    FileLockManager other;
    EXPECT_TRUE(other.TryAcquireLock(db)); // nothing was left in the in-process table
}

// Only "would block" means another holder; any other failure of the lock call is a failure.
TEST_F(FileLockManagerTest, OnlyWouldBlockMeansAlreadyOpen)
{
    struct Case
    {
        int error;
        bool alreadyOpen;
    };
    for (const Case c :
         {Case{EWOULDBLOCK, true}, Case{ENOLCK, false}, Case{EINTR, false}, Case{EINVAL, false}}) {
        SCOPED_TRACE(std::strerror(c.error));
        // Imitates a failing flock call, which returns -1 and sets errno. The replacement is
        // static and serves all managers, and it refers to c, so it is taken out before the pass
        // ends.
        FileLockManager::SetLockCallForTests([&c](int, int) {
            errno = c.error;
            return -1;
        });
        FileLockManager manager;
        if (c.alreadyOpen) {
            EXPECT_FALSE(manager.TryAcquireLock(db));
        } else {
            EXPECT_THROW(manager.TryAcquireLock(db), FileLockError);
        }
        FileLockManager::SetLockCallForTests(nullptr);
        EXPECT_TRUE(manager.LockedFilePath().isEmpty());
        FileLockManager other;
        // The first manager still exists here, so success shows that its failed attempt left no
        // entry in the table.
        EXPECT_TRUE(other.TryAcquireLock(db));
    }
}

TEST_F(FileLockManagerTest, FailsPlainlyInAReadOnlyFolder)
{
    const QString folder = home.filePath(QStringLiteral("readonly"));
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/Household.quorvell");
    WriteAll(file, "data");
    // The database file has to be written before this, since nothing can be created in the folder
    // afterwards.
    ScopedReadOnlyFolder readOnly(folder);
    if (!readOnly.Applied()) GTEST_SKIP() << "cannot make a folder read-only for root here";
    FileLockManager manager;
    // A flag instead of FAIL lets the test reach Undo before it reports a missing exception.
    bool threw = false;
    try {
        manager.TryAcquireLock(file);
    } catch (const FileLockError &e) {
        threw = true;
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("The lock file \"%1.lock\" cannot be created: permission denied").arg(file));
    }
    // The folder must be writable again before the last manager can create its lock file there.
    readOnly.Undo();
    EXPECT_TRUE(threw);
    // Nothing is left in the in-process table.
    FileLockManager other;
    EXPECT_TRUE(other.TryAcquireLock(file));
}

TEST_F(FileLockManagerTest, RefusesUseAfterDispose)
{
    FileLockManager manager;
    ASSERT_TRUE(manager.TryAcquireLock(db));
    manager.Dispose();
    EXPECT_FALSE(QFile::exists(lock));
    // Disposing is final for acquiring, while a repeated Dispose or ReleaseLock does nothing.
    EXPECT_THROW(manager.TryAcquireLock(db), FileLockError);
    manager.Dispose();
    manager.ReleaseLock();
    {
        FileLockManager scoped;
        ASSERT_TRUE(scoped.TryAcquireLock(db));
    }
    EXPECT_FALSE(QFile::exists(lock)); // the destructor releases
}
