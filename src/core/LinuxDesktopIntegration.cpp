/*
 * Registers the program for its file type in the user's own folders: MIME type, desktop entry,
 * icons, desktop shortcut and default handler. RegisterFileAssociations runs the steps in order,
 * with the database tools last because they index the files written before. Helpers report a
 * failure by throwing through Fail; the first throw ends the run, leaves earlier files in place
 * and becomes one line on stdout. The external tools are optional: a missing one is skipped and a
 * slow one is stopped.
 */
#include "core/LinuxDesktopIntegration.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <climits>
#include <cstdio>
#include <unistd.h>
#include <utility>

#include "core/PlatformExceptions.h"

namespace {

// For a hung tool the waits add up: 5 + 5 + 1 = 11 seconds in RunQuietly, 2 + 2 + 1 = 5 seconds in
// ReadCommandOutput. The caller is blocked that long.
constexpr int RunTimeoutMs = 5000;
constexpr int ReadTimeoutMs = 2000;
constexpr int KillWaitMs = 1000;

const QString DefaultSection = QStringLiteral("[Default Applications]");
const QString AddedSection = QStringLiteral("[Added Associations]");

// RewriteMimeApps also searches an existing file for this exact text, so a change of its form
// would make files registered earlier look unregistered.
QString DefaultLine()
{
    return QLatin1String(LinuxDesktopIntegration::MimeType) + QLatin1Char('=') +
           QLatin1String(LinuxDesktopIntegration::DesktopFileName);
}

// Values under Added Associations are lists, hence the closing semicolon.
QString AddedLine()
{
    return DefaultLine() + QLatin1Char(';');
}

[[noreturn]] void Fail(const QString &message)
{
    throw DesktopIntegrationError(message.toStdString());
}

// Desktop entries are UTF-8: a path of other bytes would be written as a path that does not exist.
QString DecodeProgramPath(const QByteArray &raw)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString does the decoding, so the error flag means something only after
    // this line.
    const QString path = decoder.decode(raw);
    if (decoder.hasError()) Fail(QStringLiteral("The program path is not valid UTF-8"));
    return path;
}

// Covers the range below the space, DEL, and U+0080 to U+009F.
bool IsControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Makes one pass over the source text, so the ampersands of the entities it adds are not escaped
// again.
QString XmlEscape(const QString &text)
{
    QString out;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case '\'':
            out += QStringLiteral("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A folder that already exists counts as success.
void MakeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        Fail(QStringLiteral("Cannot create folder ") + folder);
}

// QSaveFile writes to a temporary file and commit renames it over the target, so a failure on the
// way leaves the old content whole. That matters most for mimeapps.list, which also holds the
// user's other associations.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        Fail(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString());
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString());
    return file.readAll();
}

// PNG bytes of a drawn icon; empty when it could not be drawn or encoded.
QByteArray PngBytes(const QImage &image)
{
    if (image.isNull()) return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return QByteArray();
    return bytes;
}

// Splits like a line reader: LF, CR LF and CR end a line; a final line end adds no empty line.
QStringList SplitLines(const QString &text)
{
    QStringList lines;
    QString current;
    // True while characters follow the last line end: "a\nb" yields a and b, "a\n" yields just a,
    // and "a\n\n" yields a and an empty line.
    bool pending = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // Steps over the LF of a CR LF pair, which would otherwise count as a second, empty
            // line.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
            lines.append(current);
            current.clear();
            pending = false;
        } else {
            current += c;
            pending = true;
        }
    }
    if (pending) lines.append(current);
    return lines;
}

QByteArray JoinLf(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines)
        out += line.toUtf8() + '\n';
    return out;
}

// An empty string is not absolute, so unset variables and empty answers fail this test too.
bool IsAbsolute(const QString &path)
{
    return path.startsWith(QLatin1Char('/'));
}

