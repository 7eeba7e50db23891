/*
 * Runs three dialog panels in real windows and checks that controls and view models stay in step
 * in both directions. Each test creates the view model first, hands it to the view with
 * SetDataContext, and shows the window before sending input. The tables of cases run in order on
 * one open window, so a case starts from the state the previous one left, and the checks after a
 * table build on its final state. OK is clicked last, and what was stored or written back is
 * compared with what the controls showed.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "controls/DialogActionBar.h"
#include "core/AppUpdateManager.h"
#include "core/General.h"
#include "core/UserSettings.h"
#include "dialogs/CarryForwardOptionsPanel.h"
#include "dialogs/CarryForwardOptionsPanelViewModel.h"
#include "dialogs/SettingsPanel.h"
#include "dialogs/SettingsPanelViewModel.h"
#include "dialogs/UnusedAccountViewModel.h"
#include "dialogs/UnusedAccountsPanel.h"
#include "dialogs/UnusedAccountsPanelViewModel.h"
#include "support/TestEnvironment.h"

// Each case drives one control with real key or mouse events and checks that the view model
// saw it; then changes the view model and checks that the control shows it.

namespace {

// A check box toggled by the mouse or, with the focus on it, by the space bar.
void Toggle(QCheckBox *box, bool byKeyboard)
{
    if (byKeyboard) {
        // Key events are meant for the focused control, so the focus is set first; this works only
        // in an active window.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    } else {
        // The click lands near the left edge, on the box itself. A check box stretched by its
        // layout does not react in the empty area beside its label, so its centre could miss.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
}

// Waits for activation because focus and keyboard input depend on it. A failed ASSERT returns only
// from this helper; the test goes on and reports its own failures.
void ShowActive(QWidget &view)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
}

// The temporary home is a member, so it exists before SetUp and is removed after TearDown. Both
// calls to Initialize therefore run while it is in place.
class DialogViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UserSettings::Initialize();
        // A build that names a release feed, unless a test says otherwise.
        AppUpdateManager::SetUpdateUrlForTests(QUrl(QStringLiteral("https://updates.example.org/releases/")));
    }
    void TearDown() override
    {
        // No value removes the override altogether. An empty QUrl is different: it stands for a
        // build that has no feed.
        AppUpdateManager::SetUpdateUrlForTests(std::nullopt);
        UserSettings::Initialize();
    }
    ScopedTempHome home;
};

} // namespace

TEST_F(DialogViewsTest, SettingsControlsAreBoundToTheirViewModel)
{
    // The settings are stored before the view model is created, because it takes its first
    // selection from them.
    UserSettings::SetLanguage(QStringLiteral("en"));
    UserSettings::SetUpdateCheckFrequency(QStringLiteral("weekly"));
    // Declared before the view, so it is destroyed after it and the view never refers to a view
    // model that is gone.
    SettingsPanelViewModel vm;
    SettingsPanel view;
    view.SetDataContext(&vm);
    ShowActive(view);
    ASSERT_EQ(view.LanguageComboBox->count(), vm.LanguageOptions().size());
    EXPECT_EQ(view.LanguageComboBox->currentIndex(), 1) << "English";
    EXPECT_EQ(view.UpdateCheckComboBox->currentIndex(), 1) << "weekly";

    // The four steps of a case run in the order of the fields. The change made by the model has to
    // undo or differ from the input; otherwise the last check would pass without any update of the
    // control.
    const struct
    {
        const char *Name;
        std::function<void()> Drive;     // user input on the control
        std::function<bool()> ModelSaw;  // the view model after the input
        std::function<void()> ModelSets; // a change made by the view model
        std::function<bool()> ViewShows; // the control after that change
    } cases[] = {
        {"language",
         [&] {
             view.LanguageComboBox->setFocus();
             // English is at index 1, so one step down selects the next entry, German. The model
             // then goes back to index 1.
             QTest::keyClick(view.LanguageComboBox, Qt::Key_Down);
         },
         [&] { return vm.SelectedLanguageOption().Code == QLatin1String("de"); },
         [&] { vm.SetSelectedLanguageIndex(1); },
         [&] { return view.LanguageComboBox->currentText() == QStringLiteral("English"); }},
        {"update check",
         [&] {
             view.UpdateCheckComboBox->setFocus();
             // Weekly is at index 1, so one step up gives "never". The model then selects index 2,
             // which is the "monthly" found in the settings at the end.
             QTest::keyClick(view.UpdateCheckComboBox, Qt::Key_Up);
         },
         [&] { return vm.SelectedUpdateCheckOption().Code == QLatin1String("never"); },
         [&] { vm.SetSelectedUpdateCheckIndex(2); },
         [&] { return view.UpdateCheckComboBox->currentIndex() == 2; }},
        {"reopen last file", [&] { Toggle(view.SettingsAutoOpenCheckBox, false); },
         [&] { return vm.AutoOpenLastFile(); }, [&] { vm.SetAutoOpenLastFile(false); },
         [&] { return !view.SettingsAutoOpenCheckBox->isChecked(); }},
        {"skip pre-existing lines", [&] { Toggle(view.SettingsSkipPreDuplicateCheckBox, true); },
         [&] { return vm.SkipPreDuplicateLines(); }, [&] { vm.SetSkipPreDuplicateLines(false); },
         [&] { return !view.SettingsSkipPreDuplicateCheckBox->isChecked(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Drive();
        EXPECT_TRUE(c.ModelSaw());
        c.ModelSets();
        EXPECT_TRUE(c.ViewShows());
    }

    // OK by the mouse stores what the controls say now.
    Toggle(view.SettingsAutoOpenCheckBox, true);
    QSignalSpy completed(&vm, &SettingsPanelViewModel::Completed);
    QTest::mouseClick(view.ActionBar->OkButton(), Qt::LeftButton);
    // One click must complete the dialog exactly once; the value it carries is read on the next
    // line.
    ASSERT_EQ(completed.size(), 1);
    EXPECT_TRUE(completed.at(0).at(0).toBool());
    // These values are what the cases left behind: English and monthly set by the model, and
    // reopening ticked once more just before OK.
    EXPECT_EQ(UserSettings::Language(), QStringLiteral("en"));
    EXPECT_EQ(UserSettings::UpdateCheckFrequency(), QStringLiteral("monthly"));
    EXPECT_TRUE(UserSettings::AutoOpenFile());
}

// A build without a release feed and without a local folder has nothing to check: the page says
// so, and neither the button nor the frequency can be used.
TEST_F(DialogViewsTest, SettingsOfABuildWithoutAnUpdateSourceSayWhyNothingIsChecked)
{
    // An empty address replaces the one from SetUp, which leaves the local folder as the only
    // possible source.
    AppUpdateManager::SetUpdateUrlForTests(QUrl());
    // The pass without a folder comes first. It expects that no check has been recorded, which
    // could no longer be relied on after a click on the enabled button.
    for (bool withFolder : {false, true}) {
        SCOPED_TRACE(withFolder);
        // Set before the view model is created, so that the page opens with the source already
        // decided.
        UserSettings::SetUpdateSourceOverride(withFolder ? home.path() : QString());
        SettingsPanelViewModel vm;
        SettingsPanel view;
        view.SetDataContext(&vm);
        ShowActive(view);
        EXPECT_TRUE(view.UpdateSection->isVisible());
        EXPECT_EQ(view.CheckForUpdatesNowButton->isEnabled(), withFolder);
        EXPECT_EQ(view.UpdateCheckComboBox->isEnabled(), withFolder);
        const QString reason = General::GetResource(QStringLiteral("UpdateNoSource"));
        // The reason appears both as status text and as tool tip, and both must be empty as soon
        // as there is a source.
        EXPECT_EQ(view.UpdateStatusText->text(), withFolder ? QString() : reason);
        EXPECT_EQ(view.CheckForUpdatesNowButton->toolTip(), withFolder ? QString() : reason);
        // A click on the disabled button starts nothing.
        QTest::mouseClick(view.CheckForUpdatesNowButton, Qt::LeftButton);
        // With a folder the button is enabled and the click is a real one, so the unchanged status
        // is expected only without it.
        if (!withFolder) {
            EXPECT_EQ(view.UpdateStatusText->text(), reason);
            EXPECT_FALSE(UserSettings::LastUpdateCheck().has_value());
        }
    }
}

// The stored answer has three states: none, yes and no. The reset button leads back to "none",
// which is not the same as storing "no", although the box is unticked in both.
TEST_F(DialogViewsTest, SettingsResetButtonShowsOnlyWithAStoredAnswerAndForgetsIt)
{
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored answer" : "no stored answer");
        UserSettings::Initialize();
        if (stored) UserSettings::SetSkipPreDuplicateLines(true);
        SettingsPanelViewModel vm;
        SettingsPanel view;
        view.SetDataContext(&vm);
        ShowActive(view);
        EXPECT_EQ(view.SettingsSkipPreDuplicateCheckBox->isChecked(), stored);
        EXPECT_EQ(view.ResetSkipPreDuplicateButton->isVisible(), stored);
        // Without a stored answer the button is hidden, so there is nothing to click.
        if (!stored) continue;
        QTest::mouseClick(view.ResetSkipPreDuplicateButton, Qt::LeftButton);
        EXPECT_FALSE(view.ResetSkipPreDuplicateButton->isVisible());
        EXPECT_FALSE(view.SettingsSkipPreDuplicateCheckBox->isChecked());
        // OK has not been pressed: resetting takes effect in the settings directly and does not
        // wait for the dialog to be confirmed.
        EXPECT_FALSE(UserSettings::SkipPreDuplicateLines().has_value()) << "forgotten at once";
    }
}

TEST_F(DialogViewsTest, CarryForwardOptionsBoxesAreBoundToTheirViewModel)
{
    std::unique_ptr<CarryForwardOptionsPanelViewModel> vm(CarryForwardOptionsPanelViewModel::Create());
    CarryForwardOptionsPanel view;
    view.SetDataContext(vm.get());
    ShowActive(view);
    EXPECT_TRUE(view.IncludeAccountsCheckBox->isChecked());
    EXPECT_FALSE(view.IncludeAccountsCheckBox->isEnabled()) << "accounts always go with the close";
    // The box is disabled, so a real click must leave it ticked.
    Toggle(view.IncludeAccountsCheckBox, false);
    EXPECT_TRUE(view.IncludeAccountsCheckBox->isChecked());

    // Each case begins ticked, is unticked by the user and ticked again by the model, so the three
    // boxes are back at their default after the loop.
    const struct
    {
        const char *Name;
        QCheckBox *Box;
        std::function<bool()> Get;
        std::function<void(bool)> Set;
        bool ByKeyboard;
    } cases[] = {
        {"templates", view.IncludeTemplatesCheckBox, [&] { return vm->IncludeTemplates(); },
         [&](bool v) { vm->SetIncludeTemplates(v); }, false},
        {"general data", view.IncludeGeneralDataCheckBox, [&] { return vm->IncludeGeneralData(); },
         [&](bool v) { vm->SetIncludeGeneralData(v); }, true},
        {"import rules", view.IncludeImportRulesCheckBox, [&] { return vm->IncludeImportRules(); },
         [&](bool v) { vm->SetIncludeImportRules(v); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(c.Box->isChecked()) << "everything is carried by default";
        Toggle(c.Box, c.ByKeyboard);
        EXPECT_FALSE(c.Get());
        c.Set(true);
        EXPECT_TRUE(c.Box->isChecked());
    }

    // The note line shows only with a text; Continue stays enabled whatever the boxes say.
    EXPECT_TRUE(view.AdditionalInfoText->isVisible());
    // An empty text hides the line instead of leaving a blank one, and the next text must bring it
    // back.
    vm->SetAdditionalInfo(QString());
    EXPECT_FALSE(view.AdditionalInfoText->isVisible());
    vm->SetAdditionalInfo(QStringLiteral("note"));
    EXPECT_TRUE(view.AdditionalInfoText->isVisible());
    EXPECT_EQ(view.AdditionalInfoText->text(), QStringLiteral("note"));
    vm->SetMessage(QStringLiteral("heading"));
    EXPECT_EQ(view.MessageText->text(), QStringLiteral("heading"));
    // Leaves one choice unticked, so that the click on OK below has something other than the
    // defaults to keep.
    Toggle(view.IncludeTemplatesCheckBox, false);
    EXPECT_TRUE(view.ActionBar->OkButton()->isEnabled());
    QSignalSpy completed(vm.get(), &CarryForwardOptionsPanelViewModel::Completed);
    QTest::mouseClick(view.ActionBar->OkButton(), Qt::LeftButton);
    ASSERT_EQ(completed.size(), 1);
    EXPECT_TRUE(completed.at(0).at(0).toBool());
    EXPECT_FALSE(vm->IncludeTemplates());
}

TEST_F(DialogViewsTest, UnusedAccountRowsAndButtonsAreBoundToTheirViewModels)
{
    QList<UnusedAccount> found;
    // Three rows are enough to tell a change to a single row from one that reaches its neighbours.
    for (int i = 0; i < 3; ++i) {
        UnusedAccount account;
        account.AccountID = 10 + i;
        account.AccountName = QStringLiteral("A%1").arg(i);
        account.AccountPath = QStringLiteral("Assets.A%1").arg(i);
        account.AccountType = AccountTyp::Asset;
        found.append(account);
    }
    std::unique_ptr<UnusedAccountsPanelViewModel> vm(UnusedAccountsPanelViewModel::Create(found));
    UnusedAccountsPanel view;
    view.SetDataContext(vm.get());
    ShowActive(view);
    // The boxes are matched to the accounts by position, so the panel has to create its rows in
    // the order of the list.
    const QList<QCheckBox *> boxes = view.Rows->findChildren<QCheckBox *>();
    ASSERT_EQ(boxes.size(), 3);
    // Returns the ticks of the model after comparing them with the boxes, so each use checks both
    // sides. It uses EXPECT because ASSERT cannot be used in a function that returns a value.
    const auto ticks = [&] {
        QList<bool> model, shown;
        for (int i = 0; i < 3; ++i) {
            model << vm->UnusedAccounts().at(i)->ExcludeFromNew();
            shown << boxes.at(i)->isChecked();
        }
        EXPECT_EQ(model, shown) << "the boxes show the rows' ticks";
        return model;
    };
    EXPECT_EQ(ticks(), (QList<bool>{false, false, false}));

    // The expectations add up: the second row is ticked, then the third, then none, then all
    // three, and finally the model unticks the first. Changing the order of the cases changes the
    // expected lists.
    const struct
    {
        const char *Name;
        std::function<void()> Drive;
        QList<bool> Expected;
    } cases[] = {
        {"click the second row", [&] { Toggle(boxes.at(1), false); }, {false, true, false}},
        {"space on the third row", [&] { Toggle(boxes.at(2), true); }, {false, true, true}},
        {"unselect all",
         [&] { QTest::mouseClick(view.UnselectAllButton, Qt::LeftButton); },
         {false, false, false}},
        {"select all", [&] { QTest::mouseClick(view.SelectAllButton, Qt::LeftButton); }, {true, true, true}},
        {"a row's model", [&] { vm->UnusedAccounts().at(0)->SetExcludeFromNew(false); }, {false, true, true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Drive();
        EXPECT_EQ(ticks(), c.Expected);
    }

    QSignalSpy completed(vm.get(), &UnusedAccountsPanelViewModel::Completed);
    QTest::mouseClick(view.ActionBar->OkButton(), Qt::LeftButton);
    ASSERT_EQ(completed.size(), 1);
    EXPECT_TRUE(completed.at(0).at(0).toBool());
    // The ticks reach the caller's list through this call. They must match the last case: first
    // row unticked, the other two ticked.
    vm->UpdateUnusedAccounts(found);
    EXPECT_FALSE(found.at(0).ExcludeFromNew);
    EXPECT_TRUE(found.at(1).ExcludeFromNew);
    EXPECT_TRUE(found.at(2).ExcludeFromNew);
}
