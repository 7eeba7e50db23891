#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

namespace {

struct ProgramRun
{
    int exitCode = -1;
    QString output;
};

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
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed";
    ScopedTempHome home;
    const QString file = home.filePath("smoke.quorvell");
    SQLiteDatabaseCreator().CreateDB(file, QString())->Close();
    // The program must not reach for the release feed while the test runs.
    WriteAll(home.filePath(".config/Quorvell/settings.json"), R"({"UpdateCheckFrequency": "never"})");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("MELDORIN_TRACE_MASK", "64");
    env.remove("WAYLAND_DISPLAY");
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(xvfbRun, {"-a", QString::fromUtf8(QUORVELL_EXE), file});
    ASSERT_TRUE(process.waitForStarted(10000));
    QString output;
    // The window is built first; the file is opened by work posted after that.
    const bool opened = WaitUntil(
        [&] {
            output += QString::fromLocal8Bit(process.readAll());
            return QFileInfo::exists(file + ".lock") || process.state() == QProcess::NotRunning;
        },
        60000);
    output += QString::fromLocal8Bit(process.readAll());
    const bool running = process.state() == QProcess::Running;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    ASSERT_TRUE(opened && running) << output.toStdString();
    EXPECT_TRUE(output.contains("MainWindow created")) << output.toStdString();
}