// A relative value in the variable is ignored, as the XDG base directory rules ask. The result is
// empty when the home folder is needed but unknown, and callers have to test for that before they
// use the path.
QString XdgFolder(const char *variable, const QString &homeFallback, const QString &home)
{
    const QString value = qEnvironmentVariable(variable);
    if (IsAbsolute(value)) return value;
    return home.isEmpty() ? QString() : home + homeFallback;
}

// A theme name becomes one folder name; anything that could leave the icons folder is refused.
bool IsUsableThemeName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || IsControl(c.unicode())) return false;
    return true;
}

// Treats `chars` as a set: any of them, repeated or mixed, go from both ends, while those inside
// the text stay.
QString TrimChars(const QString &text, const QString &chars)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && chars.contains(text.at(begin)))
        ++begin;
    while (end > begin && chars.contains(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// A program cannot ignore kill. The short wait then collects the ended process before the caller's
// local QProcess is destroyed.
void StopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(KillWaitMs);
}

void WriteLineToStdout(const QString &line)
{
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    // Without the flush the line could sit in the buffer for a long time when stdout is a pipe or
    // a file.
    std::fflush(stdout);
}

} // namespace

QString LinuxDesktopIntegration::Home()
{
    const QString home = qEnvironmentVariable("HOME");
    return IsAbsolute(home) ? home : QString();
}

QString LinuxDesktopIntegration::DataFolder()
{
    return XdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"), Home());
}

QString LinuxDesktopIntegration::ConfigFolder()
{
    return XdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"), Home());
}

// The ascending order matters: InstallIcon hands the last icon it wrote, the 256 one, on to the
// active theme.
QList<int> LinuxDesktopIntegration::IconSizes()
{
    return {16, 24, 32, 48, 64, 128, 256};
}

// Returns without a message when the program's path or one of the two folders is unknown; only
// thrown errors are printed.
void LinuxDesktopIntegration::RegisterFileAssociations(const IconRenderer &renderIcon)
{
    try {
        const QString executablePath = GetExecutablePath();
        if (executablePath.isEmpty()) return;
        const QString dataFolder = DataFolder();
        const QString configFolder = ConfigFolder();
        if (dataFolder.isEmpty() || configFolder.isEmpty()) return;
        InstallMimeType(dataFolder);
        InstallDesktopFile(dataFolder, executablePath, renderIcon);
        SetDefaultHandler(configFolder);
        UpdateDatabases(dataFolder);
    } catch (const std::exception &e) {
        WriteLineToStdout(QStringLiteral("Linux desktop integration failed: ") + ExceptionMessage(e));
    } catch (...) {
        WriteLineToStdout(QStringLiteral("Linux desktop integration failed: unknown error"));
    }
}

// Inside an AppImage the running binary lies in a temporary mount that is gone after exit, so the
// path of the image file, given in APPIMAGE, has to come first. An empty result means the path is
// unknown.
QString LinuxDesktopIntegration::GetExecutablePath()
{
    const QByteArray appImage = qgetenv("APPIMAGE");
    if (!appImage.isEmpty()) return DecodeProgramPath(appImage);
    char target[PATH_MAX];
    const ssize_t size = ::readlink("/proc/self/exe", target, sizeof target);
    // readlink adds no end mark and cuts long paths without an error. A result that fills the
    // buffer may be cut, so it counts as unknown.
    if (size <= 0 || size >= static_cast<ssize_t>(sizeof target)) return QString();
    return DecodeProgramPath(QByteArray(target, size));
}

QByteArray LinuxDesktopIntegration::MimeXml()
{
    const QStringList lines{
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"),
        QStringLiteral("  <mime-type type=\"") + XmlEscape(QLatin1String(MimeType)) + QStringLiteral("\">"),
        QStringLiteral("    <comment>") + XmlEscape(QStringLiteral("Quorvell Database")) +
            QStringLiteral("</comment>"),
        QStringLiteral("    <glob pattern=\"") + XmlEscape(QStringLiteral("*.quorvell")) +
            QStringLiteral("\"/>"),
        QStringLiteral("  </mime-type>"),
        QStringLiteral("</mime-info>"),
    };
    // CR LF does no harm here, since XML parsers turn it into LF; the desktop entry below has no
    // such rule.
    return lines.join(QStringLiteral("\r\n")).toUtf8();
}

