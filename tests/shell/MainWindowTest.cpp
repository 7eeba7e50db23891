/*
 * Exercises the main window with real widgets, simulated keys and clicks, and stored user
 * settings, and checks its static geometry and focus helpers on tables of values. The user
 * settings are the state that successive windows share, so tests about stored bounds or recent
 * files write them before building the window that has to show them. Tests then drive either the
 * widgets or the view model from DataContext() and check that the other side followed. Effects
 * that arrive later are polled for with WaitUntil or WaitForOpen, while a check placed directly
 * after a call demands the effect within that call. One test starts this same executable again as
 * a child on a small offscreen screen, where another test does the checking.
 */
#include "shell/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "ShellFixture.h"
#include "controls/DraggableOverlay.h"
#include "controls/OverlayHost.h"
#include "core/General.h"
#include "core/UserSettings.h"
#include "dialogs/AppLanguage.h"
#include "dialogs/NewFileWizardViewModel.h"
#include "shell/IconToolbar.h"
#include "shell/MainWindowViewModel.h"
#include "shell/StartTab.h"
#include "shell/WidgetStorageProvider.h"
#include "transactions/TransactionTab.h"

namespace {

// Exists for the side effect of its initialiser: the hook is registered while the globals are set
// up, and nothing here reads the constant. A single iteration keeps key derivation cheap for the
// password-protected files below.
const bool kdfHook =
    TestEnvironment::AddProcessHook([] { SQLiteDatabaseConnector::SetTestKdfIterations(1); });

// Googletest builds a new fixture object for each test, so members never carry over from one test
// to the next.
class MainWindowTest : public ::testing::Test, public ShellTestBase
{
protected:
    // Runs before the test body, so each window a test builds already finds version 1 accepted.
    void SetUp() override { UserSettings::SetDisclaimerAcceptedVersion(1); }

    // The caller owns the window, and the end of its scope destroys it. Focus and key checks need
    // an active window, hence the wait before returning.
    std::unique_ptr<MainWindow> Show()
    {
        auto window = std::make_unique<MainWindow>();
        window->show();
        // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window;
    }
    // Sends the keys to the widget that really has the focus, so the shortcut has to work from
    // there. With no focus widget the active window takes them.
    static void PressCtrlTab()
    {
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : QApplication::activeWindow(), Qt::Key_Tab, Qt::ControlModifier);
    }
};

} // namespace

TEST_F(MainWindowTest, StartPageListsTheRecentFiles)
{
    {
        // This window lives in its own scope, so it is gone before the recent files are written
        // and a second window is built.
        auto window = Show();
        EXPECT_TRUE(window->Tabs->isTabVisible(0));
        EXPECT_FALSE(window->StartPage->RecentFilesBox->isVisible()) << "no box without recent files";
        EXPECT_TRUE(window->Toolbar->SettingsButton->isVisible());
        // With no file open the parts of the tool bar that act on a file are hidden, while the
        // settings button above stays.
        EXPECT_FALSE(window->Toolbar->FileMenuButton->isVisible());
        EXPECT_FALSE(window->Toolbar->TransactionTabOperationsSection->isVisible());
        EXPECT_FALSE(window->Toolbar->ImportRulesMenuItem->isVisible());
        // The focus may arrive after the window became active, so it is polled for rather than
        // checked once.
        EXPECT_TRUE(WaitUntil(
            [&] { return QApplication::focusWidget() == window->StartPage->StartTabOpenFileButton; }));
    }
    const QString older = MakeDataFile("older.quorvell");
    const QString newer = MakeDataFile("newer.quorvell");
    // The order of the two calls matters: the file added last must come first in the list.
    UserSettings::AddRecentFile(older);
    UserSettings::AddRecentFile(newer);
    auto window = Show();
    ASSERT_TRUE(window->StartPage->RecentFilesBox->isVisible());
    // Each row is a pair: the first button opens the file and has its path as tool tip, the second
    // removes the entry.
    const auto rows = window->StartPage->RecentFileButtons();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].first->toolTip(), newer);
    EXPECT_EQ(rows[1].first->toolTip(), older);

    // Removing the last entries hides the box.
    QTest::mouseClick(rows[0].second, Qt::LeftButton);
    // Both pointers come from the list taken before the first click, so the second row's button
    // has to outlive the removal of the first row.
    QTest::mouseClick(rows[1].second, Qt::LeftButton);
    EXPECT_TRUE(UserSettings::RecentFiles().isEmpty());
    EXPECT_TRUE(WaitUntil([&] { return !window->StartPage->RecentFilesBox->isVisible(); }));
}

// At the smallest window a long recent path is cut in the middle to the width there is: the
// folder's start and the file name stay, the whole path is the tool tip, and the page never
// scrolls sideways. A wider window shows more of it.
TEST_F(MainWindowTest, ALongRecentPathIsCutInTheMiddleToTheWidthThereIs)
{
    const QString folder = HomePath(QStringLiteral("Documents/Household/Accounts/Archive/Years/"
                                                   "Statements and receipts of the family/2024"));
    // The folders must exist before the data file is made in them. The same relative path is
    // spelled out again below, so the two literals have to change together.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = MakeDataFile(QStringLiteral("Documents/Household/Accounts/Archive/Years/"
                                                     "Statements and receipts of the family/2024/"
                                                     "Household book of the whole family.quorvell"));
    UserSettings::AddRecentFile(path);
    auto window = Show();
    ASSERT_EQ(window->StartPage->RecentFileButtons().size(), 1);
    QPushButton *open = window->StartPage->RecentFileButtons().at(0).first;
    // A scroll bar whose maximum is 0 has nowhere to go, which means that the content is no wider
    // than the view.
    QScrollBar *sideways = window->StartPage->MainScrollViewer->horizontalScrollBar();
    int narrowShown = 0;
    // The narrow width has to come first: its pass stores the length of the shown text that the
    // 1200 pass must exceed.
    for (const int width : {700, 1200}) {
        SCOPED_TRACE(width);
        window->resize(width, 700);
        ASSERT_TRUE(WaitUntil([&] { return window->width() == width; }));
        // Lets the layout settle after the resize, so that the button's text belongs to the new
        // width.
        QApplication::processEvents();
        EXPECT_EQ(sideways->maximum(), 0) << "no sideways scrolling";
        const QString shown = open->text();
        // U+2026 is the single ellipsis character that marks the cut. Without it the path would
        // have been shown whole and the test would prove nothing.
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(path.left(5))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral(".quorvell"))) << shown.toStdString();
        // The width of the text is measured in the button's own font and must leave room for the
        // icon, otherwise the button would clip it a second time.
        EXPECT_LE(open->fontMetrics().horizontalAdvance(shown), open->width() - open->iconSize().width());
        EXPECT_EQ(open->toolTip(), path);
        // QPoint() is the button's own top left corner. Mapping it into the page's coordinates
        // lets the whole button be compared with the page's rectangle.
        const QRect inPage(open->mapTo(window->StartPage, QPoint()), open->size());
        EXPECT_TRUE(window->StartPage->rect().contains(inPage));
        if (width == 700)
            narrowShown = shown.size();
        else
            EXPECT_GT(shown.size(), narrowShown) << "more of the path in a wider window";
    }
}

