/*
 * Drives the CSV import through the real main window with clicks and key presses, and checks
 * titles, focus, enabled buttons and the stored transactions. Each test first creates a data file
 * and a statement on disk, then shows the window, opens the import dialog and answers one
 * transaction panel per line. Panels are replaced from line to line, so they are looked up again
 * through the overlay host after every step. Much of the work is asynchronous, so each action is
 * followed by a wait for its visible effect before the next one.
 */
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include "ShellFixture.h"
#include "accounts/AccountSelectorControl.h"
#include "accounts/AccountSelectorViewModel.h"
#include "controls/CurrencyTextBox.h"
#include "controls/DateField.h"
#include "controls/DialogActionBar.h"
#include "controls/DraggableOverlay.h"
#include "controls/OverlayHost.h"
#include "core/OverlayDialogHelper.h"
#include "core/StringTables.h"
#include "database/DataTable.h"
#include "database/Defs.h"
#include "import/CsvImportPanel.h"
#include "import/CsvImportPanelViewModel.h"
#include "mvvm/Command.h"
#include "shell/CsvImportHosting.h"
#include "shell/IconToolbar.h"
#include "shell/MainWindow.h"
#include "shell/MessagePanel.h"
#include "support/PostedWork.h"
#include "templates/TemplatePanel.h"
#include "templates/TemplatePanelViewModel.h"
#include "transactions/TransactionPanel.h"
#include "transactions/TransactionPanelViewModel.h"

namespace {

// Unlike the view model tests, nothing is opened in SetUp: each test builds its own data file, and
// has to do so before the window opens it.
class CsvImportWindowTest : public ::testing::Test, public ShellTestBase
{
protected:
    void SetUp() override
    {
        StringTables::LoadLanguages({QStringLiteral("en")});
        // The US locale decides how dates are typed into the fields, for example 2/29/2024. The
        // statements keep their own day-first dates and decimal commas whatever the locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        UserSettings::SetDisclaimerAcceptedVersion(1);
    }
    // The helper's host is process-wide. Some tests point it at their window's view model, so it
    // is cleared after each test.
    void TearDown() override { OverlayDialogHelper::SetHost(nullptr); }

    // Sends Return to the widget that has the focus, as a keyboard would, so the dialog's own key
    // handling decides what happens. Without a focus widget it goes to the active window.
    static void PressEnter()
    {
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : QApplication::activeWindow(), Qt::Key_Return);
    }

    // Uses ASSERT, which leaves only this function. Callers wrap it in ASSERT_NO_FATAL_FAILURE so
    // that the test stops as well. The file is flushed and closed when the function returns.
    static void WriteStatement(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // A data file with a bank account and an expense, and a profile of the bank account when
    // `iban` is given.
    struct Household
    {
        QString Path;
        int Checking = 0, Food = 0;
    };
    // Creates the data file, closes it and returns its path with the account ids. An empty iban
    // leaves the file without any import profile, which the test that closes the window during a
    // run counts on.
    Household MakeHousehold(const QString &iban = QString())
    {
        Household h;
        h.Path = HomePath(QStringLiteral("Household.quorvell"));
        auto connector = SQLiteDatabaseCreator().CreateDB(h.Path, QString());
        SQLiteDatabaseInterface db(connector);
        h.Checking = db.CreateAccount(QStringLiteral("Checking"), {}, AccountTyp::Asset, 1, true, 0);
        h.Food = db.CreateAccount(QStringLiteral("Food"), {}, AccountTyp::Expense, 3, true, 0);
        if (!iban.isEmpty()) {
            ImportProfile profile;
            profile.ProfileName = QStringLiteral("Checking");
            profile.AccountId = h.Checking;
            profile.BankAccountNumber = iban;
            // Column numbers start at zero: date, text, amount is the order of the statement used
            // in the question about another account.
            profile.ColDate = 0;
            profile.ColAmount = 2;
            profile.ColText = 1;
            db.SaveImportProfile(profile);
        }
        // Closed before returning, so the window can open the same file afterwards.
        connector->Close();
        return h;
    }

    // Opens the import dialog with the toolbar, types the statement's path and starts the run
    // once the bank account is chosen; returns the dialog.
    static CsvImportPanel *OpenImportDialog(MainWindow &window, const QString &csv)
    {
        // The helper ends once the path is typed; the caller chooses the bank account and presses
        // Import. It returns null on failure because ASSERT cannot be used in a function that
        // returns a value, so callers check the pointer.
        window.Toolbar->ImportCsvButton->click();
        if (!WaitUntil([&] { return window.Host(OverlayId::CsvImport)->isVisible(); })) return nullptr;
        auto *dialog =
            qobject_cast<CsvImportPanel *>(window.Host(OverlayId::CsvImport)->Overlay()->DialogContent());
        if (!dialog) return nullptr;
        dialog->ImportCsvFilePathTextBox->setFocus();
        // Typed key by key, so the path passes through the text box as user input. The callers
        // then wait for the import button or the preview.
        QTest::keyClicks(dialog->ImportCsvFilePathTextBox, csv);
        return dialog;
    }

    // Returns -1 when no account is chosen.
    static int Picked(AccountSelectorControl *selector)
    {
        const AccountViewModel *account = selector->ViewModel()->SelectedParentAccount();
        return account ? account->Id() : -1;
    }

    // Null while the overlay holds no transaction panel, so it can be polled in a wait. Fetched
    // afresh each time, since the next line comes with another panel.
    static TransactionPanel *Line(MainWindow &window)
    {
        return qobject_cast<TransactionPanel *>(
            window.Host(OverlayId::Transaction)->Overlay()->DialogContent());
    }

    // The window as a user sees it, with the file open.
    void ShowAndOpen(MainWindow &window, const QString &path)
    {
        window.resize(1280, 900);
        window.show();
        // Key presses and QApplication::focusWidget() depend on the window being active, so the
        // tests go no further until it is.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        MainWindowViewModel *vm = window.DataContext();
        vm->OpenFileByPathAsync(path);
        WaitForOpen(*vm);
        // Waits for the open state as well, since the import needs an open file.
        ASSERT_TRUE(WaitUntil([vm] { return vm->IsFileOpen(); }));
    }
};

} // namespace

