/*
 * Checks how macros in a text are replaced by months, quarters and years relative to a given date,
 * and how pattern macros are filled in separately. Most date cases run through Expand, which hands
 * the text to GetAutoText. The results depend on process-wide state, namely the default locale and
 * the loaded string tables, so the fixture puts English back after each test.
 */
#include "core/TextMacros.h"

#include <QLocale>

#include <gtest/gtest.h>

#include "core/General.h"
#include "core/StringTables.h"

namespace {

// The cache is emptied after the tables are loaded, so that no text looked up under the former
// language outlives the switch.
void SwitchLanguage(const QLocale &culture)
{
    QLocale::setDefault(culture);
    StringTables::LoadForCulture(culture);
    General::ClearResourceCache();
}

class TextMacrosTest : public ::testing::Test
{
protected:
    void TearDown() override { SwitchLanguage(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

QString Expand(const QString &text, int y, int m, int d)
{
    return AutoText::GetAutoText(text, QDate(y, m, d)).value_or(QStringLiteral("<none>"));
}

} // namespace

TEST_F(TextMacrosTest, ExpandsEveryDateMacroInEachLanguage)
{
    // All expectations belong to 15 March 2024. It lies in the first quarter, so the previous
    // quarter falls in 2023 while the previous month stays in 2024.
    const struct
    {
        QLocale culture;
        const char *monthLong, *previousLong, *nextLong, *quarter, *previousQuarter, *nextQuarter;
    } cultures[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "March 2024", "February 2024", "April 2024",
         "Q1 2024", "Q4 2023", "Q2 2024"},
        {QLocale(QLocale::German, QLocale::Germany), "M\xC3\xA4rz 2024", "Februar 2024", "April 2024",
         "1.Quartal 2024", "4.Quartal 2023", "2.Quartal 2024"},
        {QLocale(QLocale::French, QLocale::France), "mars 2024", "f\xC3\xA9vrier 2024", "avril 2024",
         "T1 2024", "T4 2023", "T2 2024"},
    };
    for (const auto &c : cultures) {
        SwitchLanguage(c.culture);
        SCOPED_TRACE(c.culture.name().toStdString());
        // The numeric months and the years are the same in every language; only long month names
        // and quarters come from the culture's row.
        const struct
        {
            QString macro;
            QString expected;
        } macros[] = {
            {AutoText::strMonth, QStringLiteral("03/2024")},
            {AutoText::strLastMonth, QStringLiteral("02/2024")},
            {AutoText::strNextMonth, QStringLiteral("04/2024")},
            {AutoText::strMonthLong, QString::fromUtf8(c.monthLong)},
            {AutoText::strLastMonthLong, QString::fromUtf8(c.previousLong)},
            {AutoText::strNextMonthLong, QString::fromUtf8(c.nextLong)},
            {AutoText::strQuarter, QString::fromUtf8(c.quarter)},
            {AutoText::strLastQuarter, QString::fromUtf8(c.previousQuarter)},
            {AutoText::strNextQuarter, QString::fromUtf8(c.nextQuarter)},
            {AutoText::strYear, QStringLiteral("2024")},
            {AutoText::strLastYear, QStringLiteral("2023")},
        };
        // The words around the macro check that replacement leaves the rest of the text untouched,
        // including a full stop directly after the macro.
        for (const auto &m : macros)
            EXPECT_EQ(Expand(QStringLiteral("Rent ") + m.macro + QStringLiteral("."), 2024, 3, 15),
                      QStringLiteral("Rent ") + m.expected + QStringLiteral("."))
                << m.macro.toStdString();
    }
}

TEST_F(TextMacrosTest, CrossesMonthQuarterAndYearBoundaries)
{
    // Month ends are the delicate dates: from 31 January the next month must be 02/2024, although
    // February has no 31st day, and from 31 March the previous one is 02/2024 as well. Quarters
    // must carry the year along, so 31 December 2024 leads to Q1 2025.
    const struct
    {
        QString macro;
        int y, m, d;
        const char *expected;
    } cases[] = {
        {AutoText::strLastMonth, 2024, 1, 31, "12/2023"},
        {AutoText::strNextMonth, 2024, 1, 31, "02/2024"},
        {AutoText::strNextMonth, 2024, 12, 1, "01/2025"},
        {AutoText::strNextQuarter, 2024, 12, 31, "Q1 2025"},
        {AutoText::strLastQuarter, 2024, 3, 31, "Q4 2023"},
        {AutoText::strLastQuarter, 2024, 4, 1, "Q1 2024"},
        {AutoText::strNextQuarter, 2024, 9, 30, "Q4 2024"},
        {AutoText::strLastMonth, 2024, 3, 31, "02/2024"},
        {AutoText::strQuarter, 2024, 10, 1, "Q4 2024"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Expand(c.macro, c.y, c.m, c.d), QString::fromUtf8(c.expected)) << c.macro.toStdString();
}

TEST_F(TextMacrosTest, ReplacesRepeatsUnwrapsDollarPairsAndLeavesPatternsAlone)
{
    // A dollar pair around plain words is dropped, but a name enclosed in underscores keeps its
    // dollars when it is no known date macro. Matching is case-sensitive, so the lower-case month
    // macro stays as typed.
    const struct
    {
        const char *text;
        const char *expected;
    } cases[] = {
        {"$$_JJJJ_$$ and $$_JJJJ_$$", "2024 and 2024"},
        {"plain text", "plain text"},
        {"Rent $$April$$", "Rent April"},
        {"$$_PATTERN1_$$ Rent", "$$_PATTERN1_$$ Rent"},
        {"$$_unknown_$$", "$$_unknown_$$"},
        {"$$_mm/jjjj_$$", "$$_mm/jjjj_$$"},
        {"$$_MMMM/JJJJ_$$ $$_MM/JJJJ_$$", "March 2024 03/2024"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Expand(QString::fromUtf8(c.text), 2024, 3, 15), QString::fromUtf8(c.expected)) << c.text;
    // Null and empty texts both give no value at all, not an empty string.
    EXPECT_FALSE(AutoText::GetAutoText(QString(), QDate(2024, 3, 15)).has_value());
    EXPECT_FALSE(AutoText::GetAutoText(QStringLiteral(""), QDate(2024, 3, 15)).has_value());
}

TEST_F(TextMacrosTest, LeavesTheTextAsTypedWithoutAValidDate)
{
    // Stepping to the previous or next month of an invalid date used to loop for ever.
    for (const QString &macro : AutoText::arrAutotext) {
        // Comparing the optional with the text also requires a value to be present: an invalid
        // date must hand the input back, not yield nothing.
        const QString text = QStringLiteral("Rent ") + macro;
        EXPECT_EQ(AutoText::GetAutoText(text, QDate()), text) << macro.toStdString();
    }
    // Even the plain dollar pair stays here, whereas a valid date would unwrap it.
    EXPECT_EQ(AutoText::GetAutoText(QStringLiteral("Rent $$April$$"), QDate()),
              QStringLiteral("Rent $$April$$"));
}

TEST_F(TextMacrosTest, FallsBackToTheFixedQuarterFormat)
{
    // German is loaded first because its quarter format differs from the fallback: May 2024 must
    // read "Q2 2024", not "2.Quartal 2024".
    SwitchLanguage(QLocale(QLocale::German, QLocale::Germany));
    // A table set without the key: unknown languages are skipped, so nothing holds it.
    StringTables::LoadLanguages({QStringLiteral("xx")});
    General::ClearResourceCache();
    EXPECT_EQ(AutoText::GetQuarterFormat(), AutoText::QuarterFormatFallback);
    EXPECT_EQ(Expand(AutoText::strQuarter, 2024, 5, 2), QStringLiteral("Q2 2024"));
}

TEST_F(TextMacrosTest, ResolvesPatternMacros)
{
    // Null patterns count as empty, and the result is trimmed: the first row becomes " Rent" and
    // then "Rent". Inner spaces stay, as in "x x", and date macros are not expanded by this call.
    const struct
    {
        QString text, p1, p2, p3, expected;
    } cases[] = {
        {QStringLiteral("$$_PATTERN1_$$ Rent"), {}, {}, {}, QStringLiteral("Rent")},
        {QStringLiteral("$$_PATTERN1_$$/$$_PATTERN2_$$/$$_PATTERN3_$$"), QStringLiteral("a"),
         QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a/b/c")},
        {QStringLiteral("  $$_PATTERN2_$$ $$_PATTERN2_$$  "),
         {},
         QStringLiteral("x"),
         {},
         QStringLiteral("x x")},
        {QStringLiteral("$$_JJJJ_$$"), QStringLiteral("a"), {}, {}, QStringLiteral("$$_JJJJ_$$")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AutoText::ResolvePatternMacros(c.text, c.p1, c.p2, c.p3), c.expected)
            << c.text.toStdString();
    // isNull is needed to tell null from empty, since QString's equality treats the two as the
    // same.
    EXPECT_TRUE(AutoText::ResolvePatternMacros(QString(), QStringLiteral("a"), {}, {}).isNull());
    EXPECT_EQ(AutoText::ResolvePatternMacros(QStringLiteral(""), QStringLiteral("a"), {}, {}), QString());
}

TEST_F(TextMacrosTest, ListsTheInsertableMacros)
{
    // The flag only chooses which group leads. With false, the eleven date macros take indexes 0
    // to 10 and the three patterns follow; with true, the patterns take 0 to 2 and the first date
    // macro moves to index 3.
    const auto dateFirst = AutoText::GetAutoTextItems(false);
    const auto patternFirst = AutoText::GetAutoTextItems(true);
    ASSERT_EQ(dateFirst.size(), 14);
    ASSERT_EQ(patternFirst.size(), 14);
    EXPECT_EQ(dateFirst.first(),
              (AutoTextItem{QStringLiteral("Current Month - $$_MM/JJJJ_$$"), AutoText::strMonth}));
    EXPECT_EQ(dateFirst[10].InsertText, AutoText::strLastYear);
    EXPECT_EQ(dateFirst.last().InsertText, AutoText::strPattern3);
    EXPECT_EQ(patternFirst.first(),
              (AutoTextItem{QStringLiteral("Import Pattern 1 - $$_PATTERN1_$$"), AutoText::strPattern1}));
    EXPECT_EQ(patternFirst[3], dateFirst.first());
    // Equal items must have equal hashes, or lookups in a QHash or QSet would miss them.
    EXPECT_EQ(qHash(dateFirst.first()), qHash(AutoTextItem(dateFirst.first())));

    SwitchLanguage(QLocale(QLocale::French, QLocale::France));
    // The list is fetched anew because the earlier one keeps its English names. The macro at the
    // end of the name is not translated.
    const auto french = AutoText::GetAutoTextItems(false);
    EXPECT_TRUE(french.first().DisplayName.endsWith(QStringLiteral(" - $$_MM/JJJJ_$$")));
    EXPECT_NE(french.first(), dateFirst.first());
}
