// Everyday keyboard use of the real dialogs: what a user types is what gets stored.
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ShellFixture.h"
#include "accounts/AccountPanel.h"
#include "accounts/AccountSelectorControl.h"
#include "accounts/AccountSelectorViewModel.h"
#include "controls/CurrencyTextBox.h"
#include "controls/DateField.h"
#include "controls/DialogActionBar.h"
#include "controls/DraggableOverlay.h"
#include "controls/OverlayHost.h"
#include "core/General.h"
#include "core/Money.h"
#include "core/OverlayDialogHelper.h"
#include "core/UserSettings.h"
#include "database/Defs.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "database/TransactionTable.h"
#include "dialogs/AppLanguage.h"
#include "dialogs/DisclaimerPanel.h"
#include "dialogs/NewFileWizard.h"
#include "dialogs/NewFileWizardViewModel.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"
#include "shell/MessagePanel.h"
#include "shell/StartTab.h"
#include "support/PostedWork.h"
#include "templates/TemplatePanel.h"
#include "transactions/TransactionFilterPanelViewModel.h"
#include "transactions/TransactionPanel.h"
#include "transactions/TransactionPanelViewModel.h"

namespace {

// Being the initializer of a namespace-scope constant, the registration happens during static
// initialization, so no test has to call it. A single key derivation iteration keeps creating and
// opening the many small database files of these tests quick.
const bool kdfHook =
    TestEnvironment::AddProcessHook([] { SQLiteDatabaseConnector::SetTestKdfIterations(1); });

// The date literals in the cases are chosen around this year: 24.12.2024 must lie outside it,
// 5/2/2026 inside it. Changing it means changing those literals and the "2026-03-01" rows too.
constexpr int FileYear = 2026;

// Base fixture for tests that drive the real main window by keyboard. A test usually calls
// MakeBooks, Show and OpenFileByPathAsync, then moves the focus with TabTo and sends keys with
// Press, and finally compares what the database holds with what was typed.
class DialogTypingTest : public ::testing::Test, public ShellTestBase
{
protected:
    // With version 1 recorded as accepted, the terms do not cover the window when it is shown. The
    // test about the terms sets the version back to 0 to get them on screen.
    void SetUp() override { UserSettings::SetDisclaimerAcceptedVersion(1); }

    // A year-bound file with a few accounts and one transaction ("Shirt", 20.00).
    QString MakeBooks(int year = FileYear)
    {
        // The default year gives books.quorvell and another year, say 2030, gives
        // books-2030.quorvell, so one test can hold files of two years side by side without one
        // overwriting the other.
        const QString path = HomePath(year == FileYear ? QStringLiteral("books.quorvell")
                                                       : QStringLiteral("books-%1.quorvell").arg(year));
        auto connector = SQLiteDatabaseCreator().CreateDB(path, QString());
        {
            // The interface has a block of its own so that it is destroyed before the connector it
            // works on is closed.
            SQLiteDatabaseInterface db(connector);
            db.ChangeGeneral(QStringLiteral("me"), QString(), year, true, QStringLiteral("EUR"), false);
            const int asset = static_cast<int>(AccountTyp::Asset);
            const int expense = static_cast<int>(AccountTyp::Expense);
            CashId = db.CreateAccount(QStringLiteral("Cash 1"), QString(), AccountTyp::Asset, asset, true, 0);
            // Two assets and two expenses give each account selector more than one entry to tell
            // apart. The type-ahead cases depend on these names: "Kre" finds an asset, "Klei" an
            // expense, and "Kx" is the start of neither.
            db.CreateAccount(QStringLiteral("Kreditkarte"), QString(), AccountTyp::Asset, asset, true, 0);
            ClothesId = db.CreateAccount(QStringLiteral("Kleidung"), QString(), AccountTyp::Expense, expense,
                                         true, 0);
            db.CreateAccount(QStringLiteral("Lebensmittel"), QString(), AccountTyp::Expense, expense, true,
                             0);
            // The date is built as ISO text from the year parameter, for example "2026-03-01", so
            // the transaction falls inside the file's own year whichever year was asked for.
            ShirtId = db.CreateTransaction(QStringLiteral("%1-03-01").arg(year), CashId, ClothesId,
                                           QStringLiteral("Shirt"), QString(), 20.0);
        }
        // The file is closed here because the tests open it again by its path, through the view
        // model or a connector of their own.
        connector->Close();
        return path;
    }

    std::unique_ptr<MainWindow> Show()
    {
        auto window = std::make_unique<MainWindow>();
        window->show();
        // Keys are sent to the widget with the focus, and Qt reports one only while a window of
        // the application is active. This is an EXPECT because the ASSERT macros return without a
        // value and cannot stand in a function that returns the window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window;
    }

    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The target is looked up anew for each key, as the key before may have moved the focus.
        // When nothing has the focus, the active window gets the key, as it would from a real
        // keyboard.
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : QApplication::activeWindow(), key, modifiers);
    }

    // Tabs through the dialog until `target` has the focus.
    static bool TabTo(QWidget *target)
    {
        // No key is sent when the target already has the focus. The bound of 40 presses turns a
        // target that cannot be reached by Tab into a false result instead of an endless loop.
        // Each press also really leaves a field, so whatever the dialog does when a field loses
        // the focus takes place on the way.
        for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
            Press(Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    }

    static TransactionPanel *TransactionDialog(MainWindow &window)
    {
        // The cast gives null when the overlay holds something other than a transaction panel, so
        // callers check the result before they use the dialog.
        return qobject_cast<TransactionPanel *>(
            window.Host(OverlayId::Transaction)->Overlay()->DialogContent());
    }

    // Reads the row back from the database instead of asking the dialog, so a test sees what was
    // really stored. A missing row gives "<deleted>", which makes an unwanted deletion fail as a
    // readable text mismatch.
    QString StoredText(MainWindowViewModel &vm, int id)
    {
        const auto row = vm.DbInterface()->GetTransaction(id);
        return row ? row->Value(QStringLiteral("Text")).toString() : QStringLiteral("<deleted>");
    }

    // The ids are 0 until MakeBooks has run and belong to the file it made last. A test that makes
    // two files has to finish its work with the first one's ids before it makes the second.
    int CashId = 0;
    int ClothesId = 0;
    int ShirtId = 0;
};

} // namespace

