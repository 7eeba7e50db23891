/*
 * Books transactions into a temporary account file, opens it with an evaluation page attached and
 * reads the resulting tree back as strings. The page is created before Open so that it is there
 * when the file is announced, and its model then holds the three type roots with ids 1, 2 and 3
 * and the accounts below them. Mode and delta switches decide the columns, sorting and collapsing
 * change only how the tree is shown, and bus events trigger reloads. Stored page state passes
 * through FileSettings, which the tests save and clear to prove that it comes from disk.
 */
#include <QSignalSpy>

#include "accounts/AccountsTestSupport.h"
#include "core/IErrorDisplay.h"
#include "core/LocalizedException.h"
#include "evaluation/EvaluationPageViewModel.h"
#include "support/ModelContract.h"
#include "support/TestEnvironment.h"

namespace {

// Builds the header texts from the model's current column count, so a missing or surplus column
// shows up in the comparison.
QStringList Headers(const EvaluationTreeModel &model)
{
    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column)
        headers << model.headerData(column, Qt::Horizontal).toString();
    return headers;
}

// Finds the row by id and not by position, so the expectations hold in whatever order the rows are
// shown.
QString Cell(const EvaluationTreeModel &model, int id, int column)
{
    return model.data(model.IndexOfId(id).siblingAtColumn(column)).toString();
}

// Ids of each level in shown order.
QString Shown(const EvaluationTreeModel &model, const QModelIndex &parent = QModelIndex())
{
    // Descends depth first and puts children in brackets: a root 1 with the leaves 4 and 5,
    // followed by a root 2 without children, gives "1(4 5) 2".
    QStringList parts;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        QString part = QString::number(model.NodeAt(index)->Id());
        if (model.rowCount(index) > 0)
            part += QStringLiteral("(") + Shown(model, index) + QStringLiteral(")");
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

class EvaluationPageTest : public AccountsFileTest
{
protected:
    // The amount flows from source to target, so income is booked with the income account as
    // source and an expense with the expense account as target.
    void BookOn(const char *date, int source, int target, double amount)
    {
        _db->CreateTransaction(QString::fromLatin1(date), source, target, QStringLiteral("x"), {}, amount);
    }
};

} // namespace

TEST_F(EvaluationPageTest, ColumnsFollowTheModeAndTheDeltaSwitches)
{
    // The two dates differ in year, quarter and month, so each of the modes 1 to 3 yields exactly
    // two periods.
    BookOn("2024-03-05", salary, bank, 1000);
    BookOn("2023-11-02", bank, food, 20);
    Watched<EvaluationPageViewModel> page;
    Open();
    const QStringList base{QStringLiteral("Name"), QStringLiteral("Balance"), QStringLiteral("Own Balance"),
                           QStringLiteral("Opening Balance"), QStringLiteral("Own Opening Balance")};
    struct Case
    {
        // Mode 0 is the whole journal, 1 yearly, 2 quarterly and 3 monthly. Periods run from
        // newest to oldest, and within a period the total column precedes the own column. With
        // both switches off only the five base columns remain.
        int mode;
        bool total, own;
        QStringList extra;
    };
    const QString dt = QStringLiteral("Δ Total"), dow = QStringLiteral("Δ Own");
    for (const Case &c :
         {Case{1,
               true,
               true,
               {dt + QStringLiteral(" 2024"), dow + QStringLiteral(" 2024"), dt + QStringLiteral(" 2023"),
                dow + QStringLiteral(" 2023")}},
          Case{2, true, false, {dt + QStringLiteral(" Q1 2024"), dt + QStringLiteral(" Q4 2023")}},
          Case{3, false, true, {dow + QStringLiteral(" Mar 2024"), dow + QStringLiteral(" Nov 2023")}},
          Case{0, true, true, {dt, dow}}, Case{3, false, false, {}}}) {
        SCOPED_TRACE(c.mode);
        page.SetShowDeltaTotal(c.total);
        page.SetShowDeltaOwn(c.own);
        page.SetPeriodMode(c.mode);
        EXPECT_EQ(Headers(*page.Model()), base + c.extra);
    }
    // The last case left both switches off. With only the total switch on, column 5 is 2024 and
    // column 6 is 2023.
    page.SetShowDeltaTotal(true);
    page.SetPeriodMode(1);
    const EvaluationTreeModel &model = *page.Model();
    // Income counts as positive although the money leaves the salary account.
    EXPECT_EQ(Cell(model, 2, 5), QStringLiteral("1,000.00"));  // income root, 2024
    EXPECT_EQ(Cell(model, bank, 6), QStringLiteral("-20.00")); // Δ Total 2023
    EXPECT_EQ(Cell(model, bank, 3), QStringLiteral("100.00"));
    // A zero amount is shown as a dash, here the opening balance salary does not have.
    EXPECT_EQ(Cell(model, salary, 3), QStringLiteral("-"));
    // The style follows the sign of the change: the bank's -20.00 is styled as an expense and its
    // +1,000.00 as an asset.
    EXPECT_EQ(
        model.data(model.IndexOfId(bank).siblingAtColumn(6), EvaluationTreeModel::StyleClassRole).toString(),
        QStringLiteral("expense"));
    EXPECT_EQ(
        model.data(model.IndexOfId(bank).siblingAtColumn(5), EvaluationTreeModel::StyleClassRole).toString(),
        QStringLiteral("asset"));
}

TEST_F(EvaluationPageTest, MonthlyWithoutTransactionsFallsBackToWholeJournalDashes)
{
    Watched<EvaluationPageViewModel> page;
    // The mode is set before the file opens. Without transactions there are no months to build
    // columns from, so one total column for the whole journal takes their place.
    page.SetPeriodMode(3);
    Open();
    const EvaluationTreeModel &model = *page.Model();
    EXPECT_EQ(Headers(model).last(), QStringLiteral("Δ Total"));
    EXPECT_EQ(Cell(model, bank, 5), QStringLiteral("-"));
}