TEST_F(MainWindowTest, OpeningAFileShowsTheDataPagesAndTheirToolBar)
{
    const QString path = MakeDataFile("pages.quorvell");
    UserSettings::AddRecentFile(path);
    auto window = Show();
    // Checked before the list is indexed, so a missing entry fails the test instead of reading
    // past the end.
    ASSERT_EQ(window->StartPage->RecentFileButtons().size(), 1);
    QTest::mouseClick(window->StartPage->RecentFileButtons().at(0).first, Qt::LeftButton);
    MainWindowViewModel *vm = window->DataContext();
    // The result is not looked at here, because the assertion on the next line covers a failed
    // open.
    WaitForOpen(*vm);
    ASSERT_TRUE(vm->IsFileOpen());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvell - pages.quorvell"));
    EXPECT_FALSE(window->Tabs->isTabVisible(0));
    // Page 0 is the start page and pages 1 to 5 belong to the file; the two groups are never
    // visible together.
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(window->Tabs->isTabVisible(i)) << i;
    EXPECT_EQ(window->Tabs->currentIndex(), 1);
    EXPECT_TRUE(window->TransactionPage->isVisible());
    EXPECT_TRUE(window->Toolbar->FileMenuButton->isVisible());
    EXPECT_TRUE(window->Toolbar->TransactionTabOperationsSection->isVisible());
    EXPECT_FALSE(window->Toolbar->AccountTabOperationsSection->isVisible());
    EXPECT_TRUE(window->Toolbar->AddTransactionButton->isEnabled());
    // Editing needs a selected entry and the new file has none, while adding is possible at once.
    EXPECT_FALSE(window->Toolbar->EditTransactionButton->isEnabled()) << "no journal entry selected";

    // The index is set on the widget and read from the view model, so this checks the way from the
    // view to the model as well as the change of tool bar section.
    window->Tabs->setCurrentIndex(2);
    EXPECT_EQ(vm->SelectedTabIndex(), 2);
    EXPECT_TRUE(window->Toolbar->AccountTabOperationsSection->isVisible());
    EXPECT_FALSE(window->Toolbar->TransactionTabOperationsSection->isVisible());

    // No events are processed between this call and the checks, so the tabs and the tool bar must
    // switch back within the call itself.
    vm->CloseFile();
    EXPECT_TRUE(window->Tabs->isTabVisible(0));
    EXPECT_EQ(window->Tabs->currentIndex(), 0);
    EXPECT_FALSE(window->Toolbar->FileMenuButton->isVisible());
}

namespace {

// Counts the pages that were shown while it watched.
class ShowCounter : public QObject
{
public:
    // Returning false passes the event on, so the watched page behaves just as it would without
    // the filter.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A page adds its name once per Show event, so one shown twice appears twice. A page
        // without a name still adds an empty entry, which makes the list non-empty.
        if (event->type() == QEvent::Show) Shown.append(watched->objectName());
        return false;
    }
    QStringList Shown;
};

} // namespace

TEST_F(MainWindowTest, ClosingAFileGoesStraightToTheStartPage)
{
    // Whichever page of the file is selected, no other page of it is shown (and laid out for the
    // closed file) on the way to the start page.
    const QString path = MakeDataFile("straight.quorvell");
    auto window = Show();
    MainWindowViewModel *vm = window->DataContext();
    // The file is opened again in each pass, since the close at the end of the previous one left
    // none open.
    for (int selected = 1; selected <= 5; ++selected) {
        vm->OpenFileByPathAsync(path);
        ASSERT_TRUE(WaitForOpen(*vm));
        window->Tabs->setCurrentIndex(selected);
        // Delivers the show events caused by selecting the page now, before the counter watches,
        // so that they are not counted against the close.
        QApplication::processEvents();
        // A new counter for each pass starts with an empty list. Qt drops an event filter when its
        // object is destroyed, so none are left on the pages.
        ShowCounter counter;
        // Starts at 1 because the start page is expected to be shown; watching it would make each
        // pass fail.
        for (int page = 1; page < window->Tabs->count(); ++page)
            window->Tabs->widget(page)->installEventFilter(&counter);
        vm->CloseFile();
        // The counter is still watching here, so a page shown by an event that the close only
        // queued is caught too.
        QApplication::processEvents();
        EXPECT_TRUE(counter.Shown.isEmpty()) << selected << ": " << counter.Shown.join(u' ').toStdString();
        EXPECT_EQ(window->Tabs->currentIndex(), 0) << selected;
        EXPECT_TRUE(window->StartPage->isVisible()) << selected;
    }
}