// The whole road through the real window: toolbar, import dialog, one transaction dialog per
// line, and the journal of the file on disk afterwards.
TEST_F(CsvImportWindowTest, ImportsAThreeLineStatementThroughTheDialogs)
{
    // Builds its own file instead of using MakeHousehold, because it needs an income account too.
    const QString path = HomePath(QStringLiteral("Household.quorvell"));
    int checking = 0, food = 0, salary = 0;
    {
        auto connector = SQLiteDatabaseCreator().CreateDB(path, QString());
        SQLiteDatabaseInterface db(connector);
        checking = db.CreateAccount(QStringLiteral("Checking"), {}, AccountTyp::Asset, 1, true, 0);
        food = db.CreateAccount(QStringLiteral("Food"), {}, AccountTyp::Expense, 3, true, 0);
        salary = db.CreateAccount(QStringLiteral("Salary"), {}, AccountTyp::Income, 2, true, 0);
        // The connection is closed before the window opens the same file.
        connector->Close();
    }
    const QString csv = HomePath(QStringLiteral("statement.csv"));
    // The headings are English but the numbers are not: 1.000,00 has to be read as one thousand,
    // which the last expected row checks.
    ASSERT_NO_FATAL_FAILURE(WriteStatement(csv, "Date;Amount;Text\n"
                                                "01.03.2024;-12,50;Supermarket\n"
                                                "02.03.2024;-40,00;Bakery\n"
                                                "03.03.2024;1.000,00;Salary March\n"));

    MainWindow window;
    ASSERT_NO_FATAL_FAILURE(ShowAndOpen(window, path));
    MainWindowViewModel *vm = window.DataContext();

    window.Toolbar->ImportCsvButton->click();
    ASSERT_TRUE(WaitUntil([&] { return window.Host(OverlayId::CsvImport)->isVisible(); }));
    // The panel inside the overlay is taken to reach its public widgets; the cast gives null if
    // the overlay shows something else.
    auto *dialog =
        qobject_cast<CsvImportPanel *>(window.Host(OverlayId::CsvImport)->Overlay()->DialogContent());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(window.Host(OverlayId::CsvImport)->Overlay()->Title(),
              QStringLiteral("Import CSV Transactions"));
    dialog->ImportCsvBankAccountSelector->ViewModel()->SelectAccountById(checking);
    dialog->ImportCsvFilePathTextBox->setFocus();
    QTest::keyClicks(dialog->ImportCsvFilePathTextBox, csv);
    // The button becomes enabled only when an account is chosen and the statement can be imported,
    // so this also waits for the file to be read.
    ASSERT_TRUE(WaitUntil([&] { return dialog->ImportCsvImportButton->isEnabled(); }));
    QTest::mouseClick(dialog->ImportCsvImportButton, Qt::LeftButton);

    // Evaluated again on every call, so it gives the panel on display at that moment and not the
    // first one.
    auto line = [&]() {
        return qobject_cast<TransactionPanel *>(
            window.Host(OverlayId::Transaction)->Overlay()->DialogContent());
    };
    ASSERT_TRUE(WaitUntil([&] { return window.Host(OverlayId::Transaction)->isVisible() && line(); }));
    EXPECT_EQ(window.Host(OverlayId::Transaction)->Overlay()->Title(), QStringLiteral("Import Line 1 of 3"));

    // Line 1: the bank pays; the user picks the expense and presses Enter.
    TransactionPanel *first = line();
    EXPECT_FALSE(first->SourceAccountSelector->isEnabled()) << "the bank side is locked";
    QTest::mouseClick(first->CopyRawTextToTextButton, Qt::LeftButton);
    first->TargetAccountSelector->ViewModel()->SelectAccountById(food);
    // Without a focus widget the key would go to the window instead of the dialog.
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() != nullptr; }));
    PressEnter();
    ASSERT_TRUE(WaitUntil([&] { return line() && line() != first; }));

    // Line 2 cannot be imported yet: Enter does nothing (it never skips the line).
    TransactionPanel *second = line();
    EXPECT_EQ(window.Host(OverlayId::Transaction)->Overlay()->Title(), QStringLiteral("Import Line 2 of 3"));
    PressEnter();
    // Proving that nothing happened needs time for something to happen: queued work is let through
    // before the panel is compared.
    ASSERT_TRUE(WaitForPostedWork());
    EXPECT_EQ(line(), second);
    // The panel could also have stayed while the line was counted, so the counter is checked too.
    EXPECT_EQ(vm->CsvImport()->GetCsvImportPanelViewModel()->SkippedCount(), 0);
    QTest::mouseClick(second->CopyRawTextToTextButton, Qt::LeftButton);
    second->TargetAccountSelector->ViewModel()->SelectAccountById(food);
    PressEnter();
    ASSERT_TRUE(WaitUntil([&] { return line() && line() != second; }));

    // Line 3: money comes in; the user picks the income and clicks the import button.
    TransactionPanel *third = line();
    // The amount is positive, so the bank is the locked target and the source is free to choose.
    EXPECT_FALSE(third->TargetAccountSelector->isEnabled());
    QTest::mouseClick(third->CopyRawTextToTextButton, Qt::LeftButton);
    third->SourceAccountSelector->ViewModel()->SelectAccountById(salary);
    ASSERT_TRUE(WaitUntil([&] { return third->ActionBar->ApplyButton()->isEnabled(); }));
    EXPECT_EQ(third->ActionBar->ApplyButton()->text(), QStringLiteral("Import 3 of 3"));
    QTest::mouseClick(third->ActionBar->ApplyButton(), Qt::LeftButton);
    // After the last line no further panel follows, and the overlay goes away.
    ASSERT_TRUE(WaitUntil([&] { return !window.Host(OverlayId::Transaction)->isVisible(); }));
    EXPECT_EQ(dialog->ImportCsvStatusTextBlock->text(), QStringLiteral("Transactions imported: 3"));
    // Once the run is finished the dialog offers only closing, so the same statement cannot be
    // started again from here.
    EXPECT_FALSE(dialog->ImportCsvImportButton->isVisible());
    QTest::mouseClick(dialog->ImportCsvCloseButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !window.Host(OverlayId::CsvImport)->isVisible(); }));
    // The window gives up the file before the test opens it through a connection of its own.
    vm->CloseFile();

    // The second connection reads the file from disk and so shows what was really stored,
    // independent of the window's state. The connector takes file name and folder separately.
    auto connector =
        std::make_shared<SQLiteDatabaseConnector>(QFileInfo(path).fileName(), QFileInfo(path).absolutePath());
    connector->Open();
    SQLiteDatabaseInterface db(connector);
    const DataTable journal = db.GetAllTransactions();
    ASSERT_EQ(journal.RowCount(), 3);
    struct Expected
    {
        int source, target;
        double amount;
        const char *importText;
    };
    // In the third row the sides are swapped: income flows from Salary to Checking, while the
    // first two flow from Checking to Food. The amounts are positive in all three.
    const Expected expected[] = {{checking, food, 12.5, "01.03.2024;-12,50;Supermarket"},
                                 {checking, food, 40.0, "02.03.2024;-40,00;Bakery"},
                                 {salary, checking, 1000.0, "03.03.2024;1.000,00;Salary March"}};
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.importText);
        // The line is recognised by its raw text, stored as the transaction's import text.
        const auto imported = db.GetTransactionsByImportText(QString::fromUtf8(e.importText));
        ASSERT_EQ(imported.size(), 1u);
        EXPECT_EQ(imported.front().second, Money::FromDouble(e.amount));
        // Without this flag a missing row would pass unnoticed, since the checks in the loop below
        // would simply not run.
        bool found = false;
        for (const DataRow &row : journal.Rows())
            if (row.Value(Defs::T_TransactionID).toInt() == imported.front().first) {
                found = true;
                EXPECT_EQ(row.Value(Defs::T_SourceAccountID).toInt(), e.source);
                EXPECT_EQ(row.Value(Defs::T_TargetAccountID).toInt(), e.target);
            }
        EXPECT_TRUE(found);
    }
}

