/*
 * Puts the transaction card into a real window with its overlay frame and operates it by keyboard
 * and focus. The fixture's Show builds the window around a view model and waits until the card has
 * focus; after that a test may type, press Enter or change the view model. The checks compare
 * widgets, view model and database, so they cover the bindings between them. A culture change is
 * announced over the message bus, which the open card has to follow by itself.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "TransactionDialogTestSupport.h"
#include "accounts/AccountSelectorControl.h"
#include "controls/CurrencyTextBox.h"
#include "controls/DateField.h"
#include "controls/DraggableOverlay.h"
#include "controls/OverlayHost.h"
#include "database/TransactionTable.h"
#include "support/TestEnvironment.h"
#include "transactions/TransactionPanel.h"

namespace {

// The card inside an overlay frame wired as the main window wires it.
class TransactionPanelViewTest : public TransactionDialogTest
{
protected:
    // Returns void because the ASSERT macros require it. May be called again within a test: the
    // window before is then destroyed and _panel points to the new card.
    void Show(TransactionPanelViewModel *vm)
    {
        _window = std::make_unique<QWidget>();
        _window->resize(900, 900);
        // The host is a child of the window and is deleted with it.
        auto *host = new OverlayHost(_window.get(), 1100, QStringLiteral("TransactionOverlay"));
        _panel = new TransactionPanel(vm);
        host->Overlay()->SetDialogContent(_panel);
        // Has to be the object name that the wait below looks for.
        host->Overlay()->SetFirstFocusElementName(QStringLiteral("TransactionAmountTextBox"));
        // The slot's command depends on the mode: for an import line it is Skip, not OK.
        host->Overlay()->SetOkCommand(vm->OkSlotCommand());
        host->Overlay()->SetApplyCommand(vm->ApplyCommand());
        host->Overlay()->SetCancelCommand(vm->CancelCommand());
        _window->show();
        // Without an active window there is no focus widget, and the key presses would have no
        // target. The overlay is shown only afterwards, so its first focus takes effect.
        ASSERT_TRUE(QTest::qWaitForWindowActive(_window.get()));
        host->show();
        // A read-only card has nothing to focus.
        if (vm->IsEditable()) {
            // The focus sits on the edit field inside the amount box, so the name is compared on
            // the parent.
            ASSERT_TRUE(WaitUntil([] {
                QWidget *focus = QApplication::focusWidget();
                return focus && focus->parentWidget() &&
                       focus->parentWidget()->objectName() == QLatin1String("TransactionAmountTextBox");
            }));
        }
        // The amount box starts listening once it has been shown.
        QCoreApplication::processEvents();
    }
    // Sends the key to whatever has the focus, as a user would, so the test decides by its focus
    // what Enter acts on.
    void PressEnter() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }

    // Owns the whole widget tree, including the card.
    std::unique_ptr<QWidget> _window;
    // Borrowed from the window's tree; valid until the next Show or until the window is reset.
    TransactionPanel *_panel = nullptr;
};

} // namespace

TEST_F(TransactionPanelViewTest, EnterSavesOnlyWhatOkWouldSave)
{
    auto dialog = New();
    Show(dialog.get());
    QSignalSpy applied(dialog.get(), &TransactionPanelViewModel::TransactionApplied);
    PressEnter(); // nothing chosen yet: the first box that blocks gets the focus
    EXPECT_EQ(Stored(), 0);
    EXPECT_EQ(QApplication::focusWidget(), _panel->SourceAccountSelector);

    dialog->SourceAccountSelectorVM()->SelectAccountById(bank);
    dialog->TargetAccountSelectorVM()->SelectAccountById(lunch);
    // Focus goes to the inner field because key clicks sent to the surrounding box would not be
    // typing.
    _panel->TransactionAmountTextBox->InnerTextBox()->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12.5"));
    _panel->TransactionTextTextBox->setPlainText(QStringLiteral("Lunch"));
    _panel->DatePicker->Editor()->setFocus();
    // Selects the proposed date so that the typed one replaces it instead of being inserted.
    _panel->DatePicker->Editor()->selectAll();
    // Month first: 3/1/2024 is 1 March and is stored as the number 20240301.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3/1/2024"));
    PressEnter(); // Apply: saved, and the card is ready for the next entry
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(Stored(), 1);
    EXPECT_EQ(_db->GetTransactionRows().Row(0).Date, 20240301);
    EXPECT_EQ(_panel->TransactionTextTextBox->toPlainText(), QString());
    // The card was cleared by the save before, so this Enter finds nothing valid and must not
    // store a second row.
    PressEnter();
    EXPECT_EQ(Stored(), 1);
}

TEST_F(TransactionPanelViewTest, ReadOnlyAndLockedSidesDisableTheirInputs)
{
    const int id = _db->CreateTransaction(QStringLiteral("2024-05-01"), bank, lunch, QStringLiteral("Lunch"),
                                          QString(), 7.5);
    // The last argument opens the transaction read-only. The unique_ptr takes over the returned
    // view model.
    std::unique_ptr<TransactionPanelViewModel> view(TransactionPanelViewModel::ShowEdit(_db.get(), id, true));
    Show(view.get());
    EXPECT_FALSE(_panel->TemplateRow->isVisible());
    EXPECT_EQ(_panel->DatePicker->Date(), QDate(2024, 5, 1));
    // The element type is spelled out because the inputs are of different widget classes, from
    // which the compiler could not deduce a common one.
    for (QWidget *input : std::initializer_list<QWidget *>{
             _panel->TransactionAmountTextBox, _panel->DatePicker, _panel->DateBackButton,
             _panel->SourceAccountSelector, _panel->CreateSourceAccountButton, _panel->TargetAccountSelector,
             _panel->CreateTargetAccountButton, _panel->TransactionTextTextBox, _panel->VoucherIdTextBox}) {
        // Names the input in the failure output, as the check itself is the same for all of them.
        SCOPED_TRACE(input->objectName().toStdString());
        EXPECT_FALSE(input->isEnabled());
    }
    PressEnter();
    // Enter on a read-only card leaves the stored 7.50 as it was.
    EXPECT_EQ(_db->GetTransactionRows().Row(0).Amount, Money::FromCents(750).Ticks());

    // An import line from the bank: only the bank's side is fixed.
    _window.reset();
    auto line = New();
    // The lock covers the source selector and the button that creates a source account; target and
    // text stay open because the user still has to fill them in.
    line->SetIsSourceAccountLocked(true);
    line->SetIsImportMode(true);
    Show(line.get());
    EXPECT_TRUE(_panel->ImportSection->isVisible());
    EXPECT_FALSE(_panel->SourceAccountSelector->isEnabled());
    EXPECT_FALSE(_panel->CreateSourceAccountButton->isEnabled());
    EXPECT_TRUE(_panel->TargetAccountSelector->isEnabled());
    EXPECT_TRUE(_panel->CreateTargetAccountButton->isEnabled());
    EXPECT_TRUE(_panel->TransactionTextTextBox->isEnabled());
}

TEST_F(TransactionPanelViewTest, VoucherRowFollowsTheToggleAndTheLanguageChangesTheDate)
{
    auto dialog = New();
    dialog->SetDate(QDate(2024, 1, 3));
    // The initial state comes from a stored preference, so the test reads it and expects the
    // opposite after the toggle.
    const bool expanded = dialog->IsVoucherSectionExpanded();
    Show(dialog.get());
    EXPECT_EQ(_panel->VoucherRow->isVisible(), expanded);
    dialog->ToggleVoucherSectionCommand()->Execute();
    EXPECT_EQ(_panel->VoucherRow->isVisible(), !expanded);
    // Only the end is compared, as the editor may show more in front of the date.
    EXPECT_TRUE(_panel->DatePicker->Editor()->text().endsWith(QStringLiteral("1/3/2024")));

    // The order matters: the default locale first, then the string tables loaded from it, and the
    // message last, so that the card finds both already switched when it refreshes.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    StringTables::LoadForCulture(QLocale());
    MessageBus::Current().SendMessage(CultureChangedEvent(QLocale()));
    EXPECT_TRUE(_panel->DatePicker->Editor()->text().endsWith(QStringLiteral("03.01.2024")));
    // The placeholder follows the decimal comma too, not just the date.
    EXPECT_EQ(_panel->TransactionAmountTextBox->findChild<QLineEdit *>()->placeholderText(),
              QStringLiteral("0,00"));
    dialog->ToggleVoucherSectionCommand()->Execute(); // leave the stored preference as it was
    // A dialog built after the switch starts in the new culture too.
    auto next = New();
    Show(next.get());
    EXPECT_EQ(_panel->TransactionAmountTextBox->findChild<QLineEdit *>()->placeholderText(),
              QStringLiteral("0,00"));
}

TEST_F(TransactionPanelViewTest, AHugeStatementTextShowsItsStartAndKeepsTheWholeLine)
{
    // 1 << 20 is 1,048,576 characters of filler behind a recognisable start.
    const QString huge = QStringLiteral("ACME ") + QString(1 << 20, QLatin1Char('x'));
    const QString line = QStringLiteral("2025-03-15;-42.50;") + huge;
    auto dialog = New();
    dialog->PreFillForImport(QDate(2025, 3, 15), Money::FromCents(4250), bank, std::nullopt, huge, QString());
    dialog->SetImportOriginalCsvText(huge);
    dialog->SetImportRawText(huge);
    dialog->SetImportRawLineText(line);
    dialog->SetIsImportMode(true);
    Show(dialog.get());

    const QString shown = _panel->TransactionImportRawTextBox->toPlainText();
    // The box gets a shortened text so that the view needn't lay out a million characters; the
    // view model keeps the full line.
    EXPECT_LT(shown.size(), 5000);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("ACME xxx")));
    EXPECT_EQ(dialog->ImportRawLineText(), line);
    // A selection in the shown start picks the same characters from the whole text.
    QTextCursor cursor = _panel->TransactionImportRawTextBox->textCursor();
    // Position 0 sets the anchor and 4 extends the selection to "ACME". textCursor() returns a
    // copy, so the selection takes effect only once it is set back on the box.
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    _panel->TransactionImportRawTextBox->setTextCursor(cursor);
    dialog->CopyRawTextToTextCommand()->Execute();
    // Because the shown text is an unchanged start of the whole, positions in the box also fit the
    // full text.
    EXPECT_EQ(dialog->Text(), QStringLiteral("ACME"));
}