TEST_F(MainWindowTest, TheJournalKeepsItsRowsAfterAClose)
{
    // The emptied journal takes a new row header: the rows of the next file look the same.
    const QString path = MakeDataFile("rows.quorvell");
    auto window = Show();
    MainWindowViewModel *vm = window->DataContext();
    // The grid is fetched once and used across close and reopen: the page keeps the same view and
    // only its header is replaced.
    QTableView *grid = window->TransactionPage->Grid();
    vm->OpenFileByPathAsync(path);
    ASSERT_TRUE(WaitForOpen(*vm));
    SQLiteDatabaseInterface &db = *vm->DbInterface();
    const int bank = db.CreateAccount(QStringLiteral("Bank"), {}, AccountTyp::Asset, 1, true, 0);
    const int food = db.CreateAccount(QStringLiteral("Food"), {}, AccountTyp::Expense, 3, true, 0);
    db.CreateTransaction(QStringLiteral("2026-01-05"), bank, food, QStringLiteral("Bread"), {}, 3.5);
    // The new entry reaches the journal's model later than the database call returns, and row 0
    // must exist before its height can be read.
    ASSERT_TRUE(WaitUntil([&] { return grid->model()->rowCount() == 1; }));
    const int height = grid->rowHeight(0);
    // Only this address is compared after the close. The old header must not be dereferenced
    // there, as it may have been deleted by then.
    const QHeaderView *header = grid->verticalHeader();
    vm->CloseFile();
    QApplication::processEvents();
    EXPECT_NE(grid->verticalHeader(), header);
    vm->OpenFileByPathAsync(path);
    ASSERT_TRUE(WaitForOpen(*vm));
    // The entry was written to the file before the close, so it has to be there again. Without a
    // row the height check below would have nothing to measure.
    ASSERT_GT(grid->model()->rowCount(), 0);
    EXPECT_EQ(grid->rowHeight(0), height);
    // A new header has to be attached to the model as well, or its section count would not match
    // the rows.
    EXPECT_EQ(grid->verticalHeader()->count(), grid->model()->rowCount());
    EXPECT_TRUE(grid->verticalHeader()->isHidden());
}

namespace {

// The box of the pixels that differ from the corner pixel (the background), and their summed
// difference: how much a widget draws, and how strongly.
struct Ink
{
    // Starts as a null rectangle and stays null for an image of one plain colour, which gives a
    // width and height of 0.
    QRect Box;
    qint64 Strength = 0;
};

// Expects a non-empty image whose top left pixel is background. If a frame or symbol covered that
// corner, the real background would be counted as ink.
Ink InkOf(const QImage &image)
{
    // One format without transparency makes the colours comparable whatever format the grabbed
    // image had.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QColor background = rgb.pixelColor(0, 0);
    Ink ink;
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c = rgb.pixelColor(x, y);
            // The sum over three channels runs from 0 for equal colours to 765 for black against
            // white.
            const int d = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                          std::abs(c.blue() - background.blue());
            // Ignores faint differences: 7 in each channel gives 21 and is skipped, 8 in each
            // gives 24 and counts.
            if (d < 24) continue;
            // Uniting a null rectangle with another gives the other, so the first inked pixel
            // starts the box. Pixels at (3, 4) and (10, 6) give a box 8 wide and 3 high.
            ink.Box |= QRect(x, y, 1, 1);
            ink.Strength += d;
        }
    }
    return ink;
}

// True when the widget looks different with the keyboard focus than without.
bool ShowsFocus(QWidget *widget, QWidget *elsewhere)
{
    // As after a Tab press: styles show the focus only once the keyboard has moved it.
    widget->window()->setAttribute(Qt::WA_KeyboardFocusChange, true);
    // The focus has to leave the widget before the first picture is taken, so elsewhere must be a
    // different widget that can take the focus.
    elsewhere->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage without = widget->grab().toImage();
    widget->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // A widget that did not get the focus counts as not showing it, and the second picture is then
    // not taken.
    return widget->hasFocus() && widget->grab().toImage() != without;
}

} // namespace

TEST_F(MainWindowTest, EveryControlThatTakesTheFocusShowsIt)
{
    UserSettings::AddRecentFile(MakeDataFile("focus.quorvell"));
    auto window = Show();
    QList<QWidget *> stops;
    for (QWidget *w : window->StartPage->findChildren<QWidget *>()) {
        // Tests the TabFocus bit, so widgets with the strong or wheel policy are included because
        // those policies contain it. Hidden and disabled widgets cannot be reached by Tab and are
        // left out.
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) stops.append(w);
    }
    ASSERT_GE(stops.size(), 4) << "open, create, the check box and the recent file's two buttons";
    // The first stop is compared against the last and the others against the first. With at least
    // two stops, a widget is thus never its own counterpart.
    for (QWidget *w : stops)
        EXPECT_TRUE(ShowsFocus(w, w == stops.first() ? stops.last() : stops.first()))
            << w->metaObject()->className() << " " << w->objectName().toStdString();

    // Opens the file created above through its path in the test's home folder.
    window->DataContext()->OpenFileByPathAsync(HomePath("focus.quorvell"));
    WaitForOpen(*window->DataContext());
    ASSERT_TRUE(window->DataContext()->IsFileOpen());
    IconToolbar *bar = window->Toolbar;
    // These buttons are visible only with a file open, apart from the settings button, so they are
    // checked after the open. The tab bar serves as the place where the focus waits.
    for (QToolButton *b :
         {bar->FileMenuButton, bar->AddTransactionButton, bar->FilterTransactionsButton, bar->SettingsButton})
        EXPECT_TRUE(ShowsFocus(b, window->Tabs->tabBar())) << b->objectName().toStdString();
}

TEST_F(MainWindowTest, IconsFillTheirButtonsAndMenuColumnAndFadeWhenDisabled)
{
    auto window = Show();
    window->DataContext()->OpenFileByPathAsync(MakeDataFile("icons.quorvell"));
    WaitForOpen(*window->DataContext());
    ASSERT_TRUE(window->DataContext()->IsFileOpen());
    IconToolbar *bar = window->Toolbar;
    // Keeps the focus off the tool bar, since a focus frame would count as ink and make a small
    // icon look large enough.
    window->Tabs->tabBar()->setFocus();
    const auto check = [](QToolButton *b) {
        const Ink ink = InkOf(b->grab().toImage());
        // Only the longer side has to reach 18 pixels, so a wide but flat symbol passes too.
        EXPECT_GE(std::max(ink.Box.width(), ink.Box.height()), 18) << b->objectName().toStdString();
    };
    // The tool bar shows different sections for different tabs, so several tabs are visited to
    // bring their buttons into view.
    for (int tab : {1, 4, 5}) {
        window->Tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        for (QToolButton *b : bar->findChildren<QToolButton *>()) {
            // Buttons of the other tabs' sections stay hidden and are not measured.
            if (b->isVisible()) check(b);
        }
    }
    // The File menu's symbols are icons in the icon column; the labels are the plain texts.
    const QList<QPair<QAction *, const char *>> fileItems = {
        {bar->CloseAndCarryForwardMenuItem, "CloseAndCarryForward"},
        {bar->FileSettingsButton, "FileSettings"},
        {bar->CloseFileButton, "Close"}};
    for (const auto &[action, key] : fileItems) {
        EXPECT_FALSE(action->icon().isNull()) << key;
        // Comparing with the plain resource text proves that no symbol character is mixed into the
        // label.
        EXPECT_EQ(action->text(), General::GetResource(QString::fromLatin1(key)));
    }
    // The same button enabled, then disabled in a write-protected file, draws less strongly.
    window->Tabs->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_TRUE(bar->AddTransactionButton->isEnabled());
    // The strength while enabled has to be measured now, because the same button is disabled once
    // the next file is open.
    const qint64 enabled = InkOf(bar->AddTransactionButton->grab().toImage()).Strength;
    // The open file is not closed first; opening the protected one replaces it.
    window->DataContext()->OpenFileByPathAsync(MakeDataFile("protected.quorvell", QString(), true));
    WaitForOpen(*window->DataContext());
    ASSERT_TRUE(window->DataContext()->IsWriteProtected());
    // The focus is moved away again for the same reason as before: a focus frame would add to the
    // strength of the disabled button.
    window->Tabs->tabBar()->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(bar->AddTransactionButton->isEnabled());
    EXPECT_LT(InkOf(bar->AddTransactionButton->grab().toImage()).Strength, enabled);
}

