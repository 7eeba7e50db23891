/*
 * Drives the account commands of a MainWindowViewModel on a data file, with no window, and checks
 * what reaches the database, the accounts page and the dialogs that asked for an account. Each
 * test calls Open first, since it creates the view model and the accounts whose ids the assertions
 * use. The account dialog is then found through the view model, filled in with its setters and
 * closed by its OK or Cancel command. FakeRequester records the ids handed back to an asking
 * dialog, so that both the receivers and their order can be compared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "ShellFixture.h"
#include "accounts/AccountPageViewModel.h"
#include "accounts/IAccountCreationRequester.h"
#include "core/General.h"
#include "core/Res.h"
#include "services/FileFigures.h"
#include "shell/MainWindowViewModel.h"
#include "support/TestEnvironment.h"
#include "templates/TemplatePanelViewModel.h"

namespace {

// Stands in for a transaction or template dialog that asks for a new account.
class FakeRequester : public IAccountCreationRequester
{
public:
    int Source = 0, Target = 0;
    // Pairs of account id and side in call order; true is the source side.
    std::vector<std::pair<int, bool>> Refreshed;
    // Not owned, and null means no shared record. Two requesters given the same vector show which
    // was refreshed first, which their separate Refreshed lists cannot tell.
    std::vector<std::pair<int, bool>> *Journal = nullptr; // shared order of refreshes

    int SelectedAccountId(bool isSource) const override { return isSource ? Source : Target; }
    void RefreshAccountsAndSelect(int accountId, bool isSource) override
    {
        Refreshed.emplace_back(accountId, isSource);
        if (Journal) Journal->emplace_back(accountId, isSource);
    }
};

class AccountHostingTest : public ::testing::Test, public ShellTestBase
{
protected:
    // Ids 1 and 3 serve as parents here: the asset and the expense type root.
    void Open(bool writeProtected = false)
    {
        const QString path = MakeDataFile(QStringLiteral("Accounts.quorvell"));
        vm = std::make_unique<MainWindowViewModel>(&_storage, QString(), nullptr, &_messages);
        vm->OpenFileByPathAsync(path);
        WaitForOpen(*vm);
        ASSERT_NE(vm->DbInterface(), nullptr);
        SQLiteDatabaseInterface &db = *vm->DbInterface();
        bank = db.CreateAccount(QStringLiteral("Bank"), {}, AccountTyp::Asset, 1, true, 0);
        cash = db.CreateAccount(QStringLiteral("Cash"), {}, AccountTyp::Asset, 1, true, 0);
        food = db.CreateAccount(QStringLiteral("Food"), {}, AccountTyp::Expense, 3, true, 0);
        // Protection comes after the accounts have been created, and the file is reopened so that
        // the view model starts from a protected one. The ids survive this because they are stored
        // in the file; db belongs to the first session and is not used after CloseFile.
        if (writeProtected) {
            db.ChangeWriteProtection(true);
            vm->CloseFile();
            vm->OpenFileByPathAsync(path);
            WaitForOpen(*vm);
        }
    }
    // Null once the dialog has been closed, so fetch it again for each dialog instead of keeping
    // the pointer.
    AccountPanelViewModel *Dialog() const { return vm->GetAccountPanelViewModel(); }
    bool DialogShown() const { return vm->IsOverlayVisible(QStringLiteral("IsAccountPanelVisible")); }

    // The view model gets the addresses of _storage and _messages. They are declared before vm
    // because members are destroyed in reverse order, so vm goes first.
    FakeStorageProvider _storage;
    RecordingMessageHost _messages;
    std::unique_ptr<MainWindowViewModel> vm;
    int bank = 0, cash = 0, food = 0;
};

} // namespace

TEST_F(AccountHostingTest, MovesGoToTheFileAndThePageButNeverMoveRoots)
{
    Open();
    AccountPageViewModel *page = vm->AccountViewModel();
    const QModelIndex before = page->Model()->IndexOfId(cash);
    // Bank is row 0 and Cash row 1 under the asset root, so one move up must give 0 and one move
    // down 1 again.
    ASSERT_EQ(before.row(), 1);
    ASSERT_TRUE(vm->MoveAccountUpCommand()->Execute(cash));
    EXPECT_EQ(page->Model()->IndexOfId(cash).row(), 0);
    // Reads the order back from the database, so a move that changed just the page's model would
    // fail here.
    EXPECT_EQ(vm->DbInterface()->GetSiblings(1).Row(0).GetInt(QStringLiteral("AccountID")), cash);
    ASSERT_TRUE(vm->MoveAccountDownCommand()->Execute(cash));
    EXPECT_EQ(page->Model()->IndexOfId(cash).row(), 1);

    // Id 2 is a type root in row 1 of the top level. The command still reports that it ran, but
    // the row must stay 1.
    ASSERT_TRUE(vm->MoveAccountDownCommand()->Execute(2));
    EXPECT_EQ(page->Model()->IndexOfId(2).row(), 1);
}

TEST_F(AccountHostingTest, NewEditAndViewDialogsAreTitledAndDropped)
{
    Open();
    ASSERT_TRUE(vm->NewAccountCommand()->Execute(food));
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(vm->OverlayTitle(OverlayId::Account), Res("NewAccount"));
    EXPECT_EQ(Dialog()->SelectedParentAccount()->Id(), food);
    Dialog()->SetAccountName(QStringLiteral("Lunch"));
    ASSERT_TRUE(Dialog()->OKCommand()->Execute());
    EXPECT_FALSE(DialogShown());
    EXPECT_EQ(Dialog(), nullptr);
    // The page selected the new account.
    ASSERT_NE(vm->AccountViewModel()->SelectedAccount(), nullptr);
    EXPECT_EQ(vm->AccountViewModel()->SelectedAccount()->Name(), QStringLiteral("Lunch"));

    ASSERT_TRUE(vm->EditAccountCommand()->Execute(cash));
    EXPECT_EQ(vm->OverlayTitle(OverlayId::Account), Res("EditAccount"));
    EXPECT_FALSE(Dialog()->IsReadOnly());
    ASSERT_TRUE(Dialog()->CancelCommand()->Execute());
    EXPECT_FALSE(DialogShown());
    EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(AccountHostingTest, AWriteProtectedFileShowsAccountsReadOnly)
{
    Open(true);
    ASSERT_TRUE(vm->IsWriteProtected());
    // New is barred outright, while Edit still runs and opens the same dialog for viewing.
    EXPECT_FALSE(vm->NewAccountCommand()->CanExecute(cash));
    ASSERT_TRUE(vm->EditAccountCommand()->Execute(cash));
    EXPECT_EQ(vm->OverlayTitle(OverlayId::Account),
              Res("ViewAccount") + QStringLiteral(" [") + Res("ReadOnly") + QStringLiteral("]"));
    EXPECT_TRUE(Dialog()->IsReadOnly());
}

TEST_F(AccountHostingTest, NestedCreationReturnsTheNewAccountToTheAskingDialogs)
{
    Open();
    std::vector<std::pair<int, bool>> order;
    FakeRequester transaction, templ;
    transaction.Journal = &order;
    templ.Journal = &order;
    transaction.Target = food;
    templ.Source = cash;
    vm->SetTransactionPanelRequester(&transaction);

    // From the transaction's target side: asset and expense only, under the chosen account.
    vm->OnCreateAccountFromTransactionPanel(false);
    ASSERT_TRUE(DialogShown());
    EXPECT_TRUE(Dialog()->IsAssetTypeAllowed());
    EXPECT_FALSE(Dialog()->IsIncomeTypeAllowed());
    EXPECT_TRUE(Dialog()->IsExpenseTypeAllowed());
    EXPECT_EQ(Dialog()->SelectedParentAccount()->Id(), food);
    Dialog()->SetAccountName(QStringLiteral("Snacks"));
    ASSERT_TRUE(Dialog()->OKCommand()->Execute());
    // The callback is the test's source for the new id, so exactly one refresh must have arrived
    // before it is read.
    ASSERT_EQ(transaction.Refreshed.size(), 1u);
    const int snacks = transaction.Refreshed[0].first;
    EXPECT_GT(snacks, 0);
    EXPECT_FALSE(transaction.Refreshed[0].second);

    // Cancelling changes nothing underneath.
    vm->OnCreateAccountFromTransactionPanel(true);
    // The source side rules out expense accounts, as the target side ruled out income accounts
    // above.
    EXPECT_FALSE(Dialog()->IsExpenseTypeAllowed());
    ASSERT_TRUE(Dialog()->CancelCommand()->Execute());
    EXPECT_EQ(transaction.Refreshed.size(), 1u);

    // From a template dialog over a transaction dialog: both learn of it, the template first.
    order.clear();
    vm->SetTemplatePanelRequester(&templ);
    vm->OnCreateAccountFromTemplatePanel(true);
    EXPECT_EQ(Dialog()->SelectedParentAccount()->Id(), cash);
    Dialog()->SetAccountName(QStringLiteral("Coins"));
    ASSERT_TRUE(Dialog()->OKCommand()->Execute());
    ASSERT_EQ(order.size(), 2u);
    // This is the template's first refresh but the transaction's second, after Snacks, hence at(0)
    // and at(1).
    EXPECT_EQ(order[0], templ.Refreshed.at(0));
    EXPECT_EQ(order[1], transaction.Refreshed.at(1));
    EXPECT_TRUE(order[0].second);

    // A plain new-account dialog afterwards routes to nobody.
    ASSERT_TRUE(vm->NewAccountCommand()->Execute(-1));
    Dialog()->SetAccountName(QStringLiteral("Safe"));
    ASSERT_TRUE(Dialog()->OKCommand()->Execute());
    // Both requesters are still registered, yet the counts stay at 2 and 1: being registered alone
    // does not bring a refresh.
    EXPECT_EQ(transaction.Refreshed.size(), 2u);
    EXPECT_EQ(templ.Refreshed.size(), 1u);
}

TEST_F(AccountHostingTest, TheTemplateDialogGetsTheAccountItAskedFor)
{
    Open();
    ASSERT_TRUE(vm->AddTemplateCommand()->Execute());
    ::TemplatePanelViewModel *templ = vm->TemplatePanelViewModel();
    ASSERT_NE(templ, nullptr);
    templ->SourceAccountSelectorVM()->SelectAccountById(cash);
    templ->TargetAccountSelectorVM()->SelectAccountById(food);

    // The target side: asset and expense accounts only, under the account chosen there.
    ASSERT_TRUE(templ->CreateTargetAccountCommand()->Execute());
    ASSERT_TRUE(DialogShown());
    EXPECT_TRUE(vm->IsOverlayVisible(QStringLiteral("IsTemplatePanelVisible")));
    EXPECT_FALSE(Dialog()->IsIncomeTypeAllowed());
    EXPECT_EQ(Dialog()->SelectedParentAccount()->Id(), food);
    Dialog()->SetAccountName(QStringLiteral("Snacks"));
    ASSERT_TRUE(Dialog()->OKCommand()->Execute());
    EXPECT_FALSE(DialogShown());
    // Comparing the pointers shows that it is the same dialog, not a new one opened in its place.
    ASSERT_EQ(vm->TemplatePanelViewModel(), templ) << "the template dialog stays open";
    const AccountViewModel *target = templ->TargetAccountSelectorVM()->SelectedParentAccount();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->Name(), QStringLiteral("Snacks"));
    EXPECT_EQ(templ->SourceAccountSelectorVM()->SelectedParentAccount()->Id(), cash)
        << "the other side keeps its account";
}

TEST_F(AccountHostingTest, TheSessionOwnsTheSharedFigures)
{
    Open();
    // Kept from before the close, because the second lookup must ask for the same interface.
    SQLiteDatabaseInterface *db = vm->DbInterface();
    ASSERT_NE(FileFigures::For(db), nullptr);
    vm->CloseFile();
    EXPECT_EQ(FileFigures::For(db), nullptr);
}
