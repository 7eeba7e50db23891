// The evaluation and the monthly overview refresh only while they are shown: a change made while
// another page is shown reaches them when they are shown again, as a fresh load of the page.
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ShellFixture.h"
#include "evaluation/EvaluationPageViewModel.h"
#include "evaluation/EvaluationTab.h"
#include "evaluation/InOutEvalPageViewModel.h"
#include "evaluation/InOutEvalTab.h"
#include "shell/MainWindow.h"
#include "transactions/TransactionTab.h"

namespace {

// Each test writes a small database to disk, closes it, opens it through a real, active MainWindow
// and switches tabs to decide which page is visible. Cells flattens a model into a list of
// strings, so what a page shows can be compared before and after an explicit rebuild. ShownWindow
// and ShowPage must have done their work first, since the tests depend on real visibility and not
// just on the current tab index. The accepted disclaimer version is stored before a test body
// runs, and so before a window exists.
class HiddenPagesTest : public ::testing::Test, public ShellTestBase
{
protected:
    void SetUp() override { UserSettings::SetDisclaimerAcceptedVersion(1); }

    // Every header and cell text, rows below their parent.
    static QStringList Cells(const QAbstractItemModel *model, const QModelIndex &parent = QModelIndex())
    {
        QStringList cells;
        // Headers are added only by the outermost call, because the recursive calls pass a valid
        // parent. With two columns and one row that has one child, the list holds 2 headers, 2
        // cells and 2 child cells, 6 strings in that order.
        if (!parent.isValid())
            for (int column = 0; column < model->columnCount(); ++column)
                cells << model->headerData(column, Qt::Horizontal).toString();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column)
                cells << model->index(row, column, parent).data().toString();
            // Children are looked up under column 0, where Qt tree models conventionally attach
            // them.
            cells << Cells(model, model->index(row, 0, parent));
        }
        return cells;
    }
    // A window as the user sees it, or null when it does not become active.
    static std::unique_ptr<MainWindow> ShownWindow()
    {
        auto window = std::make_unique<MainWindow>();
        window->resize(1400, 800);
        window->show();
        // Returning null also destroys the window, so callers must test the pointer before using
        // it.
        if (!QTest::qWaitForWindowActive(window.get())) return nullptr;
        return window;
    }
    void ShowPage(MainWindow &window, QWidget *page)
    {
        // The page may be the tab's own widget or nested deeper inside it, so both are checked. If
        // no tab holds the page, the current tab stays and the wait below decides the outcome.
        for (int tab = 0; tab < window.Tabs->count(); ++tab)
            if (window.Tabs->widget(tab) == page || window.Tabs->widget(tab)->isAncestorOf(page))
                window.Tabs->setCurrentIndex(tab);
        ASSERT_TRUE(WaitUntil([&] { return page->isVisible(); }));
    }
};

} // namespace

