/*
 * Takes the CSV import apart step by step: amount cells, row extraction, rule matching, building
 * an action from a template, processing whole statements, duplicate filtering and the profile
 * operations. Rows are built in memory or parsed from short literals, so no statement file is
 * read. The helpers supply a row, a rule and a profile whose columns 0, 1 and 2 are date, amount
 * and text; a test that needs a debit or voucher column adds it as column 3 on its own copy. The
 * tests share no changing state and do not depend on their order.
 */
#include <gtest/gtest.h>

#include "CsvFixtures.h"
#include "services/ImportRuleMatcher.h"

namespace {

// Rebuilds the raw line by joining the fields with semicolons, without quoting, so a field that
// itself holds a semicolon would give a raw line that no longer splits into the same fields.
CsvRow Row(QStringList fields, int lineNumber = 1)
{
    return CsvRow{lineNumber, fields, fields.join(QLatin1Char(';'))};
}

// Leaves date format and decimal mark at the profile's defaults. The expectations lean on them:
// "100,00" is read with a decimal comma, "31.12.2024" is a date and "1.2.2024" is not.
ImportProfile Profile()
{
    ImportProfile p;
    p.AccountId = 3;
    p.ColDate = 0;
    p.ColAmount = 1;
    p.ColText = 2;
    return p;
}

// The id is derived from priority and template, so rules in one list stay distinct as long as
// template ids are below 100: priority 10 with template 3 gives 1003.
ImportRule Rule(const char *p1, const char *p2 = nullptr, int priority = 0, int templateId = 0)
{
    ImportRule r;
    r.RuleId = priority * 100 + templateId;
    r.TextPattern1 = QString::fromUtf8(p1);
    // Without a second pattern the field keeps its default, and the rule then matches on the first
    // pattern alone.
    if (p2) r.TextPattern2 = QString::fromUtf8(p2);
    r.Priority = priority;
    r.TemplateId = templateId;
    return r;
}

} // namespace

// Amounts are read exactly; parentheses and a Unicode minus keep the sign, a trailing sign
// counts, currency text and group marks go. Every thousands separator banks use is read in the
// convention it occurs in; a cell that is no amount in the file's convention is refused, never
// read as zero or as another number.
TEST(CsvImportEngineTest, AmountParsing)
{
    struct Case
    {
        const char16_t *Cell;
        char Mark;
        // No value means the cell must be refused, which differs from zero: "EUR" has to give
        // nothing, while an empty cell gives 0.
        std::optional<qint64> Cents;
    };
    // The same characters can pass or fail depending on the mark. "1,234.50" is 123450 cents with
    // a decimal point but is refused with a decimal comma. "12.50" under a comma is refused
    // because the point could only be a group mark, and two digits follow it instead of three.
    // "1.234 567,00" fails for mixing two group marks, "-5-" for its two signs.
    const Case cases[] = {
        {u"1.234,56", ',', 123456},
        {u"-12,50 €", ',', -1250},
        {u"12,50-", ',', -1250},
        {u"(12,50)", ',', -1250},
        {u"($1,234.50)", '.', -123450},
        {u"\u221223.40", '.', -2340},
        {u"\u2013 7,00", ',', -700},
        {u"EUR", ',', std::nullopt},
        {u"n/a", '.', std::nullopt},
        {u"", ',', 0},
        {u"+5.00", '.', 500},
        {u"1'234.50", '.', 123450},
        {u"1\u00a0234,56", ',', 123456},
        {u"CHF 3.10", '.', 310},
        {u"1.2.3", '.', std::nullopt},
        {u"-", ',', std::nullopt},
        {u"-5-", ',', std::nullopt},
        // German, French, Belgian: point, blank, no-break space, narrow no-break space.
        {u"2.384,00", ',', 238400},
        {u"2 384,00", ',', 238400},
        {u"2\u00a0384,00", ',', 238400},
        {u"2\u202f384,00", ',', 238400},
        {u"-1\u202f234\u202f567,89 \u20ac", ',', -123456789},
        // Swiss: apostrophe (also the typographic one); English: comma.
        {u"1'234.50", '.', 123450},
        {u"1\u2019234.50", '.', 123450},
        {u"-1'234'567.05", '.', -123456705},
        {u"1,234.50", '.', 123450},
        {u"12 345.60", '.', 1234560},
        // Written in another convention than the file's, or not grouped in threes: refused.
        {u"1,234.50", ',', std::nullopt},
        {u"12.50", ',', std::nullopt},
        {u"1,5", '.', std::nullopt},
        {u"12 50", ',', std::nullopt},
        {u"1'23.00", '.', std::nullopt},
        {u"1.234 567,00", ',', std::nullopt},
        {u"(12,50", ',', std::nullopt},
        {u"12,50 \u20ac x", ',', std::nullopt},
    };
    for (const Case &c : cases) {
        const QString cell = QString::fromUtf16(c.Cell);
        SCOPED_TRACE(cell.toStdString());
        const std::optional<Money> value = CsvImportEngine::ParseAmount(cell, QLatin1Char(c.Mark));
        // Stops the test at the first disagreement, so below this line either both sides hold a
        // value or neither does, and the expected cents can be dereferenced.
        ASSERT_EQ(value.has_value(), c.Cents.has_value());
        if (value) {
            EXPECT_EQ(*value, Money::FromCents(*c.Cents));
        }
    }
}