// Return presses the focused button, never the dialog's OK; Return in a field runs OK; Escape cancels.
TEST_F(DialogTypingTest, ReturnPressesTheFocusedButtonAndEscapeCancels)
{
    // One row of the table: which dialog to open, where to put the focus, which key to press, and
    // the text the database must hold afterwards.
    struct Case
    {
        const char *name;
        bool openDelete;                              // else the edit dialog, text changed
        // A function and not a pointer, because the button is looked up only once the dialog of
        // the running case is open.
        std::function<QWidget *(MainWindow &)> focus; // nullptr: stay in the text field
        Qt::Key key;
        QString storedText;
    };
    const auto cancelOf = [](MainWindow &w) -> QWidget * {
        return TransactionDialog(w)->ActionBar->CancelButton();
    };
    const auto okOf = [](MainWindow &w) -> QWidget * { return TransactionDialog(w)->ActionBar->OkButton(); };
    // The delete confirmation is shown in the message overlay, not in the transaction one, so its
    // Cancel button has to be fetched from there.
    const auto confirmCancel = [](MainWindow &w) -> QWidget * {
        auto *panel = qobject_cast<MessagePanel *>(w.Host(OverlayId::Message)->Overlay()->DialogContent());
        return panel ? panel->ActionBar()->CancelButton() : nullptr;
    };
    // The expected text tells the outcome. The edit cases type one "s" after "Shirt", so "Shirts"
    // means the edit was saved and "Shirt" means it was dropped. For the delete cases "Shirt"
    // means the row is still there.
    const Case cases[] = {
        {"Return on Cancel cancels the edit", false, cancelOf, Qt::Key_Return, QStringLiteral("Shirt")},
        {"keypad Enter on Cancel cancels the edit", false, cancelOf, Qt::Key_Enter, QStringLiteral("Shirt")},
        {"Space on Cancel cancels the edit", false, cancelOf, Qt::Key_Space, QStringLiteral("Shirt")},
        {"Return on OK saves", false, okOf, Qt::Key_Return, QStringLiteral("Shirts")},
        {"Return in a field runs OK", false, nullptr, Qt::Key_Return, QStringLiteral("Shirts")},
        {"Escape cancels the edit", false, nullptr, Qt::Key_Escape, QStringLiteral("Shirt")},
        {"Return on Cancel keeps the transaction", true, confirmCancel, Qt::Key_Return,
         QStringLiteral("Shirt")},
        {"Escape keeps the transaction", true, nullptr, Qt::Key_Escape, QStringLiteral("Shirt")},
    };
    auto window = Show();
    MainWindowViewModel *vm = window->DataContext();
    OverlayDialogHelper::SetHost(vm); // as the application does: the confirmation is asked through it
    vm->OpenFileByPathAsync(MakeBooks());
    WaitForOpen(*vm);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the row back to its starting state, since a case that saves leaves "Shirts" behind
        // and the next one would otherwise start from that.
        vm->DbInterface()->UpdateTransaction(ShirtId, QStringLiteral("2026-03-01"), CashId, ClothesId,
                                             QStringLiteral("Shirt"), QString(), 20.0);
        OverlayHost *host = nullptr;
        ASSERT_TRUE(WaitForPostedWork());
        if (c.openDelete) {
            vm->OpenDeleteTransactionDialog(ShirtId);
            host = window->Host(OverlayId::Message);
        } else {
            vm->OpenEditTransactionDialog(ShirtId);
            ASSERT_TRUE(WaitForPostedWork());
            host = window->Host(OverlayId::Transaction);
            TransactionPanel *dialog = TransactionDialog(*window);
            ASSERT_TRUE(dialog);
            ASSERT_TRUE(TabTo(dialog->TransactionTextTextBox));
            // The cursor goes to the end first so that the typed "s" gives "Shirts", wherever the
            // cursor or selection was when the field got the focus.
            dialog->TransactionTextTextBox->moveCursor(QTextCursor::End);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("s"));
            // Without this check a cancel case could pass for the wrong reason: with OK disabled
            // nothing could have been saved anyway.
            ASSERT_TRUE(dialog->ActionBar->OkButton()->isEnabled());
            if (!c.focus) {
                // With no button to focus, the key is pressed in the single-line amount box, after
                // the text has been changed. This covers both Return running OK and Escape
                // cancelling from inside a field.
                ASSERT_TRUE(TabTo(dialog->TransactionAmountTextBox->InnerTextBox()));
            }
        }
        // Both the overlay and the focus inside it are awaited, because a key sent earlier would
        // reach whatever had the focus in the main window. A focus widget of null does not count
        // as inside the overlay, so the wait simply goes on.
        ASSERT_TRUE(
            WaitUntil([&] { return host->isVisible() && host->isAncestorOf(QApplication::focusWidget()); }));
        if (c.focus) {
            ASSERT_TRUE(TabTo(c.focus(*window)));
        }
        Press(c.key);
        // The overlay must close in all cases, saved or cancelled. Only then is the row read, so
        // the comparison sees the final state.
        EXPECT_TRUE(WaitUntil([&] { return !host->isVisible(); }));
        EXPECT_EQ(StoredText(*vm, ShirtId), c.storedText);
    }
    // The host is a view model that belongs to this test's window, so the helper lets go of it
    // while the window still exists.
    OverlayDialogHelper::SetHost(nullptr);
}

// Outside the dialogs too: Return on a focused start-page button runs it, on the terms Accept accepts.
TEST_F(DialogTypingTest, ReturnPressesTheFocusedButtonOnTheStartPageAndTheTerms)
{
    {
        // This window lives in a block of its own, so it is gone before the second one is shown.
        // Two open windows would compete for activation and focus.
        auto window = Show();
        QPushButton *create = window->StartPage->StartTabCreateFileButton;
        create->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == create; }));
        Press(Qt::Key_Return);
        EXPECT_TRUE(WaitUntil([&] { return window->Host(OverlayId::NewFile)->isVisible(); }));
    }
    // This has to come before the second window is shown: with no accepted version on record, that
    // window puts up the terms by itself.
    UserSettings::SetDisclaimerAcceptedVersion(0);
    auto window = Show();
    ASSERT_TRUE(WaitUntil([&] { return window->Host(OverlayId::Disclaimer)->isVisible(); }));
    auto *terms =
        qobject_cast<DisclaimerPanel *>(window->Host(OverlayId::Disclaimer)->Overlay()->DialogContent());
    ASSERT_TRUE(terms);
    ASSERT_TRUE(TabTo(terms->DisclaimerAcceptButton));
    Press(Qt::Key_Return);
    EXPECT_FALSE(window->Host(OverlayId::Disclaimer)->isVisible());
    // Closing the overlay is not enough. The acceptance must also be recorded as version 1, the
    // same value SetUp writes to keep the terms away.
    EXPECT_EQ(UserSettings::DisclaimerAcceptedVersion(), 1);
}

