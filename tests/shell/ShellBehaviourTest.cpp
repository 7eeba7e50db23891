/*
 * Checks rules that the shell applies around a data file: when the selected account can move up or
 * down, when the import rules open and whether they can be edited, and how a recent file is
 * displayed. The fixture builds a fresh view model with accepted terms for each of its tests.
 * OpenChart then creates a file and opens it, and in a writable file it adds three accounts whose
 * ids the move checks rely on. The display test stands apart and needs neither fixture nor file.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ShellFixture.h"
#include "accounts/AccountPageViewModel.h"
#include "accounts/AccountTreeModel.h"
#include "core/General.h"
#include "core/UserSettings.h"
#include "import/ImportRulesPanelViewModel.h"
#include "shell/MainWindowViewModel.h"
#include "shell/PanelHosting.h"
#include "shell/RecentFileListItem.h"
#include "support/FastKdf.h"

namespace {

class ShellBehaviourTest : public ::testing::Test, public ShellTestBase
{
protected:
    void SetUp() override
    {
        UserSettings::SetDisclaimerAcceptedVersion(1);
        vm = std::make_unique<MainWindowViewModel>(&_storage, QString(), nullptr, &_messages);
    }

    // Assets: Bank, Cash (in this order);  Expenses: Food (alone).
    void OpenChart(const QString &name, bool writeProtected = false)
    {
        // Returns nothing because the ASSERT macros need a void function. The file is created and
        // closed before the view model opens it.
        const QString path = MakeDataFile(name, QString(), writeProtected);
        if (!writeProtected) {
            vm->OpenFileByPathAsync(path);
            WaitForOpen(*vm);
            ASSERT_TRUE(vm->IsFileOpen());
            SQLiteDatabaseInterface &db = *vm->DbInterface();
            // The fourth argument is the parent: 1 is the assets root and 3 the expenses root.
            // Bank is created before Cash, which makes it the upper of the two siblings.
            bank = db.CreateAccount(QStringLiteral("Bank"), {}, AccountTyp::Asset, 1, true, 0);
            cash = db.CreateAccount(QStringLiteral("Cash"), {}, AccountTyp::Asset, 1, true, 0);
            food = db.CreateAccount(QStringLiteral("Food"), {}, AccountTyp::Expense, 3, true, 0);
        } else {
            vm->OpenFileByPathAsync(path);
            WaitForOpen(*vm);
            // No accounts are added here, since the file is protected against writing. The ids
            // keep whatever value they had.
            ASSERT_TRUE(vm->IsWriteProtected());
        }
    }

    FakeStorageProvider _storage;
    RecordingMessageHost _messages;
    // Declared after the storage and the message host, so it is destroyed before them and its
    // pointers to them stay valid throughout its life.
    std::unique_ptr<MainWindowViewModel> vm;
    int bank = 0, cash = 0, food = 0;
};

} // namespace

TEST_F(ShellBehaviourTest, MovesAreOfferedOnlyForSiblingsInTheDefaultOrderOfAnOpenFile)
{
    // Selecting comes first because both questions are about the selected account. The pair holds
    // up, then down.
    const auto moves = [&](int id) {
        vm->SetSelectedAccountId(id);
        return std::pair<bool, bool>(vm->CanMoveSelectedAccountUp(), vm->CanMoveSelectedAccountDown());
    };
    EXPECT_EQ(moves(5), std::make_pair(false, false)) << "no file";

    OpenChart(QStringLiteral("Moves.quorvell"));
    // The ids of the three accounts are known only at run time, so -10, -11 and -12 mark Bank,
    // Cash and Food. The other ids are used as they stand, among them -1 for no selection.
    const struct
    {
        const char *Name;
        int Id;
        std::pair<bool, bool> Expected; // up, down
    } cases[] = {
        {"nothing selected", -1, {false, false}}, {"invisible root", 0, {false, false}},
        {"assets root", 1, {false, false}},       {"income root", 2, {false, false}},
        {"expenses root", 3, {false, false}},     {"first of two", -10, {false, true}},
        {"last of two", -11, {true, false}},      {"only child", -12, {false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // For example, -11 becomes the id of Cash, the second of two children below the assets
        // root, so it can go up but not down. Food has no sibling and can do neither.
        const int id = c.Id == -10 ? bank : c.Id == -11 ? cash : c.Id == -12 ? food : c.Id;
        EXPECT_EQ(moves(id), c.Expected);
    }

    // A page sorted by a column offers no moves until its sort is reset.
    AccountPageViewModel *page = vm->AccountViewModel();
    // Sorted by name in descending order, Cash stands above Bank, the reverse of the stored order.
    // Up and down would then not match what the user sees.
    page->Model()->sort(page->Model()->ColumnOf(AccountTreeModel::Column::Name), Qt::DescendingOrder);
    ASSERT_FALSE(vm->IsAccountsInDefaultSortOrder());
    EXPECT_EQ(moves(cash), std::make_pair(false, false));
    EXPECT_EQ(moves(bank), std::make_pair(false, false));
    page->ResetSortCommand()->Execute();
    ASSERT_TRUE(vm->IsAccountsInDefaultSortOrder());
    EXPECT_EQ(moves(cash), std::make_pair(true, false));

    vm->CloseFile();
    EXPECT_EQ(moves(cash), std::make_pair(false, false)) << "closed again";
}

TEST_F(ShellBehaviourTest, ImportRulesNeedAFileAndAreReadOnlyOnAWriteProtectedOne)
{
    const QString visible = QStringLiteral("IsImportRulesPanelVisible");
    // Called on the panel host directly, past the command, so the host itself has to refuse
    // without a file. The command is checked separately below.
    vm->Panels()->ShowImportRulesPanel();
    EXPECT_FALSE(vm->IsOverlayVisible(visible)) << "no file";
    EXPECT_FALSE(vm->Panels()->GetImportRulesPanelViewModel());
    EXPECT_FALSE(vm->ShowImportRulesCommand()->CanExecute());

    for (const bool writeProtected : {false, true}) {
        SCOPED_TRACE(writeProtected ? "write-protected" : "writable");
        // Both files are made in the same temporary home, so each pass needs its own name.
        OpenChart(writeProtected ? QStringLiteral("Protected.quorvell") : QStringLiteral("Rules.quorvell"),
                  writeProtected);
        ASSERT_TRUE(vm->ShowImportRulesCommand()->Execute());
        ASSERT_TRUE(vm->IsOverlayVisible(visible));
        ImportRulesPanelViewModel *rules = vm->Panels()->GetImportRulesPanelViewModel();
        ASSERT_TRUE(rules);
        EXPECT_EQ(rules->IsReadOnly(), writeProtected);
        EXPECT_EQ(vm->OverlayTitle(OverlayId::ImportRules), General::GetResource("ImportRulesDialogTitle"));
        rules->CloseCommand()->Execute();
        EXPECT_FALSE(vm->IsOverlayVisible(visible));
        // The overlay is hidden at once, but the view model may be released later, hence the wait
        // before the file is closed.
        EXPECT_TRUE(WaitUntil([&] { return !vm->Panels()->GetImportRulesPanelViewModel(); }));
        vm->CloseFile();
    }
}

TEST(RecentFileDisplay, PortalPathsShowTheirFileNameAndOthersTheirWholePath)
{
    // A path in the document portal below /run/user shows just its last part, with or without the
    // by-app folders. The path /home/user/doc/Qz7Lw3/Budget.quorvell looks similar but starts
    // elsewhere, so it stays whole.
    const struct
    {
        const char *Path;
        const char *Shown;
    } cases[] = {
        {"/run/user/1000/doc/Qz7Lw3/Budget.quorvell", "Budget.quorvell"},
        {"/run/user/1000/doc/by-app/org.example.App/Qz7Lw3/Budget.quorvell", "Budget.quorvell"},
        {"/home/user/Documents/Budget.quorvell", "/home/user/Documents/Budget.quorvell"},
        {"/home/user/doc/Qz7Lw3/Budget.quorvell", "/home/user/doc/Qz7Lw3/Budget.quorvell"},
        {"/run/user/1000/doc/Qz7Lw3/", "/run/user/1000/doc/Qz7Lw3/"},     // no name: the whole path
        {"/run/user/1000/doc/Qz7Lw3/  ", "/run/user/1000/doc/Qz7Lw3/  "}, // a blank name as well
        {"Budget.quorvell", "Budget.quorvell"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Path);
        const QString path = QString::fromUtf8(c.Path);
        EXPECT_EQ(RecentFileListItem::FormatDisplayPath(path), QString::fromUtf8(c.Shown));
        // The item shortens the path for display only, and the path used for opening has to come
        // back unchanged.
        const RecentFileListItem item(path, path);
        EXPECT_EQ(item.AccessPath(), path) << "the stored path is what opens";
        EXPECT_EQ(item.DisplayPath(), QString::fromUtf8(c.Shown));
    }
}
