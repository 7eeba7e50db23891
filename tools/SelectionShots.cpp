// Saves pictures of where the selection goes: the accounts page after a delete (the neighbour is
// selected) and after a collapse that hid the selected account (the group is selected), the
// journal with a filter that hid the selected row (nothing selected), and the transaction dialog
// after Return on a form that cannot be saved (an account name typed that none matches):
//   selection_shots OUTDIR [en de fr]
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>

#include "ShotSupport.h"
#include "accounts/AccountPageViewModel.h"
#include "accounts/AccountSelectorControl.h"
#include "accounts/AccountTab.h"
#include "controls/DateField.h"
#include "controls/DialogActionBar.h"
#include "controls/DraggableOverlay.h"
#include "controls/OverlayHost.h"
#include "core/Money.h"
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
#include "transactions/TransactionPanel.h"
#include "transactions/TransactionPanelViewModel.h"
#include "transactions/TransactionTab.h"

namespace {

// What MakeFile hands to main: the path and the ids that the scenes act on. An id of 0 means not
// set yet; MakeFile fills in all four.
struct File
{
    QString Path;
    // The account "Kfz-Steuer". Nothing is booked on it, so deleting it affects no transaction.
    int Deleted = 0;
    // The id of the "Markt" transaction, not of an account like the other three.
    int Hidden = 0;
    // The group "Energie und Versorgung", which holds "Strom" and "Wasser".
    int Group = 0;
    // The account "Wasser", which must lie inside Group so that collapsing the group hides it.
    int Collapsed = 0;
};

// Sends `key` (with its text) to the focused widget, as a keyboard does.
void Key(int key, const QString &text = QString())
{
    // Looked up on each call, because an earlier key may have moved the focus.
    QWidget *target = QApplication::focusWidget();
    if (!target) return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack;
    // a posted event could not.
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// Builds a small household file for December 2026 and notes the ids of the rows the scenes need
// while creating them. The names and texts matter: main types "Kleidung" and filters on
// "wocheneinkauf".
File MakeFile(const QString &folder)
{
    File file;
    file.Path = folder + QStringLiteral("/Haushalt.quorvell");
    SQLiteDatabaseInterface db(SQLiteDatabaseCreator().CreateDB(file.Path, QString()));
    db.ChangeGeneral(QStringLiteral("Alex Example"), QStringLiteral("Haushalt 2026"), 2026, false,
                     QStringLiteral("EUR"), false);
    // Covers the common case, an account that is not a group; parents 1, 2 and 3 go with assets,
    // income and expenses. Names pass through fromUtf8, so they may hold umlauts.
    const auto account = [&db](const char *name, AccountTyp type, int parent, double opening = 0) {
        return db.CreateAccount(QString::fromUtf8(name), QString(), type, parent, true, opening);
    };
    const int giro = account("Girokonto Sparkasse", AccountTyp::Asset, 1, 2400);
    account("Sparkonto", AccountTyp::Asset, 1, 5000);
    const int salary = account("Gehalt", AccountTyp::Income, 2);
    // "Kfz-Versicherung" follows directly, both in order of creation and by alphabet, so it is the
    // neighbour expected to be selected after the delete.
    file.Deleted = account("Kfz-Steuer", AccountTyp::Expense, 3);
    const int insurance = account("Kfz-Versicherung", AccountTyp::Expense, 3);
    const int food = account("Lebensmittel", AccountTyp::Expense, 3);
    const int rent = account("Miete", AccountTyp::Expense, 3);
    account("Kleidung", AccountTyp::Expense, 3);
    // Not made through the helper above, which passes true where a group needs false.
    file.Group = db.CreateAccount(QStringLiteral("Energie und Versorgung"), QString(), AccountTyp::Expense, 3,
                                  false, 0);
    account("Strom", AccountTyp::Expense, file.Group);
    file.Collapsed = account("Wasser", AccountTyp::Expense, file.Group);
    // Returns the id of the new transaction, which only the "Markt" booking below keeps.
    const auto book = [&](const char *date, int source, int target, const char *text, double amount) {
        return db.CreateTransaction(QString::fromLatin1(date), source, target, QString::fromUtf8(text),
                                    QString(), amount);
    };
    book("2026-12-01", salary, giro, "Gehalt Dezember", 3250);
    book("2026-12-02", giro, rent, "Miete Dezember", 950);
    book("2026-12-04", giro, food, "Wocheneinkauf Aldi", 45.10);
    // Its text lacks "wocheneinkauf", while the bookings of 4 and 11 December contain it, so the
    // filter has rows to show and this one to hide.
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
    // German alone is the default here, matching the German names in the file.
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
        // Dialogs opened from others look for the main window here, so it is set before the first
        // command runs.
        OverlayDialogHelper::SetHost(vm);
        ShotSupport::Wait(800);
        vm->OpenFileByPathAsync(file.Path);
        ShotSupport::Wait(1500, [vm] { return vm->IsFileOpen(); });

        // The accounts page: the selected account deleted, its next sibling selected.
        window.Tabs->setCurrentIndex(2);
        AccountPageViewModel *accounts = vm->AccountViewModel();
        // ClearAndSelect with Rows drops the old selection and takes the whole row, as a click in
        // the tree would.
        accounts->RowSelection()->setCurrentIndex(accounts->Model()->IndexOfId(file.Deleted),
                                                  QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
        // Gives the page time to take in the selection before the account is deleted; what gets
        // selected afterwards depends on it.
        ShotSupport::Wait(300);
        vm->DeleteAccountCommand()->Execute(file.Deleted);
        ShotSupport::Wait(300);
        // The delete asks first, in a message overlay. Its OK button is clicked like a user would;
        // if some other content is there, nothing is clicked.
        if (auto *question =
                qobject_cast<MessagePanel *>(window.Host(OverlayId::Message)->Overlay()->DialogContent()))
            question->ActionBar()->OkButton()->click();
        ShotSupport::Save(window, out, QStringLiteral("accounts_after_delete"), language, 600);

        // The accounts page: "Wasser" selected, then its group collapsed.
        QTreeView *tree = window.AccountPage->Accounts();
        accounts->RowSelection()->setCurrentIndex(accounts->Model()->IndexOfId(file.Collapsed),
                                                  QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
        ShotSupport::Wait(300);
        // Collapsed in the view, where a user does it. The index is looked up by id now, since the
        // delete above has changed the model's rows.
        tree->collapse(accounts->Model()->IndexOfId(file.Group));
        ShotSupport::Save(window, out, QStringLiteral("accounts_collapsed"), language, 600);

        // The journal: "Markt" selected, then a filter on "wocheneinkauf" hides it.
        window.Tabs->setCurrentIndex(1);
        TransactionPageViewModel *journal = vm->TransactionViewModel();
        // Selected by transaction id, so the row's position in the journal does not matter.
        journal->RestoreSelection(file.Hidden);
        ShotSupport::Wait(300);
        vm->FilterTransactionsCommand()->Execute();
        ShotSupport::Wait(300);
        if (TransactionFilterPanelViewModel *filter = vm->GetTransactionFilterPanelViewModel()) {
            filter->SetTextFilter(QStringLiteral("wocheneinkauf"));
            filter->ApplyCommand()->Execute();
        }
        ShotSupport::Save(window, out, QStringLiteral("journal_filtered"), language, 600);
        // Asked for again, because Save has run the event loop since the filter was applied and
        // the panel may be gone.
        if (TransactionFilterPanelViewModel *filter = vm->GetTransactionFilterPanelViewModel())
            filter->CancelCommand()->Execute();

        // A refund typed with "Kleidung" as the source (which lists no expenses), then Return from
        // the date.
        vm->AddRecordCommand()->Execute();
        ShotSupport::Wait(600);
        if (auto *dialog = qobject_cast<TransactionPanel *>(
                window.Host(OverlayId::Transaction)->Overlay()->DialogContent())) {
            // Key sends to the widget with the focus, and there is none while the window is
            // inactive. The keys would then be dropped silently, so this waits up to a second for
            // activation.
            window.activateWindow();
            ShotSupport::Wait(1000, [&] { return window.isActiveWindow(); });
            // Text and amount are filled in directly, so that the source account is the field left
            // to stop the saving.
            dialog->DataContext()->SetText(QStringLiteral("Rückgabe Jacke"));
            dialog->DataContext()->SetAmount(Money::FromUnits(60));
            dialog->SourceAccountSelector->setFocus(Qt::TabFocusReason);
            ShotSupport::Wait(100);
            // Typed letter by letter, so that the selector reacts as it does to a keyboard. The
            // key code is 0 because the text carries the letter.
            for (QChar c : QStringLiteral("Kleidung"))
                Key(0, QString(c));
            // Moving the focus on makes the selector finish its input before Return is pressed, as
            // it would for a user who tabs ahead.
            dialog->DatePicker->Editor()->setFocus(Qt::TabFocusReason);
            ShotSupport::Wait(100);
            Key(Qt::Key_Return, QStringLiteral("\r"));
            ShotSupport::Save(window, out, QStringLiteral("transaction_return_blocked"), language, 600);
            // The blocked form is still open, so it is cancelled before the file is closed.
            dialog->DataContext()->CancelCommand()->Execute();
        }
        vm->CloseFile();
        OverlayDialogHelper::SetHost(nullptr);
    }
    return 0;
}
