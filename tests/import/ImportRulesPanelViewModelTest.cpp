/*
 * Drives the view model of the import rules panel against a real SQLite file in a temporary
 * directory and checks both what it shows and what it stores. The fixture creates accounts,
 * templates, two profiles and three rules before a test; the test prepares the database further if
 * needed, calls Open, picks a rule with Select, edits through the setters and executes a command.
 * Stored then reads the rule back from the database, past the view model. Questions to the user go
 * through the host registered with OverlayDialogHelper, which is shared by the whole process and
 * which AnsweringHost occupies during its lifetime. The rule text formatting is tested without a
 * database.
 */
#include "import/ImportRulesPanelViewModel.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/OverlayDialogHelper.h"
#include "core/StringTables.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "import/ImportRulesTableModel.h"
#include "mvvm/Command.h"
#include "support/ModelContract.h"
#include "support/NullDialogHost.h"

namespace {

// Answers the editor's profile question with a preset answer and counts the questions.
class AnsweringHost : public NullDialogHost
{
public:
    // Registers itself on construction, and the destructor sets the host to null rather than to
    // the previous one. Two instances must therefore not overlap: the end of one would unregister
    // the other.
    explicit AnsweringHost(bool answer) : Answer(answer) { OverlayDialogHelper::SetHost(this); }
    ~AnsweringHost() override { OverlayDialogHelper::SetHost(nullptr); }
    bool Answer;
    QStringList Questions;
    // Calls back before it returns, so a test can check the outcome directly after Execute.
    void ShowConfirmationMessage(const QString &, const QString &message,
                                 std::function<void(bool)> callback) override
    {
        Questions << message;
        callback(Answer);
    }
    // Always declines and records nothing, whatever Answer says.
    void ShowConfirmationWithCheckbox(const QString &, const QString &, const QString &,
                                      std::function<void(bool, bool)> callback, const QString &,
                                      const QString &) override
    {
        callback(false, false);
    }
};

class ImportRulesPanelViewModelTest : public ::testing::Test
{
protected:
    // The steps build on each other: templates need the account ids, and rules need the ids of
    // profiles and templates.
    void SetUp() override
    {
        StringTables::LoadLanguages({QStringLiteral("en")});
        // The tests compare English messages and numbers such as 100.00, so language and number
        // format must not depend on the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        _connector = SQLiteDatabaseCreator().CreateDB(_dir.filePath(QStringLiteral("t.quorvell")), QString());
        Db = std::make_unique<SQLiteDatabaseInterface>(_connector);
        Db->EnsureImportTablesExist();
        const int checking =
            Db->CreateAccount(QStringLiteral("Checking"), QString(), AccountTyp::Asset, 1, true, 0);
        const int food =
            Db->CreateAccount(QStringLiteral("Food"), QString(), AccountTyp::Expense, 3, true, 0);
        const int rent =
            Db->CreateAccount(QStringLiteral("Rent"), QString(), AccountTyp::Expense, 3, true, 0);
        Groceries =
            Db->CreateTemplate(QStringLiteral("Groceries"), checking, food, QStringLiteral("Food"), 0, true);
        RentTemplate =
            Db->CreateTemplate(QStringLiteral("Rent"), checking, rent, QStringLiteral("Rent"), 0, true);
        // No rule uses this template, so it appears among the edit choices but not in the template
        // filter.
        Unused = Db->CreateTemplate(QStringLiteral("Unused"), checking, rent, QStringLiteral("x"), 0, false);
        // The same object is saved twice under different names and gives two profiles. Bank B goes
        // in first, so sorting by name can be told apart from insertion order.
        ImportProfile a;
        a.ProfileName = QStringLiteral("Bank B");
        a.AccountId = checking;
        ProfileB = Db->SaveImportProfile(a);
        a.ProfileName = QStringLiteral("Bank A");
        ProfileA = Db->SaveImportProfile(a);
        // The rules differ on purpose-relevant points: this one has amount and tolerance but no
        // update flag, Lidl has neither amount nor tolerance, and Landlord has an amount and the
        // flag 1 but no tolerance.
        Rewe = Db->CreateImportRule(ProfileA, QStringLiteral("REWE"), QStringLiteral("MARKT"), QString(),
                                    Groceries, 10, 42.5, 10.0, QString());
        Lidl = Db->CreateImportRule(ProfileA, QStringLiteral("LIDL"), QString(), QString(), Groceries, 5);
        Landlord = Db->CreateImportRule(ProfileB, QStringLiteral("Landlord"), QString(), QString(),
                                        RentTemplate, 0, 100.0, std::nullopt, QStringLiteral("1"));
    }

