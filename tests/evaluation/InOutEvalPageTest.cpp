/*
 * Tests the monthly overview of income and expenses, from the figures in its rows to the widget
 * that shows them. Bookings become one row for each month, newest first, followed by a total row
 * and an average row. A reference amount scales the bars: by default it is the largest month
 * figure, and commands or a setter can replace it. The widget tests attach the page to the tab
 * before the file is opened and then read menus and column widths. Formatting, bar width and line
 * cutting are static functions, tested without a file.
 */
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>

#include <memory>
#include <numeric>

#include "accounts/AccountsTestSupport.h"
#include "core/IErrorDisplay.h"
#include "core/LocalizedException.h"
#include "evaluation/InOutEvalPageViewModel.h"
#include "evaluation/InOutEvalTab.h"
#include "support/ModelContract.h"
#include "support/ScopedCulture.h"
#include "support/TestEnvironment.h"

namespace {

class InOutPageTest : public AccountsFileTest
{
protected:
    void BookOn(const char *date, int source, int target, double amount)
    {
        _db->CreateTransaction(QString::fromLatin1(date), source, target, QStringLiteral("x"), {}, amount);
    }
    // Returns a reference to the model's own row object, so it shows later changes to that row as
    // well.
    const InOutEvalRowViewModel &Row(const InOutEvalPageViewModel &page, int row)
    {
        return *page.Model()->RowAt(row);
    }
    // The commands take their row as a QVariant holding a QObject pointer, so the row is cast to
    // that base type first. The const has to go because the pointer type in the variant is not
    // const.
    static QVariant Param(const InOutEvalRowViewModel &row)
    {
        return QVariant::fromValue(static_cast<QObject *>(const_cast<InOutEvalRowViewModel *>(&row)));
    }
};

} // namespace

TEST_F(InOutPageTest, RowsTotalsAndDefaultReference)
{
    // March has 400.00 income and 100.00 expenses, February only 250.50 expenses. That makes a
    // total balance of 49.50 over two months.
    BookOn("2025-03-02", salary, bank, 400);
    BookOn("2025-03-09", bank, food, 100);
    BookOn("2025-02-01", bank, lunch, 250.5);
    Watched<InOutEvalPageViewModel> page;
    Open();
    ASSERT_EQ(page.Model()->rowCount(), 4);
    EXPECT_EQ(Row(page, 0).MonthDisplay(), QStringLiteral("Mar 2025"));
    EXPECT_EQ(Row(page, 0).TopIncomeText, QStringLiteral("Salary: 400.00"));
    EXPECT_EQ(Row(page, 1).BalanceFormatted(), QStringLiteral("-250.50"));
    EXPECT_TRUE(Row(page, 1).IsBalanceNegative());
    const InOutEvalRowViewModel &total = Row(page, 2), &average = Row(page, 3);
    EXPECT_EQ(total.MonthDisplay(), QStringLiteral("Total"));
    EXPECT_EQ(total.TotalExpenses, Money::FromCents(35050));
    EXPECT_EQ(average.MonthDisplay(), QStringLiteral("Average"));
    EXPECT_EQ(average.TotalIncome, Money::FromCents(20000));
    EXPECT_EQ(average.Balance, Money::FromCents(2475)); // 49.50 / 2
    // The largest month figure is the reference; the total row has no bars.
    EXPECT_TRUE(Row(page, 0).IsIncomeReference());
    // The reference is March's income, and 100.00 / 400.00 gives 0.25.
    EXPECT_DOUBLE_EQ(Row(page, 0).ExpenseBarWidth(), 0.25);
    EXPECT_EQ(total.IncomeBarWidth(), 0.0);
    // The total income is 400.00 as well, equal to the reference, yet the row is not marked as the
    // reference.
    EXPECT_FALSE(total.IsIncomeReference());
}