TEST_F(HiddenPagesTest, AHiddenPageShowsWhatAFreshLoadShowsOnceShown)
{
    const QString path = HomePath(QStringLiteral("Hidden.quorvell"));
    std::shared_ptr<SQLiteDatabaseConnector> connector = SQLiteDatabaseCreator().CreateDB(path, QString());
    int bank = 0, salary = 0, food = 0, bread = 0;
    const QString year = QString::number(QDate::currentDate().year());
    {
        // The block ends the interface's life before the connector is closed and the window opens
        // the same path.
        SQLiteDatabaseInterface db(connector);
        bank = db.CreateAccount(QStringLiteral("Bank"), {}, AccountTyp::Asset, 1, true, 100);
        salary = db.CreateAccount(QStringLiteral("Salary"), {}, AccountTyp::Income, 2, true, 0);
        food = db.CreateAccount(QStringLiteral("Food"), {}, AccountTyp::Expense, 3, true, 0);
        db.CreateTransaction(year + QStringLiteral("-01-02"), salary, bank, QStringLiteral("Pay"), {}, 2000);
        bread = db.CreateTransaction(year + QStringLiteral("-01-05"), bank, food, QStringLiteral("Bread"), {},
                                     50);
    }
    connector->Close();
    const std::unique_ptr<MainWindow> window = ShownWindow();
    ASSERT_TRUE(window);
    MainWindowViewModel *vm = window->DataContext();
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    ASSERT_TRUE(vm->IsFileOpen());
    // The changes go through the open file's own interface, which is fetched only once the file is
    // known to be open.
    SQLiteDatabaseInterface *db = vm->DbInterface();
    // Switches back to English even when an assertion leaves the test early. It is declared after
    // the window, so it is destroyed first, while the view model can still run the command.
    struct English
    {
        MainWindowViewModel *Vm;
        ~English() { Vm->ChangeLanguageCommand()->Execute(QStringLiteral("en")); }
    } english{vm};

    // The cases build on each other in one open file: Bread moves from January with 50 to February
    // with 75, then a Bonus of 300 joins the Pay of 2000, then Food is renamed. The language
    // switch comes last, so the earlier cases run before it.
    const struct
    {
        const char *Name;
        std::function<void()> Change;
    } cases[] = {
        {"a saved transaction",
         [&] {
             db->UpdateTransaction(bread, year + QStringLiteral("-02-05"), bank, food,
                                   QStringLiteral("Bread"), {}, 75.0);
         }},
        {"a new transaction",
         [&] {
             db->CreateTransaction(year + QStringLiteral("-03-01"), salary, bank, QStringLiteral("Bonus"), {},
                                   300.0);
         }},
        {"a renamed account",
         [&] { db->UpdateAccount(food, QStringLiteral("Groceries"), {}, AccountTyp::Expense, 3, true, 0); }},
        {"a language switch", [&] { vm->ChangeLanguageCommand()->Execute(QStringLiteral("de")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Leaves the page that the previous case ended on, so both compared pages are hidden when
        // the change is made.
        ShowPage(*window, window->TransactionPage);
        c.Change();
        // The figures follow a burst of writes in a posted call.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // Built anew for each case, so the model pointers are fetched after the change.
        const struct
        {
            const char *Name;
            QWidget *Page;
            const QAbstractItemModel *Model;
            std::function<void()> Reload;
        } pages[] = {
            {"evaluation", window->EvaluationPage, vm->EvaluationViewModel()->Model(),
             [&] { vm->EvaluationViewModel()->RebuildColumnsAndRefresh(); }},
            {"monthly overview", window->InOutEvalPage, vm->InOutEvalViewModel()->Model(),
             [&] { vm->InOutEvalViewModel()->RebuildColumnsAndRefresh(); }},
        };
        for (const auto &page : pages) {
            SCOPED_TRACE(page.Name);
            ShowPage(*window, page.Page);
            // The texts are copied before the reload, which then supplies the expected value from
            // the same model.
            const QStringList shown = Cells(page.Model);
            page.Reload();
            EXPECT_EQ(shown, Cells(page.Model));
        }
    }
}

// The evaluation reads the file when it is first shown; a file closed before that keeps the
// evaluation's stored view state instead of storing the unread tree's.
TEST_F(HiddenPagesTest, AnEvaluationNeverShownKeepsItsStoredStateAndReadsWhenShown)
{
    const QString path = HomePath(QStringLiteral("Unshown.quorvell"));
    std::shared_ptr<SQLiteDatabaseConnector> connector = SQLiteDatabaseCreator().CreateDB(path, QString());
    int bank = 0;
    {
        SQLiteDatabaseInterface db(connector);
        bank = db.CreateAccount(QStringLiteral("Bank"), {}, AccountTyp::Asset, 1, true, 100);
    }
    connector->Close();
    QFile settings(path + QStringLiteral(".settings"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // The id comes from the account just created; an id of 1 would give a list of [1]. The file
    // must be written before the database is opened.
    settings.write(QStringLiteral("{\"CollapsedEvaluationAccountIds\": [%1]}").arg(bank).toUtf8());
    settings.close();
    const std::unique_ptr<MainWindow> window = ShownWindow();
    ASSERT_TRUE(window);
    MainWindowViewModel *vm = window->DataContext();

    vm->OpenFileByPathAsync(path);
    ASSERT_TRUE(WaitForOpen(*vm) && vm->IsFileOpen());
    // No page is switched between opening and closing, so the evaluation is not brought to the
    // front here.
    vm->CloseFileCommand()->Execute();
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QJsonArray kept =
        QJsonDocument::fromJson(settings.readAll())["CollapsedEvaluationAccountIds"].toArray();
    settings.close();
    // A missing key would read as an empty array and fail the comparison, so a dropped entry is
    // noticed as well as a changed one.
    EXPECT_EQ(kept, QJsonArray({bank}));

    vm->OpenFileByPathAsync(path);
    ASSERT_TRUE(WaitForOpen(*vm) && vm->IsFileOpen());
    ShowPage(*window, window->EvaluationPage);
    // The Bank account is in the file, so a tree that has been read has at least one row.
    EXPECT_GT(vm->EvaluationViewModel()->Model()->rowCount(), 0);
    vm->CloseFileCommand()->Execute();
}
