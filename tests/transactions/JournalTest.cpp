/*
 * Drives the journal's row helpers, table model, page view model and tab, and checks what they
 * show after loads, sorts, filters, bus messages, clicks and key presses. The database tests
 * usually book rows, create the page (and, where the view matters, a tab bound to it) and then
 * call Open(), after which the page holds the rows without an explicit load. Later bookings,
 * renames and deletes reach it through table change messages on the shared MessageBus. Expected
 * orders are lists of journal ids, so they hold whatever the cells display. Dates, amounts and
 * account roots depend on the current culture, which the fixture sets to English and some tests
 * override.
 */
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

#include "accounts/AccountsTestSupport.h"
#include "controls/AccountTypeIcon.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/StringTables.h"
#include "services/FileFigures.h"
#include "support/ModelContract.h"
#include "support/ScopedCulture.h"
#include "support/TestEnvironment.h"
#include "transactions/JournalModel.h"
#include "transactions/JournalReadCounter.h"
#include "transactions/TransactionPageViewModel.h"
#include "transactions/TransactionTab.h"
#include "transactions/TransactionViewModel.h"

namespace {

// The two cultures differ in every way the tests need: 1,234.50 against 1.234,50, and the account
// roots Assets and Expenses against Bestände and Ausgaben, which sort the other way round.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

// Journal ids in shown order.
QList<int> Shown(const JournalModel &model)
{
    // IdAt takes a shown row, so this list follows each sort and filter while the ids stay with
    // their bookings.
    QList<int> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.IdAt(row);
    return ids;
}

// Gives the display text. A cell without data yields an empty string, so a missing value shows up
// as a failed comparison.
QString Cell(const JournalModel &model, int row, JournalModel::Column column)
{
    return model.data(model.index(row, static_cast<int>(column))).toString();
}

// Adds booking and a fixed culture to the accounts fixture, which supplies the open file (_db,
// _connector), Open() and account ids such as bank, cash, food and salary.
class JournalTest : public AccountsFileTest
{
protected:
    // Books an amount from source to target and returns the new journal id. Date and text are read
    // as Latin-1, so other characters must not be passed; dates are written year first, as in
    // "2024-01-10".
    int Book(const char *date, int source, int target, double amount, const char *text = "x",
             const QString &voucher = QString())
    {
        return _db->CreateTransaction(QString::fromLatin1(date), source, target, QString::fromLatin1(text),
                                      voucher, amount);
    }
    // As a member it is in force before the test body starts, whatever the machine's language, and
    // it outlives each ScopedCulture a body creates, so those restore English when they end.
    ScopedCulture _culture{kEnglish};
};

} // namespace

