/*
 * Tests the code that steers the keyboard focus in the main window. The first tests call the rule
 * engine, the contexts that rules read and the row memory of the grids directly, with hand-made
 * input. The fixture then builds a small main window with a tool bar, a tab header, a table and a
 * tree, registers its widgets under the roles that the lookups use, and lets key presses and focus
 * changes run through the tracker. The tracker's state is static, so it is reset before and after
 * each test that changes it. Part of the focus work is posted, so a step has to settle before the
 * next one begins.
 */
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/DraggableOverlay.h"
#include "controls/FocusChangeContext.h"
#include "controls/FocusElements.h"
#include "controls/FocusHelpers.h"
#include "controls/FocusRuleEngine.h"
#include "controls/FocusRules.h"
#include "controls/GlobalFocusTracker.h"
#include "controls/KeyOverrideContext.h"
#include "controls/OverlayHost.h"
#include "controls/TreeDataGridFocusHelper.h"
#include "support/PostedWork.h"
#include "support/TestEnvironment.h"

namespace {

// A rule with fixed answers for testing the engine. It notes its id each time it is asked, may
// name a candidate and may mark the context as handled. Its return value, whether it acted, is set
// apart from the handled mark so that a test can combine the two freely. The log is held by
// reference and has to outlive the rule.
class RecordingRule : public IFocusRule
{
public:
    RecordingRule(std::vector<int> &log, int id, bool result, bool handle, QWidget *candidate)
        : _log(log), _id(id), _result(result), _handle(handle), _candidate(candidate)
    {
    }
    bool TryHandle(FocusOverrideContext &context) override
    {
        // Noted before anything else, so the log also shows the rules that were asked and did not
        // act.
        _log.push_back(_id);
        if (_candidate) context.SetCandidateElement(_candidate);
        if (_handle) context.MarkHandled();
        return _result;
    }

private:
    std::vector<int> &_log;
    int _id;
    bool _result, _handle;
    QWidget *_candidate;
};

TEST(FocusRuleEngine, StopsOnlyAtARuleThatActsAndHandles)
{
    QWidget a, b;
    std::vector<int> log;
    FocusOverrideState state;
    FocusRuleEngine engine;
    // A rule that does not act, and one that acts without handling, both let the next rule run.
    engine.AddRule(std::make_unique<RecordingRule>(log, 1, false, false, nullptr));
    engine.AddRule(std::make_unique<RecordingRule>(log, 2, true, false, &a));
    engine.AddRule(std::make_unique<RecordingRule>(log, 3, true, true, nullptr));
    engine.AddRule(std::make_unique<RecordingRule>(log, 4, true, true, &b));
    FocusChangeContext context(nullptr, nullptr, NavigationMethod::Tab, nullptr, state);
    engine.ApplyRules(context);
    // Rule 3 is the first that both returns true and marks the context as handled, so rule 4 is
    // not asked and b never becomes the candidate.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    // Rule 3 named no candidate, so the one from rule 2 stays: a later rule can end the search
    // without losing an earlier choice.
    EXPECT_EQ(context.CandidateElement(), &a);
    // The context was built without any elements, so a can only have come from the candidate.
    EXPECT_EQ(context.CurrentElement(), &a);
    // Fixes the number of rules in the default set; whoever adds or removes one has to change this
    // number too.
    EXPECT_EQ(FocusRuleEngine::CreateDefault()->RuleCount(), 8u);
}

TEST(FocusOverrideContexts, DirectionAndModifiersAsTheRulesSeeThem)
{
    // The backward flag matters only when the move counts as keyboard navigation. In the pointer
    // row it is set, yet the expected direction is Any; in the pending row the same flag gives
    // Backward although the method is Unspecified.
    const struct
    {
        NavigationMethod Method;
        bool Pending, Backward;
        FocusNavigationDirection Expected;
    } directions[] = {
        {NavigationMethod::Pointer, false, true, FocusNavigationDirection::Any},
        {NavigationMethod::Unspecified, false, false, FocusNavigationDirection::Any},
        {NavigationMethod::Tab, false, false, FocusNavigationDirection::Forward},
        {NavigationMethod::Tab, false, true, FocusNavigationDirection::Backward},
        // A Tab press still pending makes a programmatic move count as Tab navigation.
        {NavigationMethod::Unspecified, true, true, FocusNavigationDirection::Backward},
        {NavigationMethod::Directional, true, false, FocusNavigationDirection::Forward},
    };
    for (const auto &c : directions) {
        FocusOverrideState state;
        state.HasPendingTabNavigation = c.Pending;
        state.IsBackwardTabActive = c.Backward;
        EXPECT_EQ(FocusChangeContext::DetermineDirection(c.Method, state), c.Expected)
            << static_cast<int>(c.Method) << c.Pending << c.Backward;
    }

    // Shift only selects the direction of Tab, and the keypad flag only tells where the key is, so
    // neither counts as another modifier. Alt with Shift does count, because of the Alt.
    const struct
    {
        Qt::KeyboardModifiers Modifiers;
        bool Other;
    } modifiers[] = {
        {Qt::NoModifier, false},
        {Qt::ShiftModifier, false},
        {Qt::KeypadModifier, false},
        {Qt::ControlModifier, true},
        {Qt::AltModifier | Qt::ShiftModifier, true},
        {Qt::MetaModifier, true},
    };
    for (const auto &c : modifiers) {
        FocusOverrideState state;
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Tab, c.Modifiers);
        KeyOverrideContext context(nullptr, &event, state, FocusNavigationDirection::Forward);
        EXPECT_EQ(context.HasAdditionalModifiers(), c.Other) << c.Modifiers.toInt();
        EXPECT_EQ(context.MainWindow(), nullptr);
    }
}