// On a line that stands in the journal already, Skip is drawn as the default button, and Return
// presses it: once account and text are filled in, Return still skips and books nothing.
TEST_F(CsvImportWindowTest, ReturnOnADuplicateLineSkipsIt)
{
    const QString path = HomePath(QStringLiteral("Household.quorvell"));
    int checking = 0, food = 0;
    {
        auto connector = SQLiteDatabaseCreator().CreateDB(path, QString());
        SQLiteDatabaseInterface db(connector);
        checking = db.CreateAccount(QStringLiteral("Checking"), {}, AccountTyp::Asset, 1, true, 0);
        food = db.CreateAccount(QStringLiteral("Food"), {}, AccountTyp::Expense, 3, true, 0);
        db.CreateTransaction(QDate(2024, 3, 1), checking, food, QStringLiteral("Supermarket"), QString(),
                             Money::FromCents(1250), QStringLiteral("01.03.2024;-12,50;Supermarket"));
        connector->Close();
    }
    const QString csv = HomePath(QStringLiteral("statement.csv"));
    ASSERT_NO_FATAL_FAILURE(WriteStatement(csv, "Date;Amount;Text\n"
                                                "01.03.2024;-12,50;Supermarket\n"
                                                "02.03.2024;-40,00;Bakery\n"));
    MainWindow window;
    ASSERT_NO_FATAL_FAILURE(ShowAndOpen(window, path));
    MainWindowViewModel *vm = window.DataContext();
    // Opened by the command instead of the toolbar, because this test is about the Return key in
    // the transaction dialog.
    vm->ImportCsvCommand()->Execute();
    CsvImportPanelViewModel *import = vm->CsvImport()->GetCsvImportPanelViewModel();
    ASSERT_NE(import, nullptr);
    import->SelectBankAccountById(checking);
    import->SetFilePath(csv);
    ASSERT_TRUE(WaitUntil([&] { return import->CanImport(); }));
    // Of the two lines only the supermarket one is in the journal already.
    EXPECT_EQ(import->DuplicateCount(), 1);
    import->SetAutoSkipDuplicates(false);
    // Automatic skipping has just been turned off, so that the duplicate is offered to the user
    // and Return can be tried on it.
    ASSERT_TRUE(import->ImportCommand()->Execute());

    auto line = [&]() {
        return qobject_cast<TransactionPanel *>(
            window.Host(OverlayId::Transaction)->Overlay()->DialogContent());
    };
    ASSERT_TRUE(WaitUntil([&] { return window.Host(OverlayId::Transaction)->isVisible() && line(); }));
    TransactionPanel *first = line();
    EXPECT_TRUE(
        window.Host(OverlayId::Transaction)->Overlay()->Title().startsWith(QStringLiteral("Duplicate")));
    EXPECT_TRUE(first->ActionBar->AccentOkButton()) << "Skip is drawn as the default button";
    QTest::mouseClick(first->CopyRawTextToTextButton, Qt::LeftButton);
    first->TargetAccountSelector->ViewModel()->SelectAccountById(food);
    // Import is enabled by now, so both buttons could react to Return and the accent has to decide
    // between them.
    ASSERT_TRUE(WaitUntil([&] { return first->ActionBar->ApplyButton()->isEnabled(); }));
    // The focus sits in a field, not on the Skip button, so Return has to find its way to the
    // default button.
    first->TransactionAmountTextBox->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() != nullptr; }));
    PressEnter();
    ASSERT_TRUE(WaitUntil([&] { return line() && line() != first; }));
    EXPECT_EQ(import->SkippedCount(), 1);
    EXPECT_EQ(import->ImportedCount(), 0);
    // The one row is the transaction booked before the window opened.
    EXPECT_EQ(vm->DbInterface()->GetAllTransactions().RowCount(), 1);

    // The next line is no duplicate: Return imports it, as the accent on Import shows.
    TransactionPanel *second = line();
    EXPECT_FALSE(second->ActionBar->AccentOkButton());
    QTest::mouseClick(second->CopyRawTextToTextButton, Qt::LeftButton);
    second->TargetAccountSelector->ViewModel()->SelectAccountById(food);
    ASSERT_TRUE(WaitUntil([&] { return second->ActionBar->ApplyButton()->isEnabled(); }));
    PressEnter();
    ASSERT_TRUE(WaitUntil([&] { return !window.Host(OverlayId::Transaction)->isVisible(); }));
    EXPECT_EQ(import->ImportedCount(), 1);
    // The transaction from the start and the bakery line; the duplicate added nothing.
    EXPECT_EQ(vm->DbInterface()->GetAllTransactions().RowCount(), 2);
}

