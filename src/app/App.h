#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"

// The application object: applies the stored language, creates the main window with the file
// from the command line and switches the language at run time. Its data context is the main
// window's view model, where the helpers of the lower layers find the shell.
class App : public QObject
{
    Q_OBJECT

public:
    App();
    ~App() override;

    static App *Current() { return _current; }

    void Initialize();
    void OnFrameworkInitializationCompleted();

    MainWindow *GetMainWindow() const { return _mainWindow; }
    MainWindowViewModel *DataContext() const { return _dataContext; }

    static void SetLanguage(const QString &language);

private:
    static inline App *_current = nullptr;
    QString _fileToOpen;
    QPointer<MainWindow> _mainWindow;
    QPointer<MainWindowViewModel> _dataContext;
};
