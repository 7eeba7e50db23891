/*
 * Walks through the main window by keyboard and checks after each step which widget has the focus
 * and which journal row is current and selected. The fixture opens a journal of five rows, and
 * RunSteps plays a table of actions and expected states on it. Press, PressAlone and Type send
 * keys as Qt events, or through xdotool when an environment variable is set. The last test sets
 * that variable and runs this program again under Xvfb, so the same fixture tests cover both ways.
 * Focus changes are partly handled by posted work, which has to be drained before a state counts
 * as final.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QProcess>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ShellFixture.h"
#include "accounts/AccountSelectorControl.h"
#include "accounts/AccountSelectorViewModel.h"
#include "accounts/AccountTab.h"
#include "controls/DraggableOverlay.h"
#include "controls/GlobalFocusTracker.h"
#include "controls/OverlayHost.h"
#include "controls/TreeDataGridFocusHelper.h"
#include "database/Defs.h"
#include "shell/IconToolbar.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"
#include "support/PostedWork.h"
#include "support/XvfbSession.h"
#include "transactions/TransactionPanel.h"
#include "transactions/TransactionPanelViewModel.h"
#include "transactions/TransactionTab.h"

namespace {

// The initialiser runs before main, so the hook is registered before any test starts. A single key
// derivation iteration keeps creating and opening data files quick.
const bool kdfHook =
    TestEnvironment::AddProcessHook([] { SQLiteDatabaseConnector::SetTestKdfIterations(1); });

// Set in the copy of this program that runs the paths again on a private X server.
const char *const kUnderX = "QUORVELL_KEYBOARD_PATHS_UNDER_X";

bool UnderX()
{
    // Only the presence of the variable counts, not its value.
    return qEnvironmentVariableIsSet(kUnderX);
}

// On the X server the keys go through the server (xdotool's XTEST), as a user's would.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (!UnderX()) {
        QWidget *target = QApplication::focusWidget();
        // Without a focus widget the key goes to the active window, so a step that starts with no
        // focus can still act.
        QTest::keyClick(target ? target : QApplication::activeWindow(), key, modifiers);
        return;
    }
    QString name;
    switch (key) {
    case Qt::Key_Tab:
        name = QStringLiteral("Tab");
        break;
    case Qt::Key_Backtab:
        // X reports Tab with Shift as a keysym of its own, which Qt turns into Key_Backtab.
        name = QStringLiteral("ISO_Left_Tab");
        break;
    case Qt::Key_Up:
        name = QStringLiteral("Up");
        break;
    case Qt::Key_Down:
        name = QStringLiteral("Down");
        break;
    case Qt::Key_Escape:
        name = QStringLiteral("Escape");
        break;
    default:
        // A key missing from the table fails the test instead of being dropped silently. A new
        // step with another key needs a case here.
        ADD_FAILURE() << "no X name for key " << key;
        return;
    }
    if (modifiers & Qt::ControlModifier) name.prepend(QStringLiteral("ctrl+"));
    // Key_Tab with Shift becomes "shift+Tab" and with Control "ctrl+Tab". Key_Backtab stays
    // "ISO_Left_Tab" even when the caller passes Shift, because that name already stands for the
    // shifted key.
    if ((modifiers & Qt::ShiftModifier) && key != Qt::Key_Backtab) name.prepend(QStringLiteral("shift+"));
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
    // waitForFinished returns false when xdotool could not start or needs more than ten seconds,
    // so the exit code is read only after it has really ended.
    EXPECT_TRUE(xdotool.waitForFinished(10000) && xdotool.exitCode() == 0) << name.toStdString();
    // Let the server's events arrive before the next step looks.
    EXPECT_TRUE(WaitForPostedWork());
}

// The X server's name of a key that is pressed and released on its own.
QString XKeyName(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Shift:
        return QStringLiteral("Shift_L");
    case Qt::Key_Control:
        return QStringLiteral("Control_L");
    case Qt::Key_Alt:
        return QStringLiteral("Alt_L");
    case Qt::Key_AltGr:
        return QStringLiteral("ISO_Level3_Shift");
    case Qt::Key_Meta:
        return QStringLiteral("Super_L");
    case Qt::Key_CapsLock:
        return QStringLiteral("Caps_Lock");
    default:
        // An unlisted key gives an empty name, so a key added to the type-ahead cases must be
        // listed here too.
        return QString();
    }
}

// A modifier key pressed and released alone, as a keyboard sends it.
void PressAlone(Qt::Key key)
{
    if (UnderX()) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), XKeyName(key)});
        EXPECT_TRUE(xdotool.waitForFinished(10000) && xdotool.exitCode() == 0) << key;
        return;
    }
    QWidget *target = QApplication::focusWidget();
    ASSERT_TRUE(target);
    // A key event carries the modifiers as the platform reports them around it: the press comes
    // before the modifier counts as held, the release while it still does. For Control that is a
    // press with no modifier and a release with ControlModifier. AltGr and CapsLock have no
    // modifier here.
    const Qt::KeyboardModifiers held = key == Qt::Key_Shift     ? Qt::ShiftModifier
                                       : key == Qt::Key_Control ? Qt::ControlModifier
                                       : key == Qt::Key_Alt     ? Qt::AltModifier
                                       : key == Qt::Key_Meta    ? Qt::MetaModifier
                                                                : Qt::NoModifier;
    // simulateEvent sends exactly one event, so the press and the release can carry different
    // modifiers.
    QTest::simulateEvent(target, true, key, Qt::NoModifier, QString(), false);
    QTest::simulateEvent(target, false, key, held, QString(), false);
}

// Text typed as a keyboard types it: a capital comes with a Shift press of its own before it
// and the Shift release after it. On the X server the server's keyboard types it.
void Type(const QString &text)
{
    if (UnderX()) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
        EXPECT_TRUE(xdotool.waitForFinished(10000) && xdotool.exitCode() == 0) << text.toStdString();
        return;
    }
    for (const QChar c : text) {
        // Looked up again for each character, because a key may move the focus and the next one
        // has to follow it.
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        const bool shift = c.isUpper();
        // Qt's key codes for Latin letters are those of the capitals, so "f" and "F" both give
        // Key_F; the text passed along keeps the real case. A character such as "-" is unchanged
        // by toUpper and maps to its own code.
        const int key = c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode());
        const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        // "Kfz-V" thus sends Shift down, K, Shift up, f, z, -, Shift down, V, Shift up. The lone
        // Shift events are the point: a selector that took them for the end of the typed text
        // would lose "Kfz-".
        if (shift) QTest::simulateEvent(target, true, Qt::Key_Shift, Qt::NoModifier, QString(), false);
        QTest::simulateEvent(target, true, key, modifiers, QString(c), false);
        QTest::simulateEvent(target, false, key, modifiers, QString(c), false);
        if (shift) QTest::simulateEvent(target, false, Qt::Key_Shift, Qt::ShiftModifier, QString(), false);
    }
}

// Opens the window on the journal tab with five transactions and waits until the focus has come to
// rest, so a test starts from a quiet state.
class KeyboardFocus : public ::testing::Test, public ShellTestBase
{
protected:
    void SetUp() override
    {
        UserSettings::SetDisclaimerAcceptedVersion(1);
        // The tracker's state is static and outlives a window, so it is cleared before and after
        // each test.
        GlobalFocusTracker::ResetForTests();
        const QString path = HomePath(QStringLiteral("keys.quorvell"));
        std::shared_ptr<SQLiteDatabaseConnector> connector =
            SQLiteDatabaseCreator().CreateDB(path, QString());
        {
            // The inner block destroys the interface before the connector is closed, and the file
            // is closed before the window opens it.
            SQLiteDatabaseInterface db(connector);
            const int bank = db.CreateAccount(QStringLiteral("Bank"), {}, AccountTyp::Asset, 1, true, 100);
            const int food = db.CreateAccount(QStringLiteral("Food"), {}, AccountTyp::Expense, 3, true, 0);
            const QString year = QString::number(QDate::currentDate().year());
            // Gives "Lunch 1" to "Lunch 5", dated 1 to 5 January of the current year. The fixed
            // zero before the day limits this loop to one-digit days.
            for (int day = 1; day <= 5; ++day)
                db.CreateTransaction(year + QStringLiteral("-01-0") + QString::number(day), bank, food,
                                     QStringLiteral("Lunch %1").arg(day), {}, day, {});
        }
        connector->Close();
        _window = std::make_unique<MainWindow>();
        _window->show();
        if (UnderX()) {
            // No window manager runs on the private server: give the window the input focus there.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(_window.get()));
            QProcess xdotool;
            xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                                      QString::number(_window->winId())});
            ASSERT_TRUE(xdotool.waitForFinished(10000) && xdotool.exitCode() == 0);
        }
        ASSERT_TRUE(QTest::qWaitForWindowActive(_window.get()));
        Vm()->OpenFileByPathAsync(path);
        WaitForOpen(*Vm());
        ASSERT_TRUE(Vm()->IsFileOpen());
        ASSERT_EQ(_window->Tabs->currentIndex(), 1);
        _journal = _window->TransactionPage->findChild<QTableView *>(QStringLiteral("transactions"));
        ASSERT_NE(_journal, nullptr);
        ASSERT_EQ(_journal->model()->rowCount(), 5);
        // Opening the file moves the focus by itself; waiting here keeps that move from landing in
        // the middle of a test's first step.
        ASSERT_TRUE(WaitUntil([&] { return Focus() != nullptr; }));
        Settle();
    }

    void TearDown() override
    {
        // gtest calls TearDown even when SetUp stopped early, so the window may not exist.
        if (_window) Vm()->CloseFile();
        _window.reset();
        // Handles what the window's destruction has posted before the tracker is cleared, so
        // nothing of the old window gets into the fresh state.
        QCoreApplication::processEvents();
        GlobalFocusTracker::ResetForTests();
    }

    MainWindowViewModel *Vm() const { return _window->DataContext(); }
    static QWidget *Focus() { return QApplication::focusWidget(); }
    QTabBar *Header() const { return _window->Tabs->tabBar(); }
    QToolButton *Settings() const { return _window->Toolbar->SettingsButton; }
    int Row() const { return TreeDataGridFocusHelper::CurrentRowIndex(_journal); }
    int SelectedRow() const
    {
        const QModelIndexList rows = _journal->selectionModel()->selectedRows();
        // -1 for no selected row and also for several, so a step that expects a row fails on a
        // selection that has grown.
        return rows.size() == 1 ? rows.first().row() : -1;
    }
    static void Settle()
    {
        // Posted work may report a focus change, and handling that change may post work again,
        // hence the second wait.
        EXPECT_TRUE(WaitForPostedWork());
        GlobalFocusTracker::ProcessPendingFocusChange();
        EXPECT_TRUE(WaitForPostedWork());
    }
    bool FocusInsideDialog() const
    {
        const QWidget *host = _window->Host(OverlayId::TransactionFilter);
        return Focus() && host->isVisible() && host->isAncestorOf(Focus());
    }

    std::unique_ptr<MainWindow> _window;
    QTableView *_journal = nullptr;
};

// One line of a keyboard path: Act runs once, Holds is asked repeatedly and must therefore change
// nothing.
struct Step
{
    const char *Name;
    std::function<void()> Act;
    std::function<bool()> Holds;
};

// Plays the steps in order, each from the state the one before has left. After a state that is not
// reached within three seconds the rest is skipped, as its failures would only follow from the
// first.
void RunSteps(const std::vector<Step> &steps)
{
    for (const Step &step : steps) {
        SCOPED_TRACE(step.Name);
        step.Act();
        const bool held = WaitUntil(step.Holds, 3000);
        EXPECT_TRUE(held)
            << "focus on "
            << GlobalFocusTracker::GetElementDebugName(QApplication::focusWidget()).toStdString();
        if (!held) return;
        EXPECT_TRUE(WaitForPostedWork());
        GlobalFocusTracker::ProcessPendingFocusChange();
        // Asked again after the pending work, because the focus can reach the right widget and
        // then be moved on by a late handler.
        EXPECT_TRUE(step.Holds()) << "did not stay";
    }
}

} // namespace

// One long path, so a step added or removed in the middle changes where the following ones start.
TEST_F(KeyboardFocus, KeyboardPathsOfTheMainWindow)
{
    // Start without a selection, as after a reload: the grid is entered at its first row.
    _journal->selectionModel()->clear();
    Settings()->setFocus(Qt::OtherFocusReason);
    Settle();
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // Returns the action instead of pressing at once: the tables are built completely before
        // RunSteps runs their first step.
        return [k, m] { Press(k, m); };
    };
    const auto on = [](QWidget *w) { return [w] { return Focus() == w; }; };
    const auto inGrid = [this](int row) {
        // Focus, current row and selected row must agree. The current row alone can survive a
        // cleared selection, and the grid would then show no row as chosen.
        return [this, row] { return Focus() == _journal && Row() == row && SelectedRow() == row; };
    };
    QTabBar *header = Header();
    QToolButton *settings = Settings();
    // Shift+Tab is sent in both forms, as Key_Backtab and as Key_Tab with Shift. The grid is
    // entered at the selected row, at the remembered one when nothing is selected, and at row 0
    // when there is neither. After three Downs from row 0 and a clear, Tab and Down must both lead
    // to row 3. Up leaves the grid only from row 0.
    RunSteps({
        {"Tab from the tool bar", key(Qt::Key_Tab), on(header)},
        {"Backtab back to the tool bar", key(Qt::Key_Backtab, Qt::ShiftModifier), on(settings)},
        {"Tab again", key(Qt::Key_Tab), on(header)},
        {"Tab with Shift back to the tool bar", key(Qt::Key_Tab, Qt::ShiftModifier), on(settings)},
        {"Tab to the header", key(Qt::Key_Tab), on(header)},
        {"Tab into the grid at the first row", key(Qt::Key_Tab), inGrid(0)},
        {"Down", key(Qt::Key_Down), inGrid(1)},
        {"Down", key(Qt::Key_Down), inGrid(2)},
        {"Shift+Tab from the grid", key(Qt::Key_Tab, Qt::ShiftModifier), on(header)},
        {"Tab into the grid at the selected row", key(Qt::Key_Tab), inGrid(2)},
        {"Backtab from the grid", key(Qt::Key_Backtab, Qt::ShiftModifier), on(header)},
        {"Down into the grid at the selected row", key(Qt::Key_Down), inGrid(2)},
        {"Up", key(Qt::Key_Up), inGrid(1)},
        {"Up", key(Qt::Key_Up), inGrid(0)},
        {"Up on the first row", key(Qt::Key_Up), on(header)},
        {"Down into the grid", key(Qt::Key_Down), inGrid(0)},
        {"Down", key(Qt::Key_Down), inGrid(1)},
        {"Down", key(Qt::Key_Down), inGrid(2)},
        {"Down", key(Qt::Key_Down), inGrid(3)},
        {"Backtab to the header", key(Qt::Key_Backtab, Qt::ShiftModifier), on(header)},
        // A reload takes the selection away; the grid's remembered row takes its place.
        {"Reload", [this] { _journal->selectionModel()->clear(); }, [this] { return SelectedRow() == -1; }},
        {"Tab into the grid at the remembered row", key(Qt::Key_Tab), inGrid(3)},
        {"Backtab to the header", key(Qt::Key_Backtab, Qt::ShiftModifier), on(header)},
        {"Reload", [this] { _journal->selectionModel()->clear(); }, [this] { return SelectedRow() == -1; }},
        {"Down into the grid at the remembered row", key(Qt::Key_Down), inGrid(3)},
    });

    // Dialogs keep Tab inside and give the focus back where it was: to the grid's row, or from
    // a tool bar button to the header.
    RunSteps({
        {"Open the filter from the grid", [this] { Vm()->FilterTransactionsCommand()->Execute(); },
         [this] { return FocusInsideDialog(); }},
        {"Tab stays inside", key(Qt::Key_Tab), [this] { return FocusInsideDialog(); }},
        {"Tab stays inside", key(Qt::Key_Tab), [this] { return FocusInsideDialog(); }},
        {"Backtab stays inside", key(Qt::Key_Backtab, Qt::ShiftModifier),
         [this] { return FocusInsideDialog(); }},
        {"Tab with Shift stays inside", key(Qt::Key_Tab, Qt::ShiftModifier),
         [this] { return FocusInsideDialog(); }},
        {"Up stays inside", key(Qt::Key_Up), [this] { return FocusInsideDialog(); }},
        {"Ctrl+Tab does nothing", key(Qt::Key_Tab, Qt::ControlModifier),
         [this] { return FocusInsideDialog() && _window->Tabs->currentIndex() == 1; }},
        {"Escape returns to the grid's row", key(Qt::Key_Escape), inGrid(3)},
        {"Open the filter from the tool bar",
         [this] { QTest::mouseClick(_window->Toolbar->FilterTransactionsButton, Qt::LeftButton); },
         [this] { return FocusInsideDialog(); }},
        {"Escape returns to the header", key(Qt::Key_Escape), on(header)},
    });
    // Both dialogs have closed, so no saved focus may be left to be restored later.
    EXPECT_EQ(GlobalFocusTracker::FocusStackDepth(), 0);

    // A tab chosen with the mouse puts the focus into its grid.
    auto *accounts = _window->AccountPage->findChild<QTreeView *>(QStringLiteral("accounts"));
    ASSERT_NE(accounts, nullptr);
    RunSteps({
        {"Click the accounts tab",
         [this] { QTest::mouseClick(Header(), Qt::LeftButton, {}, Header()->tabRect(2).center()); },
         [accounts] { return Focus() == accounts && accounts->currentIndex().isValid(); }},
        {"Up to the header", key(Qt::Key_Up), on(header)},
    });
}

TEST_F(KeyboardFocus, ADialogFromTheJournalGivesTheFocusBackToItsRow)
{
    // The dialog is opened from the grid's row, as with Enter or a double click; closed with
    // Escape, and with OK after a change that reloads the journal.
    const auto inGrid = [this](int row) {
        return [this, row] { return Focus() == _journal && Row() == row && SelectedRow() == row; };
    };
    const auto dialogHasFocus = [this] {
        QWidget *host = _window->Host(OverlayId::Transaction);
        // The dialog is checked as a whole, since the steps do not depend on which of its fields
        // gets the focus first.
        return Focus() && host->isVisible() && host->isAncestorOf(Focus());
    };
    const auto openOnRow = [this](int row) {
        return [this, row] {
            // The grid gets the focus before the command runs, and Settle lets the tracker notice
            // it. Otherwise the dialog might have no grid row to give the focus back to. The
            // command has no argument and takes the selected row.
            _journal->setFocus(Qt::TabFocusReason);
            _journal->selectRow(row);
            Settle();
            Vm()->EditTransactionCommand()->Execute();
        };
    };
    const auto key = [](Qt::Key k) { return [k] { Press(k); }; };
    RunSteps({
        {"Open on row 2", openOnRow(2), dialogHasFocus},
        {"Escape", key(Qt::Key_Escape), inGrid(2)},
        {"Down still moves in the grid", key(Qt::Key_Down), inGrid(3)},
        {"Open on row 3", openOnRow(3), dialogHasFocus},
        {"OK after a change",
         [this] {
             // Only the text changes and the date stays, so after the reload the same transaction
             // is expected at row 3 again.
             Vm()->TransactionPanelViewModel()->SetText(QStringLiteral("Changed"));
             ASSERT_TRUE(Vm()->TransactionPanelViewModel()->OKCommand()->Execute());
         },
         inGrid(3)},
        {"Up still moves in the grid", key(Qt::Key_Up), inGrid(2)},
    });
    EXPECT_EQ(GlobalFocusTracker::FocusStackDepth(), 0);
}

// Type-ahead in the account selectors of a German household, capitals typed with Shift: the
// typed text picks the account it names, and never a group or type root the dialog cannot book.
TEST_F(KeyboardFocus, TypeAheadTakesCapitalsAndSkipsAccountsThatCannotBeBooked)
{
    SQLiteDatabaseInterface &db = *Vm()->DbInterface();
    const auto add = [&db](const char *name, AccountTyp type, int parent, bool bookable = true) {
        // fromUtf8 keeps umlauts intact should a name contain one. Accounts are bookable unless
        // the caller says otherwise.
        return db.CreateAccount(QString::fromUtf8(name), {}, type, parent, bookable, 0);
    };
    // Listed in this order: Bestände, Einnahmen, Ausgaben.
    for (const char *name : {"Girokonto Postbank", "Girokonto Sparkasse", "Sparkonto", "Volksbank Giro"})
        add(name, AccountTyp::Asset, Defs::AssetsAccountId);
    add("Gehalt", AccountTyp::Income, Defs::IncomeAccountId);
    // A group that cannot be booked, with a bookable child whose name begins with the same word.
    // Typing "Sonstige" matches both, and only the child may be chosen.
    const int other = add("Sonstige", AccountTyp::Income, Defs::IncomeAccountId, false);
    add("Sonstige Einnahmen", AccountTyp::Income, other);
    for (const char *name : {"Kfz-Steuer", "Kfz-Versicherung", "Lebensmittel"})
        add(name, AccountTyp::Expense, Defs::ExpensesAccountId);
    Vm()->ChangeLanguageCommand()->Execute(QStringLiteral("de"));
    struct English
    {
        MainWindowViewModel *Vm;
        // A destructor also runs when an ASSERT leaves the test early, so the language is set back
        // in every case. It runs before TearDown, while the view model still exists.
        ~English() { Vm->ChangeLanguageCommand()->Execute(QStringLiteral("en")); }
    } english{Vm()};

    // Source picks the selector, true for the source account and false for the target. Key_unknown
    // in Alone means that no lone key is pressed.
    struct Case
    {
        bool Source;
        const char *Typed;
        Qt::Key Alone; // pressed and released on its own before the last character
        const char *Chosen;
    };
    // The last character decides in the longer texts: "Kfz-" also fits "Kfz-Steuer", and
    // "Girokonto " also fits "Girokonto Postbank". In the cases with a lone key, a selector that
    // forgot "Kfz-" on that key would be left with "V", which does not begin "Kfz-Versicherung".
    const Case cases[] = {
        {false, "Kfz-V", Qt::Key_unknown, "Kfz-Versicherung"},
        {true, "Girokonto S", Qt::Key_unknown, "Girokonto Sparkasse"},
        {true, "Sonstige E", Qt::Key_unknown, "Sonstige Einnahmen"},
        {true, "Sonstige", Qt::Key_unknown, "Sonstige Einnahmen"}, // not the group "Sonstige"
        {false, "Kfz-V", Qt::Key_Control, "Kfz-Versicherung"},
        {false, "Kfz-V", Qt::Key_Alt, "Kfz-Versicherung"},
        {false, "Kfz-V", Qt::Key_AltGr, "Kfz-Versicherung"},
        {false, "Kfz-V", Qt::Key_Meta, "Kfz-Versicherung"},
        {false, "Kfz-V", Qt::Key_CapsLock, "Kfz-Versicherung"}, // twice: on and off again
    };
    QWidget *host = _window->Host(OverlayId::Transaction);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Typed) + " alone " + std::to_string(c.Alone));
        // A fresh dialog: its selectors have no typed text yet.
        Vm()->OpenNewTransactionDialog();
        ASSERT_TRUE(WaitUntil([&] { return host->isVisible() && host->isAncestorOf(Focus()); }));
        auto *dialog = qobject_cast<TransactionPanel *>(
            _window->Host(OverlayId::Transaction)->Overlay()->DialogContent());
        ASSERT_TRUE(dialog);
        AccountSelectorControl *selector =
            c.Source ? dialog->SourceAccountSelector : dialog->TargetAccountSelector;
        AccountSelectorViewModel *model = selector->ViewModel();
        // Makes sure that the keys and the later look at the chosen account concern the same
        // selector.
        ASSERT_EQ(model, c.Source ? Vm()->TransactionPanelViewModel()->SourceAccountSelectorVM()
                                  : Vm()->TransactionPanelViewModel()->TargetAccountSelectorVM());
        selector->setFocus(Qt::TabFocusReason);
        // Type sends its keys to the focus widget, so the selector must have the focus before the
        // first one.
        ASSERT_TRUE(WaitUntil([&] { return Focus() == selector; }));
        const QString typed = QString::fromUtf8(c.Typed);
        // For "Kfz-V" this types "Kfz-", then comes the lone key, then "V".
        Type(typed.chopped(1));
        if (c.Alone != Qt::Key_unknown) PressAlone(c.Alone);
        // The second press switches the lock off again. On the X server it would otherwise stay on
        // for the following text and the following cases.
        if (c.Alone == Qt::Key_CapsLock) PressAlone(c.Alone);
        Type(typed.right(1));
        const QString chosen = QString::fromUtf8(c.Chosen);
        const auto name = [model] {
            const AccountViewModel *account = model->SelectedParentAccount();
            // No chosen account gives an empty name, which equals none of the expected ones.
            return account ? account->Name() : QString();
        };
        EXPECT_TRUE(WaitUntil([&] { return name() == chosen; }, 3000)) << name().toStdString();
        Settle();
        // Compared again after the posted work, in case a late update replaces the choice.
        EXPECT_EQ(name(), chosen);
        // Escape closes the dialog without booking, so each case begins with the same accounts and
        // no open dialog.
        Press(Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([&] { return !host->isVisible(); }));
    }
}

// Offscreen focus can differ from a real display: the same paths once more on an X server.
TEST(KeyboardFocusOnX, KeyboardPathsHoldOnARealXServer)
{
    // Keeps the copy from starting a further copy of itself when it is run without the filter used
    // below.
    if (UnderX()) GTEST_SKIP() << "already on the X server";
    if (!XvfbSession::IsAvailable()) GTEST_SKIP() << "Xvfb is not installed";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    XvfbSession x;
    QString error;
    ASSERT_TRUE(x.Start(&error)) << error.toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set in a copy of the environment, so only the child sees it and the tests of this process
    // keep using Qt events.
    env.insert(QString::fromLatin1(kUnderX), QStringLiteral("1"));
    // Under LeakSanitizer the child would fail on leaks inside the system's D-Bus library, which
    // are not ours; this process keeps checking its own.
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS"}) {
        const QString key = QString::fromLatin1(name);
        const QString options = env.value(key);
        // Options are separated by colons and a later one wins, so "a=1" becomes
        // "a=1:detect_leaks=0" and an earlier detect_leaks is overridden.
        env.insert(key, options.isEmpty() ? QStringLiteral("detect_leaks=0")
                                          : options + QStringLiteral(":detect_leaks=0"));
    }
    // The dot in the filter ends the suite name, so KeyboardFocusOnX is not matched.
    QProcess *run = x.StartProgram(QCoreApplication::applicationFilePath(),
                                   {QStringLiteral("--gtest_filter=KeyboardFocus.*")}, env);
    ASSERT_TRUE(run->waitForStarted(10000));
    // Two minutes for the whole child run, which includes every xdotool call.
    ASSERT_TRUE(run->waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(run->readAll());
    EXPECT_EQ(run->exitCode(), 0) << output.toStdString();
    // The exit code is also 0 when the filter matches no test, so the count proves that the paths
    // really ran. It is the number of KeyboardFocus tests above and must be changed along with
    // them.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 3 tests"))) << output.toStdString();
}