// Applies two layers of escaping, the Exec rules first and the file's string rules second. A
// dollar sign becomes \$ and then \\$; a backslash becomes two and then four; a percent sign is
// doubled once. The order cannot be swapped, because the second layer must also double the
// backslashes the first one added.
QString LinuxDesktopIntegration::QuoteExecArgument(const QString &path)
{
    QString quoted;
    for (QChar c : path) {
        const char16_t u = c.unicode();
        if (IsControl(u)) Fail(QStringLiteral("The program path holds a control character"));
        // Inside a quoted Exec argument these four take a backslash; '%' starts a field code.
        if (u == '"' || u == '`' || u == '$' || u == '\\')
            quoted += QLatin1Char('\\');
        else if (u == '%')
            quoted += QLatin1Char('%');
        quoted += c;
    }
    // The string rules of the file are undone before the Exec rules, so backslashes double again.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// %f stands outside the quotes because field codes are not expanded inside them; the desktop puts
// the opened file there. Icon is a bare name without folder or extension, looked up in the icon
// theme, so it has to match the file name that InstallIcon writes under apps.
QByteArray LinuxDesktopIntegration::DesktopEntry(const QString &executablePath)
{
    const QStringList lines{
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=Quorvell"),
        QStringLiteral("Comment=Ledgerwise Application"),
        QStringLiteral("Exec=") + QuoteExecArgument(executablePath) + QStringLiteral(" %f"),
        QStringLiteral("Icon=") + QLatin1String(AppId),
        QStringLiteral("Categories=Office;Finance;"),
        QStringLiteral("MimeType=") + QLatin1String(MimeType) + QLatin1Char(';'),
        QStringLiteral("Terminal=false"),
        QStringLiteral("StartupNotify=false"),
    };
    // Desktop entries allow only LF between lines; a CR makes the whole entry invalid.
    return lines.join(QLatin1Char('\n')).toUtf8();
}

void LinuxDesktopIntegration::InstallMimeType(const QString &dataFolder)
{
    const QString folder = dataFolder + QStringLiteral("/mime/packages");
    MakeFolder(folder);
    WriteFile(folder + QLatin1Char('/') + QLatin1String(MimeXmlFileName), MimeXml());
}

void LinuxDesktopIntegration::InstallDesktopFile(const QString &dataFolder, const QString &executablePath,
                                                 const IconRenderer &renderIcon)
{
    // Built before any folder is made, so a path with a control character throws before this step
    // has written anything.
    const QByteArray entry = DesktopEntry(executablePath);
    const QString folder = dataFolder + QStringLiteral("/applications");
    MakeFolder(folder);
    const QString path = folder + QLatin1Char('/') + QLatin1String(DesktopFileName);
    WriteFile(path, entry);
    InstallIcon(dataFolder, executablePath, renderIcon);
    InstallDesktopShortcut(path);
}

// Collects all images first and writes them afterwards, so a size that cannot be drawn stops the
// step before any icon file is replaced.
void LinuxDesktopIntegration::InstallIcon(const QString &dataFolder, const QString &executablePath,
                                          const IconRenderer &renderIcon)
{
    QStringList candidates;
    const QString appDir = qEnvironmentVariable("APPDIR");
    if (!appDir.isEmpty()) candidates << appDir + QStringLiteral("/Quorvell.png");
    const QString executableFolder = QFileInfo(executablePath).absolutePath();
    candidates << executableFolder + QStringLiteral("/Resources/app_icon.png")
               << executableFolder + QStringLiteral("/app_icon.png");
    QString source;
    // The first existing file wins: the one in APPDIR, then the two places beside the program.
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            source = candidate;
            break;
        }
    }

    // A packaged icon file wins; otherwise the program draws its own at every theme size.
    QList<std::pair<int, QByteArray>> images;
    if (!source.isEmpty()) {
        // A packaged file is stored under 256x256 without a look at its real size.
        images.append({256, ReadFile(source)});
    } else if (renderIcon) {
        for (int n : IconSizes()) {
            const QByteArray png = PngBytes(renderIcon(n));
            if (png.isEmpty()) Fail(QStringLiteral("Cannot draw the program's icon"));
            images.append({n, png});
        }
    }
    // With neither a packaged file nor a renderer there is nothing to install, which is not an
    // error.
    if (images.isEmpty()) return;

    // Icon themes name a MIME type's icon after the type with a dash for the slash: text/plain
    // would give text-plain.png.
    const QString mimeIconFileName =
        QString::fromLatin1(MimeType).replace(QLatin1Char('/'), QLatin1Char('-')) + QStringLiteral(".png");
    QString mimeIcon; // the largest, written last
    for (const auto &[n, image] : images) {
        // %1 appears twice and a single arg call fills both: 48 gives 48x48.
        const QString hicolor = dataFolder + QStringLiteral("/icons/hicolor/%1x%1").arg(n);
        MakeFolder(hicolor + QStringLiteral("/apps"));
        WriteFile(hicolor + QStringLiteral("/apps/") + QLatin1String(AppId) + QStringLiteral(".png"), image);
        MakeFolder(hicolor + QStringLiteral("/mimetypes"));
        mimeIcon = hicolor + QStringLiteral("/mimetypes/") + mimeIconFileName;
        WriteFile(mimeIcon, image);
    }
    InstallMimeIconIntoActiveTheme(dataFolder, source.isEmpty() ? mimeIcon : source, mimeIconFileName);
}