TEST_F(MainWindowTest, CtrlTabCyclesTheTabsUnlessADialogIsOpen)
{
    const QString path = MakeDataFile("cycle.quorvell");
    auto window = Show();
    MainWindowViewModel *vm = window->DataContext();
    // Without a file the start page is the only visible tab, so the shortcut has nowhere to go and
    // the index stays 0.
    PressCtrlTab();
    EXPECT_EQ(window->Tabs->currentIndex(), 0);
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    ASSERT_EQ(window->Tabs->currentIndex(), 1);
    QList<int> seen;
    // Five presses make one full round starting at tab 1: after tab 5 the cycle returns to 1 and
    // passes over the hidden start page at 0.
    for (int i = 0; i < 5; ++i) {
        PressCtrlTab();
        seen << window->Tabs->currentIndex();
    }
    EXPECT_EQ(seen, (QList<int>{2, 3, 4, 5, 1}));

    vm->SetOverlayVisible(QStringLiteral("IsAboutPanelVisible"), true);
    QApplication::processEvents();
    // Two presses would lead from tab 1 to tab 3 if the shortcut still reached the window.
    PressCtrlTab();
    PressCtrlTab();
    EXPECT_EQ(window->Tabs->currentIndex(), 1) << "a dialog keeps the window's shortcuts away";
    vm->SetOverlayVisible(QStringLiteral("IsAboutPanelVisible"), false);
    QApplication::processEvents();
    // A single press must lead to tab 2, which also shows that the two presses made during the
    // dialog were dropped and not saved up.
    PressCtrlTab();
    EXPECT_EQ(window->Tabs->currentIndex(), 2);
}

TEST_F(MainWindowTest, OverlayHostsAreStackedByTheirOrder)
{
    auto window = Show();
    const QList<OverlayHost *> hosts = window->OverlayHosts();
    // Pins the number of overlays, so adding or removing one means changing this value as well.
    EXPECT_EQ(hosts.size(), 15);
    EXPECT_EQ(window->Host(OverlayId::Message)->ZIndex(), 2000);
    EXPECT_EQ(window->Host(OverlayId::Disclaimer)->ZIndex(), 2500);
    EXPECT_EQ(window->Host(OverlayId::PasswordInput)->ZIndex(), 1003);
    MainWindowViewModel *vm = window->DataContext();
    // The terms panel is shown first and the message second, so stacking by time alone would put
    // the message on top. The orders 2500 and 2000 have to decide instead.
    vm->SetOverlayVisible(QStringLiteral("IsDisclaimerPanelVisible"), true);
    vm->ShowErrorMessage(QStringLiteral("boom"), QString());
    QApplication::processEvents();
    EXPECT_TRUE(window->Host(OverlayId::Message)->isVisible());
    // The terms panel stays above the message shown after it.
    const QObjectList children = window->children();
    // Qt paints sibling widgets in the order of their parent's child list, so a higher index means
    // lying further on top.
    EXPECT_GT(children.indexOf(window->Host(OverlayId::Disclaimer)),
              children.indexOf(window->Host(OverlayId::Message)));
    // Hides the panel again before the window is destroyed.
    vm->SetOverlayVisible(QStringLiteral("IsDisclaimerPanelVisible"), false);
}

TEST_F(MainWindowTest, EveryVisibleTextFollowsTheLanguage)
{
    auto window = Show();
    // The English texts are kept as a baseline, so the checks can tell a real change from a label
    // that never moved.
    const QString englishHeader = window->Tabs->tabText(1);
    const QString englishButton = window->StartPage->StartTabOpenFileButtonText->text();
    window->DataContext()->ChangeLanguageCommand()->Execute(QStringLiteral("de"));
    EXPECT_EQ(window->Tabs->tabText(1), General::GetResource("Transactions"));
    // Equality with the resource alone would also hold if the language had not changed at all, so
    // the text must differ from the English one too.
    EXPECT_NE(window->Tabs->tabText(1), englishHeader);
    EXPECT_EQ(window->StartPage->StartTabOpenFileButtonText->text(),
              General::GetResource("OpenExistingFile"));
    EXPECT_NE(window->StartPage->StartTabOpenFileButtonText->text(), englishButton);
    EXPECT_EQ(window->Toolbar->SettingsMenuItem->text(), General::GetResource("SettingsMenuItemText"));
    // Here the language is switched without the window's command, and the open window has to
    // follow all the same.
    AppLanguage::SetLanguage("en");
    EXPECT_EQ(window->Tabs->tabText(1), englishHeader);
}