namespace {

// The program's language for one test, English again afterwards.
class Language
{
public:
    // Meant to be a local object. Created inside a loop body, it switches the language for that
    // one case, and each case therefore starts from English again.
    Language(MainWindowViewModel *vm, const char *language) : _vm(vm)
    {
        // The window's own switch offers English and German; French comes from the settings.
        if (QLatin1String(language) == QLatin1String("fr"))
            AppLanguage::SetLanguage(QStringLiteral("fr"));
        else
            vm->ChangeLanguageCommand()->Execute(QString::fromLatin1(language));
    }
    // Runs on each way out of the scope, including the early return of a failed ASSERT, so a
    // failing case does not leave its language to the next test. It also ends French, which was
    // set without the window's command.
    ~Language() { _vm->ChangeLanguageCommand()->Execute(QStringLiteral("en")); }

private:
    // Not owned; the view model must outlive this object. In the tests it does, because the window
    // sits in the fixture while this object is local to the test body.
    MainWindowViewModel *_vm;
};

// Replaces what a box holds the way a user would: focus it, select all, type over it. With an
// empty text it only selects and the old content stays, so callers with nothing to type skip the
// call.
void Retype(QWidget *box, const QString &text)
{
    box->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(WaitUntil([box] { return QApplication::focusWidget() == box; }));
    // Line edits are selected directly, and the Ctrl+A that follows does the same for any other
    // kind of box. Without a selection the typed text would be added to the old.
    if (auto *line = qobject_cast<QLineEdit *>(box)) line->selectAll();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    // Key by key, as text events (the euro sign has no key of its own).
    for (QChar c : text) {
        // The key code is 0 and only the text carries the character, so any character can be sent,
        // even one no key code stands for. The event goes to whatever has the focus at that
        // moment, so a box that passes the focus on is followed.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(QApplication::focusWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(QApplication::focusWidget(), &release);
    }
}

} // namespace

// Adds a ready-made new-transaction dialog to the base fixture. Window and view model are members,
// not locals of OpenNew, so the panel pointer it returns stays usable for the rest of the test.
class TransactionTyping : public DialogTypingTest
{
protected:
    // A new transaction, valid but for what the case types.
    TransactionPanel *OpenNew()
    {
        _window = Show();
        _vm = _window->DataContext();
        _vm->OpenFileByPathAsync(MakeBooks());
        WaitForOpen(*_vm);
        _vm->OpenNewTransactionDialog();
        TransactionPanel *dialog = TransactionDialog(*_window);
        // Reports failure by a null pointer, since the ASSERT macros need a function returning
        // void. Each test asserts the result right after the call.
        if (!dialog || !WaitUntil([&] { return dialog->isAncestorOf(QApplication::focusWidget()); }))
            return nullptr;
        if (!WaitForPostedWork()) return nullptr; // the posted set-up of the fields runs
        TransactionPanelViewModel *model = dialog->DataContext();
        // The values are set only after the posted work has run, so the set-up of the fields
        // cannot overwrite them. With both accounts, a text, 5.00 and a date in the file's year,
        // the form can be saved until a case spoils one of them.
        model->SourceAccountSelectorVM()->SelectAccountById(CashId);
        model->TargetAccountSelectorVM()->SelectAccountById(ClothesId);
        model->SetText(QStringLiteral("Hemd"));
        model->SetAmount(Money::FromUnits(5));
        model->SetDate(QDate(FileYear, 5, 1));
        return dialog;
    }
    // Counts the rows in the database, so a test can tell a real save, exactly one row more, from
    // a dialog that merely closed.
    int StoredCount() { return _vm->DbInterface()->GetTransactionRows().RowCount(); }

    std::unique_ptr<MainWindow> _window;
    MainWindowViewModel *_vm = nullptr;
};

// Amounts typed key by key: what the box reads is what the user meant, or an error that blocks OK.
TEST_F(TransactionTyping, AmountsAreReadAsMeantOrRefused)
{
    struct Case
    {
        const char *language;
        QString typed;
        std::optional<std::int64_t> cents; // nullopt: refused with the amount error
    };
    // A single separator followed by one or two digits is read as the decimal point whatever the
    // language: "85.40" in German is 8540 cents, "12,50" in English 1250. Where both separators
    // occur, the last one is the decimal: "1.234,50" and "1,234.50" are both 123450 cents.
    // "12,3,4" has no sensible reading and is refused in both languages.
    const Case cases[] = {
        {"de", "85.40", 8540}, {"de", "12.5", 1250},  {"de", "1.234,50", 123450}, {"de", "12,3,4", {}},
        {"de", "1.23", 123},   {"en", "12,50", 1250}, {"en", "1,234.50", 123450}, {"en", "12,3,4", {}},
    };
    TransactionPanel *dialog = OpenNew();
    ASSERT_TRUE(dialog);
    TransactionPanelViewModel *model = dialog->DataContext();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.typed.toStdString());
        // The switch comes before the typing, so the text is entered and read under the language
        // of the case.
        Language language(_vm, c.language);
        Retype(dialog->TransactionAmountTextBox->InnerTextBox(), c.typed);
        // Moves on with Tab, so the checks see the amount as it stands after the user has left the
        // box, not halfway through typing.
        ASSERT_TRUE(TabTo(dialog->TransactionTextTextBox));
        if (c.cents) {
            EXPECT_EQ(model->Amount(), Money::FromCents(*c.cents));
            EXPECT_TRUE(dialog->ActionBar->OkButton()->isEnabled());
        } else {
            // A refused text must not be reformatted or emptied when the focus leaves, or the user
            // could not see what to correct.
            EXPECT_EQ(dialog->TransactionAmountTextBox->Text(), c.typed) << "kept as typed";
            EXPECT_FALSE(dialog->ActionBar->OkButton()->isEnabled());
            EXPECT_EQ(model->ValidationMessage(),
                      General::GetResource(QStringLiteral("ValidationInvalidAmountError")));
        }
    }
}