TEST_F(InOutPageTest, ReferenceRules)
{
    BookOn("2025-03-02", salary, bank, 250);
    BookOn("2025-02-09", bank, food, 500);
    Watched<InOutEvalPageViewModel> page;
    Open();
    // These references are kept while the reference amount changes below, so such a change has to
    // update the existing rows and not replace them.
    const InOutEvalRowViewModel &march = Row(page, 0), &february = Row(page, 1), &total = Row(page, 2);
    // A balance of -500 as reference: 500; March's income 250 is half of it.
    page.SetReferenceFromBalanceCommand()->Execute(Param(february));
    EXPECT_TRUE(page.HasCustomReferenceValue());
    EXPECT_TRUE(february.IsBalanceReference());
    EXPECT_DOUBLE_EQ(march.IncomeBarWidth(), 0.5);
    // A reference of 0 is stored but the default reference stays in use.
    page.SetReferenceValue(Money());
    EXPECT_TRUE(page.HasCustomReferenceValue());
    // The default is the largest month figure, February's expenses of 500.00. The balance is no
    // longer marked.
    EXPECT_TRUE(february.IsExpenseReference());
    // Below the figures: fractions above 1.
    page.SetReferenceValue(Money::FromUnits(100));
    // 500.00 / 100.00 gives 5.0. The fraction is not capped here; BarWidth limits it when the bar
    // gets its pixels.
    EXPECT_DOUBLE_EQ(february.ExpenseBarWidth(), 5.0);
    // The total row is no candidate.
    page.SetReferenceFromIncomeCommand()->Execute(Param(total));
    // Had the total row's income of 250.00 been taken, the fraction would now be 2.0.
    EXPECT_DOUBLE_EQ(february.ExpenseBarWidth(), 5.0);
    page.ResetReferenceValueCommand()->Execute();
    EXPECT_FALSE(page.HasCustomReferenceValue());
    // The default reference is February's own 500.00 again, so its bar is exactly full.
    EXPECT_DOUBLE_EQ(february.ExpenseBarWidth(), 1.0);
}

TEST_F(InOutPageTest, TotalRowOffersSetAsReferenceDisabled)
{
    BookOn("2025-03-02", salary, bank, 250);
    Watched<InOutEvalPageViewModel> page;
    InOutEvalTab tab;
    tab.SetDataContext(&page);
    Open();
    // The caller owns the returned menu, hence the unique_ptr. Its first action sets the reference
    // and depends on the row, while the second one is enabled in each row tested.
    const auto setEnabled = [&](int row) {
        std::unique_ptr<QMenu> menu(
            tab.CreateCellMenu(page.Model()->index(row, InOutEvalTableModel::Income)));
        EXPECT_EQ(menu->actions().size(), 2);
        EXPECT_TRUE(menu->actions().at(1)->isEnabled());
        return menu->actions().at(0)->isEnabled();
    };
    EXPECT_TRUE(setEnabled(0));  // month
    EXPECT_FALSE(setEnabled(1)); // total
    EXPECT_TRUE(setEnabled(2));  // average
    // The month column holds no amount that could serve as a reference, so there is no menu and
    // the result is null.
    EXPECT_EQ(tab.CreateCellMenu(page.Model()->index(0, InOutEvalTableModel::Month)), nullptr);
}

// Every way into a load (the shared figures' refresh, a bus event, a command) shows a failure
// through the error display instead of letting it out into the event loop; the rows stay.
TEST_F(InOutPageTest, LoadFailuresGoToTheErrorDisplay)
{
    struct Display : IErrorDisplay
    {
        int shown = 0;
        bool ShowErrorDialog(const QString &, const QString &) override
        {
            ++shown;
            return true;
        }
    } display;
    // The display is declared before the page and so outlives it. It is unregistered at the end
    // because it is a local object.
    LocalizedException::SetErrorDisplay(&display);
    BookOn("2025-03-02", salary, bank, 250);
    Watched<InOutEvalPageViewModel> page;
    Open();
    // One month plus total and average.
    ASSERT_EQ(page.Model()->rowCount(), 3);
    ASSERT_TRUE(_connector->ExecuteSQLStatements(QStringList{QStringLiteral("DROP TABLE Transactions")}));
    MessageBus::Current().SendMessage(
        TableChangedEvent(QStringLiteral("Transactions"), TableChangeType::Updated).From(_db.get()));
    // This failure arrives through the event loop, so the test waits for it. The two that follow
    // are counted right after the call, without waiting.
    EXPECT_TRUE(WaitUntil([&] { return display.shown == 1; }));
    MessageBus::Current().SendMessage(
        TableChangedEvent(QStringLiteral("Accounts"), TableChangeType::Updated).From(_db.get()));
    EXPECT_EQ(display.shown, 2);
    page.ResetSortCommand()->Execute();
    EXPECT_EQ(display.shown, 3);
    // A failed load leaves the last good rows on display.
    EXPECT_EQ(page.Model()->rowCount(), 3);
    LocalizedException::SetErrorDisplay(nullptr);
}

