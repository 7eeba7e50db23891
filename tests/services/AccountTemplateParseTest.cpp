/*
 * Checks the parser for account chart documents and the charts shipped as resources. Each shipped
 * language is read, parsed and held against the same sizes and naming rules, so the translations
 * cannot drift apart in structure. The remaining tests use small JSON texts to fix what the parser
 * tolerates, what it fills in by default and what it refuses. Throughout, an absent optional and
 * an empty list mean different things.
 */
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include "services/AccountTemplateService.h"

namespace {

// The expenses figure counts groups, their children and ungrouped accounts together. For the
// advanced chart 30 is 5 groups, 20 children and 5 accounts without children.
struct ChartShape
{
    int assets = 0, income = 0, expenses = 0;
    int expenseGroups = 0, expenseGroupChildren = 0, templates = 0;
};

// Every account of a list, depth first.
void Flatten(const QList<AccountDefinition> &accounts, QList<const AccountDefinition *> &out, int depth,
             int &maxDepth)
{
    // Raised on entry, before looking at the list, so an account with an empty but present
    // Children list still counts as one level more.
    maxDepth = std::max(maxDepth, depth);
    for (const AccountDefinition &account : accounts) {
        // The pointers refer into the caller's lists and are valid only while the parsed file
        // lives.
        out.append(&account);
        if (account.Children) Flatten(*account.Children, out, depth + 1, maxDepth);
    }
}

// Uses EXPECT because ASSERT needs a function returning void. If the file does not open, the
// result is empty and the parser then refuses it.
QByteArray ReadResource(const QString &language)
{
    QFile file(AccountTemplateService::ResourcePath(language));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << language.toStdString();
    return file.readAll();
}

} // namespace

// The parameter is the language code whose resource is read.
class ShippedChart : public ::testing::TestWithParam<const char *>
{
};

// The documents hold the sizes the wizard promises, in every language, and every template
// names two accounts of its own chart.
TEST_P(ShippedChart, HasTheStatedShapeAndConsistentNames)
{
    const QString language = QString::fromLatin1(GetParam());
    QString error;
    const std::optional<TemplateFile> file =
        AccountTemplateService::ParseTemplateFile(ReadResource(language), &error);
    ASSERT_TRUE(file) << error.toStdString();
    ASSERT_TRUE(file->Basic && file->Advanced);

    // A failed ASSERT inside returns from this lambda only, so a problem in the basic chart does
    // not keep the advanced one from being checked.
    const auto check = [&](const TemplateData &chart, const ChartShape &want, int wantDepth,
                           const char *name) {
        SCOPED_TRACE(std::string(GetParam()) + " " + name);
        ASSERT_TRUE(chart.Accounts && chart.Accounts->Assets && chart.Accounts->Income &&
                    chart.Accounts->Expenses);
        EXPECT_EQ(chart.Accounts->Assets->size(), want.assets);
        EXPECT_EQ(chart.Accounts->Income->size(), want.income);
        ASSERT_TRUE(chart.Templates);
        EXPECT_EQ(chart.Templates->size(), want.templates);

        int groups = 0, groupChildren = 0, postableExpenses = 0;
        for (const AccountDefinition &expense : *chart.Accounts->Expenses) {
            // An expense is a group only if it has at least one child; an empty Children list
            // leaves it an ordinary account. Groups must not be bookable themselves, while their
            // children must be.
            if (expense.Children && !expense.Children->isEmpty()) {
                ++groups;
                EXPECT_FALSE(expense.Bookable) << expense.Name.toStdString();
                for (const AccountDefinition &child : *expense.Children) {
                    ++groupChildren;
                    EXPECT_TRUE(child.Bookable) << child.Name.toStdString();
                }
            } else {
                ++postableExpenses;
            }
        }
        EXPECT_EQ(groups, want.expenseGroups);
        EXPECT_EQ(groupChildren, want.expenseGroupChildren);
        EXPECT_EQ(groups + groupChildren + postableExpenses, want.expenses);

        QList<const AccountDefinition *> all;
        int depth = 0;
        // Top-level accounts are depth 1, so a flat chart gives 1 and a chart with groups gives 2.
        for (const auto *list :
             {&*chart.Accounts->Assets, &*chart.Accounts->Income, &*chart.Accounts->Expenses})
            Flatten(*list, all, 1, depth);
        EXPECT_EQ(depth, wantDepth);
        QSet<QString> names;
        for (const AccountDefinition *account : all) {
            const QString name = account->Name;
            EXPECT_FALSE(name.trimmed().isEmpty());
            EXPECT_EQ(name, name.trimmed());
            // Account paths join names with dots, as in "Assets.Bank", so a dot within a name
            // would make a path ambiguous.
            EXPECT_FALSE(name.contains(u'.')) << name.toStdString();
            EXPECT_LE(name.size(), 40) << name.toStdString();
            EXPECT_FALSE(account->Description.trimmed().isEmpty()) << name.toStdString();
            if (!account->Children || account->Children->isEmpty()) {
                EXPECT_TRUE(account->Bookable) << name.toStdString();
            }
            // Compared in upper case and across all three lists, because a template refers to an
            // account by bare name, regardless of case and without saying which list it is in.
            EXPECT_FALSE(names.contains(name.toUpper())) << "duplicate " << name.toStdString();
            names.insert(name.toUpper());
        }
        QSet<QString> templateNames;
        for (const TransactionTemplateDefinition &definition : *chart.Templates) {
            // The set holds the names of this chart alone, so a template of the basic chart cannot
            // lean on an account that exists just in the advanced one.
            EXPECT_TRUE(names.contains(definition.SourceAccount.toUpper())) << definition.Name.toStdString();
            EXPECT_TRUE(names.contains(definition.TargetAccount.toUpper())) << definition.Name.toStdString();
            EXPECT_FALSE(definition.Text.isEmpty());
            EXPECT_FALSE(templateNames.contains(definition.Name.toUpper()));
            templateNames.insert(definition.Name.toUpper());
        }
    };
    // The numbers follow the member order of ChartShape: assets, income, expenses, expense groups,
    // children in groups, templates.
    check(*file->Basic, {3, 3, 6, 0, 0, 3}, 1, "basic");
    check(*file->Advanced, {4, 6, 30, 5, 20, 9}, 2, "advanced");
}

