#include <QSignalSpy>

#include <optional>
#include <random>
#include <vector>

#include "accounts/AccountsTestSupport.h"
#include "core/General.h"
#include "services/FileFigures.h"
#include "support/ModelContract.h"
#include "support/ScopedCulture.h"
#include "support/TestEnvironment.h"
#include "transactions/JournalModel.h"
#include "transactions/JournalReadCounter.h"
#include "transactions/TransactionPageViewModel.h"

namespace {

// Every cell and id of two models, row by row.
void ExpectSameRows(const JournalModel &actual, const JournalModel &expected)
{
    ASSERT_EQ(actual.rowCount(), expected.rowCount());
    for (int row = 0; row < expected.rowCount(); ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        ASSERT_EQ(actual.IdAt(row), expected.IdAt(row));
        for (int column = 0; column < JournalModel::ColumnCount; ++column)
            EXPECT_EQ(actual.data(actual.index(row, column)), expected.data(expected.index(row, column)))
                << "column " << column;
    }
}

struct Case
{
    const char *name;
    int sortColumn; // -1: the journal's own order
    Qt::SortOrder order;
    std::optional<TransactionFilterCriteria> filter;
};

TransactionFilterCriteria TextFilter(const char *text)
{
    TransactionFilterCriteria criteria;
    criteria.Text = QString::fromLatin1(text);
    return criteria;
}

TransactionFilterCriteria AmountFilter(double minimum)
{
    TransactionFilterCriteria criteria;
    criteria.AmountMin = minimum;
    return criteria;
}

using JournalInPlaceTest = AccountsFileTest;

} // namespace

// Random inserts, edits and deletes reach the shown journal in place (no reset, no read of the
// whole journal): after each one the rows equal a fresh load with the same sort and filter.
TEST_F(JournalInPlaceTest, ShownRowsFollowRandomWritesAsAFreshLoadWould)
{
    using Column = JournalModel::Column;
    const Case cases[] = {
        {"journal order", -1, Qt::AscendingOrder, std::nullopt},
        {"by amount, descending", static_cast<int>(Column::Amount), Qt::DescendingOrder, std::nullopt},
        {"by text", static_cast<int>(Column::Text), Qt::AscendingOrder, std::nullopt},
        {"by voucher, descending", static_cast<int>(Column::VoucherID), Qt::DescendingOrder, std::nullopt},
        {"by target account", static_cast<int>(Column::TargetAccount), Qt::AscendingOrder, std::nullopt},
        {"by date, filtered by text", static_cast<int>(Column::Date), Qt::AscendingOrder,
         TextFilter("apple")},
        {"journal order, filtered by amount", -1, Qt::AscendingOrder, AmountFilter(100)},
    };
    const int accounts[] = {bank, savings, cash, salary, food, lunch};
    const char *const texts[] = {"apple", "Apple", "bread", "Zebra", "\u00e4pfel", "apple pie"};
    const QString vouchers[] = {QString(), QStringLiteral("A1"), QStringLiteral("b2"), QStringLiteral("a1")};
    std::vector<int> ids;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(static_cast<unsigned>(ids.size()) + 11u);
        const auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
        Watched<TransactionPageViewModel> page;
        Open();
        if (c.filter) page.ApplyFilter(c.filter);
        if (c.sortColumn >= 0) page.Model()->sort(c.sortColumn, c.order);
        QSignalSpy resets(page.Model(), &QAbstractItemModel::modelReset);
        for (int operation = 0; operation < 80; ++operation) {
            const QString date = QStringLiteral("2024-0%1-0%2").arg(1 + pick(3)).arg(1 + pick(3));
            const int source = accounts[pick(6)];
            int target = source;
            while (target == source)
                target = accounts[pick(6)];
            const QString text = QString::fromUtf8(texts[pick(6)]);
            const QString voucher = vouchers[pick(4)];
            const double amount = (1 + pick(30000)) / 100.0;
            const int kind = ids.empty() ? 0 : pick(10);
            std::optional<int> expectSelected;
            if (kind < 4) {
                ids.push_back(_db->CreateTransaction(date, source, target, text, voucher, amount));
                expectSelected = ids.back();
            } else if (kind < 8) {
                const int id = ids[static_cast<std::size_t>(pick(static_cast<int>(ids.size())))];
                // Half of the edits keep the date: the row then keeps its place in the journal.
                const QString kept = kind < 6 ? date : _db->GetTransactionRow(id).DateText(0);
                _db->UpdateTransaction(id, kept, source, target, text, voucher, amount);
                expectSelected = id;
            } else {
                const auto at = ids.begin() + pick(static_cast<int>(ids.size()));
                _db->DeleteTransaction(*at);
                ids.erase(at);
            }
            SCOPED_TRACE(testing::Message() << "operation " << operation);
            Watched<JournalModel> fresh;
            TransactionTable table = _db->GetTransactionRows();
            if (c.filter) table.ApplyFilter(*c.filter);
            fresh.SetTable(std::move(table));
            if (c.sortColumn >= 0) fresh.sort(c.sortColumn, c.order);
            ExpectSameRows(*page.Model(), fresh);
            // Sorted again, with the ranks kept through the writes.
            if (c.sortColumn >= 0) {
                page.Model()->sort(c.sortColumn, c.order);
                ExpectSameRows(*page.Model(), fresh);
            }
            if (expectSelected && page.Model()->RowOfId(*expectSelected) >= 0) {
                EXPECT_EQ(page.GetSelectedTransactionId(), expectSelected);
            }
            if (HasFatalFailure()) return;
        }
        EXPECT_EQ(resets.count(), 0);
        MessageBus::Current().SendMessage(DatabaseClosedEvent());
    }
}

