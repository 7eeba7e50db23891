/*
 * Pins down what a template row derives from its two account paths and its amount, and how the
 * static path helpers translate and shorten a path. Number formats and root names depend on the
 * culture, so each test sets one first. That setting is process-wide, which is why the French test
 * switches back at its end.
 */
#include "services/TemplateViewModel.h"

#include <QLocale>

#include <gtest/gtest.h>

#include "TemplatesTestSupport.h"

namespace {

// The name is fixed, so every ToString() result here starts with "Rent". A nullopt amount means
// none was given, which differs from zero.
TemplateViewModel Row(const QString &source, const QString &target, std::optional<Money> amount)
{
    TemplateViewModel row;
    row.TemplateName = QStringLiteral("Rent");
    row.SourceAccountPath = source;
    row.TargetAccountPath = target;
    row.Amount = amount;
    return row;
}

} // namespace

TEST(TemplateViewModelTest, DerivesDirectionColourAndTextsFromThePaths)
{
    UseCulture(QLocale(QLocale::English, QLocale::UnitedStates));
    const TemplateViewModel expense =
        Row(QStringLiteral("Assets.Bank"), QStringLiteral("Expenses.Rent"), Money::FromUnits(850));
    EXPECT_EQ(expense.RecordType(), RecordType::Expense);
    EXPECT_EQ(expense.AmountBrush(), TemplateViewModel::ExpenseBrush);
    EXPECT_EQ(expense.AmountClass(), QStringLiteral("expense"));
    EXPECT_EQ(expense.ToString(), QStringLiteral("Rent: Assets.Bank \u2192 Expenses.Rent (850.00)"));
    EXPECT_EQ(expense.TargetAccountDisplayName(), QStringLiteral("Rent"));

    const TemplateViewModel income =
        Row(QStringLiteral("Income.Salary"), QStringLiteral("Assets.Bank"), Money());
    EXPECT_EQ(income.AmountClass(), QStringLiteral("income"));
    EXPECT_EQ(income.AmountFormatted(), QStringLiteral("0.00")) << "a present zero is shown";

    // Without paths there is no direction, so the row falls back to the neutral brush and the
    // "asset" class. The empty source leaves two spaces before the arrow, and the missing amount
    // shows as "-".
    const TemplateViewModel empty = Row(QString(), QString(), std::nullopt);
    EXPECT_EQ(empty.RecordType(), RecordType::Invalid);
    EXPECT_FALSE(empty.TemplateNameBrush().has_value());
    EXPECT_EQ(empty.AmountBrush(), TemplateViewModel::NeutralBrush);
    EXPECT_EQ(empty.AmountClass(), QStringLiteral("asset"));
    EXPECT_EQ(empty.ToString(), QStringLiteral("Rent:  \u2192  (-)"));

    // A copy that differs only in the flag, so the flag alone removes the name's brush.
    TemplateViewModel placeholder = expense;
    placeholder.IsCreateNewPlaceholder = true;
    EXPECT_FALSE(placeholder.TemplateNameBrush().has_value());
    EXPECT_EQ(expense.TemplateNameBrush(), TemplateViewModel::ExpenseBrush);
}

TEST(TemplateViewModelTest, PathHelpersLocalizeOnlyTheExactRootAndStripOneSegment)
{
    UseCulture(QLocale(QLocale::French, QLocale::France));
    struct Case
    {
        const char *path, *localized, *display, *cls;
    };
    // "expenses.Food" keeps its root because translation is case-sensitive, yet its class is still
    // "expense". "Income" has no dot, so nothing is stripped. "Assets..Bank" loses its root and
    // one dot, leaving ".Bank".
    const Case cases[] = {
        {"Expenses.Car.Fuel", "Dépenses.Car.Fuel", "Car.Fuel", "expense"},
        {"Income", "Recettes", "Recettes", "income"},
        {"expenses.Food", "expenses.Food", "Food", "expense"},
        {"Assets..Bank", "Actifs..Bank", ".Bank", "asset"},
        {"", "", "", "asset"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(TemplateViewModel::LocalizeAccountPath(path), QString::fromUtf8(c.localized));
        // Stripping runs on the translated path, which is why "Income" displays as "Recettes".
        EXPECT_EQ(TemplateViewModel::StripRoot(TemplateViewModel::LocalizeAccountPath(path)),
                  QString::fromUtf8(c.display));
        EXPECT_EQ(TemplateViewModel::GetClassForAccountPath(path), QString::fromUtf8(c.cls));
    }
    // EXPECT failures do not leave the test, so this is reached even when a case fails.
    UseCulture(QLocale(QLocale::English, QLocale::UnitedStates));
}
