/*
 * Drives the panels of the main window through their view models, without showing a window. Each
 * test first stores an accepted terms version, since a value of 0 or below brings up the terms
 * panel. It then builds a MainWindowViewModel over a fake storage provider and a recording message
 * host. A command opens a panel, the test fetches that panel's view model from Panels() and runs
 * its accept, cancel or OK command. The outcome is read back from overlay visibility, the user
 * settings and the recorded messages.
 */
#include "shell/PanelHosting.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

#include "ShellFixture.h"
#include "core/General.h"
#include "core/UserSettings.h"
#include "dialogs/AboutPanelViewModel.h"
#include "dialogs/DatabaseSettingsPanelViewModel.h"
#include "dialogs/DisclaimerPanelViewModel.h"
#include "dialogs/SettingsPanelViewModel.h"
#include "shell/MainWindowViewModel.h"
#include "shell/MessagePanelHost.h"
#include "shell/MessagePanelViewModel.h"
#include "support/FastKdf.h"
#include "support/PostedWork.h"
#include "support/TestEnvironment.h"

namespace {

// The window as the view model sees it.
struct FakeShellView : IShellView
{
    bool IsAnyModalActive() const override { return false; }
    void RestoreFocusToGrid(bool) override {}
    void CloseWindow() override { Closed = true; }
    bool Closed = false;
};

class PanelHostingTest : public ::testing::Test, public ShellTestBase
{
protected:
    // The view model gets plain pointers to storage and messages. Both are fixture members, so
    // they outlive a view model held by a local variable in the test body.
    std::unique_ptr<MainWindowViewModel> Make()
    {
        auto vm = std::make_unique<MainWindowViewModel>(&storage, QString(), nullptr, &messages);
        return vm;
    }
    // Tests call this before they check state that arrives through posted work, such as the terms
    // panel after construction. A wait that fails is reported, but the test carries on.
    static void Flush() { EXPECT_TRUE(WaitForPostedWork()); }

    FakeStorageProvider storage;
    RecordingMessageHost messages;
};

} // namespace

TEST_F(PanelHostingTest, TermsShowUntilAcceptedAndDeclineClosesTheWindow)
{
    // The limit lies between 0 and 1: 0 and -3 count as not accepted and show the panel, 1 and 5
    // count as accepted. The 5 shows that a version above the one stored by accepting is fine too.
    for (const int stored : {0, -3, 1, 5}) {
        SCOPED_TRACE(stored);
        UserSettings::SetDisclaimerAcceptedVersion(stored);
        auto vm = Make();
        Flush();
        EXPECT_EQ(vm->IsOverlayVisible(QStringLiteral("IsDisclaimerPanelVisible")), stored <= 0);
    }

    // The loop above leaves 5 stored, so without this reset no terms panel would be created.
    UserSettings::SetDisclaimerAcceptedVersion(0);
    auto vm = Make();
    FakeShellView window;
    vm->SetWindow(&window);
    Flush();
    ASSERT_TRUE(vm->Panels()->GetDisclaimerPanelViewModel());
    EXPECT_EQ(vm->OverlayTitle(OverlayId::Disclaimer),
              General::GetResource(QStringLiteral("DisclaimerTitle")));
    vm->Panels()->GetDisclaimerPanelViewModel()->DeclineCommand()->Execute();
    EXPECT_TRUE(window.Closed);
    EXPECT_FALSE(vm->IsOverlayVisible(QStringLiteral("IsDisclaimerPanelVisible")));
    // Loading again makes the next check look at the stored settings, not just at a value held in
    // memory. Declining must leave the 0 in place.
    UserSettings::Load();
    EXPECT_EQ(UserSettings::DisclaimerAcceptedVersion(), 0);

    // The fake window only notes that it was closed, so the same view model can show the terms a
    // second time.
    vm->Panels()->ShowDisclaimerPanel();
    vm->Panels()->GetDisclaimerPanelViewModel()->AcceptCommand()->Execute();
    Flush();
    EXPECT_EQ(vm->Panels()->GetDisclaimerPanelViewModel(), nullptr);
    UserSettings::Load();
    EXPECT_EQ(UserSettings::DisclaimerAcceptedVersion(), 1);
}

