/*
 * Ties the window layer to the lower layers while the application runs. The constructor publishes
 * the object, Initialize prepares the icon, message box and language, and
 * OnFrameworkInitializationCompleted builds the window and registers what the lower layers call
 * back into; the destructor withdraws these registrations. Initialize has to run first, because
 * the window is built with the file name read there and after the language is applied.
 */
#include "app/App.h"

#include <QLocale>

#include "app/Program.h"
#include "controls/AppIcon.h"
#include "controls/MessageBoxFallback.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/OverlayDialogHelper.h"
#include "core/UserSettings.h"
#include "dialogs/AppLanguage.h"
#include "mvvm/Command.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"
#include "shell/MessagePanelHost.h"

App::App()
{
    _current = this;
}

App::~App()
{
    // The registrations go before the window is deleted, since the error display and the overlay
    // host are reached through its view model and could otherwise be called after it is gone.
    Command::SetErrorHandler({});
    LocalizedException::SetErrorDisplay(nullptr);
    MessageBoxFallback::Unregister();
    OverlayDialogHelper::SetHost(nullptr);
    General::SetDbInterfaceProvider({});
    delete _mainWindow;
    // Clears the pointer only if it still names this object, so an App created later stays
    // current.
    if (_current == this) _current = nullptr;
}

void App::Initialize()
{
    General::LogStartupCheckpoint(QStringLiteral("App.Initialize() started"));
    General::LogStartupCheckpoint(QStringLiteral("App layout loaded"));
    _fileToOpen = Program::GetFileToOpen();
    AppIcon::RegisterWithCore();
    MessageBoxFallback::Register();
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
    // The lower layers reach the shell's messages through these two registrations.
    LocalizedException::SetErrorDisplay(_dataContext->GetMessagePanelHost());
    OverlayDialogHelper::SetHost(_dataContext);
    // A command that fails must tell the user, not only the log.
    Command::SetErrorHandler([](std::exception_ptr error) {
        LocalizedException::ShowError(error, nullptr, QStringLiteral("ErrorDialogTitle"));
    });
    General::SetDbInterfaceProvider([] {
        // Looks the App up at each call instead of capturing the view model, so the provider gives
        // null once either of them is gone.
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
