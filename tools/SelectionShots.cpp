// Saves pictures of where the selection goes: the accounts page after a delete (the neighbour is
// selected) and the journal with a filter that hid the selected row (nothing selected):
//   selection_shots OUTDIR [en de fr]
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>

#include "ShotSupport.h"
#include "accounts/AccountPageViewModel.h"
#include "accounts/AccountTab.h"
#include "controls/DialogActionBar.h"
#include "controls/DraggableOverlay.h"
#include "controls/OverlayHost.h"
#include "core/OverlayDialogHelper.h"
#include "core/UserSettings.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"
#include "shell/MessagePanel.h"
#include "transactions/JournalModel.h"
#include "transactions/TransactionFilterPanelViewModel.h"
#include "transactions/TransactionPageViewModel.h"
#include "transactions/TransactionTab.h"

namespace {

struct File
{
    QString Path;
    int Deleted = 0;
    int Hidden = 0;
};

File MakeFile(const QString &folder)
{
    File file;
    file.Path = folder + QStringLiteral("/Haushalt.quorvell");
    SQLiteDatabaseInterface db(SQLiteDatabaseCreator().CreateDB(file.Path, QString()));
    db.ChangeGeneral(QStringLiteral("Alex Example"), QStringLiteral("Haushalt 2026"), 2026, false,
                     QStringLiteral("EUR"), false);
    const auto account = [&db](const char *name, AccountTyp type, int parent, double opening = 0) {
        return db.CreateAccount(QString::fromUtf8(name), QString(), type, parent, true, opening);
    };
    const int giro = account("Girokonto Sparkasse", AccountTyp::Asset, 1, 2400);
    account("Sparkonto", AccountTyp::Asset, 1, 5000);
    const int salary = account("Gehalt", AccountTyp::Income, 2);
    file.Deleted = account("Kfz-Steuer", AccountTyp::Expense, 3);
    const int insurance = account("Kfz-Versicherung", AccountTyp::Expense, 3);
    const int food = account("Lebensmittel", AccountTyp::Expense, 3);
    const int rent = account("Miete", AccountTyp::Expense, 3);
    const auto book = [&](const char *date, int source, int target, const char *text, double amount) {
        return db.CreateTransaction(QString::fromLatin1(date), source, target, QString::fromUtf8(text),
                                    QString(), amount);
    };
    book("2026-12-01", salary, giro, "Gehalt Dezember", 3250);
    book("2026-12-02", giro, rent, "Miete Dezember", 950);
    book("2026-12-04", giro, food, "Wocheneinkauf Aldi", 45.10);
    file.Hidden = book("2026-12-07", giro, food, "Markt", 12.30);
    book("2026-12-09", giro, insurance, "Kfz-Versicherung", 38.20);
    book("2026-12-11", giro, food, "Wocheneinkauf Rewe", 38.75);
    book("2026-12-12", giro, food, "Bäcker", 4.20);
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
    const QStringList languages = ShotSupport::Languages(argc, argv, 2, {QStringLiteral("de")});

    for (const QString &language : languages) {
        QTemporaryDir home;
        ShotSupport::UseHome(home.path(), language);
        UserSettings::SetDisclaimerAcceptedVersion(1);
        const File file = MakeFile(home.path());

        MainWindow window;
        window.resize(1100, 700);
        window.show();
        MainWindowViewModel *vm = window.DataContext();
        OverlayDialogHelper::SetHost(vm);
        ShotSupport::Wait(800);
        vm->OpenFileByPathAsync(file.Path);
        ShotSupport::Wait(1500, [vm] { return vm->IsFileOpen(); });

        // The accounts page: the selected account deleted, its next sibling selected.
        window.Tabs->setCurrentIndex(2);
        AccountPageViewModel *accounts = vm->AccountViewModel();
        accounts->RowSelection()->setCurrentIndex(accounts->Model()->IndexOfId(file.Deleted),
                                                  QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
        ShotSupport::Wait(300);
        vm->DeleteAccountCommand()->Execute(file.Deleted);
        ShotSupport::Wait(300);
        if (auto *question =
                qobject_cast<MessagePanel *>(window.Host(OverlayId::Message)->Overlay()->DialogContent()))
            question->ActionBar()->OkButton()->click();
        ShotSupport::Save(window, out, QStringLiteral("accounts_after_delete"), language, 600);

        // The journal: "Markt" selected, then a filter on "wocheneinkauf" hides it.
        window.Tabs->setCurrentIndex(1);
        TransactionPageViewModel *journal = vm->TransactionViewModel();
        journal->RestoreSelection(file.Hidden);
        ShotSupport::Wait(300);
        vm->FilterTransactionsCommand()->Execute();
        ShotSupport::Wait(300);
        if (TransactionFilterPanelViewModel *filter = vm->GetTransactionFilterPanelViewModel()) {
            filter->SetTextFilter(QStringLiteral("wocheneinkauf"));
            filter->ApplyCommand()->Execute();
        }
        ShotSupport::Save(window, out, QStringLiteral("journal_filtered"), language, 600);
        vm->CloseFile();
        OverlayDialogHelper::SetHost(nullptr);
    }
    return 0;
}
