/*
 * Writes account charts into a newly created database and reads the accounts and templates back.
 * Charts come either from the shipped documents through ApplyTemplate or from JSON parsed in the
 * test and passed to ApplyChart. The tests cover the amount of data written, how templates find
 * their accounts, which language is chosen, and what remains in the database after a failure.
 * Language choice and messages depend on the session's culture, so tests that change it put it
 * back.
 */
#include "services/AccountTemplateService.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "support/FastKdf.h"
#include "support/ScopedCulture.h"
#include "support/TestEnvironment.h"

namespace {

using TemplateType = AccountTemplateService::TemplateType;

// Each test gets its own temporary home and its own database, so row counts start from an empty
// chart.
class AccountTemplateServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = std::make_unique<SQLiteDatabaseInterface>(
            SQLiteDatabaseCreator().CreateDB(home.filePath(QStringLiteral("new.quorvell")), QString()));
    }

    // Rows of the user's accounts (ids above 3).
    QList<DataRow> UserAccounts()
    {
        QList<DataRow> rows;
        // Kept in a local so that the table outlives the loop over its rows.
        const DataTable all = db->GetAllAccounts();
        for (const DataRow &row : all.Rows())
            if (row.GetInt(QStringLiteral("AccountID")) > 3) rows.append(row);
        return rows;
    }

    // Returns a pointer into the list passed in, or null if no name matches. The caller has to
    // keep that list in a variable; a temporary would leave the pointer dangling.
    const DataRow *Account(const QList<DataRow> &rows, const QString &name)
    {
        for (const DataRow &row : rows)
            if (row.GetText(QStringLiteral("AccountName")) == name) return &row;
        return nullptr;
    }

    // Declared before db, so it is destroyed after it: the database object goes first, then the
    // home that holds its file.
    ScopedTempHome home;
    std::unique_ptr<SQLiteDatabaseInterface> db;
};

// The expenses count includes the groups, and nonPostable is the number of accounts that cannot be
// booked on, which in these charts are the expense groups.
struct ChartCase
{
    const char *language;
    TemplateType type;
    int assets, income, expenses, nonPostable, templates;
    const char *firstAsset;
};

// Joins the database fixture with a chart parameter, so plain TEST_F tests can use the same
// fixture without one.
class ShippedChartApplied : public AccountTemplateServiceTest, public ::testing::WithParamInterface<ChartCase>
{
};

} // namespace

TEST_P(ShippedChartApplied, WritesEveryAccountAndTemplate)
{
    const ChartCase &c = GetParam();
    QString error;
    ASSERT_TRUE(AccountTemplateService::ApplyTemplate(*db, c.type, QString::fromLatin1(c.language), &error))
        << error.toStdString();
    EXPECT_TRUE(error.isEmpty());

    // Indexed directly by the AccountType cell, which must lie between 0 and 3: 1 is assets, 2
    // income and 3 expenses.
    int perType[4] = {0, 0, 0, 0};
    int nonPostable = 0;
    const QList<DataRow> accounts = UserAccounts();
    for (const DataRow &row : accounts) {
        ++perType[row.GetInt(QStringLiteral("AccountType"))];
        if (row.GetText(QStringLiteral("IsBookable")) != u"1") ++nonPostable;
        EXPECT_FALSE(row.IsNull(QStringLiteral("Description")));
    }
    EXPECT_EQ(perType[1], c.assets);
    EXPECT_EQ(perType[2], c.income);
    EXPECT_EQ(perType[3], c.expenses);
    EXPECT_EQ(nonPostable, c.nonPostable);
    const DataRow *first = Account(accounts, QString::fromUtf8(c.firstAsset));
    ASSERT_TRUE(first) << c.firstAsset;
    EXPECT_EQ(first->GetDouble(QStringLiteral("StartBalance"), -1), 0.0);

    const DataTable templates = db->GetTemplates(QString());
    EXPECT_EQ(templates.RowCount(), c.templates);
    for (const DataRow &row : templates.Rows()) {
        SCOPED_TRACE(row.GetText(QStringLiteral("TemplateName")).toStdString());
        // Both paths being filled shows that the template was linked to existing accounts and not
        // merely stored by name.
        EXPECT_FALSE(row.GetText(QStringLiteral("SourceAccountPath")).isEmpty());
        EXPECT_FALSE(row.GetText(QStringLiteral("TargetAccountPath")).isEmpty());
        EXPECT_FALSE(row.IsNull(QStringLiteral("Text")));
        // Chart templates carry no amount, and the cell has to be null so that it differs from an
        // amount of zero.
        EXPECT_TRUE(row.IsNull(QStringLiteral("Amount")));
        EXPECT_EQ(row.GetText(QStringLiteral("IsHidden")), u"0");
        // A transaction from source to target must be a valid booking.
        EXPECT_NE(Defs::GetRecordTyp(row.GetText(QStringLiteral("SourceAccountPath")),
                                     row.GetText(QStringLiteral("TargetAccountPath"))),
                  RecordType::Invalid);
    }
}