TEST(GlobalFocusTracker, RowMemoryIgnoresEmptyNamesAndNegativeRows)
{
    GlobalFocusTracker::ResetForTests();
    // The second call replaces 4 by 7, and the third, with -1, must not wipe out the 7. An empty
    // name is no key, so the 3 is dropped.
    TreeDataGridFocusHelper::SetLastFocusedRowForGrid("journal", 4);
    TreeDataGridFocusHelper::SetLastFocusedRowForGrid("journal", 7);
    TreeDataGridFocusHelper::SetLastFocusedRowForGrid("journal", -1);
    TreeDataGridFocusHelper::SetLastFocusedRowForGrid("", 3);
    EXPECT_EQ(TreeDataGridFocusHelper::GetLastFocusedRowForGrid("journal"), 7);
    // A grid without a remembered row gives -1, which differs from a remembered first row, 0.
    EXPECT_EQ(TreeDataGridFocusHelper::GetLastFocusedRowForGrid("accounts"), -1);
    EXPECT_EQ(TreeDataGridFocusHelper::GetLastFocusedRowForGrid(""), -1);
    // A tree grid's cell outranks any named button; a container loses to a plain control.
    QWidget window;
    QTableView grid(&window);
    QPushButton button(&window);
    button.setObjectName("SaveButton");
    QWidget container(&window);
    QLineEdit edit(&window);
    // Only the order of the scores is checked, not their values, so these can be changed as long
    // as the ranking holds.
    EXPECT_GT(GlobalFocusTracker::ScoreCandidate(&grid), GlobalFocusTracker::ScoreCandidate(&button));
    EXPECT_GT(GlobalFocusTracker::ScoreCandidate(&edit), GlobalFocusTracker::ScoreCandidate(&container));
    GlobalFocusTracker::ResetForTests();
}

// Two columns of items with texts such as "r3c1", owned by the parent. Each call makes a new
// model, and setting one on a view drops its current index and selection, which is how the tests
// below imitate a reload.
QStandardItemModel *FlatModel(QObject *parent, int rows)
{
    auto *model = new QStandardItemModel(rows, 2, parent);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 2; ++c)
            model->setItem(r, c, new QStandardItem(QString("r%1c%2").arg(r).arg(c)));
    return model;
}

