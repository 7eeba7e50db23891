#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "support/TestEnvironment.h"

namespace {

struct ToolRun
{
    int exitCode = -1;
    QString output;
    QString errors;
};

ToolRun Execute(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// The environment of a start in the current (temp) home, with no desktop session around, so
// that the freedesktop tools use their generic, file-based answers.
QProcessEnvironment StartEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"APPIMAGE", "APPDIR", "FLATPAK_ID", "SNAP", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
          "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        env.remove(QString::fromLatin1(name));
    return env;
}

QString DataFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME");
}

TEST(DesktopIntegrationStart, OneStartLeavesAValidEntryAndTheDefaultHandler)
{
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (validate.isEmpty() || xdgMime.isEmpty())
        GTEST_SKIP() << "desktop-file-utils or xdg-utils is not installed";
    ScopedTempHome home;
    QProcessEnvironment env = StartEnvironment();
    // Every character the Exec rules treat specially, and blanks.
    env.insert("APPIMAGE",
               home.filePath("My \"Apps\" $HOME `id` back\\slash 100%/Quorvell 'Ledger'.AppImage"));

    const ToolRun start = Execute(QString::fromUtf8(QUORVELL_EXE), {"--help"}, env);
    ASSERT_EQ(start.exitCode, 0);
    EXPECT_TRUE(start.output.startsWith("Quorvell - Ledgerwise Application\n")) << start.output.toStdString();
    EXPECT_EQ(start.errors, QString());

    const QString entry = DataFolder() + "/applications/quorvell.desktop";
    ASSERT_TRUE(QFileInfo::exists(entry));
    const ToolRun validation = Execute(validate, {entry}, env);
    EXPECT_EQ(validation.exitCode, 0) << (validation.output + validation.errors).toStdString();
    EXPECT_FALSE(validation.output.contains("error")) << validation.output.toStdString();

    const ToolRun query = Execute(xdgMime, {"query", "default", "application/x-quorvell"}, env);
    EXPECT_EQ(query.output.trimmed(), QStringLiteral("quorvell.desktop")) << query.errors.toStdString();
}

TEST(DesktopIntegrationStart, FlatpakAndSnapSkipIt)
{
    for (const char *variable : {"FLATPAK_ID", "SNAP"}) {
        SCOPED_TRACE(variable);
        ScopedTempHome home;
        QProcessEnvironment env = StartEnvironment();
        env.insert(QString::fromLatin1(variable), QString());
        env.insert("APPIMAGE", home.filePath("Quorvell.AppImage"));

        EXPECT_EQ(Execute(QString::fromUtf8(QUORVELL_EXE), {"--help"}, env).exitCode, 0);

        EXPECT_FALSE(QFileInfo::exists(DataFolder() + "/applications"));
        EXPECT_FALSE(QFileInfo::exists(DataFolder() + "/mime"));
        EXPECT_FALSE(QFileInfo::exists(home.filePath(".config/mimeapps.list")));
    }
}

} // namespace
