// Every sortable grid of the main window keeps its selection on the same row (the same
// transaction, account, template or month) when the user sorts it by a header click.
#include <QAbstractItemView>
#include <QDate>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ShellFixture.h"
#include "accounts/AccountTab.h"
#include "accounts/AccountTreeModel.h"
#include "evaluation/EvaluationTab.h"
#include "evaluation/InOutEvalPageViewModel.h"
#include "evaluation/InOutEvalTab.h"
#include "shell/MainWindow.h"
#include "support/FastKdf.h"
#include "support/ModelContract.h"
#include "templates/TemplateListModel.h"
#include "templates/TemplateTab.h"
#include "transactions/JournalModel.h"
#include "transactions/TransactionTab.h"

namespace {

class SortSelectionTest : public ::testing::Test, public ShellTestBase
{
protected:
    // With accepted terms no terms panel comes up in front of the grids that the test clicks.
    void SetUp() override { UserSettings::SetDisclaimerAcceptedVersion(1); }

    // Finds the row whose cell in `column` shows `text`, at any depth.
    static QModelIndex Find(const QAbstractItemModel *model, int column, const QString &text,
                            const QModelIndex &parent = QModelIndex())
    {
        // Goes depth first: a row is compared, then its children are searched, then the next row.
        // Children belong to column 0 by Qt convention, so the search goes down from there even if
        // the text is looked for in another column. Food is found this way below a parent whose
        // own text does not match.
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex cell = model->index(row, column, parent);
            if (cell.data().toString() == text) return cell;
            const QModelIndex below = Find(model, column, text, model->index(row, 0, parent));
            if (below.isValid()) return below;
        }
        return {};
    }
    // The text in `column` of the one selected row, else "".
    static QString Selected(QAbstractItemView *view, int column)
    {
        // Counts just the rows that are selected across all their columns. No row or several rows
        // give an empty text, which cannot equal the name a case expects.
        const QModelIndexList rows = view->selectionModel()->selectedRows(column);
        return rows.size() == 1 ? rows.first().data().toString() : QString();
    }
    static void ClickHeader(QHeaderView *header, int section)
    {
        // Aims at the middle of the section, since a press near its edge could start a resize
        // instead of a sort. A section at 200 with a width of 100 is clicked at 250.
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        // A section scrolled out of view would be clicked outside the viewport and sort nothing,
        // so that is reported here.
        ASSERT_GE(x, 0);
        ASSERT_LT(x, header->viewport()->width());
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
};

} // namespace