// A window laid out like the main window: tool bar, tab header and a grid on each page.
class FocusWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears what earlier tests left in the static state before the tracker is started for
        // this window.
        GlobalFocusTracker::ResetForTests();
        GlobalFocusTracker::Initialize();
        _window = std::make_unique<QWidget>();
        _window->setObjectName("MainWindow");
        _window->resize(700, 500);
        auto *layout = new QVBoxLayout(_window.get());
        auto *toolbar = new QWidget(_window.get());
        toolbar->setObjectName("MainIconToolbar");
        auto *row = new QHBoxLayout(toolbar);
        _add = new QToolButton(toolbar);
        _add->setObjectName("AddButton");
        // A QToolButton by default takes the focus by Tab only; StrongFocus adds clicking.
        _add->setFocusPolicy(Qt::StrongFocus);
        _settings = new QToolButton(toolbar);
        _settings->setObjectName("SettingsButton");
        _settings->setFocusPolicy(Qt::StrongFocus);
        row->addWidget(_add);
        row->addWidget(_settings);
        layout->addWidget(toolbar);
        _tabs = new QTabWidget(_window.get());
        _tabs->setObjectName("Tabs");
        // The tab bar, not the tab widget around it, is to be the focus stop for the header.
        // Header() returns that bar, and the expected focus is compared with it.
        _tabs->setFocusPolicy(Qt::NoFocus);
        _tabs->tabBar()->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(_tabs);

        auto *start = new QWidget;
        _open = new QPushButton("Open", start);
        _open->setObjectName("StartTabOpenFileButton");
        (new QVBoxLayout(start))->addWidget(_open);
        _tabs->addTab(start, "Start");

        auto *journal = new QWidget;
        auto *journalLayout = new QVBoxLayout(journal);
        _filter = new QLineEdit(journal);
        journalLayout->addWidget(_filter);
        _grid = new QTableView(journal);
        // The object name is also the key of the row memory: the tests read and write this grid's
        // last row under "journal", and the tree's under "accounts".
        _grid->setObjectName("journal");
        // Whole rows and one at a time, so SelectedRow() can describe the selection with a single
        // number.
        _grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        _grid->setSelectionMode(QAbstractItemView::SingleSelection);
        _grid->setModel(FlatModel(_grid, 6));
        journalLayout->addWidget(_grid);
        _tabs->addTab(journal, "Journal");

        _tree = new QTreeView;
        _tree->setObjectName("accounts");
        auto *treeModel = new QStandardItemModel(_tree);
        // Three parents with two children each give nine visible lines once the tree is expanded.
        for (int r = 0; r < 3; ++r) {
            auto *parent = new QStandardItem(QString("p%1").arg(r));
            for (int c = 0; c < 2; ++c)
                parent->appendRow(new QStandardItem(QString("p%1c%2").arg(r).arg(c)));
            treeModel->appendRow(parent);
        }
        _tree->setModel(treeModel);
        // Has to follow setModel(), as there are no rows to expand before it.
        _tree->expandAll();
        _tabs->addTab(_tree, "Accounts");

        // The lookups go by these registrations, not by object names. Without them the window
        // would not count as the main window and the rules would find neither header nor settings
        // button.
        FocusElements::Register(FocusElements::MainWindow, _window.get());
        FocusElements::Register(FocusElements::MainIconToolbar, toolbar);
        FocusElements::Register(FocusElements::SettingsButton, _settings);
        FocusElements::Register(FocusElements::Tabs, _tabs);
        FocusElements::Register(FocusElements::StartTabOpenFileButton, _open);

        // The tests start on the journal page, so its grid is visible and can take the focus.
        _tabs->setCurrentIndex(1);
        _window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(_window.get()));
    }

    // The window goes first, then the events that its end has posted, and the tracker's state
    // last, so nothing handled late can write to it after the reset.
    void TearDown() override
    {
        _window.reset();
        QCoreApplication::processEvents();
        GlobalFocusTracker::ResetForTests();
    }

    static QWidget *Focus() { return QApplication::focusWidget(); }
    QTabBar *Header() const { return _tabs->tabBar(); }
    // Brings the tracker to rest. First the posted work runs, then a focus change that is still
    // waiting is handled at once, and then the events caused by that. Checking or sending a key
    // earlier could meet a half-finished move.
    static void Settle()
    {
        EXPECT_TRUE(WaitForPostedWork());
        GlobalFocusTracker::ProcessPendingFocusChange();
        QCoreApplication::processEvents();
    }
    // The reason matters: a move by mouse is left alone, while one with the default reason may be
    // sent on by the rules, as when it leaves the tool bar. A failed ASSERT ends only this helper,
    // not the test that called it.
    void FocusOn(QWidget *w, Qt::FocusReason reason = Qt::OtherFocusReason)
    {
        w->setFocus(reason);
        ASSERT_TRUE(WaitUntil([&] { return Focus() == w; }));
        Settle();
    }
    int GridRow() const { return TreeDataGridFocusHelper::CurrentRowIndex(_grid); }
    // Gives -1 both for no selected row and for more than one.
    int SelectedRow() const
    {
        const QModelIndexList rows = _grid->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : -1;
    }

    std::unique_ptr<QWidget> _window;
    QToolButton *_add = nullptr, *_settings = nullptr;
    QTabWidget *_tabs = nullptr;
    QPushButton *_open = nullptr;
    QLineEdit *_filter = nullptr;
    QTableView *_grid = nullptr;
    QTreeView *_tree = nullptr;
};