// The language code becomes the suffix of the test name, so a failure shows which document is at
// fault.
INSTANTIATE_TEST_SUITE_P(Languages, ShippedChart, ::testing::Values("en", "de", "fr"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param);
                         });

TEST(ChartDocument, EnglishBasicChartKeepsItsKnownNames)
{
    const std::optional<TemplateFile> file = AccountTemplateService::ParseTemplateFile(ReadResource("en"));
    ASSERT_TRUE(file && file->Basic);
    const TemplateData &basic = *file->Basic;
    // Positions are checked along with names, so the parser has to keep the order of the document.
    EXPECT_EQ(basic.Accounts->Assets->at(0).Name, u"Bank Account");
    EXPECT_EQ(basic.Accounts->Assets->at(0).Description, u"Main checking account");
    EXPECT_EQ(basic.Templates->at(0).Name, u"ATM Withdrawal");
    EXPECT_EQ(basic.Templates->at(0).SourceAccount, u"Bank Account");
    EXPECT_EQ(basic.Templates->at(0).TargetAccount, u"Cash");
    EXPECT_EQ(basic.Templates->at(0).Text, u"ATM withdrawal");
}

TEST(ChartDocument, AcceptsBomAnyLetterCaseUnknownMembersAndNulls)
{
    // Starts with the UTF-8 byte order mark, then mixes letter case, members the parser does not
    // know ("extra", "version") and explicit nulls for a list, a text and a whole chart.
    const QByteArray json =
        "\xEF\xBB\xBF"
        R"({"BASIC": {"Accounts": {"ASSETS": [{"NAME": "Bank", "Bookable": true, "extra": [1, {}]}],
                                            "income": null},
                                "templates": [{"Name": "T", "SOURCEACCOUNT": "bank", "targetAccount": null}]},
                                "advanced": null, "version": 3})";
    QString error;
    const std::optional<TemplateFile> file = AccountTemplateService::ParseTemplateFile(json, &error);
    ASSERT_TRUE(file) << error.toStdString();
    ASSERT_TRUE(file->Basic);
    EXPECT_FALSE(file->Advanced);
    const TemplateData &basic = *file->Basic;
    ASSERT_EQ(basic.Accounts->Assets->size(), 1);
    EXPECT_EQ(basic.Accounts->Assets->at(0).Name, u"Bank");
    EXPECT_TRUE(basic.Accounts->Assets->at(0).Bookable);
    // Missing members keep their defaults; an explicit null makes them absent.
    EXPECT_TRUE(basic.Accounts->Assets->at(0).Description.isEmpty());
    // isEmpty also holds for a null string, so this check is what separates the default from the
    // explicit null tested for TargetAccount below.
    EXPECT_FALSE(basic.Accounts->Assets->at(0).Description.isNull());
    EXPECT_FALSE(basic.Accounts->Assets->at(0).Children);
    EXPECT_FALSE(basic.Accounts->Income);
    ASSERT_TRUE(basic.Accounts->Expenses);
    EXPECT_TRUE(basic.Accounts->Expenses->isEmpty());
    EXPECT_EQ(basic.Templates->at(0).SourceAccount, u"bank");
    EXPECT_TRUE(basic.Templates->at(0).TargetAccount.isNull());
}

