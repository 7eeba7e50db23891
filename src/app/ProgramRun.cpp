#include "app/Program.h"

#include <QApplication>
#include <QMainWindow>

int Program::RunApplication(const ArgumentParseResult &parsed, char *programName)
{
    _fileToOpen = parsed.FileToOpen;
    // The toolkit gets no arguments of ours.
    int qtArgc = 1;
    char fallbackName[] = "quorvell";
    char *qtArgv[] = {programName ? programName : fallbackName, nullptr};
    QApplication app(qtArgc, qtArgv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorvell"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
