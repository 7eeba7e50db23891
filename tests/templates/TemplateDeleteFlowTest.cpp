/*
 * Follows the deletion of a template from the question to the database. ShowDeleteAsync() puts a
 * question to RecordingDialogHost and returns; the test then answers it and checks the stored
 * templates, the import rules and how often the finish callback ran.
 */
#include "TemplatesTestSupport.h"
#include "core/LocalizedException.h"
#include "database/DataTable.h"
#include "database/ImportProfile.h"
#include "support/RecordingDialogHost.h"
#include "templates/TemplatePanelViewModel.h"

namespace {

QStringList StoredNames(SQLiteDatabaseInterface &db)
{
    QStringList names;
    const DataTable table = db.GetTemplates(QString());
    for (const DataRow &row : table.Rows())
        names << row.Value(QStringLiteral("TemplateName")).toString();
    return names;
}

} // namespace

TEST_F(TemplatePanelViewModelTest, DeleteAsksWithTheNameAndDeletesOnlyThatTemplate)
{
    // "Car Rent" contains "Rent", so a deletion that matched part of a name would take both.
    Template(QStringLiteral("Car Rent"), cash, food);
    Template(QStringLiteral("Rent"), bank, rent);
    RecordingDialogHost host;
    int finished = 0;
    TemplatePanelViewModel::ShowDeleteAsync(_db.get(), QStringLiteral("Rent"), [&] { ++finished; });
    ASSERT_EQ(host.Questions.size(), 1);
    EXPECT_TRUE(host.Questions[0].contains(QStringLiteral("\"Rent\"")));
    host.Answer(false);
    // The callback runs after a refusal too; it reports the end of the flow, not a deletion.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(StoredNames(*_db).size(), 2) << "declining deletes nothing";

    TemplatePanelViewModel::ShowDeleteAsync(_db.get(), QStringLiteral("Rent"), [&] { ++finished; });
    host.Answer(true);
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(StoredNames(*_db), QStringList{QStringLiteral("Car Rent")});
}

TEST_F(TemplatePanelViewModelTest, DeleteClearsTheImportRulesThatUsedTheTemplate)
{
    const int id = Template(QStringLiteral("ACME"), bank, food);
    RecordingDialogHost host;
    _db->EnsureImportTablesExist();
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("Bank");
    profile.AccountId = bank;
    const int profileId = _db->SaveImportProfile(profile);
    _db->CreateImportRule(profileId, QStringLiteral("ACME"), QString(), QString(), id, 1);
    TemplatePanelViewModel::ShowDeleteAsync(_db.get(), QStringLiteral("ACME"));
    host.Answer(true);
    // A new template could get the old id; the rule must not silently point at it.
    const int reused = Template(QStringLiteral("Other"), bank, rent);
    const std::vector<ImportRule> rules = _db->GetRulesForProfile(profileId);
    ASSERT_EQ(rules.size(), 1u);
    // The rule itself survives the deletion, with 0 in place of the template's id.
    EXPECT_EQ(rules[0].TemplateId, 0);
    EXPECT_TRUE(reused != rules[0].TemplateId);
}

TEST_F(TemplatePanelViewModelTest, DeleteCannotBeConfirmedTwice)
{
    Template(QStringLiteral("Rent"), bank, rent);
    RecordingDialogHost host;
    int finished = 0;
    // A double click on the delete button while the question is open.
    TemplatePanelViewModel::ShowDeleteAsync(_db.get(), QStringLiteral("Rent"), [&] { ++finished; });
    TemplatePanelViewModel::ShowDeleteAsync(_db.get(), QStringLiteral("Rent"), [&] { ++finished; });
    // The second call joins the open question instead of asking again.
    EXPECT_EQ(host.Questions.size(), 1);
    host.Answer(true);
    // One answer finishes both calls, so each caller's callback runs and the counter goes from 0
    // to 2.
    EXPECT_EQ(finished, 2);
    EXPECT_TRUE(StoredNames(*_db).isEmpty());
    // The flow is free again afterwards.
    Template(QStringLiteral("Rent"), bank, rent);
    TemplatePanelViewModel::ShowDeleteAsync(_db.get(), QStringLiteral("Rent"));
    // The count goes from 1 to 2. A flow that still believed its first question open would leave
    // it at 1.
    EXPECT_EQ(host.Questions.size(), 2);
    host.Answer(true);
}