// A statement text of a megabyte taken into the transaction text with the arrow: the text box
// gets at most what a text holds, at once, and so does the transaction.
TEST_F(CsvImportWindowTest, AHugeStatementTextIsCutToTheTextsLimit)
{
    const QString path = HomePath(QStringLiteral("Household.quorvell"));
    int checking = 0, food = 0;
    {
        auto connector = SQLiteDatabaseCreator().CreateDB(path, QString());
        SQLiteDatabaseInterface db(connector);
        checking = db.CreateAccount(QStringLiteral("Checking"), {}, AccountTyp::Asset, 1, true, 0);
        food = db.CreateAccount(QStringLiteral("Food"), {}, AccountTyp::Expense, 3, true, 0);
        connector->Close();
    }
    const QString csv = HomePath(QStringLiteral("statement.csv"));
    // One mebibyte, 1048576 characters, which goes into the text cell of a single line.
    QByteArray huge(1024 * 1024, 'x');
    // A space at every seventh position, starting with position 0, gives words of six letters. The
    // text therefore looks like ordinary, if endless, prose and not like one unbroken word.
    for (qsizetype i = 0; i < huge.size(); i += 7)
        huge[i] = ' ';
    ASSERT_NO_FATAL_FAILURE(WriteStatement(csv, "Date;Amount;Text\n01.03.2024;-12,50;Supermarket " + huge +
                                                    "\n02.03.2024;-40,00;Bakery\n"));
    MainWindow window;
    ASSERT_NO_FATAL_FAILURE(ShowAndOpen(window, path));
    MainWindowViewModel *vm = window.DataContext();
    vm->ImportCsvCommand()->Execute();
    CsvImportPanelViewModel *import = vm->CsvImport()->GetCsvImportPanelViewModel();
    ASSERT_NE(import, nullptr);
    import->SelectBankAccountById(checking);
    import->SetFilePath(csv);
    // Reading a statement of this size takes longer, so the wait gets a larger limit than the
    // default.
    ASSERT_TRUE(WaitUntil([&] { return import->CanImport(); }, 20000));
    ASSERT_TRUE(import->ImportCommand()->Execute());
    auto line = [&]() {
        return qobject_cast<TransactionPanel *>(
            window.Host(OverlayId::Transaction)->Overlay()->DialogContent());
    };
    ASSERT_TRUE(WaitUntil([&] { return window.Host(OverlayId::Transaction)->isVisible() && line(); }));
    TransactionPanel *first = line();
    QTest::mouseClick(first->CopyRawTextToTextButton, Qt::LeftButton);
    // Checked straight after the click without a wait: the cut text has to be in the box at once.
    EXPECT_EQ(first->TransactionTextTextBox->toPlainText().size(), TransactionPanelViewModel::TextMaxLength);
    // The beginning is kept and the end is what gets cut.
    EXPECT_TRUE(first->TransactionTextTextBox->toPlainText().startsWith(QStringLiteral("Supermarket ")));
    first->TargetAccountSelector->ViewModel()->SelectAccountById(food);
    ASSERT_TRUE(WaitUntil([&] { return first->ActionBar->ApplyButton()->isEnabled(); }));
    QTest::mouseClick(first->ActionBar->ApplyButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return line() && line() != first; }));
    const DataTable journal = vm->DbInterface()->GetAllTransactions();
    ASSERT_EQ(journal.RowCount(), 1);
    // The stored text has the same length as the one in the box, so nothing is lost or added on
    // the way to the journal.
    EXPECT_EQ(journal.Row(0).GetText(Defs::T_Text).size(), TransactionPanelViewModel::TextMaxLength);
}

