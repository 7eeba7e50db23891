// Saves a picture of the accounts page and of each settings and year-end dialog in the given
// languages, so that they can be looked at without clicking through the program:
//   dialog_shots OUTDIR [en de fr]
#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>

#include "ShotSupport.h"
#include "core/UserSettings.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "dialogs/AboutPanelViewModel.h"
#include "dialogs/CarryForwardOptionsPanelViewModel.h"
#include "dialogs/DatabaseSettingsPanelViewModel.h"
#include "dialogs/DisclaimerPanelViewModel.h"
#include "dialogs/SettingsPanelViewModel.h"
#include "dialogs/UnusedAccountsPanelViewModel.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"
#include "shell/PanelHosting.h"
#include "shell/YearEndCloseFlow.h"

namespace {

// Builds the data file that main opens in each round and returns its path. The file has the year
// 2024, five plain accounts, one group and a single booking. Its password "secret" must stay the
// same as the one main passes to OpenFileByPathAsync.
QString MakeFile(const QString &folder)
{
    const QString path = folder + QStringLiteral("/Household.quorvell");
    SQLiteDatabaseInterface db(SQLiteDatabaseCreator().CreateDB(path, QStringLiteral("secret")));
    db.ChangeGeneral(QStringLiteral("Alex Example"), QStringLiteral("Household 2024"), 2024, false,
                     QStringLiteral("EUR"), false);
    // CreateAccount returns the new account's id. The ids of "Bank" and "Food" are kept because
    // the booking below names them as source and target.
    const int bank = db.CreateAccount(QStringLiteral("Bank"), QString(), AccountTyp::Asset, 1, true, 1200);
    const int food = db.CreateAccount(QStringLiteral("Food"), QString(), AccountTyp::Expense, 3, true, 0);
    db.CreateAccount(QStringLiteral("Savings"), QString(), AccountTyp::Asset, 1, true, 0);
    db.CreateAccount(QStringLiteral("Gifts"), QString(), AccountTyp::Income, 2, true, 0);
    // "Hobby" must be created before "Books", which takes its id as the parent.
    const int hobby = db.CreateAccount(QStringLiteral("Hobby"), QString(), AccountTyp::Expense, 3, false, 0);
    db.CreateAccount(QStringLiteral("Books"), QString(), AccountTyp::Expense, hobby, true, 0);
    db.CreateTransaction(QStringLiteral("2024-03-01"), bank, food, QStringLiteral("Groceries"), QString(),
                         84.2);
    // Closed before the path is returned, so that the window opens a file this function no longer
    // holds a connection to.
    db.Connector()->Close();
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    // Created before the argument check because QApplication takes the options Qt knows out of
    // argc and argv, leaving the tool's own arguments to count.
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const QStringList languages = ShotSupport::Languages(
        argc, argv, 2, {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr")});

    for (const QString &language : languages) {
        QTemporaryDir home;
        // Has to come before the window is created, so that the window starts with this language
        // and an empty home.
        ShotSupport::UseHome(home.path(), language);
        UserSettings::SetSkipPreDuplicateLines(true);
        const QString file = MakeFile(home.path());

        MainWindow window;
        window.resize(1100, 800);
        window.show();
        ShotSupport::Wait(800);
        auto shot = [&](const char *name) {
            ShotSupport::Save(window, out, QString::fromLatin1(name), language, 400);
        };
        MainWindowViewModel *vm = window.DataContext();
        // No accepted disclaimer version is stored beforehand, unlike in the other tools, so the
        // terms are up at this point. They are accepted before the file is opened.
        shot("terms");
        vm->Panels()->GetDisclaimerPanelViewModel()->AcceptCommand()->Execute();

        vm->OpenFileByPathAsync(file, QStringLiteral("secret"), QString(), QString(), false);
        // Returns as soon as the file is open, and after 1.5 seconds in any case.
        ShotSupport::Wait(1500, [vm] { return vm->IsFileOpen(); });

        window.Tabs->setCurrentIndex(2);
        shot("accounts_page");
        window.Tabs->setCurrentIndex(1);

        vm->ShowFileSettingsCommand()->Execute();
        // Entered for the picture only; the dialog is cancelled right after it.
        vm->Panels()->GetDatabaseSettingsPanelViewModel()->SetNewPassword(QStringLiteral("x"));
        shot("file_settings");
        vm->Panels()->GetDatabaseSettingsPanelViewModel()->CancelCommand()->Execute();

        vm->ShowSettingsCommand()->Execute();
        shot("settings");
        vm->Panels()->GetSettingsPanelViewModel()->CancelCommand()->Execute();

        vm->ShowAboutCommand()->Execute();
        shot("about");
        vm->Panels()->GetAboutPanelViewModel()->OkCommand()->Execute();

        vm->CloseAndCarryForwardCommand()->Execute();
        shot("carry_forward_options");
        vm->YearEndClose()->GetCarryForwardOptionsPanelViewModel()->ContinueCommand()->Execute();
        // The next panel appears some time after Continue, so this waits up to five seconds for
        // it.
        ShotSupport::Wait(5000,
                          [vm] { return vm->YearEndClose()->GetUnusedAccountsPanelViewModel() != nullptr; });
        shot("unused_accounts");
        // Asked for again because the wait can also end without the panel.
        if (auto *unused = vm->YearEndClose()->GetUnusedAccountsPanelViewModel())
            unused->CancelCommand()->Execute();
        ShotSupport::Wait(200);
        vm->CloseFile();
    }
    return 0;
}