// With a debit column set, a row has two amount cells. The debit cell is written without a sign
// and comes out negative: "12,50" in column 3 becomes -1250.
TEST(CsvImportEngineTest, ExtractLineFailuresAndDebitColumn)
{
    ImportProfile p = Profile();
    p.ColNegativeAmount = 3;
    struct Case
    {
        QStringList Fields;
        std::optional<qint64> Cents;
        // Compared only for rows without expected cents; rows that succeed leave it null.
        const char *Error;
    };
    // A debit of "0,00" counts as not filled, so "100,00" beside it is read as 10000, whereas
    // "5,00" beside it is a conflict. When several things are wrong, one is reported: the row with
    // "1.2.3x,," also lacks its text column, yet the amount is named. "TOTAL ENERGIES 123" shows
    // that a leading word like "total" is not enough to make a balance line.
    const Case cases[] = {
        {{QStringLiteral("31.12.2024"), QString(), QStringLiteral("x"), QStringLiteral("12,50")},
         -1250,
         nullptr},
        {{QStringLiteral("31.12.2024"), QStringLiteral("100,00"), QStringLiteral("x"),
          QStringLiteral("0,00")},
         10000,
         nullptr},
        {{QStringLiteral("31.12.2024"), QStringLiteral("100,00"), QStringLiteral("x"),
          QStringLiteral("5,00")},
         std::nullopt,
         "Failed to parse amount: '100,00' and '5,00' (debit and credit are both filled)"},
        {{QStringLiteral("31.12.2024"), QString(), QStringLiteral("x"), QString()},
         std::nullopt,
         "Failed to parse amount: '' (debit and credit are empty)"},
        {{QStringLiteral("31.12.2024"), QString::fromUtf16(u"2\u00a0384,00"), QStringLiteral("x"), QString()},
         238400,
         nullptr},
        {{QStringLiteral("31.12.2024"), QString(), QStringLiteral("x"), QStringLiteral("12.50")},
         std::nullopt,
         "Failed to parse amount: '12.50'"},
        {{QStringLiteral("31.12.2024"), QString(), QStringLiteral("x")},
         std::nullopt,
         "Failed to parse amount: ''"},
        {{QStringLiteral("1.2.2024"), QStringLiteral("1"), QStringLiteral("x")},
         std::nullopt,
         "Failed to parse date: '1.2.2024'"},
        {{QStringLiteral("31.12.2024")}, std::nullopt, "Amount column not available"},
        {{QStringLiteral("31.12.2024"), QStringLiteral("1.2.3x,,")},
         std::nullopt,
         "Failed to parse amount: '1.2.3x,,'"},
        {{QStringLiteral("31.12.2024"), QStringLiteral("1")}, std::nullopt, "Text column not available"},
        {{QStringLiteral("31.12.2024"), QStringLiteral("1"), QStringLiteral("Endsaldo")},
         std::nullopt,
         "Balance or total line, not a transaction"},
        {{QStringLiteral("31.12.2024"), QStringLiteral("-50"), QStringLiteral("TOTAL ENERGIES 123")},
         -5000,
         nullptr},
        {{QStringLiteral("31.12.2024"), QStringLiteral("1"),
          QStringLiteral("Kontostand am 31.12.2024 um 10:00 Uhr")},
         std::nullopt,
         "Balance or total line, not a transaction"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Fields.join(QLatin1Char(';')).toStdString());
        const LineExtractionResult r = CsvImportEngine::ExtractLine(Row(c.Fields), p);
        if (c.Cents) {
            // Has to be an assertion, because the next check dereferences the extracted line; the
            // error text is printed to show why the row was refused.
            ASSERT_TRUE(r.Success) << r.Error.toStdString();
            EXPECT_EQ(r.Line->Amount, Money::FromCents(*c.Cents));
        } else {
            EXPECT_FALSE(r.Success);
            // The whole message is compared, quoted cell included, so rewording an error means
            // changing the table as well.
            EXPECT_EQ(r.Error, QString::fromUtf8(c.Error));
        }
    }
    // The row also lacks its amount and text cells, yet the missing date column is what gets
    // reported.
    ImportProfile noDate = Profile();
    noDate.ColDate.reset();
    EXPECT_EQ(CsvImportEngine::ExtractLine(Row({QStringLiteral("x")}), noDate).Error,
              QStringLiteral("Date column not available"));
}

