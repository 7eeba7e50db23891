/*
 * Walks the main window through its views with a data file whose names, texts and path contain
 * markup, and fails wherever such a text would be rendered instead of shown as typed. MakeFile
 * writes the encrypted file, the test body opens one view or dialog after another, and Look
 * inspects the live widgets after each. A view must therefore be open, with its posted work done,
 * before Look runs. Select and Escape keep the walk moving: one picks the item a dialog is about,
 * the other closes the dialog before the next opens.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ShellFixture.h"
#include "accounts/AccountTab.h"
#include "controls/OverlayHost.h"
#include "core/OverlayDialogHelper.h"
#include "dialogs/CarryForwardOptionsPanelViewModel.h"
#include "dialogs/NewFileWizardViewModel.h"
#include "dialogs/UnusedAccountsPanelViewModel.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"
#include "shell/StartTab.h"
#include "shell/YearEndCloseFlow.h"
#include "support/PostedWork.h"
#include "support/TestEnvironment.h"
#include "templates/TemplateTab.h"
#include "transactions/TransactionTab.h"

// Names, paths, descriptions and other texts from the user or the file are shown literally: a
// walk through every view with such texts written as markup looks at each label and tool tip.
namespace {

// The initialiser runs before main, so the hook is registered before any test creates or opens an
// encrypted file.
const bool kdfHook =
    TestEnvironment::AddProcessHook([] { SQLiteDatabaseConnector::SetTestKdfIterations(1); });

// Every text the file supplies carries it; Qt would take each for rich text.
const QString kMark = QStringLiteral("<b>");

// Builds a path for failure messages, outermost parent first; widgets without an object name are
// skipped. A label "text" in an unnamed frame inside "dialog" gives "dialog/text".
QString NameOf(const QWidget *w)
{
    QStringList chain;
    for (; w; w = w->parentWidget())
        if (!w->objectName().isEmpty()) chain.prepend(w->objectName());
    return chain.join(QLatin1Char('/'));
}

// Visits the model depth first and appends to `found`. The recursion ends where a row reports no
// children, so a flat table is done after one level.
void CollectToolTips(const QAbstractItemModel &model, const QModelIndex &parent, const QString &where,
                     QStringList &found)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        for (int column = 0; column < model.columnCount(parent); ++column) {
            const QModelIndex index = model.index(row, column, parent);
            const QString tip = index.data(Qt::ToolTipRole).toString();
            if (tip.contains(kMark)) found << where + QStringLiteral(" row tool tip: ") + tip;
        }
        // Child rows hang under the item in column 0, as Qt's tree views expect, so the other
        // columns are not descended into.
        CollectToolTips(model, model.index(row, 0, parent), where, found);
    }
}

// Every label, widget tool tip and item tool tip that would show the mark as markup.
QStringList RichShowings()
{
    QStringList found;
    // allWidgets also returns hidden widgets, so a wrong label on a page that is not in front is
    // reported too.
    for (QWidget *w : QApplication::allWidgets()) {
        // AutoText, QLabel's default, counts as a failure as well: Qt would guess the format from
        // the content and take the mark for rich text.
        if (auto *label = qobject_cast<QLabel *>(w))
            if (label->text().contains(kMark) && label->textFormat() != Qt::PlainText)
                found << QStringLiteral("label ") + NameOf(label) + QStringLiteral(": ") + label->text();
        // A tool tip has no text format to set, so the raw mark must not occur in it at all. An
        // escaped tip passes, because "&lt;b&gt;" does not contain "<b>".
        if (w->toolTip().contains(kMark))
            found << QStringLiteral("tool tip of ") + NameOf(w) + QStringLiteral(": ") + w->toolTip();
        // Item tool tips come from the model, not from a widget. Starting at rootIndex limits the
        // search to the part of the model this view shows.
        if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model())
            CollectToolTips(*view->model(), view->rootIndex(), NameOf(view), found);
    }
    return found;
}

// How many labels show the mark at all: proves that a step showed the texts it is meant to.
int MarkedLabels()
{
    // Unlike RichShowings, this asks for visible labels, since a hidden one would not prove that
    // the current view shows the text.
    int count = 0;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *label = qobject_cast<QLabel *>(w);
            label && label->isVisible() && label->text().contains(kMark))
            ++count;
    return count;
}

class UserTextTest : public ::testing::Test, public ShellTestBase
{
protected:
    void SetUp() override { UserSettings::SetDisclaimerAcceptedVersion(1); }

    QString MakeFile()
    {
        // The file name carries an opening tag alone: the slash of a closing tag would be read as
        // a folder separator.
        const QString path = HomePath(kMark + QStringLiteral("Budget.quorvell"));
        std::shared_ptr<SQLiteDatabaseConnector> connector =
            SQLiteDatabaseCreator().CreateDB(path, QStringLiteral("pw"));
        {
            SQLiteDatabaseInterface db(connector);
            db.ChangeGeneral(kMark + QStringLiteral("Sam</b>"), kMark + QStringLiteral("note</b>"), 2026,
                             false, QStringLiteral("EUR"), false);
            _big = db.CreateAccount(kMark + QStringLiteral("Big</b>"), kMark + QStringLiteral("desc</b>"),
                                    AccountTyp::Asset, 1, true, 10);
            // No transaction or template uses this account, which gives the unused accounts panel
            // at the end of the walk something to list.
            db.CreateAccount(kMark + QStringLiteral("Idle</b>"), QString(), AccountTyp::Asset, 1, true, 0);
            const int food = db.CreateAccount(kMark + QStringLiteral("Food</b>"), QString(),
                                              AccountTyp::Expense, 3, true, 0);
            db.CreateTransaction(QStringLiteral("2026-01-02"), _big, food,
                                 kMark + QStringLiteral("lunch</b>"), {}, 4.5, {});
            db.CreateTemplate(kMark + QStringLiteral("Tpl</b>"), _big, food,
                              kMark + QStringLiteral("text</b>"), 3, false);
        }
        // Closed here so that the window later opens the file through a connection of its own.
        connector->Close();
        return path;
    }

    // Uses EXPECT, so one bad view does not hide the findings of the views after it. Pass
    // `showsMarkedLabel` where a label must carry file text; item views and input fields do not
    // count as labels.
    void Look(const char *view, bool showsMarkedLabel = false)
    {
        SCOPED_TRACE(view);
        QApplication::processEvents();
        const QStringList found = RichShowings();
        EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
        // Without this count, a view that shows no text at all would pass the check above.
        if (showsMarkedLabel) {
            EXPECT_GT(MarkedLabels(), 0) << "the view shows no file text";
        }
    }
    void Escape(OverlayHost *host)
    {
        // The key goes to the focused widget, as it would for a user, and to the window if nothing
        // has the focus.
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : _window.get(), Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([host] { return !host->isVisible(); }));
    }
    void Select(QAbstractItemView *view, const QString &shown)
    {
        // The search stops at the first hit, so the size is 0 or 1. The check below tells found
        // from missing; it does not detect duplicates.
        const QModelIndexList hits = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, shown,
                                                          1, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(hits.size(), 1) << shown.toStdString();
        view->selectionModel()->setCurrentIndex(hits.first(), QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
    }

    std::unique_ptr<MainWindow> _window;
    int _big = 0;
};

} // namespace

TEST_F(UserTextTest, EveryViewShowsFileAndUserTextLiterally)
{
    const QString path = MakeFile();
    UserSettings::AddRecentFile(path);
    _window = std::make_unique<MainWindow>();
    _window->show();
    // Qt reports a focus widget only while a window of the application is active, and Escape
    // relies on that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(_window.get()));
    MainWindowViewModel *vm = _window->DataContext();
    // As the application object does: messages of the pages go to this window.
    OverlayDialogHelper::SetHost(vm);
    // A scope guard: the deleter ignores the pointer and resets the host, so the view model is not
    // deleted here. It runs when the test body ends, early returns included, while _window still
    // exists.
    const std::unique_ptr<void, void (*)(void *)> unset(
        vm, [](void *) { OverlayDialogHelper::SetHost(nullptr); });
    Look("start page");

    // No password is passed for an encrypted file, so the open ends in the prompt, which names the
    // file.
    vm->OpenFileByPathAsync(path);
    WaitForOpen(*vm);
    ASSERT_TRUE(WaitUntil([&] { return _window->Host(OverlayId::PasswordInput)->isVisible(); }));
    Look("password prompt", true);
    Escape(_window->Host(OverlayId::PasswordInput));

    vm->OpenFileByPathAsync(path, QStringLiteral("pw"), QString(), QString(), false);
    WaitForOpen(*vm);
    ASSERT_TRUE(WaitUntil([&] { return vm->IsFileOpen(); }));
    // Starts at 1; the start page was looked at above. The steps below use index 1 for
    // transactions, 2 for accounts and 3 for templates.
    for (int tab = 1; tab < _window->Tabs->count(); ++tab) {
        _window->Tabs->setCurrentIndex(tab);
        ASSERT_TRUE(WaitForPostedWork());
        Look(qPrintable(QStringLiteral("tab ") + _window->Tabs->tabText(tab)));
    }

    _window->Tabs->setCurrentIndex(1);
    auto *journal = _window->TransactionPage->findChild<QTableView *>(QStringLiteral("transactions"));
    ASSERT_NE(journal, nullptr);
    journal->selectRow(0);
    vm->EditTransactionCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return _window->Host(OverlayId::Transaction)->isVisible(); }));
    Look("transaction dialog");
    Escape(_window->Host(OverlayId::Transaction));
    vm->FilterTransactionsCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return _window->Host(OverlayId::TransactionFilter)->isVisible(); }));
    Look("filter dialog");
    Escape(_window->Host(OverlayId::TransactionFilter));

    _window->Tabs->setCurrentIndex(2);
    auto *accounts = _window->AccountPage->findChild<QTreeView *>(QStringLiteral("accounts"));
    ASSERT_NE(accounts, nullptr);
    Select(accounts, kMark + QStringLiteral("Big</b>"));
    vm->EditAccountCommand()->Execute(_big);
    ASSERT_TRUE(WaitUntil([&] { return _window->Host(OverlayId::Account)->isVisible(); }));
    Look("account dialog");
    Escape(_window->Host(OverlayId::Account));
    // The account is used by a transaction and a template, so the request ends in a message
    // instead of a deletion.
    vm->DeleteAccountCommand()->Execute(_big);
    ASSERT_TRUE(WaitUntil([&] { return _window->Host(OverlayId::Message)->isVisible(); }));
    Look("refused deletion", true);
    Escape(_window->Host(OverlayId::Message));

    _window->Tabs->setCurrentIndex(3);
    auto *templates = _window->TemplatePage->findChild<QAbstractItemView *>(QStringLiteral("templates"));
    ASSERT_NE(templates, nullptr);
    Select(templates, kMark + QStringLiteral("Tpl</b>"));
    vm->EditTemplateCommand()->Execute(kMark + QStringLiteral("Tpl</b>"));
    ASSERT_TRUE(WaitUntil([&] { return _window->Host(OverlayId::Template)->isVisible(); }));
    Look("template dialog");
    Escape(_window->Host(OverlayId::Template));

    const std::vector<std::pair<Command *, OverlayHost *>> panels = {
        {vm->ShowFileSettingsCommand(), _window->Host(OverlayId::DatabaseSettings)},
        {vm->ShowSettingsCommand(), _window->Host(OverlayId::Settings)},
        {vm->ShowAboutCommand(), _window->Host(OverlayId::About)},
    };
    for (const auto &[command, host] : panels) {
        command->Execute();
        // The init-capture copies the pointer, because C++17 does not let a lambda capture a
        // structured binding by name.
        ASSERT_TRUE(WaitUntil([host = host] { return host->isVisible(); }));
        Look(qPrintable(host->objectName()));
        Escape(host);
    }

    vm->CloseAndCarryForwardCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return _window->Host(OverlayId::CarryForwardOptions)->isVisible(); }));
    Look("carry-forward options");
    vm->YearEndClose()->GetCarryForwardOptionsPanelViewModel()->ContinueCommand()->Execute();
    // The accounts are scanned before this panel appears, so the wait gets a limit of its own.
    ASSERT_TRUE(WaitUntil([&] { return _window->Host(OverlayId::UnusedAccounts)->isVisible(); }, 20000));
    Look("unused accounts", true);
    vm->YearEndClose()->GetUnusedAccountsPanelViewModel()->CancelCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return !_window->Host(OverlayId::UnusedAccounts)->isVisible(); }));

    vm->CloseFile();
    QTest::mouseClick(_window->StartPage->StartTabCreateFileButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return _window->Host(OverlayId::NewFile)->isVisible(); }));
    NewFileWizardViewModel *wizard = vm->GetNewFileWizardViewModel();
    wizard->SetFolderPath(HomePath(QString()));
    wizard->SetFileName(kMark + QStringLiteral("New"));
    wizard->SetUsername(kMark + QStringLiteral("Kim</b>"));
    wizard->SetSkipPassword(true);
    // Four calls lead from step 1 to step 5. The check after the loop catches a step that refused
    // to advance.
    for (int step = 2; step <= 5; ++step)
        wizard->NextCommand()->Execute();
    ASSERT_EQ(wizard->CurrentStep(), 5);
    Look("wizard summary", true);
    Escape(_window->Host(OverlayId::NewFile));
}