// Dates: one outside the file's year is named in words before saving; one that is no date stays
// as typed, marked, and blocks OK (and Enter) until fixed.
TEST_F(TransactionTyping, DatesOutsideTheYearOrInvalidAreShownAndBlockOk)
{
    struct Case
    {
        const char *language;
        QString typed;
        const char *messageKey;
    };
    // The same text can be a date in one language and none in another: "24.12." is refused in
    // English, while German fills in the year for such a text. "32.12." fails on the day. The two
    // dates of 2024 are real dates, written day first and month first, and fail only on the year.
    const Case cases[] = {
        {"de", "24.12.2024", "ValidationDateOutsideYear"},
        {"de", "32.12.", "ValidationInvalidDate"},
        {"en", "24.12.", "ValidationInvalidDate"},
        {"en", "12/24/2024", "ValidationDateOutsideYear"},
    };
    TransactionPanel *dialog = OpenNew();
    ASSERT_TRUE(dialog);
    TransactionPanelViewModel *model = dialog->DataContext();
    const int before = StoredCount();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.typed.toStdString());
        Language language(_vm, c.language);
        // Starts each case from a valid date, so the error seen afterwards comes from this case's
        // text and not from the one before.
        model->SetDate(QDate(FileYear, 5, 1));
        Retype(dialog->DatePicker->Editor(), c.typed);
        // Checked while the focus is still in the date box: OK has to be off as soon as the text
        // is wrong. The Return that follows must then neither close the dialog nor add a row.
        EXPECT_FALSE(dialog->ActionBar->OkButton()->isEnabled());
        Press(Qt::Key_Return);
        EXPECT_TRUE(_window->Host(OverlayId::Transaction)->isVisible());
        EXPECT_EQ(StoredCount(), before);
        ASSERT_TRUE(TabTo(dialog->TransactionTextTextBox));
        if (QString::fromLatin1(c.messageKey) == QLatin1String("ValidationInvalidDate")) {
            EXPECT_EQ(dialog->DatePicker->Editor()->text(), c.typed) << "kept as typed";
        } else {
            // A date of the wrong year is still taken over by the model, here 24 December 2024 in
            // both cases. Only saving it is blocked.
            EXPECT_EQ(model->Date(), QDate(2024, 12, 24));
        }
        const QString message = model->ValidationMessage();
        // Only the first 12 characters are compared, because the shown message carries the file's
        // year inside it. That year is checked on its own below.
        EXPECT_TRUE(message.startsWith(General::GetResource(QString::fromLatin1(c.messageKey)).left(12)))
            << message.toStdString();
        // The word would show that the text of a failed SQL statement had reached the user in
        // place of a message in plain words.
        EXPECT_FALSE(message.contains(QStringLiteral("INSERT")));
        if (QString::fromLatin1(c.messageKey) == QLatin1String("ValidationDateOutsideYear")) {
            EXPECT_TRUE(message.contains(QString::number(FileYear)));
        }
    }
    // Fixed, it saves.
    Retype(dialog->DatePicker->Editor(), QStringLiteral("5/2/2026"));
    // The loop's language object is gone, so the box reads English again and 5/2/2026 is 2 May,
    // not 5 February. The model has the date although the focus never left the box, and that is
    // why Return can save at once.
    EXPECT_EQ(model->Date(), QDate(FileYear, 5, 2));
    ASSERT_TRUE(dialog->ActionBar->OkButton()->isEnabled());
    Press(Qt::Key_Return);
    EXPECT_EQ(StoredCount(), before + 1);
}

// The calendar offers only the file's year.
TEST_F(TransactionTyping, CalendarOffersOnlyTheFilesYear)
{
    TransactionPanel *dialog = OpenNew();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->DatePicker->CalendarButton(), Qt::LeftButton);
    // Looked up only after the click on the button. The calendar is found by its type among the
    // children of the date field.
    auto *calendar = dialog->DatePicker->findChild<QCalendarWidget *>();
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->minimumDate(), QDate(FileYear, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(FileYear, 12, 31));
    calendar->hide();
}

// Type-ahead in the account selector: the typed text, spaces included, is a prefix of the shown
// name (else of the path); no match selects nothing.
TEST_F(TransactionTyping, AccountTypeAheadPicksTheTypedAccountOrNone)
{
    struct Case
    {
        bool source;
        QString typed;
        QString selected; // "" none
    };
    // The order of the cases matters. OK needs both accounts, and "Kx" leaves its side without
    // one, so the target is made valid again with "Le" before the source cases begin. The source
    // side ends on "Kx", after which nothing needs OK.
    const Case cases[] = {
        {false, "Klei", "Kleidung"},   {false, "Kx", ""},
        {false, "Le", "Lebensmittel"}, {true, "Cash 1", "Cash 1"},
        {true, "Kre", "Kreditkarte"},  {true, "Kx", ""},
    };
    TransactionPanel *dialog = OpenNew();
    ASSERT_TRUE(dialog);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        AccountSelectorControl *selector =
            c.source ? dialog->SourceAccountSelector : dialog->TargetAccountSelector;
        ASSERT_TRUE(TabTo(selector));
        // A pause ends the previous type-ahead.
        ASSERT_TRUE(WaitUntil([&] { return !selector->IsTypingAhead(); }, 3000));
        // Keys typed in quick succession form one search text. Without the wait above, "Kx" after
        // "Kre" in the same selector would be searched as "KreKx".
        QTest::keyClicks(selector, c.typed);
        // In a plain Qt combo box Space opens the list. Here it has to count as part of the name,
        // or "Cash 1" could not be typed.
        EXPECT_FALSE(selector->view()->isVisible()) << "the space did not open the list";
        AccountSelectorViewModel *model = c.source ? dialog->DataContext()->SourceAccountSelectorVM()
                                                   : dialog->DataContext()->TargetAccountSelectorVM();
        const AccountViewModel *account = model->SelectedParentAccount();
        EXPECT_EQ(account ? account->Name() : QString(), c.selected);
        // OK follows the selection directly: after "Kx" the earlier account must not silently
        // remain chosen, as the entry could then be saved to an account the user did not mean.
        EXPECT_EQ(dialog->ActionBar->OkButton()->isEnabled(), !c.selected.isEmpty());
    }
}