// Icon lookup tries the active theme before hicolor, so a generic icon there could hide the one
// just installed. The theme's name comes from gsettings; without that tool or its answer the step
// is left out.
void LinuxDesktopIntegration::InstallMimeIconIntoActiveTheme(const QString &dataFolder,
                                                             const QString &iconSource,
                                                             const QString &mimeIconFileName)
{
    const std::optional<QString> output = ReadCommandOutput(
        QStringLiteral("gsettings"),
        {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("icon-theme")});
    if (!output) return;
    QString theme = output->trimmed();
    // gsettings prints a string in single quotes: 'Adwaita' becomes Adwaita.
    if (theme.startsWith(QLatin1Char('\'')) || theme.endsWith(QLatin1Char('\'')))
        theme = TrimChars(theme, QStringLiteral("'"));
    // hicolor was filled just before by InstallIcon. Other names become part of a path, hence the
    // check.
    if (theme == QLatin1String("hicolor") || !IsUsableThemeName(theme)) return;

    const QString themeFolder = dataFolder + QStringLiteral("/icons/") + theme;
    bool copied = false;
    // The same image goes into all three size folders, unscaled.
    for (const char *size : {"32x32", "48x48", "256x256"}) {
        const QString folder =
            themeFolder + QLatin1Char('/') + QLatin1String(size) + QStringLiteral("/mimetypes");
        const QString target = folder + QLatin1Char('/') + mimeIconFileName;
        // An icon already there stays as it is; QFile::copy would not overwrite it either and
        // would report failure.
        if (QFileInfo::exists(target)) continue;
        MakeFolder(folder);
        if (!QFile::copy(iconSource, target)) Fail(QStringLiteral("Cannot write ") + target);
        copied = true;
    }
    // The cache has to be rebuilt only when a file was added.
    if (copied)
        RunQuietly(QStringLiteral("gtk-update-icon-cache"),
                   {QStringLiteral("-f"), QStringLiteral("-t"), themeFolder});
}

