/*
 * Checks the texts, colours and change signals of a single node that is built by hand, with no
 * data file behind it. Its texts depend on two process-wide settings, the default QLocale and the
 * loaded string table, so the tests that compare texts switch the culture first. The signal test
 * listens to propertyChanged and compares the raised names as one joined string, so a missing,
 * extra or reordered signal makes it fail.
 */
#include "services/EvaluationViewModel.h"

#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "core/StringTables.h"

namespace {

// Both settings have to change together, or a node could show words of one language beside number
// formats of another. They outlast the test that set them.
void ApplyCulture(const QLocale &culture)
{
    QLocale::setDefault(culture);
    StringTables::LoadForCulture(culture);
}

// Takes argument 0 of each recorded signal, the property name, and keeps the order and the
// repeats.
QStringList Raised(const QSignalSpy &spy)
{
    QStringList names;
    for (const auto &args : spy)
        names << args.at(0).toString();
    return names;
}

} // namespace

TEST(EvaluationViewModelTest, TopLevelNodesOfAFixedTypeShowTheirRootTextInEachLanguage)
{
    struct Case
    {
        QLocale::Language language;
        QLocale::Territory territory;
        AccountTyp type;
        const char16_t *expected;
    };
    const Case cases[] = {
        {QLocale::English, QLocale::UnitedStates, AccountTyp::Asset, u"Assets"},
        {QLocale::English, QLocale::UnitedStates, AccountTyp::Income, u"Income"},
        {QLocale::English, QLocale::UnitedStates, AccountTyp::Expense, u"Expenses"},
        {QLocale::German, QLocale::Germany, AccountTyp::Asset, u"Bestände"},
        {QLocale::German, QLocale::Germany, AccountTyp::Income, u"Einnahmen"},
        {QLocale::German, QLocale::Germany, AccountTyp::Expense, u"Ausgaben"},
        {QLocale::French, QLocale::France, AccountTyp::Asset, u"Actifs"},
        {QLocale::French, QLocale::France, AccountTyp::Income, u"Recettes"},
        {QLocale::French, QLocale::France, AccountTyp::Expense, u"Dépenses"},
    };
    for (const Case &c : cases) {
        ApplyCulture(QLocale(c.language, c.territory));
        SCOPED_TRACE(QString::fromStdU16String(c.expected).toStdString());
        // No depth is set before the first check, so it also relies on a new node starting at the
        // top level.
        EvaluationViewModel node;
        node.SetName(QStringLiteral("Stored name"));
        node.SetType(c.type);
        EXPECT_EQ(node.DisplayName(), QString::fromStdU16String(c.expected));
        EXPECT_EQ(node.ToString(), node.DisplayName());
        // Below the top, and for a top-level node of no fixed type, the stored name shows.
        node.SetDepth(1);
        EXPECT_EQ(node.DisplayName(), QStringLiteral("Stored name"));
        // Back at the top level, so that the type alone decides the next result.
        node.SetDepth(0);
        node.SetType(AccountTyp::Invalid);
        EXPECT_EQ(node.DisplayName(), QStringLiteral("Stored name"));
    }
    // The last case left the process in French; later tests should not inherit that.
    ApplyCulture(QLocale(QLocale::English, QLocale::UnitedStates));
    EvaluationViewModel unnamed;
    unnamed.SetDepth(2);
    EXPECT_TRUE(unnamed.DisplayName().isEmpty());
}

TEST(EvaluationViewModelTest, TypeBrushFollowsTheType)
{
    struct Case
    {
        AccountTyp type;
        const char *color;
    };
    // Invalid has no colour of its own and shares the blue of Asset.
    for (const Case &c : {Case{AccountTyp::Income, "#28c542"}, Case{AccountTyp::Expense, "#c52828"},
                          Case{AccountTyp::Asset, "#2854c5"}, Case{AccountTyp::Invalid, "#2854c5"}}) {
        SCOPED_TRACE(c.color);
        EvaluationViewModel node;
        node.SetType(c.type);
        // QColor::name() gives lower-case "#rrggbb", so the expected colours have to be written
        // that way.
        EXPECT_EQ(node.TypeBrush().name(), QString::fromLatin1(c.color));
    }
}

// A setter raises its own property only on a change, and its derived texts on every call.
TEST(EvaluationViewModelTest, SettersRaiseDerivedTextsOnEveryCall)
{
    EvaluationViewModel node;
    QSignalSpy spy(&node, &ViewModelBase::propertyChanged);
    node.SetType(AccountTyp::Income);
    node.SetType(AccountTyp::Income);
    node.SetBalance(Money());
    node.SetBalance(Money::FromCents(5));
    node.SetOwnBalance(Money());
    node.SetStartBalance(Money::FromCents(1));
    node.SetOwnStartBalance(Money());
    node.SetDeltaBalance(Money());
    node.SetDeltaOwn(Money::FromCents(-3));
    node.SetHasTransactionData(true);
    node.SetHasTransactionData(false);
    // The first SetType gives "Type TypeBrush", the repeated one just "TypeBrush".
    // SetBalance(Money()) equals the initial value and gives "BalanceFormatted" alone, while 5
    // cents gives "Balance BalanceFormatted". SetHasTransactionData(true) adds nothing, because
    // true is already the initial value.
    EXPECT_EQ(
        Raised(spy).join(QLatin1Char(' ')),
        QStringLiteral("Type TypeBrush TypeBrush BalanceFormatted Balance BalanceFormatted "
                       "OwnBalanceFormatted StartBalance StartBalanceFormatted OwnStartBalanceFormatted "
                       "DeltaBalanceFormatted DeltaOwn DeltaOwnFormatted HasTransactionData"));
}

TEST(EvaluationViewModelTest, DeltaTextsShowADashOnlyWithoutTransactionData)
{
    ApplyCulture(QLocale(QLocale::English, QLocale::UnitedStates));
    // Nothing is stored under this period, so the period getters have to fall back to zero or to
    // the dash.
    const PeriodKey missing(2024, std::nullopt, 3);
    EvaluationViewModel node;
    // A negated zero has to print without a minus sign.
    node.SetDeltaOwn(-Money());
    EXPECT_EQ(node.DeltaOwnFormatted(), QStringLiteral("0.00"));
    EXPECT_EQ(node.DeltaBalanceFormatted(), QStringLiteral("0.00"));
    EXPECT_EQ(node.GetPeriodDeltaOwnFormatted(missing), QStringLiteral("0.00"));
    EXPECT_EQ(node.GetPeriodDeltaBalanceFormatted(missing), QStringLiteral("0.00"));
    node.SetDeltaBalance(Money::FromCents(-123456));
    EXPECT_EQ(node.DeltaBalanceFormatted(), QStringLiteral("-1,234.56"));
    // The stored delta of -1,234.56 stays in the node; the flag alone turns its text into a dash.
    node.SetHasTransactionData(false);
    for (const QString &text :
         {node.DeltaOwnFormatted(), node.DeltaBalanceFormatted(), node.GetPeriodDeltaOwnFormatted(missing),
          node.GetPeriodDeltaBalanceFormatted(missing)})
        EXPECT_EQ(text, QStringLiteral("-"));
    // The balances themselves never turn into a dash.
    EXPECT_EQ(node.BalanceFormatted(), QStringLiteral("0.00"));
}