TEST_F(EvaluationPageTest, SortingKeepsTheTypeRootsAndResetRestoresTheOrder)
{
    const int big = Account(QStringLiteral("big"), AccountTyp::Asset, 1);
    BookOn("2024-03-05", salary, big, 5000);
    BookOn("2024-03-05", bank, food, 30);
    Watched<EvaluationPageViewModel> page;
    Open();
    EvaluationTreeModel &model = *page.Model();
    const QString initial = Shown(model);
    model.sort(1, Qt::DescendingOrder);
    EXPECT_FALSE(page.IsInDefaultSortOrder());
    // Column 1 is the balance. The new account holds 5,000.00 and the bank 70.00, so descending
    // order puts the new account first below root 1.
    EXPECT_EQ(Shown(model).left(2 + QString::number(big).size()),
              QStringLiteral("1(") + QString::number(big));
    EXPECT_TRUE(Shown(model).contains(QStringLiteral(") 2(")));
    model.sort(1, Qt::AscendingOrder);
    // Ascending by balance would put the expense root with its 30.00 first, yet the roots keep
    // their places and only their children are sorted.
    EXPECT_EQ(model.NodeAt(model.index(0, 0))->Id(), 1);
    page.ResetSortCommand()->Execute();
    EXPECT_TRUE(page.IsInDefaultSortOrder());
    EXPECT_EQ(Shown(model), initial);
}

TEST_F(EvaluationPageTest, CollapseStateIsSavedAndRestoredWithTheFile)
{
    {
        Watched<EvaluationPageViewModel> page;
        Open(true);
        EvaluationTreeModel &model = *page.Model();
        model.NodeAt(model.IndexOfId(1))->SetIsExpanded(false);
        model.NodeAt(model.IndexOfId(bank))->SetIsExpanded(false);
        // The page first hands its state to FileSettings, and Save then writes it to disk. Clear
        // empties the copy in memory afterwards, so the second page can only get the state from
        // the file.
        page.SaveExpansionStateToFileSettings();
        FileSettings::Save();
        MessageBus::Current().SendMessage(DatabaseClosedEvent());
        FileSettings::Clear();
    }
    Watched<EvaluationPageViewModel> page;
    Open(true);
    EvaluationTreeModel &model = *page.Model();
    EXPECT_FALSE(model.NodeAt(model.IndexOfId(1))->IsExpanded());
    EXPECT_FALSE(model.NodeAt(model.IndexOfId(bank))->IsExpanded());
    EXPECT_TRUE(model.NodeAt(model.IndexOfId(3))->IsExpanded());
    // A data change keeps it.
    BookOn("2024-03-05", bank, food, 30);
    // The reload after a booking comes later. The balance of food turning non-zero proves that it
    // has happened, and only then does the check for the collapsed bank mean anything.
    ASSERT_TRUE(WaitUntil([&] { return model.NodeAt(model.IndexOfId(food))->Balance() != Money(); }));
    EXPECT_FALSE(model.NodeAt(model.IndexOfId(bank))->IsExpanded());
}

TEST_F(EvaluationPageTest, StoredModeOutsideTheRangeOpensAsAll)
{
    // Save takes no path, so Load has to name the file first. Clear then forces the opening page
    // to read the stored 7, which lies outside the modes 0 to 3.
    FileSettings::Load(_path);
    FileSettings::SetEvaluationPeriodModeIndex(7);
    FileSettings::Save();
    FileSettings::Clear();
    BookOn("2024-03-05", salary, bank, 1000);
    Watched<EvaluationPageViewModel> page;
    Open(true);
    EXPECT_EQ(page.PeriodMode(), 0);
    EXPECT_EQ(Headers(*page.Model()).last(), QStringLiteral("Δ Total"));
}

TEST_F(EvaluationPageTest, ALoadFailureGoesToTheErrorDisplay)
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
    // The display is a local object, so it is unregistered again before the test returns.
    LocalizedException::SetErrorDisplay(&display);
    Watched<EvaluationPageViewModel> page;
    Open();
    // Dropping the table makes the next load fail. The SQL goes past the database interface, so
    // the change event is sent by hand, with this file's database as its sender.
    ASSERT_TRUE(_connector->ExecuteSQLStatements(QStringList{QStringLiteral("DROP TABLE Transactions")}));
    MessageBus::Current().SendMessage(
        TableChangedEvent(QStringLiteral("Transactions"), TableChangeType::Updated).From(_db.get()));
    EXPECT_TRUE(WaitUntil([&] { return display.shown >= 1; }));
    LocalizedException::SetErrorDisplay(nullptr);
}

TEST_F(EvaluationPageTest, AnotherFilesNewAccountLeavesThePageAlone)
{
    Watched<EvaluationPageViewModel> page;
    Open();
    // The selection is on cash and not on the bank, so a page that wrongly followed the event
    // would visibly move it.
    page.RowSelection()->setCurrentIndex(page.Model()->IndexOfId(cash),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QSignalSpy resets(page.Model(), &QAbstractItemModel::modelReset);
    QSignalSpy scroll(&page, &EvaluationPageViewModel::ScrollSelectionIntoViewRequested);
    // The account created in the other file gets the same id as the bank here. An id alone
    // therefore cannot tell the files apart.
    EXPECT_EQ(AnotherFileCreatesAnAccount(), bank);
    // Runs what is already queued, so that a delayed reset would be counted too.
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(scroll.count(), 0);
    const EvaluationViewModel *selected = page.Model()->NodeAt(page.RowSelection()->currentIndex());
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->Id(), cash);
}