// A line that cannot be read keeps what can: its date, its amount, its text, and the side of the
// bank account when the amount or the debit and credit cells tell it. It gets no rule and no
// bank side of its own: the caller fills the side only where the line tells it.
TEST(CsvImportEngineTest, AnUnreadableLineKeepsItsReadableCells)
{
    struct Case
    {
        QStringList Fields;
        bool Debit; // debit column 3
        LineProblem Problem;
        // An empty initialiser gives an invalid QDate, which is what a line with an unreadable
        // date carries.
        QDate Date;
        qint64 Cents;
        // Three states: true for money leaving the account, false for money coming in, no value
        // when the line does not tell.
        std::optional<bool> Outflow;
    };
    const QDate march(2024, 3, 1);
    // Decodes the literals as UTF-8, which "zwölf" needs to arrive intact.
    const auto f = [](std::initializer_list<const char *> cells) {
        QStringList list;
        for (const char *c : cells)
            list.append(QString::fromUtf8(c));
        return list;
    };
    // The side can be known although the amount is not. With a debit column, "zwölf" in the debit
    // cell alone means outflow and in the credit cell alone means inflow, both with amount 0. Once
    // both cells are filled, the side stays open.
    const Case cases[] = {
        {f({"31.02.2024", "-40,00", "Bakery"}), false, LineProblem::DateUnreadable, {}, -4000, true},
        {f({"31.02.2024", "40,00", "Bakery"}), false, LineProblem::DateUnreadable, {}, 4000, false},
        {f({"01.03.2024", "zwölf", "Bakery"}), false, LineProblem::AmountUnreadable, march, 0, std::nullopt},
        {f({"01.03.2024", "", "Bakery"}), false, LineProblem::AmountMissing, march, 0, std::nullopt},
        {f({"01.03.2024", "12,50"}), false, LineProblem::ColumnMissing, march, 1250, false},
        {f({"bad", "", "Bakery", "12,50"}), true, LineProblem::DateUnreadable, {}, -1250, true},
        {f({"01.03.2024", "", "Bakery", "zwölf"}), true, LineProblem::AmountUnreadable, march, 0, true},
        {f({"01.03.2024", "zwölf", "Bakery", ""}), true, LineProblem::AmountUnreadable, march, 0, false},
        {f({"01.03.2024", "zwölf", "Bakery", "5,00"}), true, LineProblem::AmountUnreadable, march, 0,
         std::nullopt},
        {f({"01.03.2024", "1,00", "Bakery", "5,00"}), true, LineProblem::DebitAndCredit, march, 0,
         std::nullopt},
    };
    // This rule's pattern occurs in the text of every case that has a text cell, so the missing
    // match checked below is due to the line's problem and not to a lack of fitting rules.
    const ImportRule bakery = Rule("Bakery", nullptr, 0, 9);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Fields.join(QLatin1Char(';')).toStdString());
        ImportProfile p = Profile();
        if (c.Debit) p.ColNegativeAmount = 3;
        const LineExtractionResult r = CsvImportEngine::ExtractLine(Row(c.Fields), p);
        EXPECT_FALSE(r.Success);
        EXPECT_EQ(r.Problem, c.Problem);
        // A failed extraction still has to deliver a line; the checks below dereference it.
        ASSERT_TRUE(r.Line);
        // The problem is repeated on the line because the line is what travels on inside the
        // action, where the duplicate filter reads it.
        EXPECT_EQ(r.Line->Problem, c.Problem);
        EXPECT_EQ(r.Line->Date, c.Date);
        EXPECT_EQ(r.Line->Amount, Money::FromCents(c.Cents));
        EXPECT_EQ(r.Line->IsOutflow(), c.Outflow);
        EXPECT_EQ(r.Line->Text, c.Fields.size() > 2 ? QStringLiteral("Bakery") : QString());

        // Sends the same row through the whole process, to show that an unreadable line still
        // yields one action instead of being dropped.
        CsvParseResult parsed;
        parsed.Rows.push_back(Row(c.Fields));
        parsed.ColumnCount = static_cast<int>(c.Fields.size());
        const std::vector<ImportLineAction> actions =
            CsvImportEngine::ProcessAllRows(parsed, p, {bakery}, {});
        ASSERT_EQ(actions.size(), 1u);
        const ImportLineAction &a = actions.front();
        EXPECT_EQ(a.TransactionDate, c.Date);
        // An action holds its amount without a sign, so -4000 cents arrives as 4000. Direction is
        // expressed by the source and target accounts, which both stay empty here.
        EXPECT_EQ(a.TransactionAmount, Money::FromCents(c.Cents).Abs());
        EXPECT_FALSE(a.RuleMatch.Matched);
        EXPECT_FALSE(a.SourceAccountId);
        EXPECT_FALSE(a.TargetAccountId);
    }
    // A readable line tells its side by its amount.
    const LineExtractionResult readable =
        CsvImportEngine::ExtractLine(Row(f({"01.03.2024", "-1,00", "Bakery"})), Profile());
    ASSERT_TRUE(readable.Success);
    EXPECT_EQ(readable.Line->IsOutflow(), true);
}

