// Saves pictures of the CSV import dialog (German, UK and debit/credit statements, details open)
// and of the import rules editor in the given languages:  import_shots OUTDIR CSVDIR [en de fr]
#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include "ShotSupport.h"
#include "controls/DraggableOverlay.h"
#include "controls/OverlayHost.h"
#include "core/OverlayDialogHelper.h"
#include "core/UserSettings.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "dialogs/DisclaimerPanelViewModel.h"
#include "import/CsvImportPanel.h"
#include "import/CsvImportPanelViewModel.h"
#include "import/ImportRulesPanelViewModel.h"
#include "import/ImportRulesTableModel.h"
#include "shell/CsvImportHosting.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"
#include "shell/PanelHosting.h"
#include "transactions/TransactionPanelViewModel.h"

namespace {

// Builds a file with everything the import dialog and the rules editor need to show: a bank
// account inside a group, templates, two import profiles and five rules, one of which has lost its
// template. Only the path is returned, so main finds the account by its name "Checking" and the
// broken rule by its IsOrphaned flag.
QString MakeFile(const QString &folder)
{
    const QString path = folder + QStringLiteral("/Household.quorvell");
    SQLiteDatabaseInterface db(SQLiteDatabaseCreator().CreateDB(path, QString()));
    db.ChangeGeneral(QStringLiteral("Alex Example"), QStringLiteral("Household"), 2024, false,
                     QStringLiteral("EUR"), false);
    // "Bank" is only the group; "Checking" below it is the account that the templates, the
    // profiles and main use.
    const int bank = db.CreateAccount(QStringLiteral("Bank"), QString(), AccountTyp::Asset, 1, false, 0);
    const int checking =
        db.CreateAccount(QStringLiteral("Checking"), QString(), AccountTyp::Asset, bank, true, 0);
    const int food = db.CreateAccount(QStringLiteral("Food"), QString(), AccountTyp::Expense, 3, true, 0);
    const int rent = db.CreateAccount(QStringLiteral("Rent"), QString(), AccountTyp::Expense, 3, true, 0);
    const int salary = db.CreateAccount(QStringLiteral("Salary"), QString(), AccountTyp::Income, 2, true, 0);
    // Makes sure the import tables are there before profiles and rules are saved below.
    db.EnsureImportTablesExist();
    const int groceries =
        db.CreateTemplate(QStringLiteral("Groceries"), checking, food, QStringLiteral("Food"), 0, true);
    const int rentTemplate =
        db.CreateTemplate(QStringLiteral("Monthly rent"), checking, rent, QStringLiteral("Rent"), 850, true);
    const int pay =
        db.CreateTemplate(QStringLiteral("Pay"), salary, checking, QStringLiteral("Salary"), 0, true);
    ImportProfile profile;
    // Formats that match neither statement, so the pictures show what detection found.
    profile.ProfileName = QStringLiteral("Bank.Checking");
    profile.AccountId = checking;
    profile.DateFormat = QStringLiteral("yyyy-MM-dd");
    // The returned id ties the rules below to this profile.
    const int a = db.SaveImportProfile(profile);
    // The same object is saved a second time, so whatever is not set again carries over: the
    // second profile keeps the account and the date format "yyyy-MM-dd" of the first.
    profile.ProfileName = QStringLiteral("Credit card");
    profile.Separator = QLatin1Char(',');
    profile.DecimalMark = QLatin1Char('.');
    profile.SkipLines = 4;
    const int b = db.SaveImportProfile(profile);
    // The rules differ in which optional values they carry, so that the editor has filled and
    // empty fields to show: this one has both numbers, the next has neither, and the third has
    // only the first, with std::nullopt for the second.
    db.CreateImportRule(a, QStringLiteral("REWE"), QStringLiteral("MARKT"), QString(), groceries, 10, 42.5,
                        10.0, QString());
    db.CreateImportRule(a, QStringLiteral("LIDL"), QString(), QString(), groceries, 5);
    db.CreateImportRule(a, QStringLiteral("Landlord Ltd"), QString(), QString(), rentTemplate, 0, 850.0,
                        std::nullopt, QStringLiteral("1"));
    db.CreateImportRule(b, QStringLiteral("ACME PAYROLL"), QString(), QString(), pay, 0);
    // This template exists only to be deleted. The rule needs its id, so the order is template,
    // rule, delete; afterwards the rule points at a template that is gone, which is what the
    // "rules_orphaned" picture shows.
    const int gone =
        db.CreateTemplate(QStringLiteral("Old shop"), checking, food, QStringLiteral("x"), 0, true);
    db.CreateImportRule(b, QStringLiteral("CORNER SHOP"), QString(), QString(), gone, 1);
    db.DeleteTemplate(gone);
    db.Connector()->Close();
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Both folders are required, so the languages start at argv[3].
    if (argc < 3) return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString csv = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    const QStringList languages =
        ShotSupport::Languages(argc, argv, 3, {QStringLiteral("en"), QStringLiteral("de")});

    for (const QString &language : languages) {
        // Declared before the window, so it is destroyed after it: the folder is removed only once
        // the window that used it is gone.
        QTemporaryDir home;
        ShotSupport::UseHome(home.path(), language);
        // Takes the version from the panel's own constant, so the stored value keeps up when the
        // terms get a new version.
        UserSettings::SetDisclaimerAcceptedVersion(DisclaimerPanelViewModel::CurrentDisclaimerVersion);
        const QString file = MakeFile(home.path());

        MainWindow window;
        window.resize(1280, 900);
        window.show();
        ShotSupport::Wait(800);
        auto shot = [&](const QString &name) { ShotSupport::Save(window, out, name, language, 500); };
        MainWindowViewModel *vm = window.DataContext();
        // As the application does at start-up: dialogs opened from others find the main window.
        OverlayDialogHelper::SetHost(vm);
        vm->OpenFileByPathAsync(file, QString(), QString(), QString(), false);
        ShotSupport::Wait(3000, [vm] { return vm->IsFileOpen(); });

        // Each statement gets its own round: open the dialog, load the file, take the pictures,
        // cancel.
        for (const char *statement : {"de_commercial.csv", "uk_paid_in_out.csv", "de_soll_haben.csv"}) {
            vm->ImportCsvCommand()->Execute();
            CsvImportPanelViewModel *import = vm->CsvImport()->GetCsvImportPanelViewModel();
            if (!import) return 1;
            // The name is the same in each round, so the picture of the last round is the one that
            // stays.
            shot(QStringLiteral("import_empty"));
            // The account is selected before the file path is set, so that the file is read with
            // the account already known.
            for (const ImportAccountItem &item : import->BankAccounts())
                if (item.DisplayName == QStringLiteral("Checking"))
                    import->SelectBankAccountById(item.AccountId);
            import->SetFilePath(csv + QLatin1Char('/') + QString::fromLatin1(statement));
            // Setting the path starts a refresh that needs the event loop. Without the wait, the
            // pictures could show a half-filled dialog.
            ShotSupport::Wait(2000, [import] { return !import->IsRefreshing(); });
            import->SetIsDetailsExpanded(true);
            // Keeps the part before the first dot: "de_commercial.csv" gives "de_commercial", and
            // the picture becomes import_de_commercial_en.png.
            const QString name = QString::fromLatin1(statement).section(QLatin1Char('.'), 0, 0);
            shot(QStringLiteral("import_") + name);
            // The cast gives null when the overlay holds something else; the pictures that need
            // scrolling are then left out.
            if (auto *panel = qobject_cast<CsvImportPanel *>(
                    window.Host(OverlayId::CsvImport)->Overlay()->DialogContent())) {
                // The preview shows the amount (credit) column the box names.
                QTableView *grid = panel->ImportCsvPreviewTreeDataGrid;
                // There are two levels of "nothing" here: no entry selected at all, or an entry
                // that stands for no column. The grid is scrolled only when both are present.
                const std::optional<ColumnMappingItem> &amount =
                    import->SelectedColumn(CsvColumnRole::Amount);
                if (grid->model() && amount && amount->ColumnIndex)
                    grid->scrollTo(grid->model()->index(0, *amount->ColumnIndex));
                panel->Scroller->verticalScrollBar()->setValue(
                    panel->Scroller->verticalScrollBar()->maximum());
                shot(QStringLiteral("import_bottom_") + name);
                // A small screen's window and a first start's window (nothing stored yet).
                const QSize first = window.sizeHint().expandedTo(window.minimumSize());
                // The second size is the size hint, raised to the minimum in each direction
                // separately: a hint of 1000x900 with a minimum of 1100x600 would give 1100x900.
                // The size goes into the file name, as in import_1280x720_de_commercial_en.png.
                for (const QSize size : {QSize(1280, 720), first}) {
                    window.resize(size);
                    // The panel was left at its end by the step before, so it goes back to the top
                    // for the first of the two pictures.
                    panel->Scroller->verticalScrollBar()->setValue(0);
                    const QString prefix =
                        QStringLiteral("import_%1x%2_").arg(size.width()).arg(size.height());
                    shot(prefix + name);
                    // The maximum is read again for each size, and only after shot has waited: the
                    // scroll range changes with the window's height once the layout has settled.
                    panel->Scroller->verticalScrollBar()->setValue(
                        panel->Scroller->verticalScrollBar()->maximum());
                    shot(prefix + QStringLiteral("bottom_") + name);
                }
                // Back to the starting size, so that the next statement's first pictures are
                // comparable.
                window.resize(1280, 900);
            }
            // Done for one statement only; the "rule_" names carry no statement, so further rounds
            // would overwrite the same pictures.
            if (QString::fromLatin1(statement) == QLatin1String("de_commercial.csv")) {
                // The rule dialog opened from a line, in a small screen's and a first start's window.
                import->ImportCommand()->Execute();
                ShotSupport::Wait(2000,
                                  [vm] { return vm->CsvImport()->GetImportTransactionPanelViewModel(); });
                if (TransactionPanelViewModel *line = vm->CsvImport()->GetImportTransactionPanelViewModel()) {
                    // The line's raw text is copied into its text field first, so that it is in
                    // place when the template dialog opens from the line.
                    line->CopyRawTextToTextCommand()->Execute();
                    line->UpdateTemplateCommand()->Execute();
                    // The dialog is a second overlay on top of the import; it is the overlay's
                    // visibility that tells when it can be photographed.
                    ShotSupport::Wait(1000,
                                      [&window] { return window.Host(OverlayId::Template)->isVisible(); });
                    const QSize first = window.sizeHint().expandedTo(window.minimumSize());
                    for (const QSize size : {QSize(1280, 720), first}) {
                        window.resize(size);
                        shot(QStringLiteral("rule_%1x%2").arg(size.width()).arg(size.height()));
                    }
                    window.resize(1280, 900);
                    // Closed from the top down: first the rule dialog, then the line, then the
                    // import dialog below. Both the overlay and its cancel command may be null.
                    if (auto *overlay = window.Host(OverlayId::Template)->Overlay())
                        if (Command *cancel = overlay->CancelCommand()) cancel->Execute();
                    ShotSupport::Wait(300);
                    // Fetched again and not reused, because the event loop ran in between and the
                    // panel may have changed or gone.
                    if ((line = vm->CsvImport()->GetImportTransactionPanelViewModel()))
                        line->CancelCommand()->Execute();
                    ShotSupport::Wait(300);
                }
            }
            import->CancelCommand()->Execute();
            ShotSupport::Wait(200);
        }

        vm->ShowImportRulesCommand()->Execute();
        ImportRulesPanelViewModel *rules = vm->Panels()->GetImportRulesPanelViewModel();
        if (!rules) return 1;
        // The first row is selected, so that the editor's fields are filled for the picture.
        rules->OnGridSelectionChanged(0);
        shot(QStringLiteral("rules"));
        // Goes by rule id, since the position in the filtered list need not be the row in the
        // table. With several orphaned rules the last would stay selected; MakeFile leaves exactly
        // one.
        for (const ImportRuleDisplayItem &rule : rules->FilteredRules())
            if (rule.IsOrphaned) rules->OnGridSelectionChanged(rules->Source()->RowOfRule(rule.RuleId));
        shot(QStringLiteral("rules_orphaned"));
        rules->CloseCommand()->Execute();
        ShotSupport::Wait(200);
        vm->CloseFile();
        // The host is the view model of this round's window, which is destroyed next, so the
        // pointer must not stay behind.
        OverlayDialogHelper::SetHost(nullptr);
    }
    return 0;
}
