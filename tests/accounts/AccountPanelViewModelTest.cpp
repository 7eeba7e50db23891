/*
 * Exercises the account dialog's view model for new, edited and viewed accounts: which input
 * enables OK, which message explains a refusal and what a save leaves in the database. Setters run
 * the rules, the OK command follows their result, and a successful save raises
 * AccountOperationCompleted, which the tests count. Most failures are provoked by editing one
 * property at a time, because the message can outlast its cause until the rules run again.
 */
#include "accounts/AccountPanelViewModel.h"

#include <QSignalSpy>

#include <memory>

#include "AccountsTestSupport.h"
#include "core/General.h"
#include "support/ScopedCulture.h"

namespace {

// Expected messages come from the same resource lookup that the application uses, so the
// comparisons do not depend on the language in force.
QString Text(const char *key)
{
    return General::GetResource(QString::fromLatin1(key));
}

using Dialog = std::unique_ptr<AccountPanelViewModel>;

} // namespace

TEST_F(AccountPanelViewModelTest, NewAccountValidationTable)
{
    struct Case
    {
        const char *name;
        QString accountName;
        QString amount;
        const char *message; // null: OK enabled
    };
    const std::vector<Case> cases = {
        {"blank name", QStringLiteral("   "), QStringLiteral("0.00"), "AccountNameRequired"},
        {"dot", QStringLiteral("A.B"), QStringLiteral("0.00"), "AccountNameNoDots"},
        {"negative opening", QStringLiteral("Wallet"), QStringLiteral("-1.00"), "InvalidStartAmount"},
        {"not a number", QStringLiteral("Wallet"), QStringLiteral("1x"), "InvalidStartAmount"},
        {"grouped amount", QStringLiteral("Wallet"), QStringLiteral("1,234.50"), nullptr},
    };
    // Each row gets a new dialog, so a message left by the previous input cannot pass for the
    // result of this one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With 0 as parent and no types given, the dialog falls back to an asset account below
        // root 1.
        Dialog vm(AccountPanelViewModel::ShowNew(_db.get(), 0, {}));
        EXPECT_EQ(vm->SelectedAccountType(), AccountTyp::Asset);
        ASSERT_NE(vm->SelectedParentAccount(), nullptr);
        EXPECT_EQ(vm->SelectedParentAccount()->Id(), 1);
        // The missing name is reported before anything is typed, so OK starts out disabled.
        EXPECT_EQ(vm->ValidationMessage(), Text("AccountNameRequired"));
        EXPECT_FALSE(vm->OKCommand()->CanExecute());
        vm->SetAccountName(c.accountName);
        vm->SetStartAmount(c.amount);
        EXPECT_EQ(vm->CanExecuteOK(), c.message == nullptr);
        EXPECT_EQ(vm->OKCommand()->CanExecute(), c.message == nullptr);
        EXPECT_EQ(vm->ShowValidationInfo(), c.message != nullptr);
        if (c.message) {
            EXPECT_EQ(vm->ValidationMessage(), Text(c.message));
        }
    }
    // Now with a real parent and through to the save: the new row must hang below cash, and the
    // grouped text "1,234.50" must arrive as the number 1234.5.
    Dialog vm(AccountPanelViewModel::ShowNew(_db.get(), cash, {}));
    QSignalSpy done(vm.get(), &AccountPanelViewModel::AccountOperationCompleted);
    vm->SetAccountName(QStringLiteral("Wallet"));
    vm->SetStartAmount(QStringLiteral("1,234.50"));
    ASSERT_TRUE(vm->OKCommand()->Execute());
    ASSERT_EQ(done.count(), 1);
    ASSERT_TRUE(vm->LastInsertedId().has_value());
    const DataRow row =
        _db->GetAccounts(*vm->LastInsertedId(), {}, {}, {}, AccountTyp::Invalid, {}, QLatin1Char(' '), false)
            .Row(0);
    EXPECT_EQ(row.GetInt(QStringLiteral("ParentAccountID")), cash);
    EXPECT_DOUBLE_EQ(row.GetDouble(QStringLiteral("StartBalance")), 1234.5);
}

