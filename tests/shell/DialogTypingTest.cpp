// Everyday keyboard use of the real dialogs: what a user types is what gets stored.
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ShellFixture.h"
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
#include "dialogs/DisclaimerPanel.h"
#include "dialogs/NewFileWizard.h"
#include "dialogs/NewFileWizardViewModel.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"
#include "shell/MessagePanel.h"
#include "shell/StartTab.h"
#include "templates/TemplatePanel.h"
#include "transactions/TransactionFilterPanelViewModel.h"
#include "transactions/TransactionPanel.h"
#include "transactions/TransactionPanelViewModel.h"

namespace {

const bool kdfHook =
    TestEnvironment::AddProcessHook([] { SQLiteDatabaseConnector::SetTestKdfIterations(1); });

constexpr int FileYear = 2026;

class DialogTypingTest : public ::testing::Test, public ShellTestBase
{
protected:
    void SetUp() override { UserSettings::SetDisclaimerAcceptedVersion(1); }

    // A year-bound file with a few accounts and one transaction ("Shirt", 20.00).
    QString MakeBooks()
    {
        const QString path = HomePath(QStringLiteral("books.quorvell"));
        auto connector = SQLiteDatabaseCreator().CreateDB(path, QString());
        {
            SQLiteDatabaseInterface db(connector);
            db.ChangeGeneral(QStringLiteral("me"), QString(), FileYear, true, QStringLiteral("EUR"), false);
            const int asset = static_cast<int>(AccountTyp::Asset);
            const int expense = static_cast<int>(AccountTyp::Expense);
            CashId = db.CreateAccount(QStringLiteral("Cash 1"), QString(), AccountTyp::Asset, asset, true, 0);
            db.CreateAccount(QStringLiteral("Kreditkarte"), QString(), AccountTyp::Asset, asset, true, 0);
            ClothesId = db.CreateAccount(QStringLiteral("Kleidung"), QString(), AccountTyp::Expense, expense,
                                         true, 0);
            db.CreateAccount(QStringLiteral("Lebensmittel"), QString(), AccountTyp::Expense, expense, true,
                             0);
            ShirtId = db.CreateTransaction(QStringLiteral("2026-03-01"), CashId, ClothesId,
                                           QStringLiteral("Shirt"), QString(), 20.0);
        }
        connector->Close();
        return path;
    }

    std::unique_ptr<MainWindow> Show()
    {
        auto window = std::make_unique<MainWindow>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window;
    }

    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : QApplication::activeWindow(), key, modifiers);
    }

    // Tabs through the dialog until `target` has the focus.
    static bool TabTo(QWidget *target)
    {
        for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
            Press(Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    }

    static TransactionPanel *TransactionDialog(MainWindow &window)
    {
        return qobject_cast<TransactionPanel *>(window.TransactionOverlay->Overlay()->DialogContent());
    }

    QString StoredText(MainWindowViewModel &vm, int id)
    {
        const auto row = vm.DbInterface()->GetTransaction(id);
        return row ? row->Value(QStringLiteral("Text")).toString() : QStringLiteral("<deleted>");
    }

    int CashId = 0;
    int ClothesId = 0;
    int ShirtId = 0;
};

} // namespace

// Return presses the focused button, never the dialog's OK; Return in a field runs OK; Escape cancels.
TEST_F(DialogTypingTest, ReturnPressesTheFocusedButtonAndEscapeCancels)
{
    struct Case
    {
        const char *name;
        bool openDelete;                              // else the edit dialog, text changed
        std::function<QWidget *(MainWindow &)> focus; // nullptr: stay in the text field
        Qt::Key key;
        QString storedText;
    };
    const auto cancelOf = [](MainWindow &w) -> QWidget * {
        return TransactionDialog(w)->ActionBar->CancelButton();
    };
    const auto okOf = [](MainWindow &w) -> QWidget * { return TransactionDialog(w)->ActionBar->OkButton(); };
    const auto confirmCancel = [](MainWindow &w) -> QWidget * {
        auto *panel = qobject_cast<MessagePanel *>(w.MessageOverlay->Overlay()->DialogContent());
        return panel ? panel->ActionBar()->CancelButton() : nullptr;
    };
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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vm->DbInterface()->UpdateTransaction(ShirtId, QStringLiteral("2026-03-01"), CashId, ClothesId,
                                             QStringLiteral("Shirt"), QString(), 20.0);
        OverlayHost *host = nullptr;
        QTest::qWait(50);
        if (c.openDelete) {
            vm->OpenDeleteTransactionDialog(ShirtId);
            host = window->MessageOverlay;
        } else {
            vm->OpenEditTransactionDialog(ShirtId);
            QTest::qWait(50);
            host = window->TransactionOverlay;
            TransactionPanel *dialog = TransactionDialog(*window);
            ASSERT_TRUE(dialog);
            ASSERT_TRUE(TabTo(dialog->TransactionTextTextBox));
            dialog->TransactionTextTextBox->moveCursor(QTextCursor::End);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("s"));
            ASSERT_TRUE(dialog->ActionBar->OkButton()->isEnabled());
            if (!c.focus) {
                ASSERT_TRUE(TabTo(dialog->TransactionAmountTextBox->InnerTextBox()));
            }
        }
        ASSERT_TRUE(
            WaitUntil([&] { return host->isVisible() && host->isAncestorOf(QApplication::focusWidget()); }));
        if (c.focus) {
            ASSERT_TRUE(TabTo(c.focus(*window)));
        }
        Press(c.key);
        EXPECT_TRUE(WaitUntil([&] { return !host->isVisible(); }));
        EXPECT_EQ(StoredText(*vm, ShirtId), c.storedText);
    }
    OverlayDialogHelper::SetHost(nullptr);
}

// Outside the dialogs too: Return on a focused start-page button runs it, on the terms Accept accepts.
TEST_F(DialogTypingTest, ReturnPressesTheFocusedButtonOnTheStartPageAndTheTerms)
{
    {
        auto window = Show();
        QPushButton *create = window->StartPage->StartTabCreateFileButton;
        create->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == create; }));
        Press(Qt::Key_Return);
        EXPECT_TRUE(WaitUntil([&] { return window->NewFileOverlay->isVisible(); }));
    }
    UserSettings::SetDisclaimerAcceptedVersion(0);
    auto window = Show();
    ASSERT_TRUE(WaitUntil([&] { return window->DisclaimerOverlay->isVisible(); }));
    auto *terms = qobject_cast<DisclaimerPanel *>(window->DisclaimerOverlay->Overlay()->DialogContent());
    ASSERT_TRUE(terms);
    ASSERT_TRUE(TabTo(terms->DisclaimerAcceptButton));
    Press(Qt::Key_Return);
    EXPECT_FALSE(window->DisclaimerOverlay->isVisible());
    EXPECT_EQ(UserSettings::DisclaimerAcceptedVersion(), 1);
}