// The counts are the same in the three languages; only the name of the first asset changes, which
// shows that the requested document was used.
INSTANTIATE_TEST_SUITE_P(
    AllCharts, ShippedChartApplied,
    ::testing::Values(ChartCase{"en", TemplateType::Basic, 3, 3, 6, 0, 3, "Bank Account"},
                      ChartCase{"en", TemplateType::Advanced, 4, 6, 30, 5, 9, "Bank Account"},
                      ChartCase{"de", TemplateType::Basic, 3, 3, 6, 0, 3, "Girokonto"},
                      ChartCase{"de", TemplateType::Advanced, 4, 6, 30, 5, 9, "Girokonto"},
                      ChartCase{"fr", TemplateType::Basic, 3, 3, 6, 0, 3, "Compte courant"},
                      ChartCase{"fr", TemplateType::Advanced, 4, 6, 30, 5, 9, "Compte courant"}),
    [](const ::testing::TestParamInfo<ChartCase> &info) {
        // Gives names such as "en_basic". They must be unique and consist of letters, digits and
        // underscores.
        return std::string(info.param.language) +
               (info.param.type == TemplateType::Basic ? "_basic" : "_advanced");
    });

TEST_F(AccountTemplateServiceTest, BlankWritesNothing)
{
    QString error;
    // Blank is a success and not an error, although nothing is written.
    EXPECT_TRUE(AccountTemplateService::ApplyTemplate(*db, TemplateType::Blank, QString(), &error));
    EXPECT_TRUE(UserAccounts().isEmpty());
    EXPECT_EQ(db->GetTemplates(QString()).RowCount(), 0);
}

TEST(ChartLanguage, FallsBackToEnglishAndFollowsTheUserInterface)
{
    // Gives a null string when no basic chart could be loaded, so such a failure appears as a
    // mismatch in the comparison and not as a crash.
    const auto firstAsset = [](const QString &language) {
        const std::optional<TemplateFile> file = AccountTemplateService::LoadTemplateFile(language);
        return file && file->Basic ? file->Basic->Accounts->Assets->at(0).Name : QString();
    };
    EXPECT_EQ(firstAsset(QStringLiteral("it")), u"Bank Account");
    EXPECT_EQ(firstAsset(QStringLiteral("de")), u"Girokonto");
    // A value that is not a shipped language gives the English chart, even if it has the form of a
    // path.
    EXPECT_EQ(firstAsset(QStringLiteral("../strings/en")), u"Bank Account");

    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // A null language means the default locale decides. French has its own chart, while Italian,
    // set next, ends at English again.
    EXPECT_EQ(firstAsset(QString()), u"Compte courant");
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    EXPECT_EQ(firstAsset(QString()), u"Bank Account");
    QLocale::setDefault(previous);
}

TEST_F(AccountTemplateServiceTest, TemplatesFindTheirAccountsRegardlessOfCase)
{
    // "BANK" and "food" differ from the account names only in case. The second template has one
    // account that exists, the third has none.
    const std::optional<TemplateFile> file = AccountTemplateService::ParseTemplateFile(R"({"basic": {
        "accounts": {"assets": [{"name": "Bank", "bookable": true}],
                     "expenses": [{"name": "Food", "bookable": true}]},
        "templates": [{"name": "Both", "sourceAccount": "BANK", "targetAccount": "food", "text": "x"},
                      {"name": "Target only", "sourceAccount": "Nowhere", "targetAccount": "Food"},
                      {"name": "Neither", "sourceAccount": "Nowhere", "targetAccount": "", "text": "t"}]}})");
    ASSERT_TRUE(file && file->Basic);
    QString error;
    ASSERT_TRUE(AccountTemplateService::ApplyChart(*db, *file->Basic, &error)) << error.toStdString();

    const DataTable templates = db->GetTemplates(QString());
    // Of three templates two are written: one matching account is enough, but a template that
    // matches none is left out.
    ASSERT_EQ(templates.RowCount(), 2);
    // Ordered by name: "Both", "Target only".
    EXPECT_EQ(templates.Row(0).GetText(QStringLiteral("SourceAccountPath")), u"Assets.Bank");
    EXPECT_EQ(templates.Row(0).GetText(QStringLiteral("TargetAccountPath")), u"Expenses.Food");
    EXPECT_EQ(templates.Row(1).GetText(QStringLiteral("TemplateName")), u"Target only");
    // The unknown source is stored as null and does not prevent the template from being written.
    EXPECT_TRUE(templates.Row(1).IsNull(QStringLiteral("SourceAccountID")));
    EXPECT_EQ(templates.Row(1).GetText(QStringLiteral("TargetAccountPath")), u"Expenses.Food");
}