TEST(CsvImportEngineTest, TextAndVoucher)
{
    ImportProfile p = Profile();
    p.ColVoucherID = 3;
    const LineExtractionResult r = CsvImportEngine::ExtractLine(
        Row({QStringLiteral("01.01.2024"), QStringLiteral("1"), QStringLiteral("a\r\nb\t\tc      d"),
             QStringLiteral("Beleg RE/100001")}),
        p);
    ASSERT_TRUE(r.Success);
    // Each run of line breaks, tabs or blanks comes out as three blanks, whether it was two
    // characters long or six.
    EXPECT_EQ(r.Line->Text, QStringLiteral("a   b   c   d"));
    EXPECT_EQ(r.Line->VoucherID, QStringLiteral("RE/100001"));
    // The voucher cell is empty here, so the number is looked for in the text instead.
    const LineExtractionResult fromText =
        CsvImportEngine::ExtractLine(Row({QStringLiteral("01.01.2024"), QStringLiteral("1"),
                                          QStringLiteral("Miete AB/000123 Mai"), QString()}),
                                     p);
    EXPECT_EQ(fromText.Line->VoucherID, QStringLiteral("AB/000123"));
    const LineExtractionResult empty = CsvImportEngine::ExtractLine(
        Row({QStringLiteral("01.01.2024"), QStringLiteral("1"), QString()}), Profile());
    EXPECT_EQ(empty.Line->Text, QStringLiteral("(no description)"));
    // Neither candidate qualifies: the first has a lower-case prefix, the second five digits where
    // the accepted numbers above have six. The result is a null string, not merely an empty one.
    EXPECT_TRUE(CsvImportEngine::ExtractVoucherFromText(QStringLiteral("ab/123456 AB/12345")).isNull());
}

