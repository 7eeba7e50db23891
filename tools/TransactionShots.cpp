// Saves pictures of the start page at the smallest window, the journal with its row menu and with
// a row selected, the template page (also with a row selected), the filter (empty, with amounts, the reset
// button's tool tip) and the transaction dialog (new, with a template applied, edit, read-only, in a file of
// next year with its proposed date and with a date outside its year) in the given languages:
//   transaction_shots OUTDIR [en de fr]
// The row menu is a window of its own: its picture is of the whole screen, so run the tool on a
// real X server (xvfb-run) for it.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>

#include "ShotSupport.h"
#include "controls/CurrencyTextBox.h"
#include "controls/DateField.h"
#include "controls/DialogActionBar.h"
#include "controls/DraggableOverlay.h"
#include "controls/OverlayHost.h"
#include "core/UserSettings.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"
#include "templates/TemplatePageViewModel.h"
#include "transactions/TransactionFilterPanelViewModel.h"
#include "transactions/TransactionPanel.h"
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
    db.CreateTemplate(QStringLiteral("Salary"), salary, bank, QStringLiteral("Salary $$_MMMM_$$"), 3250,
                      false);
    if (writeProtected) db.ChangeWriteProtection(true);
    db.Connector()->Close();
    return file;
}

// A file of the year after today's, as a year-end close makes it: bound to its year.
QString MakeNextYearFile(const QString &folder)
{
    const QString path = folder + QStringLiteral("/NextYear.quorvell");
    SQLiteDatabaseInterface db(SQLiteDatabaseCreator().CreateDB(path, QString()));
    db.ChangeGeneral(QStringLiteral("Alex Example"), QString(), QDate::currentDate().year() + 1, true,
                     QStringLiteral("EUR"), false);
    db.CreateAccount(QStringLiteral("Bank"), QString(), AccountTyp::Asset, 1, true, 1200);
    db.CreateAccount(QStringLiteral("Groceries"), QString(), AccountTyp::Expense, 3, true, 0);
    db.Connector()->Close();
    return path;
}

// Types `text` into the focused `box` key by key, as a keyboard does.
void Type(QWidget *box, const QString &text)
{
    // Focus moves (and the boxes react to it) only in the active window.
    box->window()->activateWindow();
    ShotSupport::Wait(1000, [box] { return box->window()->isActiveWindow(); });
    box->setFocus(Qt::TabFocusReason);
    ShotSupport::Wait(100);
    if (auto *line = qobject_cast<QLineEdit *>(box)) line->selectAll();
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

// The whole screen with the tool tip of `widget` shown (a tool tip is a window of its own).
void ShotWithToolTip(QWidget &window, QWidget *widget, const QString &file)
{
    QToolTip::showText(widget->mapToGlobal(QPoint(0, widget->height())), widget->toolTip(), widget);
    ShotSupport::Wait(500);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, window.x(), window.y(), window.frameGeometry().width(),
                     window.frameGeometry().height() + 40)
        .save(file);
    QToolTip::hideText();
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
        // A selected row draws the account names in the selection's text colour.
        vm->TransactionViewModel()->RestoreSelection(file.Edited);
        window.TransactionPage->Grid()->setFocus();
        shot("journal_selected");
        window.Tabs->setCurrentWidget(window.TemplatesTabItem);
        shot("templates");
        vm->TemplateViewModel()->SelectTemplateByName(QStringLiteral("Rent"));
        shot("templates_selected");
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
        if (QWidget *panel = window.Host(OverlayId::TransactionFilter)->Overlay()->DialogContent()) {
            auto *min = panel->findChild<CurrencyTextBox *>(QStringLiteral("FilterAmountMinTextBox"));
            auto *max = panel->findChild<CurrencyTextBox *>(QStringLiteral("FilterAmountMaxTextBox"));
            Type(min->InnerTextBox(), QStringLiteral("50"));
            Type(max->InnerTextBox(),
                 QStringLiteral("1234") + QLocale().decimalPoint() + QStringLiteral("5"));
            panel->findChild<QLineEdit *>(QStringLiteral("FilterTextTextBox"))->setFocus(Qt::TabFocusReason);
            shot("filter_amounts");
            ShotWithToolTip(window, panel->findChild<QToolButton *>(QStringLiteral("FilterResetButton")),
                            out + QStringLiteral("/filter_reset_tooltip_") + language +
                                QStringLiteral(".png"));
        }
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

        // The new year's file: the proposed date lies in its year; a date outside it is marked.
        vm->OpenFileByPathAsync(MakeNextYearFile(home.path()));
        ShotSupport::Wait(1500, [vm] { return vm->IsFileOpen(); });
        vm->AddRecordCommand()->Execute();
        shot("transaction_next_year");
        if (auto *panel = qobject_cast<TransactionPanel *>(
                window.Host(OverlayId::Transaction)->Overlay()->DialogContent())) {
            Type(panel->DatePicker->Editor(),
                 QLocale().toString(QDate(QDate::currentDate().year(), 12, 17), QLocale::ShortFormat));
            shot("transaction_out_of_year");
            ShotWithToolTip(window, panel->DatePicker->Editor(),
                            out + QStringLiteral("/transaction_out_of_year_tooltip_") + language +
                                QStringLiteral(".png"));
            ShotWithToolTip(window, panel->ActionBar->InfoIconBorder(),
                            out + QStringLiteral("/transaction_out_of_year_info_") + language +
                                QStringLiteral(".png"));
        }
        vm->TransactionPanelViewModel()->CancelCommand()->Execute();
        vm->CloseFile();
    }
    return 0;
}
