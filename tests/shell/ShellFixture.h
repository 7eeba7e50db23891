/*
 * Gives the shell tests a temporary home with data files, a wait for a running open, and
 * replacements for the message display and the file pickers. A fixture derives from ShellTestBase
 * and passes the two replacements by pointer to MainWindowViewModel. What the view model then
 * shows or asks for ends up in their public fields, where the test reads it. Answers for the
 * pickers have to be set before the code under test asks for them.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "core/UserSettings.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/IStorageProvider.h"
#include "shell/MainWindowViewModel.h"
#include "support/TestEnvironment.h"

// Waits until the running open, if any, has handed its result over (the worker of an open
// reads the file while the event loop runs).
inline bool WaitForOpen(const MainWindowViewModel &vm)
{
    return WaitUntil([&] { return !vm.IsOpening(); }, 60000);
}

// Records what the shell shows instead of drawing it.
class RecordingMessageHost : public MainWindowViewModel::IMessageHost
{
public:
    struct Message
    {
        QString Kind; // "error", "information", "errorWithCheckbox"
        QString Title;
        QString Text;
        QString CheckboxText;
        // Filled only for "errorWithCheckbox". This host stores the callback and never calls it,
        // so a test that wants the flow to go on has to call it with the state of the check box.
        std::function<void(bool)> OnCompleted;
    };

    void ShowErrorMessage(const QString &message, const QString &title) override
    {
        // The values follow the field order of Message, so the title goes before the text although
        // the parameters come the other way round.
        Messages.append({QStringLiteral("error"), title, message, QString(), {}});
    }
    void ShowInformationMessage(const QString &message, const QString &title) override
    {
        Messages.append({QStringLiteral("information"), title, message, QString(), {}});
    }
    // Here the title comes before the message, unlike in the two methods above.
    void ShowErrorMessageWithCheckbox(const QString &title, const QString &message,
                                      const QString &checkboxText,
                                      std::function<void(bool)> onCompleted) override
    {
        Messages.append(
            {QStringLiteral("errorWithCheckbox"), title, message, checkboxText, std::move(onCompleted)});
    }

    QList<Message> Messages;
};

// Answers the pickers with prepared paths.
class FakeStorageProvider : public IStorageProvider
{
public:
    void OpenFilePicker(const QString &, const QList<FileTypeFilter> &filters, QObject *,
                        std::function<void(const QStringList &)> done) override
    {
        // The callback runs before this method returns, so nothing has to be awaited. If Files was
        // left empty, the callback receives an empty list.
        LastFilters = filters;
        done(Files);
    }
    void OpenFolderPicker(const QString &, QObject *, std::function<void(const QStringList &)> done) override
    {
        done(Folders);
    }

    void SaveFilePicker(const QString &, const QString &suggestedName, const QString &,
                        const QList<FileTypeFilter> &, const QString &startFolder, QObject *,
                        std::function<void(const QStringList &)> done) override
    {
        // Noted before the callback runs, so code called from it already finds the new values and
        // the raised count.
        SuggestedName = suggestedName;
        StartFolder = startFolder;
        ++SavePickerCalls;
        done(SaveFiles);
    }

    QStringList Files;
    QStringList Folders;
    QStringList SaveFiles;
    QString SuggestedName;
    QString StartFolder;
    int SavePickerCalls = 0;
    QList<FileTypeFilter> LastFilters;
};

// A home of its own per test, with fresh user settings and data files made by code.
class ShellTestBase
{
public:
    // The body runs after _home has been created, and the destructor body runs before _home is
    // removed. Both resets of the settings therefore happen while the temporary home exists.
    ShellTestBase() { UserSettings::Initialize(); }
    ~ShellTestBase() { UserSettings::Initialize(); }

    QString MakeDataFile(const QString &name, const QString &password = QString(),
                         bool writeProtected = false)
    {
        const QString path = _home.filePath(name);
        std::shared_ptr<SQLiteDatabaseConnector> connector = SQLiteDatabaseCreator().CreateDB(path, password);
        if (writeProtected) {
            // Lives in its own block, so it is gone before the connector is closed.
            SQLiteDatabaseInterface db(connector);
            db.ChangeWriteProtection(true);
        }
        // Closed here so that the caller can open the file afresh from its path.
        connector->Close();
        return path;
    }
    QString HomePath(const QString &name) const { return _home.filePath(name); }

private:
    ScopedTempHome _home;
};