// Return on a form that cannot be saved says why above the buttons and puts the focus on the
// field the reason speaks of, so the next keys go there. A name typed into an account box that
// matches no listed account stays in the box, marked, and leaves no account chosen under it.
TEST_F(TransactionTyping, ReturnThatCannotSaveSaysWhyAndGoesToTheFieldThatBlocks)
{
    TransactionPanel *dialog = OpenNew();
    ASSERT_TRUE(dialog);
    TransactionPanelViewModel *model = dialog->DataContext();
    AccountSelectorControl *source = dialog->SourceAccountSelector;
    QLineEdit *amount = dialog->TransactionAmountTextBox->InnerTextBox();
    QLineEdit *date = dialog->DatePicker->Editor();
    QLabel *reason = dialog->ActionBar->ValidationReasonText();
    const int before = StoredCount();
    // Each case spoils one field, moves the focus elsewhere and presses Return. The field to start
    // from always differs from the blocking one, so finding the focus on the blocking field proves
    // that the dialog moved it there.
    struct Case
    {
        const char *name;
        std::function<void()> spoil;
        QWidget *from;
        QWidget *blocking;
        const char *messageKey;
    };
    const Case cases[] = {
        {"an expense typed as the source",
         [&] {
             // "Kleidung" exists, but as an expense, and the source selector does not offer it. So
             // a real account name still ends as unmatched text with no source chosen.
             ASSERT_TRUE(TabTo(source));
             ASSERT_TRUE(WaitUntil([&] { return !source->IsTypingAhead(); }, 3000));
             QTest::keyClicks(source, QStringLiteral("Kleidung"));
         },
         date, source, "ValidationSelectSourceAccount"},
        {"the text erased",
         [&] {
             ASSERT_TRUE(TabTo(dialog->TransactionTextTextBox));
             QTest::keyClick(dialog->TransactionTextTextBox, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(dialog->TransactionTextTextBox, Qt::Key_Backspace);
         },
         amount, dialog->TransactionTextTextBox, "ValidationEnterTransactionDescription"},
        {"no amount", [&] { Retype(amount, QStringLiteral("0")); }, date, amount,
         "ValidationAmountGreaterThanZero"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        ASSERT_TRUE(TabTo(c.from));
        // The form is already invalid here, but the reason stays hidden until the user tries to
        // save. It would otherwise appear in the middle of filling in the form.
        EXPECT_FALSE(reason->isVisible()) << "not before Return asks";
        Press(Qt::Key_Return);
        EXPECT_EQ(StoredCount(), before);
        ASSERT_TRUE(_window->Host(OverlayId::Transaction)->isVisible());
        EXPECT_TRUE(reason->isVisible());
        EXPECT_EQ(reason->text(), General::GetResource(QString::fromLatin1(c.messageKey)));
        // The label gets its final size from the layout, which may take a moment, hence the wait.
        // It has to be at least as wide as its whole text on one line and at least one line high,
        // so a visible but cut-off reason fails.
        EXPECT_TRUE(WaitUntil([&] {
            return reason->width() >= reason->fontMetrics().horizontalAdvance(reason->text()) &&
                   reason->height() >= reason->fontMetrics().height();
        })) << "the reason has the room to be read";
        EXPECT_EQ(QApplication::focusWidget(), c.blocking);
        // Made whole again, the reason goes.
        model->SourceAccountSelectorVM()->SelectAccountById(CashId);
        model->SetText(QStringLiteral("Hemd"));
        model->SetAmount(Money::FromUnits(5));
        EXPECT_FALSE(reason->isVisible());
    }

    // The unmatched name stays in the box, marked, until an account is chosen; the account that
    // was chosen before is not kept under it.
    ASSERT_TRUE(TabTo(source));
    ASSERT_TRUE(WaitUntil([&] { return !source->IsTypingAhead(); }, 3000));
    QTest::keyClicks(source, QStringLiteral("Kleidung"));
    // Cash 1 was chosen just before. If it stayed selected under the unmatched name, Return would
    // book to an account the box does not show.
    EXPECT_EQ(model->SourceAccountSelectorVM()->SelectedParentAccount(), nullptr);
    EXPECT_EQ(source->UnmatchedText(), QStringLiteral("Kleidung"));
    const QImage shown = source->grab().toImage();
    // Renders the selector and samples its left edge at half height, where the frame runs, so the
    // mark is checked as it is drawn and not by a flag.
    EXPECT_EQ(shown.pixelColor(0, shown.height() / 2), QColor(0xD3, 0x2F, 0x2F)) << "the box is marked";
    // The pause starts a new search; otherwise "Kre" would be appended to "Kleidung" and match
    // nothing.
    ASSERT_TRUE(WaitUntil([&] { return !source->IsTypingAhead(); }, 3000));
    QTest::keyClicks(source, QStringLiteral("Kre"));
    ASSERT_TRUE(model->SourceAccountSelectorVM()->SelectedParentAccount());
    EXPECT_EQ(model->SourceAccountSelectorVM()->SelectedParentAccount()->Name(),
              QStringLiteral("Kreditkarte"));
    EXPECT_TRUE(source->UnmatchedText().isEmpty());
    // Whole, Return saves.
    Press(Qt::Key_Return);
    EXPECT_EQ(StoredCount(), before + 1);
}

// The filter's date boxes keep the typed date; its amount boxes read amounts as the amount
// boxes do; what they cannot read is marked and keeps Apply (and Enter) from running.
TEST_F(TransactionTyping, FilterTakesTypedDatesAndAmountsOrBlocksApply)
{
    struct Case
    {
        const char *box;
        QString typed;
        bool applies;
        // Given only for texts that must be accepted; it is called after the filter has been
        // applied. Refused texts have nothing to compare, so theirs is null.
        std::function<bool(const TransactionFilterCriteria &)> check;
    };
    // Unlike a transaction's date, a filter date may lie outside the file's year, so 01.06.2024 is
    // accepted. The euro sign after an amount is fine, and "85.40" is 85.40 in German too. The
    // brackets of "(10)" never get into the box, which leaves 10, but the minus of "10-" does and
    // makes the text unreadable.
    const Case cases[] = {
        {"FilterDateMinPicker", "10.12.2026", true,
         [](const TransactionFilterCriteria &f) { return f.DateMin == QDate(2026, 12, 10); }},
        {"FilterDateMinPicker", "01.06.2024", true,
         [](const TransactionFilterCriteria &f) { return f.DateMin == QDate(2024, 6, 1); }},
        {"FilterDateMaxPicker", "32.12.", false, nullptr},
        {"FilterAmountMinTextBox", "50 €", true,
         [](const TransactionFilterCriteria &f) { return f.AmountMin == 50.0; }},
        {"FilterAmountMinTextBox", "85.40", true,
         [](const TransactionFilterCriteria &f) { return f.AmountMin == 85.40; }},
        // The amount box's key filter drops what no amount has, as in the transaction dialog.
        {"FilterAmountMaxTextBox", "(10)", true,
         [](const TransactionFilterCriteria &f) { return f.AmountMax == 10.0; }},
        {"FilterAmountMaxTextBox", "10-", false, nullptr},
        {"FilterAmountMaxTextBox", "12,3,4", false, nullptr},
    };
    // Sets up the window without OpenNew, because the filter is a panel of its own and needs no
    // transaction dialog underneath.
    _window = Show();
    _vm = _window->DataContext();
    _vm->OpenFileByPathAsync(MakeBooks());
    WaitForOpen(*_vm);
    Language language(_vm, "de");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed.toStdString());
        // The command is a toggle. A case that applied its filter leaves it active, so one call
        // switches it off and the next one opens the panel. Without the first call the panel would
        // not appear after such a case.
        if (_vm->IsTransactionFilterActive()) _vm->FilterTransactionsCommand()->Execute(); // switched off
        _vm->FilterTransactionsCommand()->Execute();
        ASSERT_TRUE(WaitUntil([&] { return _window->Host(OverlayId::TransactionFilter)->isVisible(); }));
        ASSERT_TRUE(WaitForPostedWork()); // the posted set-up of the amount boxes runs
        QWidget *panel = _window->Host(OverlayId::TransactionFilter)->Overlay()->DialogContent();
        TransactionFilterPanelViewModel *filter = _vm->GetTransactionFilterPanelViewModel();
        // Both date limits are switched on so that whichever date box the case types into counts.
        // The upper one is set to 31 December of the file's year, the same starting value for each
        // case.
        filter->SetUseDateMin(true);
        filter->SetUseDateMax(true);
        filter->SetDateMax(QDate(FileYear, 12, 31));
        QWidget *box = panel->findChild<QWidget *>(QString::fromLatin1(c.box));
        ASSERT_TRUE(box);
        // The named child is a composite control, while the keys and the mark belong to the line
        // edit inside it. At most one of the two casts applies, since the inner editor found by
        // the first is no amount box.
        if (auto *date = qobject_cast<DateField *>(box)) box = date->Editor();
        if (auto *amount = qobject_cast<CurrencyTextBox *>(box)) box = amount->InnerTextBox();
        Retype(box, c.typed);
        auto *apply = panel->findChild<QPushButton *>(QStringLiteral("FilterApplyButton"));
        EXPECT_EQ(apply->isEnabled(), c.applies);
        Press(Qt::Key_Return);
        // Return has to behave exactly as the Apply button would: it closes the panel when the
        // input is good and leaves it open when it is not.
        EXPECT_EQ(_window->Host(OverlayId::TransactionFilter)->isVisible(), !c.applies);
        if (c.applies) {
            EXPECT_TRUE(c.check(filter->GetFilterCriteria()));
        } else {
            EXPECT_FALSE(box->styleSheet().isEmpty()) << "marked";
            // Clears the refused text before Escape closes the panel, so it is not carried over
            // into the next case.
            filter->ResetFilter();
            Press(Qt::Key_Escape);
        }
        ASSERT_TRUE(WaitUntil([&] { return !_window->Host(OverlayId::TransactionFilter)->isVisible(); }));
    }
}

