#include <QFile>
#include <QFileInfo>
#include <QImage>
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

// The value of a key of the entry's main group.
QString EntryValue(const QString &entryPath, const QString &key)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char('='))) return line.mid(key.size() + 1).trimmed();
    return QString();
}

// The pixel size of each folder of the hicolor theme, from the theme's index as the desktop
// reads it; empty when the theme is not installed.
QList<std::pair<QString, int>> HicolorFolders()
{
    QFile index(QStringLiteral("/usr/share/icons/hicolor/index.theme"));
    if (!index.open(QIODevice::ReadOnly)) return {};
    QList<std::pair<QString, int>> folders;
    QString section;
    for (const QString &raw : QString::fromUtf8(index.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            section = line.mid(1, line.size() - 2);
        else if (line.startsWith(QLatin1String("Size=")) && section != QLatin1String("Icon Theme"))
            folders.append({section, line.mid(5).toInt()});
    }
    return folders;
}

// Where the icon `name` lies in the hicolor theme below `iconsFolder`, each image checked to be
// a readable square of its folder's size; empty when the desktop would find no icon.
QStringList ResolveHicolorIcon(const QString &iconsFolder, const QString &name)
{
    QStringList found;
    for (const auto &[folder, size] : HicolorFolders()) {
        const QString path = iconsFolder + QStringLiteral("/hicolor/") + folder + QLatin1Char('/') + name;
        if (QFileInfo::exists(path + QStringLiteral(".svg"))) found << path + QStringLiteral(".svg");
        if (!QFileInfo::exists(path + QStringLiteral(".png"))) continue;
        const QImage image(path + QStringLiteral(".png"));
        EXPECT_EQ(image.size(), QSize(size, size)) << path.toStdString();
        if (image.size() == QSize(size, size)) found << path + QStringLiteral(".png");
    }
    return found;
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

    // Menus and docks find the entry's icon in the hicolor theme, at the common sizes too.
    if (HicolorFolders().isEmpty()) GTEST_SKIP() << "the hicolor icon theme is not installed";
    const QStringList icons = ResolveHicolorIcon(DataFolder() + "/icons", EntryValue(entry, "Icon"));
    EXPECT_TRUE(icons.contains(DataFolder() + "/icons/hicolor/48x48/apps/quorvell.png"))
        << icons.join(' ').toStdString();
    EXPECT_TRUE(icons.contains(DataFolder() + "/icons/hicolor/256x256/apps/quorvell.png"));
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
