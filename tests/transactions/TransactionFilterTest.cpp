/*
 * Checks the transaction filter from the typed amount to the listed rows: the view model that
 * turns texts and ticks into criteria, the journal model that filters and sorts loaded rows in
 * memory, and the panel's widgets. The journal tests work out the expected ids apart from the
 * model, mostly with a stable sort over the table's positions, and compare them with the ids the
 * model lists. This works because the model gets an equal table, from a builder without outside
 * input or by copy, so both sides start from the same load order. Parsing, formatting and
 * collation read the default locale, so a culture is put in force before they run.
 */
#include <QApplication>
#include <QCollator>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "accounts/AccountsTestSupport.h"
#include "controls/CurrencyTextBox.h"
#include "core/General.h"
#include "core/Money.h"
#include "database/DataTable.h"
#include "database/TransactionTable.h"
#include "services/AccountHierarchy.h"
#include "support/ModelContract.h"
#include "support/PostedWork.h"
#include "support/ScopedCulture.h"
#include "support/TestEnvironment.h"
#include "transactions/JournalModel.h"
#include "transactions/TransactionFilterPanel.h"
#include "transactions/TransactionFilterPanelViewModel.h"

namespace {

// Adds nothing to its base but a suite name of its own, for the tests that need the accounts in
// the database.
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
    // The same number is written in two ways: in German the point groups and the comma starts the
    // decimals, in US English it is the reverse. Letters and blanks alone give NaN, which stands
    // for no bound.
    const Case cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "1.234,50", 1234.5},
        {QLocale(QLocale::English, QLocale::UnitedStates), "1,234.50", 1234.5},
        {QLocale(QLocale::English, QLocale::UnitedStates), "abc", nan},
        {QLocale(QLocale::English, QLocale::UnitedStates), "   ", nan},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // ParseAmount is given no locale, so the culture has to be in force before the call. It
        // ends with the loop's pass, and the next case starts from the former one.
        ScopedCulture culture(c.locale);
        const double value = TransactionFilterPanelViewModel::ParseAmount(QString::fromLatin1(c.text));
        // NaN is unequal even to itself, so a plain comparison would fail just when the result is
        // right.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(value));
        else
            EXPECT_EQ(value, c.expected);
    }
}

TEST_F(TransactionFilterPanelViewModelTest, FilterDialogStartsOpenAndRoundTripsStoredCriteria)
{
    ScopedCulture culture(QLocale(QLocale::English, QLocale::UnitedStates));
    // One tree is shared by both view models, so the account names mean the same in the two
    // dialogs.
    auto tree = std::make_shared<AccountTree>(AccountHierarchy::Build(_db->GetAllAccounts()));
    TransactionFilterPanelViewModel fresh;
    fresh.InitializeAccountSelectors(tree);
    EXPECT_FALSE(fresh.UseDateMin());
    // The date boxes hold values from the start, today and a month before, but are not ticked.
    // That is why the criteria below are empty although both dates are set.
    EXPECT_EQ(fresh.DateMax(), QDate::currentDate());
    EXPECT_EQ(fresh.DateMin(), QDate::currentDate().addMonths(-1));
    QSignalSpy applied(&fresh, &TransactionFilterPanelViewModel::FilterApplied);
    fresh.ApplyCommand()->Execute();
    // Applying without criteria still sends the signal, so a listener can drop an earlier filter;
    // the filter itself does not count as active.
    EXPECT_EQ(applied.count(), 1);
    EXPECT_FALSE(fresh.IsFilterActive());
    EXPECT_FALSE(fresh.GetFilterCriteria().HasAnyCriteria());

    // Fills some criteria and leaves their partners open (DateMax, AmountMin, the target account),
    // so the round trip shows both that values survive and that gaps do not turn into bounds.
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
    // The stored number comes back as text in the session's culture, grouped and without a padded
    // zero.
    EXPECT_EQ(dialog.AmountMaxText(), QStringLiteral("1,234.5"));
    const TransactionFilterCriteria back = dialog.GetFilterCriteria();
    EXPECT_EQ(back.DateMin, stored.DateMin);
    EXPECT_FALSE(back.DateMax.isValid());
    EXPECT_EQ(back.SourceAccountName, stored.SourceAccountName);
    EXPECT_EQ(back.TargetAccountName, QStringLiteral(""));
    EXPECT_EQ(back.Text, stored.Text);
    EXPECT_EQ(back.AmountMax, 1234.5);
    // An amount left open is NaN, not 0, which would be a real bound.
    EXPECT_TRUE(std::isnan(back.AmountMin));
    EXPECT_EQ(back.Type, RecordType::Expense);
    EXPECT_TRUE(back.WholeWordMatch);

    // Reset clears the dialog but applies nothing; an unticked date is no bound.
    QSignalSpy cancelled(&dialog, &TransactionFilterPanelViewModel::Cancelled);
    QSignalSpy dialogApplied(&dialog, &TransactionFilterPanelViewModel::FilterApplied);
    // Cancel comes right after Reset, so the two counts cover both commands: one cancellation and
    // no filter applied.
    dialog.ResetCommand()->Execute();
    dialog.CancelCommand()->Execute();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(dialogApplied.count(), 0);
    EXPECT_FALSE(dialog.GetFilterCriteria().HasAnyCriteria());
    // Reset also moves the date itself, from the stored 15 March 2024 back to a month before
    // today.
    EXPECT_EQ(dialog.DateMin(), QDate::currentDate().addMonths(-1));

    // An unreadable amount is not applied as no bound: Apply waits until it can be read.
    dialog.SetAmountMinText(QStringLiteral("abc"));
    EXPECT_FALSE(dialog.ApplyCommand()->CanExecute());
    // Called directly, past the command's CanExecute, to show that the method refuses the
    // unreadable amount by itself.
    dialog.ApplyFilter();
    EXPECT_FALSE(dialog.IsFilterActive());
    // In US English the comma is the group sign, yet this counts as readable. What is checked is
    // that Apply opens again, not which number results.
    dialog.SetAmountMinText(QStringLiteral("12,50"));
    EXPECT_TRUE(dialog.ApplyCommand()->CanExecute());
}

