/*
 * Tests how the account selector turns a tree into a flat list, filters it by type and keeps or
 * replaces the choice, and how the open list indents its rows. A small hand-built chart stands in
 * for a database, so ids, names and depths are known exactly. The allowed types decide what is
 * listed, and the choice is then looked up among the listed entries. The last test measures the
 * real control through its delegate.
 */
#include "accounts/AccountSelectorViewModel.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include "accounts/AccountSelectorControl.h"

namespace {

// Only records the parent's id; the nesting itself comes from AddItem, so the caller has to keep
// the two in step.
std::unique_ptr<AccountViewModel> Node(int id, int parent, AccountTyp type, const QString &name)
{
    auto node = std::make_unique<AccountViewModel>();
    node->SetId(id);
    node->SetParentId(parent);
    node->SetType(type);
    node->SetName(name);
    return node;
}

// Assets > Bank > Cash, Expenses > Food
std::shared_ptr<AccountTree> Chart()
{
    // Each call builds new nodes with the same ids, which lets a test swap in an equal tree whose
    // pointers all differ.
    auto tree = std::make_shared<AccountTree>();
    // The odd name is deliberate: it differs from the localized "Assets", so a path shows which of
    // the two it was built from.
    auto assets = Node(1, 0, AccountTyp::Asset, QStringLiteral("Stored"));
    auto bank = Node(4, 1, AccountTyp::Asset, QStringLiteral("Bank"));
    bank->AddItem(Node(5, 4, AccountTyp::Asset, QStringLiteral("Cash")));
    assets->AddItem(std::move(bank));
    auto expenses = Node(3, 0, AccountTyp::Expense, QStringLiteral("Expenses"));
    expenses->AddItem(Node(6, 3, AccountTyp::Expense, QStringLiteral("Food")));
    tree->push_back(std::move(assets));
    tree->push_back(std::move(expenses));
    return tree;
}

QStringList Listed(const AccountSelectorViewModel &vm)
{
    QStringList ids;
    for (const AccountEntry &entry : vm.FilteredParentAccountsFlat())
        ids << (entry->IsEmpty() ? QStringLiteral("-") : QString::number(entry->Id()));
    return ids;
}

} // namespace

TEST(AccountSelectorTest, FlattensDepthFirstWithBothPaths)
{
    AccountSelectorViewModel vm(Chart());
    EXPECT_TRUE(vm.FilteredParentAccountsFlat().empty());
    // The option for an empty entry adds nothing by itself; as long as no type is allowed the list
    // stays empty.
    vm.SetIncludeEmptyOption(true);
    EXPECT_TRUE(vm.FilteredParentAccountsFlat().empty()) << "nothing without a type";
    EXPECT_EQ(vm.SelectedParentAccount(), nullptr);

    vm.SetIncludeEmptyOption(false);
    vm.SetAllowedAccountTypes({AccountTyp::Asset, AccountTyp::Expense});
    // A parent comes directly before its children, so 1, 4, 5 form one branch before 3, 6 begin
    // the next.
    EXPECT_EQ(Listed(vm), (QStringList{QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("5"),
                                       QStringLiteral("3"), QStringLiteral("6")}));
    const AccountEntry &cash = vm.FilteredParentAccountsFlat()[2];
    EXPECT_EQ(cash->Depth(), 2);
    EXPECT_EQ(cash->FullPath, QStringLiteral("Assets.Bank.Cash"));
    // The shown path starts with the root's localized name, the stored one with its stored name.
    EXPECT_EQ(cash->DbPath, QStringLiteral("Stored.Bank.Cash"));
}

