/*
 * Turns the command line and one environment variable into an ArgumentParseResult and acts on it.
 * Main converts the arguments and calls Dispatch, which parses them and then prints the help,
 * prints an error or calls the start function. The trace mask is taken from the environment first
 * and replaced by one given on the command line. Parsing reports through its return value and
 * prints nothing itself.
 */
#include "app/Program.h"

#include <QFileInfo>

#include <cstdio>
#include <exception>

#include "core/General.h"
#include "core/HeapLimits.h"
#include "core/PackageSource.h"
#include "shell/PlatformHooks.h"

namespace {

std::optional<QString> ReadProcessEnvironment(const QString &name)
{
    const QByteArray key = name.toLocal8Bit();
    // Presence is tested separately, so a variable set to nothing gives an empty string and only
    // an unset one gives std::nullopt.
    if (!qEnvironmentVariableIsSet(key.constData())) return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

// Accepts the space and the characters 0x09 to 0x0D, a narrower set than QString::trimmed uses,
// which also removes Unicode spaces such as the no-break space.
bool IsNumberWhite(QChar c)
{
    const ushort u = c.unicode();
    return u == 0x20 || (u >= 0x09 && u <= 0x0D);
}

QString TrimNumberWhite(const QString &s)
{
    qsizetype begin = 0, end = s.size();
    while (begin < end && IsNumberWhite(s.at(begin)))
        ++begin;
    // Text that is all white leaves begin equal to end after the first loop, so this loop does not
    // run and the result is empty.
    while (end > begin && IsNumberWhite(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

// Parses ASCII digits of the given base into 32 bits; refuses overflow and anything else.
bool ParseDigits(const QString &digits, int base, quint32 &out)
{
    if (digits.isEmpty()) return false;
    quint64 value = 0;
    for (QChar c : digits) {
        const ushort u = c.unicode();
        int d;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (base == 16 && u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else if (base == 16 && u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else
            return false;
        value = value * static_cast<quint64>(base) + static_cast<quint64>(d);
        // Checking after each digit also keeps the 64-bit value from overflowing, as it never
        // grows beyond 0xFFFFFFFF * 16 + 15. In base 16 "FFFFFFFF" passes and "100000000" is
        // refused at its ninth digit. `out` is left untouched on refusal.
        if (value > 0xFFFFFFFFull) return false;
    }
    out = static_cast<quint32>(value);
    return true;
}

// Gives the extension with its dot, looking only behind the last slash: "a.b/book.vesk" gives
// ".vesk" and "a.b/book" gives an empty string. A name that ends in a dot has no extension here,
// and the name ".vesk" is all extension.
QString ExtensionOf(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == name.size() - 1) return QString();
    return name.mid(dot);
}

} // namespace

// Reads hexadecimal after a 0x or 0X prefix and decimal otherwise: "0xFF" gives 255 and "+12"
// gives 12, while "FF", "-1" and a bare "0x" are refused. `result` is 0 whenever false is
// returned.
bool Program::TryParseTraceMask(const QString &value, quint32 &result)
{
    result = 0;
    if (value.isEmpty()) return false;
    const QString trimmed = value.trimmed();
    quint32 parsed = 0;
    bool ok;
    if (trimmed.size() >= 2 && trimmed.at(0) == QLatin1Char('0') &&
        (trimmed.at(1) == QLatin1Char('x') || trimmed.at(1) == QLatin1Char('X'))) {
        ok = ParseDigits(TrimNumberWhite(trimmed.mid(2)), 16, parsed);
    } else {
        QString digits = TrimNumberWhite(trimmed);
        // Only one plus is dropped, so "++5" still reaches ParseDigits with a sign and fails. The
        // hexadecimal branch takes no sign.
        if (digits.startsWith(QLatin1Char('+'))) digits.remove(0, 1);
        ok = ParseDigits(digits, 10, parsed);
    }
    if (ok) result = parsed;
    return ok;
}

std::optional<quint32> Program::GetTraceMaskFromEnvironment(const EnvironmentReader &environmentReader)
{
    const EnvironmentReader reader = environmentReader ? environmentReader : ReadProcessEnvironment;
    const std::optional<QString> value = reader(TraceMaskEnvironmentVariableName);
    // A blank or unreadable variable counts as no mask and the start goes on, whereas a bad value
    // on the command line is an error.
    if (!value || value->trimmed().isEmpty()) return std::nullopt;
    quint32 mask;
    if (TryParseTraceMask(*value, mask)) return mask;
    return std::nullopt;
}

ArgumentParseResult Program::ParseArguments(const QStringList &args,
                                            const EnvironmentReader &environmentReader)
{
    std::optional<quint32> mask = GetTraceMaskFromEnvironment(environmentReader);
    QStringList others;
    // Arguments are read from left to right, and help or a bad mask returns at once. Whichever
    // comes first decides, and the file argument is not checked until the loop has ended.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg.isNull()) {
            others.append(arg);
            continue;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h") || arg == QLatin1String("/?") ||
            arg == QLatin1String("help")) {
            ArgumentParseResult result;
            result.Action = ArgumentAction::ShowHelp;
            return result;
        }
        if (arg == QLatin1String("--tracemask")) {
            ArgumentParseResult error;
            error.Action = ArgumentAction::ShowError;
            if (i + 1 >= args.size()) {
                error.ErrorMessage = QStringLiteral("Error: --traceMask requires a value.");
                return error;
            }
            // The increment consumes the value, so it is not taken for a file in the next round. A
            // repeated option replaces the mask read before.
            const QString value = args.at(++i);
            quint32 parsed;
            if (!TryParseTraceMask(value, parsed)) {
                error.ErrorMessage = QStringLiteral("Error: Invalid trace mask value '") + value +
                                     QStringLiteral("'. Expected hexadecimal (0xFF) or decimal number.");
                return error;
            }
            mask = parsed;
            continue;
        }
        others.append(arg);
    }

    ArgumentParseResult result;
    result.TraceMask = mask;
    if (others.isEmpty()) return result;
    // Only the first leftover argument is used and further ones are ignored. An unknown option
    // such as "--foo" also lands here and is refused below for having no accepted extension.
    const QString file = others.first();
    // An empty or null argument is passed on as it is, without the type and existence checks.
    if (file.isEmpty()) {
        result.FileToOpen = file;
        return result;
    }
    // Lower case makes "BOOK.VESK" acceptable. The type is checked before existence, so a missing
    // "notes.txt" is reported for its type.
    const QString ext = ExtensionOf(file).toLower();
    if (ext != QLatin1String(".quorvell") && ext != QLatin1String(".vesk")) {
        ArgumentParseResult error;
        error.Action = ArgumentAction::ShowError;
        error.ErrorMessage = QStringLiteral("Error: Invalid file type '") + ext +
                             QStringLiteral("'. Expected .vesk or .quorvell file.");
        error.ShowHelpHint = true;
        return error;
    }
    // isFile also refuses a directory whose name carries a valid extension.
    if (!QFileInfo(file).isFile()) {
        ArgumentParseResult error;
        error.Action = ArgumentAction::ShowError;
        error.ErrorMessage = QStringLiteral("Error: File '") + file + QStringLiteral("' does not exist.");
        return error;
    }
    result.FileToOpen = file;
    return result;
}

QString Program::HelpText()
{
    const char *lines[] = {
        "Quorvell - Ledgerwise Application",
        "",
        "Usage:",
        "  Quorvell [file]",
        "  Quorvell --help",
        "",
        "Arguments:",
        "  file        Path to .quorvell or .vesk file to open at startup",
        "",
        "Options:",
        "  --help, -h  Show this help message",
        "",
        "Examples:",
        "  Quorvell                           # Start with empty workspace",
        "  Quorvell mybook.quorvell          # Open specific .quorvell file",
        "  Quorvell \"C:\\My Books\\budget.vesk\"  # Open .vesk file with full path",
        "",
        "Supported file types: .quorvell, .vesk",
    };
    QString text;
    for (const char *line : lines)
        text += QString::fromUtf8(line) + QLatin1Char('\n');
    return text;
}

void Program::ShowHelp()
{
    // Converted to the local 8-bit encoding, as the text goes to the console as raw bytes.
    const QByteArray bytes = HelpText().toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void Program::WriteLine(const QString &line)
{
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    // Flushed at once, so the line is out even if the process ends abnormally afterwards.
    std::fflush(stdout);
}

int Program::Main(int argc, char **argv)
{
    HeapLimits::Apply();
    // Desktop registration reports its own failures and never stops the start.
    if (!PackageSource::IsFlatpak() && !PackageSource::IsSnap())
        PlatformHooks::RegisterDesktopIntegration()();
    General::StartStartupTimer();
    QStringList args;
    // Starts at 1 because argv[0] is the program name, which is handed to RunApplication
    // separately for the toolkit.
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    // argc may be 0, in which case RunApplication falls back to a fixed name.
    char *programName = argc > 0 ? argv[0] : nullptr;
    return Dispatch(args, [programName](const ArgumentParseResult &parsed) {
        return RunApplication(parsed, programName);
    });
}

int Program::Dispatch(const QStringList &args, const std::function<int(const ArgumentParseResult &)> &start)
{
    try {
        // No reader is passed, so the mask comes from the real process environment.
        const ArgumentParseResult parsed = ParseArguments(args);
        switch (parsed.Action) {
        case ArgumentAction::ShowHelp:
            ShowHelp();
            return 0;
        case ArgumentAction::ShowError:
            WriteLine(parsed.ErrorMessage);
            if (parsed.ShowHelpHint) WriteLine(QStringLiteral("Use --help for usage information."));
            return 2;
        case ArgumentAction::StartApplication:
            return start(parsed);
        }
    } catch (const std::exception &e) {
        // Ends with a status instead of aborting; the two lines stay as users know them.
        WriteLine(QStringLiteral("Application startup error: ") + QString::fromLocal8Bit(e.what()));
        WriteLine(QStringLiteral("Stack trace: ") + QStringLiteral("(not available)"));
        return 1;
    } catch (...) {
        WriteLine(QStringLiteral("Application startup error: unknown error"));
        WriteLine(QStringLiteral("Stack trace: "));
        return 1;
    }
    // Reached only if Action holds none of the three enumerators.
    return 0;
}
