/*
 * Runs the Linux desktop registration inside a temporary home and compares the files it writes and
 * the external tools it starts. The fixture points PATH at a folder of generated shell scripts,
 * which log their arguments and can print a preset answer, so a test steers the code through tool
 * output and environment variables. Some tests run the whole registration, others call a single
 * step such as the default handler, the theme icon or the desktop folder lookup. Environment
 * changes must be in place before the call under test, and loops over cases clear earlier files
 * first so that no case passes on leftovers.
 */
#include "core/LinuxDesktopIntegration.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include "ScopedEnvironment.h"
#include "core/PackageSource.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

namespace {

// The explicit length covers the 0x89 byte and the 13 characters after it. These bytes are no
// decodable image, so finding them at a target shows that the file was copied byte for byte and
// not loaded and saved again.
const QByteArray IconBytes("\x89PNG fake icon", 14);

// A temp home with only fake desktop tools on PATH. Each tool appends "name [arg] [arg]..." to
// a log; xdg-user-dir and gsettings print what the test sets.
class DesktopIntegrationTest : public ::testing::Test
{
protected:
    // PATH is replaced, not extended, so the desktop tools of the machine running the tests cannot
    // be started by name. The variables of other package formats are unset because a test run may
    // itself inherit them. APPIMAGE is just a path here; no such file is created.
    void SetUp() override
    {
        _bin = home.filePath(QStringLiteral("bin"));
        QDir().mkpath(_bin);
        env.Set("PATH", _bin.toUtf8());
        env.Set("FAKE_TOOL_LOG", home.filePath(QStringLiteral("tools.log")).toUtf8());
        env.Set("APPIMAGE", home.filePath(QStringLiteral("Apps/Quorvell.AppImage")).toUtf8());
        for (const char *name : {"APPDIR", "FLATPAK_ID", "SNAP"})
            env.Unset(name);
    }

