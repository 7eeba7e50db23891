/*
 * Checks the account page against a real accounts file: tree order, balances, sorting, expansion,
 * selection and language. A test creates the page first and then opens the file, so the page fills
 * itself from the opening; later changes reach it through database notifications, the message bus
 * or direct calls. Spies on the model's reset signal tell an update in place from a full reload,
 * which matters because a reset would cost the view its selection and expansion. Locale and string
 * tables are shared by the whole process, so tests that switch them end in English.
 */
#include "accounts/AccountPageViewModel.h"

#include <QSignalSpy>

#include "AccountsTestSupport.h"
#include "accounts/AccountPageViewModel.h"
#include "core/General.h"
#include "core/StringTables.h"
#include "database/SQLiteConnection.h"
#include "database/SQLiteSchemaDefinition.h"
#include "services/FileFigures.h"
#include "support/ModelContract.h"
#include "support/TestEnvironment.h"

namespace {

// Ids of each level in shown order: "1(5(6) 4) 2 3".
QString Shown(const AccountTreeModel &model, const QModelIndex &parent = QModelIndex())
{
    QStringList parts;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        QString part = QString::number(model.NodeAt(index)->Id());
        // Only a row with children gets parentheses, so the string shows the nesting as well as
        // the order, and a leaf moved to another parent changes it.
        if (model.rowCount(index) > 0)
            part += QStringLiteral("(") + Shown(model, index) + QStringLiteral(")");
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

class AccountPageViewModelTest : public AccountsFileTest
{
};

} // namespace

TEST_F(AccountPageViewModelTest, PageShowsTheTreeInStoredOrderWithBalances)
{
    // Money flows from the first account to the second: 1000 from salary into bank, then 12.50
    // from bank to lunch.
    Book(salary, bank, 1000);
    Book(bank, lunch, 12.5);
    Watched<AccountPageViewModel> page;
    // The page exists before any file is open and has no source to show until then.
    EXPECT_EQ(page.HierarchicalSource(), nullptr);
    Open();
    ASSERT_NE(page.HierarchicalSource(), nullptr);
    const AccountTreeModel &model = *page.Model();
    EXPECT_EQ(Shown(model), QStringLiteral("1(%1(%2) %3) 2(%4) 3(%5(%6))")
                                .arg(bank)
                                .arg(savings)
                                .arg(cash)
                                .arg(salary)
                                .arg(food)
                                .arg(lunch));
    const QModelIndex bankRow = model.IndexOfId(bank);
    const int balance = model.ColumnOf(AccountTreeModel::Column::Balance);
    const int start = model.ColumnOf(AccountTreeModel::Column::StartBalance);
    // Bank opens with 100.00, so 100.00 + 1000.00 - 12.50 = 1,087.50. Food has no booking of its
    // own; its 12.50 is what its child lunch received.
    EXPECT_EQ(model.data(bankRow.siblingAtColumn(balance)).toString(), QStringLiteral("1,087.50"));
    EXPECT_EQ(model.data(model.IndexOfId(food).siblingAtColumn(balance)).toString(), QStringLiteral("12.50"));
    // An income account has no opening balance and shows a dash, while an asset account that opens
    // with nothing shows a real zero.
    EXPECT_EQ(model.data(model.IndexOfId(salary).siblingAtColumn(start)).toString(), QStringLiteral("-"));
    EXPECT_EQ(model.data(model.IndexOfId(cash).siblingAtColumn(start)).toString(), QStringLiteral("0.00"));
    EXPECT_EQ(model.data(model.IndexOfId(1)).toString(), QStringLiteral("Assets"));

    // A burst of journal writes recomputes the balances once, without reloading the tree and
    // without reading the journal again (the figures take each write in place).
    const AccountViewModel *bankNode = model.NodeAt(bankRow);
    // The spy starts after the file is open, so the reset of the first load is not counted. The
    // node pointer taken above is read again after the burst, which works only as long as the tree
    // is not rebuilt.
    QSignalSpy resets(page.Model(), &QAbstractItemModel::modelReset);
    for (int i = 0; i < 10; ++i)
        Book(cash, food, 1);
    // The new balances do not arrive with the write, so the test waits for them. Ten bookings of
    // 1.00 on top of 12.50 make 22.50, or 2250 cents.
    ASSERT_TRUE(WaitUntil([&] {
        return bankNode->Balance() != Money() &&
               model.NodeAt(model.IndexOfId(food))->Balance() == Money::FromCents(2250);
    }));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(FileFigures::For(_db.get())->ScanCount(), 1);
}

TEST_F(AccountPageViewModelTest, TypeRootsShowTheirDefaultDescriptionInTheUsersLanguage)
{
    const auto useLanguage = [](const QLocale &culture) {
        QLocale::setDefault(culture);
        StringTables::LoadForCulture(culture);
    };
    for (const QLocale &culture :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France),
          QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(culture.name().toStdString());
        // The language has to be set before the page is built and the file opened, as this test
        // sends no culture change.
        useLanguage(culture);
        Watched<AccountPageViewModel> page;
        Open();
        const AccountTreeModel &model = *page.Model();
        const int column = model.ColumnOf(AccountTreeModel::Column::Description);
        const auto shown = [&](int id) {
            return model.data(model.IndexOfId(id).siblingAtColumn(column)).toString();
        };
        EXPECT_EQ(shown(1), General::GetResource(QStringLiteral("AccountTypeAssetParentDescription")));
        EXPECT_EQ(shown(2), General::GetResource(QStringLiteral("AccountTypeIncomeParentDescription")));
        EXPECT_EQ(shown(3), General::GetResource(QStringLiteral("AccountTypeExpenseParentDescription")));
        // Guards against a translation that merely falls back to the stored wording. In English
        // the two may be the same, so nothing is claimed there.
        if (culture.language() != QLocale::English) {
            EXPECT_NE(shown(1), SQLiteSchemaDefinition::DefaultRootDescription(AccountTyp::Asset));
        }
        // Closes the file for this page, so that the next round starts with a fresh page and its
        // own opening.
        MessageBus::Current().SendMessage(DatabaseClosedEvent());
    }
    // Showing the page in three languages must not have written a translation back: the file still
    // holds the default wording.
    const DataRow stored =
        _db->GetAccounts(1, {}, {}, {}, AccountTyp::Invalid, {}, QLatin1Char(' '), false).Row(0);
    EXPECT_EQ(stored.GetText(QStringLiteral("Description")),
              SQLiteSchemaDefinition::DefaultRootDescription(AccountTyp::Asset));