    // The view model gets a bare pointer to the fixture's database. As a local of the test body it
    // is destroyed before Db is.
    std::unique_ptr<ImportRulesPanelViewModel> Open()
    {
        return std::make_unique<Watched<ImportRulesPanelViewModel>>(Db.get());
    }

    // Selects by row as the grid does, so the rule has to pass the current filters. A failed
    // ASSERT leaves this helper only, and the calling test goes on.
    static void Select(ImportRulesPanelViewModel &vm, int ruleId)
    {
        vm.OnGridSelectionChanged(vm.Source()->RowOfRule(ruleId));
        ASSERT_TRUE(vm.SelectedRule());
        ASSERT_EQ(vm.SelectedRule()->RuleId, ruleId);
    }

    // Queries the database anew, so it shows what was really written and not what the view model
    // holds. For a missing rule it records a failure and returns a default item, which lets the
    // test continue.
    ImportRuleDisplayItem Stored(int ruleId)
    {
        for (const ImportRuleDisplayItem &r : Db->GetAllRulesWithProfileInfo())
            if (r.RuleId == ruleId) return r;
        ADD_FAILURE() << "rule " << ruleId << " is gone";
        return {};
    }

    // Members are destroyed in reverse order, so the database and its connector are released
    // before the directory holding the file is removed.
    QTemporaryDir _dir;
    std::shared_ptr<SQLiteDatabaseConnector> _connector;
    std::unique_ptr<SQLiteDatabaseInterface> Db;
    int Groceries = 0, RentTemplate = 0, Unused = 0, ProfileA = 0, ProfileB = 0, Rewe = 0, Lidl = 0,
        Landlord = 0;
};

} // namespace