    // Writes an executable script that logs its call and then prints the given text. A null text
    // prints nothing at all, whereas an empty one prints a bare line break, which lets tests tell
    // a silent tool from one with a blank answer.
    void AddTool(const QString &name, const QString &printed = QString())
    {
        QString script =
            QStringLiteral("#!/bin/sh\nprintf '%s' '") + name +
            QStringLiteral("' >> \"$FAKE_TOOL_LOG\"\n"
                           "for a in \"$@\"; do printf ' [%s]' \"$a\" >> \"$FAKE_TOOL_LOG\"; done\n"
                           "printf '\\n' >> \"$FAKE_TOOL_LOG\"\n");
        if (!printed.isNull()) {
            QString quoted = printed;
            // A single quote cannot be escaped inside a single-quoted shell string, so it becomes
            // '\'' : close the string, add an escaped quote, open it again. The theme answer
            // 'Adwaita' needs this to keep its own quotes.
            quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
            script += QStringLiteral("printf '%s\\n' '") + quoted + QStringLiteral("'\n");
        }
        const QString path = _bin + QLatin1Char('/') + name;
        WriteAll(path, script.toUtf8());
        // Without the execute bit the script could not be started as a program.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Passing a null string still creates the tool; it then logs its call but answers nothing.
    // That differs from a missing tool, which would leave no trace in the log.
    void AddAllTools(const QString &desktop, const QString &theme)
    {
        AddTool(QStringLiteral("xdg-user-dir"), desktop);
        AddTool(QStringLiteral("gsettings"), theme);
        for (const char *name :
             {"chmod", "gio", "update-mime-database", "update-desktop-database", "gtk-update-icon-cache"})
            AddTool(QString::fromLatin1(name));
    }

    // One entry per call, oldest first, because the scripts append. Brackets around the arguments
    // keep their borders visible: "chmod [+x] [/a b]" has two arguments, not three.
    QStringList ToolCalls() const
    {
        return QString::fromUtf8(ReadAll(home.filePath(QStringLiteral("tools.log"))))
            .split('\n', Qt::SkipEmptyParts);
    }

    QString Data() const { return home.filePath(QStringLiteral(".local/share")); }
    QString Config() const { return home.filePath(QStringLiteral(".config")); }

    ScopedTempHome home;
    ScopedEnvironment env;

private:
    QString _bin;
};

// The complete run with every input available: desktop folder, theme name and a shipped icon file.
TEST_F(DesktopIntegrationTest, WritesEveryFileWithItsExactContentAndRunsTheToolsInOrder)
{
    const QString desktop = home.filePath(QStringLiteral("Desktop"));
    // The folder has to exist beforehand, since registration does not create it and would skip the
    // shortcut.
    QDir().mkpath(desktop);
    AddAllTools(desktop, QStringLiteral("'Adwaita'"));
    // APPDIR is where the run finds the icon file to install.
    env.Set("APPDIR", home.filePath(QStringLiteral("appdir")).toUtf8());
    WriteAll(home.filePath(QStringLiteral("appdir/Quorvell.png")), IconBytes);

    LinuxDesktopIntegration::RegisterFileAssociations();

    // The MIME description uses CR LF between its lines and ends without a line break, unlike the
    // desktop entry below, which uses LF.
    EXPECT_EQ(ReadAll(Data() + "/mime/packages/quorvell-mime.xml"),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\r\n"
                         "  <mime-type type=\"application/x-quorvell\">\r\n"
                         "    <comment>Quorvell Database</comment>\r\n"
                         "    <glob pattern=\"*.quorvell\"/>\r\n"
                         "  </mime-type>\r\n"
                         "</mime-info>"));
    // The program path is quoted, but %f stays outside the quotes because it is a field code that
    // the launcher replaces with the opened file.
    const QByteArray entry = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Quorvell\n"
                             "Comment=Ledgerwise Application\n"
                             "Exec=\"" +
                             home.filePath(QStringLiteral("Apps/Quorvell.AppImage")).toUtf8() +
                             "\" %f\n"
                             "Icon=quorvell\n"
                             "Categories=Office;Finance;\n"
                             "MimeType=application/x-quorvell;\n"
                             "Terminal=false\n"
                             "StartupNotify=false";
    EXPECT_EQ(ReadAll(Data() + "/applications/quorvell.desktop"), entry);
    EXPECT_EQ(ReadAll(desktop + "/quorvell.desktop"), entry);
    // A shipped icon file goes into hicolor at 256x256, once as program icon and once as file-type
    // icon. The active theme gets the same bytes at three sizes, without scaling.
    for (const char *icon : {"/icons/hicolor/256x256/apps/quorvell.png",
                             "/icons/hicolor/256x256/mimetypes/application-x-quorvell.png",
                             "/icons/Adwaita/32x32/mimetypes/application-x-quorvell.png",
                             "/icons/Adwaita/48x48/mimetypes/application-x-quorvell.png",
                             "/icons/Adwaita/256x256/mimetypes/application-x-quorvell.png"})
        EXPECT_EQ(ReadAll(Data() + icon), IconBytes) << icon;
    EXPECT_EQ(ReadAll(Config() + "/mimeapps.list"), QByteArray("[Default Applications]\n"
                                                               "application/x-quorvell=quorvell.desktop\n"
                                                               "\n"
                                                               "[Added Associations]\n"
                                                               "application/x-quorvell=quorvell.desktop;\n"));
    const QString shortcut = desktop + "/quorvell.desktop";
    // The order follows from dependencies: xdg-user-dir names the folder of the shortcut that
    // chmod and gio then mark as launchable, and the MIME and desktop databases are refreshed
    // after the files they index exist. The theme's icon cache is updated right after its icons
    // are copied, the hicolor cache at the very end.
    EXPECT_EQ(ToolCalls(), QStringList({
                               "gsettings [get] [org.gnome.desktop.interface] [icon-theme]",
                               "gtk-update-icon-cache [-f] [-t] [" + Data() + "/icons/Adwaita]",
                               "xdg-user-dir [DESKTOP]",
                               "chmod [+x] [" + shortcut + "]",
                               "gio [set] [" + shortcut + "] [metadata::trusted] [true]",
                               "update-mime-database [" + Data() + "/mime]",
                               "update-desktop-database [" + Data() + "/applications]",
                               "gtk-update-icon-cache [-f] [-t] [" + Data() + "/icons/hicolor]",
                           }));
}

// An empty or relative XDG_DATA_HOME is treated like an unset one, as the base directory rules
// ask, so .local/share below the home is used. No fake tool is added here, so the files must also
// be written when no tool can be started.
TEST_F(DesktopIntegrationTest, FilesGoBelowTheDataFolderOfTheEnvironment)
{
    struct Case
    {
        const char *name;
        std::optional<QString> xdgDataHome;
        QString expectedFolder;
    };
    const Case cases[] = {
        {"unset", std::nullopt, Data()},
        {"empty", QString(""), Data()},
        {"relative", QString("share"), Data()},
        {"absolute", home.filePath("xdg-data"), home.filePath("xdg-data")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both possible targets are cleared, otherwise files from the previous case would satisfy
        // the checks.
        QDir(Data()).removeRecursively();
        QDir(home.filePath("xdg-data")).removeRecursively();
        // Lives for one round of the loop, so the variable does not carry over to the next case.
        ScopedEnvironment local;
        if (c.xdgDataHome)
            local.Set("XDG_DATA_HOME", c.xdgDataHome->toUtf8());
        else
            local.Unset("XDG_DATA_HOME");

        LinuxDesktopIntegration::RegisterFileAssociations();

        EXPECT_TRUE(QFileInfo::exists(c.expectedFolder + "/applications/quorvell.desktop"));
        EXPECT_TRUE(QFileInfo::exists(c.expectedFolder + "/mime/packages/quorvell-mime.xml"));
    }
}

TEST_F(DesktopIntegrationTest, WithoutAnIconTheEntryAndMimeTypeAreStillWrittenAndCachesUpdated)
{
    // APPDIR is unset and no renderer is passed, so there is no icon source of either kind.
    AddAllTools(QString(), QStringLiteral("'Adwaita'"));

    LinuxDesktopIntegration::RegisterFileAssociations();

    EXPECT_TRUE(QFileInfo::exists(Data() + "/applications/quorvell.desktop"));
    EXPECT_TRUE(QFileInfo::exists(Data() + "/mime/packages/quorvell-mime.xml"));
    EXPECT_FALSE(QFileInfo::exists(Data() + "/icons"));
    const QStringList calls = ToolCalls();
    // The theme name is asked for just to place an icon, so without one the query is skipped.
    EXPECT_EQ(calls.filter("gsettings").size(), 0);
    // Guards the index below, which counts back three entries to the first of the closing refresh
    // calls.
    ASSERT_GE(calls.size(), 3);
    EXPECT_TRUE(calls.at(calls.size() - 3).startsWith("update-mime-database"));
    EXPECT_TRUE(calls.last().startsWith("gtk-update-icon-cache [-f] [-t] [" + Data() + "/icons/hicolor]"));
}

// Without an icon file beside the program, the drawn icon is installed at every theme size; an
// icon file, where there is one, wins.
TEST_F(DesktopIntegrationTest, TheDrawnIconIsInstalledWhereNoIconFileIsShipped)
{
    AddAllTools(QString(), QStringLiteral("'Adwaita'"));
    QList<int> drawn;
    // Records the requested sizes in call order and returns a plain coloured square, so that an
    // installed file can be recognised by its dimensions and its centre pixel.
    const LinuxDesktopIntegration::IconRenderer render = [&drawn](int n) {
        drawn << n;
        QImage image(n, n, QImage::Format_ARGB32);
        image.fill(QColor(0x28, 0x50, 0xDC));
        return image;
    };

    // With a renderer, hicolor gets a separately drawn image per size. The active theme does not:
    // its icon is a byte copy of the 256x256 file, even in its 48x48 folder.
    LinuxDesktopIntegration::RegisterFileAssociations(render);

    // Compares the lists including their order, so a size drawn twice or left out would fail too.
    EXPECT_EQ(drawn, LinuxDesktopIntegration::IconSizes());
    EXPECT_TRUE(drawn.contains(48) && drawn.contains(256));
    for (int n : drawn) {
        SCOPED_TRACE(n);
        // arg() replaces both %1 markers, which gives 48x48 for n = 48.
        const QString folder = Data() + QStringLiteral("/icons/hicolor/%1x%1/").arg(n);
        for (const QString &file :
             {folder + "apps/quorvell.png", folder + "mimetypes/application-x-quorvell.png"}) {
            const QImage image(file);
            EXPECT_EQ(image.size(), QSize(n, n)) << file.toStdString();
            EXPECT_EQ(image.pixelColor(n / 2, n / 2), QColor(0x28, 0x50, 0xDC));
        }
    }
    // The active theme gets the file-type icon as before.
    EXPECT_EQ(ReadAll(Data() + "/icons/Adwaita/48x48/mimetypes/application-x-quorvell.png"),
              ReadAll(Data() + "/icons/hicolor/256x256/mimetypes/application-x-quorvell.png"));

    // Second half: the same renderer is passed again, but a shipped icon now exists. The data
    // folder is emptied so that the missing 48x48 folder at the end proves something about this
    // run.
    QDir(Data()).removeRecursively();
    drawn.clear();
    env.Set("APPDIR", home.filePath(QStringLiteral("appdir")).toUtf8());
    WriteAll(home.filePath(QStringLiteral("appdir/Quorvell.png")), IconBytes);
    LinuxDesktopIntegration::RegisterFileAssociations(render);
    EXPECT_TRUE(drawn.isEmpty());
    EXPECT_EQ(ReadAll(Data() + "/icons/hicolor/256x256/apps/quorvell.png"), IconBytes);
    EXPECT_FALSE(QFileInfo::exists(Data() + "/icons/hicolor/48x48"));
}

// Traced for one quote in the path: the Exec rule turns " into \", and the string rule doubles
// that backslash, giving \\" in the file. A single backslash grows to two and then to four. A
// percent sign is doubled once and is not affected by the second step.
TEST_F(DesktopIntegrationTest, ExecLineQuotesThePathByTheDesktopEntryRules)
{
    // Exec rules escape " ` $ \ inside quotes and double %; the string rules then double every
    // backslash once more.
    const std::pair<QString, QString> cases[] = {
        {"/opt/Quorvell/quorvell", "\"/opt/Quorvell/quorvell\""},
        {"/home/a b/My \"Apps\"/Q.AppImage", "\"/home/a b/My \\\\\"Apps\\\\\"/Q.AppImage\""},
        {"/x/$HOME/`id`", "\"/x/\\\\$HOME/\\\\`id\\\\`\""},
        {"/x/back\\slash", "\"/x/back\\\\\\\\slash\""},
        {"/x/100%/f", "\"/x/100%%/f\""},
        {"/x/it's;&|<>~*?#()/é", "\"/x/it's;&|<>~*?#()/é\""},
    };
    for (const auto &[path, expected] : cases)
        EXPECT_EQ(LinuxDesktopIntegration::QuoteExecArgument(path), expected) << path.toStdString();
    // Quoting cannot help with control characters: a line break would end the Exec line and turn
    // the rest of the path into a line of its own. DEL and 0x85, from the range above ASCII, are
    // refused as well.
    for (const QString &path : {QString("/x/a\nExec=evil"), QString("/x/tab\t"), QString("/x/del\x7f"),
                                QString("/x/c1") + QChar(0x85)})
        EXPECT_THROW(LinuxDesktopIntegration::QuoteExecArgument(path), DesktopIntegrationError);
}

TEST_F(DesktopIntegrationTest, APathWithAControlCharacterIsRefusedAndReported)
{
    AddAllTools(QString(), QString());
    // If this path were written as it stands, its second half would read as a separate Terminal
    // key.
    env.Set("APPIMAGE", home.filePath("Apps/Quorvell\nTerminal=true.AppImage").toUtf8());

    // The exception thrown for such a path does not leave the registration call; it is turned into
    // one line on standard output, which is what gets captured here.
    testing::internal::CaptureStdout();
    LinuxDesktopIntegration::RegisterFileAssociations();
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(output, "Linux desktop integration failed: The program path holds a control character\n");
    // A refused path also leaves the default handler unset, so no file type points to an entry
    // that was never written.
    EXPECT_FALSE(QFileInfo::exists(Data() + "/applications/quorvell.desktop"));
    EXPECT_FALSE(QFileInfo::exists(Config() + "/mimeapps.list"));
}

// A desktop entry is UTF-8 text: a program path of other bytes would name a file that does not
// exist, so it is refused like a control character.
TEST_F(DesktopIntegrationTest, AProgramPathThatIsNotUtf8IsRefusedAndReported)
{
    AddAllTools(QString(), QString());
    // Three ways to break UTF-8: 0xff, which never occurs in it, a lead byte 0xc3 followed by "("
    // instead of a continuation byte, and a lone 0xe4, which would be a valid letter in Latin-1.
    for (const QByteArray &name : {QByteArray("Quorvell-\xff.AppImage"), QByteArray("Qu\xc3(orvell.AppImage"),
                                   QByteArray("Quorvell-\xe4.AppImage")}) {
        SCOPED_TRACE(name.toHex().toStdString());
        // Joined as bytes, because a QString in between would replace the invalid bytes and hide
        // the case.
        env.Set("APPIMAGE", QFile::encodeName(home.filePath("Apps")) + "/" + name);
        testing::internal::CaptureStdout();
        LinuxDesktopIntegration::RegisterFileAssociations();
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(output, "Linux desktop integration failed: The program path is not valid UTF-8\n");
        EXPECT_FALSE(QFileInfo::exists(Data() + "/applications/quorvell.desktop"));
        EXPECT_FALSE(QFileInfo::exists(Config() + "/mimeapps.list"));
    }
    // The same path in UTF-8 is fine.
    env.Set("APPIMAGE", home.filePath("Apps/Quorvell-\u00e4.AppImage").toUtf8());
    testing::internal::CaptureStdout();
    LinuxDesktopIntegration::RegisterFileAssociations();
    testing::internal::GetCapturedStdout();
    // The letter U+00E4 arrives as its two UTF-8 bytes c3 a4, unescaped.
    EXPECT_TRUE(ReadAll(Data() + "/applications/quorvell.desktop").contains("Quorvell-\xc3\xa4.AppImage"));
}

// A list that already names this program is left untouched, down to its CR LF line ends. Otherwise
// the first handler line in each of the two sections is replaced in place, further lines for this
// type are dropped wherever they stand, and a section that is absent is appended.
TEST_F(DesktopIntegrationTest, MimeAppsListIsRewrittenToNameThisProgram)
{
    struct Case
    {
        const char *name;
        const char *before; // nullptr: no file
        const char *after;  // nullptr: left as it was
    };
    // In the case with the strays, a section without a handler line gets it when the next header
    // is reached. The new line therefore lands after the blank line that closes [Default
    // Applications], directly above [Removed Associations]. The last line, "k=v", also gains the
    // line break it lacked.
    const Case cases[] = {
        {"missing file", nullptr,
         "[Default Applications]\napplication/x-quorvell=quorvell.desktop\n\n"
         "[Added Associations]\napplication/x-quorvell=quorvell.desktop;\n"},
        {"added line already present", "[Added Associations]\napplication/x-quorvell=quorvell.desktop;\n",
         nullptr},
        {"default line in any section", "[Other]\r\nx=y\r\napplication/x-quorvell=quorvell.desktop\r\n",
         nullptr},
        {"other handler replaced, duplicate dropped",
         "[Default Applications]\napplication/x-quorvell=other.desktop\ntext/plain=ed.desktop\n"
         "application/x-quorvell=third.desktop\n",
         "[Default Applications]\napplication/x-quorvell=quorvell.desktop\ntext/plain=ed.desktop\n"
         "[Added Associations]\napplication/x-quorvell=quorvell.desktop;\n"},
        {"only added section ending the file", "[Added Associations]\ntext/plain=ed.desktop;\n",
         "[Added Associations]\ntext/plain=ed.desktop;\napplication/x-quorvell=quorvell.desktop;\n"
         "[Default Applications]\napplication/x-quorvell=quorvell.desktop\n"},
        {"lines go in when a section is left; strays elsewhere dropped",
         "[Default Applications]\ntext/plain=ed.desktop\n\n[Removed Associations]\n"
         "application/x-quorvell=old.desktop\n\n[Added Associations]\napplication/x-quorvell=old.desktop;\n"
         "application/x-quorvell=older.desktop;\n\n[Tail]\nk=v",
         "[Default Applications]\ntext/plain=ed.desktop\n\napplication/x-quorvell=quorvell.desktop\n"
         "[Removed Associations]\n\n[Added Associations]\napplication/x-quorvell=quorvell.desktop;\n\n"
         "[Tail]\nk=v\n"},
        {"section names are case-sensitive; CR LF becomes LF",
         "[default applications]\r\napplication/x-quorvell=other.desktop\r\n",
         "[default applications]\n"
         "[Default Applications]\napplication/x-quorvell=quorvell.desktop\n"
         "[Added Associations]\napplication/x-quorvell=quorvell.desktop;\n"},
    };
    const QString path = Config() + "/mimeapps.list";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        if (c.before) WriteAll(path, c.before);

        LinuxDesktopIntegration::SetDefaultHandler(Config());

        // A null "after" means that the file must equal its starting content.
        EXPECT_EQ(ReadAll(path), QByteArray(c.after ? c.after : c.before));
    }
}

// The theme name comes from a tool's output and becomes part of a path, so a name that resolves to
// anything but a folder inside the icons folder must lead to no copy. Surrounding blanks and
// quotes are removed before use.
TEST_F(DesktopIntegrationTest, MimeIconIsCopiedIntoTheActiveThemeOnlyWhereMissing)
{
    struct Case
    {
        const char *name;
        QString gsettingsOutput; // null: no gsettings tool
        QStringList present;     // sizes that already hold the icon
        QStringList copied;      // sizes written now
        bool cacheUpdated;
    };
    // '../../../escape' climbs from icons over share and .local to the home, so a copy would
    // create "escape" there, which is checked below. The names '..' and '.' stay closer but would
    // still put files outside a theme folder.
    const Case cases[] = {
        {"quoted theme name", "  'Adwaita'  ", {}, {"32x32", "48x48", "256x256"}, true},
        {"some sizes present", "Adwaita", {"48x48"}, {"32x32", "256x256"}, true},
        {"all sizes present", "'Adwaita'", {"32x32", "48x48", "256x256"}, {}, false},
        {"hicolor", "'hicolor'", {}, {}, false},
        {"name leaving the icons folder", "'../../../escape'", {}, {}, false},
        {"the icons folder's parent", "'..'", {}, {}, false},
        {"the icons folder itself", "'.'", {}, {}, false},
        {"no gsettings", QString(), {}, {}, false},
    };
    const QString source = home.filePath("icon.png");
    WriteAll(source, IconBytes);
    const QString theme = Data() + "/icons/Adwaita/";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Data()).removeRecursively();
        QDir(home.filePath("bin")).removeRecursively();
        QDir().mkpath(home.filePath("bin"));
        QFile::remove(home.filePath("tools.log"));
        // A null output leaves the script out altogether, which stands for a system without
        // gsettings.
        if (!c.gsettingsOutput.isNull()) AddTool("gsettings", c.gsettingsOutput);
        // Present in every case, so a missing log entry means that the update was not requested,
        // not that the tool was absent.
        AddTool("gtk-update-icon-cache");
        // Different content from the source icon, so overwriting an existing file would be
        // noticed.
        for (const QString &size : c.present)
            WriteAll(theme + size + "/mimetypes/application-x-quorvell.png", "old");