// After every save that keeps the dialog open for the next entry, the amount box's text is
// selected: the next amount typed replaces it ("0,00" and "12,50" never make "0,00,50").
TEST_F(TransactionTyping, TheNextEntryAfterASaveTakesTheTypedAmount)
{
    struct Case
    {
        const char *name;
        std::function<void(TransactionPanel *)> save;
    };
    // Four ways to the same save, and they start with the focus in different places. Each of them
    // has to end with the focus in the amount box and its text selected, not just the one that
    // began there.
    const Case cases[] = {
        {"Return in the amount box",
         [](TransactionPanel *d) {
             ASSERT_TRUE(TabTo(d->TransactionAmountTextBox->InnerTextBox()));
             Press(Qt::Key_Return);
         }},
        {"a click on Apply",
         [](TransactionPanel *d) { QTest::mouseClick(d->ActionBar->ApplyButton(), Qt::LeftButton); }},
        {"Space on the focused Apply",
         [](TransactionPanel *d) {
             ASSERT_TRUE(TabTo(d->ActionBar->ApplyButton()));
             Press(Qt::Key_Space);
         }},
        {"Return on the focused Apply",
         [](TransactionPanel *d) {
             ASSERT_TRUE(TabTo(d->ActionBar->ApplyButton()));
             Press(Qt::Key_Return);
         }},
    };
    TransactionPanel *dialog = OpenNew();
    ASSERT_TRUE(dialog);
    TransactionPanelViewModel *model = dialog->DataContext();
    Language language(_vm, "de");
    QLineEdit *amount = dialog->TransactionAmountTextBox->InnerTextBox();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog is the same one throughout and stays open after a save, so each case fills in
        // the accounts, text and amount again before saving.
        model->SourceAccountSelectorVM()->SelectAccountById(CashId);
        model->TargetAccountSelectorVM()->SelectAccountById(ClothesId);
        model->SetText(QStringLiteral("Hemd"));
        Retype(amount, QStringLiteral("5"));
        const int before = StoredCount();
        c.save(dialog);
        ASSERT_TRUE(WaitUntil([&] { return StoredCount() == before + 1; }));
        EXPECT_TRUE(_window->Host(OverlayId::Transaction)->isVisible()) << "open for the next entry";
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == amount; }));
        // Plain key clicks are used here on purpose in place of Retype, which would select the
        // text itself and hide a missing selection. If the box only had the focus, the keys would
        // be inserted into the amount left there.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12,50"));
        EXPECT_EQ(dialog->TransactionAmountTextBox->Text(), QStringLiteral("12,50"));
        EXPECT_EQ(model->Amount(), Money::FromCents(1250));
    }
}

// A file bound to another year than today's (as a year-end close makes it): the dialogs propose
// dates in its year, and a date typed without a year is one of its year, not of today's nor of
// the date entered last in the old file.
TEST_F(TransactionTyping, AFileOfAnotherYearProposesAndCompletesDatesInItsYear)
{
    // Taken from the clock, so the second file's year is always one ahead of today and "today's
    // year" would be a visibly wrong answer in it.
    const int oldYear = QDate::currentDate().year();
    const int year = oldYear + 1;
    _window = Show();
    _vm = _window->DataContext();
    Language language(_vm, "de");
    // Fills in a new transaction, with the date typed last, and saves it with a click on OK. It
    // returns nothing so that ASSERT can be used inside; a failure there leaves only this
    // function, not the test.
    auto saveWithOk = [&](TransactionPanel *dialog, const QString &date) {
        TransactionPanelViewModel *model = dialog->DataContext();
        model->SourceAccountSelectorVM()->SelectAccountById(CashId);
        model->TargetAccountSelectorVM()->SelectAccountById(ClothesId);
        model->SetText(QStringLiteral("Brot"));
        Retype(dialog->TransactionAmountTextBox->InnerTextBox(), QStringLiteral("3"));
        Retype(dialog->DatePicker->Editor(), date);
        EXPECT_TRUE(dialog->DatePicker->Editor()->styleSheet().isEmpty()) << "not marked";
        ASSERT_TRUE(dialog->ActionBar->OkButton()->isEnabled());
        QTest::mouseClick(dialog->ActionBar->OkButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return !_window->Host(OverlayId::Transaction)->isVisible(); }));
    };
    // Hands back the panel even after a failed expectation, possibly null, so the test asserts it
    // before use.
    auto openNew = [&] {
        _vm->OpenNewTransactionDialog();
        TransactionPanel *dialog = TransactionDialog(*_window);
        EXPECT_TRUE(dialog && WaitUntil([&] { return dialog->isAncestorOf(QApplication::focusWidget()); }));
        EXPECT_TRUE(WaitForPostedWork());
        return dialog;
    };
    auto shown = [](const QDate &date) { return QLocale().toString(date, QStringLiteral("dd.MM.yyyy")); };

    // The last entry in the old year's file.
    _vm->OpenFileByPathAsync(MakeBooks(oldYear));
    WaitForOpen(*_vm);
    TransactionPanel *dialog = openNew();
    ASSERT_TRUE(dialog);
    // Typed without a year, "17.12." is completed to 17 December of the open file's year.
    saveWithOk(dialog, QStringLiteral("17.12."));
    // The last created date is static, so it outlives the dialog and the file. That is what makes
    // the next step meaningful: it now holds a date of the old year while the new file is opened.
    EXPECT_EQ(TransactionPanelViewModel::LastCreatedDate(), QDate(oldYear, 12, 17));

    // The new year's file.
    _vm->OpenFileByPathAsync(MakeBooks(year));
    WaitForOpen(*_vm);
    ASSERT_TRUE(_vm->CurrentFilePath().endsWith(QStringLiteral("books-%1.quorvell").arg(year)));
    dialog = openNew();
    ASSERT_TRUE(dialog);
    // The remembered 17 December belongs to another year and must not be proposed here. The first
    // day of the file's year takes its place.
    EXPECT_EQ(dialog->DataContext()->Date(), QDate(year, 1, 1));
    // Compares only the end of the text, which leaves room for anything the box writes in front of
    // the date.
    EXPECT_TRUE(dialog->DatePicker->Editor()->text().endsWith(shown(QDate(year, 1, 1))));
    saveWithOk(dialog, QStringLiteral("15.3."));
    const TransactionTable rows = _vm->DbInterface()->GetTransactionRows();
    int stored = 0;
    // Dates in the table are whole numbers of the form yyyymmdd, so 15 March is the year times
    // 10000 plus 315, for example 20270315 for 2027. The "Shirt" row of 1 March ends in 0301 and
    // is not counted, so exactly one match is expected.
    for (int i = 0; i < rows.RowCount(); ++i)
        stored += rows.Row(i).Date == year * 10000 + 315;
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(TransactionPanelViewModel::LastCreatedDate(), QDate(year, 3, 15));

    // The filter's default range and its typed dates.
    TransactionPanelViewModel::ResetLastCreatedDate();
    // With the last created date forgotten, the panel has nothing to go by but the file, and its
    // range has to run from the first to the last day of that year.
    _vm->FilterTransactionsCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return _window->Host(OverlayId::TransactionFilter)->isVisible(); }));
    QWidget *panel = _window->Host(OverlayId::TransactionFilter)->Overlay()->DialogContent();
    auto *from = panel->findChild<DateField *>(QStringLiteral("FilterDateMinPicker"));
    auto *to = panel->findChild<DateField *>(QStringLiteral("FilterDateMaxPicker"));
    ASSERT_TRUE(from && to);
    EXPECT_EQ(from->Date(), QDate(year, 1, 1));
    EXPECT_EQ(to->Date(), QDate(year, 12, 31)) << "the file's whole year";
    TransactionFilterPanelViewModel *filter = _vm->GetTransactionFilterPanelViewModel();
    filter->SetUseDateMin(true);
    filter->SetUseDateMax(true);
    Retype(from->Editor(), QStringLiteral("1.2."));
    Retype(to->Editor(), QStringLiteral("31.3."));
    // The criteria are read without applying the filter, so both dates must have been taken over
    // as they were typed, each completed with the file's year.
    const TransactionFilterCriteria criteria = filter->GetFilterCriteria();
    EXPECT_EQ(criteria.DateMin, QDate(year, 2, 1));
    EXPECT_EQ(criteria.DateMax, QDate(year, 3, 31));
    Press(Qt::Key_Escape);
}

