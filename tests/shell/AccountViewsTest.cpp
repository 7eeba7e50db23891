/*
 * Runs the account dialog and the accounts tab inside a real MainWindow and compares the widgets,
 * the view models and the database after each key or click. Every test goes through Open, which
 * shows the window, opens a data file, adds four accounts and waits until the tree shows them.
 * Input then goes to the tree's viewport, the toolbar or the focused widget, and results that
 * arrive through the event loop are awaited with WaitUntil. The window owns what the tests look
 * at, so vm and the widget pointers are good only as long as that window lives.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ShellFixture.h"
#include "accounts/AccountPanel.h"
#include "accounts/AccountPanelViewModel.h"
#include "accounts/AccountSelectorControl.h"
#include "accounts/AccountSelectorViewModel.h"
#include "accounts/AccountTab.h"
#include "accounts/AccountTreeModel.h"
#include "controls/CurrencyTextBox.h"
#include "controls/DialogActionBar.h"
#include "controls/DraggableOverlay.h"
#include "controls/OverlayHost.h"
#include "core/General.h"
#include "core/OverlayDialogHelper.h"
#include "core/UserSettings.h"
#include "shell/IconToolbar.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"
#include "shell/MessagePanel.h"
#include "shell/MessagePanelViewModel.h"
#include "support/FastKdf.h"
#include "support/ModelContract.h"

// The account dialog and the accounts tab driven through the main window, with real keys and
// clicks: what the widgets do must reach the view models, and what those say must show.

namespace {

class AccountViewsTest : public ::testing::Test, public ShellTestBase
{
protected:
    // Runs before any window exists, so that an unaccepted disclaimer does not get in the way of
    // the tests.
    void SetUp() override { UserSettings::SetDisclaimerAcceptedVersion(1); }
    // The host is static and outlives a test. Clearing it here, before the fixture's members are
    // destroyed, keeps the next test from reaching a view model that is gone.
    void TearDown() override { OverlayDialogHelper::SetHost(nullptr); }

    // Assets: Bank (with Savings under it), Cash;  Expenses: Food.
    void Open(bool writeProtected = false, const QString &name = QStringLiteral("Accounts.quorvell"))
    {
        const QString path = MakeDataFile(name);
        window = std::make_unique<MainWindow>();
        window->show();
        // Key presses go to the focus widget, and a widget gets the focus only in an active
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Borrowed from the window, so it has to be fetched again whenever Open builds a new one.
        vm = window->DataContext();
        vm->OpenFileByPathAsync(path);
        WaitForOpen(*vm);
        ASSERT_TRUE(vm->IsFileOpen());
        SQLiteDatabaseInterface &db = *vm->DbInterface();
        bank = db.CreateAccount(QStringLiteral("Bank"), {}, AccountTyp::Asset, 1, true, 0);
        savings = db.CreateAccount(QStringLiteral("Savings"), {}, AccountTyp::Asset, bank, true, 0);
        cash = db.CreateAccount(QStringLiteral("Cash"), {}, AccountTyp::Asset, 1, true, 0);
        food = db.CreateAccount(QStringLiteral("Food"), {}, AccountTyp::Expense, 3, true, 0);
        if (writeProtected) {
            db.ChangeWriteProtection(true);
            vm->CloseFile();
            vm->OpenFileByPathAsync(path);
            WaitForOpen(*vm);
            ASSERT_TRUE(vm->IsWriteProtected());
        }
        window->Tabs->setCurrentIndex(2);
        // Tab 2 holds the accounts tree. Food is the last account created, so a valid row for it
        // means the model has caught up with the database.
        ASSERT_TRUE(WaitUntil([&] { return Tree()->isVisible() && Row(food).isValid(); }));
    }

    QTreeView *Tree() const { return window->AccountPage->Accounts(); }
    QModelIndex Row(int id) const { return vm->AccountViewModel()->Model()->IndexOfId(id); }
    // The point is in viewport coordinates: send clicks to Tree()->viewport(), not to the tree.
    // The row must be laid out, so the groups above it have to be expanded.
    QPoint Centre(int id) const { return Tree()->visualRect(Row(id)).center(); }
    // Null when the overlay holds no AccountPanel.
    AccountPanel *Dialog() const
    {
        return qobject_cast<AccountPanel *>(window->Host(OverlayId::Account)->Overlay()->DialogContent());
    }
    bool DialogShown() const { return window->Host(OverlayId::Account)->isVisible(); }
    // Sends the key to whatever has the focus instead of a named widget, so a test also fails when
    // the focus is in the wrong place.
    static void Press(Qt::Key key)
    {
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        QTest::keyClick(target, key);
    }

    // Opens the row menu of an account (or the header menu) as a right click does, and reads it
    // while it is shown; triggers `trigger` in it, else closes it.
    QMap<QString, bool> Menu(QWidget *target, const QPoint &position, const QString &trigger = QString())
    {
        // The timer's lambda fills this by reference. That works because sendEvent below returns
        // only after the menu's own loop has ended.
        QMap<QString, bool> items;
        // This click moves the selection as a real one would; the context menu event is sent
        // separately further down.
        QTest::mouseClick(target, Qt::RightButton, {}, position);
        // The menu runs its own loop; it is read from inside that loop.
        QTimer::singleShot(0, window.get(), [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // Without a popup the map stays empty and nothing is triggered, which the callers'
            // checks then notice.
            if (!menu) return;
            QAction *chosen = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->isSeparator()) continue;
                // Items without an object name are keyed by their text, so `trigger` must be given
                // in the same form: an object name for the row menu, the translated text for the
                // header's reset item.
                const QString name = action->objectName().isEmpty() ? action->text() : action->objectName();
                items.insert(name, action->isEnabled());
                if (name == trigger) chosen = action;
            }
            // As a user's choice: the menu closes, then the item runs.
            menu->close();
            // Triggered after the loop over the actions, so the map already holds the state the
            // menu had while it was open.
            if (chosen) chosen->trigger();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, position, target->mapToGlobal(position));
        QApplication::sendEvent(target, &event);
        // The offscreen platform leaves no window active after a popup; a desktop gives it back.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return items;
    }
    QMap<QString, bool> RowMenu(int id, const QString &trigger = QString())
    {
        return Menu(Tree()->viewport(), Centre(id), trigger);
    }

    // The closed drop-down shows the account with this id.
    static bool SelectorShows(AccountSelectorControl *selector, int id)
    {
        // The index is -1 when nothing is chosen. The upper bound guards At against a row that the
        // list model no longer has.
        const int row = selector->currentIndex();
        AccountSelectorListModel *list = selector->ViewModel()->ListModel();
        return row >= 0 && row < list->rowCount() && list->At(row)->Id() == id;
    }

    std::unique_ptr<MainWindow> window;
    MainWindowViewModel *vm = nullptr;
    int bank = 0, savings = 0, cash = 0, food = 0;
};

} // namespace

TEST_F(AccountViewsTest, AccountDialogControlsAreBoundToTheViewModel)
{
    Open();
    vm->NewAccountCommand()->Execute(-1);
    ASSERT_TRUE(DialogShown());
    AccountPanel *panel = Dialog();
    ASSERT_TRUE(panel);
    AccountPanelViewModel *model = panel->DataContext();
    ASSERT_TRUE(model);
    // Typing starts once the name field has the focus, which the dialog hands over after it has
    // been shown.
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == panel->AccountNameTextBox; }));
    EXPECT_TRUE(panel->AssetRadioButton->isChecked());

    // The cases run in order on one dialog and build on each other. Key_Down reaches Food, for
    // instance, because the case before it left the selector on the expense root 3. What the last
    // case leaves behind is what Enter saves below: Wallet, pocket, parent 1, 12.50 and bookable.
    const struct
    {
        const char *Name;
        std::function<void()> Drive;
        std::function<bool()> ModelSaw;
        std::function<bool()> ViewShows;
    } cases[] = {
        {"typed name", [&] { QTest::keyClicks(panel->AccountNameTextBox, QStringLiteral("Wallet")); },
         [&] { return model->AccountName() == QLatin1String("Wallet"); },
         [&] { return panel->AccountNameTextBox->text() == QLatin1String("Wallet"); }},
        {"typed description",
         [&] { QTest::keyClicks(panel->AccountDescriptionTextBox, QStringLiteral("pocket")); },
         [&] { return model->AccountDescription() == QLatin1String("pocket"); },
         [&] { return panel->AccountDescriptionTextBox->text() == QLatin1String("pocket"); }},
        {"expense type clicked",
         [&] { QTest::mouseClick(panel->ExpenseRadioButton, Qt::LeftButton, {}, QPoint(6, 6)); },
         [&] {
             // A change of type also moves the parent to that type's root, which is 3 for
             // expenses.
             return model->SelectedAccountType() == AccountTyp::Expense && model->SelectedParentAccount() &&
                    model->SelectedParentAccount()->Id() == 3;
         },
         [&] {
             return panel->ExpenseRadioButton->isChecked() && !panel->AssetRadioButton->isChecked() &&
                    SelectorShows(panel->AccountSelector, 3);
         }},
        {"parent chosen with the keyboard",
         [&] {
             panel->AccountSelector->setFocus();
             QTest::keyClick(panel->AccountSelector, Qt::Key_Down);
         },
         [&] { return model->SelectedParentAccount() && model->SelectedParentAccount()->Id() == food; },
         [&] { return SelectorShows(panel->AccountSelector, food); }},
        {"asset type by the model", [&] { model->SetSelectedAccountType(AccountTyp::Asset); },
         [&] { return model->SelectedParentAccount() && model->SelectedParentAccount()->Id() == 1; },
         [&] {
             return panel->AssetRadioButton->isChecked() && !panel->ExpenseRadioButton->isChecked() &&
                    SelectorShows(panel->AccountSelector, 1);
         }},
        {"opening balance by the model", [&] { model->SetStartAmount(QStringLiteral("12.50")); },
         [&] { return model->StartAmount() == QLatin1String("12.50"); },
         [&] { return panel->StartBalanceCurrencyTextBox->Text() == QLatin1String("12.50"); }},
        {"bookable unticked with the space bar",
         [&] {
             panel->BookableCheckBox->setFocus();
             QTest::keyClick(panel->BookableCheckBox, Qt::Key_Space);
         },
         [&] { return !model->IsBookable(); }, [&] { return !panel->BookableCheckBox->isChecked(); }},
        {"bookable ticked by the model", [&] { model->SetIsBookable(true); },
         [&] { return model->IsBookable(); }, [&] { return panel->BookableCheckBox->isChecked(); }},
    };
    // There is no wait between driving a case and checking it, so a change must have reached both
    // sides by the time Drive returns.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Drive();
        EXPECT_TRUE(c.ModelSaw());
        EXPECT_TRUE(c.ViewShows());
    }

    // Enter in a field saves what the dialog shows.
    panel->AccountNameTextBox->setFocus();
    Press(Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !DialogShown(); }));
    const DataTable accounts = vm->DbInterface()->GetAllAccounts();
    // The new id is not known here, so the row is looked up by name. The flag keeps the test from
    // passing when the loop finds no Wallet and checks nothing.
    bool found = false;
    for (int i = 0; i < accounts.RowCount(); ++i) {
        if (accounts.Value(i, QStringLiteral("AccountName")).toString() != QLatin1String("Wallet")) continue;
        found = true;
        EXPECT_EQ(accounts.Value(i, QStringLiteral("Description")).toString(), QStringLiteral("pocket"));
        EXPECT_EQ(accounts.Value(i, QStringLiteral("ParentAccountID")).toInt(), 1);
        // The dialog held the text 12.50; the database holds the number.
        EXPECT_DOUBLE_EQ(accounts.Value(i, QStringLiteral("StartBalance")).toDouble(), 12.5);
    }
    EXPECT_TRUE(found);
}

TEST_F(AccountViewsTest, AccountDialogEscapeCancelsAndEnterWaitsForAValidEntry)
{
    Open();
    // Counted before the dialog opens, to show at the end that neither the refused entries nor
    // Escape stored an account.
    const int before = vm->DbInterface()->GetAllAccounts().RowCount();
    vm->NewAccountCommand()->Execute(cash);
    ASSERT_TRUE(DialogShown());
    AccountPanel *panel = Dialog();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == panel->AccountNameTextBox; }));
    EXPECT_EQ(panel->DataContext()->SelectedParentAccount()->Id(), cash) << "the row's account is the parent";
    Press(Qt::Key_Return);
    EXPECT_TRUE(DialogShown()) << "no name yet: OK cannot run";
    QLabel *reason = panel->ActionBar->ValidationReasonText();
    EXPECT_TRUE(reason->isVisible()) << "Return says why, beside the buttons";
    EXPECT_EQ(reason->text(), panel->DataContext()->ValidationMessage());
    // The comparison above would also hold for two empty texts, so the message is checked for
    // content as well.
    EXPECT_FALSE(reason->text().isEmpty());
    // The field is still empty and still has the focus, so the name under test is exactly A.B.
    QTest::keyClicks(panel->AccountNameTextBox, QStringLiteral("A.B"));
    Press(Qt::Key_Return);
    EXPECT_TRUE(DialogShown()) << "a dot is refused";
    Press(Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !DialogShown(); }));
    EXPECT_EQ(vm->DbInterface()->GetAllAccounts().RowCount(), before);
}

TEST_F(AccountViewsTest, AccountDialogModesEnableTheirControls)
{
    const struct
    {
        const char *Name;
        bool WriteProtected;
        bool Edit;
        // Expected enabled states: Fields covers name, description and bookable, Types the three
        // radio buttons, Parent the account selector. Editing keeps the type fixed but lets the
        // parent change, and viewing locks them all.
        bool Fields, Types, Parent;
    } cases[] = {
        {"new", false, false, true, true, true},
        {"edit", false, true, true, false, true},
        {"view", true, true, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each round gets a file named after its case, such as view.quorvell, so the protection
        // set in one round cannot affect another.
        Open(c.WriteProtected, QString::fromLatin1(c.Name) + QStringLiteral(".quorvell"));
        // The view case also goes through Edit, which on a protected file opens the dialog for
        // reading.
        if (c.Edit)
            vm->EditAccountCommand()->Execute(cash);
        else
            vm->NewAccountCommand()->Execute(-1);
        ASSERT_TRUE(DialogShown());
        AccountPanel *panel = Dialog();
        EXPECT_EQ(panel->AccountNameTextBox->isEnabled(), c.Fields);
        EXPECT_EQ(panel->AccountDescriptionTextBox->isEnabled(), c.Fields);
        EXPECT_EQ(panel->BookableCheckBox->isEnabled(), c.Fields);
        for (QRadioButton *b : {panel->AssetRadioButton, panel->IncomeRadioButton, panel->ExpenseRadioButton})
            EXPECT_EQ(b->isEnabled(), c.Types) << b->objectName().toStdString();
        EXPECT_EQ(panel->AccountSelector->isEnabled(), c.Parent);
        if (c.Edit) {
            EXPECT_EQ(panel->AccountNameTextBox->text(), QStringLiteral("Cash"));
        }
        Press(Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([&] { return !DialogShown(); }));
        // Ends this round's window before the next is built. vm must not be used again until Open
        // has set it.
        window.reset();
    }
}

TEST_F(AccountViewsTest, AccountsTabRowMenuFollowsTheRowAndTheSort)
{
    Open();
    const QStringList order = {"EditAccountMenuItem", "NewAccountMenuItem", "DeleteAccountMenuItem",
                               "MoveUpMenuItem", "MoveDownMenuItem"};
    // Puts the menu's states into the fixed sequence of `order`, since QMap sorts by key. A
    // missing item reads as false, and the size check catches an extra one.
    const auto enabled = [&](const QMap<QString, bool> &menu) {
        QList<bool> flags;
        for (const QString &name : order)
            flags << menu.value(name, false);
        EXPECT_EQ(menu.keys().size(), order.size());
        return flags;
    };
    // Id 0 means bank and -1 means cash; other values are used as they are. Moves are expected to
    // be on for Bank, the first of its level, and for Cash, the last, so the row menu does not
    // turn them off at the ends.
    const struct
    {
        const char *Name;
        int Id;
        QList<bool> Expected; // edit, new, delete, up, down
    } cases[] = {
        {"type root", 1, {false, true, false, false, false}},
        {"account with a sub-account", 0, {true, true, false, true, true}},
        {"leaf", -1, {true, true, true, true, true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int id = c.Id == 0 ? bank : c.Id == -1 ? cash : c.Id;
        EXPECT_EQ(enabled(RowMenu(id)), c.Expected);
        // Ids 1 to 3 are the type roots, and the window reports no account for them: root 1 gives
        // -1, while cash gives its own id.
        EXPECT_EQ(vm->SelectedAccountId(), id > 3 ? id : -1) << "the right click selects the row";
    }

    // Sorting by a column turns the moves off until the header menu resets the sort.
    QHeaderView *header = Tree()->header();
    const int name = vm->AccountViewModel()->Model()->ColumnOf(AccountTreeModel::Column::Name);
    // Ten pixels into the section keeps the click off its border, where a press would start a
    // resize instead of a sort.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(name) + 10, header->height() / 2));
    ASSERT_FALSE(vm->IsAccountsInDefaultSortOrder());
    EXPECT_EQ(enabled(RowMenu(cash)), (QList<bool>{true, true, true, false, false}));
    const QMap<QString, bool> headerMenu =
        Menu(header->viewport(), QPoint(header->sectionViewportPosition(name) + 10, header->height() / 2),
             General::GetResource(QStringLiteral("ResetSort")));
    // The state was read while the menu was open, before the reset ran, so it tells whether the
    // item was on offer while the sort was active.
    EXPECT_TRUE(headerMenu.value(General::GetResource(QStringLiteral("ResetSort"))));
    EXPECT_TRUE(vm->IsAccountsInDefaultSortOrder());
    EXPECT_EQ(enabled(RowMenu(cash)), (QList<bool>{true, true, true, true, true}));

    // The menu's items run the window's commands for their row.
    RowMenu(cash, QStringLiteral("EditAccountMenuItem"));
    // The dialog may open after the menu helper has returned, so it is awaited before its fields
    // are read.
    ASSERT_TRUE(WaitUntil([&] { return DialogShown(); }));
    EXPECT_TRUE(WaitUntil([&] { return Dialog()->isAncestorOf(QApplication::focusWidget()); }))
        << "the keyboard goes to the dialog the menu opened";
    EXPECT_EQ(Dialog()->AccountNameTextBox->text(), QStringLiteral("Cash"));
    Press(Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !DialogShown(); }));
    RowMenu(bank, QStringLiteral("NewAccountMenuItem"));
    ASSERT_TRUE(WaitUntil([&] { return DialogShown(); }));
    EXPECT_EQ(Dialog()->DataContext()->SelectedParentAccount()->Id(), bank);
    Press(Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !DialogShown(); }));
}

TEST_F(AccountViewsTest, AccountsTabSelectionAndDoubleClickReachTheWindow)
{
    Open();
    // In Id and in Selected, 0 means food. A Selected of -1 means that the window reports no
    // account.
    const struct
    {
        const char *Name;
        int Id;
        int Selected;
        bool Opens;
    } cases[] = {
        {"account", 0, 0, true}, {"type root", 3, -1, false}, // last: its double click also folds it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int id = c.Id == 0 ? food : c.Id;
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, Centre(id));
        EXPECT_EQ(vm->SelectedAccountId(), c.Selected == 0 ? food : c.Selected);
        QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, {}, Centre(id));
        if (c.Opens) {
            ASSERT_TRUE(WaitUntil([&] { return DialogShown(); }));
            EXPECT_EQ(Dialog()->AccountNameTextBox->text(), QStringLiteral("Food"));
            Press(Qt::Key_Escape);
            ASSERT_TRUE(WaitUntil([&] { return !DialogShown(); }));
        } else {
            QApplication::processEvents();
            // Nothing signals that a dialog will not open, so the test gives it 200 ms to appear
            // and expects that wait to run out.
            EXPECT_FALSE(WaitUntil([&] { return DialogShown(); }, 200));
        }
    }
}

// After a delete the selection moves to a neighbour: the next sibling, else the previous one,
// else the parent; under a type root with no sibling left nothing is selected and the window's
// Edit and Delete are off. An Edit of an account that is gone opens nothing and creates nothing.
TEST_F(AccountViewsTest, DeletingAnAccountSelectsANeighbourAndEditNeverCreates)
{
    Open();
    WatchModelContracts(vm);
    // As the application does: the delete question is asked in this window.
    OverlayDialogHelper::SetHost(vm);
    SQLiteDatabaseInterface &db = *vm->DbInterface();
    const int car = db.CreateAccount(QStringLiteral("Car"), {}, AccountTyp::Expense, 3, true, 0);
    const int rent = db.CreateAccount(QStringLiteral("Rent"), {}, AccountTyp::Expense, 3, true, 0);
    // Rent is created last; once its row exists, the tree can be clicked for the other new
    // accounts too.
    ASSERT_TRUE(WaitUntil([&] { return Row(rent).isValid(); }));
    QToolButton *edit = window->Toolbar->EditAccountButton;
    QToolButton *remove = window->Toolbar->DeleteAccountButton;
    OverlayHost *messages = window->Host(OverlayId::Message);
    // The order matters, because each case deletes from what the previous one left. Food goes
    // first and Rent follows it; then Rent is last and Car precedes it; finally Car is alone, and
    // the type root above it does not count as a selection.
    const struct
    {
        const char *Name;
        int Deleted;
        int Selected; // -1: none
    } cases[] = {
        {"next sibling", food, rent},           // Expenses: Car, Food, Rent (by name)
        {"previous sibling", rent, car},        // Expenses: Car, Rent
        {"parent", savings, bank},              // Bank: Savings
        {"nothing under a type root", car, -1}, // Expenses: Car
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, Centre(c.Deleted));
        ASSERT_EQ(vm->SelectedAccountId(), c.Deleted);
        ASSERT_TRUE(remove->isEnabled());
        QTest::mouseClick(remove, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return messages->isVisible(); }));
        auto *question = qobject_cast<MessagePanel *>(messages->Overlay()->DialogContent());
        ASSERT_TRUE(question);
        QTest::mouseClick(question->ActionBar()->OkButton(), Qt::LeftButton);
        // The delete runs only after the question has been answered, so the row is awaited before
        // the selection is checked.
        ASSERT_TRUE(WaitUntil([&] { return !Row(c.Deleted).isValid(); }));
        EXPECT_EQ(vm->SelectedAccountId(), c.Selected);
        // The tree's own selection is compared too, since the window's account id alone would not
        // show a highlight left on another row.
        const QModelIndexList rows = Tree()->selectionModel()->selectedRows();
        if (c.Selected > 0) {
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows.first(), Row(c.Selected));
        } else {
            EXPECT_TRUE(rows.isEmpty());
        }
        EXPECT_EQ(edit->isEnabled(), c.Selected > 0);
        EXPECT_EQ(remove->isEnabled(), c.Selected > 0);
    }

    // An Edit that still names a deleted account (a stale caller) says so and opens no form.
    const int accounts = db.GetAllAccounts().RowCount();
    // The last case deleted car, but the variable still holds its id, which makes it a caller with
    // an outdated account.
    vm->EditAccountCommand()->Execute(car);
    ASSERT_TRUE(WaitUntil([&] { return messages->isVisible(); }));
    auto *error = qobject_cast<MessagePanel *>(messages->Overlay()->DialogContent());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->DataContext()->Message(), General::GetResource(QStringLiteral("AccountNotFound")));
    EXPECT_FALSE(DialogShown());
    QTest::mouseClick(error->ActionBar()->OkButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !messages->isVisible(); }));
    // An equal count shows that the edit did not bring the account back or add another.
    EXPECT_EQ(db.GetAllAccounts().RowCount(), accounts);
}

TEST_F(AccountViewsTest, BalancesChangedWhileTheTabIsHiddenFitWhenItIsShown)
{
    Open();
    AccountTreeModel *model = vm->AccountViewModel()->Model();
    const int balance = model->ColumnOf(AccountTreeModel::Column::Balance);
    const int before = Tree()->columnWidth(balance);
    window->Tabs->setCurrentIndex(1);
    ASSERT_FALSE(Tree()->isVisible());
    // The amount is large so that its text needs more room than the column had before.
    vm->DbInterface()->CreateTransaction(QStringLiteral("2026-01-05"), bank, food, QStringLiteral("House"),
                                         {}, 987654321.25);
    const auto text = [&] {
        // Food sits under a type root, so its cell has to be addressed with its parent index as
        // well as its row.
        return model->data(model->index(Row(food).row(), balance, Row(food).parent())).toString();
    };
    // The model takes in the new balance while the tree is hidden. What remains for the moment of
    // showing is the column width.
    ASSERT_TRUE(WaitUntil([&] { return text().contains(QStringLiteral("987")); }));
    window->Tabs->setCurrentIndex(2);
    ASSERT_TRUE(WaitUntil([&] { return Tree()->isVisible(); }));
    QApplication::processEvents();
    EXPECT_GT(Tree()->columnWidth(balance), before);
    // Being wider than before is not enough: the column must hold the whole text with at least 16
    // pixels to spare.
    EXPECT_GE(Tree()->columnWidth(balance), Tree()->fontMetrics().horizontalAdvance(text()) + 16);
}

// A click on a group's expander that hides the selected account selects the group: the window's
// row commands act on the row in sight, never on the hidden account. A type root in its place
// leaves nothing to edit, delete or move.
TEST_F(AccountViewsTest, CollapsingAGroupOverTheSelectedAccountSelectsTheGroup)
{
    Open();
    IconToolbar *toolbar = window->Toolbar;
    // In the order edit, delete, move up, move down.
    const auto commands = [&] {
        return QList<bool>{toolbar->EditAccountButton->isEnabled(), toolbar->DeleteAccountButton->isEnabled(),
                           toolbar->MoveAccountUpButton->isEnabled(),
                           toolbar->MoveAccountDownButton->isEnabled()};
    };
    const auto collapseOver = [&](int selected, int group) {
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, Centre(selected));
        ASSERT_EQ(vm->SelectedAccountId(), selected);
        // Measured after the click that selects the account, so that the position still fits if
        // that click scrolled the tree.
        const QRect row = Tree()->visualRect(Row(group));
        // The expander lies in the indentation left of the row's own rectangle, and half an
        // indentation back hits its middle. With a row starting at 40 and an indentation of 20,
        // the click lands at 30.
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {},
                          QPoint(row.left() - Tree()->indentation() / 2, row.center().y()));
        ASSERT_FALSE(Tree()->isExpanded(Row(group)));
        const QModelIndexList rows = Tree()->selectionModel()->selectedRows();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first(), Row(group));
        // The current index is separate from the selection and may be in any column, so it is
        // brought to column 0 before it is compared.
        EXPECT_EQ(Tree()->currentIndex().siblingAtColumn(0), Row(group));
    };

    // Assets: Bank (Savings), Cash.
    collapseOver(savings, bank);
    EXPECT_EQ(vm->SelectedAccountId(), bank);
    EXPECT_EQ(commands(), (QList<bool>{true, true, false, true})) << "Bank is the first of its level";
    // Move down acts on the group in sight, its hidden account goes along inside it.
    QTest::mouseClick(toolbar->MoveAccountDownButton, Qt::LeftButton);
    // Bank and Cash are the two asset accounts, so moving Bank down takes it from row 0 to row 1.
    ASSERT_TRUE(WaitUntil([&] { return Row(bank).row() == 1; }));
    EXPECT_EQ(Row(savings).parent(), Row(bank));
    EXPECT_EQ(vm->SelectedAccountId(), bank);

    // Expenses (a type root): Food.
    collapseOver(food, 3);
    // The root's row is selected in the tree, but a type root is no account to the window, so its
    // id is -1 and the four buttons go off.
    EXPECT_EQ(vm->SelectedAccountId(), -1);
    EXPECT_EQ(commands(), (QList<bool>{false, false, false, false}));
}
