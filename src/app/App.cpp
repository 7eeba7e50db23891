#include "app/App.h"

#include <QLocale>

#include "app/Program.h"
#include "controls/DraggableOverlay.h"
#include "core/General.h"
#include "core/IErrorDisplay.h"
#include "core/LocalizedException.h"
#include "core/UserSettings.h"
#include "dialogs/AppLanguage.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"

namespace {

// Errors of the lower layers go to the main window's message overlay.
class ShellErrorDisplay : public IErrorDisplay
{
public:
    bool ShowErrorDialog(const QString &title, const QString &message) override
    {
        App *app = App::Current();
        MainWindowViewModel *vm = app ? app->DataContext() : nullptr;
        if (!vm) return false;
        vm->ShowErrorMessage(message, title);
        return true;
    }
};

ShellErrorDisplay errorDisplay;

} // namespace

App::App()
{
    _current = this;
}

App::~App()
{
    if (LocalizedException::ErrorDisplay() == &errorDisplay) LocalizedException::SetErrorDisplay(nullptr);
    General::SetDbInterfaceProvider({});
    delete _mainWindow;
    if (_current == this) _current = nullptr;
}

void App::Initialize()
{
    General::LogStartupCheckpoint(QStringLiteral("App.Initialize() started"));
    General::LogStartupCheckpoint(QStringLiteral("App layout loaded"));
    _fileToOpen = Program::GetFileToOpen();
    try {
        const QString language = UserSettings::Language();
        const QLocale culture = AppLanguage::CultureForCode(language, QLocale::system());
        AppLanguage::ApplyCulture(culture);
        General::LogStartupCheckpoint(QStringLiteral("Resources loaded"));
    } catch (...) {
        // Start-up goes on with whatever language was reached.
    }
}

void App::OnFrameworkInitializationCompleted()
{
    General::LogStartupCheckpoint(QStringLiteral("OnFrameworkInitializationCompleted() started"));
    General::LogStartupCheckpoint(QStringLiteral("Creating MainWindow"));
    _mainWindow = new MainWindow(_fileToOpen);
    General::LogStartupCheckpoint(QStringLiteral("MainWindow created"));
    _dataContext = _mainWindow->DataContext();
    LocalizedException::SetErrorDisplay(&errorDisplay);
    General::SetDbInterfaceProvider([] {
        App *app = App::Current();
        return app && app->DataContext() ? app->DataContext()->DbInterface() : nullptr;
    });
    General::LogStartupCheckpoint(QStringLiteral("GlobalFocusTracker initialized"));
    General::StopStartupTimer();
}

void App::SetLanguage(const QString &language)
{
    AppLanguage::SetLanguage(language);
}