// An unreadable line is offered with what could be read of it: a debit whose date cannot be read
// with its amount and the bank as the paying side, a line whose amount cannot be read with its
// date and no side locked. The user completes and books both.
TEST_F(CsvImportWindowTest, AnUnreadableLineIsOfferedWithItsReadableCells)
{
    const Household h = MakeHousehold();
    const QString csv = HomePath(QStringLiteral("statement.csv"));
    // The second line has a day that does not exist, the third an amount written as a word. The
    // two bytes are the UTF-8 form of the umlaut in it; the letter after them is no hex digit, so
    // the literal need not be split.
    ASSERT_NO_FATAL_FAILURE(WriteStatement(csv, "Datum;Betrag;Text\n"
                                                "01.03.2024;-12,50;REWE Markt\n"
                                                "31.02.2024;-40,00;Bakery\n"
                                                "05.03.2024;zw\xc3\xb6lf;Kiosk\n"));
    MainWindow window;
    ASSERT_NO_FATAL_FAILURE(ShowAndOpen(window, h.Path));
    OverlayDialogHelper::SetHost(window.DataContext()); // as the application does
    MainWindowViewModel *vm = window.DataContext();
    CsvImportPanel *dialog = OpenImportDialog(window, csv);
    ASSERT_NE(dialog, nullptr);
    dialog->ImportCsvBankAccountSelector->ViewModel()->SelectAccountById(h.Checking);
    ASSERT_TRUE(WaitUntil([&] { return dialog->ImportCsvImportButton->isEnabled(); }));
    QTest::mouseClick(dialog->ImportCsvImportButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return window.Host(OverlayId::Transaction)->isVisible() && Line(window); }));
    TransactionPanel *first = Line(window);
    QTest::mouseClick(first->ActionBar->OkButton(), Qt::LeftButton); // skip
    ASSERT_TRUE(WaitUntil([&] { return Line(window) && Line(window) != first; }));

    // The debit of 31 February: its amount, the bank paying, the expense to be chosen.
    TransactionPanel *second = Line(window);
    EXPECT_EQ(second->TransactionImportRawTextBox->toPlainText(), QStringLiteral("31.02.2024;-40,00;Bakery"));
    // The amount was readable although the date was not: -40,00 becomes 4000 cents, and its minus
    // sign makes the bank the paying side.
    EXPECT_EQ(second->DataContext()->Amount(), Money::FromCents(4000));
    EXPECT_FALSE(second->SourceAccountSelector->isEnabled()) << "the bank pays";
    EXPECT_TRUE(second->TargetAccountSelector->isEnabled());
    EXPECT_EQ(Picked(second->SourceAccountSelector), h.Checking);
    QTest::mouseClick(second->CopyRawTextToTextButton, Qt::LeftButton);
    second->TargetAccountSelector->ViewModel()->SelectAccountById(h.Food);
    second->DatePicker->Editor()->setFocus();
    // The old content is selected first, so that the typed date replaces it instead of being added
    // to it.
    second->DatePicker->Editor()->selectAll();
    // Written month first, as the US locale set in SetUp expects. 2024 is a leap year, so the day
    // exists.
    QTest::keyClicks(second->DatePicker->Editor(), QStringLiteral("2/29/2024"));
    ASSERT_TRUE(WaitUntil([&] { return second->ActionBar->ApplyButton()->isEnabled(); }));
    PressEnter();
    ASSERT_TRUE(WaitUntil([&] { return Line(window) && Line(window) != second; }));

    // The amount that cannot be read: the date is there, and neither side is locked, so that
    // the bank can be either.
    TransactionPanel *third = Line(window);
    // Here the date was readable and is filled in, while the amount is left to the user.
    EXPECT_EQ(third->DataContext()->Date(), QDate(2024, 3, 5));
    EXPECT_FALSE(third->DatePicker->Editor()->text().isEmpty());
    EXPECT_TRUE(third->SourceAccountSelector->isEnabled());
    EXPECT_TRUE(third->TargetAccountSelector->isEnabled());
    // Without a readable amount there is no sign, so it is unknown whether the bank pays or
    // receives, and neither side is chosen in advance.
    EXPECT_EQ(Picked(third->SourceAccountSelector), -1);
    EXPECT_EQ(Picked(third->TargetAccountSelector), -1);
    QTest::mouseClick(third->CopyRawTextToTextButton, Qt::LeftButton);
    third->SourceAccountSelector->ViewModel()->SelectAccountById(h.Checking);
    third->TargetAccountSelector->ViewModel()->SelectAccountById(h.Food);
    ASSERT_TRUE(WaitForPostedWork()); // the amount box listens once it was shown
    third->TransactionAmountTextBox->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() != nullptr; }));
    // Selects what the amount field holds, so that the 12 typed next replaces it. The keys go to
    // whichever widget has the focus at that moment.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
    // Leaves the field, as a user would, before the test waits for the import button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(WaitUntil([&] { return third->ActionBar->ApplyButton()->isEnabled(); }));
    PressEnter();
    ASSERT_TRUE(WaitUntil([&] { return !window.Host(OverlayId::Transaction)->isVisible(); }));

    struct Expected
    {
        const char *importText;
        QDate date;
        qint64 cents;
    };
    // The import text stays the raw line with its faulty cell, although the user entered another
    // value. So the first row pairs 31.02.2024 with the 29 February that was typed, and the second
    // pairs the word with 1200 cents.
    const Expected expected[] = {{"31.02.2024;-40,00;Bakery", QDate(2024, 2, 29), 4000},
                                 {"05.03.2024;zw\xc3\xb6lf;Kiosk", QDate(2024, 3, 5), 1200}};
    const DataTable journal = vm->DbInterface()->GetAllTransactions();
    ASSERT_EQ(journal.RowCount(), 2);
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.importText);
        const auto booked = vm->DbInterface()->GetTransactionsByImportText(QString::fromUtf8(e.importText));
        ASSERT_EQ(booked.size(), 1u);
        EXPECT_EQ(booked.front().second, Money::FromCents(e.cents));
        // The lookup by import text gives only id and amount; accounts and date come from the full
        // row.
        const std::optional<DataRow> row = vm->DbInterface()->GetTransaction(booked.front().first);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->GetInt(Defs::T_SourceAccountID), h.Checking);
        EXPECT_EQ(row->GetInt(Defs::T_TargetAccountID), h.Food);
        EXPECT_EQ(row->Value(Defs::T_Date).toDateTime().date(), e.date);
    }
}