// A change that does not say what changed has the journal read again.
TEST_F(JournalInPlaceTest, AChangeWithoutDetailReloadsTheJournal)
{
    _db->CreateTransaction(QStringLiteral("2024-01-01"), bank, food, QStringLiteral("x"), {}, 1);
    Watched<TransactionPageViewModel> page;
    Open();
    QSignalSpy resets(page.Model(), &QAbstractItemModel::modelReset);
    _connector->Connection().Execute(
        QStringLiteral("INSERT INTO Transactions (Date, SourceAccountID, TargetAccountID, Text, Amount, "
                       "CreationDate) VALUES ('2024-02-01', ?, ?, 'y', 2, '2024-02-01 10:00:00')"),
        {bank, cash});
    _db->NotifyTransactionChanged(TableChangeType::Refreshed);
    // The reload runs on a worker; it resets the model (first emptied, then filled).
    EXPECT_TRUE(page.IsReloading());
    ASSERT_TRUE(WaitUntil([&] { return !page.IsReloading(); }));
    const qsizetype afterReload = resets.count();
    EXPECT_GE(afterReload, 1);
    EXPECT_EQ(page.Model()->rowCount(), 2);

    // The next detailed change follows on from the reload.
    _db->CreateTransaction(QStringLiteral("2024-03-01"), bank, food, QStringLiteral("z"), {}, 3);
    EXPECT_EQ(resets.count(), afterReload);
    EXPECT_EQ(page.Model()->rowCount(), 3);
}

// Single rows written while the journal is read again (edits, a delete, an insert) join the read's
// rows when it ends: no second read, the rows and the figures as a fresh load and scan give them,
// and the inserted row selected.
TEST_F(JournalInPlaceTest, WritesDuringAReloadJoinItsRowsWithoutReadingAgain)
{
    const int edited =
        _db->CreateTransaction(QStringLiteral("2024-01-01"), bank, food, QStringLiteral("x"), {}, 1);
    const int gone =
        _db->CreateTransaction(QStringLiteral("2024-01-02"), salary, bank, QStringLiteral("y"), {}, 5);
    const int kept =
        _db->CreateTransaction(QStringLiteral("2024-01-03"), bank, cash, QStringLiteral("z"), {}, 2);
    FileFigures figures(_db.get());
    Watched<TransactionPageViewModel> page;
    Open();
    QCoreApplication::processEvents();
    JournalReadCounter reads;
    _db->NotifyTransactionChanged(TableChangeType::Refreshed);
    ASSERT_TRUE(page.IsReloading());
    // The reload's end reaches the page through the event loop: every write below comes before it.
    _db->UpdateTransaction(edited, QStringLiteral("2024-02-01"), bank, lunch, QStringLiteral("edited"), {},
                           7);
    _db->UpdateTransaction(edited, QStringLiteral("2024-02-02"), cash, lunch, QStringLiteral("again"), {}, 8);
    _db->DeleteTransaction(gone);
    _db->UpdateTransaction(kept, QStringLiteral("2024-01-03"), bank, cash, QStringLiteral("text only"), {},
                           2);
    // The row the last write names is selected, as without the reload.
    const int added =
        _db->CreateTransaction(QStringLiteral("2024-01-15"), salary, cash, QStringLiteral("new"), {}, 3);
    ASSERT_TRUE(WaitUntil([&] { return !page.IsReloading() && !figures.IsStale(); }));
    QCoreApplication::processEvents();

    EXPECT_EQ(reads.Reads(), 1) << "one read of the journal: no new start, no scan of the figures";
    JournalModel fresh;
    fresh.SetTable(_db->GetTransactionRows());
    ExpectSameRows(*page.Model(), fresh);
    EXPECT_EQ(page.GetSelectedTransactionId(), added);
    const JournalFigures scanned = JournalFigures::Scan(*_db);
    for (const int account : {bank, cash, food, lunch, salary})
        EXPECT_EQ(figures.Flows().NetOf(account), scanned.Flows().NetOf(account)) << account;
}