TEST_F(AccountTemplateServiceTest, ReportsAFailedWriteAndKeepsWhatWasWritten)
{
    // The write of the middle account fails. Its place between two good ones shows both sides:
    // Bank stays, Later never appears, and the template is not written even though Bank exists.
    const std::optional<TemplateFile> file = AccountTemplateService::ParseTemplateFile(R"({"basic": {
        "accounts": {"assets": [{"name": "Bank", "bookable": true}, {"name": "Acct. 2", "bookable": true},
                                {"name": "Later", "bookable": true}]},
        "templates": [{"name": "T", "sourceAccount": "Bank", "targetAccount": "Later"}]}})");
    ASSERT_TRUE(file && file->Basic);
    QString error;
    EXPECT_FALSE(AccountTemplateService::ApplyChart(*db, *file->Basic, &error));
    EXPECT_FALSE(error.isEmpty());
    const QList<DataRow> accounts = UserAccounts();
    EXPECT_TRUE(Account(accounts, QStringLiteral("Bank")));
    EXPECT_FALSE(Account(accounts, QStringLiteral("Later")));
    EXPECT_EQ(db->GetTemplates(QString()).RowCount(), 0);
}

TEST_F(AccountTemplateServiceTest, RefusesAnIncompleteChartBeforeWriting)
{
    // An explicit null makes the income list absent, which counts as incomplete; a list that is
    // simply left out would be empty and accepted, as in the test with Bank and Food. Bank itself
    // is valid, so finding no accounts shows that the check comes before the first write.
    const std::optional<TemplateFile> file = AccountTemplateService::ParseTemplateFile(
        R"({"basic": {"accounts": {"assets": [{"name": "Bank", "bookable": true}], "income": null}}})");
    ASSERT_TRUE(file && file->Basic);
    QString error;
    EXPECT_FALSE(AccountTemplateService::ApplyChart(*db, *file->Basic, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(UserAccounts().isEmpty());
}

// A chart that cannot be used is told in the session's language, the detail in brackets.
TEST_F(AccountTemplateServiceTest, ChartFailuresAreToldInTheSessionsLanguage)
{
    ScopedCulture german("de_DE");
    QString error;
    // 7 is no known template type. Only the start of the message is compared, because the detail
    // in the brackets is not fixed here.
    EXPECT_FALSE(AccountTemplateService::ApplyTemplate(*db, static_cast<TemplateType>(7), QString(), &error));
    EXPECT_TRUE(error.startsWith(
        QStringLiteral("Die mit Quorvell gelieferte Kontenvorlage kann nicht gelesen werden (")))
        << error.toStdString();
    // The document parses, so this failure comes from ApplyChart and has a message of its own
    // without a detail.
    const std::optional<TemplateFile> file =
        AccountTemplateService::ParseTemplateFile(R"({"basic": {"accounts": {"income": null}}})");
    ASSERT_TRUE(file && file->Basic);
    EXPECT_FALSE(AccountTemplateService::ApplyChart(*db, *file->Basic, &error));
    EXPECT_EQ(error, QStringLiteral("Die mit Quorvell gelieferte Kontenvorlage ist unvollständig."));
}

TEST(ChartDisplayName, UsesTheWizardTextsAndNumbersOtherValues)
{
    EXPECT_FALSE(AccountTemplateService::GetTemplateDisplayName(TemplateType::Basic).isEmpty());
    EXPECT_NE(AccountTemplateService::GetTemplateDisplayName(TemplateType::Basic),
              AccountTemplateService::GetTemplateDisplayName(TemplateType::Advanced));
    // A value outside the enumeration gives its number as text instead of an empty name.
    EXPECT_EQ(AccountTemplateService::GetTemplateDisplayName(static_cast<TemplateType>(7)), u"7");
}