namespace {

// A journal of a few rows made by code: texts with repeats, case and umlauts, vouchers and none.
TransactionTable SmallJournal()
{
    // One journal row in plain C strings. A null voucher means that the row has none, which is not
    // the same input as the empty voucher of row 5.
    struct Row
    {
        int id;
        const char *date, *text, *voucher;
        double amount;
    };
    // The rows are chosen to collide: 1, 2 and 8 have equal texts up to case, 7 is "Rent" between
    // blanks, 2 and 10 share a voucher, and v-10 begins like V-1.
    const Row rows[] = {
        {1, "2024-03-01", "Rent March", nullptr, 700},
        {2, "2024-03-02", "rent march", "V-1", 12.5},
        {3, "2024-03-03", "Bäckerei Müller", "v-10", 4.2},
        {4, "2024-03-04", "BÄCKEREI", nullptr, 3.1},
        {5, "2024-03-05", "", "", 1},
        {6, "2024-03-06", "Fuel", "V-2", 55},
        {7, "2024-03-07", "  Rent  ", nullptr, 700},
        {8, "2024-03-08", "Rent March", "V-3", 0.5},
        {9, "2024-03-09", "zebra", nullptr, -3},
        {10, "2024-03-10", "Éclair", "V-1", 2},
    };
    TransactionTable table;
    for (const Row &r : rows) {
        const QByteArray text(r.text);
        const QByteArray voucher = r.voucher ? QByteArray(r.voucher) : QByteArray();
        const QByteArray creation = QByteArray(r.date) + " 10:00:00";
        // Texts go in as a pointer with a length, so the 10 after the date is the length of a date
        // such as 2024-03-01.
        table.Append(r.id, r.date, 10, 1, 2, text.constData(), static_cast<int>(text.size()), r.amount,
                     creation.constData(), static_cast<int>(creation.size()), nullptr, 0,
                     r.voucher ? voucher.constData() : nullptr, static_cast<int>(voucher.size()));
    }
    // Sets the load order, which the sorts below fall back on where keys are equal.
    table.SortForJournal();
    return table;
}

// The ids in the order the model shows them now, after its filter and sort. Ids are compared
// rather than positions because the model holds a table of its own.
std::vector<int> ListedIds(const JournalModel &model)
{
    std::vector<int> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.push_back(model.IdAt(row));
    return ids;
}

} // namespace