// A change of the accounts (rename, move, a new account) and a language switch reach the loaded
// rows without reading the journal again: the rows then equal a fresh load with the same filter
// and sort, and the selection stays.
TEST_F(JournalInPlaceTest, AccountChangesAndALanguageSwitchReadNoJournal)
{
    using Column = JournalModel::Column;
    const Case cases[] = {
        {"journal order", -1, Qt::AscendingOrder, std::nullopt},
        {"by source account", static_cast<int>(Column::SourceAccount), Qt::AscendingOrder, std::nullopt},
        {"by target account, descending", static_cast<int>(Column::TargetAccount), Qt::DescendingOrder,
         std::nullopt},
        {"filtered by amount", -1, Qt::AscendingOrder, AmountFilter(2)},
    };
    const int pay =
        _db->CreateTransaction(QStringLiteral("2024-01-01"), salary, bank, QStringLiteral("pay"), {}, 3);
    _db->CreateTransaction(QStringLiteral("2024-01-02"), bank, lunch, QStringLiteral("soup"), {}, 1);
    _db->CreateTransaction(QStringLiteral("2024-01-03"), cash, food, QStringLiteral("bread"), {}, 2);
    _db->CreateTransaction(QStringLiteral("2024-01-04"), savings, cash, QStringLiteral("move"), {}, 4);
    FileFigures figures(_db.get());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedCulture english(QLocale(QLocale::English, QLocale::UnitedStates));
        TransactionPageViewModel page;
        Open();
        if (c.filter) page.ApplyFilter(c.filter);
        if (c.sortColumn >= 0) page.Model()->sort(c.sortColumn, c.order);
        page.RestoreSelection(pay);
        const auto expectAsAFreshLoad = [&](const char *step) {
            SCOPED_TRACE(step);
            JournalModel fresh;
            TransactionTable table = _db->GetTransactionRows();
            if (c.filter) table.ApplyFilter(*c.filter);
            fresh.SetTable(std::move(table));
            if (c.sortColumn >= 0) fresh.sort(c.sortColumn, c.order);
            ExpectSameRows(*page.Model(), fresh);
            EXPECT_EQ(page.GetSelectedTransactionId(), pay);
        };
        JournalReadCounter reads;
        _db->UpdateAccount(cash, QStringLiteral("Wallet %1").arg(c.name), QString(), AccountTyp::Asset, 1,
                           true, 0);
        expectAsAFreshLoad("renamed");
        _db->UpdateAccount(lunch, QStringLiteral("Lunch"), QString(), AccountTyp::Expense, 3, true, 0);
        expectAsAFreshLoad("moved");
        Account(QStringLiteral("New %1").arg(c.name), AccountTyp::Expense, 3);
        expectAsAFreshLoad("added");
        // A language switch returns to the journal's order, as a fresh load shows it.
        ScopedCulture german(QLocale(QLocale::German, QLocale::Germany));
        MessageBus::Current().SendMessage(CultureChangedEvent(QLocale()));
        EXPECT_EQ(page.Model()->SortColumn(), -1);
        EXPECT_EQ(page.Model()->headerData(static_cast<int>(Column::Amount), Qt::Horizontal).toString(),
                  General::GetResource(QStringLiteral("Amount")));
        JournalModel fresh;
        TransactionTable table = _db->GetTransactionRows();
        if (c.filter) table.ApplyFilter(*c.filter);
        fresh.SetTable(std::move(table));
        ExpectSameRows(*page.Model(), fresh);
        EXPECT_EQ(page.GetSelectedTransactionId(), pay);
        // The four fresh loads above read it; the page did not.
        EXPECT_EQ(reads.Reads(), 4);
        MessageBus::Current().SendMessage(DatabaseClosedEvent());
    }
}
