#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What Program::Main does after reading the command line.
enum class ArgumentAction : qint32 { StartApplication = 0, ShowHelp = 1, ShowError = 2 };

struct ArgumentParseResult
{
    ArgumentAction Action = ArgumentAction::StartApplication;
    QString FileToOpen; // null: no file
    QString ErrorMessage;
    bool ShowHelpHint = false;
    std::optional<quint32> TraceMask;
};

// Process entry: command line, trace mask from the environment, and start of the UI.
class Program
{
public:
    // Maps a variable name to its value; std::nullopt when unset.
    using EnvironmentReader = std::function<std::optional<QString>(const QString &)>;

    static inline const QString TraceMaskEnvironmentVariableName = QStringLiteral("MELDORIN_TRACE_MASK");

    // Exit status of the process: 0 after a normal run or the usage text, 2 after a
    // command-line error, 1 after a failed start.
    static int Main(int argc, char **argv);
    // Main after the desktop registration and the start-up timer: parses `args`, then prints the
    // usage text or the error, or runs `start`. A failure of the parse or of `start` is printed
    // as the two start-up error lines and ends with status 1.
    static int Dispatch(const QStringList &args,
                        const std::function<int(const ArgumentParseResult &)> &start);

    static ArgumentParseResult ParseArguments(const QStringList &args,
                                              const EnvironmentReader &environmentReader = {});
    static std::optional<quint32>
    GetTraceMaskFromEnvironment(const EnvironmentReader &environmentReader = {});
    static bool TryParseTraceMask(const QString &value, quint32 &result);
    static QString HelpText();
    static void ShowHelp();
    static QString GetFileToOpen() { return _fileToOpen; }

    // Writes one line to standard output (all of this program's console output goes there).
    static void WriteLine(const QString &line);

private:
    static int RunApplication(const ArgumentParseResult &parsed, char *programName);
    static inline QString _fileToOpen;
};