TEST_F(FocusWindowTest, KeysWalkFromTheToolbarOverTheHeaderIntoTheGridAndBack)
{
    FocusOn(_settings);
    // One continuous walk: each step starts where the previous one ended, so the order of the rows
    // matters. Row -1 means that the row is not checked. After the two Downs the grid is on row 2;
    // leaving it and coming back, by Down or by Tab, has to return to 2 and not to 0. On row 0 a
    // plain Up leaves for the header, while Shift+Up stays.
    const struct
    {
        const char *Step;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        QWidget *Expected;
        int Row;
    } steps[] = {
        {"Tab on settings", Qt::Key_Tab, Qt::NoModifier, Header(), -1},
        {"Backtab on header", Qt::Key_Backtab, Qt::ShiftModifier, _settings, -1},
        {"Tab again", Qt::Key_Tab, Qt::NoModifier, Header(), -1},
        {"Tab on header, nothing selected", Qt::Key_Tab, Qt::NoModifier, _grid, 0},
        {"Down", Qt::Key_Down, Qt::NoModifier, _grid, 1},
        {"Down", Qt::Key_Down, Qt::NoModifier, _grid, 2},
        {"Shift+Tab in grid", Qt::Key_Tab, Qt::ShiftModifier, Header(), -1},
        {"Down on header", Qt::Key_Down, Qt::NoModifier, _grid, 2},
        {"Backtab in grid", Qt::Key_Backtab, Qt::ShiftModifier, Header(), -1},
        {"Tab on header, row selected", Qt::Key_Tab, Qt::NoModifier, _grid, 2},
        {"Up", Qt::Key_Up, Qt::NoModifier, _grid, 1},
        {"Up", Qt::Key_Up, Qt::NoModifier, _grid, 0},
        {"Shift+Up on the first row stays", Qt::Key_Up, Qt::ShiftModifier, _grid, 0},
        {"Up on the first row", Qt::Key_Up, Qt::NoModifier, Header(), -1},
        {"Ctrl+Tab is no Tab", Qt::Key_Tab, Qt::ControlModifier, Header(), -1},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.Step);
        QTest::keyClick(Focus(), s.Key, s.Modifiers);
        EXPECT_TRUE(WaitUntil([&] { return Focus() == s.Expected; }))
            << GlobalFocusTracker::GetElementDebugName(Focus()).toStdString();
        Settle();
        if (s.Row >= 0) {
            // The current row and the selected row are kept separately by Qt, and entering the
            // grid has to set both.
            EXPECT_EQ(GridRow(), s.Row);
            EXPECT_EQ(SelectedRow(), s.Row);
        }
        // A flag left set would make the next move by code count as Tab navigation, as the
        // direction table above shows.
        EXPECT_FALSE(GlobalFocusTracker::State().HasPendingTabNavigation);
    }

    // On the start page Shift+Tab on the open button goes up to the header.
    _tabs->setCurrentIndex(0);
    FocusOn(_open);
    QTest::keyClick(_open, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(WaitUntil([&] { return Focus() == Header(); }));
}

TEST_F(FocusWindowTest, OnlyTheRegisteredWidgetsAreTheShells)
{
    EXPECT_EQ(FocusHelpers::MainWindowOf(_grid), _window.get());
    EXPECT_EQ(FocusHelpers::TryGetSelectedTabItem(_window.get()), Header());
    EXPECT_EQ(FocusHelpers::TryFindSettingsButton(_window.get()), _settings);
    EXPECT_TRUE(FocusHelpers::IsWithinIconToolbar(_add));

    // Names alone make no main window.
    QWidget other;
    other.setObjectName("MainWindow");
    auto *tabs = new QTabWidget(&other);
    tabs->setObjectName("Tabs");
    tabs->addTab(new QWidget, "Start");
    auto *settings = new QToolButton(&other);
    settings->setObjectName("SettingsButton");
    auto *layout = new QVBoxLayout(&other);
    layout->addWidget(settings);
    layout->addWidget(tabs);
    other.show();
    EXPECT_EQ(FocusHelpers::MainWindowOf(settings), nullptr);
    EXPECT_EQ(FocusHelpers::TryGetSelectedTabItem(&other), nullptr);
    EXPECT_EQ(FocusHelpers::TryFindSettingsButton(&other), nullptr);

    // Two registered windows each find their own widgets.
    FocusElements::Register(FocusElements::MainWindow, &other);
    FocusElements::Register(FocusElements::Tabs, tabs);
    EXPECT_EQ(FocusHelpers::MainWindowOf(settings), &other);
    EXPECT_EQ(FocusHelpers::TryGetSelectedTabItem(&other), tabs->tabBar());
    // A settings button is registered, but it belongs to the first window. The lookup has to stay
    // inside the window it is asked about and find nothing.
    EXPECT_EQ(FocusHelpers::TryFindSettingsButton(&other), nullptr);
    EXPECT_EQ(FocusHelpers::TryGetSelectedTabItem(_window.get()), Header());
}

