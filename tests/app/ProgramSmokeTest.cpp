/*
 * Runs the built program as a separate process and checks what can be seen from outside. The first
 * test covers exit status and printed text for command lines that end without a window. The second
 * starts the program on a virtual X server with a freshly created data file, waits for the lock
 * file beside it as the sign that it was opened, and then checks that ending the session leaves no
 * process behind.
 */
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "support/XvfbSession.h"

namespace {

struct ProgramRun
{
    int exitCode = -1;
    QString output;
};

// Waits up to 30 seconds for the program to end, then returns its exit code and standard output.
// The error stream is not part of the result.
ProgramRun Start(const QStringList &args,
                 const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QString::fromUtf8(QUORVELL_EXE), args);
    process.waitForFinished(30000);
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput())};
}

} // namespace

TEST(ProgramExitStatus, HelpSucceedsAndCommandLineErrorsFail)
{
    const ProgramRun help = Start({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.startsWith("Quorvell - Ledgerwise Application\n"));

    const ProgramRun badType = Start({"notes.txt"});
    EXPECT_EQ(badType.exitCode, 2);
    EXPECT_EQ(badType.output,
              QStringLiteral("Error: Invalid file type '.txt'. Expected .vesk or .quorvell file.\n"
                             "Use --help for usage information.\n"));

    const ProgramRun noValue = Start({"--tracemask"});
    EXPECT_EQ(noValue.exitCode, 2);
    EXPECT_EQ(noValue.output, QStringLiteral("Error: --traceMask requires a value.\n"));
}

TEST(ProgramSmoke, StartsUnderXvfbAndOpensTheGivenFile)
{
    if (!XvfbSession::IsAvailable()) GTEST_SKIP() << "Xvfb is not installed";
    ScopedTempHome home;
    const QString file = home.filePath("smoke.quorvell");
    // The connector is closed at once, so this test does not keep the file open while the program
    // works with it.
    SQLiteDatabaseCreator().CreateDB(file, QString())->Close();
    // The program must not reach for the release feed while the test runs.
    WriteAll(home.filePath(".config/Quorvell/settings.json"), R"({"UpdateCheckFrequency": "never"})");

    XvfbSession x;
    QString error;
    ASSERT_TRUE(x.Start(&error)) << error.toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MELDORIN_TRACE_MASK", "64");
    QProcess *program = x.StartProgram(QString::fromUtf8(QUORVELL_EXE), {file}, env);
    ASSERT_TRUE(program->waitForStarted(10000));
    QString output;
    // The window is built first; the file is opened by work posted after that.
    const bool opened = WaitUntil(
        [&] {
            // Output is collected in every round and added up, because readAll hands over each
            // piece only once.
            output += QString::fromLocal8Bit(program->readAll());
            // The wait also ends when the program has exited, so a crash is reported at once and
            // not after the full minute. The assertion below tells the two outcomes apart.
            return QFileInfo::exists(file + ".lock") || program->state() == QProcess::NotRunning;
        },
        60000);
    // Picks up what was written after the last poll, so that a failure message shows it all.
    output += QString::fromLocal8Bit(program->readAll());
    ASSERT_TRUE(opened && program->state() == QProcess::Running) << output.toStdString();
    EXPECT_TRUE(output.contains("MainWindow created")) << output.toStdString();

    // Neither the server nor the program outlives the test; on an early return the session's
    // destructor ends both and reports what survived.
    x.Stop();
    const QList<qint64> pids = x.StartedPids();
    // One process is the X server and the other the program.
    EXPECT_EQ(pids.size(), 2);
    for (const qint64 pid : pids)
        EXPECT_FALSE(IsProcessAlive(pid)) << pid;
}