TEST_F(MainWindowTest, QtsOwnDialogsSpeakTheChosenLanguage)
{
    auto window = Show();
    WidgetStorageProvider storage(window.get());
    // The file dialog's own buttons, as the picker shows them in each language in turn.
    QStringList typeNames;
    // Opens a picker, reads its type names and the text of Cancel, and closes it again. A dialog
    // or button that is not found gives an empty string, which then fails the comparison in the
    // loop.
    const auto cancelText = [&] {
        // The call does not block until the user has chosen, which lets the lines below inspect
        // the open dialog. The callback ignores the result, as the dialog is only ever rejected.
        storage.OpenFilePicker(
            QStringLiteral("Open"),
            {{General::GetResource(QStringLiteral("FileTypeCsv")), {QStringLiteral("*.csv")}},
             IStorageProvider::AllFiles()},
            window.get(), [](const QStringList &) {});
        QFileDialog *dialog = nullptr;
        EXPECT_TRUE(WaitUntil([&] {
            // The polled lambda stores what it finds in the outer variable, so the dialog is known
            // once the wait has succeeded.
            dialog = window->findChild<QFileDialog *>();
            return dialog && dialog->isVisible();
        }));
        if (!dialog) return QString();
        // Copied out while the dialog exists, since it is gone by the time the loop compares the
        // names.
        typeNames = dialog->nameFilters();
        QDialogButtonBox *buttons = dialog->findChild<QDialogButtonBox *>();
        QString text = buttons && buttons->button(QDialogButtonBox::Cancel)
                           ? buttons->button(QDialogButtonBox::Cancel)->text()
                           : QString();
        dialog->reject();
        // The old dialog must be gone before the next language is tried, otherwise findChild could
        // return it with its old texts.
        WaitUntil([&] { return !window->findChild<QFileDialog *>(); });
        // Button texts carry an ampersand that marks the shortcut letter. Its place differs
        // between languages and styles, so it is removed before comparing.
        return text.remove(QLatin1Char('&'));
    };
    const struct
    {
        const char *language, *cancel, *csvFiles, *allFiles;
    } cases[] = {{"de", "Abbrechen", "CSV-Dateien (*.csv)", "Alle Dateien (*)"},
                 {"fr", "Annuler", "Fichiers CSV (*.csv)", "Tous les fichiers (*)"},
                 {"en", "Cancel", "CSV files (*.csv)", "All Files (*)"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        // As the settings dialog switches it.
        AppLanguage::SetLanguage(QString::fromLatin1(c.language));
        // This call also fills typeNames, so it has to come before the check of the type names.
        EXPECT_EQ(cancelText(), QString::fromUtf8(c.cancel));
        // The type names too: ours from the tables, "all files" in Qt's own translation.
        EXPECT_EQ(typeNames, (QStringList{QString::fromUtf8(c.csvFiles), QString::fromUtf8(c.allFiles)}));
        // Looks the text up directly in the translation context of Qt's line edit, without opening
        // a context menu.
        EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy").remove(QLatin1Char('&')),
                  QString::fromUtf8(c.language == std::string("de")   ? "Kopieren"
                                    : c.language == std::string("fr") ? "Copier"
                                                                      : "Copy"))
            << "text fields' context menu";
    }
}

TEST_F(MainWindowTest, ClosingTheWindowClosesTheFileAndSavesTheBounds)
{
    const QString path = MakeDataFile("bounds.quorvell");
    auto window = Show();
    window->DataContext()->OpenFileByPathAsync(path);
    WaitForOpen(*window->DataContext());
    // Proves that the lock is there while the file is open; otherwise its absence after the close
    // would say nothing.
    ASSERT_TRUE(QFileInfo::exists(path + ".lock"));
    window->resize(900, 800);
    QApplication::processEvents();
    // With no work pending the close finishes within the call, so lock, file and stored bounds are
    // checked without waiting.
    window->close();
    EXPECT_FALSE(QFileInfo::exists(path + ".lock"));
    EXPECT_FALSE(window->DataContext()->IsFileOpen());
    // A missing value reads as 0 and fails the comparison instead of throwing.
    EXPECT_EQ(UserSettings::WindowWidth().value_or(0), 900.0);
    EXPECT_EQ(UserSettings::WindowHeight().value_or(0), 800.0);
    EXPECT_EQ(UserSettings::WindowState(), 0);
}

// The closed file's fingerprint reaches the recent files before the window goes (the process
// ends with it), whether the window closes the file or the menu did just before.
TEST_F(MainWindowTest, ClosingTheWindowRecordsTheFingerprintOfTheClosedFile)
{
    // Both ways to close run through the same checks, each with a file of its own, so that the
    // second pass cannot find the record of the first.
    for (const bool byMenu : {false, true}) {
        SCOPED_TRACE(byMenu ? "closed by the menu first" : "closed with the window");
        const QString path = MakeDataFile(byMenu ? "menu.quorvell" : "window.quorvell");
        auto window = Show();
        window->DataContext()->OpenFileByPathAsync(path);
        ASSERT_TRUE(WaitForOpen(*window->DataContext()));
        ASSERT_TRUE(window->DataContext()->IsFileOpen());
        if (byMenu) window->DataContext()->CloseFileCommand()->Execute();
        window->close();
        // The window may stay visible until the pending work for the closed file is done, so its
        // end is waited for. The record must be there by then.
        ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
        RecentFileFingerprint expected;
        ASSERT_TRUE(UserSettings::TryGetRecentFileFingerprint(path, expected));
        const auto recorded = UserSettings::Data().RecentFileMetadataByPath.Find(path);
        // A missing record is compared as an empty hash and no size, so it is reported as a
        // mismatch and never dereferenced.
        EXPECT_EQ(recorded ? recorded->ContentHash : QString(), expected.ContentHash);
        EXPECT_EQ(recorded ? recorded->FileSize : std::nullopt, expected.FileSize);
    }
}

TEST_F(MainWindowTest, PositionOnNoScreenMovesToThePrimaryScreen)
{
    // The stored bounds have to be written before the window is constructed. They are checked on a
    // window that is never shown, so the constructor must apply them.
    UserSettings::SetWindowX(-50000.7);
    UserSettings::SetWindowY(-40000.2);
    UserSettings::SetWindowWidth(760);
    UserSettings::SetWindowHeight(750);
    MainWindow window;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(window.pos())) << window.pos().x() << "," << window.pos().y();
    // Only the position is given up when it lies on no screen; the stored size is kept.
    EXPECT_EQ(window.width(), 760);

    UserSettings::SetWindowX(20.7);
    UserSettings::SetWindowY(0.2);
    MainWindow visible;
    // 20.7 becomes 20, where rounding would give 21.
    EXPECT_EQ(visible.pos().x(), 20) << "fractions are cut toward zero";
}