// Needs no database: the record type, class and brush follow from the roots of the two account
// paths alone.
TEST(TransactionViewModelTest, RowHelpersFollowPathsAndCulture)
{
    struct Case
    {
        const char *source;
        const char *target;
        RecordType type;
        const char *amountClass;
    };
    // A booking is an expense or an income only when the other side is an asset. Between two
    // assets, or straight from income to expenses, it is neutral. The case of a root is ignored,
    // and empty paths give Invalid, which still takes the class "asset".
    const Case cases[] = {
        {"Assets.Bank", "Expenses.Food", RecordType::Expense, "expense"},
        {"Income.Salary", "Assets.Bank", RecordType::Income, "income"},
        {"Assets.Bank", "Assets.Cash", RecordType::Neutral, "asset"},
        {"Income.Salary", "Expenses.Food", RecordType::Neutral, "asset"},
        {"assets.Bank", "expenses.Food", RecordType::Expense, "expense"},
        {"", "", RecordType::Invalid, "asset"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        TransactionViewModel row;
        row.SourceAccountPath = QString::fromLatin1(c.source);
        row.TargetAccountPath = QString::fromLatin1(c.target);
        EXPECT_EQ(row.GetRecordType(), c.type);
        EXPECT_EQ(row.AmountClass(), QString::fromLatin1(c.amountClass));
        EXPECT_EQ(row.AmountBrush(), TransactionViewModel::BrushForRecordType(c.type));
    }
    // A null path and an empty one both fall back to the neutral look.
    EXPECT_EQ(TransactionViewModel::GetBrushForAccountPath(QString()), TransactionViewModel::NeutralBrush());
    EXPECT_EQ(TransactionViewModel::GetClassForAccountPath(QStringLiteral("")), QStringLiteral("asset"));
    // Only the part up to the first point is cut, so "Income.Salary.Bonus" keeps "Salary.Bonus". A
    // path that is just a root comes back whole, not empty.
    EXPECT_EQ(TransactionViewModel::StripRoot(QStringLiteral("Income")), QStringLiteral("Income"));
    EXPECT_EQ(TransactionViewModel::StripRoot(QStringLiteral("Income.Salary.Bonus")),
              QStringLiteral("Salary.Bonus"));

    TransactionViewModel row;
    // 123450 cents are 1234.50, large enough to show the thousands separator as well as the
    // decimal one.
    row.Amount = Money::FromCents(123450);
    row.Date = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    row.SourceAccountPath = QStringLiteral("Assets.Bank");
    // A bare root, so that the display name checked below has to translate the root itself.
    row.TargetAccountPath = QStringLiteral("Expenses");
    {
        ScopedCulture english(kEnglish);
        EXPECT_EQ(row.AmountFormatted(), QStringLiteral("1,234.50"));
        // Must be checked before the next line sets the change date: an unset date shows as "-".
        EXPECT_EQ(row.ChangeDateFormatted(), QStringLiteral("-"));
        row.ChangeDate = row.Date;
        EXPECT_EQ(row.ChangeDateFormatted(), QStringLiteral("3/5/2024"));
        EXPECT_EQ(row.ToString(), QStringLiteral("3/5/2024: Assets.Bank \u2192 Expenses (1,234.50)"));
    }
    {
        ScopedCulture german(kGerman);
        EXPECT_EQ(row.AmountFormatted(), QStringLiteral("1.234,50"));
        EXPECT_EQ(TransactionViewModel::LocalizeAccountPath(QStringLiteral("Assets.Bank")),
                  QStringLiteral("Bestände.Bank"));
        // Translation is strict about case, unlike GetRecordType above: "assets.Bank" counts as an
        // asset there but is left untranslated here.
        EXPECT_EQ(TransactionViewModel::LocalizeAccountPath(QStringLiteral("assets.Bank")),
                  QStringLiteral("assets.Bank"));
        EXPECT_EQ(row.TargetAccountDisplayName(), QStringLiteral("Ausgaben"));
    }
}

TEST_F(JournalTest, LoadsNewestFirstAndSortsInMemoryKeepingTheSelection)
{
    const int older = Book("2024-01-10", bank, food, 5, "bread");
    const int first = Book("2024-02-01", salary, bank, 1000, "pay");
    const int second = Book("2024-02-01", bank, cash, 20, "Apple");
    Watched<TransactionPageViewModel> page;
    // The page already exists when the file opens, so the opening itself has to bring it the rows.
    Open();
    JournalModel &model = *page.Model();
    // Same date: the one created later comes first.
    EXPECT_EQ(Shown(model), (QList<int>{second, first, older}));
    EXPECT_EQ(Cell(model, 0, JournalModel::Column::Amount), QStringLiteral("20.00"));
    EXPECT_EQ(Cell(model, 2, JournalModel::Column::TargetAccount), QStringLiteral("Food"));
    EXPECT_EQ(model.data(model.index(2, 1), Qt::ForegroundRole).value<QColor>(),
              TransactionViewModel::ExpenseBrush());
    // Account cells carry the accounts page's symbol in their type's colour.
    const auto icon = [&](int row, JournalModel::Column column) {
        // QIcon has no equality operator. Copies of one icon share a cacheKey, so a match means
        // the cell returns the very icon that ForType hands out.
        return model.data(model.index(row, static_cast<int>(column)), Qt::DecorationRole)
            .value<QIcon>()
            .cacheKey();
    };
    EXPECT_EQ(icon(2, JournalModel::Column::SourceAccount),
              AccountTypeIcon::ForType(AccountTyp::Asset).cacheKey());
    EXPECT_EQ(icon(2, JournalModel::Column::TargetAccount),
              AccountTypeIcon::ForType(AccountTyp::Expense).cacheKey());
    EXPECT_EQ(icon(1, JournalModel::Column::SourceAccount),
              AccountTypeIcon::ForType(AccountTyp::Income).cacheKey());
    EXPECT_FALSE(model.data(model.index(2, static_cast<int>(JournalModel::Column::Text)), Qt::DecorationRole)
                     .isValid());

    page.RestoreSelection(first);
    // Set up after the load, so it counts only resets caused by the sorts. A reset would mean that
    // the model replaced its rows instead of reordering them.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.sort(static_cast<int>(JournalModel::Column::Text), Qt::AscendingOrder);
    EXPECT_EQ(Shown(model), (QList<int>{second, older, first})); // Apple, bread, pay: case ignored
    EXPECT_FALSE(page.IsInDefaultSortOrder());
    EXPECT_EQ(page.GetSelectedTransactionId(), first);
    // Amounts compare as numbers: 1000, 20, 5. Compared as text, "5.00" would come first in
    // descending order.
    model.sort(static_cast<int>(JournalModel::Column::Amount), Qt::DescendingOrder);
    EXPECT_EQ(Shown(model), (QList<int>{first, second, older}));
    EXPECT_EQ(page.GetSelectedTransactionId(), first);
    EXPECT_EQ(resets.count(), 0); // nothing was read again

    page.ResetSortCommand()->Execute({});
    EXPECT_TRUE(page.IsInDefaultSortOrder());
    EXPECT_EQ(Shown(model), (QList<int>{second, first, older}));
    EXPECT_EQ(page.GetSelectedTransactionId(), first);
}

// The colour of an account cell comes from that account's own type, not from the booking as a
// whole: the two cells of one row can differ.
TEST_F(JournalTest, AccountNamesTakeTheirTypesColour)
{
    Book("2024-01-01", bank, food, 5);
    Book("2024-01-02", salary, cash, 9);
    Watched<TransactionPageViewModel> page;
    Open();
    const JournalModel &model = *page.Model();
    // Newest first: row 0 is the salary. Income gets the darker shade text has on the accounts page.
    const struct
    {
        int row;
        JournalModel::Column column;
        QColor colour;
    } cases[] = {
        {0, JournalModel::Column::SourceAccount, QColor(QStringLiteral("#28C542")).darker(150)},
        {0, JournalModel::Column::TargetAccount, QColor(QStringLiteral("#2854C5"))},
        {1, JournalModel::Column::SourceAccount, QColor(QStringLiteral("#2854C5"))},
        {1, JournalModel::Column::TargetAccount, QColor(QStringLiteral("#C52828"))},
    };
    for (const auto &c : cases) {
        // Row and column packed into one number for the failure message: row 1 with column index 2
        // reads 12.
        SCOPED_TRACE(c.row * 10 + static_cast<int>(c.column));
        EXPECT_EQ(
            model.data(model.index(c.row, static_cast<int>(c.column)), Qt::ForegroundRole).value<QColor>(),
            c.colour);
    }
    // No colour at all is returned here, so the view draws the text in its palette's default.
    EXPECT_FALSE(model.data(model.index(0, static_cast<int>(JournalModel::Column::Text)), Qt::ForegroundRole)
                     .isValid());
}

// Sorts the same two rows by the same column in two languages and expects opposite orders, which a
// sort by the stored English path could not give.
TEST_F(JournalTest, AccountColumnsSortByTheLocalizedPath)
{
    const int toFood = Book("2024-01-01", bank, food, 1);
    const int toCash = Book("2024-01-02", bank, cash, 1);
    Watched<TransactionPageViewModel> page;
    Open();
    const int target = static_cast<int>(JournalModel::Column::TargetAccount);
    page.Model()->sort(target);
    EXPECT_EQ(Shown(*page.Model()), (QList<int>{toCash, toFood})); // Assets before Expenses

    ScopedCulture german(kGerman);
    page.RestoreSelection(toCash);
    // Sent after the culture has changed, so that listeners that look up their texts on this
    // message find the German ones. The earlier sort by account is given up for the default order,
    // and the selection survives.
    MessageBus::Current().SendMessage(CultureChangedEvent(kGerman));
    EXPECT_TRUE(page.IsInDefaultSortOrder());
    EXPECT_EQ(page.GetSelectedTransactionId(), toCash);
    EXPECT_EQ(page.Model()->headerData(0, Qt::Horizontal).toString(),
              General::GetResource(QStringLiteral("Date")));
    page.Model()->sort(target);
    EXPECT_EQ(Shown(*page.Model()), (QList<int>{toFood, toCash})); // Ausgaben before Bestände
}

// Follows one filter through its states: none, active, switched off but stored, active again, and
// dropped with the file.
TEST_F(JournalTest, FilterStatesFollowApplyToggleAndClose)
{
    const int lunchRow = Book("2024-01-01", bank, lunch, 7, "Lunch");
    const int payRow = Book("2024-01-02", salary, bank, 900, "Pay");
    Watched<TransactionPageViewModel> page;
    Open();
    TransactionFilterCriteria criteria;
    // Lower case on purpose: the row it must find was booked as "Lunch".
    criteria.Text = QStringLiteral("lunch");

    // Criteria that restrict nothing do not count as a filter, so the page must not report one as
    // active.
    page.ApplyFilter(TransactionFilterCriteria()); // no restriction
    EXPECT_FALSE(page.IsFilterActive());
    EXPECT_EQ(Shown(*page.Model()), (QList<int>{payRow, lunchRow}));

    page.ApplyFilter(criteria);
    EXPECT_TRUE(page.IsFilterActive());
    EXPECT_EQ(Shown(*page.Model()), (QList<int>{lunchRow}));

    page.ToggleFilter(); // off, kept for the next toggle
    EXPECT_FALSE(page.IsFilterActive());
    EXPECT_TRUE(page.HasStoredFilter());
    EXPECT_EQ(page.StoredFilterCriteria()->Text, QStringLiteral("lunch"));
    EXPECT_EQ(Shown(*page.Model()), (QList<int>{payRow, lunchRow}));
    page.ToggleFilter();
    EXPECT_TRUE(page.IsFilterActive());
    EXPECT_EQ(Shown(*page.Model()), (QList<int>{lunchRow}));
    // Two toggles in a row end where they began, which shows that switching off never loses the
    // stored criteria.
    page.ToggleFilter();
    page.ToggleFilter();
    EXPECT_TRUE(page.IsFilterActive());

    // Closing drops the stored criteria too, not only the active state. Otherwise the reopened
    // file below could come up filtered and show one row instead of two.
    MessageBus::Current().SendMessage(DatabaseClosedEvent());
    EXPECT_FALSE(page.IsFilterActive());
    EXPECT_FALSE(page.StoredFilterCriteria().has_value());
    EXPECT_EQ(page.Model()->rowCount(), 0);
    Open();
    EXPECT_EQ(Shown(*page.Model()), (QList<int>{payRow, lunchRow}));
}

TEST_F(JournalTest, ReloadsOnlyOnTheOpenFilesJournalAndAccountChanges)
{
    const int old = Book("2024-01-01", bank, food, 1);
    Watched<TransactionPageViewModel> page;
    Open();
    // Both spies start after Open(), so the first load is not counted.
    QSignalSpy scroll(&page, &TransactionPageViewModel::ScrollSelectionIntoViewRequested);
    QSignalSpy resets(page.Model(), &QAbstractItemModel::modelReset);

    // A new transaction comes selected and scrolled to.
    const int added = Book("2024-03-01", bank, cash, 2);
    // There is no wait: the page has taken the change by the time Book returns.
    EXPECT_EQ(Shown(*page.Model()), (QList<int>{added, old}));
    EXPECT_EQ(page.GetSelectedTransactionId(), added);
    EXPECT_EQ(scroll.count(), 1);

    // Remembered instead of assumed to be zero, since this part is only about the three messages
    // that follow.
    const int before = static_cast<int>(resets.count());
    // Three changes the page must ignore: a journal change sent by another interface object, even
    // one on the same connector, because the sender is compared; a new order of the accounts,
    // which alters no journal cell; and a change to the templates.
    const SQLiteDatabaseInterface other(_connector);
    MessageBus::Current().SendMessage(
        TableChangedEvent(Defs::TableTransactions, TableChangeType::Added, 5).From(&other));
    MessageBus::Current().SendMessage(
        TableChangedEvent(Defs::TableAccounts, TableChangeType::Reordered).From(_db.get()));
    MessageBus::Current().SendMessage(
        TableChangedEvent(Defs::TableTemplates, TableChangeType::Added).From(_db.get()));
    EXPECT_EQ(resets.count(), before);

    // Renaming an account refreshes the account columns and keeps the selection.
    _db->UpdateAccount(cash, QStringLiteral("Wallet"), QString(), AccountTyp::Asset, 1, true, 0);
    // Row 0 is the booking to cash, the newest one, so its target cell must already show the new
    // name.
    EXPECT_EQ(Cell(*page.Model(), 0, JournalModel::Column::TargetAccount), QStringLiteral("Wallet"));
    EXPECT_EQ(page.GetSelectedTransactionId(), added);

    _db->DeleteTransaction(added);
    EXPECT_EQ(Shown(*page.Model()), (QList<int>{old}));
    // Deleting the selected booking leaves nothing selected; the selection does not move on to a
    // neighbour.
    EXPECT_FALSE(page.GetSelectedTransactionId().has_value());
}

// A save reads no whole journal: the page and the shared figures take the changed row in place,
// whichever of the two hears of the change first, and the figures' refresh only announces them.
// A change that does not say what changed is read once, for both.
TEST_F(JournalTest, ASavedTransactionReadsNoWholeJournal)
{
    for (const bool figuresFirst : {true, false}) {
        SCOPED_TRACE(figuresFirst ? "figures listen first" : "page listens first");
        // Both passes use the same file, so bookings pile up. The checks below therefore compare
        // differences and never fixed totals.
        Book("2024-01-01", bank, food, 1);
        // Created before or after the page, depending on the pass, so that both listening orders
        // are run.
        std::unique_ptr<FileFigures> figures;
        if (figuresFirst) figures = std::make_unique<FileFigures>(_db.get());
        Watched<TransactionPageViewModel> page;
        if (!figuresFirst) figures = std::make_unique<FileFigures>(_db.get());
        Open();
        // Lets work left over from opening finish before the spy and the counter start, so that
        // they see only what the new booking causes.
        QCoreApplication::processEvents();
        // The second pass already finds the 2.50 from the first one here, so only the growth can
        // be checked.
        const Money before = figures->Flows().NetOf(cash);
        QSignalSpy changed(figures.get(), &FileFigures::Changed);

        JournalReadCounter counter;
        const int added = Book("2024-03-01", bank, cash, 2.5);
        ASSERT_TRUE(WaitUntil([&] { return changed.count() > 0; }));
        // One more round of events, so that a surplus second announcement would arrive before the
        // count is compared with 1.
        QCoreApplication::processEvents();
        EXPECT_EQ(counter.Reads(), 0);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(page.GetSelectedTransactionId(), added);
        EXPECT_EQ(figures->Flows().NetOf(cash) - before, Money::FromCents(250));
        // Checked again after Flows() was asked, since figures computed only on demand could have
        // read the journal at that point.
        EXPECT_EQ(counter.Reads(), 0);

        // A change the figures did not see through a read (an event with no serial) still counts.
        MessageBus::Current().SendMessage(
            TableChangedEvent(Defs::TableTransactions, TableChangeType::Refreshed).From(_db.get()));
        // The page reads it on a worker, for both: the figures' refresh waits for that read.
        EXPECT_TRUE(page.IsReloading());
        // Created while the reload is still running, so its end cannot be missed. The figures'
        // count must reach 2 because the booking above was announced as the first change.
        QSignalSpy reloaded(&page, &TransactionPageViewModel::ReloadEnded);
        ASSERT_TRUE(WaitUntil([&] { return reloaded.count() == 1 && changed.count() == 2; }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(figures->IsStale());
        EXPECT_EQ(counter.Reads(), 1);
        // Asked after the counter has been checked, so that a read made by this very call cannot
        // count.
        EXPECT_EQ(page.Model()->rowCount(), _db->GetTransactionRows().RowCount());
        MessageBus::Current().SendMessage(DatabaseClosedEvent());
        QCoreApplication::processEvents();
    }
}

TEST_F(JournalTest, AJournalThatFailsToLoadShowsTheError)
{
    Book("2024-01-01", bank, food, 1);
    Watched<TransactionPageViewModel> page;
    Open();
    EXPECT_TRUE(page.LoadError().isEmpty());
    // With the table renamed, the next SELECT from Transactions fails inside SQLite. This sends no
    // change message, hence the explicit load below.
    _connector->ExecuteInTransaction(
        [](SQLiteConnection &c) { c.Execute(QStringLiteral("ALTER TABLE Transactions RENAME TO Gone")); });
    page.LoadTransactions();
    // Rows of the earlier load must go as well, so that an old journal is not shown beside the
    // error.
    EXPECT_EQ(page.Model()->rowCount(), 0);
    EXPECT_FALSE(page.LoadError().isEmpty());
}

// In SQL, an UPDATE that matches no row is not an error, so the missing booking has to be noticed
// separately and reported as an exception.
TEST_F(JournalTest, UpdatingAVanishedTransactionFailsWithoutAnEvent)
{
    const int gone = Book("2024-01-01", bank, food, 1);
    _db->DeleteTransaction(gone);
    int events = 0;
    QObject context;
    // Registered after the delete, whose own event would otherwise be counted. The context object
    // is declared after the counter and so is destroyed before it.
    MessageBus::Current().Listen<TableChangedEvent>(&context, [&events] { ++events; });
    EXPECT_THROW(_db->UpdateTransaction(gone, QStringLiteral("2024-01-02"), bank, food, QStringLiteral("x"),
                                        QString(), 2),
                 LocalizedException);
    EXPECT_EQ(events, 0);
}

TEST_F(JournalTest, TheTabReportsSelectionsOnceAndOpensADoubleClickedRow)
{
    const int first = Book("2024-01-01", bank, food, 1);
    const int second = Book("2024-01-02", bank, cash, 2);
    Watched<TransactionPageViewModel> page;
    TransactionTab tab;
    tab.SetDataContext(&page);
    Open();
    tab.resize(800, 300);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    QSignalSpy selected(&tab, &TransactionTab::SelectedTransactionChanged);
    QSignalSpy edit(&tab, &TransactionTab::EditTransactionRequested);
    // Reloads alone must not report a selection: the count is still expected to be exactly 1 after
    // the one RestoreSelection that follows.
    for (int i = 0; i < 3; ++i)
        page.LoadTransactions();
    page.RestoreSelection(first);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.last().at(0).toInt(), first);

    QTableView *grid = tab.Grid();
    // visualRect gives viewport coordinates, which is why the clicks go to the viewport and not to
    // the grid. The row is looked up by id, so the test does not rely on the sort order.
    const QRect rect = grid->visualRect(page.Model()->index(page.Model()->RowOfId(second), 2));
    // The plain click moves the selection away from the first booking, and the double click then
    // has to ask for the row under the mouse.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_TRUE(WaitUntil([&] { return edit.count() == 1; }));
    EXPECT_EQ(edit.last().at(0).toInt(), second);
}

// A sort by a column shows the top of the sorted list, whatever row is current: a user sorting
// "largest amount first" sees the largest amounts, not the place the current row moved to. Each
// column, first and reversed, by a click on its header.
TEST_F(JournalTest, ASortShowsTheTopOfTheList)
{
    // 37 shares no factor with 500, nor do 53 and 11 with 200, so amounts, texts and vouchers are
    // all distinct and out of booking order: i = 3 gives amount 112, "text 159" and "V33". Days
    // stop at 28 to be valid in every month. The byte arrays behind constData() live until Book
    // returns.
    for (int i = 0; i < 200; ++i)
        Book(QStringLiteral("2024-%1-%2")
                 .arg(1 + i % 12, 2, 10, QChar(u'0'))
                 .arg(1 + i % 28, 2, 10, QChar(u'0'))
                 .toLatin1()
                 .constData(),
             i % 2 ? bank : cash, i % 3 ? food : lunch, 1 + (i * 37) % 500,
             QStringLiteral("text %1").arg((i * 53) % 200).toLatin1().constData(),
             QStringLiteral("V%1").arg((i * 11) % 200));
    TransactionPageViewModel page;
    TransactionTab tab;
    tab.SetDataContext(&page);
    Open();
    tab.resize(800, 300);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    QTableView *grid = tab.Grid();
    QHeaderView *header = grid->horizontalHeader();
    for (int column = 0; column < JournalModel::ColumnCount; ++column) {
        // The first click sorts by the column and the second one reverses it.
        for (int click = 0; click < 2; ++click) {
            SCOPED_TRACE(testing::Message() << "column " << column << ", click " << click);
            // The current row is one in the middle, shown.
            const int middle = page.Model()->rowCount() / 2;
            page.RestoreSelection(page.Model()->IdAt(middle));
            // Moves the view away from the top first; without this the scroll position could be 0
            // before the click and the check below would prove nothing.
            grid->scrollTo(page.Model()->index(middle, 0), QAbstractItemView::PositionAtCenter);
            const int selected = *page.GetSelectedTransactionId();
            // The middle of the header section, well away from its edges, where a press would
            // start resizing the column.
            const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            EXPECT_EQ(page.Model()->SortColumn(), column);
            // Twice, so that work posted during the first round also gets its turn before the
            // position is read.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
            EXPECT_EQ(grid->rowAt(0), 0);
            // The sort moves the row but not the selection, which stays with the booking's id.
            EXPECT_EQ(page.GetSelectedTransactionId(), selected);
        }
    }
}

// The text column takes the room the other columns leave, never less than a column's default
// width. A relabel whose wider headers leave it less (a language switch in a narrow window) gives
// it the widths a start in that language gives, with the rows measured before the page is shown,
// and the grid scrolls, instead of squeezing the text to "…". With room enough it fills the grid.
TEST_F(JournalTest, TheTextColumnKeepsItsShareThroughARelabel)
{
    for (int i = 0; i < 20; ++i)
        Book("2024-01-01", bank, lunch, 950.5 + i, "Monthly rent", QStringLiteral("R-2024-%1").arg(i));
    const int text = static_cast<int>(JournalModel::Column::Text);
    const auto widths = [](const TransactionTab &tab) {
        QList<int> sizes;
        for (int column = 0; column < JournalModel::ColumnCount; ++column)
            sizes << tab.Grid()->horizontalHeader()->sectionSize(column);
        return sizes;
    };
    // The room taken by every column except the text column; the viewport width minus this sum is
    // what the text could have.
    const auto others = [&](const TransactionTab &tab) {
        int sum = 0;
        for (int column = 0; column < JournalModel::ColumnCount; ++column)
            if (column != text) sum += tab.Grid()->horizontalHeader()->sectionSize(column);
        return sum;
    };
    // Apply comes before the message, so listeners measure their headers in the new language. The
    // new culture stays in force afterwards, so each pass has to switch back to English itself.
    const auto relabel = [](const QLocale &culture) {
        ScopedCulture::Apply(culture);
        MessageBus::Current().SendMessage(CultureChangedEvent(culture));
    };
    // The tab's width for a grid of `width` pixels.
    const auto fit = [](TransactionTab &tab, int width) {
        // Everything around the viewport is assumed to keep its size, so the tab changes by the
        // same difference: a 1600 pixel tab with a 1560 pixel viewport becomes 640 wide for a 600
        // pixel one. The wait covers a layout that follows later.
        tab.resize(tab.width() + width - tab.Grid()->viewport()->width(), 400);
        return WaitUntil([&] { return tab.Grid()->viewport()->width() == width; });
    };

    TransactionPageViewModel page;
    TransactionTab tab;
    tab.SetDataContext(&page);
    tab.resize(1600, 400);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    Open();
    ASSERT_EQ(page.Model()->rowCount(), 20);
    // The default section width is the least the text column may shrink to.
    const int share = tab.Grid()->horizontalHeader()->defaultSectionSize();
    for (const QLocale &culture : {kGerman, QLocale(QLocale::French, QLocale::France)}) {
        SCOPED_TRACE(culture.name().toStdString());
        // Measured in that language: the width that leaves the text half its share.
        relabel(culture);
        // If the others need 500 pixels and the share is 100, the grid becomes 550 wide. The text
        // would be left with 50 but must keep 100, so the columns overflow and the grid scrolls.
        const int narrow = others(tab) + share / 2;
        // Back to English before the resize, so that the relabel at the narrow width, and not the
        // resize, is what takes the room away.
        relabel(kEnglish);
        ASSERT_TRUE(fit(tab, narrow));
        relabel(culture);
        ASSERT_TRUE(WaitUntil([&] { return tab.Grid()->horizontalHeader()->sectionSize(text) == share; }))
            << tab.Grid()->horizontalHeader()->sectionSize(text);

        // A start in that language at the same width: its rows come while the page is hidden.
        TransactionPageViewModel started;
        TransactionTab startedTab;
        startedTab.SetDataContext(&started);
        // Announces the open file again, this time with the second page listening, so its rows
        // arrive before its tab is first shown.
        Open();
        startedTab.resize(tab.size());
        startedTab.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&startedTab));
        EXPECT_TRUE(WaitUntil([&] { return widths(startedTab) == widths(tab); }))
            << "started " << ::testing::PrintToString(widths(startedTab)) << ", relabelled "
            << ::testing::PrintToString(widths(tab));

        // Room enough: the text fills the grid.
        ASSERT_TRUE(fit(tab, others(tab) + 3 * share));
        // The viewport was made three shares wider than the other columns, so the text must take
        // exactly those three shares.
        EXPECT_TRUE(
            WaitUntil([&] { return tab.Grid()->horizontalHeader()->sectionSize(text) == 3 * share; }));
        relabel(kEnglish);
    }
}