// The model filters its loaded rows in memory; the rows and their order must be those the
// filter of a freshly read generic table keeps (the earlier way: read again, then filter).
TEST(JournalInMemoryFilterTest, ListsWhatTheTableFilterKeepsInTheSameOrder)
{
    struct Case
    {
        const char *name;
        JournalFilter filter;
    };
    // Makes a filter with a text criterion alone; the other criteria keep their defaults.
    auto text = [](const char *t, bool whole = false) {
        JournalFilter f;
        f.Text = QString::fromUtf8(t);
        f.WholeWordMatch = whole;
        return f;
    };
    JournalFilter voucher;
    voucher.VoucherId = QStringLiteral("v-1");
    // With "or", one criterion is enough: rows 1 and 7 pass by their amount of 700, and row 9 by
    // "zebra".
    JournalFilter amountOrText = text("zeb");
    amountOrText.AmountMin = 600;
    amountOrText.UseOrLogic = true;
    // With "and", both must hold: of the rows with "rent" (1, 2, 7, 8), only 2 with 12.5 and 8
    // with 0.5 are within 100.
    JournalFilter amountAndText = text("rent");
    amountAndText.AmountMax = 100;
    const Case cases[] = {
        {"ASCII text, any case", text("RENT mar")},
        {"umlaut text, any case", text("bäcker")},
        {"whole text only", text("rent march", true)},
        {"padded criterion", text("  fuel ")},
        {"accented capital", text("éclair")},
        {"voucher, null vouchers never match", voucher},
        {"or logic", amountOrText},
        {"and logic", amountAndText},
    };
    for (const QLocale &culture :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        ScopedCulture scoped(culture);
        // One model serves all the cases of a culture, so a new filter must start again from all
        // loaded rows. Narrowing what the last filter left would lose rows.
        Watched<JournalModel> model;
        model.SetTable(SmallJournal());
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " / " + culture.name().toStdString());
            // The expected side starts from a fresh table for each case, because ApplyFilter
            // removes rows from the table it is given.
            DataTable expected = SmallJournal().ToDataTable();
            TransactionTable::ApplyFilter(expected, c.filter);
            std::vector<int> expectedIds;
            for (const DataRow &row : expected.Rows())
                expectedIds.push_back(row.Value(QStringLiteral("TransactionID")).toInt());
            model.SetFilter(c.filter);
            EXPECT_EQ(ListedIds(model), expectedIds);
            // A third way to the same result: the compact table filtered in place. Here the number
            // of rows is compared, not their order.
            TransactionTable copied = SmallJournal();
            copied.ApplyFilter(c.filter);
            EXPECT_EQ(copied.RowCount(), static_cast<int>(expectedIds.size()));
        }
        // An empty optional lifts the filter, and all ten rows must be back.
        model.SetFilter(std::nullopt);
        EXPECT_EQ(model.rowCount(), 10);
    }
}

// A sort by text orders by the collator (case-insensitive, equal texts in load order), both
// with the ranks the model makes and with ranks handed in from a loader.
TEST(JournalInMemoryFilterTest, TextSortFollowsTheCollatorWithRanksMadeOrHandedIn)
{
    ScopedCulture scoped(QLocale(QLocale::German, QLocale::Germany));
    const TransactionTable table = SmallJournal();
    std::vector<int> expected(static_cast<std::size_t>(table.RowCount()));
    // Starts with the positions 0, 1, 2 and so on, which is the load order; the stable sort then
    // moves rows apart only where their texts differ.
    std::iota(expected.begin(), expected.end(), 0);
    // The braces matter: with round brackets the line would declare a function instead of a
    // collator.
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return collator.compare(table.Text(a), table.Text(b)) < 0; });
    std::vector<int> expectedIds;
    for (const int row : expected)
        expectedIds.push_back(table.Row(row).TransactionID);
    // The second pass hands in ranks made from an equal table. An empty vector, as in the first,
    // leaves the model to make its own, and the listed order must be the same.
    for (const bool handedIn : {false, true}) {
        SCOPED_TRACE(handedIn ? "ranks handed in" : "ranks made by the model");
        Watched<JournalModel> model;
        model.SetTable(SmallJournal(),
                       handedIn ? JournalModel::TextRanks(table, QLocale()) : std::vector<std::uint32_t>());
        model.sort(static_cast<int>(JournalModel::Column::Text), Qt::AscendingOrder);
        EXPECT_EQ(ListedIds(model), expectedIds);
        // Descending, equal texts still in load order.
        std::vector<int> descending(static_cast<std::size_t>(table.RowCount()));
        std::iota(descending.begin(), descending.end(), 0);
        // The operands are swapped instead of reversing the ascending list, which would also turn
        // equal texts round. Rows 1, 2 and 8 are equal up to case and must keep their load order
        // in both directions.
        std::stable_sort(descending.begin(), descending.end(),
                         [&](int a, int b) { return collator.compare(table.Text(b), table.Text(a)) < 0; });
        std::vector<int> descendingIds;
        for (const int row : descending)
            descendingIds.push_back(table.Row(row).TransactionID);
        model.sort(static_cast<int>(JournalModel::Column::Text), Qt::DescendingOrder);
        EXPECT_EQ(ListedIds(model), descendingIds);
        model.sort(static_cast<int>(JournalModel::Column::Text), Qt::AscendingOrder);
        JournalFilter rent;
        rent.Text = QStringLiteral("rent");
        model.SetFilter(rent);
        std::vector<int> filtered;
        // Picks the rows containing "rent" out of the sorted ids, so the expected list has the
        // filter's rows in the sort's order. Row 7 belongs to them, as blanks around the word do
        // not matter to a search within the text.
        for (const int id : expectedIds)
            if (id == 1 || id == 2 || id == 7 || id == 8) filtered.push_back(id);
        EXPECT_EQ(ListedIds(model), filtered) << "the filter keeps the sort";
    }
}