// A date outside the file's year is marked where the user looks, as one that is no date: red
// frame, the reason in the box's tool tip and in the (i); the dialog keeps its width meanwhile.
TEST_F(TransactionTyping, ADateOutsideTheYearIsMarkedWithItsReasonAndTheDialogKeepsItsWidth)
{
    TransactionPanel *dialog = OpenNew();
    ASSERT_TRUE(dialog);
    TransactionPanelViewModel *model = dialog->DataContext();
    // Both languages write the day first, so the same typed texts work in each. The reasons differ
    // in wording and length, which puts the fixed width of the dialog to the test twice.
    for (const char *language : {"de", "fr"}) {
        SCOPED_TRACE(language);
        Language session(_vm, language);
        model->SetDate(QDate(FileYear, 5, 1));
        ASSERT_TRUE(WaitForPostedWork());
        DraggableOverlay *frame = _window->Host(OverlayId::Transaction)->Overlay();
        QFrame *info = dialog->ActionBar->InfoIconBorder();
        ASSERT_FALSE(info->isVisible());
        // Measured while the (i) is hidden. The comparison further down, after the posted layout
        // work has run, shows whether its appearance widened the dialog.
        const int width = frame->width();
        QLineEdit *editor = dialog->DatePicker->Editor();
        EXPECT_TRUE(editor->styleSheet().isEmpty());

        Retype(editor, QStringLiteral("24.12.2024"));
        ASSERT_TRUE(TabTo(dialog->TransactionTextTextBox));
        const QString reason = model->DateError();
        EXPECT_TRUE(reason.contains(QString::number(FileYear)))
            << reason.toStdString() << " / " << editor->text().toStdString();
        EXPECT_TRUE(info->isVisible());
        EXPECT_EQ(info->toolTip(), reason);
        EXPECT_EQ(editor->toolTip(), reason);
        // The style is remembered so that the mark for a wrong year can be compared with the one
        // for a text that is no date. They must be identical, with only the tool tip telling them
        // apart.
        const QString marked = editor->styleSheet();
        EXPECT_FALSE(marked.isEmpty());
        ASSERT_TRUE(WaitForPostedWork());
        EXPECT_EQ(frame->width(), width) << "the (i) takes no room of its own";

        // Marked as text that is no date is.
        Retype(editor, QStringLiteral("32.12."));
        EXPECT_EQ(editor->styleSheet(), marked);
        EXPECT_EQ(editor->toolTip(), General::GetResource(QStringLiteral("ValidationInvalidDate")));
        EXPECT_EQ(info->toolTip(), editor->toolTip());
        EXPECT_FALSE(dialog->ActionBar->OkButton()->isEnabled());

        // "2.5." is completed to 2 May of the file's year, a valid date. Frame, tool tip and (i)
        // must all go away together and OK must come back, or a corrected field would still look
        // wrong.
        Retype(editor, QStringLiteral("2.5."));
        ASSERT_TRUE(TabTo(dialog->TransactionTextTextBox));
        EXPECT_TRUE(editor->styleSheet().isEmpty());
        EXPECT_TRUE(editor->toolTip().isEmpty());
        EXPECT_FALSE(info->isVisible());
        EXPECT_TRUE(dialog->ActionBar->OkButton()->isEnabled());
    }
}