TEST_F(PanelHostingTest, PanelsOpenAndCloseThroughTheirCommands)
{
    UserSettings::SetDisclaimerAcceptedVersion(1);
    auto vm = Make();
    vm->ShowFileSettingsCommand()->Execute();
    EXPECT_FALSE(vm->IsOverlayVisible(QStringLiteral("IsDatabaseSettingsPanelVisible"))) << "needs a file";

    vm->ShowAboutCommand()->Execute();
    ASSERT_TRUE(vm->IsOverlayVisible(QStringLiteral("IsAboutPanelVisible")));
    vm->Panels()->GetAboutPanelViewModel()->CancelCommand()->Execute();
    EXPECT_FALSE(vm->IsOverlayVisible(QStringLiteral("IsAboutPanelVisible")));

    // Created after the About steps, so it records just the changes that the settings panel
    // causes.
    QSignalSpy changes(vm.get(), &ViewModelBase::propertyChanged);
    vm->ShowSettingsCommand()->Execute();
    ASSERT_TRUE(vm->IsOverlayVisible(QStringLiteral("IsSettingsPanelVisible")));
    vm->Panels()->GetSettingsPanelViewModel()->SetAutoOpenLastFile(true);
    vm->Panels()->GetSettingsPanelViewModel()->OkCommand()->Execute();
    EXPECT_FALSE(vm->IsOverlayVisible(QStringLiteral("IsSettingsPanelVisible")));
    EXPECT_TRUE(vm->AutoOpenFile());
    bool raised = false;
    // Each recorded emission is a list of arguments, and the first one is the property name. Other
    // properties may change as well, so the loop looks for one match instead of comparing the
    // whole list.
    for (const auto &c : changes)
        raised = raised || c[0].toString() == QStringLiteral("AutoOpenFile");
    EXPECT_TRUE(raised);
}

TEST_F(PanelHostingTest, FileSettingsApplyWriteProtectionAndWaitForPasswordWork)
{
    UserSettings::SetDisclaimerAcceptedVersion(1);
    const QString path = MakeDataFile(QStringLiteral("home.quorvell"));
    auto vm = Make();
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    ASSERT_TRUE(vm->IsFileOpen());

    vm->ShowFileSettingsCommand()->Execute();
    DatabaseSettingsPanelViewModel *dialog = vm->Panels()->GetDatabaseSettingsPanelViewModel();
    ASSERT_TRUE(dialog);
    dialog->SetWriteProtect(true);
    dialog->CancelCommand()->Execute();
    EXPECT_FALSE(vm->IsWriteProtected()) << "Cancel changes nothing";

    vm->ShowFileSettingsCommand()->Execute();
    // Fetched again after reopening, because the view model of the cancelled panel need not be the
    // one now shown.
    dialog = vm->Panels()->GetDatabaseSettingsPanelViewModel();
    dialog->SetWriteProtect(true);
    dialog->SetIsPasswordProtected(true);
    dialog->SetNewPassword(QStringLiteral("pw"));
    dialog->SetConfirmNewPassword(QStringLiteral("pw"));
    // Must exist before OK runs, or an early BusyEnded would be missed and the count of 1 below
    // would fail.
    QSignalSpy busyEnded(vm.get(), &MainWindowViewModel::BusyEnded);
    dialog->OkCommand()->Execute();
    // The rewrite runs on a worker: the window must wait, and the message cannot be dismissed.
    ASSERT_TRUE(vm->IsBusy());
    MessagePanelViewModel *progress = vm->GetMessagePanelHost()->MessagePanelViewModel();
    ASSERT_TRUE(progress);
    EXPECT_FALSE(progress->CanDismiss());
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsBusy(); }));
    EXPECT_EQ(busyEnded.size(), 1);
    EXPECT_FALSE(vm->IsOverlayVisible(QStringLiteral("IsMessagePanelVisible")));
    EXPECT_FALSE(vm->IsOverlayVisible(QStringLiteral("IsDatabaseSettingsPanelVisible")));
    // One OK applies both changes: the write protection has to be in force once the password work
    // has ended.
    EXPECT_TRUE(vm->IsWriteProtected());
    EXPECT_FALSE(vm->NewAccountCommand()->CanExecute());
    EXPECT_TRUE(vm->WindowTitle().contains(General::GetResource(QStringLiteral("ReadOnly"))));
    // The new password is confirmed in one short message.
    ASSERT_EQ(messages.Messages.size(), 1);
    EXPECT_EQ(messages.Messages[0].Kind, QStringLiteral("information"));
    EXPECT_EQ(messages.Messages[0].Text, General::GetResource(QStringLiteral("PasswordSetMessage")));
}
