/*
 * Right-clicks the journal grid of a real window and checks which entries the row menu has, when
 * they are enabled and which transaction they act on. Open builds the window and the data.
 * RightClickRow sends the events and returns the menu, whose actions the tests trigger while they
 * watch the window's overlays. Open has to run before Grid or the click helpers, which go through
 * window. The ids in older and newer tie a grid row to its stored transaction.
 */
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include "ShellFixture.h"
#include "controls/DraggableOverlay.h"
#include "controls/OverlayHost.h"
#include "core/General.h"
#include "core/OverlayDialogHelper.h"
#include "core/UserSettings.h"
#include "shell/IconToolbar.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"
#include "support/FastKdf.h"
#include "transactions/JournalModel.h"
#include "transactions/TransactionPanelViewModel.h"
#include "transactions/TransactionTab.h"

namespace {

class JournalRowMenuTest : public ::testing::Test, public ShellTestBase
{
protected:
    void SetUp() override { UserSettings::SetDisclaimerAcceptedVersion(1); }
    // Clears the host that Open sets, as it would otherwise still point to this test's view model
    // after the fixture is gone.
    void TearDown() override { OverlayDialogHelper::SetHost(nullptr); }

    // A file with two transactions, opened in a shown window; write-protected when asked.
    void Open(bool writeProtected)
    {
        // Each mode has its own file name, so the two passes of the first test, which share one
        // fixture, do not meet in the same file.
        const QString path = MakeDataFile(writeProtected ? QStringLiteral("Protected.quorvell")
                                                         : QStringLiteral("Journal.quorvell"));
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        vm = window->DataContext();
        // As the application does: the dialogs' confirmations go to this window.
        OverlayDialogHelper::SetHost(vm);
        vm->OpenFileByPathAsync(path);
        WaitForOpen(*vm);
        ASSERT_TRUE(vm->IsFileOpen());
        SQLiteDatabaseInterface &db = *vm->DbInterface();
        const int bank = db.CreateAccount(QStringLiteral("Bank"), {}, AccountTyp::Asset, 1, true, 0);
        const int food = db.CreateAccount(QStringLiteral("Food"), {}, AccountTyp::Expense, 3, true, 0);
        // The later date is listed first: "Milk" of February is row 0 and "Bread" of January is
        // row 1. The tests count on this order when they compare a clicked row with older or
        // newer.
        older =
            db.CreateTransaction(QStringLiteral("2026-01-05"), bank, food, QStringLiteral("Bread"), {}, 3.5);
        newer =
            db.CreateTransaction(QStringLiteral("2026-02-01"), bank, food, QStringLiteral("Milk"), {}, 1.2);
        // The protection comes last because the accounts and transactions must be written first.
        // The file is then opened again, so the window is tested as it looks after opening a
        // protected file.
        if (writeProtected) {
            db.ChangeWriteProtection(true);
            vm->CloseFile();
            vm->OpenFileByPathAsync(path);
            WaitForOpen(*vm);
            ASSERT_TRUE(vm->IsWriteProtected());
        }
        ASSERT_TRUE(WaitUntil([&] { return Grid()->model() && Grid()->model()->rowCount() == 2; }));
    }
    QTableView *Grid() const { return window->TransactionPage->Grid(); }

    // A right click as a user makes it: the press selects the row, then the menu is asked for.
    QMenu *RightClick(const QPoint &position)
    {
        QWidget *viewport = Grid()->viewport();
        // QTest's click sends mouse events only, so the request for the menu has to be sent
        // separately below. Both go to the viewport, whose coordinates visualRect uses.
        QTest::mouseClick(viewport, Qt::RightButton, {}, position);
        QContextMenuEvent event(QContextMenuEvent::Mouse, position, viewport->mapToGlobal(position));
        QApplication::sendEvent(viewport, &event);
        // Null when the click met no row; the second test relies on this.
        return window->TransactionPage->RowMenu();
    }
    QMenu *RightClickRow(int row)
    {
        return RightClick(Grid()->visualRect(Grid()->model()->index(row, 0)).center());
    }
    static QAction *Item(QMenu *menu, const char *name)
    {
        return menu->findChild<QAction *>(QString::fromLatin1(name));
    }

    std::unique_ptr<MainWindow> window;
    MainWindowViewModel *vm = nullptr;
    int older = -1, newer = -1;
};

} // namespace