TEST_F(InOutPageTest, MonthOrderPutsSummaryRowsLastAscending)
{
    BookOn("2025-02-01", salary, bank, 10);
    BookOn("2025-01-31", salary, bank, 900);
    BookOn("2024-12-31", salary, bank, 20);
    Watched<InOutEvalPageViewModel> page;
    Open();
    InOutEvalTableModel &model = *page.Model();
    // Prints the year and month each row carries. The total row has 9998/13 and the average row
    // 9999/14, values beyond those of the booked months.
    const auto months = [&] {
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << QStringLiteral("%1/%2").arg(model.RowAt(row)->Year).arg(model.RowAt(row)->Month);
        return shown.join(QLatin1Char(' '));
    };
    EXPECT_EQ(months(), QStringLiteral("2025/2 2025/1 2024/12 9998/13 9999/14"));
    // Those large values put the summary rows last in ascending order. In the default order they
    // are last too, although the months run downwards there.
    model.sort(InOutEvalTableModel::Month, Qt::AscendingOrder);
    EXPECT_FALSE(page.IsInDefaultSortOrder());
    EXPECT_EQ(months(), QStringLiteral("2024/12 2025/1 2025/2 9998/13 9999/14"));
    model.sort(InOutEvalTableModel::Income, Qt::DescendingOrder);
    // Sorted by income the summary rows take part like the others: total 930, January 900, average
    // 310, December 20, February 10.
    EXPECT_EQ(months(), QStringLiteral("9998/13 2025/1 9999/14 2024/12 2025/2"));
    page.ResetSortCommand()->Execute();
    EXPECT_TRUE(page.IsInDefaultSortOrder());
    EXPECT_EQ(months(), QStringLiteral("2025/2 2025/1 2024/12 9998/13 9999/14"));
}

TEST(InOutFormatTest, TopAccountsAreAtMostThreeLines)
{
    const std::vector<AccountAmount> four{{QStringLiteral("A"), Money::FromCents(123456)},
                                          {QStringLiteral("B"), Money::FromCents(5)},
                                          {QStringLiteral("C"), Money()},
                                          {QStringLiteral("D"), Money()}};
    // The first three entries are taken in the order given, and an amount of zero still gets its
    // line. The fourth is dropped.
    EXPECT_EQ(InOutEvalPageViewModel::FormatTopAccounts(four),
              QStringLiteral("A: 1,234.56\nB: 0.05\nC: 0.00"));
    // An empty list gives an empty string without a line break.
    EXPECT_EQ(InOutEvalPageViewModel::FormatTopAccounts({}), QString());
    // The label's separator is the language's: French puts a no-break space before the colon.
    ScopedCulture french("fr_FR");
    EXPECT_EQ(InOutEvalPageViewModel::FormatTopAccounts({four.begin(), four.begin() + 2}),
              QStringLiteral("A\u00a0: 1\u202f234,56\nB\u00a0: 0,05"));
}

TEST(InOutBarTest, BarsStayInsideTheirCell)
{
    struct Case
    {
        // The share of the usable width. It may lie outside 0 to 1, since a custom reference can
        // be smaller than the figures.
        double fraction;
        int cellWidth;
        int expected;
    };
    // The bar keeps 3 pixels free on either side.
    for (const Case &c : {Case{0.5, 106, 50}, Case{1.0, 106, 100}, Case{1.8, 106, 100}, Case{-0.3, 106, 0},
                          Case{0.5, 0, 0}, Case{0.5, 4, 0}}) {
        SCOPED_TRACE(c.fraction);
        // The usable width is the cell minus 6, so 0.5 of a 106 pixel cell is 50 and 1.8 is held
        // at 100. A negative share, or a cell narrower than the margins such as 4 pixels, gives 0.
        EXPECT_EQ(InOutEvalTab::BarWidth(c.fraction, c.cellWidth), c.expected);
    }
}

TEST_F(InOutPageTest, AnotherFilesNewAccountLeavesThePageAlone)
{
    BookOn("2025-03-02", salary, bank, 250);
    Watched<InOutEvalPageViewModel> page;
    Open();
    QSignalSpy resets(page.Model(), &QAbstractItemModel::modelReset);
    // The other file's new account has the bank's id, so the page must go by the sender of the
    // event and not by the id.
    EXPECT_EQ(AnotherFileCreatesAnAccount(), bank);
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(page.Model()->rowCount(), 3);
}