// Without stored bounds the window takes two thirds of the screen it is on, centred; stored bounds win.
TEST_F(MainWindowTest, AFirstWindowFitsItsScreenAndStoredBoundsWin)
{
    {
        // This window is destroyed before a size is stored, so it is built with no stored bounds
        // at all.
        MainWindow first;
        const QRect available = first.screen()->availableGeometry();
        EXPECT_EQ(first.geometry(), MainWindow::FirstWindowBounds(available, first.minimumSize()));
    }
    UserSettings::SetWindowWidth(720);
    UserSettings::SetWindowHeight(710);
    MainWindow stored;
    // A width and height alone are enough to replace the first-window size; no position is stored
    // here.
    EXPECT_EQ(stored.size(), QSize(720, 710));
}

TEST(MainWindowStatics, FirstWindowBoundsFollowTheScreen)
{
    const QSize minimum(700, 700);
    // In the first case two thirds of 1600 are 1066 with the fraction cut, and half of the
    // remaining 534 gives x = 267. Two thirds of 1000 are 666, raised to 700, and half of the
    // remaining 300 gives y = 150.
    const struct
    {
        QRect available;
        // In the last case two thirds of 1024 are 682, raised to 700, so x is 1600 + 162 = 1762.
        // The height of 700 exceeds the 570 there are, so the window starts at the top edge, y =
        // 30, and reaches below the screen.
        QRect expected;
    } cases[] = {
        {{0, 0, 1600, 1000}, {267, 150, 1066, 700}}, // two thirds, the height held at the minimum
        {{0, 0, 1280, 720}, {213, 0, 853, 700}},     // too little room to centre with a title bar
        {{0, 0, 3840, 2160}, {640, 360, 2560, 1440}},
        {{1600, 30, 1024, 570}, {1762, 30, 700, 700}}, // a second screen smaller than the minimum
    };
    for (const auto &c : cases)
        EXPECT_EQ(MainWindow::FirstWindowBounds(c.available, minimum), c.expected)
            << c.available.width() << "x" << c.available.height();
}

TEST(MainWindowStatics, RestoredBoundsFitIntoTheScreen)
{
    // Two screens side by side: the right one begins at x = 1600, where the left one ends, and is
    // smaller.
    const QRect left(0, 0, 1600, 1000), right(1600, 0, 1024, 700);
    const struct
    {
        QRect saved;
        // A window that fits is only moved: 1200 wide on a screen of 1600 may start at 400 at
        // most, and 800 high on 1000 at 200 at most. One that is too large is first cut to the
        // screen, as 1600 x 1000 becomes 1024 x 700.
        QRect expected;
    } cases[] = {
        {{100, 50, 1200, 800}, {100, 50, 1200, 800}},    // inside: unchanged
        {{1000, 500, 1200, 800}, {400, 200, 1200, 800}}, // hangs over the right and bottom edges
        {{-300, -40, 900, 700}, {0, 0, 900, 700}},       // over the left and top edges
        {{1700, 100, 1600, 1000}, {1600, 0, 1024, 700}}, // larger than the smaller screen it is on
        {{-9000, -9000, 800, 700}, {0, 0, 800, 700}},    // on no screen: the fallback area
    };
    // The last argument is the area used when the saved rectangle touches none of the screens; its
    // size is still kept if it fits.
    for (const auto &c : cases)
        EXPECT_EQ(MainWindow::FitIntoScreen(c.saved, {left, right}, left), c.expected)
            << c.saved.x() << "," << c.saved.y();

    // With the frame (a title bar of 30, borders of 4): the whole frame lies in the area.
    const QMargins frame(4, 30, 4, 4);
    const QRect small(0, 0, 1280, 720);
    const struct
    {
        QRect saved;
        // The position is that of the outer frame, the size that of the inside. The frame takes 8
        // of the width and 34 of the height, which leaves 1272 x 686 at most. An inside of 1000 x
        // 500 needs 1008 x 534, so its frame starts at 1280 - 1008 = 272 and 720 - 534 = 186.
        QRect expected;
    } framed[] = {
        {{100, 50, 800, 600}, {100, 50, 800, 600}},     // fits with its frame: unchanged
        {{0, 0, 1600, 1000}, {0, 0, 1272, 686}},        // larger than the screen
        {{600, 300, 1000, 500}, {272, 186, 1000, 500}}, // hangs over the right and bottom edges
        {{0, 0, 1280, 720}, {0, 0, 1272, 686}},         // the inner size of the screen: the frame overhangs
    };
    for (const auto &c : framed) {
        EXPECT_EQ(MainWindow::FitIntoScreen(c.saved, {small}, small, frame), c.expected)
            << c.saved.x() << "," << c.saved.y() << " " << c.saved.width() << "x" << c.saved.height();
    }
}

namespace {

// Set in the child that runs on a small screen.
const char *const kSmallScreen = "QUORVELL_TEST_SMALL_SCREEN";

} // namespace

// Run by SavedBoundsLargerThanTheScreenFitIt in a process of its own on a 1280x700 screen (a
// 1280x720 one less a panel), too low for the window's least height with its frame.
TEST_F(MainWindowTest, OnASmallScreenTheSavedWindowFitsWithItsFrame)
{
    // In an ordinary run the variable is not set, and the real screen would not have the size that
    // the checks below expect.
    if (!qEnvironmentVariableIsSet(kSmallScreen)) GTEST_SKIP() << "runs on a small screen only";
    UserSettings::SetWindowX(100);
    UserSettings::SetWindowY(50);
    // Larger than the screen in both directions, so both the width and the height have to be cut.
    UserSettings::SetWindowWidth(1600);
    UserSettings::SetWindowHeight(1000);
    auto window = Show();
    const QRect available = window->screen()->availableGeometry();
    ASSERT_EQ(available.size(), QSize(1280, 700));
    // The real size of the frame may be known only after the window is shown, so the fit may come
    // a moment later.
    EXPECT_TRUE(WaitUntil([&] { return available.contains(window->frameGeometry()); }));
    const QRect frame = window->frameGeometry();
    EXPECT_NE(frame, window->geometry()) << "the platform draws a frame";
    // As the saved size exceeds the screen both ways, the cut window with its frame has to fill
    // the available area exactly and not merely lie inside it.
    EXPECT_EQ(frame.size(), available.size()) << frame.width() << "x" << frame.height();
}