// Rules: patterns anywhere and in any case, amounts in ticks with an exact half-cent window and
// a percentage tolerance, then priority order.
TEST(CsvImportEngineTest, RuleMatchingWithToleranceAndPriority)
{
    // Both patterns must occur, but their order in the text does not matter.
    ImportRule both = Rule("Bakery", "Market");
    EXPECT_TRUE(ImportRuleMatcher::Matches(both, QStringLiteral("Card payment BAKERY at market 123")));
    EXPECT_TRUE(ImportRuleMatcher::Matches(both, QStringLiteral("Market ... bakery")));
    EXPECT_FALSE(ImportRuleMatcher::Matches(both, QStringLiteral("Bakery counter")));

    struct Case
    {
        double Match;
        std::optional<double> Tolerance;
        double Amount;
        bool Matches;
        // True only when the percentage was needed for the match. An amount inside the half-cent
        // window reports false even if the rule has a tolerance.
        bool ToleranceMatch;
    };
    // With 5 percent, 100 accepts 95 and 105 themselves but not 105.01. Five percent of 0 is 0, so
    // there only the half-cent window is left: 0.004 matches and 1 does not.
    const Case cases[] = {
        {100, std::nullopt, 100, true, false},
        {100, std::nullopt, 100.004, true, false},
        {100, std::nullopt, 99.996, true, false},
        {100, std::nullopt, 100.006, false, false},
        {100, 5.0, 105, true, true},
        {100, 5.0, 95, true, true},
        {100, 5.0, 105.01, false, false},
        {0, 5.0, 0.004, true, false},
        {0, 5.0, 1, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Amount);
        ImportRule rule = Rule("Rent");
        rule.MatchAmount = c.Match;
        rule.AmountTolerancePercent = c.Tolerance;
        // Starts as true so that the call has to write false itself; leaving the flag untouched
        // would fail the cases that expect false.
        bool tolerance = true;
        EXPECT_EQ(ImportRuleMatcher::MatchesWithAmount(rule, QStringLiteral("Rent May"), c.Amount, tolerance),
                  c.Matches);
        EXPECT_EQ(tolerance, c.ToleranceMatch);
    }
    ImportRule toleranceOnly = Rule("Rent");
    toleranceOnly.AmountTolerancePercent = 5;
    EXPECT_TRUE(ImportRuleMatcher::Matches(toleranceOnly, QStringLiteral("rent")));

    // The rule with the highest priority, 99, has an empty pattern and must not match everything;
    // template 2 with priority 20 wins instead.
    const std::vector<ImportRule> rules = {Rule("shop", nullptr, 10, 1), Rule("shop", nullptr, 20, 2),
                                           Rule("shop", nullptr, 10, 3), Rule("", nullptr, 99, 4)};
    ImportedLine line;
    line.Text = QStringLiteral("SHOP 1");
    line.Amount = Money::FromUnits(-5);
    const RuleMatchResult m = CsvImportEngine::MatchRules(line, rules);
    ASSERT_TRUE(m.Matched);
    EXPECT_EQ(m.MatchedRule->TemplateId, 2);
    // Templates 1 and 3 tie at priority 10, and the one earlier in the list is taken.
    const RuleMatchResult next = CsvImportEngine::MatchRules(line, {rules[0], rules[2]});
    EXPECT_EQ(next.MatchedRule->TemplateId, 1);
    EXPECT_FALSE(CsvImportEngine::MatchRules(line, {}).Matched);
}

// The sign of the line decides which side the bank account 3 takes; the template's account 7 fills
// the other. The template's amount only steps in when the line has none.
TEST(CsvImportEngineTest, BuildActionTakesTheTemplateSide)
{
    ImportTemplateData tpl;
    tpl.TemplateId = 9;
    tpl.TargetAccountId = 7;
    // The placeholder is replaced by the rule's first pattern as the rule spells it, giving
    // "Groceries Shop"; the line itself has no text here.
    tpl.Text = QStringLiteral("Groceries $$_PATTERN1_$$");
    tpl.Amount = 25;
    RuleMatchResult match;
    match.Matched = true;
    match.MatchedRule = Rule("Shop", nullptr, 0, 9);
    ImportedLine out;
    out.Amount = Money::FromCents(-1250);
    const ImportLineAction a = CsvImportEngine::BuildImportAction(out, match, 3, {tpl});
    EXPECT_EQ(a.SourceAccountId, 3);
    EXPECT_EQ(a.TargetAccountId, 7);
    EXPECT_EQ(a.TransactionText, QStringLiteral("Groceries Shop"));
    EXPECT_EQ(a.TransactionAmount, Money::FromCents(1250));
    // A default line has amount zero, which counts as incoming: the bank account becomes the
    // target and the template's 25 is used.
    ImportedLine zero;
    const ImportLineAction in = CsvImportEngine::BuildImportAction(zero, match, 3, {tpl});
    EXPECT_EQ(in.TargetAccountId, 3);
    EXPECT_EQ(in.SourceAccountId, 7);
    EXPECT_EQ(in.TransactionAmount, Money::FromUnits(25));
    // The template is passed in but no rule matched, so it is not applied and the other account
    // stays empty for the user to see as open.
    const ImportLineAction none = CsvImportEngine::BuildImportAction(out, RuleMatchResult{}, 3, {tpl});
    EXPECT_EQ(none.SourceAccountId, 3);
    EXPECT_FALSE(none.TargetAccountId);
}

