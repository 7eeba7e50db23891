// Saves pictures of the start page at the smallest window, the journal with its row menu, the
// template page, the filter and the transaction dialog (new, with a template applied, edit,
// read-only) in the given languages:
//   transaction_shots OUTDIR [en de fr]
// The row menu is a window of its own: its picture is of the whole screen, so run the tool on a
// real X server (xvfb-run) for it.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>

#include "ShotSupport.h"
#include "core/UserSettings.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"
#include "transactions/TransactionFilterPanelViewModel.h"
#include "transactions/TransactionPanelViewModel.h"
#include "transactions/TransactionTab.h"

namespace {

struct File
{
    QString Path;
    int Edited = 0;
};

File MakeFile(const QString &folder, bool writeProtected)
{
    File file;
    file.Path = folder +
                (writeProtected ? QStringLiteral("/Locked.quorvell") : QStringLiteral("/Household.quorvell"));
    SQLiteDatabaseInterface db(SQLiteDatabaseCreator().CreateDB(file.Path, QString()));
    db.ChangeGeneral(QStringLiteral("Alex Example"), QStringLiteral("Household 2024"), 2024, false,
                     QStringLiteral("EUR"), false);
    const int bank = db.CreateAccount(QStringLiteral("Bank"), QString(), AccountTyp::Asset, 1, true, 1200);
    const int cash = db.CreateAccount(QStringLiteral("Cash"), QString(), AccountTyp::Asset, 1, true, 50);
    const int salary = db.CreateAccount(QStringLiteral("Salary"), QString(), AccountTyp::Income, 2, true, 0);
    const int home = db.CreateAccount(QStringLiteral("Home"), QString(), AccountTyp::Expense, 3, false, 0);
    const int rent = db.CreateAccount(QStringLiteral("Rent"), QString(), AccountTyp::Expense, home, true, 0);
    const int food =
        db.CreateAccount(QStringLiteral("Groceries"), QString(), AccountTyp::Expense, 3, true, 0);
    db.CreateTransaction(QStringLiteral("2024-03-01"), salary, bank, QStringLiteral("Salary March"),
                         QString(), 3250);
    db.CreateTransaction(QStringLiteral("2024-03-02"), bank, rent, QStringLiteral("Rent March"),
                         QStringLiteral("R-03"), 950);
    file.Edited = db.CreateTransaction(QStringLiteral("2024-03-05"), bank, food,
                                       QStringLiteral("Weekly shop at the market"),
                                       QStringLiteral("B-2024-117"), 1234.56);
    db.CreateTransaction(QStringLiteral("2024-03-06"), bank, cash, QStringLiteral("Cash machine"), QString(),
                         100);
    db.CreateTemplate(QStringLiteral("Rent"), bank, rent, QStringLiteral("Rent $$_MMMM/JJJJ_$$"), 950, false);
    db.CreateTemplate(QStringLiteral("Groceries"), bank, food, QStringLiteral("Groceries"), 0, false);
    if (writeProtected) db.ChangeWriteProtection(true);
    db.Connector()->Close();
    return file;
}

} // namespace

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
        UserSettings::SetDisclaimerAcceptedVersion(1);
        UserSettings::SetIsVoucherSectionExpanded(true);
        const File file = MakeFile(home.path(), false);
        const File locked = MakeFile(home.path(), true);

        // The start page at the smallest window, with a recent path longer than the page is wide.
        const QString deep = home.path() + QStringLiteral("/Documents/Household/Archive/Statements and "
                                                          "receipts of the whole family/2024");
        QDir().mkpath(deep);
        QFile::copy(file.Path, deep + QStringLiteral("/Household book of the family.quorvell"));
        UserSettings::AddRecentFile(deep + QStringLiteral("/Household book of the family.quorvell"));
        UserSettings::AddRecentFile(file.Path);

        MainWindow window;
        window.resize(700, 700);
        window.show();
        ShotSupport::Wait(800);
        auto shot = [&](const char *name) {
            ShotSupport::Save(window, out, QString::fromLatin1(name), language, 400);
        };
        shot("start_700");
        window.resize(1100, 800);
        MainWindowViewModel *vm = window.DataContext();
        vm->OpenFileByPathAsync(file.Path);
        ShotSupport::Wait(1500, [vm] { return vm->IsFileOpen(); });
        shot("journal");
        window.Tabs->setCurrentWidget(window.TemplatesTabItem);
        shot("templates");
        window.Tabs->setCurrentWidget(window.TransactionsTabItem);

        QTableView *grid = window.TransactionPage->Grid();
        const QPoint row = grid->visualRect(grid->model()->index(1, 4)).center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, row, grid->viewport()->mapToGlobal(row));
        QApplication::sendEvent(grid->viewport(), &menuEvent);
        ShotSupport::Wait(400);
        QGuiApplication::primaryScreen()
            ->grabWindow(0, window.x(), window.y(), window.frameGeometry().width(),
                         window.frameGeometry().height())
            .save(out + QStringLiteral("/journal_row_menu_") + language + QStringLiteral(".png"));
        if (QMenu *menu = window.TransactionPage->RowMenu()) menu->close();

        vm->AddRecordCommand()->Execute();
        shot("transaction_new");
        TransactionPanelViewModel *dialog = vm->TransactionPanelViewModel();
        for (const TemplateEntry &entry : dialog->Templates())
            if (entry->TemplateName == QLatin1String("Rent")) dialog->SetSelectedTemplate(entry);
        shot("transaction_template");
        dialog->CancelCommand()->Execute();

        vm->FilterTransactionsCommand()->Execute();
        shot("filter");
        if (auto *filter = vm->GetTransactionFilterPanelViewModel()) filter->CancelCommand()->Execute();

        vm->EditTransactionCommand()->Execute(file.Edited);
        shot("transaction_edit");
        vm->TransactionPanelViewModel()->CancelCommand()->Execute();
        vm->CloseFile();

        vm->OpenFileByPathAsync(locked.Path);
        ShotSupport::Wait(1500, [vm] { return vm->IsFileOpen(); });
        vm->EditTransactionCommand()->Execute(locked.Edited);
        shot("transaction_view");
        vm->TransactionPanelViewModel()->CancelCommand()->Execute();
        vm->CloseFile();
    }
    return 0;
}