// Equal texts keep the load order also in a journal long enough that a comparison sort would
// shuffle them (a small one is sorted by insertion, which keeps them by chance).
TEST(JournalInMemoryFilterTest, EqualTextsKeepTheLoadOrderInALongJournal)
{
    ScopedCulture scoped(QLocale(QLocale::German, QLocale::Germany));
    // Six texts, of which two pairs are equal up to case, so the 500 rows form large groups of
    // equal keys.
    const char *const texts[] = {"Miete", "miete", "Bäckerei", "BÄCKEREI", "Strom", ""};
    // Called once for the expected order and again for the model in each direction; it depends on
    // the counter alone, so the tables are equal.
    const auto journal = [&] {
        TransactionTable table;
        for (int i = 0; i < 500; ++i) {
            // 2024 has 366 days, so from i = 366 the dates start over and rows share a day: i = 0
            // and i = 366 both fall on 1 January.
            const QByteArray date = QDate(2024, 1, 1).addDays(i % 366).toString(Qt::ISODate).toLatin1();
            // Steps through the texts one by one, as 7 leaves 1 when divided by 6, and skips one
            // more after each 13 rows: i = 12 gives 84 % 6 = 0, i = 13 gives 92 % 6 = 2. Equal
            // texts are thus not evenly spaced.
            const QByteArray text(texts[(i * 7 + i / 13) % 6]);
            const QByteArray creation = date + " 10:00:00";
            table.Append(i + 1, date.constData(), 10, 1, 2, text.constData(), static_cast<int>(text.size()),
                         1 + i % 3, creation.constData(), static_cast<int>(creation.size()), nullptr, 0,
                         nullptr, 0);
        }
        table.SortForJournal();
        return table;
    };
    const TransactionTable table = journal();
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        SCOPED_TRACE(order == Qt::AscendingOrder ? "ascending" : "descending");
        std::vector<int> rows(static_cast<std::size_t>(table.RowCount()));
        std::iota(rows.begin(), rows.end(), 0);
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const int c = collator.compare(table.Text(a), table.Text(b));
            // Both directions ask for a strict difference, so equal texts are never swapped,
            // whichever way the sort runs.
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
        std::vector<int> expectedIds;
        for (const int row : rows)
            expectedIds.push_back(table.Row(row).TransactionID);
        JournalModel model;
        model.SetTable(journal());
        model.sort(static_cast<int>(JournalModel::Column::Text), order);
        EXPECT_EQ(ListedIds(model), expectedIds);
    }
}