TEST_F(SortSelectionTest, AHeaderClickKeepsTheSelectedRowInEveryGrid)
{
    // The file is built here instead of by MakeDataFile, because accounts, bookings and templates
    // have to be in it before the window opens it.
    const QString path = HomePath(QStringLiteral("Sorting.quorvell"));
    std::shared_ptr<SQLiteDatabaseConnector> connector = SQLiteDatabaseCreator().CreateDB(path, QString());
    {
        SQLiteDatabaseInterface db(connector);
        const int bank = db.CreateAccount(QStringLiteral("Bank"), {}, AccountTyp::Asset, 1, true, 100);
        const int salary = db.CreateAccount(QStringLiteral("Salary"), {}, AccountTyp::Income, 2, true, 0);
        const int food = db.CreateAccount(QStringLiteral("Food"), {}, AccountTyp::Expense, 3, true, 0);
        const int rent = db.CreateAccount(QStringLiteral("Rent"), {}, AccountTyp::Expense, 3, true, 0);
        const QString year = QString::number(QDate::currentDate().year());
        // Puts the current year in front of the day: in 2030, "-01-02" becomes "2030-01-02". The
        // label of the February row below uses the current year as well.
        const auto book = [&](const char *day, int source, int target, const char *text, double amount) {
            db.CreateTransaction(year + QString::fromLatin1(day), source, target, QString::fromLatin1(text),
                                 {}, amount);
        };
        // The amounts give each sort something to move. Bread has the smallest amount, 50. Food
        // adds up to 50 + 300 = 350 against 700 for Rent. Income is 2000 in January, nothing in
        // February and 100 in March.
        book("-01-02", salary, bank, "Pay January", 2000);
        book("-01-05", bank, food, "Bread", 50);
        book("-02-01", bank, rent, "Rent February", 700);
        book("-03-04", bank, food, "Party", 300);
        book("-03-31", salary, bank, "Bonus", 100);
        // Alpha comes first in ascending order and last in descending order, so sorting by name
        // moves it by two rows.
        for (const char *name : {"Alpha", "Beta", "Gamma"})
            db.CreateTemplate(QString::fromLatin1(name), bank, food, QString::fromLatin1(name), 1, false);
    }
    // The block above has ended the database interface, and the file is closed before the window
    // opens it by its path.
    connector->Close();
    auto window = std::make_unique<MainWindow>();
    MainWindowViewModel *vm = window->DataContext();
    WatchModelContracts(vm);
    // Wide enough for the headers to be clicked, as ClickHeader requires the middle of the section
    // to lie inside the viewport.
    window->resize(1600, 900);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    ASSERT_TRUE(vm->IsFileOpen());

    // Has to equal the text in the Month column: the short month name of the default locale, a
    // space and the year, such as "Feb 2030" in English.
    const QString february = QLocale().monthName(2, QLocale::ShortFormat) + QLatin1Char(' ') +
                             QString::number(QDate::currentDate().year());
    // Describes one grid for the shared loop below. Row is the text that identifies the row in the
    // Identity column, so the row can be recognised wherever a sort puts it.
    struct Case
    {
        const char *Name;
        QWidget *Page;
        QAbstractItemView *View;
        QHeaderView *Header;
        int Identity; // the column that names the row
        QString Row;
        int SortColumn;
    };
    QTreeView *accounts = window->AccountPage->Accounts();
    QTreeView *templates = window->TemplatePage->Templates();
    QTreeView *evaluation = window->EvaluationPage->Grid();
    QTableView *overview = window->InOutEvalPage->Grid();
    QTableView *journal = window->TransactionPage->Grid();
    // Asked from the model, because the position of a column is the model's own matter.
    const int balance = vm->AccountViewModel()->Model()->ColumnOf(AccountTreeModel::Column::Balance);
    const Case cases[] = {
        {"journal", window->TransactionPage, journal, journal->horizontalHeader(),
         static_cast<int>(JournalModel::Column::Text), QStringLiteral("Bread"),
         static_cast<int>(JournalModel::Column::Amount)},
        {"accounts", window->AccountPage, accounts, accounts->header(), 0, QStringLiteral("Food"), balance},
        {"templates", window->TemplatePage, templates, templates->header(), TemplateListModel::NameColumn,
         QStringLiteral("Alpha"), TemplateListModel::NameColumn},
        {"evaluation", window->EvaluationPage, evaluation, evaluation->header(), 0, QStringLiteral("Food"),
         1},
        {"monthly overview", window->InOutEvalPage, overview, overview->horizontalHeader(),
         InOutEvalTableModel::Month, february, InOutEvalTableModel::Income},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Page may be the tab itself or lie deeper inside it. Both are tested, since isAncestorOf
        // is false for the widget itself.
        for (int tab = 0; tab < window->Tabs->count(); ++tab)
            if (window->Tabs->widget(tab) == c.Page || window->Tabs->widget(tab)->isAncestorOf(c.Page))
                window->Tabs->setCurrentIndex(tab);
        ASSERT_TRUE(WaitUntil([&] { return c.View->isVisible() && c.View->model(); }));
        const QModelIndex start = Find(c.View->model(), c.Identity, c.Row);
        ASSERT_TRUE(start.isValid()) << c.Row.toStdString();
        // Brings the row into the viewport, and in a tree it also opens collapsed parents.
        // Otherwise visualRect could be empty or lie outside, and the click would miss.
        c.View->scrollTo(start);
        QTest::mouseClick(c.View->viewport(), Qt::LeftButton, {}, c.View->visualRect(start).center());
        ASSERT_EQ(Selected(c.View, c.Identity), c.Row);
        // Collected over both clicks, because a row may already stand where one of the two orders
        // puts it.
        bool moved = false;
        for (int click = 0; click < 2; ++click) { // ascending, then descending
            // With no selection, value(0) is an invalid index and its row is -1, so this line
            // needs no check of its own.
            const int rowBefore = c.View->selectionModel()->selectedRows().value(0).row();
            ClickHeader(c.Header, c.SortColumn);
            EXPECT_EQ(Selected(c.View, c.Identity), c.Row) << "after click " << click;
            // Qt keeps the current index apart from the selection, and the keyboard moves on from
            // the current one, so both must follow the row. The current cell may be in another
            // column, hence the step to the identity column.
            EXPECT_EQ(c.View->selectionModel()->currentIndex().siblingAtColumn(c.Identity).data().toString(),
                      c.Row);
            moved = moved || c.View->selectionModel()->selectedRows().value(0).row() != rowBefore;
        }
        EXPECT_TRUE(moved) << "the sort never moved the row: the case shows nothing";
    }
}