TEST(AccountSelectorTest, FiltersByTypeAndRestoresTheChoice)
{
    struct Case
    {
        const char *name;
        bool autoSelectFirst;
        bool includeEmpty;
        std::vector<AccountTyp> types;
        QStringList listed;
        int selectedId; // -1: none
    };
    const std::vector<Case> cases = {
        {"expenses, auto", true, false, {AccountTyp::Expense}, {QStringLiteral("3"), QStringLiteral("6")}, 3},
        {"empty entry, auto",
         true,
         true,
         {AccountTyp::Expense},
         {QStringLiteral("-"), QStringLiteral("3"), QStringLiteral("6")},
         -1},
        {"no auto", false, false, {AccountTyp::Expense}, {QStringLiteral("3"), QStringLiteral("6")}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AccountSelectorViewModel vm(Chart());
        vm.SetAutoSelectFirst(c.autoSelectFirst);
        vm.SetIncludeEmptyOption(c.includeEmpty);
        vm.SetAllowedAccountTypes({AccountTyp::Asset});
        // Starts from a choice that the next filter removes: account 5 is an asset, and the rows
        // below allow expenses only.
        ASSERT_TRUE(vm.SelectAccountById(5));
        vm.SetAllowedAccountTypes(c.types);
        EXPECT_EQ(Listed(vm), c.listed);
        // With automatic selection the first entry takes over, which is account 3 in the first
        // row. In the second row it is the empty entry, which stands for no account and therefore
        // gives -1.
        EXPECT_EQ(vm.SelectedParentAccount() ? vm.SelectedParentAccount()->Id() : -1, c.selectedId);
        if (c.includeEmpty) {
            EXPECT_TRUE(vm.SelectedParentAccountFlat()->IsEmpty());
        }
    }

    // A choice still listed stays, and observers see it go away and come back.
    AccountSelectorViewModel vm(Chart());
    vm.SetAllowedAccountTypes({AccountTyp::Asset});
    ASSERT_TRUE(vm.SelectAccountById(4));
    AccountViewModel *bank = vm.SelectedParentAccount();
    QSignalSpy spy(&vm, &ViewModelBase::propertyChanged);
    vm.SetAllowedAccountTypes({AccountTyp::Asset, AccountTyp::Expense});
    EXPECT_EQ(vm.SelectedParentAccount(), bank);
    int selectionChanges = 0;
    for (const auto &args : spy)
        selectionChanges += args.at(0).toString() == QLatin1String("SelectedParentAccount");
    // One change to nothing and one back to bank, although the node is the same before and after.
    EXPECT_EQ(selectionChanges, 2);
    // Not listed: refused, the choice stays.
    vm.SetAllowedAccountTypes({AccountTyp::Asset});
    // Account 6 is an expense and dropped out of the list with the line above.
    EXPECT_FALSE(vm.SelectAccountById(6));
    EXPECT_EQ(vm.SelectedParentAccount(), bank);
}

TEST(AccountSelectorTest, ANewTreeIsMatchedByIdNotByNode)
{
    AccountSelectorViewModel vm(Chart());
    // Automatic selection is off, so nothing can fill the gap when the choice is lost.
    vm.SetAutoSelectFirst(false);
    vm.SetAllowedAccountTypes({AccountTyp::Asset});
    ASSERT_TRUE(vm.SelectAccountById(5));
    vm.SetParentAccounts(Chart());
    // The choice belonged to the old nodes and is not carried over, even though the new tree has
    // an account 5 too.
    EXPECT_EQ(vm.SelectedParentAccount(), nullptr);
    // A node outside the tree that shares only the id. The selector must answer with its own node
    // for 5 and not hold on to this local one.
    AccountViewModel stranger;
    stranger.SetId(5);
    vm.SetSelectedParentAccount(&stranger);
    ASSERT_NE(vm.SelectedParentAccount(), nullptr);
    EXPECT_EQ(vm.SelectedParentAccount()->Id(), 5);
    EXPECT_NE(vm.SelectedParentAccount(), &stranger);
    EXPECT_EQ(vm.SelectedParentAccountFlat()->FullPath, QStringLiteral("Assets.Bank.Cash"));
}

TEST(AccountSelectorTest, OpenListIndentsSixteenPerLevel)
{
    AccountSelectorControl control;
    control.Initialize(Chart(), false, false, {AccountTyp::Asset, AccountTyp::Expense});
    AccountSelectorListModel *list = control.ViewModel()->ListModel();
    ASSERT_EQ(list->rowCount(), 5); // Assets, Bank, Cash, Expenses, Food
    QAbstractItemDelegate *delegate = control.view()->itemDelegate();
    QStyleOptionViewItem option;
    option.initFrom(control.view());
    // Less the text's own width (the style rounds it by a pixel or so), what is left is the indent.
    const auto width = [&](int row) { return delegate->sizeHint(option, list->index(row)).width(); };
    // Uses the font from the style option handed to the delegate, so both widths are measured
    // alike.
    const QFontMetrics metrics(option.font);
    const auto text = [&](int row) { return metrics.horizontalAdvance(list->index(row).data().toString()); };
    // Comparing with a root's row cancels the padding common to both. Two levels at 16 leave 32
    // pixels of difference, and one level leaves 16.
    EXPECT_NEAR(width(2) - text(2), width(0) - text(0) + 2 * 16, 2) << "Cash sits two levels down";
    EXPECT_NEAR(width(4) - text(4), width(3) - text(3) + 16, 2) << "Food one level under Expenses";
}