// Every column's sort, first and reversed, with and without a filter, lists the rows as a stable
// sort of the load order by the column would: equal keys in load order both ways. Amounts far
// apart take another path than near ones; vouchers repeat up to case, and some are missing.
TEST(JournalInMemoryFilterTest, EverySortEqualsAStableSortOfTheLoadOrder)
{
    ScopedCulture scoped(QLocale(QLocale::German, QLocale::Germany));
    const char *const vouchers[] = {"R-10", "r-10", "R-9", "Ä-1", "a-1", "", "B 2", "b2", "Z"};
    // Builds 3000 rows whose amounts are stretched by the given factor; the other columns are the
    // same for both factors.
    const auto journal = [&](double amountScale) {
        TransactionTable table;
        // The fixed seed makes repeated calls return the same rows. The expected order is computed
        // on one table and the model sorts another, so they must not differ.
        std::mt19937 random(7);
        // The numbers are cut down with a remainder and not with a standard distribution, whose
        // results may differ between libraries.
        const auto next = [&] { return static_cast<std::uint32_t>(random() % 100000); };
        for (int i = 0; i < 3000; ++i) {
            const QByteArray date = QDate(2020, 1, 1).addDays(next() % 900).toString(Qt::ISODate).toLatin1();
            const QByteArray creation = date + QByteArray(" 1") + QByteArray::number(next() % 10) + ":00:00";
            const QByteArray text = QByteArray("Text ") + QByteArray::number(next() % 40);
            // Gives -1000 to 1000 times the factor: with 0.01 the amounts lie between -10 and 10
            // in steps of a hundredth, with 9e11 they reach 9e14 either way.
            const double amount = (static_cast<double>(next() % 2001) - 1000.0) * amountScale;
            // The values 0 to 8 choose a voucher, one of them empty, and 9 leaves the row without
            // any.
            const std::uint32_t pick = next() % 10;
            const QByteArray voucher = pick < 9 ? QByteArray(vouchers[pick]) : QByteArray();
            table.Append(i + 1, date.constData(), 10, 1, 2, text.constData(), static_cast<int>(text.size()),
                         amount, creation.constData(), static_cast<int>(creation.size()), nullptr, 0,
                         pick < 9 ? voucher.constData() : nullptr, static_cast<int>(voucher.size()));
        }
        table.SortForJournal();
        return table;
    };
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    using Column = JournalModel::Column;
    for (const double scale : {0.01, 9e11}) {
        const TransactionTable table = journal(scale);
        // Compares two rows by one column and returns a negative, zero or positive number. Both
        // directions of the expected sort are built on it.
        const auto compare = [&](Column column, int a, int b) {
            const TransactionRow &x = table.Row(a), &y = table.Row(b);
            switch (column) {
            case Column::Amount:
                return x.Amount < y.Amount ? -1 : x.Amount > y.Amount ? 1 : 0;
            case Column::Date:
                return x.Date < y.Date ? -1 : x.Date > y.Date ? 1 : 0;
            case Column::CreationDate:
                return x.CreationDate < y.CreationDate ? -1 : x.CreationDate > y.CreationDate ? 1 : 0;
            case Column::Text:
                return collator.compare(table.Text(a), table.Text(b));
            // Voucher is the one column in the loop below without a case of its own above.
            default:
                return collator.compare(table.VoucherID(a), table.VoucherID(b));
            }
        };
        JournalFilter some;
        some.Text = QStringLiteral("Text 1"); // Text 1, Text 10..19
        // Positions in load order, as the stable sort below needs them: it keeps equal keys in the
        // order in which it receives them.
        const std::vector<int> passing = table.RowsPassing(some);
        Watched<JournalModel> model;
        model.SetTable(journal(scale));
        // The same model goes through all 20 combinations without a reset between them. A sort
        // that kept equal keys in the order last shown, instead of the load order, would fail as
        // soon as another column had been sorted before.
        for (const Column column :
             {Column::Amount, Column::Date, Column::CreationDate, Column::Text, Column::VoucherID})
            for (const bool filtered : {false, true})
                for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                    SCOPED_TRACE(testing::Message()
                                 << "amounts x" << scale << ", column " << static_cast<int>(column)
                                 << (filtered ? ", filtered" : "")
                                 << (order == Qt::AscendingOrder ? ", first" : ", reversed"));
                    // The filter changes while the previous sort is still in force, and the new
                    // sort then runs on the rows that are left.
                    model.SetFilter(filtered ? std::optional<JournalFilter>(some) : std::nullopt);
                    model.sort(static_cast<int>(column), order);
                    std::vector<int> rows = passing;
                    // Without a filter, the list is widened to all positions and refilled from 0.
                    if (!filtered) {
                        rows.resize(static_cast<std::size_t>(table.RowCount()));
                        std::iota(rows.begin(), rows.end(), 0);
                    }
                    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
                        const int c = compare(column, a, b);
                        return order == Qt::AscendingOrder ? c < 0 : c > 0;
                    });
                    std::vector<int> expectedIds;
                    for (const int row : rows)
                        expectedIds.push_back(table.Row(row).TransactionID);
                    // Stops at the first combination that differs, since the lists are long and
                    // later ones would differ in the same way.
                    ASSERT_EQ(ListedIds(model), expectedIds);
                }
        // Column -1 means no sort. With the filter lifted as well, the table's first row must lead
        // again.
        model.sort(-1);
        model.SetFilter(std::nullopt);
        EXPECT_EQ(ListedIds(model).front(), table.Row(0).TransactionID) << "the load order again";
    }
}