// A window saved on a larger screen opens inside a smaller one, its frame included: the offscreen
// platform's screen is set to 1280x700 for a child process.
TEST_F(MainWindowTest, SavedBoundsLargerThanTheScreenFitIt)
{
    // Keeps the child from starting a child of its own if it should run this test too.
    if (qEnvironmentVariableIsSet(kSmallScreen)) GTEST_SKIP() << "already the child";
    const QString config = HomePath(QStringLiteral("screen.json"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1280, "height": 700}]})");
    // The child reads the file at its start, so it must be closed and its buffer written out
    // first.
    file.close();
    // Starts from this process's own environment, so the child keeps what it needs to find its
    // libraries, and then adds two variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    // The child asks only whether the variable is set, so the value does not matter.
    env.insert(QString::fromLatin1(kSmallScreen), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    // Puts both output streams into one text, which the checks below print when they fail.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same executable with a filter that selects the one test by name. Renaming that
    // test means changing the filter too.
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=MainWindowTest.OnASmallScreenTheSavedWindowFitsWithItsFrame")});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code is also 0 when the filter matches nothing or the test was skipped, so the
    // output has to report one passed test as well.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST(MainWindowStatics, StoredBoundsOutOfRangeCountAsNotStored)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        // Fractions are cut toward zero, so 800.9 gives 800 and -120.5 gives -120. Values too
        // large for an int, infinities and NaN give no value, because converting them to int would
        // be undefined.
        std::optional<double> stored;
        std::optional<int> expected;
    } cases[] = {
        {std::nullopt, std::nullopt}, {800.9, 800},          {-120.5, -120},
        {1e300, std::nullopt},        {-1e12, std::nullopt}, {inf, std::nullopt},
        {std::nan(""), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MainWindow::PixelsFromSettings(c.stored), c.expected) << c.stored.value_or(-1);
}

TEST_F(MainWindowTest, CloseWaitsForEveryWorkerFlow)
{
    auto window = Show();
    MainWindowViewModel *vm = window->DataContext();
    // The flow lasts as long as this handle is held; releasing the last reference ends it.
    std::shared_ptr<void> flow = vm->BeginWorkerFlow();
    EXPECT_TRUE(vm->IsBusy());
    window->close();
    // Gives a close that was merely queued the chance to happen, so the window is visible because
    // it waits and not because nothing ran yet.
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible()) << "the close waits for the worker";
    // Ended from the worker's thread: the end is posted to the UI thread.
    std::unique_ptr<QThread> worker(QThread::create([&flow] { flow.reset(); }));
    worker->start();
    // Joins the thread, so the reference it captured is no longer in use. Waiting runs no event
    // loop here, so the posted end is handled only in the polling that follows.
    ASSERT_TRUE(worker->wait(QDeadlineTimer(5000)));
    // The close is not asked for a second time: the window remembers the request and goes once the
    // flow has ended.
    ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
    EXPECT_FALSE(vm->IsBusy());
}

TEST_F(MainWindowTest, CloseWaitsForTheFileBeingCreated)
{
    auto window = Show();
    NewFileWizardViewModel *wizard = window->DataContext()->GetNewFileWizardViewModel();
    ASSERT_TRUE(wizard);
    window->DataContext()->ShowNewFilePanel();
    // Folder, name and password choice are set up front, so that none of the steps holds back
    // GoNext.
    wizard->SetFolderPath(HomePath(""));
    wizard->SetFileName("During");
    wizard->SetSkipPassword(true);
    // The wizard has five steps, so four moves lead from the first to the summary, where creating
    // is allowed.
    for (int i = 0; i < 4; ++i)
        wizard->GoNext();
    ASSERT_TRUE(wizard->CreateCommand()->CanExecute());
    wizard->CreateCommand()->Execute();
    // Creation must still be running when the command returns, otherwise the close below would
    // have nothing to wait for.
    ASSERT_TRUE(wizard->IsCreating());
    window->close();
    EXPECT_TRUE(window->isVisible()) << "the close waits for the worker";
    // Creating and opening a whole file takes longer than a usual wait, hence the longer limit of
    // 20000.
    ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }, 20000));
    const QString path = HomePath("During.quorvell");
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(path + ".lock")) << "the created file was opened and closed again";
    EXPECT_FALSE(window->DataContext()->IsFileOpen());
}

TEST(MainWindowStatics, WaylandTestsAreExactNegations)
{
    using Env = std::map<QString, QString>;
    // The session type is compared without regard to case but not trimmed, so "WayLand" counts and
    // "wayland " does not. A display name made of blanks counts as none.
    const std::pair<Env, bool> cases[] = {
        {{}, false},
        {{{"XDG_SESSION_TYPE", "x11"}}, false},
        {{{"XDG_SESSION_TYPE", "WayLand"}}, true},
        {{{"XDG_SESSION_TYPE", "wayland "}}, false},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {{{"WAYLAND_DISPLAY", "  "}}, false},
    };
    for (const auto &[vars, suppress] : cases) {
        // Stands in for the real environment, so the result does not depend on the machine. The
        // init-capture takes a copy, as a structured binding cannot be captured by name before
        // C++20.
        auto reader = [vars = vars](const QString &name) -> std::optional<QString> {
            auto it = vars.find(name);
            return it == vars.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        // Each case asks both functions with the same reader: one must give exactly the opposite
        // of the other.
        EXPECT_EQ(MainWindow::ShouldSuppressProgrammaticTabFocusRestore(true, reader), suppress);
        EXPECT_EQ(StartTab::ShouldAutoFocusPrimaryAction(true, reader), !suppress);
    }
    // With the first argument false the answer is false, although the reader is only a
    // default-made one.
    EXPECT_FALSE(MainWindow::ShouldSuppressProgrammaticTabFocusRestore(false, {}));
    EXPECT_EQ(MainWindow::GetTabItemNameForIndex(5), QStringLiteral("InOutEvalTabItem"));
    // Page 5 is the last one, and an index beyond it gives a null string, not merely an empty one.
    EXPECT_TRUE(MainWindow::GetTabItemNameForIndex(6).isNull());
}

TEST_F(MainWindowTest, PasswordPromptAtStartUpTakesTheKeyboard)
{
    const QString path = MakeDataFile("startup.quorvell", QStringLiteral("pw"));
    // The open is posted by the constructor and may run before the window is shown or active.
    auto window = std::make_unique<MainWindow>(path);
    QApplication::processEvents();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(WaitUntil([&] { return window->Host(OverlayId::PasswordInput)->isVisible(); }));
    // The prompt becomes visible before its box has to have the focus, so the focus is awaited
    // separately. It can be null in between, hence the check before the name is read.
    ASSERT_TRUE(WaitUntil([&] {
        QWidget *focus = QApplication::focusWidget();
        return focus && focus->objectName() == QLatin1String("PasswordInputBox");
    }));
    // The keys go to whichever widget has the focus, as a user's would, so the prompt must really
    // hold the keyboard.
    QTest::keyClicks(QApplication::focusWidget(), "pw");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return window->DataContext()->IsFileOpen(); }));
}

