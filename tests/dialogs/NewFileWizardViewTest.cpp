/*
 * Drives the real wizard widget with key strokes and clicks and compares what it shows with the
 * step of its view model. The window must be exposed first, because widths and visibility mean
 * little before layout. One pass goes from step 1 to step 5 and then a step back.
 */
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/NewFileWizard.h"
#include "dialogs/NewFileWizardViewModel.h"
#include "support/TestEnvironment.h"

TEST(NewFileWizardView, ProgressAndButtonsFollowTheStep)
{
    ScopedTempHome home;
    // No picker is needed, since the folder is typed into its box.
    NewFileWizardViewModel vm(nullptr, false, {});
    NewFileWizard view;
    view.SetDataContext(&vm);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const int track = view.ProgressBarContainer->width();
    ASSERT_GT(track, 0);
    // Widths are whole pixels, so one pixel of rounding is allowed: a track of 502 gives 100.
    EXPECT_NEAR(view.ProgressBarFill->width(), track / 5, 1);
    EXPECT_TRUE(view.NextButton->isVisible());
    EXPECT_FALSE(view.CreateButton->isVisible());
    EXPECT_FALSE(view.NextButton->isEnabled());
    // Step 1's message stands under the name it is about.
    EXPECT_TRUE(view.Step1ValidationText->isVisible());
    EXPECT_FALSE(view.ValidationText->isVisible());
    EXPECT_GT(view.Step1ValidationText->mapTo(&view, QPoint()).y(),
              view.FileNameTextBox->mapTo(&view, QPoint()).y());

    QTest::keyClicks(view.FolderPathTextBox, home.path());
    QTest::keyClicks(view.FileNameTextBox, "Budget");
    EXPECT_EQ(vm.FileName(), QStringLiteral("Budget"));
    EXPECT_TRUE(view.NextButton->isEnabled());
    EXPECT_FALSE(view.Step1ValidationText->isVisible()) << "an empty message takes no room";
    EXPECT_FALSE(view.ValidationText->isVisible());
    for (int step = 2; step <= 5; ++step) {
        if (step == 5) view.SkipPasswordCheckBox->click(); // step 4 goes on without a password only so
        QTest::mouseClick(view.NextButton, Qt::LeftButton);
        EXPECT_EQ(vm.CurrentStep(), step);
        EXPECT_NEAR(view.ProgressBarFill->width(), track * step / 5, 1);
        // Panels count from 0 and steps from 1, so on step 3 just panel 2 may show.
        for (int panel = 0; panel < 5; ++panel)
            EXPECT_EQ(view.StepPanels[panel]->isVisible(), panel + 1 == step);
    }
    EXPECT_FALSE(view.NextButton->isVisible());
    EXPECT_TRUE(view.CreateButton->isVisible());
    EXPECT_TRUE(view.CreateButton->isEnabled());
    QTest::mouseClick(view.BackButton, Qt::LeftButton);
    EXPECT_NEAR(view.ProgressBarFill->width(), track * 4 / 5, 1);
}