// The month column starts at 120 pixels; the others share the rest as 1.55 : 1.55 : 1.55 :
// 1.25 : 1.25 and keep filling the grid when the user drags one or the window changes its width.
TEST_F(InOutPageTest, ColumnsShareTheWidthByWeightAndKeepWhatTheUserSet)
{
    BookOn("2025-03-02", salary, bank, 250);
    Watched<InOutEvalPageViewModel> page;
    InOutEvalTab tab;
    tab.SetDataContext(&page);
    // The tab gets a size and is shown before the file opens, so the grid has a real width when
    // the columns are first laid out.
    tab.resize(1000, 400);
    tab.show();
    Open();
    QHeaderView *header = tab.Grid()->horizontalHeader();
    const auto widths = [&] {
        std::vector<int> sizes;
        for (int column = 0; column < InOutEvalTableModel::ColumnCount; ++column)
            sizes.push_back(header->sectionSize(column));
        return sizes;
    };
    // The sum must match the viewport to the pixel, so what is lost in rounding single columns has
    // to be given to one of them.
    const auto filled = [&] {
        const std::vector<int> sizes = widths();
        return std::accumulate(sizes.begin(), sizes.end(), 0) == tab.Grid()->viewport()->width();
    };
    // The width the weighted columns share, which is the viewport minus the 120 pixels of the
    // month column.
    const int first = tab.Grid()->viewport()->width() - 120;
    const double weights[] = {0, 1.55, 1.55, 1.55, 1.25, 1.25};
    std::vector<int> sizes = widths();
    EXPECT_EQ(sizes[0], 120);
    // 7.15 is the sum of the weights, 3 * 1.55 + 2 * 1.25. One pixel of tolerance covers the
    // rounding.
    for (int column = 1; column < InOutEvalTableModel::ColumnCount; ++column)
        EXPECT_NEAR(sizes[static_cast<std::size_t>(column)], first * weights[column] / 7.15, 1.0) << column;
    EXPECT_TRUE(filled());
    // The columns stay draggable. The header's own stretch mode would fill the grid as well but
    // would not let the user resize a section.
    for (int column = 0; column < InOutEvalTableModel::ColumnCount; ++column)
        EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::Interactive);

    // The user widens Income: the others give way in their proportions, and Income keeps its
    // share when the window grows.
    header->resizeSection(InOutEvalTableModel::Income, 300);
    sizes = widths();
    EXPECT_EQ(sizes[InOutEvalTableModel::Income], 300);
    // Balance weighs 1.55 and TopIncome 1.25, so this ratio has to hold in whatever space the
    // widened column leaves.
    EXPECT_NEAR(sizes[InOutEvalTableModel::TopIncome] * 1.55 / 1.25, sizes[InOutEvalTableModel::Balance],
                1.5);
    EXPECT_TRUE(filled());
    tab.resize(1400, 400);
    // The new layout may come with a later event, so the test waits until Income has left its 300
    // pixels.
    ASSERT_TRUE(WaitUntil([&] { return header->sectionSize(InOutEvalTableModel::Income) != 300; }));
    const int second = tab.Grid()->viewport()->width() - 120;
    // Income grows with the shared width: if that went from 880 to 1280, 300 pixels would become
    // about 436.
    EXPECT_NEAR(header->sectionSize(InOutEvalTableModel::Income), 300.0 * second / first, 2.0);
    EXPECT_TRUE(filled());

    // A reload keeps the widths; a new source (the sort reset) starts over.
    sizes = widths();
    // A booking in a new month adds a row, and the fourth row shows that the reload is complete
    // before the widths are compared.
    BookOn("2025-04-02", salary, bank, 100);
    ASSERT_TRUE(WaitUntil([&] { return page.Model()->rowCount() == 4; }));
    EXPECT_EQ(widths(), sizes);
    page.ResetSortCommand()->Execute();
    // The dragged width is forgotten and Income is back at its weight's share of the present
    // width.
    EXPECT_NEAR(header->sectionSize(InOutEvalTableModel::Income), second * 1.55 / 7.15, 1.0);
    EXPECT_TRUE(filled());
}

TEST(InOutTopLinesTest, AtMostThreeLinesEachCutWithAnEllipsis)
{
    const QFontMetrics metrics(QApplication::font());
    const QString longName = QStringLiteral("Rental income from the apartment in the old town: 1,234.56");
    // The width of a shorter text, chosen so that the short lines fit and the long name has to be
    // cut.
    const int width = metrics.horizontalAdvance(QStringLiteral("Rental income: 1,234.56"));
    const QStringList lines = InOutEvalTab::TopAccountLines(
        QStringLiteral("Salary: 9.00\n") + longName + QStringLiteral("\nC: 1.00\nD: 0.50"), metrics, width);
    // The input has four lines. The fourth is dropped without a sign, and the ellipsis marks only
    // a line that is too wide.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Salary: 9.00"));
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    EXPECT_LE(metrics.horizontalAdvance(lines[1]), width);
    // Without its ellipsis the cut line is the beginning of the full text, so the cut is made at
    // the end and not in the middle.
    EXPECT_TRUE(longName.startsWith(lines[1].chopped(1)));
    EXPECT_EQ(lines[2], QStringLiteral("C: 1.00"));
    // An empty text gives no lines at all, not one empty line.
    EXPECT_TRUE(InOutEvalTab::TopAccountLines(QString(), metrics, width).isEmpty());
}