// A journal longer than the pieces the voucher ranks are made in: most rows without a voucher,
// the others repeating up to case, the rows of one voucher far apart. The voucher sort equals a
// stable sort of the load order, and an older row added after it without a voucher ends those rows.
TEST(JournalInMemoryFilterTest, VoucherSortOfALongJournal)
{
    ScopedCulture scoped(QLocale(QLocale::German, QLocale::Germany));
    TransactionTable table;
    std::mt19937 random(11);
    for (int i = 0; i < 140'000; ++i) {
        // Three rows in ten get a voucher (0, 1 or 2), and those with 0 have an ending outside
        // ASCII, so both kinds of text are ranked together.
        const std::uint32_t pick = random() % 10;
        // About 42,000 rows share 20,000 numbers, so a number turns up roughly twice, in either
        // case of the letter and usually far apart.
        const QByteArray voucher = (random() % 2 ? "V-" : "v-") + QByteArray::number(random() % 20'000) +
                                   (pick == 0 ? "\xc3\xa4" : "");
        // Date, creation time and text are the same in all rows, so the voucher is what the sort
        // has to tell them apart by.
        table.Append(i + 1, "2024-01-01", 10, 1, 2, "T", 1, 1.0, "2024-01-01 10:00:00", 19, nullptr, 0,
                     pick < 3 ? voucher.constData() : nullptr, static_cast<int>(voucher.size()));
    }
    table.SortForJournal();
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A sort key is made once for each row and then compared cheaply. Collating the texts anew in
    // each comparison of a sort over 140,000 rows would take far longer.
    std::vector<QCollatorSortKey> keys;
    for (int row = 0; row < table.RowCount(); ++row)
        keys.push_back(collator.sortKey(table.VoucherID(row)));
    std::vector<int> rows(static_cast<std::size_t>(table.RowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        return keys[static_cast<std::size_t>(a)].compare(keys[static_cast<std::size_t>(b)]) < 0;
    });
    std::vector<int> expectedIds;
    for (const int row : rows)
        expectedIds.push_back(table.Row(row).TransactionID);

    Watched<JournalModel> model;
    // The model gets a copy, because the table is read again further down to count the rows
    // without a voucher.
    model.SetTable(TransactionTable(table));
    model.sort(static_cast<int>(JournalModel::Column::VoucherID), Qt::AscendingOrder);
    ASSERT_EQ(ListedIds(model), expectedIds);

    TransactionTable added;
    // Older than all the others and without a voucher: by load order it belongs behind its equals,
    // so its place in the sorted list is known exactly.
    added.Append(200'000, "2023-06-01", 10, 1, 2, "T", 1, 1.0, "2023-06-01 10:00:00", 19, nullptr, 0, nullptr,
                 0);
    // The row goes in while the voucher sort is in force, so the model has to find its place in
    // the sorted list without a new load.
    model.InsertRow(added, 0);
    // Rows without a voucher come first when ascending, so their number is the index of the new
    // row. If there were 98,000 of them, they would fill 0 to 97,999 and the new one would stand
    // at 98,000.
    const auto withoutVoucher = static_cast<std::size_t>(
        std::count_if(rows.begin(), rows.end(), [&](int row) { return table.VoucherID(row).isEmpty(); }));
    EXPECT_EQ(ListedIds(model)[withoutVoucher], 200'000)
        << "after the rows without a voucher, before the first with one";
}

// Ranked in pieces on several threads (sorted apart, then merged), the texts get the ranks of one
// collation: equal texts (up to case) share a rank, and the ranks follow the collation.
TEST(JournalInMemoryFilterTest, TextRanksInPiecesEqualOneCollation)
{
    ScopedCulture scoped(QLocale(QLocale::German, QLocale::Germany));
    // All texts lie in one run of bytes, and Ends holds where each one stops. A text begins where
    // the one before it ended, so an empty text just repeats the last end.
    JournalModel::PackedTexts texts;
    // Long texts differ only after their keys' first bytes.
    const char *const stems[] = {"Miete",
                                 "miete",
                                 "Äpfel",
                                 "apfel",
                                 "Zebra",
                                 "Öl",
                                 "ol",
                                 "Strom",
                                 "",
                                 "10",
                                 "9",
                                 "Dauerauftrag an die Stadtwerke Nummer ",
                                 "Überweisung an die Stadtwerke München Nummer "};
    for (int i = 0; i < 300; ++i) {
        // Since 7 and 13 share no factor, 13 steps in a row visit all the stems. Two texts in
        // three get a number added: i = 0 gives "Miete", i = 1 "Strom1", i = 2 "miete2". The bare
        // stems come round again and give equal texts.
        const QByteArray text =
            (QString::fromUtf8(stems[(i * 7) % 13]) + (i % 3 == 0 ? QString() : QString::number(i % 17)))
                .toUtf8();
        texts.Bytes.insert(texts.Bytes.end(), text.begin(), text.end());
        texts.Ends.push_back(static_cast<std::uint32_t>(texts.Bytes.size()));
    }
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Holds text numbers in collation order; the ranks are then written back under the text's own
    // number.
    std::vector<std::size_t> order(texts.Size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return collator.compare(texts.At(a), texts.At(b)) < 0;
    });
    std::vector<std::uint32_t> expected(texts.Size());
    // The first text in order keeps rank 0. After it the rank grows by one where a text differs
    // from its neighbour and stays where they are equal, so "Miete", "miete", "Strom" in a row
    // would get 0, 0, 1.
    for (std::size_t i = 1; i < order.size(); ++i)
        expected[order[i]] =
            expected[order[i - 1]] + (collator.compare(texts.At(order[i - 1]), texts.At(order[i])) != 0);
    // With 300 texts, 1000 gives one piece, 64 gives five with a short last one, 7 gives 43, and 1
    // makes each text a piece of its own. Neither this nor the number of threads may show in the
    // ranks.
    for (const std::size_t piece : {std::size_t(1000), std::size_t(64), std::size_t(7), std::size_t(1)})
        for (const int threads : {1, 3, 5, 6, 8}) {
            SCOPED_TRACE(testing::Message() << "pieces of " << piece << " on " << threads << " threads");
            EXPECT_EQ(JournalModel::TextRanks(texts, QLocale(), threads, piece), expected);
        }
}

// Ranks made on another thread after the rows were shown are taken only for the load they were
// made for, not after a new load.
TEST(JournalInMemoryFilterTest, TextRanksOfferedLaterCountOnlyForTheirLoad)
{
    ScopedCulture scoped(QLocale(QLocale::English, QLocale::UnitedStates));
    const TransactionTable table = SmallJournal();
    // One rank for each distinct text, not for each row; a row finds its rank through its TextId.
    std::vector<std::uint32_t> reversed =
        JournalModel::TextRanks(JournalModel::DistinctTexts(table), QLocale(), 4);
    const std::uint32_t top = *std::max_element(reversed.begin(), reversed.end());
    // Turned round on purpose, so that the highest rank becomes 0. Correct ranks would give the
    // same list whether the model took them or made its own; these reveal which ones it used.
    for (auto &rank : reversed)
        rank = top - rank;
    // Ascending by collation, and by the reversed ranks (equal texts keep the load order).
    const auto sortedIds = [&](bool byReversed) {
        std::vector<int> rows(static_cast<std::size_t>(table.RowCount()));
        std::iota(rows.begin(), rows.end(), 0);
        QCollator collator{QLocale()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            return byReversed ? reversed[table.Row(a).TextId] < reversed[table.Row(b).TextId]
                              : collator.compare(table.Text(a), table.Text(b)) < 0;
        });
        std::vector<int> ids;
        for (const int row : rows)
            ids.push_back(table.Row(row).TransactionID);
        return ids;
    };
    const auto sortByText = [](JournalModel &model) {
        // Drops the sort first, so that the text sort has to be worked out anew with the ranks the
        // model holds at that moment.
        model.sort(-1);
        model.sort(static_cast<int>(JournalModel::Column::Text), Qt::AscendingOrder);
        return ListedIds(model);
    };

    Watched<JournalModel> model;
    model.SetTable(SmallJournal());
    // The model's table was built like the one the ranks came from, so the text numbers agree.
    model.OfferTextRanks(model.LoadSerial(), reversed);
    EXPECT_EQ(sortByText(model), sortedIds(true)) << "taken for the load they were made for";

    // Read before the next SetTable, which gives the model a new serial. The late offer below
    // carries the old one and must be ignored, although the rows are equal.
    const std::uint64_t earlier = model.LoadSerial();
    model.SetTable(SmallJournal());
    model.OfferTextRanks(earlier, reversed);
    EXPECT_EQ(sortByText(model), sortedIds(false)) << "not after a new load";
}

