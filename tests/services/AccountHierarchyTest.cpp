/*
 * Feeds small account tables to the two tree builders and compares the resulting shapes, then
 * checks node values, display texts and change signals. Rows become a DataTable through Accounts,
 * a builder links them into a tree, and Shape turns that into a short string. Build, used for
 * dialogs, drops orphans and rejects duplicate ids; BuildForPage keeps orphans at the top and lets
 * a later duplicate replace the earlier one. Some expected texts depend on the language and
 * default locale in effect.
 */
#include "services/AccountHierarchy.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/General.h"
#include "database/DataTable.h"
#include "database/Defs.h"

namespace {

// An aggregate with defaults at the end, so {7, 1} is enough for account 7 below account 1. A
// parent of 0 means top level.
struct Row
{
    int Id;
    QVariant Parent; // null cell allowed
    AccountTyp Type = AccountTyp::Asset;
    QVariant Description = QStringLiteral("");
};

// Cells are matched to columns by position, so the order of the AddColumn calls and of the cells
// below must stay the same. Id 4 gets the name "A4".
DataTable Accounts(const std::vector<Row> &rows, bool withOptionalColumns = true)
{
    DataTable table(Defs::TableAccounts);
    for (const QString &column : {Defs::A_AccountID, Defs::A_AccountName, Defs::A_Description,
                                  Defs::A_AccountType, Defs::A_ParentAccountID})
        table.AddColumn(column);
    if (withOptionalColumns) {
        table.AddColumn(Defs::A_IsBookable);
        table.AddColumn(Defs::A_StartBalance);
    }
    for (const Row &r : rows) {
        std::vector<QVariant> cells = {r.Id, QStringLiteral("A%1").arg(r.Id), r.Description,
                                       static_cast<int>(r.Type), r.Parent};
        if (withOptionalColumns) {
            cells.push_back(QStringLiteral("1"));
            cells.push_back(12.5);
        }
        table.AddRow(std::move(cells));
    }
    return table;
}

// "id(children...)" in tree order, for comparing shapes.
QString Shape(const AccountTree &tree)
{
    // Recurses into children: account 1 with child 7, followed by a leaf 2, gives "1(7) 2".
    QStringList parts;
    for (const auto &node : tree) {
        QString part = QString::number(node->Id());
        if (!node->Items().empty()) part += QStringLiteral("(") + Shape(node->Items()) + QStringLiteral(")");
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

TEST(AccountHierarchyTest, BuildersLinkRowsInTableOrderAndDifferOnOrphans)
{
    struct Case
    {
        const char *name;
        std::vector<Row> rows;
        const char *dialogShape;
        const char *pageShape;
    };
    // Row 0 is its own parent and appears in neither tree. In "child before parent", 9 comes
    // before its parent 8 and is still linked, and siblings keep table order, so 9 precedes 5. In
    // the orphan cases 42 does not exist: Build loses 4 and everything below it, while the page
    // shows 4 as a root with 5 and 6 still nested.
    const std::vector<Case> cases = {
        {"root row only", {{0, 0}}, "", ""},
        {"roots and a child", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {7, 1}}, "1(7) 2 3", "1(7) 2 3"},
        {"child before parent", {{9, 8}, {1, 0}, {8, 1}, {5, 8}}, "1(8(9 5))", "1(8(9 5))"},
        {"orphan", {{1, 0}, {4, 42}}, "1", "1 4"},
        {"orphan's descendants", {{1, 0}, {4, 42}, {5, 4}, {6, 5}}, "1", "1 4(5(6))"},
        {"null parent is top level", {{1, QVariant()}, {4, 1}}, "1(4)", "1(4)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Shape(AccountHierarchy::Build(Accounts(c.rows))), QString::fromLatin1(c.dialogShape));
        EXPECT_EQ(Shape(AccountHierarchy::BuildForPage(Accounts(c.rows))), QString::fromLatin1(c.pageShape));
    }
}

TEST(AccountHierarchyTest, DuplicateIdsFailForDialogsAndReplaceForThePage)
{
    DataTable table = Accounts({{1, 0}, {4, 1}, {4, 1}});
    // Renames the second row with id 4, so the name found in the page tree tells which of the two
    // survived.
    table.Row(2).SetValue(Defs::A_AccountName, QStringLiteral("Later"));
    EXPECT_THROW(AccountHierarchy::Build(table), std::invalid_argument);
    const AccountTree page = AccountHierarchy::BuildForPage(table);
    EXPECT_EQ(Shape(page), QStringLiteral("1(4)"));
    EXPECT_EQ(page[0]->ItemAt(0)->Name(), QStringLiteral("Later"));
}

TEST(AccountHierarchyTest, CellsBecomeNodeValues)
{
    // The first account has a null description cell and the second an empty one.
    const AccountTree tree =
        AccountHierarchy::Build(Accounts({{1, 0, AccountTyp::Asset, QVariant()}, {4, 1, AccountTyp::Asset}}));
    const AccountViewModel &bank = *tree[0]->ItemAt(0);
    EXPECT_EQ(tree[0]->Description(), QStringLiteral(""));
    // QString compares null and empty as equal, so the line above alone would also accept a null
    // string.
    EXPECT_FALSE(tree[0]->Description().isNull());
    EXPECT_TRUE(bank.IsBookable());
    // The 12.5 in the table becomes 1250 cents.
    EXPECT_EQ(bank.StartBalance(), Money::FromCents(1250));
    EXPECT_TRUE(tree[0]->IsExpanded());
    EXPECT_TRUE(bank.IsExpanded());

    // Without the optional columns the tree still builds, with accounts not bookable and a zero
    // start balance.
    const AccountTree bare = AccountHierarchy::Build(Accounts({{1, 0}}, false));
    EXPECT_FALSE(bare[0]->IsBookable());
    EXPECT_EQ(bare[0]->StartBalance(), Money());

    // The table has no rows, so the exception comes from the missing required columns and not from
    // a cell.
    DataTable missing(Defs::TableAccounts);
    missing.AddColumn(Defs::A_AccountID);
    EXPECT_THROW(AccountHierarchy::Build(missing), std::invalid_argument);
    EXPECT_THROW(AccountHierarchy::BuildForPage(missing), std::invalid_argument);
}

TEST(AccountViewModelTest, DisplayNameShowsTheRootTextOnlyAtTheTop)
{
    AccountViewModel node;
    node.SetName(QStringLiteral("Bank"));
    node.SetType(AccountTyp::Asset);
    // A new node is at depth 0, where a valid type shows its resource text in place of the name.
    // The next check expects that text in English.
    EXPECT_EQ(node.DisplayName(), General::GetResource(QStringLiteral("AccountTypeAssetParent")));
    EXPECT_EQ(node.DisplayName(), QStringLiteral("Assets"));
    node.SetDepth(1);
    EXPECT_EQ(node.DisplayName(), QStringLiteral("Bank"));
    node.SetDepth(0);
    // Invalid has no root text, so even a top-level node falls back to its own name.
    node.SetType(AccountTyp::Invalid);
    EXPECT_EQ(node.DisplayName(), QStringLiteral("Bank"));
    EXPECT_EQ(node.TypeBrush(), QColor(QStringLiteral("#2854C5")));
    node.SetName(QString());
    EXPECT_EQ(node.DisplayName(), QStringLiteral(""));
}

TEST(AccountViewModelTest, SettersRaiseFormattedTextsEvenWithoutChange)
{
    AccountViewModel node;
    node.SetType(AccountTyp::Income);
    // Attached after the first SetType, so the signals of that call are not counted.
    QSignalSpy spy(&node, &ViewModelBase::propertyChanged);
    node.SetBalance(Money());
    node.SetType(AccountTyp::Income);
    node.SetOwnBalance(Money::FromCents(5));
    node.AddItem(std::make_unique<AccountViewModel>());
    QStringList names;
    for (const auto &args : spy)
        names << args.at(0).toString();
    // Setting an equal balance or type raises only the derived text or brush, not the property
    // itself. The changed own balance raises both, and adding a child raises IsLeafNode.
    EXPECT_EQ(names, (QStringList{QStringLiteral("BalanceFormatted"), QStringLiteral("TypeBrush"),
                                  QStringLiteral("OwnBalance"), QStringLiteral("OwnBalanceFormatted"),
                                  QStringLiteral("IsLeafNode")}));
    EXPECT_FALSE(node.IsLeafNode());
}

TEST(AccountViewModelTest, BalanceTextFollowsTheCulture)
{
    AccountViewModel node;
    node.SetBalance(Money::FromCents(123456789));
    EXPECT_EQ(node.BalanceFormatted(), QStringLiteral("1,234,567.89"));
    // A default-constructed QLocale copies the current default, which is kept here because
    // setDefault affects the whole process.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The balance is not set again, so the text must be formatted on reading and not stored.
    EXPECT_EQ(node.BalanceFormatted(), QStringLiteral("1.234.567,89"));
    QLocale::setDefault(previous);
}