// The question whether a statement of one IBAN goes into an account known for another: Return
// answers it with the safe "no" and clears the account; only a click on OK keeps it.
TEST_F(CsvImportWindowTest, ReturnOnTheQuestionAboutAnotherAccountsStatementClearsTheAccount)
{
    // The profile ties Checking to one IBAN; the statement below carries another in its last
    // column, and this difference raises the question.
    const Household h = MakeHousehold(QStringLiteral("DE89370400440532013000"));
    const QString csv = HomePath(QStringLiteral("statement.csv"));
    ASSERT_NO_FATAL_FAILURE(WriteStatement(csv, "Buchungstag;Buchungstext;Betrag;IBAN Auftraggeberkonto\n"
                                                "02.01.2024;Supermarkt Frisch;-63,27;DE02120300000000202051\n"
                                                "05.01.2024;Erstattung;87,10;DE02120300000000202051\n"));
    MainWindow window;
    ASSERT_NO_FATAL_FAILURE(ShowAndOpen(window, h.Path));
    OverlayDialogHelper::SetHost(window.DataContext()); // as the application does
    CsvImportPanel *dialog = OpenImportDialog(window, csv);
    ASSERT_NE(dialog, nullptr);
    CsvImportPanelViewModel *import = window.DataContext()->CsvImport()->GetCsvImportPanelViewModel();
    // The account is chosen only after the statement has been read, so that its IBAN is there to
    // be compared.
    ASSERT_TRUE(WaitUntil([&] { return import->HasLivePreview() && !import->IsRefreshing(); }));
    OverlayHost *messages = window.Host(OverlayId::Message);
    // Looked up on each call, because the question is asked three times in this test. It gives
    // null while no message panel is there.
    const auto question = [&] { return qobject_cast<MessagePanel *>(messages->Overlay()->DialogContent()); };

    dialog->ImportCsvBankAccountSelector->ViewModel()->SelectAccountById(h.Checking);
    ASSERT_TRUE(WaitUntil([&] { return messages->isVisible() && question(); }));
    EXPECT_EQ(messages->Overlay()->Title(), QStringLiteral("Another Account's Statement?"));
    // Return presses the button with the focus, so the test waits until Cancel has it; this is
    // also the check that "no" is the preset answer.
    ASSERT_TRUE(
        WaitUntil([&] { return QApplication::focusWidget() == question()->ActionBar()->CancelButton(); }));
    PressEnter();
    ASSERT_TRUE(WaitUntil([&] { return !messages->isVisible(); }));
    // The answer "no" takes the choice back, and without an account the import stays disabled.
    EXPECT_FALSE(import->SelectedBankAccount());
    EXPECT_FALSE(dialog->ImportCsvImportButton->isEnabled());

    // Return elsewhere in the question answers "no" as well.
    dialog->ImportCsvBankAccountSelector->ViewModel()->SelectAccountById(h.Checking);
    ASSERT_TRUE(WaitUntil([&] { return messages->isVisible() && question(); }));
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() != nullptr; }));
    // Puts the focus on the panel itself, so that no button has it and the panel's own handling of
    // Return is tested.
    question()->setFocus();
    QTest::keyClick(question(), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !messages->isVisible(); }));
    EXPECT_FALSE(import->SelectedBankAccount());

    // Choosing the account again brings the question back, so the earlier "no" was not remembered
    // as a decision.
    dialog->ImportCsvBankAccountSelector->ViewModel()->SelectAccountById(h.Checking);
    ASSERT_TRUE(WaitUntil([&] { return messages->isVisible() && question(); }));
    QTest::mouseClick(question()->ActionBar()->OkButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !messages->isVisible(); }));
    // Asserted before the next line reads the account through it.
    ASSERT_TRUE(import->SelectedBankAccount());
    EXPECT_EQ(import->SelectedBankAccount()->AccountId, h.Checking);
    EXPECT_TRUE(WaitUntil([&] { return dialog->ImportCsvImportButton->isEnabled(); }));
}