    // Words of the user's own (a file from elsewhere) and other accounts show as stored.
    useLanguage(QLocale(QLocale::German, QLocale::Germany));
    // Two conditions must both hold for a translation. This root fails the second, as its text is
    // not the default one; the child below carries the default text but is no type root.
    AccountViewModel root;
    root.SetId(3);
    root.SetType(AccountTyp::Expense);
    root.SetDescription(QStringLiteral("Own words"));
    EXPECT_EQ(root.DisplayDescription(), QStringLiteral("Own words"));
    AccountViewModel child;
    child.SetId(7);
    child.SetType(AccountTyp::Asset);
    child.SetDescription(SQLiteSchemaDefinition::DefaultRootDescription(AccountTyp::Asset));
    EXPECT_EQ(child.DisplayDescription(), SQLiteSchemaDefinition::DefaultRootDescription(AccountTyp::Asset));
    // The default locale and the string tables outlive the test, so English is put back for those
    // that follow.
    useLanguage(QLocale(QLocale::English, QLocale::UnitedStates));
}

// A language switch shows the same tree in the new language: no reload, so the selection, the
// collapsed branches and the sort stay, and the tab is told to fit its columns again.
TEST_F(AccountPageViewModelTest, ALanguageSwitchRelabelsTheTreeInPlace)
{
    Book(salary, bank, 1000);
    Watched<AccountPageViewModel> page;
    Open();
    AccountTreeModel &model = *page.Model();
    const int name = model.ColumnOf(AccountTreeModel::Column::Name);
    const int balance = model.ColumnOf(AccountTreeModel::Column::Balance);
    // Sorting away from the stored order first makes the later comparison meaningful: a reload
    // that lost the sort would show a different sequence.
    model.sort(name, Qt::DescendingOrder);
    const QString shown = Shown(model);
    page.RowSelection()->setCurrentIndex(model.IndexOfId(bank),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy refits(&page, &AccountPageViewModel::BalancesChanged);
    // The locale and the tables change before the message goes out, because its receivers fetch
    // their texts anew while handling it.
    const auto switchTo = [](const QLocale &culture) {
        QLocale::setDefault(culture);
        StringTables::LoadForCulture(culture);
        MessageBus::Current().SendMessage(CultureChangedEvent(culture));
    };
    switchTo(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(model.data(model.IndexOfId(1)).toString(), QStringLiteral("Bestände"));
    // The same 100.00 + 1000.00 as before, now with German separators, so cell values follow the
    // culture and not just the labels.
    EXPECT_EQ(model.data(model.IndexOfId(bank).siblingAtColumn(balance)).toString(),
              QStringLiteral("1.100,00"));
    EXPECT_EQ(model.headerData(balance, Qt::Horizontal).toString(), QStringLiteral("Saldo"));
    EXPECT_EQ(Shown(model), shown);
    ASSERT_NE(page.SelectedAccount(), nullptr);
    EXPECT_EQ(page.SelectedAccount()->Id(), bank);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(refits.count(), 1);
    // Checks the way back and also leaves the process in English for the next test.
    switchTo(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(model.data(model.IndexOfId(1)).toString(), QStringLiteral("Assets"));
}

TEST_F(AccountPageViewModelTest, SortingKeepsTheRootsInIdOrderAndResets)
{
    // A third child under Assets whose name sorts last, so ascending and descending order differ
    // clearly.
    const int zoo = Account(QStringLiteral("Zoo"), AccountTyp::Asset, 1);
    Watched<AccountPageViewModel> page;
    Open();
    AccountTreeModel &model = *page.Model();
    const QString stored = Shown(model);
    const int name = model.ColumnOf(AccountTreeModel::Column::Name);

    model.sort(name, Qt::AscendingOrder);
    EXPECT_FALSE(page.IsInDefaultSortOrder());
    EXPECT_EQ(Shown(model), QStringLiteral("1(%1(%2) %3 %4) 2(%5) 3(%6(%7))")
                                .arg(bank)
                                .arg(savings)
                                .arg(cash)
                                .arg(zoo)
                                .arg(salary)
                                .arg(food)
                                .arg(lunch));
    // Only siblings are reordered: zoo, cash and bank swap around and savings moves along with
    // bank, while the roots stay 1, 2, 3.
    model.sort(name, Qt::DescendingOrder);
    EXPECT_EQ(Shown(model), QStringLiteral("1(%1 %2 %3(%4)) 2(%5) 3(%6(%7))")
                                .arg(zoo)
                                .arg(cash)
                                .arg(bank)
                                .arg(savings)
                                .arg(salary)
                                .arg(food)
                                .arg(lunch));

    ASSERT_TRUE(page.ResetSortCommand()->Execute());
    EXPECT_TRUE(page.IsInDefaultSortOrder());
    EXPECT_EQ(Shown(model), stored);
}

TEST_F(AccountPageViewModelTest, ExpansionIsSavedToAndRestoredFromTheFileSettings)
{
    {
        Watched<AccountPageViewModel> page;
        Open(true);
        // Without saved ids everything is expanded.
        for (int id : {1, bank, 3, food})
            EXPECT_TRUE(FindAccountById(page.Model()->Tree(), id)->IsExpanded());
        // Bank collapsed inside a collapsed Assets stays remembered; Food expanded inside a
        // collapsed Expenses is not listed.
        FindAccountById(page.Model()->Tree(), bank)->SetIsExpanded(false);
        FindAccountById(page.Model()->Tree(), 1)->SetIsExpanded(false);
        FindAccountById(page.Model()->Tree(), 3)->SetIsExpanded(false);
        page.SaveExpansionStateToFileSettings();
        MessageBus::Current().SendMessage(DatabaseClosedEvent());
        // Dropping the settings held in memory makes the load below prove that the ids really
        // reached the file.
        FileSettings::Clear();
    }
    FileSettings::Load(_path);
    EXPECT_EQ(FileSettings::CollapsedAccountIds(), (QSet<int>{1, bank, 3}));
    // Bank and 3 are no longer listed and must open expanded. The list also holds a leaf (lunch)
    // and an id that none of the test's accounts has (999), which must not disturb the rest.
    FileSettings::SetCollapsedAccountIds({1, lunch, 999});
    Watched<AccountPageViewModel> page;
    Open(false);
    const AccountTree &tree = page.Model()->Tree();
    EXPECT_FALSE(FindAccountById(tree, 1)->IsExpanded());
    EXPECT_TRUE(FindAccountById(tree, bank)->IsExpanded());
    EXPECT_TRUE(FindAccountById(tree, 3)->IsExpanded());

    // A reload keeps what the user left, not what the settings say.
    FindAccountById(tree, 1)->SetIsExpanded(true);
    FindAccountById(tree, food)->SetIsExpanded(false);
    // The settings still list 1 as collapsed and do not list food, the opposite of what was just
    // set. A reload that consulted them would fail both checks. The nodes are looked up again
    // afterwards, as the reload may have replaced them.
    page.LoadAccounts();
    EXPECT_TRUE(FindAccountById(page.Model()->Tree(), 1)->IsExpanded());
    EXPECT_FALSE(FindAccountById(page.Model()->Tree(), food)->IsExpanded());
}

TEST_F(AccountPageViewModelTest, SelectionSurvivesReloadsAndFollowsNewAccounts)
{
    Watched<AccountPageViewModel> page;
    Open();
    QSignalSpy scroll(&page, &AccountPageViewModel::ScrollSelectionIntoViewRequested);
    page.RowSelection()->setCurrentIndex(page.Model()->IndexOfId(cash),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Announces a refresh without any change to the data, so the page has to find the selected
    // account again by its id.
    _db->NotifyAccountChanged(TableChangeType::Refreshed);
    ASSERT_NE(page.SelectedAccount(), nullptr);
    EXPECT_EQ(page.SelectedAccount()->Id(), cash);
    // An edited account becomes the selection.
    _db->UpdateAccount(food, QStringLiteral("Groceries"), QString(), AccountTyp::Expense, 3, true, 0);
    ASSERT_NE(page.SelectedAccount(), nullptr);
    EXPECT_EQ(page.SelectedAccount()->Id(), food);

    const int created = Account(QStringLiteral("Wallet"), AccountTyp::Asset, cash);
    ASSERT_NE(page.SelectedAccount(), nullptr);
    EXPECT_EQ(page.SelectedAccount()->Id(), created);
    // Two requests in total, matching the two accounts the selection moved to: food after its edit
    // and the new Wallet.
    EXPECT_EQ(scroll.count(), 2);

    // A deleted account hands the selection to a neighbour: here, with no sibling, its parent.
    _db->DeleteAccount(created);
    ASSERT_NE(page.SelectedAccount(), nullptr);
    EXPECT_EQ(page.SelectedAccount()->Id(), cash);
}

TEST_F(AccountPageViewModelTest, SwapInViewExchangesSiblingsWithoutReloading)
{
    Watched<AccountPageViewModel> page;
    Open();
    QSignalSpy resets(page.Model(), &QAbstractItemModel::modelReset);
    // The move is stored first and then mirrored in the view. The second call only rearranges what
    // is shown, so both need the same account and direction.
    ASSERT_TRUE(_db->MoveAccount(cash, -1));
    page.SwapAccountInView(cash, -1);
    EXPECT_EQ(resets.count(), 0);
    // Only the start of the string is compared: cash now precedes bank, and what follows bank is
    // left open.
    EXPECT_EQ(Shown(*page.Model()).left(QStringLiteral("1(%1 %2").arg(cash).arg(bank).size()),
              QStringLiteral("1(%1 %2").arg(cash).arg(bank));
    // Nothing was selected before, so it is the swap that selects the moved account.
    EXPECT_EQ(page.SelectedAccount()->Id(), cash);
    // At the first position nothing happens.
    page.SwapAccountInView(cash, -1);
    // Cash is already in row 0 and has no sibling above it to trade places with.
    EXPECT_EQ(page.Model()->IndexOfId(cash).row(), 0);
}

TEST_F(AccountPageViewModelTest, AnotherFilesNewAccountLeavesThePageAlone)
{
    Watched<AccountPageViewModel> page;
    Open();
    page.RowSelection()->setCurrentIndex(page.Model()->IndexOfId(cash),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QSignalSpy resets(page.Model(), &QAbstractItemModel::modelReset);
    QSignalSpy scroll(&page, &AccountPageViewModel::ScrollSelectionIntoViewRequested);
    // The other file hands out the very id that bank has here. A page that went by the id alone
    // would take the message for its own and jump to bank.
    EXPECT_EQ(AnotherFileCreatesAnAccount(), bank);
    // Gives anything queued by the foreign change a chance to run; without it the zero counts
    // below could be reached too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(scroll.count(), 0);
    ASSERT_NE(page.SelectedAccount(), nullptr);
    EXPECT_EQ(page.SelectedAccount()->Id(), cash);
}

// Of two siblings only one has a stored position: it comes first, the other follows.
TEST_F(AccountPageViewModelTest, SiblingsWithAPositionComeBeforeThoseWithout)
{
    // Without positions the names decide: Bank before Cash.
    _connector->Connection().Execute(QStringLiteral("UPDATE Accounts SET SortOrder = 1 WHERE AccountID = ?"),
                                     {cash});
    // The position was written with plain SQL, past the interface, so a new one is created on the
    // same connector before the page reads the accounts.
    _db = std::make_unique<SQLiteDatabaseInterface>(_connector);
    Watched<AccountPageViewModel> page;
    Open();
    EXPECT_EQ(Shown(*page.Model()).left(QStringLiteral("1(%1 %2").arg(cash).arg(bank).size()),
              QStringLiteral("1(%1 %2").arg(cash).arg(bank));
}
