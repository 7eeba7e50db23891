/*
 * Checks what a page hears as files open and close. A recording subclass turns each protected hook
 * into a counter or list entry, while the tests send open, close and culture events over the
 * current MessageBus and raise table changes on real database files in a temp folder. The first
 * test uses no figures, the second compares figures shared for a file with those the page keeps
 * itself.
 */
#include "services/FilePageViewModel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/MessageBus.h"
#include "database/Defs.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/FileFigures.h"
#include "support/TestEnvironment.h"

namespace {

// Records what the base passes on.
class RecordingPage : public FilePageViewModel
{
public:
    explicit RecordingPage(FiguresUse use) : FilePageViewModel(use) {}

    using FilePageViewModel::EndSubscriptions;
    using FilePageViewModel::Figures;
    using FilePageViewModel::FiguresUse;

    std::vector<QString> Tables;
    int FiguresChanges = 0;
    int CultureChanges = 0;

protected:
    void OnFileTableChanged(const TableChangedEvent &e) override { Tables.push_back(e.TableName()); }
    void OnFiguresChanged() override { ++FiguresChanges; }
    void OnCultureChanged() override { ++CultureChanges; }
};

// Callers declare the QTemporaryDir first: locals go in reverse order, so the database interface
// is destroyed before its folder is removed.
std::unique_ptr<SQLiteDatabaseInterface> NewFile(const QTemporaryDir &dir, const char *name)
{
    return std::make_unique<SQLiteDatabaseInterface>(
        SQLiteDatabaseCreator().CreateDB(dir.filePath(QString::fromLatin1(name)), QString()));
}

} // namespace

TEST(FilePageViewModelTest, PassesOnOnlyTheOpenFilesChangesAndFollowsOpenAndClose)
{
    QTemporaryDir dir;
    const auto file = NewFile(dir, "a.quorvell");
    const auto other = NewFile(dir, "b.quorvell");
    RecordingPage page(RecordingPage::FiguresUse::None);
    MessageBus &bus = MessageBus::Current();

    file->NotifyGeneralChanged(); // no file open yet
    bus.SendMessage(DatabaseOpenedEvent(file.get()));
    EXPECT_EQ(page.DbInterface(), file.get());
    EXPECT_EQ(page.Figures(), nullptr);
    // A change in a file that is not open must leave no entry, so Tables ends up with the template
    // table alone.
    other->NotifyGeneralChanged();
    file->NotifyTemplateChanged(TableChangeType::Added, QStringLiteral("T"));
    bus.SendMessage(CultureChangedEvent());
    EXPECT_EQ(page.Tables, std::vector<QString>{Defs::TableTemplates});
    EXPECT_EQ(page.CultureChanges, 1);

    bus.SendMessage(DatabaseClosedEvent());
    EXPECT_EQ(page.DbInterface(), nullptr);
    file->NotifyGeneralChanged();
    EXPECT_EQ(page.Tables.size(), 1u);

    // Reopening attaches the page again, so the silence that follows is due to EndSubscriptions
    // and not to the earlier close.
    bus.SendMessage(DatabaseOpenedEvent(file.get()));
    page.EndSubscriptions();
    file->NotifyGeneralChanged();
    bus.SendMessage(CultureChangedEvent());
    EXPECT_EQ(page.Tables.size(), 1u);
    EXPECT_EQ(page.CultureChanges, 1);
}

TEST(FilePageViewModelTest, TakesTheSharedFiguresOrItsOwnAndHearsTheirChanges)
{
    QTemporaryDir dir;
    const auto file = NewFile(dir, "a.quorvell");
    const auto other = NewFile(dir, "b.quorvell");
    // Nothing hands these figures to the page; it has to find them by the database they were made
    // for.
    FileFigures shared(file.get());
    RecordingPage page(RecordingPage::FiguresUse::Shared);
    MessageBus &bus = MessageBus::Current();

    bus.SendMessage(DatabaseOpenedEvent(file.get()));
    EXPECT_EQ(page.Figures(), &shared);
    emit shared.Changed();
    EXPECT_EQ(page.FiguresChanges, 1);

    // A file no session shares figures for: the page keeps figures of its own for it.
    bus.SendMessage(DatabaseOpenedEvent(other.get()));
    ASSERT_NE(page.Figures(), nullptr);
    EXPECT_NE(page.Figures(), &shared);
    EXPECT_EQ(page.Figures()->Database(), other.get());
    // The former figures still exist and can still signal; a count left at 1 shows that the page
    // let go of them.
    emit shared.Changed();
    EXPECT_EQ(page.FiguresChanges, 1);

    bus.SendMessage(DatabaseClosedEvent());
    EXPECT_EQ(page.Figures(), nullptr);
}