        LinuxDesktopIntegration::InstallMimeIconIntoActiveTheme(Data(), source, "application-x-quorvell.png");

        for (const char *size : {"32x32", "48x48", "256x256"}) {
            const QByteArray bytes = ReadAll(theme + size + "/mimetypes/application-x-quorvell.png");
            // A size in neither list must read as empty, meaning that no icon was written there.
            const QByteArray expected = c.present.contains(size)  ? QByteArray("old")
                                        : c.copied.contains(size) ? IconBytes
                                                                  : QByteArray();
            EXPECT_EQ(bytes, expected) << size;
        }
        // The cache is refreshed once for the whole theme rather than once per size, and not at
        // all if nothing was copied.
        EXPECT_EQ(ToolCalls().filter("gtk-update-icon-cache").size(), c.cacheUpdated ? 1 : 0);
        EXPECT_FALSE(QFileInfo::exists(home.filePath("escape")));
        // Nothing lands anywhere but in the theme's own folder.
        QDirIterator written(Data(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        // For the rejected names the data folder must hold no file, so the loop body does not run.
        while (written.hasNext()) {
            const QString file = written.next();
            EXPECT_TRUE(file.startsWith(theme)) << file.toStdString();
        }
    }
}

// The sources are tried in the order tool, user-dirs.dirs, then the Desktop folder below the home.
// The answer is returned even if the folder does not exist: nothing creates /srv/Desk here.
TEST_F(DesktopIntegrationTest, DesktopFolderFallsBackToUserDirsAndThenHome)
{
    struct Case
    {
        const char *name;
        QString xdgUserDirOutput; // null: no tool
        QByteArray userDirs;      // empty: no file
        QString expected;
    };
    // A blank answer from the tool counts as no answer. In the file the comment line is skipped,
    // the first matching line wins over the later /no, and $HOME is replaced by the home path
    // inside single quotes too, where a shell would leave it alone.
    const Case cases[] = {
        {"tool answers", "  /srv/Desk  ", "XDG_DESKTOP_DIR=\"$HOME/Ignored\"\n", "/srv/Desk"},
        {"tool prints nothing", "",
         "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DESKTOP_DIR=/no\n",
         home.filePath("Schreibtisch")},
        {"no tool", QString(), "XDG_DESKTOP_DIR='$HOME/Bureau'\n", home.filePath("Bureau")},
        {"no tool, no file", QString(), "", home.filePath("Desktop")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both sources are removed, since a script or file of the previous case would otherwise
        // answer first.
        QFile::remove(home.filePath("bin/xdg-user-dir"));
        QFile::remove(Config() + "/user-dirs.dirs");
        if (!c.xdgUserDirOutput.isNull()) AddTool("xdg-user-dir", c.xdgUserDirOutput);
        if (!c.userDirs.isEmpty()) WriteAll(Config() + "/user-dirs.dirs", c.userDirs);

        EXPECT_EQ(LinuxDesktopIntegration::GetXdgDesktopDir(), c.expected);
    }
}

// The tool names a folder that was not created. Registration must neither create it nor start the
// two tools that work on the shortcut.
TEST_F(DesktopIntegrationTest, NoShortcutWhenTheDesktopFolderDoesNotExist)
{
    AddAllTools(home.filePath("Desktop"), QString());

    LinuxDesktopIntegration::RegisterFileAssociations();

    EXPECT_FALSE(QFileInfo::exists(home.filePath("Desktop")));
    EXPECT_TRUE(ToolCalls().filter("chmod").isEmpty());
    EXPECT_TRUE(ToolCalls().filter("gio").isEmpty());
}

// Relies on the APPIMAGE value set by the fixture. An AppImage does not count as externally
// updated, a Flatpak or Snap does.
TEST_F(DesktopIntegrationTest, PackageSourceReadsTheVariablesAtEachCall)
{
    EXPECT_TRUE(PackageSource::IsAppImage());
    EXPECT_FALSE(PackageSource::UsesExternalUpdateManager());
    {
        ScopedEnvironment local;
        // Set but empty still counts as Flatpak: the presence of the variable decides, not its
        // content.
        local.Set("FLATPAK_ID", "");
        EXPECT_TRUE(PackageSource::IsFlatpak());
        EXPECT_FALSE(PackageSource::IsSnap());
        EXPECT_TRUE(PackageSource::UsesExternalUpdateManager());
    }
    {
        ScopedEnvironment local;
        local.Set("SNAP", "/snap/quorvell/1");
        EXPECT_TRUE(PackageSource::IsSnap());
        EXPECT_TRUE(PackageSource::UsesExternalUpdateManager());
    }
    // False again once both scopes have ended, which would fail if a result from an earlier call
    // were kept.
    EXPECT_FALSE(PackageSource::UsesExternalUpdateManager());
}

} // namespace
