/*
 * Builds and runs the UI for a parsed command line, and returns the event loop's exit status. The
 * file name has to be stored before App::Initialize, which reads it back through
 * Program::GetFileToOpen.
 */
#include "app/App.h"
#include "app/GuardedApplication.h"
#include "app/Program.h"
#include "core/General.h"
#include "shell/MainWindow.h"
#include "shell/PlatformHooks.h"

int Program::RunApplication(const ArgumentParseResult &parsed, char *programName)
{
    if (parsed.TraceMask) General::SetTraceMask(*parsed.TraceMask);
    General::LogStartupCheckpoint(QStringLiteral("Starting Avalonia"));
    _fileToOpen = parsed.FileToOpen;
    // The toolkit gets no arguments of ours.
    int qtArgc = 1;
    char fallbackName[] = "quorvell";
    char *qtArgv[] = {programName ? programName : fallbackName, nullptr};
    // Declared before `app` so that it is destroyed after it, as widgets need a living
    // QApplication. It keeps a reference to qtArgc, which must therefore outlive it.
    GuardedApplication application(qtArgc, qtArgv);
    application.setApplicationName(QStringLiteral("Quorvell"));
    application.setQuitOnLastWindowClosed(true);
    App app;
    app.Initialize();
    app.OnFrameworkInitializationCompleted();
    app.GetMainWindow()->show();
    return application.exec();
}
