/*
 * Checks two lookups in Defs, from an account path to its AccountTyp and from a pair of accounts
 * to a RecordType, with tables of inputs and expected results. A last test covers DataTable: null
 * cells, columns found by name, copies and row removal.
 */
#include "database/Defs.h"

#include <gtest/gtest.h>

#include "database/DataTable.h"

// The part before the first dot decides, ignoring case, and must match as a whole: "assets.Bank"
// is an Asset, while "AssetsX.Bank" is Invalid and ".Assets" has an empty first part.
TEST(Defs, AccountTypeFromStoredPath)
{
    const struct
    {
        QString path;
        AccountTyp expected;
    } cases[] = {
        {QStringLiteral("Assets"), AccountTyp::Asset},
        {QStringLiteral("assets.Bank"), AccountTyp::Asset},
        {QStringLiteral("Income.Salary.Bonus"), AccountTyp::Income},
        {QStringLiteral("EXPENSES.Food"), AccountTyp::Expense},
        {QStringLiteral(".Assets"), AccountTyp::Invalid},
        {QStringLiteral(""), AccountTyp::Invalid},
        {QString(), AccountTyp::Invalid},
        {QStringLiteral("Vermögen.Bank"), AccountTyp::Invalid},
        {QStringLiteral("AssetsX.Bank"), AccountTyp::Invalid},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Defs::GetAccTypFromAccPathName(c.path), c.expected) << c.path.toStdString();
}

// Direction counts: Asset to Expense is an Expense, but Expense to Asset is Invalid. An invalid
// side makes the pair invalid.
TEST(Defs, RecordTypeOfAccountPairs)
{
    using A = AccountTyp;
    using R = RecordType;
    const struct
    {
        A src, dst;
        R expected;
    } cases[] = {
        {A::Asset, A::Asset, R::Neutral},    {A::Asset, A::Expense, R::Expense},
        {A::Asset, A::Income, R::Invalid},   {A::Income, A::Asset, R::Income},
        {A::Income, A::Expense, R::Neutral}, {A::Income, A::Income, R::Invalid},
        {A::Expense, A::Asset, R::Invalid},  {A::Expense, A::Expense, R::Invalid},
        {A::Invalid, A::Asset, R::Invalid},  {A::Asset, A::Invalid, R::Invalid},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Defs::GetRecordTyp(c.src, c.dst), c.expected)
            << static_cast<int>(c.src) << "->" << static_cast<int>(c.dst);
    // The overload for paths finds both types first, so Income to Expense gives Neutral here as in
    // the table.
    EXPECT_EQ(Defs::GetRecordTyp(QStringLiteral("Income.Salary"), QStringLiteral("Expenses.Tax")),
              R::Neutral);
    EXPECT_EQ(Defs::GetRecordTyp(QStringLiteral("Expenses.Tax"), QStringLiteral("Assets.Bank")), R::Invalid);
}

TEST(DataTable, NullCellsColumnsByNameAndIndependentCopies)
{
    DataTable table(QStringLiteral("T"));
    table.AddColumn(QStringLiteral("Id"), DataColumnType::Integer);
    table.AddColumn(QStringLiteral("Name"));
    table.AddRow({qint64(1), QStringLiteral("a")});
    // A row shorter than the column list is filled up with nulls.
    table.AddRow({qint64(2)});
    EXPECT_TRUE(table.IsNull(1, QStringLiteral("name")));
    EXPECT_EQ(table.Row(1).GetText(QStringLiteral("Name")), QString());
    EXPECT_EQ(table.Row(0).GetInt(QStringLiteral("ID")), 1);
    // An unknown column reads as null instead of failing.
    EXPECT_TRUE(table.Row(0).IsNull(QStringLiteral("Missing")));

    DataTable copy = table;
    // Existing rows get a null cell for the new column, and only in the copy.
    copy.AddColumn(QStringLiteral("Extra"));
    copy.SetValue(0, QStringLiteral("Name"), QStringLiteral("changed"));
    EXPECT_FALSE(table.HasColumn(QStringLiteral("Extra")));
    EXPECT_EQ(table.Row(0).ColumnIndex(QStringLiteral("Extra")), -1);
    EXPECT_EQ(table.Value(0, QStringLiteral("Name")).toString(), QStringLiteral("a"));
    EXPECT_TRUE(copy.IsNull(1, QStringLiteral("Extra")));

    // Row 1 moves up to index 0 after the removal.
    table.RemoveRowsIf([](const DataRow &row) { return row.GetInt(QStringLiteral("Id")) == 1; });
    ASSERT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.Row(0).GetInt(QStringLiteral("Id")), 2);
    EXPECT_EQ(DataTable::CellText(QVariant(2.5)), QStringLiteral("2.5"));
    EXPECT_EQ(DataTable::CellText(QVariant(qint64(-7))), QStringLiteral("-7"));
}