TEST(CsvImportEngineTest, NewestFirstStatementsAreReversed)
{
    const auto parse = [](const char *text) {
        return CsvParser::Parse(QString::fromUtf8(text), CsvParseConfig{QLatin1Char(';'), QString(), 0});
    };
    bool reversed = false;
    // The dates run 3, unreadable, 2, 1. The unreadable one does not hide the falling order, and
    // it is turned round with the rest: c, b, x, a.
    auto actions = CsvImportEngine::ProcessAllRows(
        parse("03.01.2024;1;a\nbad;1;x\n02.01.2024;1;b\n01.01.2024;1;c\n"), Profile(), {}, {}, &reversed);
    EXPECT_TRUE(reversed);
    ASSERT_EQ(actions.size(), 4u);
    EXPECT_EQ(actions[0].Line.Text, QStringLiteral("c"));
    EXPECT_EQ(actions[2].Line.Text, QStringLiteral("x")); // the line whose date cannot be read
    // The dates 1, 3, 2, 5, 4 rise as often as they fall, which is not enough to reverse. The flag
    // is still true from the first call, so this also proves that it gets reset.
    actions = CsvImportEngine::ProcessAllRows(
        parse("01.01.2024;1;a\n03.01.2024;1;b\n02.01.2024;1;c\n05.01.2024;1;d\n04.01.2024;1;e\n"), Profile(),
        {}, {}, &reversed);
    EXPECT_FALSE(reversed);
    EXPECT_EQ(actions[0].Line.Text, QStringLiteral("a"));
}

// Works on the flags duplicate, new, duplicate, new. Index 1 lies before the last duplicate and is
// counted and dropped; index 3 comes after it and is kept.
TEST(CsvImportEngineTest, PreDuplicateLines)
{
    std::vector<ImportLineAction> actions(4);
    actions[0].IsDuplicate = true;
    actions[2].IsDuplicate = true;
    EXPECT_EQ(CsvImportEngine::CountPreDuplicateNonDuplicateLines(actions), 1);
    // The filter returns a new list and leaves its input at four entries, which the second half of
    // the test builds on.
    const auto kept = CsvImportEngine::FilterPreDuplicateLines(actions);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_TRUE(kept[0].IsDuplicate && kept[1].IsDuplicate && !kept[2].IsDuplicate);

    // An unreadable line between earlier imports is not one entered by hand: it is neither
    // counted in the question nor dropped by its "yes".
    actions[1].Line.Problem = LineProblem::DateUnreadable;
    EXPECT_EQ(CsvImportEngine::CountPreDuplicateNonDuplicateLines(actions), 0);
    const auto all = CsvImportEngine::FilterPreDuplicateLines(actions);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1].Line.Problem, LineProblem::DateUnreadable);
}

TEST(CsvImportEngineTest, ProfileOperations)
{
    for (const char *name : {"utf8", "Latin1", "cp1252", "ASCII", "UTF-16", ""}) {
        ImportProfile p;
        p.EncodingName = QString::fromUtf8(name);
        SCOPED_TRACE(name);
        // Names are compared without regard to case. Only the two aliases get an encoding of their
        // own; the other names, ASCII and UTF-16 among them, fall back to UTF-8.
        const QString expected = QString::fromUtf8(name).toUpper() == u"LATIN1" ? QStringLiteral("ISO-8859-1")
                                 : QString::fromUtf8(name).toUpper() == u"CP1252"
                                     ? QStringLiteral("WINDOWS-1252")
                                     : QStringLiteral("UTF-8");
        EXPECT_EQ(ImportProfileOps::GetEncoding(p), expected);
    }
    ImportProfile p;
    QString error;
    // Validation reports one problem at a time, the name before the account, so the second message
    // appears only once the name is set.
    EXPECT_FALSE(ImportProfileOps::IsValid(p, error));
    EXPECT_EQ(error, QStringLiteral("Profile name is required."));
    p.ProfileName = QStringLiteral("Bank");
    EXPECT_FALSE(ImportProfileOps::IsValid(p, error));
    EXPECT_EQ(error, QStringLiteral("A bank account must be selected."));
    // Set beforehand to show that applying mappings replaces the old ones: a role missing from the
    // list is cleared.
    p.ColRecipient = 5;
    ImportProfileOps::ApplyColumnMappings(
        p, {{0, CsvColumnRole::Date}, {3, CsvColumnRole::Date}, {2, CsvColumnRole::Amount}});
    // Date is listed for columns 0 and 3, and the later entry wins. That leaves two mappings, Date
    // on 3 and Amount on 2.
    EXPECT_EQ(p.ColDate, 3);
    EXPECT_EQ(p.ColAmount, 2);
    EXPECT_FALSE(p.ColRecipient);
    EXPECT_EQ(ImportProfileOps::GetColumnMappings(p).size(), 2u);
}
