// Saves pictures of the messages whose wording depends on values the program fills in: the CSV
// import's status line for rows outside the file's year and for a file it may not read, and
// the account dialog's refusal of a negative opening balance:  text_shots OUTDIR [en de fr]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolTip>

#include <unistd.h>

#include "ShotSupport.h"
#include "accounts/AccountPanelViewModel.h"
#include "controls/DialogActionBar.h"
#include "core/UserSettings.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "dialogs/DisclaimerPanelViewModel.h"
#include "import/CsvImportPanelViewModel.h"
#include "shell/CsvImportHosting.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"

namespace {

// Builds the file that the statement is imported into. Its year, 2024, is what makes the 2023 rows
// of WriteStatement fall outside; main finds the account by its name "Checking".
QString MakeFile(const QString &folder)
{
    const QString path = folder + QStringLiteral("/Household.quorvell");
    SQLiteDatabaseInterface db(SQLiteDatabaseCreator().CreateDB(path, QString()));
    db.ChangeGeneral(QStringLiteral("Alex Example"), QStringLiteral("Household 2024"), 2024, true,
                     QStringLiteral("EUR"), false);
    const int bank = db.CreateAccount(QStringLiteral("Bank"), QString(), AccountTyp::Asset, 1, false, 0);
    db.CreateAccount(QStringLiteral("Checking"), QString(), AccountTyp::Asset, bank, true, 0);
    db.Connector()->Close();
    return path;
}

// Writes a statement of four rows, two dated 2023 and two dated 2024, so that the status line has
// rows outside the year to report. Fields are split by semicolons and the comma is the decimal
// mark: "2.100,00" stands for 2100. The path is returned even when the file cannot be opened for
// writing.
QString WriteStatement(const QString &folder)
{
    const QString path = folder + QStringLiteral("/statement.csv");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return path;
    file.write("Date;Text;Amount\n"
               "2023-12-28;Bakery;-4,50\n"
               "2023-12-30;Pharmacy;-12,90\n"
               "2024-01-02;Salary;2.100,00\n"
               "2024-01-05;Rent;-850,00\n");
    // The file is closed as the function returns, which writes out the buffered text before the
    // import reads it.
    return path;
}

// A file the program may not read: permission bits do not stop root, a write-only kernel
// setting does.
QString UnreadableFile(const QString &folder)
{
    // Only the path is handed out; nothing is written to it here.
    if (geteuid() == 0) return QStringLiteral("/proc/sys/vm/drop_caches");
    const QString path = folder + QStringLiteral("/locked.csv");
    QFile file(path);
    // The content is written before the permissions are changed.
    if (file.open(QIODevice::WriteOnly)) file.write("Date;Text;Amount\n");
    file.close();
    // Leaves the owner's write bit alone, so no one but root can read the file. The temporary
    // folder can still be removed, as that depends on the folder's own permissions.
    file.setPermissions(QFileDevice::WriteOwner);
    return path;
}

// A tool tip is a window of its own, so it is painted onto the picture of the main window,
// under the icon it belongs to.
void SaveWithValidationTip(QWidget &window, const QString &out, const QString &name, const QString &language)
{
    // Does the work of ShotSupport::Save itself, since the tip has to be painted between grabbing
    // the picture and saving it.
    ShotSupport::Wait(500);
    QPixmap picture = window.grab();
    // The window may hold several action bars; those whose info icon is not visible have no
    // message to show and are skipped.
    for (DialogActionBar *bar : window.findChildren<DialogActionBar *>()) {
        QWidget *info = bar->InfoIconBorder();
        if (!info->isVisible()) continue;
        // A tool tip is placed in screen coordinates, so the middle of the icon's lower edge is
        // converted to them.
        QToolTip::showText(info->mapToGlobal(QPoint(info->width() / 2, info->height())), info->toolTip(),
                           info);
        ShotSupport::Wait(500);
        // Qt's tip widget is a private class without a public header, so it is found by its class
        // name among the top-level windows.
        for (QWidget *tip : QApplication::topLevelWidgets())
            if (tip->isVisible() && tip->inherits("QTipLabel")) {
                QPainter painter(&picture);
                // Placed in the window's own coordinates, 4 pixels below the icon, wherever the
                // screen really put the tip.
                painter.drawPixmap(info->mapTo(&window, QPoint(0, info->height() + 4)), tip->grab());
            }
        // Takes the tip down, so that it is not left for the next bar's turn.
        QToolTip::hideText();
    }
    picture.save(out + QLatin1Char('/') + name + QLatin1Char('_') + language + QStringLiteral(".png"));
}

} // namespace

// For each language, runs two imports in one open dialog and then the account dialog, taking a
// picture of each message. Returns 2 when the folder is not given and 1 when a dialog did not
// open.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const QStringList languages = ShotSupport::Languages(
        argc, argv, 2, {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr")});

    for (const QString &language : languages) {
        QTemporaryDir home;
        ShotSupport::UseHome(home.path(), language);
        UserSettings::SetDisclaimerAcceptedVersion(DisclaimerPanelViewModel::CurrentDisclaimerVersion);
        UserSettings::SetSkipPreDuplicateLines(true);
        const QString file = MakeFile(home.path());

        MainWindow window;
        window.resize(1100, 800);
        window.show();
        ShotSupport::Wait(800);
        auto shot = [&](const char *name) {
            ShotSupport::Save(window, out, QString::fromLatin1(name), language, 500);
        };
        MainWindowViewModel *vm = window.DataContext();
        vm->OpenFileByPathAsync(file, QString(), QString(), QString(), false);
        ShotSupport::Wait(3000, [vm] { return vm->IsFileOpen(); });

        vm->ImportCsvCommand()->Execute();
        CsvImportPanelViewModel *import = vm->CsvImport()->GetCsvImportPanelViewModel();
        if (!import) return 1;
        // The import needs an account besides the file; it is chosen by name because MakeFile
        // returns no ids.
        for (const ImportAccountItem &item : import->BankAccounts())
            if (item.DisplayName == QStringLiteral("Checking")) import->SelectBankAccountById(item.AccountId);
        import->SetFilePath(WriteStatement(home.path()));
        // The status line belongs to the file only once the refresh is over, so the picture waits
        // for that, for two seconds at most.
        ShotSupport::Wait(2000, [import] { return !import->IsRefreshing(); });
        shot("status_outside_year");
        import->SetFilePath(UnreadableFile(home.path()));
        // The second path replaces the first in the same dialog, so without this wait the picture
        // could still show the earlier status.
        ShotSupport::Wait(2000, [import] { return !import->IsRefreshing(); });
        shot("status_unreadable");
        import->CancelCommand()->Execute();
        ShotSupport::Wait(200);

        // Opens the dialog with 1, the id under which MakeFile puts its asset group.
        vm->OpenNewAccountDialog(1);
        AccountPanelViewModel *account = vm->GetAccountPanelViewModel();
        if (!account) return 1;
        // Name and type are valid, so that the opening balance is the only thing left to refuse.
        account->SetAccountName(QStringLiteral("Savings"));
        account->SetSelectedAccountType(AccountTyp::Asset);
        // Given as text, as a user types it. Nothing is submitted: the check shows its message
        // through the info icon while the form is still open.
        account->SetStartAmount(QStringLiteral("-5"));
        SaveWithValidationTip(window, out, QStringLiteral("account_negative_balance"), language);
        // Cancelled, so the account is never created and the next language starts from the same
        // steps.
        account->CancelCommand()->Execute();
        ShotSupport::Wait(200);
        vm->CloseFile();
    }
    return 0;
}
