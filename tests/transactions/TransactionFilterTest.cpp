#include <QSignalSpy>

#include <cmath>

#include "accounts/AccountsTestSupport.h"
#include "services/AccountHierarchy.h"
#include "support/ScopedCulture.h"
#include "transactions/TransactionFilterPanelViewModel.h"

namespace {

class TransactionFilterPanelViewModelTest : public AccountsFileTest
{
};

} // namespace

TEST(TransactionFilterPanelTest, AmountTextsFollowTheCultureAndBadTextIsNoBound)
{
    struct Case
    {
        QLocale locale;
        const char *text;
        double expected; // NaN: no bound
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "1.234,50", 1234.5},
        {QLocale(QLocale::English, QLocale::UnitedStates), "1,234.50", 1234.5},
        {QLocale(QLocale::English, QLocale::UnitedStates), "abc", nan},
        {QLocale(QLocale::English, QLocale::UnitedStates), "   ", nan},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ScopedCulture culture(c.locale);
        const double value = TransactionFilterPanelViewModel::ParseAmount(QString::fromLatin1(c.text));
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(value));
        else
            EXPECT_EQ(value, c.expected);
    }
}

TEST_F(TransactionFilterPanelViewModelTest, FilterDialogStartsOpenAndRoundTripsStoredCriteria)
{
    ScopedCulture culture(QLocale(QLocale::English, QLocale::UnitedStates));
    auto tree = std::make_shared<AccountTree>(AccountHierarchy::Build(_db->GetAllAccounts()));
    TransactionFilterPanelViewModel fresh;
    fresh.InitializeAccountSelectors(tree);
    EXPECT_FALSE(fresh.UseDateMin());
    EXPECT_EQ(fresh.DateMax(), QDate::currentDate());
    EXPECT_EQ(fresh.DateMin(), QDate::currentDate().addMonths(-1));
    QSignalSpy applied(&fresh, &TransactionFilterPanelViewModel::FilterApplied);
    fresh.ApplyCommand()->Execute();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_FALSE(fresh.IsFilterActive());
    EXPECT_FALSE(fresh.GetFilterCriteria().HasAnyCriteria());

    TransactionFilterCriteria stored;
    stored.DateMin = QDate(2024, 3, 15);
    stored.SourceAccountName = QStringLiteral("Assets.Bank");
    stored.Text = QStringLiteral("rent");
    stored.AmountMax = 1234.5;
    stored.Type = RecordType::Expense;
    stored.WholeWordMatch = true;
    TransactionFilterPanelViewModel dialog;
    dialog.InitializeAccountSelectors(tree);
    dialog.Refill(stored);
    EXPECT_TRUE(dialog.UseDateMin());
    EXPECT_FALSE(dialog.UseDateMax());
    EXPECT_EQ(dialog.AmountMaxText(), QStringLiteral("1,234.5"));
    const TransactionFilterCriteria back = dialog.GetFilterCriteria();
    EXPECT_EQ(back.DateMin, stored.DateMin);
    EXPECT_FALSE(back.DateMax.isValid());
    EXPECT_EQ(back.SourceAccountName, stored.SourceAccountName);
    EXPECT_EQ(back.TargetAccountName, QStringLiteral(""));
    EXPECT_EQ(back.Text, stored.Text);
    EXPECT_EQ(back.AmountMax, 1234.5);
    EXPECT_TRUE(std::isnan(back.AmountMin));
    EXPECT_EQ(back.Type, RecordType::Expense);
    EXPECT_TRUE(back.WholeWordMatch);

    // Reset clears the dialog but applies nothing; an unticked date is no bound.
    QSignalSpy cancelled(&dialog, &TransactionFilterPanelViewModel::Cancelled);
    QSignalSpy dialogApplied(&dialog, &TransactionFilterPanelViewModel::FilterApplied);
    dialog.ResetCommand()->Execute();
    dialog.CancelCommand()->Execute();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(dialogApplied.count(), 0);
    EXPECT_FALSE(dialog.GetFilterCriteria().HasAnyCriteria());
    EXPECT_EQ(dialog.DateMin(), QDate::currentDate().addMonths(-1));

    // An unreadable amount is not applied as no bound: Apply waits until it can be read.
    dialog.SetAmountMinText(QStringLiteral("abc"));
    EXPECT_FALSE(dialog.ApplyCommand()->CanExecute());
    dialog.ApplyFilter();
    EXPECT_FALSE(dialog.IsFilterActive());
    dialog.SetAmountMinText(QStringLiteral("12,50"));
    EXPECT_TRUE(dialog.ApplyCommand()->CanExecute());
}