// The filter's amount boxes are the program's amount box: the same key filter and parser as the
// transaction dialog, the grouped form once the box is left; the reset button shows the program's
// reset icon with its tool tip in the session's language.
TEST(TransactionFilterPanelViewTest, AmountBoxesAndResetButtonAreThePrograms)
{
    // German and French write the decimals after a comma, US English after a point, so the box is
    // tried with both signs.
    for (const char *name : {"de_DE", "fr_FR", "en_US"}) {
        SCOPED_TRACE(name);
        // In force before the panel is built, as its tool tip and the amount format follow the
        // session's language.
        ScopedCulture culture(name);
        // Declared before the window and so destroyed after it: the panel, a child of the window,
        // holds a pointer to the view model.
        TransactionFilterPanelViewModel vm;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *panel = new TransactionFilterPanel(&vm, &window);
        // A second place for the focus, since the amount takes its grouped form when the box is
        // left.
        auto *other = new QLineEdit(&window);
        layout->addWidget(panel);
        layout->addWidget(other);
        window.show();
        // Keyboard focus needs an active window; without one the waits below would run out.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_TRUE(WaitForPostedWork()); // the amount boxes pass edits on once they have been shown

        auto *amount = panel->findChild<CurrencyTextBox *>(QStringLiteral("FilterAmountMinTextBox"));
        ASSERT_TRUE(amount);
        ASSERT_TRUE(panel->findChild<CurrencyTextBox *>(QStringLiteral("FilterAmountMaxTextBox")));
        amount->InnerTextBox()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == amount->InnerTextBox(); }));
        // With a comma this types "12x34,5". The x has to be dropped as it is typed, leaving
        // "1234,5" in the box and in the view model.
        const QString typed = QStringLiteral("12x34") + QLocale().decimalPoint() + QStringLiteral("5");
        QTest::keyClicks(QApplication::focusWidget(), typed);
        const QString plain = QStringLiteral("1234") + QLocale().decimalPoint() + QStringLiteral("5");
        EXPECT_EQ(amount->Text(), plain) << "the letter is refused";
        EXPECT_EQ(vm.AmountMinText(), plain);

        other->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == other; }));
        // Made with the program's own formatter, because the group sign differs from culture to
        // culture.
        const QString grouped = General::FormatMoney(Money::FromCents(123450));
        EXPECT_EQ(amount->Text(), grouped);
        EXPECT_EQ(vm.AmountMinText(), grouped);
        // The grouped text must still read as 1234.5, so the parser has to accept what the
        // formatter wrote.
        EXPECT_EQ(vm.GetFilterCriteria().AmountMin, 1234.5);
        amount->InnerTextBox()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == amount->InnerTextBox(); }));
        // Back in the box the group signs are gone, the two decimals stay and everything is
        // selected, so typing replaces the amount: "1234,50" in German.
        EXPECT_EQ(amount->InnerTextBox()->selectedText(), plain + QStringLiteral("0"));

        auto *reset = panel->findChild<QToolButton *>(QStringLiteral("FilterResetButton"));
        ASSERT_TRUE(reset);
        EXPECT_TRUE(reset->text().isEmpty());
        EXPECT_FALSE(reset->icon().isNull());
        EXPECT_EQ(reset->toolTip(), General::GetResource(QStringLiteral("FilterReset")));
        // A missing translation would leave the English text in place, and comparing with the
        // resource alone would not notice it.
        if (QLocale().language() != QLocale::English) {
            EXPECT_NE(reset->toolTip(), QStringLiteral("Reset Filter Settings"));
        }
        // The click goes from the button to the view model, and the emptied text has to come back
        // into the box, so both ends are checked.
        QTest::mouseClick(reset, Qt::LeftButton);
        EXPECT_TRUE(vm.AmountMinText().isEmpty());
        EXPECT_TRUE(amount->Text().isEmpty());
    }
}