TEST_F(JournalRowMenuTest, RowMenuOffersEditNewDeleteWithTheToolBarsEnableRules)
{
    const struct
    {
        bool WriteProtected;
        bool Edit, New, Delete;
    } cases[] = {
        {false, true, true, true},
        {true, true, false, false}, // a protected file still opens its rows, read-only
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.WriteProtected ? "write-protected" : "writable");
        Open(c.WriteProtected);
        // Row 1 rather than row 0, so a menu that always took the first row would fail here and at
        // the "Bread" check below.
        QMenu *menu = RightClickRow(1);
        ASSERT_TRUE(menu);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(vm->SelectedTransactionId(), older) << "the row under the click is the selected one";

        const QList<QAction *> items = menu->actions();
        // Fatal on purpose: the loop and the checks below index items up to 2.
        ASSERT_EQ(items.size(), 3);
        const char *names[] = {"EditTransactionMenuItem", "NewTransactionMenuItem",
                               "DeleteTransactionMenuItem"};
        const char *keys[] = {"Edit", "NewMenuItem", "Delete"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(items[i]->objectName(), QString::fromLatin1(names[i]));
            EXPECT_EQ(items[i]->text(), General::GetResource(QString::fromLatin1(keys[i])));
        }
        EXPECT_TRUE(items[0]->font().bold());
        EXPECT_EQ(items[0]->isEnabled(), c.Edit);
        EXPECT_EQ(items[1]->isEnabled(), c.New);
        EXPECT_EQ(items[2]->isEnabled(), c.Delete);
        // The tool bar's buttons for the same row say the same.
        IconToolbar *bar = window->Toolbar;
        EXPECT_EQ(bar->EditTransactionButton->isEnabled(), c.Edit);
        EXPECT_EQ(bar->AddTransactionButton->isEnabled(), c.New);
        EXPECT_EQ(bar->DeleteTransactionButton->isEnabled(), c.Delete);

        // Edit opens the clicked row, not another one. As a user's choice: the menu closes first.
        menu->close();
        items[0]->trigger();
        ASSERT_TRUE(WaitUntil([&] { return window->Host(OverlayId::Transaction)->isVisible(); }));
        ASSERT_TRUE(vm->TransactionPanelViewModel());
        EXPECT_EQ(vm->TransactionPanelViewModel()->Text(), QStringLiteral("Bread"));
        EXPECT_EQ(vm->TransactionPanelViewModel()->IsReadOnly(), c.WriteProtected);
        vm->TransactionPanelViewModel()->CancelCommand()->Execute();
        ASSERT_TRUE(WaitUntil([&] { return !window->Host(OverlayId::Transaction)->isVisible(); }));
        // The next pass builds its own window, so this one goes first, after its dialog has
        // closed.
        window.reset();
    }
}

TEST_F(JournalRowMenuTest, NewAndDeleteRunForTheClickedRowAndNoMenuOutsideRows)
{
    Open(false);
    // Below the last row there is no row: no menu, the selection stays as it was.
    const QRect last = Grid()->visualRect(Grid()->model()->index(1, 0));
    // The click lands 20 pixels below the last row. That point must still lie in the viewport, or
    // the missing menu would prove nothing about empty space.
    ASSERT_LT(last.bottom() + 20, Grid()->viewport()->height());
    EXPECT_FALSE(RightClick(QPoint(last.center().x(), last.bottom() + 20)));

    QMenu *menu = RightClickRow(0);
    ASSERT_TRUE(menu);
    EXPECT_EQ(vm->SelectedTransactionId(), newer);
    menu->close();
    Item(menu, "NewTransactionMenuItem")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return window->Host(OverlayId::Transaction)->isVisible(); }));
    // New and Edit open in the same overlay, so only the title tells that New was the one that
    // ran.
    EXPECT_EQ(window->Host(OverlayId::Transaction)->Overlay()->Title(),
              General::GetResource("NewTransaction"));
    vm->TransactionPanelViewModel()->CancelCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return !window->Host(OverlayId::Transaction)->isVisible(); }));

    // The menu key opens the menu on the current row; Delete asks before it deletes that row.
    Grid()->setFocus();
    Grid()->setCurrentIndex(Grid()->model()->index(1, 0));
    // A keyboard request carries no useful position. Both points are null here, so the row has to
    // come from the current index set above.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(Grid(), &key);
    menu = window->TransactionPage->RowMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(vm->SelectedTransactionId(), older);
    menu->close();
    Item(menu, "DeleteTransactionMenuItem")->trigger();
    // The question is left unanswered; the test ends with the transaction still stored.
    ASSERT_TRUE(WaitUntil([&] { return window->Host(OverlayId::Message)->isVisible(); }));
    EXPECT_TRUE(vm->DbInterface()->GetTransaction(older).has_value()) << "nothing deleted before the answer";
}