// The row header of a large open is made ahead, in slices while the file is read: the rows take
// it, it ends with exactly their count whether the count told ahead was low or a little high, and
// the grid moves through all rows with it. One told far too high, or an open that brings no rows,
// leaves no header behind. Whatever header the grid has, it follows a reset before the columns
// are measured.
TEST(JournalRowHeaderTest, AHeaderMadeAheadServesTheRowsOfTheOpen)
{
    constexpr int rows = 200'000;
    TransactionTable table;
    // Each text is followed by its length, such as 10 for the date and 19 for the date with time;
    // absent texts are a null pointer with length 0.
    for (int i = 0; i < rows; ++i)
        table.Append(i + 1, "2024-01-01", 10, 1, 2, "T", 1, 1.0, "2024-01-01 10:00:00", 19, nullptr, 0,
                     nullptr, 0);
    table.SortForJournal();
    TransactionTable few;
    for (int i = 0; i < 12; ++i)
        few.Append(i + 1, "2024-01-01", 10, 1, 2, "T", 1, 1.0, "2024-01-01 10:00:00", 19, nullptr, 0, nullptr,
                   0);
    // Finds vertical headers that are direct children of the grid but not the one in use, which is
    // where a header made ahead waits.
    const auto spareHeaders = [](QTableView *grid) {
        QList<QHeaderView *> spare;
        for (QHeaderView *header : grid->findChildren<QHeaderView *>(Qt::FindDirectChildrenOnly))
            if (header->orientation() == Qt::Vertical && header != grid->verticalHeader()) spare << header;
        return spare;
    };

    struct Case
    {
        qint64 Told;
        bool Taken;
    };
    // 170,000 is too low and the header must grow, 210,000 is a little high and it must be
    // trimmed, and 400,000 is twice the real count, so the header is thrown away.
    for (const Case c : {Case{rows - 30'000, true}, Case{rows + 10'000, true}, Case{2 * rows, false}}) {
        SCOPED_TRACE(c.Told);
        TransactionPageViewModel page;
        TransactionTab tab;
        tab.SetDataContext(&page);
        QTableView *grid = tab.Grid();
        page.ExpectRows(c.Told);
        // The header grows in slices as events are processed, so the test waits until it has
        // reached the announced count.
        ASSERT_TRUE(WaitUntil([&] {
            const QList<QHeaderView *> spare = spareHeaders(grid);
            return spare.size() == 1 && spare.first()->count() == c.Told;
        }));
        // A QPointer becomes null when its header is deleted, so a discarded one cannot be
        // mistaken for the current header, even if a new object gets the same address.
        const QPointer<QHeaderView> made = spareHeaders(grid).first();
        page.ShowRowsAhead(TransactionTable(table), {});
        EXPECT_TRUE(spareHeaders(grid).isEmpty());
        EXPECT_EQ(grid->verticalHeader() == made.data(), c.Taken);
        QHeaderView *header = grid->verticalHeader();
        EXPECT_EQ(header->count(), rows);
        // A header put in from outside must share the grid's model and selection model, or it
        // would not follow its resets and selected rows.
        EXPECT_EQ(header->model(), page.Model());
        EXPECT_EQ(header->selectionModel(), grid->selectionModel());
        // Total length is the row count times the default height, which shows that added or
        // trimmed sections left no gap or hidden row.
        EXPECT_EQ(header->length(), rows * header->defaultSectionSize());

        tab.resize(800, 300);
        tab.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(grid->currentIndex().row(), rows - 1);
        // Goes from row to pixel and back through the header, so wrong section positions at the
        // far end would give another row.
        EXPECT_EQ(grid->rowAt(grid->visualRect(grid->currentIndex()).center().y()), rows - 1);
        EXPECT_EQ(page.GetSelectedTransactionId(), page.Model()->IdAt(rows - 1));
        // Scrolled down, a few rows in place of many: the header follows before the columns are
        // measured over it.
        page.ShowRowsAhead(TransactionTable(few), {});
        EXPECT_EQ(grid->verticalHeader()->count(), few.RowCount());
        // An emptied grid takes a fresh header, which follows the rows as well.
        page.ShowRowsAhead(TransactionTable(), {});
        page.ShowRowsAhead(TransactionTable(table), {});
        // Scrolled to the end once more, so that the shrink from 200,000 rows to 12 is also tried
        // on the fresh header.
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        page.ShowRowsAhead(TransactionTable(few), {});
        EXPECT_EQ(grid->verticalHeader()->count(), few.RowCount());
    }

    TransactionPageViewModel page;
    TransactionTab tab;
    tab.SetDataContext(&page);
    page.ExpectRows(rows);
    // An open that brings no rows cancels the header announced just before, and the check follows
    // without any wait.
    page.ExpectRows(0);
    EXPECT_TRUE(spareHeaders(tab.Grid()).isEmpty());
}