// Asks xdg-user-dir first, then reads user-dirs.dirs itself, and last assumes Desktop below the
// home folder. An answer that is not an absolute path moves on to the next source. The folder
// returned need not exist.
QString LinuxDesktopIntegration::GetXdgDesktopDir()
{
    const std::optional<QString> line =
        ReadCommandOutput(QStringLiteral("xdg-user-dir"), {QStringLiteral("DESKTOP")});
    if (line) {
        const QString answer = line->trimmed();
        if (IsAbsolute(answer)) return answer;
    }

    const QString home = Home();
    const QString configFolder = ConfigFolder();
    QFile dirs(configFolder + QStringLiteral("/user-dirs.dirs"));
    if (!configFolder.isEmpty() && dirs.open(QIODevice::ReadOnly)) {
        const QStringList lines = SplitLines(QString::fromUtf8(dirs.readAll()));
        for (const QString &entry : lines) {
            if (!entry.startsWith(QLatin1String("XDG_DESKTOP_DIR="))) continue;
            // 16 is the length of XDG_DESKTOP_DIR= with its equals sign. With the home folder
            // /home/u, the value "$HOME/Desktop" loses its quotes and becomes /home/u/Desktop.
            QString answer = TrimChars(entry.mid(16), QStringLiteral("\"'"));
            answer.replace(QLatin1String("$HOME"), home);
            if (IsAbsolute(answer)) return answer;
            // The first matching line decides; later ones are not tried.
            break;
        }
    }
    return home.isEmpty() ? QString() : home + QStringLiteral("/Desktop");
}

// Places a copy of the desktop entry, not a link, so a later change of the entry reaches the
// desktop only through another run.
void LinuxDesktopIntegration::InstallDesktopShortcut(const QString &desktopFilePath)
{
    const QString desktop = GetXdgDesktopDir();
    // A missing desktop folder is not created: the user may have none on purpose or by system
    // default.
    if (desktop.isEmpty() || !QFileInfo(desktop).isDir()) return;
    const QString shortcut = desktop + QLatin1Char('/') + QLatin1String(DesktopFileName);
    WriteFile(shortcut, ReadFile(desktopFilePath));
    // Some desktops start an entry lying on the desktop only when it is executable and carries
    // this metadata mark. Both calls are best effort, and without the tools the file still lies
    // there.
    RunQuietly(QStringLiteral("chmod"), {QStringLiteral("+x"), shortcut});
    RunQuietly(QStringLiteral("gio"), {QStringLiteral("set"), shortcut, QStringLiteral("metadata::trusted"),
                                       QStringLiteral("true")});
}

// Works on text alone and leaves reading and writing to SetDefaultHandler. Without an old text it
// builds a new file of both sections. Otherwise it copies the old lines in order and puts one line
// for the MIME type into each of the two sections. No value means that the file should stay
// untouched.
std::optional<QByteArray> LinuxDesktopIntegration::RewriteMimeApps(const std::optional<QString> &oldText)
{
    const QString defaultLine = DefaultLine();
    const QString addedLine = AddedLine();
    if (!oldText) return JoinLf({DefaultSection, defaultLine, QString(), AddedSection, addedLine});
    if (oldText->contains(defaultLine)) return std::nullopt;

    const QString prefix = QLatin1String(MimeType) + QLatin1Char('=');
    QStringList out;
    bool inDefault = false, inAdded = false, wroteDefault = false, wroteAdded = false;
    // Called when a section ends, at the next header or at the end of the text. A section that
    // held no line for the type gets one here, after its last line. The two wrote flags last for
    // the whole text, so a section that appears twice is given the line once.
    auto closeSection = [&] {
        if (inDefault && !wroteDefault) {
            out << defaultLine;
            wroteDefault = true;
        }
        if (inAdded && !wroteAdded) {
            out << addedLine;
            wroteAdded = true;
        }
    };
    for (const QString &line : SplitLines(*oldText)) {
        if (line.startsWith(QLatin1Char('['))) {
            closeSection();
            // Compares the whole line, so any other header, even a similar one, switches both
            // flags off.
            inDefault = line == DefaultSection;
            inAdded = line == AddedSection;
            out << line;
        } else if (line.startsWith(prefix)) {
            // An older association is replaced once; duplicates and strays elsewhere are dropped.
            if (inDefault && !wroteDefault) {
                out << defaultLine;
                wroteDefault = true;
            } else if (inAdded && !wroteAdded) {
                out << addedLine;
                wroteAdded = true;
            }
        } else {
            out << line;
        }
    }
    // The last section has no header after it, so it is closed by hand. The two tests below then
    // add a section that was missing: a text with just Default Applications gets Added
    // Associations at its end.
    closeSection();
    if (!wroteDefault) out << DefaultSection << defaultLine;
    if (!wroteAdded) out << AddedSection << addedLine;
    return JoinLf(out);
}