TEST(ChartDocument, MissingSectionsAreEmpty)
{
    // Accounts, their lists and the templates default to empty, but a chart has no default: the
    // missing "advanced" stays absent.
    const std::optional<TemplateFile> file = AccountTemplateService::ParseTemplateFile(R"({"basic": {}})");
    ASSERT_TRUE(file && file->Basic);
    EXPECT_FALSE(file->Advanced);
    ASSERT_TRUE(file->Basic->Accounts && file->Basic->Accounts->Assets);
    EXPECT_TRUE(file->Basic->Accounts->Assets->isEmpty());
    ASSERT_TRUE(file->Basic->Templates);
    EXPECT_TRUE(file->Basic->Templates->isEmpty());
}

namespace {

// The enclosing object counts as a level too, so n arrays give n + 1 levels. The member "x" is
// unknown to the parser, which leaves depth as the only possible reason for a refusal.
QByteArray Nested(int arrays)
{
    return "{\"x\": " + QByteArray(arrays, '[') + QByteArray(arrays, ']') + "}";
}

} // namespace

TEST(ChartDocument, RefusesMalformedDocuments)
{
    // Each document departs from a valid one in a single way, named by the label that is printed
    // on failure.
    const struct
    {
        const char *what;
        QByteArray json;
    } cases[] = {
        {"comment", R"({"basic": {} /* note */})"},
        {"line comment", "{\"basic\": {}}\n// note"},
        {"trailing comma in object", R"({"basic": {},})"},
        {"trailing comma in array", R"({"basic": {"templates": [{},]}})"},
        {"null bookable", R"({"basic": {"accounts": {"assets": [{"name": "A", "bookable": null}]}}})"},
        {"text bookable", R"({"basic": {"accounts": {"assets": [{"name": "A", "bookable": "true"}]}}})"},
        {"number as name", R"({"basic": {"accounts": {"assets": [{"name": 5}]}}})"},
        {"object as children", R"({"basic": {"accounts": {"assets": [{"name": "A", "children": {}}]}}})"},
        {"object as accounts list", R"({"basic": {"accounts": {"income": {"name": "A"}}}})"},
        {"array as chart", R"({"advanced": []})"},
        {"text as template", R"({"basic": {"templates": ["T"]}})"},
        {"array as root", R"([{"basic": {}}])"},
        {"null root", "null"},
        {"empty", ""},
        {"invalid UTF-8", "{\"basic\": {\"accounts\": {\"assets\": [{\"name\": \"\xff\"}]}}}"},
        {"nested too deep", Nested(64)},
    };
    for (const auto &c : cases) {
        // Declared anew for each case, so a message from the previous one cannot satisfy the check
        // below.
        QString error;
        EXPECT_FALSE(AccountTemplateService::ParseTemplateFile(c.json, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    // 63 arrays and the root object make exactly 64 levels; the 64 arrays in the table above make
    // 65.
    EXPECT_TRUE(AccountTemplateService::ParseTemplateFile(Nested(63))) << "64 levels are allowed";
}
