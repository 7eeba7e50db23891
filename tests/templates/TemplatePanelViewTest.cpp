/*
 * Drives a shown TemplatePanel through view models on the fixture's database and reads back which
 * widgets are enabled. Flags set on the attached view model travel to the widgets, while key
 * presses on a picker travel the other way, into that view model's account selector. Open()
 * announces the database before any view model is built, and the window has to be active before
 * keys are sent. The view outlives the view models it is given, so each is replaced or detached
 * before it is destroyed.
 */
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include "TemplatesTestSupport.h"
#include "accounts/AccountSelectorControl.h"
#include "accounts/AccountSelectorViewModel.h"
#include "services/AccountViewModel.h"
#include "support/TestEnvironment.h"
#include "templates/TemplatePanel.h"
#include "templates/TemplatePanelViewModel.h"

namespace {

class TemplatePanelTest : public TemplatesFileTest
{
};

// Returns -1 when nothing is selected, so going from no selection to an account also counts as a
// move.
int ChosenId(AccountSelectorViewModel *selector)
{
    return selector->SelectedParentAccount() ? selector->SelectedParentAccount()->Id() : -1;
}

// Picks the next listed account with the keyboard, as a user would; true when the choice moved.
bool ChooseNextWithTheKeyboard(AccountSelectorControl *picker)
{
    const int before = ChosenId(picker->ViewModel());
    picker->setFocus();
    // The key is delivered before keyClick returns, so the id can be compared at once. Qt widgets
    // drop key events while disabled, which leaves the id as it was.
    QTest::keyClick(picker, Qt::Key_Down);
    return ChosenId(picker->ViewModel()) != before;
}

} // namespace

TEST_F(TemplatePanelTest, AccountPickersFollowTheLocksAndReadOnlyInBothDirections)
{
    Open();
    // A picker is enabled when neither read-only nor its own lock is set. The create buttons
    // depend on read-only alone: with the source locked, its picker is off but both buttons stay
    // on.
    const struct
    {
        const char *Name;
        bool ReadOnly, SourceLocked, TargetLocked;
        bool SourceEnabled, TargetEnabled, CreateEnabled;
    } cases[] = {
        {"editable", false, false, false, true, true, true},
        {"source locked", false, true, false, false, true, true},
        {"target locked", false, false, true, true, false, true},
        {"read-only", true, false, false, false, false, false},
        {"read-only and locked", true, true, true, false, false, false},
    };
    TemplatePanel view;
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TemplatePanelViewModel vm(_db.get(), false, 0, QString());
        // Each starting account needs another entry to move to, or Down would change nothing in
        // the enabled cases either. Bank has Cash beside it, Food has Rent.
        ASSERT_TRUE(vm.SourceAccountSelectorVM()->SelectAccountById(bank));
        ASSERT_TRUE(vm.TargetAccountSelectorVM()->SelectAccountById(food));
        // Set before and after the wiring: the pickers follow either way.
        vm.SetIsSourceAccountLocked(c.SourceLocked);
        view.SetDataContext(&vm);
        vm.SetIsTargetAccountLocked(c.TargetLocked);
        vm.SetIsReadOnly(c.ReadOnly);

        EXPECT_EQ(view.SourceAccountSelector->isEnabled(), c.SourceEnabled);
        EXPECT_EQ(view.TargetAccountSelector->isEnabled(), c.TargetEnabled);
        EXPECT_EQ(view.TemplateCreateSourceAccountButton->isEnabled(), c.CreateEnabled);
        EXPECT_EQ(view.TemplateCreateTargetAccountButton->isEnabled(), c.CreateEnabled);
        // From the second pass on, this also shows that the previous view model's selectors were
        // replaced.
        EXPECT_EQ(view.SourceAccountSelector->ViewModel(), vm.SourceAccountSelectorVM());
        EXPECT_EQ(view.TargetAccountSelector->ViewModel(), vm.TargetAccountSelectorVM());

        // Keys reach the model only through an enabled picker; a locked one keeps its account.
        EXPECT_EQ(ChooseNextWithTheKeyboard(view.SourceAccountSelector), c.SourceEnabled);
        EXPECT_EQ(ChooseNextWithTheKeyboard(view.TargetAccountSelector), c.TargetEnabled);
        // The helper only compares before and after the key; this also proves that attaching and
        // locking left the original choice alone.
        if (!c.SourceEnabled) {
            EXPECT_EQ(ChosenId(vm.SourceAccountSelectorVM()), bank);
        }
        if (!c.TargetEnabled) {
            EXPECT_EQ(ChosenId(vm.TargetAccountSelectorVM()), food);
        }

        // Lifting every restriction opens both pickers at once.
        vm.SetIsReadOnly(false);
        vm.SetIsSourceAccountLocked(false);
        vm.SetIsTargetAccountLocked(false);
        EXPECT_TRUE(view.SourceAccountSelector->isEnabled());
        EXPECT_TRUE(view.TargetAccountSelector->isEnabled());
        // vm ends with this pass while the view lives on to the next, so it is detached first.
        view.SetDataContext(nullptr);
    }
}

TEST_F(TemplatePanelTest, ASecondDialogWiresItsOwnPickersAndTheFirstNoLongerReaches)
{
    Open();
    TemplatePanel view;
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // Held by pointer so that it can be destroyed halfway, while the view is still in use.
    auto first = std::make_unique<TemplatePanelViewModel>(_db.get(), false, 0, QString());
    view.SetDataContext(first.get());
    auto second = std::make_unique<TemplatePanelViewModel>(_db.get(), false, 0, QString());
    second->SetIsSourceAccountLocked(true);
    view.SetDataContext(second.get());
    EXPECT_FALSE(view.SourceAccountSelector->isEnabled());

    // The first dialog's flags no longer move the view.
    first->SetIsReadOnly(true);
    // The source picker is off through the second model's lock in any case. The target picker and
    // the name box are the telling checks: the first model's read-only flag would have disabled
    // them.
    EXPECT_FALSE(view.SourceAccountSelector->isEnabled());
    EXPECT_TRUE(view.TargetAccountSelector->isEnabled());
    EXPECT_TRUE(view.TemplateNameTextBox->isEnabled());
    first.reset();
    // Source and target lists offer only their own types: income as source, expenses as target.
    const auto listsType = [](AccountSelectorViewModel *selector, AccountTyp type) {
        // Entries without an account are skipped.
        for (const auto &entry : selector->FilteredParentAccountsFlat())
            if (entry->Account && entry->Account->Type() == type) return true;
        return false;
    };
    EXPECT_TRUE(listsType(second->SourceAccountSelectorVM(), AccountTyp::Income));
    EXPECT_FALSE(listsType(second->SourceAccountSelectorVM(), AccountTyp::Expense));
    EXPECT_TRUE(listsType(second->TargetAccountSelectorVM(), AccountTyp::Expense));
    EXPECT_FALSE(listsType(second->TargetAccountSelectorVM(), AccountTyp::Income));
    ASSERT_TRUE(ChooseNextWithTheKeyboard(view.TargetAccountSelector));
    // A changed id could also be -1, a cleared selection; a positive one means an account was
    // chosen.
    EXPECT_TRUE(ChosenId(second->TargetAccountSelectorVM()) > 0);
    view.SetDataContext(nullptr);
}
