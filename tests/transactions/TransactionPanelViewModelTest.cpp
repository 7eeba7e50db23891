#include "transactions/TransactionPanelViewModel.h"

#include <QSignalSpy>

#include "accounts/AccountsTestSupport.h"
#include "core/General.h"
#include "core/StringTables.h"
#include "transactions/JournalReadCounter.h"

namespace {

QString Res(const char *key)
{
    return General::GetResource(QString::fromLatin1(key));
}

class TransactionPanelTest : public AccountsFileTest
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        StringTables::LoadForCulture(QLocale());
        AccountsFileTest::SetUp();
        TransactionPanelViewModel::ResetLastCreatedDate();
    }
    std::unique_ptr<TransactionPanelViewModel> New()
    {
        return std::make_unique<TransactionPanelViewModel>(_db.get(), false, -1);
    }
    std::unique_ptr<TransactionPanelViewModel> Edit(int id)
    {
        return std::make_unique<TransactionPanelViewModel>(_db.get(), true, id);
    }
    int Transactions() { return _db->GetTransactionRows().RowCount(); }
};

} // namespace

TEST_F(TransactionPanelTest, ValidationChainStopsAtTheFirstFailingRule)
{
    auto dialog = New();
    EXPECT_EQ(dialog->ValidationMessage(), Res("ValidationSelectSourceAccount"));
    EXPECT_FALSE(dialog->OKCommand()->CanExecute());
    EXPECT_FALSE(dialog->ApplyCommand()->CanExecute());
    struct Step
    {
        const char *name;
        std::function<void()> change;
        const char *message; // null: valid
    };
    TransactionPanelViewModel &d = *dialog;
    const Step steps[] = {
        {"parent as source", [&] { d.SourceAccountSelectorVM()->SelectAccountById(1); },
         "ValidationSourceAccountNotBookable"},
        {"source", [&] { d.SourceAccountSelectorVM()->SelectAccountById(bank); },
         "ValidationSelectTargetAccount"},
        {"same target", [&] { d.TargetAccountSelectorVM()->SelectAccountById(bank); },
         "ValidationSourceTargetDifferent"},
        {"target", [&] { d.TargetAccountSelectorVM()->SelectAccountById(lunch); },
         "ValidationEnterTransactionDescription"},
        {"blank text", [&] { d.SetText(QStringLiteral("  ")); }, "ValidationEnterTransactionDescription"},
        {"text", [&] { d.SetText(QStringLiteral("Lunch")); }, "ValidationAmountGreaterThanZero"},
        {"three decimals", [&] { d.SetAmountText(QStringLiteral("12.345")); },
         "ValidationTooManyDecimalsError"},
        {"negative", [&] { d.SetAmountText(QStringLiteral("-3")); }, "ValidationAmountGreaterThanZero"},
        {"amount", [&] { d.SetAmountText(QStringLiteral("1,234.5")); }, nullptr},
        {"letters are refused", [&] { d.SetAmountText(QStringLiteral("abc")); },
         "ValidationInvalidAmountError"},
        {"amount again", [&] { d.SetAmountText(QStringLiteral("1,234.5")); }, nullptr},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        EXPECT_EQ(d.ValidationMessage(), s.message ? Res(s.message) : QStringLiteral(""));
        EXPECT_EQ(d.OKCommand()->CanExecute(), s.message == nullptr);
    }
    EXPECT_EQ(d.Amount(), Money::FromCents(123450));
    EXPECT_EQ(d.AmountText(), QStringLiteral("1,234.50"));
    d.SetAmountText(QStringLiteral(" "));
    EXPECT_EQ(d.Amount(), Money());
}