// Making a rule from a line whose text is a megabyte: the template dialog opens at once with no
// more of the text than its fields hold.
TEST_F(CsvImportWindowTest, AHugeStatementTextReachesTheTemplateDialogCut)
{
    const Household h = MakeHousehold();
    const QString csv = HomePath(QStringLiteral("statement.csv"));
    // The same text of six-letter words as in the test of the text limit, starting with a space.
    QByteArray huge(1024 * 1024, 'x');
    for (qsizetype i = 0; i < huge.size(); i += 7)
        huge[i] = ' ';
    ASSERT_NO_FATAL_FAILURE(WriteStatement(csv, "Date;Amount;Text\n01.03.2024;-12,50;Supermarket " + huge +
                                                    "\n02.03.2024;-40,00;Bakery\n"));
    MainWindow window;
    ASSERT_NO_FATAL_FAILURE(ShowAndOpen(window, h.Path));
    OverlayDialogHelper::SetHost(window.DataContext()); // as the application does
    CsvImportPanel *dialog = OpenImportDialog(window, csv);
    ASSERT_NE(dialog, nullptr);
    dialog->ImportCsvBankAccountSelector->ViewModel()->SelectAccountById(h.Checking);
    // The larger limit allows for reading the megabyte before Import becomes enabled.
    ASSERT_TRUE(WaitUntil([&] { return dialog->ImportCsvImportButton->isEnabled(); }, 20000));
    QTest::mouseClick(dialog->ImportCsvImportButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return window.Host(OverlayId::Transaction)->isVisible() && Line(window); }));
    TransactionPanel *line = Line(window);
    // Opens the template dialog from the line on display, which passes its statement text on.
    QTest::mouseClick(line->TemplateUpdateButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return window.Host(OverlayId::Template)->isVisible(); }));
    auto *templ = qobject_cast<TemplatePanel *>(window.Host(OverlayId::Template)->Overlay()->DialogContent());
    ASSERT_NE(templ, nullptr);
    const QString raw = templ->TemplateImportRawTxtTextBox->toPlainText();
    // The statement text is cut to its own display limit, a different constant from the one for
    // the transaction's text.
    EXPECT_EQ(raw.size(), TransactionPanelViewModel::StatementTextShownLength);
    // The two spaces are the one after Supermarket and the one at position 0 of the long text; the
    // raw text keeps both.
    EXPECT_TRUE(raw.startsWith(QStringLiteral("Supermarket  xxxxxx")));
    // The proposed name has single spaces and stops after two of the long words, so it is tidied
    // and shortened, unlike the raw text.
    EXPECT_EQ(templ->TemplateNameTextBox->text(), QStringLiteral("Supermarket xxxxxx xxxxxx"));
    EXPECT_LE(templ->TemplateTextTextBox->toPlainText().size(), TransactionPanelViewModel::TextMaxLength);
}

