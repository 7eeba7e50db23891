/*
 * Sets up a dialog's button row through its setters and commands and reads back the state of its
 * buttons, its info icon and the keyboard focus. OK can be pressed only when the bar's own flag
 * and the bound command both allow it, and its style class depends on whether Apply is shown and
 * which of the two has the accent. The last test places the bar in an overlay in an active window,
 * because it follows the focus as the dialog expands and collapses.
 */
#include "controls/DialogActionBar.h"

#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "controls/DraggableOverlay.h"
#include "controls/OverlayHost.h"
#include "core/General.h"
#include "mvvm/Command.h"
#include "support/PostedWork.h"
#include "support/TestEnvironment.h"

TEST(DialogActionBar, UnboundBarShowsADisabledOkAndALocalizedCancelOnly)
{
    DialogActionBar bar;
    // Needed before the visibility checks: isVisible() is false for a child as long as its parent
    // is not shown.
    bar.show();
    EXPECT_TRUE(bar.OkButton()->isVisible());
    EXPECT_FALSE(bar.OkButton()->isEnabled());
    EXPECT_TRUE(bar.CancelButton()->isVisible());
    EXPECT_EQ(bar.CancelButton()->text(), General::GetResource("Cancel"));
    EXPECT_EQ(bar.OkButton()->text(), General::GetResource("OK"));
    EXPECT_FALSE(bar.ApplyButton()->isVisible());
    EXPECT_FALSE(bar.ExpandCollapseButton()->isVisible());
    EXPECT_FALSE(bar.InfoIconBorder()->isVisible());
    // With autoDefault on, Qt's own rules could let Enter press OK inside a QDialog.
    EXPECT_FALSE(bar.OkButton()->autoDefault());
}

TEST(DialogActionBar, OkFollowsItsFlagAndCommandAndShowsTheValidationMessage)
{
    // Both variables are captured by reference and declared before the bar, so they outlive the
    // command that the bar owns.
    bool canRun = true;
    int runs = 0;
    DialogActionBar bar;
    auto *ok = Command::Create(
        &bar, [&] { ++runs; }, [&] { return canRun; });
    bar.SetOkCommand(ok);
    bar.SetValidationMessage("Name is missing");
    bar.SetShowValidationInfo(true);
    bar.show();

    // The command would allow the run, since canRun is true, but the bar's own flag is still off,
    // and one refusal is enough.
    EXPECT_FALSE(bar.OkButton()->isEnabled());
    EXPECT_EQ(bar.OkButton()->toolTip(), "Name is missing");
    EXPECT_TRUE(bar.InfoIconBorder()->isVisible());
    EXPECT_EQ(bar.InfoIconBorder()->toolTip(), "Name is missing");

    bar.SetCanExecuteOK(true);
    bar.SetShowValidationInfo(false);
    EXPECT_TRUE(bar.OkButton()->isEnabled());
    EXPECT_EQ(bar.OkButton()->toolTip(), "");
    EXPECT_FALSE(bar.InfoIconBorder()->isVisible());
    bar.OkButton()->click();
    EXPECT_EQ(runs, 1);

    canRun = false;
    // Changing canRun signals nothing by itself; the button follows only once the command
    // announces the change. The bar's flag is still on, so here the command alone disables OK.
    ok->RaiseCanExecuteChanged();
    EXPECT_FALSE(bar.OkButton()->isEnabled());
}

TEST(DialogActionBar, NamesApplyOnlyBeforeFirstShowAndBlankNamesAreIgnored)
{
    DialogActionBar bar;
    bar.SetOkButtonName("   ");
    bar.SetCancelButtonName("AccDlgCancel");
    bar.SetInfoButtonName("AccValidationInfoButton");
    EXPECT_EQ(bar.OkButton()->objectName(), "OkButton");
    EXPECT_EQ(bar.CancelButton()->objectName(), "AccDlgCancel");
    EXPECT_EQ(bar.InfoIconBorder()->objectName(), "AccValidationInfoButton");
    bar.show();
    bar.SetOkButtonName("Late");
    EXPECT_EQ(bar.OkButton()->objectName(), "OkButton");
}

TEST(DialogActionBar, CaptionsAndAccentClasses)
{
    DialogActionBar bar;
    bar.SetOkButtonContent("Yes");
    EXPECT_EQ(bar.OkButton()->text(), "Yes");
    // An empty caption brings back the localized default instead of leaving a button without text.
    bar.SetOkButtonContent(QString());
    EXPECT_EQ(bar.OkButton()->text(), General::GetResource("OK"));

    auto classes = [&] {
        return DialogActionBar::StyleClass(bar.OkButton()) + "|" +
               DialogActionBar::StyleClass(bar.ApplyButton());
    };
    EXPECT_EQ(classes(), "ok-action|apply-action");
    bar.SetShowApplyButton(true);
    // A shown Apply button takes the accent from OK until SetAccentOkButton(true) gives it back.
    EXPECT_EQ(classes(), "ok-action-secondary|apply-action");
    bar.SetAccentOkButton(true);
    EXPECT_EQ(classes(), "ok-action|apply-action-secondary");
    bar.SetAccentOkButton(false);
    EXPECT_EQ(classes(), "ok-action-secondary|apply-action");
    bar.SetAccentOkButton(true);
    bar.SetShowApplyButton(false);
    bar.SetAccentOkButton(false);
    // With Apply hidden the accent flag has no effect: it was just set to false, yet OK keeps its
    // main class.
    EXPECT_EQ(classes(), "ok-action|apply-action");
}

TEST(DialogActionBar, KeyboardExpandFocusesTheNamedFieldAndViewModelChangesMoveNothing)
{
    QWidget window;
    window.resize(600, 400);
    auto *host = new OverlayHost(&window, 1000);
    auto *panel = new QWidget;
    auto *v = new QVBoxLayout(panel);
    auto *first = new QPushButton("First", panel);
    auto *voucher = new QPushButton("Voucher", panel);
    voucher->setObjectName("VoucherIdTextBox");
    // Hidden explicitly, so it stays hidden when the dialog is shown and the opening focus goes to
    // the first button.
    voucher->setVisible(false);
    auto *bar = new DialogActionBar(panel);
    v->addWidget(first);
    v->addWidget(voucher);
    v->addWidget(bar);
    host->Overlay()->SetDialogContent(panel);
    bar->SetExpandSupported(true);
    bar->SetFirstExpandedFocusElementName("VoucherIdTextBox");
    bool expanded = false;
    // Shows the field before telling the bar, so the target is already visible when the bar learns
    // that it is expanded.
    bar->SetToggleExpandCommand(Command::Create(bar, [&] {
        expanded = !expanded;
        voucher->setVisible(expanded);
        bar->SetIsExpanded(expanded);
    }));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    host->show();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == first; }));

    // Keyboard: Tab onto the toggle, Space.
    bar->ExpandCollapseButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar->ExpandCollapseButton(), Qt::Key_Space);
    EXPECT_TRUE(expanded);
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == voucher; }));

    // The view model changing the state on its own moves nothing.
    first->setFocus();
    expanded = false;
    voucher->setVisible(false);
    bar->SetIsExpanded(false);
    // Nothing is expected to happen, so there is no condition to wait for. Running the posted work
    // first makes sure that a late focus move would be seen by the next check.
    ASSERT_TRUE(WaitForPostedWork());
    EXPECT_EQ(QApplication::focusWidget(), first);
    host->hide();
}
