#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "database/DataFileTestSupport.h"

// Files written by this program must open in Debian's own tools: the encrypted one in
// `sqlcipher` with the password and 256000 rounds, the plain one in `sqlite3`. The tests of this
// process run with fewer rounds, so the files are written by a child process that keeps the
// production setting.

namespace {

const char *const OutputVariable = "QUORVELL_TEST_OUTPUT_DIR";
const QString Password = QStringLiteral("Pa55 w'ord");

QString RunTool(const QString &tool, const QString &file, const QByteArray &script, int *exitCode)
{
    QProcess process;
    process.start(tool, {QStringLiteral("-batch"), file});
    if (!process.waitForStarted(10000)) return QStringLiteral("<not started>");
    process.write(script);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

// Run only as the child of the test below.
TEST(CommandLineToolChild, DISABLED_WriteFiles)
{
    const QString dir = qEnvironmentVariable(OutputVariable);
    ASSERT_FALSE(dir.isEmpty());
    ASSERT_EQ(SQLiteDatabaseConnector::EffectiveKdfIterations(),
              SQLiteDatabaseConnector::ProductionKdfIterations);
    const QStringList rows = {
        QStringLiteral("INSERT INTO Templates (TemplateName, Text) VALUES ('T1', 'x')")};
    auto encrypted =
        SQLiteDatabaseCreator().CreateDB(dir + QStringLiteral("/enc.quorvell"), QStringLiteral("first"));
    ASSERT_TRUE(encrypted->ExecuteSQLStatements(rows));
    // The re-keyed copy is what most encrypted files end up as.
    ASSERT_TRUE(encrypted->ChangePassword(Password));
    auto plain = SQLiteDatabaseCreator().CreateDB(dir + QStringLiteral("/plain.quorvell"), QString());
    ASSERT_TRUE(plain->ExecuteSQLStatements(rows));
}

TEST(CommandLineToolTest, FilesOpenInTheDebianTools)
{
    const QString sqlcipher = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlcipher.isEmpty() && sqlite3.isEmpty())
        GTEST_SKIP() << "neither sqlcipher nor sqlite3 is installed";

    QTemporaryDir dir;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVELL_TEST_PRODUCTION_KDF"), QStringLiteral("1"));
    env.insert(QString::fromLatin1(OutputVariable), dir.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CommandLineToolChild.DISABLED_WriteFiles"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();

    const QByteArray query = "SELECT count(*) FROM sqlite_master WHERE type = 'trigger';\n"
                             "SELECT TemplateName FROM Templates;\n";
    int exitCode = 0;
    if (!sqlcipher.isEmpty()) {
        QByteArray key = Password.toUtf8();
        key.replace("'", "''");
        const QByteArray unlock = "PRAGMA key = '" + key + "';\n";
        EXPECT_EQ(RunTool(sqlcipher, dir.filePath(QStringLiteral("enc.quorvell")),
                          unlock + "PRAGMA kdf_iter = 256000;\n" + query, &exitCode),
                  QStringLiteral("26\nT1"));
        // With the tool's default rounds the key does not fit: the file really uses 256000.
        const QString wrongRounds =
            RunTool(sqlcipher, dir.filePath(QStringLiteral("enc.quorvell")), unlock + query, &exitCode);
        EXPECT_TRUE(wrongRounds.contains(QStringLiteral("not a database"))) << wrongRounds.toStdString();
    }
    if (!sqlite3.isEmpty()) {
        EXPECT_EQ(RunTool(sqlite3, dir.filePath(QStringLiteral("plain.quorvell")),
                          "PRAGMA integrity_check;\n" + query, &exitCode),
                  QStringLiteral("ok\n26\nT1"));
        EXPECT_EQ(exitCode, 0);
    }
}

} // namespace