void LinuxDesktopIntegration::SetDefaultHandler(const QString &configFolder)
{
    const QString path = configFolder + QStringLiteral("/mimeapps.list");
    std::optional<QString> oldText;
    // A file that exists but cannot be read makes ReadFile throw. Were it treated as missing, a
    // new file would replace the user's other associations.
    if (QFileInfo::exists(path)) oldText = QString::fromUtf8(ReadFile(path));
    const std::optional<QByteArray> newText = RewriteMimeApps(oldText);
    if (!newText) return;
    MakeFolder(configFolder);
    WriteFile(path, *newText);
}

// Runs after the files are in place, as these tools build their indexes from what they find in the
// folders. -t lets the icon tool work without an index.theme, which a user's own hicolor folder
// often lacks.
void LinuxDesktopIntegration::UpdateDatabases(const QString &dataFolder)
{
    RunQuietly(QStringLiteral("update-mime-database"), {dataFolder + QStringLiteral("/mime")});
    RunQuietly(QStringLiteral("update-desktop-database"), {dataFolder + QStringLiteral("/applications")});
    RunQuietly(QStringLiteral("gtk-update-icon-cache"),
               {QStringLiteral("-f"), QStringLiteral("-t"), dataFolder + QStringLiteral("/icons/hicolor")});
}

// Returns the first line of what the tool printed, or nothing when the tool is missing, does not
// start in time or prints nothing. The exit code is not looked at, so callers have to judge the
// text themselves.
std::optional<QString> LinuxDesktopIntegration::ReadCommandOutput(const QString &program,
                                                                  const QStringList &arguments)
{
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty()) return std::nullopt;
    QProcess process;
    // With the null device as input, a tool that asks a question meets the end of its input
    // instead of waiting for an answer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(executable, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(ReadTimeoutMs)) {
        StopProcess(process);
        return std::nullopt;
    }
    // The result of the wait is ignored: after a timeout the tool is stopped, and what it had
    // printed until then is still used.
    process.waitForFinished(ReadTimeoutMs);
    StopProcess(process);
    const QByteArray output = process.readAllStandardOutput();
    if (output.isEmpty()) return std::nullopt;
    const QString text = QString::fromLocal8Bit(output);
    const QStringList lines = SplitLines(text);
    return lines.isEmpty() ? QString() : lines.first();
}

// For tools whose outcome does not matter: a missing program, a failed start and an error code all
// pass without notice. Output goes to the null device, so nothing a tool prints mixes with the
// program's own output. The call blocks until the tool ends or its time is up, which keeps
// successive tools in order.
void LinuxDesktopIntegration::RunQuietly(const QString &program, const QStringList &arguments)
{
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty()) return;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(executable, arguments, QIODevice::ReadOnly);
    if (process.waitForStarted(RunTimeoutMs)) process.waitForFinished(RunTimeoutMs);
    StopProcess(process);
}