// The template dialog's Text field takes every key, as the transaction dialog's does.
TEST_F(DialogTypingTest, TextFieldsTakeEveryKey)
{
    const QString path = MakeBooks();
    auto window = Show();
    MainWindowViewModel *vm = window->DataContext();
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    // Each function opens its dialog and returns that dialog's text field, or null if the expected
    // panel is not there. They are called one at a time in the loop, so the second dialog opens
    // only after the first was left with Escape.
    const std::function<QPlainTextEdit *()> fields[] = {
        [&] {
            vm->AddTemplateCommand()->Execute();
            auto *panel =
                qobject_cast<TemplatePanel *>(window->Host(OverlayId::Template)->Overlay()->DialogContent());
            return panel ? panel->TemplateTextTextBox : nullptr;
        },
        [&] {
            vm->OpenNewTransactionDialog();
            TransactionPanel *dialog = TransactionDialog(*window);
            return dialog ? dialog->TransactionTextTextBox : nullptr;
        },
    };
    for (const auto &open : fields) {
        QPlainTextEdit *field = open();
        ASSERT_TRUE(field);
        ASSERT_TRUE(TabTo(field));
        QTest::keyClicks(field, QStringLiteral("Hallo Welt"));
        EXPECT_EQ(field->toPlainText(), QStringLiteral("Hallo Welt"));
        // Backspace at the end gives "Hallo Wel", Home and Delete give "allo Wel", and the typed
        // "h" gives "hallo Wel". If the dialog swallowed any of these keys, the final text would
        // differ.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, QStringLiteral("h"));
        EXPECT_EQ(field->toPlainText(), QStringLiteral("hallo Wel"));
        Press(Qt::Key_Escape);
    }
}

// Step 4 of the wizard goes on only with a password typed twice, or with "no password" ticked.
TEST_F(DialogTypingTest, WizardStepFourNeedsThePasswordOrNoPassword)
{
    struct Case
    {
        QString password;
        QString confirmation;
        bool skip;
        bool goesOn;
    };
    // One box filled and the other empty fails in both directions, as do two different entries.
    // Two empty boxes do match each other, but count only when the password was knowingly skipped.
    const Case cases[] = {
        {"", "", false, false},
        {"secret", "", false, false},
        {"", "secret", false, false},
        {"secret", "other", false, false},
        {"secret", "secret", false, true},
        {"", "", true, true},
    };
    auto window = Show();
    MainWindowViewModel *vm = window->DataContext();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password.toStdString() + "/" + c.confirmation.toStdString());
        vm->NewFileCommand()->Execute();
        NewFileWizardViewModel *wizard = vm->GetNewFileWizardViewModel();
        ASSERT_TRUE(wizard);
        auto *view =
            qobject_cast<NewFileWizard *>(window->Host(OverlayId::NewFile)->Overlay()->DialogContent());
        ASSERT_TRUE(view);
        wizard->SetFolderPath(HomePath(QString()));
        wizard->SetFileName(QStringLiteral("Wizard"));
        // Three steps forward lead from step 1 to step 4. Folder and file name are set beforehand
        // because the wizard would not get past the earlier steps without them.
        for (int step = 1; step < 4; ++step)
            wizard->NextCommand()->Execute();
        ASSERT_EQ(wizard->CurrentStep(), 4);
        if (c.skip) {
            ASSERT_TRUE(TabTo(view->SkipPasswordCheckBox));
            Press(Qt::Key_Space);
        }
        // An empty entry is left untouched, since Retype with an empty text would only move the
        // focus there.
        if (!c.password.isEmpty()) Retype(view->PasswordTextBox, c.password);
        if (!c.confirmation.isEmpty()) Retype(view->ConfirmPasswordTextBox, c.confirmation);
        // Return is pressed wherever the case left the focus, in a password box or on the tick
        // box, and has to act as Next from there.
        Press(Qt::Key_Return);
        EXPECT_EQ(wizard->CurrentStep(), c.goesOn ? 5 : 4);
        if (!c.goesOn) {
            EXPECT_FALSE(wizard->ValidationMessage().isEmpty());
        }
        // Closes the wizard whether it stayed at step 4 or reached 5, so the next case begins with
        // a newly opened one.
        Press(Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([&] { return !window->Host(OverlayId::NewFile)->isVisible(); }));
    }
}

// Entering and leaving an amount box changes how the amount is written ("1,234.50" and
// "1234.50"), not the amount: OK stays off and Enter saves nothing.
TEST_F(DialogTypingTest, VisitingAnAmountBoxChangesNothing)
{
    const QString path = MakeBooks();
    int giroId = 0;
    {
        // The file is changed directly before any window has it open, and closed again before the
        // view model opens it.
        auto connector = SQLiteDatabaseCreator().OpenDB(path, QString());
        SQLiteDatabaseInterface db(connector);
        // 1234.5 is above a thousand, so the written amount differs with and without the grouping
        // comma. A smaller amount would read the same both ways and prove nothing.
        giroId = db.CreateAccount(QStringLiteral("Giro"), QString(), AccountTyp::Asset,
                                  static_cast<int>(AccountTyp::Asset), true, 1234.5);
        db.UpdateTransaction(ShirtId, QStringLiteral("2026-03-01"), CashId, ClothesId,
                             QStringLiteral("Shirt"), QString(), 1234.5);
        connector->Close();
    }
    auto window = Show();
    MainWindowViewModel *vm = window->DataContext();
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    struct Case
    {
        const char *name;
        std::function<void()> open;
        // The host exists as long as the window and can be stored when the table is built. The
        // amount box and the action bar are fetched by a function, as they are read from the panel
        // once it is open.
        OverlayHost *host;
        std::function<std::pair<CurrencyTextBox *, DialogActionBar *>()> parts;
    };
    const Case cases[] = {
        {"account", [&] { vm->OpenEditAccountDialog(giroId); }, window->Host(OverlayId::Account),
         [&] {
             auto *panel =
                 qobject_cast<AccountPanel *>(window->Host(OverlayId::Account)->Overlay()->DialogContent());
             return std::make_pair(panel->StartBalanceCurrencyTextBox, panel->ActionBar);
         }},
        {"transaction", [&] { vm->OpenEditTransactionDialog(ShirtId); }, window->Host(OverlayId::Transaction),
         [&] {
             TransactionPanel *panel = TransactionDialog(*window);
             return std::make_pair(panel->TransactionAmountTextBox, panel->ActionBar);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        ASSERT_TRUE(WaitUntil([&] { return c.host->isAncestorOf(QApplication::focusWidget()); }));
        ASSERT_TRUE(WaitForPostedWork());
        auto [amount, bar] = c.parts();
        ASSERT_TRUE(TabTo(amount->InnerTextBox()));
        // With the focus inside, the amount is written without grouping, ready for editing;
        // leaving with Tab puts the comma back. The text changes twice while the value stays
        // 1234.50, so OK must not take this for an edit.
        EXPECT_EQ(amount->Text(), QStringLiteral("1234.50"));
        Press(Qt::Key_Tab);
        EXPECT_EQ(amount->Text(), QStringLiteral("1,234.50"));
        EXPECT_FALSE(bar->OkButton()->isEnabled());
        // Goes back into the box by tabbing on around the dialog. Return there has no change to
        // save, so the dialog stays open until Escape closes it.
        ASSERT_TRUE(TabTo(amount->InnerTextBox()));
        Press(Qt::Key_Return);
        EXPECT_TRUE(c.host->isVisible()) << "nothing to save";
        Press(Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([&] { return !c.host->isVisible(); }));
    }
}