// Closing the window while a line is on display closes the import dialog: its run is stopped
// first, so that the line booked before is kept with the statement's profile, as at any end of a
// run, and the line on display is not booked.
TEST_F(CsvImportWindowTest, ClosingTheWindowDuringARunStopsItAndKeepsItsProfile)
{
    // Made without an IBAN, so the file starts without any profile and the one found at the end
    // must come from the run.
    const Household h = MakeHousehold();
    const QString csv = HomePath(QStringLiteral("statement.csv"));
    ASSERT_NO_FATAL_FAILURE(WriteStatement(csv, "Datum;Betrag;Text\n"
                                                "01.03.2024;-12,50;REWE Markt\n"
                                                "02.03.2024;-40,00;Bakery\n"));
    {
        // The window lives in this block only: it is destroyed before the file is opened again
        // below, so everything it writes while closing is included.
        MainWindow window;
        ASSERT_NO_FATAL_FAILURE(ShowAndOpen(window, h.Path));
        OverlayDialogHelper::SetHost(window.DataContext()); // as the application does
        CsvImportPanel *dialog = OpenImportDialog(window, csv);
        ASSERT_NE(dialog, nullptr);
        dialog->ImportCsvBankAccountSelector->ViewModel()->SelectAccountById(h.Checking);
        ASSERT_TRUE(WaitUntil([&] { return dialog->ImportCsvImportButton->isEnabled(); }));
        QTest::mouseClick(dialog->ImportCsvImportButton, Qt::LeftButton);
        ASSERT_TRUE(
            WaitUntil([&] { return window.Host(OverlayId::Transaction)->isVisible() && Line(window); }));
        TransactionPanel *first = Line(window);
        QTest::mouseClick(first->CopyRawTextToTextButton, Qt::LeftButton);
        first->TargetAccountSelector->ViewModel()->SelectAccountById(h.Food);
        ASSERT_TRUE(WaitUntil([&] { return first->ActionBar->ApplyButton()->isEnabled(); }));
        PressEnter();
        ASSERT_TRUE(WaitUntil([&] { return Line(window) && Line(window) != first; }));
        TransactionPanel *second = Line(window);
        QTest::mouseClick(second->CopyRawTextToTextButton, Qt::LeftButton);
        second->TargetAccountSelector->ViewModel()->SelectAccountById(h.Food);
        ASSERT_TRUE(WaitUntil([&] { return second->ActionBar->ApplyButton()->isEnabled(); }));
        window.close(); // once the window is not busy
        // Closing finishes some time after close() returns; the file being closed is the sign that
        // it went through.
        ASSERT_TRUE(WaitUntil([&] { return !window.DataContext()->IsFileOpen(); }));
        // Lets the remaining queued work finish while the window still exists.
        ASSERT_TRUE(WaitForPostedWork());
    }
    auto connector = std::make_shared<SQLiteDatabaseConnector>(QFileInfo(h.Path).fileName(),
                                                               QFileInfo(h.Path).absolutePath());
    // A fresh connection sees only what was written to disk.
    connector->Open();
    SQLiteDatabaseInterface db(connector);
    EXPECT_EQ(db.GetAllTransactions().RowCount(), 1);
    const std::vector<ImportProfile> profiles = db.GetAllImportProfiles();
    // Exactly one profile, so stopping the run saved it once.
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles.front().AccountId, h.Checking);
    // Counted from zero, 1 is the column Betrag of this statement.
    EXPECT_EQ(profiles.front().ColAmount, 1);
}