TEST(ImportRulesTableModelTest, RuleReadsAsQuotedPatternsAndAmountRange)
{
    // This test has no fixture, and decimal point and thousands separator follow the default
    // locale, so it sets the locale itself.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case
    {
        QString p1, p2, p3;
        std::optional<double> amount, tolerance;
        QString expected;
    };
    // An empty first pattern is still shown as '', whereas an empty second or third one is left
    // out. The range is the amount plus and minus the percentage: 10 % of 42.50 is 4.25, giving
    // 38.25 to 46.75. A tolerance of 0 is not the same as none: it gives a range with equal ends
    // instead of the default.
    const Case cases[] = {
        {QStringLiteral("REWE"), {}, {}, {}, {}, QStringLiteral("'REWE'")},
        {QString(), {}, {}, {}, {}, QStringLiteral("''")},
        {QStringLiteral("A"), QString(), QStringLiteral("C"), {}, {}, QStringLiteral("'A' + 'C'")},
        {QStringLiteral("REWE"),
         QStringLiteral("MARKT"),
         {},
         42.5,
         10.0,
         QString::fromUtf16(u"'REWE' + 'MARKT' (38.25\u201346.75)")},
        // Without a stored tolerance the range is +-5 %.
        {QStringLiteral("Rent"), {}, {}, 100.0, {}, QString::fromUtf16(u"'Rent' (95.00\u2013105.00)")},
        {QStringLiteral("Big"),
         {},
         {},
         20000.0,
         0.0,
         QString::fromUtf16(u"'Big' (20,000.00\u201320,000.00)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        ImportRuleDisplayItem rule;
        rule.TextPattern1 = c.p1;
        rule.TextPattern2 = c.p2;
        rule.TextPattern3 = c.p3;
        rule.MatchAmount = c.amount;
        rule.AmountTolerancePercent = c.tolerance;
        EXPECT_EQ(ImportRulesTableModel::FormattedRule(rule), c.expected);
    }
}

TEST_F(ImportRulesPanelViewModelTest, ListsRulesWithFiltersOfUsedProfilesAndTemplates)
{
    const auto vm = Open();
    EXPECT_EQ(vm->TotalRuleCount(), 3);
    EXPECT_EQ(vm->FilteredRuleCount(), 3);
    // The entry for all profiles takes index 0, so the two used profiles follow at 1 and 2. The
    // template filter is laid out the same way.
    ASSERT_EQ(vm->ProfileFilters().size(), 3);
    EXPECT_EQ(vm->ProfileFilters().at(0).DisplayName, QStringLiteral("All Profiles"));
    EXPECT_EQ(vm->ProfileFilters().at(1).DisplayName, QStringLiteral("Bank A")); // by name
    EXPECT_EQ(vm->ProfileFilters().at(2).DisplayName, QStringLiteral("Bank B"));
    // Only templates some rule uses; the edit choice offers all of them, hidden ones included.
    ASSERT_EQ(vm->TemplateFilters().size(), 3);
    EXPECT_EQ(vm->TemplateFilters().at(1).DisplayName, QStringLiteral("Groceries"));
    EXPECT_EQ(vm->TemplateFilters().at(2).DisplayName, QStringLiteral("Rent"));
    // Groceries, Rent and Unused, without an entry for all.
    EXPECT_EQ(vm->TemplateAssignments().size(), 3);
    // Grid in load order: profile name, then priority descending.
    ASSERT_EQ(vm->Source()->rowCount(), 3);
    EXPECT_EQ(vm->Source()->RuleAt(0)->RuleId, Rewe);
    EXPECT_EQ(vm->Source()->RuleAt(1)->RuleId, Lidl);
    EXPECT_EQ(vm->Source()->RuleAt(2)->RuleId, Landlord);

    Select(*vm, Landlord);
    // Bank A has the rules Rewe and Lidl. The total ignores filters, and the two filters combine,
    // so a rule has to pass both.
    vm->SetSelectedProfileFilter(vm->ProfileFilters().at(1));
    EXPECT_EQ(vm->FilteredRuleCount(), 2);
    EXPECT_EQ(vm->TotalRuleCount(), 3);
    vm->SetSelectedTemplateFilter(vm->TemplateFilters().at(2)); // Rent: none of Bank A's rules
    EXPECT_EQ(vm->FilteredRuleCount(), 0);
    // The rule in the edit area stays there although the filters hide it.
    ASSERT_TRUE(vm->SelectedRule());
    EXPECT_EQ(vm->SelectedRule()->RuleId, Landlord);

    // Sorting the grid by priority permutes the rows.
    vm->SetSelectedTemplateFilter(vm->TemplateFilters().at(0));
    vm->SetSelectedProfileFilter(vm->ProfileFilters().at(0));
    // The priorities are 0 for Landlord, 5 for Lidl and 10 for Rewe, so ascending order reverses
    // the load order. Both filters were reset first to have all three rows in the grid.
    vm->Source()->sort(ImportRulesTableModel::PriorityColumn, Qt::AscendingOrder);
    EXPECT_EQ(vm->Source()->RuleAt(0)->RuleId, Landlord);
    EXPECT_EQ(vm->Source()->RuleAt(2)->RuleId, Rewe);
}

TEST_F(ImportRulesPanelViewModelTest, SelectionLoadsTheEditFieldsAndChangesAreTracked)
{
    const auto vm = Open();
    // Without a selected rule there is nothing to save or delete.
    EXPECT_FALSE(vm->SaveRuleCommand()->CanExecute());
    EXPECT_FALSE(vm->DeleteRuleCommand()->CanExecute());
    Select(*vm, Landlord);
    EXPECT_EQ(vm->EditPattern1(), QStringLiteral("Landlord"));
    ASSERT_TRUE(vm->EditSelectedTemplate());
    EXPECT_EQ(vm->EditSelectedTemplate()->TemplateId, RentTemplate);
    EXPECT_TRUE(vm->EditUseAmountTolerance());
    EXPECT_EQ(vm->EditMatchAmountText(), QStringLiteral("100.00"));
    EXPECT_EQ(vm->EditAmountTolerancePercentText(), QStringLiteral("5.0")); // none stored
    EXPECT_TRUE(vm->EditAutoUpdateAmount());
    EXPECT_FALSE(vm->HasChanges());
    EXPECT_FALSE(vm->SaveRuleCommand()->CanExecute());

    vm->SetEditPattern1(QStringLiteral("Landlady"));
    EXPECT_TRUE(vm->HasChanges());
    EXPECT_TRUE(vm->SaveRuleCommand()->CanExecute());
    // Changes are found by comparing with the loaded values, not by remembering that a setter ran,
    // so typing the old text again clears them.
    vm->SetEditPattern1(QStringLiteral("Landlord"));
    EXPECT_FALSE(vm->HasChanges());
    vm->SetEditMatchAmountText(QStringLiteral("100.001"));
    EXPECT_FALSE(vm->HasChanges()) << "a thousandth counts as unchanged";
    vm->SetEditMatchAmountText(QStringLiteral("100.01"));
    EXPECT_TRUE(vm->HasChanges());
    // The last valid input, 100.01, remains as 10001 cents.
    vm->SetEditMatchAmountText(QStringLiteral("abc"));
    EXPECT_EQ(vm->EditMatchAmount(), Money::FromCents(10001)) << "unparsable text keeps the value";
    // Percentages above 100 are cut to 100.
    vm->SetEditAmountTolerancePercentText(QStringLiteral("250"));
    EXPECT_EQ(vm->EditAmountTolerancePercent(), Money::FromUnits(100));
    // Blanks alone count as empty. Save is refused although the changed amount is still pending.
    vm->SetEditPattern1(QStringLiteral("   "));
    EXPECT_FALSE(vm->SaveRuleCommand()->CanExecute()) << "pattern 1 is required";
}

TEST_F(ImportRulesPanelViewModelTest, SavingWritesTheAmountFieldsAndTheUpdateFlag)
{
    struct Case
    {
        const char *name;
        QString storedFlag; // null: none
        bool useAmount, dontAsk;
        std::optional<double> amount, tolerance;
        QString flag;
    };
    // The flag has three states: none, 0 and 1. Ticking turns none into 0 but leaves a stored 1
    // alone, and unticking removes the flag. Without matching by amount, the tick has no effect
    // and amount, tolerance and flag are all cleared.
    const Case cases[] = {
        {"don't-ask ticked without a flag stores 0", QString(), true, true, 42.5, 10.0, QStringLiteral("0")},
        {"don't-ask ticked keeps a stored 1", QStringLiteral("1"), true, true, 42.5, 10.0,
         QStringLiteral("1")},
        {"don't-ask unticked stores none", QStringLiteral("1"), true, false, 42.5, 10.0, QString()},
        {"match by amount unticked clears all three", QStringLiteral("0"), false, true, {}, {}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the rule back to a known state, because the previous case saved other values.
        // Priority 10 matters too: otherwise setting 11 below would be no change. It has to happen
        // before Open, which loads the rules.
        Db->UpdateImportRule(Rewe, QStringLiteral("REWE"), QStringLiteral("MARKT"), QString(), Groceries, 10,
                             42.5, 10.0, c.storedFlag, true);
        const auto vm = Open();
        Select(*vm, Rewe);
        vm->SetEditPriority(11); // some change, so that Save can run
        vm->SetEditUseAmountTolerance(c.useAmount);
        vm->SetEditAutoUpdateAmount(c.dontAsk);
        ASSERT_TRUE(vm->SaveRuleCommand()->Execute());
        const ImportRuleDisplayItem stored = Stored(Rewe);
        EXPECT_EQ(stored.Priority, 11);
        EXPECT_EQ(stored.MatchAmount, c.amount);
        EXPECT_EQ(stored.AmountTolerancePercent, c.tolerance);
        // QString treats null and empty as equal, so the comparison in the next line alone would
        // not tell a missing flag from an empty one.
        EXPECT_EQ(stored.AutoUpdateMatchAmount.isNull(), c.flag.isNull());
        EXPECT_EQ(stored.AutoUpdateMatchAmount, c.flag);
        EXPECT_EQ(vm->StatusMessage(), QStringLiteral("Rule saved successfully."));
    }
}

TEST_F(ImportRulesPanelViewModelTest, SaveKeepsSelectionAndFiltersAndStoresTheShownTolerance)
{
    const auto vm = Open();
    vm->SetSelectedProfileFilter(vm->ProfileFilters().at(2)); // Bank B
    Select(*vm, Landlord);
    // Blanks at both ends are removed on saving, while the one inside the text stays.
    vm->SetEditPattern2(QStringLiteral("  Flat 3 "));
    ASSERT_TRUE(vm->SaveRuleCommand()->Execute());
    const ImportRuleDisplayItem stored = Stored(Landlord);
    EXPECT_EQ(stored.TextPattern2, QStringLiteral("Flat 3"));
    EXPECT_EQ(stored.AmountTolerancePercent, 5.0) << "the editor's tolerance is stored";
    ASSERT_TRUE(vm->SelectedRule());
    EXPECT_EQ(vm->SelectedRule()->RuleId, Landlord);
    // Rows count within the filtered grid. Landlord is the one rule of Bank B and so has row 0;
    // with all rules listed it would be row 2.
    EXPECT_EQ(vm->SourceSelectedRow(), 0);
    ASSERT_TRUE(vm->SelectedProfileFilter());
    EXPECT_EQ(vm->SelectedProfileFilter()->ProfileId, ProfileB);
    // After saving, the stored rule is the new basis for comparison.
    EXPECT_FALSE(vm->HasChanges());
    EXPECT_FALSE(vm->SaveRuleCommand()->CanExecute());

    // Moving the only Rent rule to another template drops the Rent filter, which falls back.
    vm->SetSelectedTemplateFilter(vm->TemplateFilters().at(2));
    // All three rules then use Groceries, so Rent is no longer offered as a filter and the
    // selection moves to the entry with id -1.
    vm->SetEditSelectedTemplate(TemplateFilterItem{Groceries, QStringLiteral("Groceries")});
    ASSERT_TRUE(vm->SaveRuleCommand()->Execute());
    ASSERT_TRUE(vm->SelectedTemplateFilter());
    EXPECT_EQ(vm->SelectedTemplateFilter()->TemplateId, -1);
}

TEST_F(ImportRulesPanelViewModelTest, DeletingRulesAndProfiles)
{
    const auto vm = Open();
    Select(*vm, Landlord);
    // No AnsweringHost is registered here, and the rule is already gone when Execute returns.
    ASSERT_TRUE(vm->DeleteRuleCommand()->Execute());
    EXPECT_EQ(vm->TotalRuleCount(), 2);
    EXPECT_EQ(vm->StatusMessage(), QStringLiteral("Rule deleted."));
    EXPECT_FALSE(vm->HasSelection());
    // The profile left the filter but stays in the file.
    EXPECT_EQ(vm->ProfileFilters().size(), 2);
    EXPECT_TRUE(Db->GetImportProfileById(ProfileB));

    // Lidl belongs to Bank A, the profile named in the question. The two rules counted there are
    // Rewe and Lidl.
    Select(*vm, Lidl);
    {
        // The block ends this host before the next one registers. Execute returns true even though
        // the answer is no: it tells that the command ran, not that anything was deleted.
        AnsweringHost no(false);
        ASSERT_TRUE(vm->DeleteProfileCommand()->Execute());
        ASSERT_EQ(no.Questions.size(), 1);
        EXPECT_EQ(
            no.Questions.front(),
            QStringLiteral("Delete profile 'Bank A' and all 2 associated rule(s)? This cannot be undone."));
        EXPECT_EQ(vm->TotalRuleCount(), 2);
    }
    {
        AnsweringHost yes(true);
        ASSERT_TRUE(vm->DeleteProfileCommand()->Execute());
    }
    EXPECT_EQ(vm->TotalRuleCount(), 0);
    EXPECT_FALSE(Db->GetImportProfileById(ProfileA));
    EXPECT_EQ(vm->StatusMessage(), QStringLiteral("Profile and all its rules deleted."));
}

TEST_F(ImportRulesPanelViewModelTest, OrphanedRuleIsMarkedAndStaysWithoutTemplate)
{
    // Deleting the template leaves the rule in place. It must come before Open so that the view
    // model loads the rule as orphaned.
    Db->DeleteTemplate(RentTemplate);
    const auto vm = Open();
    const int row = vm->Source()->RowOfRule(Landlord);
    // The cell holds just the warning sign and a blank, as there is no template name left to show.
    EXPECT_EQ(vm->Source()->index(row, ImportRulesTableModel::TemplateColumn).data().toString(),
              QString::fromUtf16(u"\u26A0 "));
    Select(*vm, Landlord);
    EXPECT_TRUE(vm->IsOrphanedSelected());
    EXPECT_FALSE(vm->EditSelectedTemplate());
    vm->SetEditPriority(3);
    ASSERT_TRUE(vm->SaveRuleCommand()->Execute());
    // Saving does not demand a template: the id stays 0, and the rule remains marked as orphaned.
    EXPECT_EQ(Stored(Landlord).TemplateId, 0);
    EXPECT_TRUE(Stored(Landlord).IsOrphaned);
}

TEST_F(ImportRulesPanelViewModelTest, ReadOnlyFileAllowsFilteringButNoChange)
{
    // The write protection of the database and the read-only state of the view model are separate
    // switches, so the test sets both.
    Db->ChangeWriteProtection(true);
    const auto vm = Open();
    vm->SetIsReadOnly(true);
    EXPECT_FALSE(vm->IsEditable());
    vm->SetSelectedProfileFilter(vm->ProfileFilters().at(1));
    EXPECT_EQ(vm->FilteredRuleCount(), 2);
    Select(*vm, Rewe);
    // The setters still work and the change is tracked; it is the commands that refuse.
    vm->SetEditPattern1(QStringLiteral("PENNY"));
    EXPECT_TRUE(vm->HasChanges());
    // This host would agree to any question, so a refusal cannot come from the answer. The empty
    // list shows that the commands stop before asking.
    AnsweringHost yes(true);
    EXPECT_FALSE(vm->SaveRuleCommand()->Execute());
    EXPECT_FALSE(vm->DeleteRuleCommand()->Execute());
    EXPECT_FALSE(vm->DeleteProfileCommand()->Execute());
    EXPECT_TRUE(yes.Questions.isEmpty());
    EXPECT_EQ(Stored(Rewe).TextPattern1, QStringLiteral("REWE"));
    EXPECT_TRUE(vm->CloseCommand()->CanExecute());
}