TEST_F(AccountPanelViewModelTest, ChoosingAnotherTypeResetsTheOpeningBalanceInTheCurrentCulture)
{
    // A fixed "0.00" is no number in French; such a dialog could never save an income account.
    for (const QLocale &locale :
         {QLocale(QLocale::French, QLocale::France), QLocale(QLocale::German, QLocale::Germany),
          QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        ScopedCulture culture(locale);
        // Restricting the types to two leaves expense out; root 1 is the parent until the type
        // changes.
        Dialog vm(AccountPanelViewModel::ShowNew(_db.get(), 0, {AccountTyp::Asset, AccountTyp::Income}));
        EXPECT_TRUE(vm->IsIncomeTypeAllowed());
        EXPECT_FALSE(vm->IsExpenseTypeAllowed());
        vm->SetStartAmount(Money::FromCents(500).ToString());
        // One call has several effects: the 5.00 typed before gives way to a zero written in the
        // current culture, the balance field is locked and the parent moves to the income root 2.
        vm->SetSelectedAccountType(AccountTyp::Income);
        EXPECT_EQ(vm->StartAmount(), Money().ToString());
        EXPECT_FALSE(vm->IsStartBalanceEditable());
        EXPECT_EQ(vm->SelectedParentAccount()->Id(), 2);
        vm->SetAccountName(QStringLiteral("Bonus"));
        EXPECT_TRUE(vm->CanExecuteOK()) << vm->ValidationMessage().toStdString();
        // Editing an income account opens without changes and saves after one.
        Dialog edit(AccountPanelViewModel::ShowEdit(_db.get(), salary, false));
        EXPECT_FALSE(edit->CanExecuteOK());
        edit->SetAccountDescription(QStringLiteral("monthly"));
        EXPECT_TRUE(edit->CanExecuteOK()) << edit->ValidationMessage().toStdString();
    }
}

TEST_F(AccountPanelViewModelTest, EditEnablesOkOnlyForRealChangesAndViewNever)
{
    Dialog vm(AccountPanelViewModel::ShowEdit(_db.get(), cash, false));
    EXPECT_TRUE(vm->IsEditMode());
    EXPECT_FALSE(vm->CanExecuteOK());
    vm->SetAccountDescription(QStringLiteral("pocket"));
    EXPECT_TRUE(vm->CanExecuteOK());
    // Going back to the stored text counts as no change. OK compares the values with the original
    // and does not just remember that something was touched.
    vm->SetAccountDescription(QStringLiteral(""));
    EXPECT_FALSE(vm->CanExecuteOK());
    vm->SetAccountName(QStringLiteral(""));
    EXPECT_EQ(vm->ValidationMessage(), Text("AccountNameRequired"));
    vm->SetAccountName(QStringLiteral("Cash"));
    EXPECT_FALSE(vm->CanExecuteOK());
    // With the old name restored nothing differs from the stored account, so OK stays off for that
    // reason alone, while the message from the emptied name is still there.
    EXPECT_EQ(vm->ValidationMessage(), Text("AccountNameRequired")) << "kept until another rule run";

    // The same edit that enabled OK above has no such effect in view mode, and no validation hint
    // appears either.
    Dialog view(AccountPanelViewModel::ShowEdit(_db.get(), cash, true));
    view->SetAccountDescription(QStringLiteral("pocket"));
    EXPECT_FALSE(view->CanExecuteOK());
    EXPECT_FALSE(view->OKCommand()->CanExecute());
    EXPECT_FALSE(view->ShowValidationInfo());
    EXPECT_FALSE(view->IsEditable());
}

TEST_F(AccountPanelViewModelTest, UncheckingBookableNeedsAnAccountWithoutTransactions)
{
    Book(salary, bank, 10);
    Dialog used(AccountPanelViewModel::ShowEdit(_db.get(), bank, false));
    used->SetIsBookable(false);
    EXPECT_FALSE(used->CanExecuteOK());
    // Bank also has an opening balance, which would be a reason of its own, but the transactions
    // are reported first.
    EXPECT_EQ(used->ValidationMessage(), Text("ValidationAccountCannotUncheckBookableHasTransactions"));
    Dialog unused(AccountPanelViewModel::ShowEdit(_db.get(), cash, false));
    // Cash has neither bookings nor an opening balance, so the flag may go.
    unused->SetIsBookable(false);
    EXPECT_TRUE(unused->CanExecuteOK());
}

TEST_F(AccountPanelViewModelTest, UntickingBookableNeverDropsAnOpeningBalance)
{
    // Returns the raw value rather than a number, so a balance that was removed (null) can be told
    // from a stored zero.
    const auto storedBalance = [this](int id) {
        return _db->GetAccounts(id, {}, {}, {}, AccountTyp::Invalid, {}, QLatin1Char(' '), false)
            .Row(0)
            .Value(QStringLiteral("StartBalance"));
    };
    // The stored 100.00 of an edited account and the 500.00 typed into a new one.
    Dialog edit(AccountPanelViewModel::ShowEdit(_db.get(), bank, false));
    Dialog created(AccountPanelViewModel::ShowNew(_db.get(), cash, {}));
    created->SetAccountName(QStringLiteral("Wallet"));
    created->SetStartAmount(QStringLiteral("500.00"));
    for (AccountPanelViewModel *vm : {edit.get(), created.get()}) {
        QSignalSpy changes(vm, &ViewModelBase::propertyChanged);
        QSignalSpy done(vm, &AccountPanelViewModel::AccountOperationCompleted);
        // Unticking locks the balance field but keeps its amount. That amount then blocks the
        // save, so it cannot vanish unnoticed.
        vm->SetIsBookable(false);
        EXPECT_TRUE(changes.contains({QStringLiteral("IsStartBalanceEditable")}));
        EXPECT_FALSE(vm->IsStartBalanceEditable());
        EXPECT_FALSE(vm->OKCommand()->CanExecute());
        EXPECT_EQ(vm->ValidationMessage(), Text("ValidationAccountCannotUncheckBookableHasStartBalance"));
        // Calls the save directly, past the disabled command, to show that the method refuses by
        // itself as well.
        vm->OK();
        EXPECT_EQ(done.count(), 0);
        if (vm == edit.get()) {
            EXPECT_DOUBLE_EQ(storedBalance(bank).toDouble(), 100.0);
        }
        // Cleared first, the balance may go with the flag.
        vm->SetIsBookable(true);
        // The field can only be edited while the account is bookable, so the tick has to come back
        // before the amount can be set to zero.
        EXPECT_TRUE(vm->IsStartBalanceEditable());
        vm->SetStartAmount(Money().ToString());
        vm->SetIsBookable(false);
        ASSERT_TRUE(vm->OKCommand()->CanExecute()) << vm->ValidationMessage().toStdString();
        vm->OK();
        EXPECT_EQ(done.count(), 1);
    }
    // Once the balance was cleared and the flag removed, both accounts are stored without any
    // opening balance, not with 0.
    EXPECT_TRUE(storedBalance(bank).isNull());
    ASSERT_TRUE(created->LastInsertedId().has_value());
    EXPECT_TRUE(storedBalance(*created->LastInsertedId()).isNull());
}

TEST_F(AccountPanelViewModelTest, AnEditedAccountIsNotOfferedAsItsOwnParent)
{
    Dialog vm(AccountPanelViewModel::ShowEdit(_db.get(), bank, false));
    QList<int> offered;
    for (const AccountEntry &entry : vm->AccountSelectorVM()->FilteredParentAccountsFlat())
        offered << entry->Id();
    // Savings is missing as well: it lies below bank, and choosing it would close a circle in the
    // tree.
    EXPECT_EQ(offered, (QList<int>{1, cash}));

    // A type root has no parent to offer: nothing listed, nothing to save.
    Dialog root(AccountPanelViewModel::ShowEdit(_db.get(), 1, false));
    EXPECT_TRUE(root->AccountSelectorVM()->FilteredParentAccountsFlat().empty());
    // Even a changed description does not enable OK for a type root.
    root->SetAccountDescription(QStringLiteral("x"));
    EXPECT_FALSE(root->CanExecuteOK());
    EXPECT_FALSE(root->OKCommand()->CanExecute());
}

TEST_F(AccountPanelViewModelTest, AFailedSaveShowsItsMessageAndBlocksEnterUntilTheNextEdit)
{
    Dialog vm(AccountPanelViewModel::ShowEdit(_db.get(), cash, false));
    QSignalSpy done(vm.get(), &AccountPanelViewModel::AccountOperationCompleted);
    vm->SetAccountName(QStringLiteral("Petty"));
    // The file turns write-protected behind the dialog's back.
    _db->ChangeWriteProtection(true);
    // Execute reports that the command ran, not that the save worked; the missing completion
    // signal is what shows the failure.
    ASSERT_TRUE(vm->OKCommand()->Execute());
    EXPECT_EQ(done.count(), 0);
    EXPECT_FALSE(vm->ValidationMessage().isEmpty());
    EXPECT_FALSE(vm->CanExecuteOK());
    EXPECT_TRUE(vm->ShowValidationInfo());
    EXPECT_FALSE(vm->OKCommand()->Execute()) << "Enter must not save again";
    // The failed save leaves the typed name in place, so the user can try again without entering
    // it anew.
    EXPECT_EQ(vm->AccountName(), QStringLiteral("Petty"));
    _db->ChangeWriteProtection(false);
    // The edit is what lifts the block: it runs the rules again, and the retry then saves the name
    // typed earlier together with this text.
    vm->SetAccountDescription(QStringLiteral("again"));
    EXPECT_TRUE(vm->CanExecuteOK());
    ASSERT_TRUE(vm->OKCommand()->Execute());
    EXPECT_EQ(done.count(), 1);
    // Saving an edit yields no new id, so the value stays empty and is set only where an account
    // was created.
    EXPECT_FALSE(vm->LastInsertedId().has_value());
}
