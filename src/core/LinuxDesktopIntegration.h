#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

// A step of the desktop registration that could not be done; the message is plain English.
class DesktopIntegrationError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Makes the user's freedesktop.org desktop know the program at every start outside Flatpak and
// Snap: the MIME type of data files, a desktop entry that opens them with this executable, the
// icons, a copy of the entry on the desktop and the default handler in mimeapps.list. Only
// files below the user's data and configuration folders (and the desktop folder) are written.
//
// Runs on the main thread before the user interface exists. Every file it rewrites is replaced
// atomically, so an interrupted start leaves the old or the new file, and the next start writes
// them all again. A failing step ends the registration there (earlier steps keep their effect) and is
// reported on standard output; the start goes on.
//
// Desktop tools run without a shell, with their arguments as a list, with no input, their
// output thrown away, and a bounded wait; a missing tool is skipped.
class LinuxDesktopIntegration
{
public:
    LinuxDesktopIntegration() = delete;

    static constexpr const char *AppId = "quorvell";
    static constexpr const char *MimeType = "application/x-quorvell";
    static constexpr const char *DesktopFileName = "quorvell.desktop";
    static constexpr const char *MimeXmlFileName = "quorvell-mime.xml";

    // Draws the program's icon at n x n pixels; runs before any application object exists.
    using IconRenderer = std::function<QImage(int n)>;
    // The square sizes of the hicolor theme that a drawn icon is installed at.
    static QList<int> IconSizes();

    // The only entry point of start-up; never throws. Without an icon file beside the program,
    // the icons are drawn by `renderIcon` (none: no icon is installed).
    static void RegisterFileAssociations(const IconRenderer &renderIcon = {});

    static void InstallMimeType(const QString &dataFolder);
    static void InstallDesktopFile(const QString &dataFolder, const QString &executablePath,
                                   const IconRenderer &renderIcon = {});
    static void InstallIcon(const QString &dataFolder, const QString &executablePath,
                            const IconRenderer &renderIcon = {});
    static void InstallDesktopShortcut(const QString &desktopFilePath);
    static QString GetXdgDesktopDir();
    static void SetDefaultHandler(const QString &configFolder);
    static void UpdateDatabases(const QString &dataFolder);
    // The AppImage file when running from one, else this program's file; empty when unknown.
    static QString GetExecutablePath();
    static void InstallMimeIconIntoActiveTheme(const QString &dataFolder, const QString &iconSource,
                                               const QString &mimeIconFileName);

    // First line of the program's standard output; none when it cannot run or prints nothing.
    static std::optional<QString> ReadCommandOutput(const QString &program, const QStringList &arguments);
    static void RunQuietly(const QString &program, const QStringList &arguments);

    // XDG_DATA_HOME / XDG_CONFIG_HOME when set to an absolute path, else below $HOME; empty
    // when neither is usable (nothing is then written, never into the current directory).
    static QString DataFolder();
    static QString ConfigFolder();

    // The texts of the files, exactly as written.
    static QByteArray MimeXml();
    static QByteArray DesktopEntry(const QString &executablePath);
    // The new mimeapps.list for the old one's text; none when the old one needs no change.
    static std::optional<QByteArray> RewriteMimeApps(const std::optional<QString> &oldText);
    // The executable path as one quoted argument of an Exec line, escaped for the Exec rules
    // and then for the string rules of desktop entries. Throws DesktopIntegrationError for a
    // path with a control character, which no desktop entry line can hold.
    static QString QuoteExecArgument(const QString &path);

private:
    static QString Home();
};