TEST_F(MainWindowTest, PasswordPromptTakesTheKeyboard)
{
    const QString path = MakeDataFile("locked.quorvell", QStringLiteral("pw"));
    auto window = Show();
    MainWindowViewModel *vm = window->DataContext();

    vm->OpenFileByPathAsync(path);
    // The result is left unchecked: this open ends at the password prompt and not with an open
    // file.
    WaitForOpen(*vm);
    ASSERT_TRUE(WaitUntil([&] { return window->Host(OverlayId::PasswordInput)->isVisible(); }));
    ASSERT_TRUE(WaitUntil([&] {
        QWidget *focus = QApplication::focusWidget();
        return focus && focus->objectName() == QLatin1String("PasswordInputBox");
    }));
    // Escape gives up the open, which must hide the prompt and leave no file open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !window->Host(OverlayId::PasswordInput)->isVisible(); }));
    EXPECT_FALSE(vm->IsFileOpen());

    // The same file is opened again to show that a cancelled prompt leaves nothing behind that
    // blocks the next one.
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    // Visibility and focus are asked together, so the focus alone cannot end the wait before the
    // prompt is back.
    ASSERT_TRUE(WaitUntil([&] {
        QWidget *focus = QApplication::focusWidget();
        return window->Host(OverlayId::PasswordInput)->isVisible() && focus &&
               focus->objectName() == QLatin1String("PasswordInputBox");
    }));
    QTest::keyClicks(QApplication::focusWidget(), "pw");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return vm->IsFileOpen(); }));
    EXPECT_FALSE(window->Host(OverlayId::PasswordInput)->isVisible());
    EXPECT_EQ(window->Tabs->currentIndex(), 1);
    // The closed prompt keeps no copy of the typed password.
    EXPECT_TRUE(WaitUntil([&] {
        // findChildren also returns hidden widgets, so the boxes of the closed prompt are
        // searched. None at all passes as well, since nothing is left to hold the text.
        const auto boxes = window->Host(OverlayId::PasswordInput)->findChildren<QLineEdit *>();
        return std::none_of(boxes.begin(), boxes.end(),
                            [](const QLineEdit *box) { return box->text() == QLatin1String("pw"); });
    }));
}

TEST_F(MainWindowTest, WizardOverlayGoesNextOnEnterAndCreatesOnTheSummary)
{
    auto window = Show();
    MainWindowViewModel *vm = window->DataContext();
    NewFileWizardViewModel *wizard = vm->GetNewFileWizardViewModel();
    QTest::mouseClick(window->StartPage->StartTabCreateFileButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] {
        QWidget *focus = QApplication::focusWidget();
        return window->Host(OverlayId::NewFile)->isVisible() && focus &&
               focus->objectName() == QLatin1String("FolderPathTextBox");
    }));
    EXPECT_EQ(window->Host(OverlayId::NewFile)->Overlay()->Title(), General::GetResource("Wizard_Title"));
    // Types the folder into the focused field, while the file name below is set through the view
    // model; both must end up in the same wizard.
    QTest::keyClicks(QApplication::focusWidget(), HomePath(""));
    wizard->SetFileName("ByEnter");
    // Each step takes the focus to its first field (Create on the summary), not to Cancel.
    const char *firstStops[] = {"UsernameTextBox", "TemplateBlankRadio", "SkipPasswordCheckBox",
                                "CreateButton"};
    // The loop variable is the step that Enter should lead to: the pass for 2 starts on step 1 and
    // expects the first entry of firstStops, at index step - 2 = 0.
    for (int step = 2; step <= 5; ++step) {
        QWidget *focus = QApplication::focusWidget();
        // Step 4 goes on only once "no password" is ticked (Space on its focused box).
        if (step == 5) QTest::keyClick(focus ? focus : window.get(), Qt::Key_Space);
        // Without a focus widget the window takes the key, so the test fails on the step number
        // and not on a null pointer.
        QTest::keyClick(focus ? focus : window.get(), Qt::Key_Return);
        EXPECT_EQ(wizard->CurrentStep(), step) << "Enter runs Next on the steps before the summary";
        focus = QApplication::focusWidget();
        // Enter must have moved the focus by now, since no events are processed in between. The
        // next pass relies on it, because its keys go to the widget that has the focus.
        EXPECT_EQ(focus ? focus->objectName() : QString(), QString::fromLatin1(firstStops[step - 2]));
    }
    // Going through the steps must not write anything; the file appears only after Enter on the
    // summary.
    EXPECT_FALSE(QFileInfo::exists(HomePath("ByEnter.quorvell")));
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window.get(), Qt::Key_Return);
    // The wizard also opens the file it created, so an open file is the sign that both parts are
    // done.
    ASSERT_TRUE(WaitUntil([&] { return vm->IsFileOpen(); }, 20000));
    EXPECT_FALSE(window->Host(OverlayId::NewFile)->isVisible());
    EXPECT_EQ(vm->CurrentFilePath(), HomePath("ByEnter.quorvell"));
    EXPECT_EQ(window->Tabs->currentIndex(), 1);
}

TEST_F(MainWindowTest, FilterDialogTakesTheKeyboardOnItsFirstControl)
{
    const QString path = MakeDataFile("Budget.quorvell");
    auto window = Show();
    MainWindowViewModel *vm = window->DataContext();
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    ASSERT_TRUE(WaitUntil([&] { return vm->IsFileOpen(); }));
    vm->FilterTransactionsCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return window->Host(OverlayId::TransactionFilter)->isVisible(); }));
    // The focus must land on the first control of the filter and not stay on the page behind it,
    // or Escape below would go to the wrong widget.
    EXPECT_TRUE(WaitUntil([&] {
        QWidget *focus = QApplication::focusWidget();
        return focus && focus->objectName() == QLatin1String("FilterUseDateMinCheckBox");
    }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !window->Host(OverlayId::TransactionFilter)->isVisible(); }));
}
