/*
 * Sends key presses to a shown main window and checks what Return and Escape do to its panels.
 * Each test stores the terms version before the window is made, since that decides whether the
 * terms panel appears. Key presses go to the widget that has the focus, so a test opens a panel,
 * waits for what it needs to be ready and only then types. Whether the overlay host is still
 * visible tells if the panel closed, and two tests also read the database to see what was saved.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

#include "ShellFixture.h"
#include "controls/CurrencyTextBox.h"
#include "controls/DialogActionBar.h"
#include "controls/DraggableOverlay.h"
#include "controls/OverlayHost.h"
#include "core/UserSettings.h"
#include "dialogs/AboutPanel.h"
#include "dialogs/DatabaseSettingsPanel.h"
#include "dialogs/DisclaimerPanel.h"
#include "mvvm/Bindings.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"
#include "support/FastKdf.h"
#include "templates/TemplatePanel.h"

namespace {

class PanelViewsTest : public ::testing::Test, public ShellTestBase
{
protected:
    // Qt reports a focus widget only while one of the application's windows is active, so key
    // presses need this wait. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    std::unique_ptr<MainWindow> Show()
    {
        auto window = std::make_unique<MainWindow>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window;
    }
    static void Press(Qt::Key key)
    {
        // With no focus widget the key goes to the active window itself.
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : QApplication::activeWindow(), key);
    }
};

// Takes the web addresses the desktop would open, so a test never starts a browser.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    OpenedUrls()
    {
        // The handler is called by its name, so the string "Open" must match the slot below, which
        // has to stay a public slot taking a QUrl.
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
    ~OpenedUrls() override
    {
        // The handlers are registered for the whole process. Removing them keeps later tests from
        // calling into an object that is gone.
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> Urls;

public slots:
    void Open(const QUrl &url) { Urls.append(url); }
};

} // namespace

// The About panel opens with the focus on its OK button, the default: Return closes it, and the
// website link before it opens nothing.
TEST_F(PanelViewsTest, ReturnClosesTheAboutPanel)
{
    UserSettings::SetDisclaimerAcceptedVersion(1);
    // Declared before the window, so it is destroyed after it and catches links for the whole life
    // of the window.
    OpenedUrls opened;
    auto window = Show();
    Bind::Run(window->DataContext()->ShowAboutCommand());
    OverlayHost *host = window->Host(OverlayId::About);
    ASSERT_TRUE(host->isVisible());
    auto *panel = qobject_cast<AboutPanel *>(host->Overlay()->DialogContent());
    ASSERT_TRUE(panel);
    // The focus may reach the button later than the overlay becomes visible, and a Return sent too
    // early would go to another widget.
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == panel->OkButton; }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    EXPECT_TRUE(panel->OkButton->isDefault());
    Press(Qt::Key_Return);
    EXPECT_FALSE(host->isVisible());
    EXPECT_TRUE(opened.Urls.isEmpty());
}

TEST_F(PanelViewsTest, EnterRunsOkOnlyWhileTheFileSettingsAllowIt)
{
    UserSettings::SetDisclaimerAcceptedVersion(1);
    const QString path = MakeDataFile(QStringLiteral("home.quorvell"));
    auto window = Show();
    MainWindowViewModel *vm = window->DataContext();
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    vm->ShowFileSettingsCommand()->Execute();
    ASSERT_TRUE(window->Host(OverlayId::DatabaseSettings)->isVisible());
    auto *panel = qobject_cast<DatabaseSettingsPanel *>(
        window->Host(OverlayId::DatabaseSettings)->Overlay()->DialogContent());
    ASSERT_TRUE(panel);
    // Any widget inside the panel will do here, since Return is meant to reach the OK button from
    // wherever the focus starts.
    ASSERT_TRUE(WaitUntil([&] { return panel->isAncestorOf(QApplication::focusWidget()); }));

    Press(Qt::Key_Return);
    EXPECT_TRUE(window->Host(OverlayId::DatabaseSettings)->isVisible()) << "nothing changed: OK is disabled";

    panel->PasswordProtectedCheckBox->setChecked(true);
    Press(Qt::Key_Return);
    EXPECT_TRUE(window->Host(OverlayId::DatabaseSettings)->isVisible()) << "a password is required";

    // The changed comment gives OK something to save. Without it, clearing the check box would
    // bring back the untouched state, in which Return did nothing.
    panel->CommentTextBox->setText(QStringLiteral("x"));
    panel->PasswordProtectedCheckBox->setChecked(false);
    // Changing a check box by code does not move the focus, so it is put in the comment field to
    // press Return from a text box.
    panel->CommentTextBox->setFocus();
    Press(Qt::Key_Return);
    EXPECT_FALSE(window->Host(OverlayId::DatabaseSettings)->isVisible());
    // A closed panel alone would not prove a save, so the comment is read back from the first row
    // of the general data.
    EXPECT_EQ(vm->DbInterface()->GetGeneral().Value(0, QStringLiteral("Comment")).toString(),
              QStringLiteral("x"));
}

TEST_F(PanelViewsTest, TermsIgnoreEnterAndEscape)
{
    UserSettings::SetDisclaimerAcceptedVersion(0);
    auto window = Show();
    ASSERT_TRUE(WaitUntil([&] { return window->Host(OverlayId::Disclaimer)->isVisible(); }));
    ASSERT_TRUE(
        qobject_cast<DisclaimerPanel *>(window->Host(OverlayId::Disclaimer)->Overlay()->DialogContent()));
    // If Escape declined or Return accepted the terms, the host would be hidden afterwards. Only
    // the click on the accept button may close it.
    Press(Qt::Key_Escape);
    Press(Qt::Key_Return);
    EXPECT_TRUE(window->Host(OverlayId::Disclaimer)->isVisible());
    auto *panel =
        qobject_cast<DisclaimerPanel *>(window->Host(OverlayId::Disclaimer)->Overlay()->DialogContent());
    panel->DisclaimerAcceptButton->click();
    EXPECT_FALSE(window->Host(OverlayId::Disclaimer)->isVisible());
    EXPECT_EQ(UserSettings::DisclaimerAcceptedVersion(), 1);
}

TEST_F(PanelViewsTest, EnterInTheTemplateDialogSavesOnlyWhatOkAllows)
{
    UserSettings::SetDisclaimerAcceptedVersion(1);
    const QString path = MakeDataFile(QStringLiteral("home.quorvell"));
    auto window = Show();
    MainWindowViewModel *vm = window->DataContext();
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    vm->AddTemplateCommand()->Execute();
    ASSERT_TRUE(window->Host(OverlayId::Template)->isVisible());
    auto *panel =
        qobject_cast<TemplatePanel *>(window->Host(OverlayId::Template)->Overlay()->DialogContent());
    ASSERT_TRUE(panel);
    // The typed name and the Return presses are meant for this box, so the test waits until it has
    // the focus.
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == panel->TemplateNameTextBox; }));

    Press(Qt::Key_Return);
    EXPECT_TRUE(window->Host(OverlayId::Template)->isVisible()) << "no name yet";
    QTest::keyClicks(panel->TemplateNameTextBox, QStringLiteral("Rent"));
    Press(Qt::Key_Return);
    EXPECT_TRUE(window->Host(OverlayId::Template)->isVisible()) << "a name alone is not a template";
    // The button is found by its object name, which therefore has to stay the same in the panel.
    EXPECT_FALSE(panel->ActionBar->findChild<QPushButton *>(QStringLiteral("TemplateDlgOK"))->isEnabled());

    panel->TemplateAmountTextBox->SetText(QStringLiteral("850"));
    // Moves the focus back to the name box, so that Return is again pressed from the field where
    // it was refused before.
    panel->TemplateNameTextBox->setFocus();
    Press(Qt::Key_Return);
    // The second press must not save the template again: the dialog is closed afterwards and the
    // table holds 1 row, not 2.
    Press(Qt::Key_Return);
    EXPECT_FALSE(window->Host(OverlayId::Template)->isVisible());
    ASSERT_EQ(vm->DbInterface()->GetTemplates(QString()).RowCount(), 1) << "saved once";
}

#include "PanelViewsTest.moc"