TEST_F(FocusWindowTest, AReloadedGridIsEnteredAtTheRememberedRow)
{
    FocusOn(Header());
    QTest::keyClick(Header(), Qt::Key_Tab);
    ASSERT_TRUE(WaitUntil([&] { return Focus() == _grid; }));
    // Tab from the header enters at row 0, so four Downs lead to row 4.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(_grid, Qt::Key_Down);
    ASSERT_EQ(GridRow(), 4);
    // Leaving by mouse keeps the header rule out of it; the row has to be remembered as the grid
    // loses the focus.
    FocusOn(_filter, Qt::MouseFocusReason);
    EXPECT_EQ(TreeDataGridFocusHelper::GetLastFocusedRowForGrid("journal"), 4);

    // A reload drops selection and current index; the row comes back from memory.
    _grid->setModel(FlatModel(_grid, 6));
    FocusOn(Header());
    QTest::keyClick(Header(), Qt::Key_Tab);
    // Focus and row are awaited together, as the grid may have the focus before its row is set.
    EXPECT_TRUE(WaitUntil([&] { return Focus() == _grid && GridRow() == 4; }));
    EXPECT_EQ(SelectedRow(), 4);

    // Fewer rows than remembered: the last one.
    _grid->setModel(FlatModel(_grid, 2));
    FocusOn(Header());
    QTest::keyClick(Header(), Qt::Key_Down);
    // Row 4 is remembered but only rows 0 and 1 exist, so the entry is at row 1.
    EXPECT_TRUE(WaitUntil([&] { return Focus() == _grid && GridRow() == 1; }));

    // Focus reaching the grid by Tab from elsewhere lands on the preferred row, selected.
    _grid->setModel(FlatModel(_grid, 6));
    // Set by hand, so the expected row does not depend on what the visit to the short grid left in
    // memory.
    TreeDataGridFocusHelper::SetLastFocusedRowForGrid("journal", 3);
    FocusOn(_filter);
    // This Tab starts at the line edit above the grid, so the grid is reached without the header's
    // own key handling.
    QTest::keyClick(_filter, Qt::Key_Tab);
    EXPECT_TRUE(WaitUntil([&] { return Focus() == _grid && SelectedRow() == 3; }));
    EXPECT_EQ(GridRow(), 3);
}

TEST_F(FocusWindowTest, TreeRowsCountVisibleLines)
{
    _tabs->setCurrentIndex(2);
    // p0, p0c0, p0c1, p1, p1c0, ...: line 4 is the first child of p1.
    const QModelIndex line4 = TreeDataGridFocusHelper::IndexAtRow(_tree, 4);
    ASSERT_TRUE(line4.isValid());
    EXPECT_EQ(line4.data().toString(), "p1c0");
    EXPECT_EQ(TreeDataGridFocusHelper::RowIndexOf(_tree, line4), 4);
    // Nine lines are numbered 0 to 8, so 9 is the first that does not exist and gives an invalid
    // index.
    EXPECT_FALSE(TreeDataGridFocusHelper::IndexAtRow(_tree, 9).isValid());

    _tree->collapseAll();
    TreeDataGridFocusHelper::SetLastFocusedRowForGrid("accounts", 7);
    FocusOn(Header());
    QTest::keyClick(Header(), Qt::Key_Tab);
    // Three visible lines now: the remembered line 7 stands for the last one.
    EXPECT_TRUE(
        WaitUntil([&] { return Focus() == _tree && TreeDataGridFocusHelper::CurrentRowIndex(_tree) == 2; }));
    EXPECT_EQ(_tree->currentIndex().data().toString(), "p2");
    QTest::keyClick(_tree, Qt::Key_Up);
    QTest::keyClick(_tree, Qt::Key_Up);
    QTest::keyClick(_tree, Qt::Key_Up);
    EXPECT_TRUE(WaitUntil([&] { return Focus() == Header(); }));
}

