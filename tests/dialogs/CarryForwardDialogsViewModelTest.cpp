/*
 * Checks the two dialogs that prepare closing a year, using their view models alone, without
 * widgets. The options view model is driven through its commands, and a signal spy records what
 * Completed reports. The unused-accounts view model takes a list of accounts, exposes one row per
 * account, and copies the ticks back into a list only when UpdateUnusedAccounts is called. The
 * language test changes process-wide state, so it ends by putting English back.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

#include "core/General.h"
#include "core/StringTables.h"
#include "dialogs/CarryForwardOptionsPanelViewModel.h"
#include "dialogs/UnusedAccountViewModel.h"
#include "dialogs/UnusedAccountsPanelViewModel.h"

namespace {

// The rows are told apart by position in the tests. Books is last and two levels deep, so its path
// shows that only the first segment is translated.
QList<UnusedAccount> ThreeAccounts()
{
    return {
        {7, QStringLiteral("Idle"), QStringLiteral("Assets.Idle"), AccountTyp::Asset, false},
        {9, QStringLiteral("Gifts"), QStringLiteral("Income.Gifts"), AccountTyp::Income, false},
        {12, QStringLiteral("Books"), QStringLiteral("Expenses.Hobby.Books"), AccountTyp::Expense, false}};
}

} // namespace

// Both commands emit Completed, and DialogResult follows whichever ran last, so the spy ends with
// two entries: true, then false. Cancelling does not put the unticked choices back.
TEST(CarryForwardOptions, ContinueAndCancelReportTheChoices)
{
    std::unique_ptr<CarryForwardOptionsPanelViewModel> vm(CarryForwardOptionsPanelViewModel::Create());
    QSignalSpy spy(vm.get(), &CarryForwardOptionsPanelViewModel::Completed);
    EXPECT_TRUE(vm->IncludeTemplates() && vm->IncludeGeneralData() && vm->IncludeImportRules());
    EXPECT_FALSE(vm->Message().isEmpty());
    EXPECT_TRUE(vm->ContinueCommand()->CanExecute());
    vm->SetIncludeTemplates(false);
    vm->SetIncludeImportRules(false);
    EXPECT_TRUE(vm->ContinueCommand()->CanExecute());
    vm->ContinueCommand()->Execute();
    EXPECT_TRUE(vm->DialogResult());
    vm->CancelCommand()->Execute();
    EXPECT_FALSE(vm->DialogResult());
    ASSERT_EQ(spy.size(), 2);
    EXPECT_TRUE(spy[0][0].toBool());
    EXPECT_FALSE(spy[1][0].toBool());
    EXPECT_FALSE(vm->IncludeTemplates());
    EXPECT_FALSE(vm->IncludeImportRules());
}

TEST(UnusedAccounts, TicksAreWrittenBackByPosition)
{
    QList<UnusedAccount> list = ThreeAccounts();
    std::unique_ptr<UnusedAccountsPanelViewModel> vm(UnusedAccountsPanelViewModel::Create(list));
    ASSERT_EQ(vm->UnusedAccounts().size(), 3);
    EXPECT_EQ(vm->UnusedAccounts()[2]->AccountPath, QStringLiteral("Expenses.Hobby.Books"));

    // A write-back before anything is ticked must leave false in each account, so an untouched
    // dialog excludes nothing.
    vm->UpdateUnusedAccounts(list);
    for (const UnusedAccount &a : list)
        EXPECT_FALSE(a.ExcludeFromNew) << "continue without ticking keeps everything";

    vm->SelectAllCommand()->Execute();
    vm->UnusedAccounts()[1]->SetExcludeFromNew(false);
    vm->UpdateUnusedAccounts(list);
    EXPECT_TRUE(list[0].ExcludeFromNew);
    EXPECT_FALSE(list[1].ExcludeFromNew);
    EXPECT_TRUE(list[2].ExcludeFromNew);

    // Shorter and longer lists: only the common positions are written.
    QList<UnusedAccount> shorter = ThreeAccounts().mid(0, 1);
    vm->UpdateUnusedAccounts(shorter);
    EXPECT_TRUE(shorter[0].ExcludeFromNew);
    QList<UnusedAccount> longer = ThreeAccounts() + ThreeAccounts();
    // Position 4 lies beyond the three rows. It is set to true beforehand because a stray write of
    // false would otherwise look the same as no write.
    longer[4].ExcludeFromNew = true;
    vm->UpdateUnusedAccounts(longer);
    EXPECT_TRUE(longer[4].ExcludeFromNew);
    EXPECT_FALSE(longer[1].ExcludeFromNew);

    vm->UnselectAllCommand()->Execute();
    vm->UpdateUnusedAccounts(list);
    EXPECT_FALSE(list[0].ExcludeFromNew);
}

TEST(UnusedAccounts, RowsShowThePathWithTheTypeRootInTheUsersLanguage)
{
    std::unique_ptr<UnusedAccountsPanelViewModel> vm(UnusedAccountsPanelViewModel::Create(ThreeAccounts()));
    // The same row object is read under each language, so the display path has to follow a
    // language change made after the row was created.
    const UnusedAccountViewModel &books = *vm->UnusedAccounts()[2];
    for (const QLocale &culture :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France)}) {
        SCOPED_TRACE(culture.name().toStdString());
        QLocale::setDefault(culture);
        StringTables::LoadForCulture(culture);
        EXPECT_EQ(books.AccountDisplayPath(),
                  General::GetResource(QStringLiteral("AccountTypeExpenseParent")) +
                      QStringLiteral(".Hobby.Books"));
        EXPECT_NE(books.AccountDisplayPath(), books.AccountPath);
    }
    // The default locale outlives this test, so English is restored here, and the row must then
    // read as it is stored.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(english);
    StringTables::LoadForCulture(english);
    EXPECT_EQ(books.AccountDisplayPath(), QStringLiteral("Expenses.Hobby.Books"));
    EXPECT_EQ(books.AccountPath, QStringLiteral("Expenses.Hobby.Books")) << "the stored path is kept";
}

TEST(UnusedAccounts, RowColoursByType)
{
    const struct
    {
        AccountTyp type;
        QColor colour;
    } cases[] = {{AccountTyp::Asset, QColor(0x00, 0x66, 0xAA)},
                 {AccountTyp::Income, QColor(0x00, 0x99, 0x33)},
                 {AccountTyp::Expense, QColor(0xCC, 0x00, 0x00)},
                 {AccountTyp::Invalid, QColor(0, 0, 0)}};
    // Invalid stands for a type without a colour of its own and gives black.
    for (const auto &c : cases) {
        UnusedAccountViewModel row;
        row.AccountType = c.type;
        EXPECT_EQ(row.AccountColorBrush(), c.colour);
    }
}