TEST_F(TransactionPanelTest, OkSavesOnceAndNewDialogsStartWithItsDate)
{
    auto dialog = New();
    dialog->SourceAccountSelectorVM()->SelectAccountById(bank);
    dialog->TargetAccountSelectorVM()->SelectAccountById(lunch);
    dialog->SetText(QStringLiteral("Lunch"));
    dialog->SetAmountText(QStringLiteral("12.50"));
    dialog->SetDate(QDate(2024, 5, 3));
    QSignalSpy done(dialog.get(), &TransactionPanelViewModel::TransactionOperationCompleted);
    EXPECT_TRUE(dialog->OKCommand()->Execute());
    EXPECT_FALSE(dialog->OKCommand()->Execute()); // Enter pressed again before the dialog closed
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(Transactions(), 1);
    const TransactionTable rows = _db->GetTransactionRows();
    EXPECT_EQ(rows.Row(0).Amount, Money::FromCents(1250).Ticks());
    EXPECT_TRUE(rows.VoucherID(0).isNull()); // an empty voucher is stored as null
    EXPECT_EQ(New()->Date(), QDate(2024, 5, 3));

    // Apply creates, reports the id, clears the entry and keeps the remembered date.
    auto next = New();
    next->SetDate(QDate(2024, 6, 1));
    next->SourceAccountSelectorVM()->SelectAccountById(bank);
    next->TargetAccountSelectorVM()->SelectAccountById(cash);
    next->SetText(QStringLiteral("Move"));
    next->SetAmountText(QStringLiteral("5"));
    QSignalSpy applied(next.get(), &TransactionPanelViewModel::TransactionApplied);
    EXPECT_TRUE(next->ApplyCommand()->Execute());
    ASSERT_EQ(applied.count(), 1);
    EXPECT_GT(applied.at(0).at(0).toInt(), 0);
    EXPECT_EQ(next->Text(), QStringLiteral(""));
    EXPECT_EQ(next->Amount(), Money());
    EXPECT_EQ(next->SourceAccountSelectorVM()->SelectedParentAccount(), nullptr);
    EXPECT_EQ(next->Date(), QDate(2024, 6, 1));
    EXPECT_EQ(New()->Date(), QDate(2024, 5, 3));
}

TEST_F(TransactionPanelTest, EditEnablesOkOnlyForChangesAndReportsAFailedSave)
{
    const int id = _db->CreateTransaction(QStringLiteral("2024-05-01"), bank, lunch, QStringLiteral("Lunch"),
                                          QStringLiteral("V1"), 7.5);
    std::unique_ptr<TransactionPanelViewModel> dialog;
    {
        // The one transaction is loaded, not the whole journal.
        JournalReadCounter counter;
        dialog = Edit(id);
        EXPECT_EQ(counter.Reads(), 0);
    }
    EXPECT_EQ(dialog->Date(), QDate(2024, 5, 1));
    EXPECT_EQ(dialog->Amount(), Money::FromCents(750));
    EXPECT_EQ(dialog->SourceAccountSelectorVM()->SelectedParentAccount()->Id(), bank);
    EXPECT_FALSE(dialog->OKCommand()->CanExecute());
    EXPECT_EQ(dialog->ValidationMessage(), QStringLiteral(""));
    EXPECT_FALSE(dialog->ApplyCommand()->CanExecute());
    dialog->SetVoucherId(QStringLiteral("V2"));
    EXPECT_TRUE(dialog->OKCommand()->CanExecute());
    dialog->SetVoucherId(QStringLiteral("V1"));
    EXPECT_FALSE(dialog->OKCommand()->CanExecute());

    dialog->SetIsReadOnly(true);
    dialog->SetDate(QDate(2024, 5, 2));
    EXPECT_FALSE(dialog->OKCommand()->CanExecute());
    EXPECT_FALSE(dialog->ShowValidationInfo());
    dialog->SetIsReadOnly(false);
    EXPECT_TRUE(dialog->OKCommand()->CanExecute());

    // Deleted meanwhile: the save fails visibly, nothing is reported as saved.
    _db->DeleteTransaction(id);
    QSignalSpy done(dialog.get(), &TransactionPanelViewModel::TransactionOperationCompleted);
    dialog->OKCommand()->Execute();
    EXPECT_EQ(done.count(), 0);
    EXPECT_TRUE(dialog->ShowValidationInfo());
    EXPECT_TRUE(dialog->ValidationMessage().startsWith(QStringLiteral("Database query failed: ")));
    EXPECT_TRUE(dialog->OKCommand()->CanExecute());
}