TEST_F(FocusWindowTest, FocusLeavingTheToolbarLandsOnTheHeaderExceptByMouse)
{
    FocusOn(_add);
    FocusOn(_filter, Qt::MouseFocusReason);
    EXPECT_EQ(Focus(), _filter);
    FocusOn(_add);
    // Called directly and not through FocusOn(), which waits for the focus to be on the given
    // widget; here it is expected to be sent on to the header.
    _filter->setFocus(Qt::OtherFocusReason);
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return Focus() == Header(); }));
    EXPECT_EQ(GlobalFocusTracker::CurrentFocused(), Header());
    // The line edit that briefly had the focus must not appear in the history: the tracker goes
    // from the tool button straight to the header.
    EXPECT_EQ(GlobalFocusTracker::LastFocused(), _add);
}

TEST_F(FocusWindowTest, DialogsKeepTabInsideAndGiveTheFocusBack)
{
    auto *host = new OverlayHost(_window.get(), 1000, "DialogOverlay");
    auto *panel = new QWidget;
    auto *name = new QLineEdit(panel);
    auto *amount = new QLineEdit(panel);
    amount->setObjectName("AmountBox");
    auto *v = new QVBoxLayout(panel);
    v->addWidget(name);
    v->addWidget(amount);
    host->Overlay()->SetDialogContent(panel);
    // Names the second field, so that focus landing there cannot be confused with the ordinary
    // first stop.
    host->Overlay()->SetFirstFocusElementName("AmountBox");

    // From the tool bar the focus does not come back to the button but ends on the header, in line
    // with the rule for leaving the tool bar. The other two return to where they were.
    const struct
    {
        const char *Case;
        QWidget *Before;
        QWidget *After;
    } cases[] = {
        {"from the grid", _grid, _grid},
        {"from the tool bar", _add, Header()},
        {"from the filter", _filter, _filter},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // The grid is entered by Tab from the header so that it has a current and selected row to
        // lose. The other widgets take the focus with the mouse reason, which no rule sends
        // elsewhere.
        if (c.Before == _grid) {
            FocusOn(Header());
            QTest::keyClick(Header(), Qt::Key_Tab);
            ASSERT_TRUE(WaitUntil([&] { return Focus() == _grid; }));
            Settle();
        } else {
            FocusOn(c.Before, Qt::MouseFocusReason);
        }
        const int selected = SelectedRow();
        host->show();
        ASSERT_TRUE(WaitUntil([&] { return Focus() == amount; }));
        Settle();
        // A Tab move that escapes the dialog is turned back to its first focus element.
        FocusOverrideState state;
        FocusChangeContext escape(amount, _filter, NavigationMethod::Tab, _window.get(), state);
        EXPECT_TRUE(PreventFocusEscapeFromModalRule().TryHandle(escape));
        EXPECT_EQ(escape.CandidateElement(), amount);
        FocusChangeContext inside(amount, name, NavigationMethod::Tab, _window.get(), state);
        // A move between two fields of the dialog is no escape, so the rule has to decline it.
        EXPECT_FALSE(PreventFocusEscapeFromModalRule().TryHandle(inside));
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(Focus(), Qt::Key_Tab);
            EXPECT_TRUE(host->isAncestorOf(Focus()));
        }
        // On the grid's first row Up leads to the header; inside a dialog it must not lead out.
        QTest::keyClick(Focus(), Qt::Key_Up);
        EXPECT_TRUE(host->isAncestorOf(Focus()));
        host->hide();
        EXPECT_TRUE(WaitUntil([&] { return Focus() == c.After; }));
        Settle();
        EXPECT_EQ(SelectedRow(), selected);
    }
    // Each opening has to be matched by one closing; an entry left behind would send the focus to
    // an old widget later.
    EXPECT_EQ(GlobalFocusTracker::FocusStackDepth(), 0);

    // Popping with an empty stack, or a widget that went away, moves nothing.
    FocusOn(_filter, Qt::MouseFocusReason);
    GlobalFocusTracker::PopFocus();
    FocusOn(_add);
    GlobalFocusTracker::PushFocus();
    // Hidden after it was remembered, so the pop meets a widget that can no longer take the focus
    // and has to leave it on the line edit.
    _add->hide();
    FocusOn(_filter, Qt::MouseFocusReason);
    GlobalFocusTracker::PopFocus();
    Settle();
    EXPECT_EQ(Focus(), _filter);
}

} // namespace
