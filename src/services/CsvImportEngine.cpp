/*
 * Turns parsed statement rows into proposed transactions and compares them with the bookings
 * behind the data access. A row passes through ExtractLine and ReadLine, which read its date,
 * amount, text and voucher; ProcessAllRows then adds the rule match and the accounts through
 * BuildImportAction and puts the list in date order. These steps are static and need no data
 * access. The duplicate passes work on the finished list: DetectDuplicates has to come first,
 * because DetectPotentialDuplicates, SplitAtLastDuplicate and FilterPreDuplicateLines read the
 * flags it sets. Each pass that asks the data access hands it the whole batch through
 * PrepareLookups before the single look-ups.
 */
#include "services/CsvImportEngine.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "core/NumberParser.h"
#include "core/PlatformExceptions.h"
#include "core/TextMacros.h"
#include "services/CsvAutoDetector.h"
#include "services/IImportDataAccess.h"
#include "services/ImportRuleMatcher.h"

namespace {

// Two capitals, a slash and at least six digits. The pattern is not anchored, so a number is found
// inside longer text: "Ref AB/1234567 x" gives "AB/1234567".
const QRegularExpression &VoucherPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[A-Z]{2}/\\d{6,}"));
    return pattern;
}

const QRegularExpression &MultipleSpaces()
{
    // Three blanks are the separator NormalizeWhitespace writes, so only runs of four or more need
    // shortening.
    static const QRegularExpression pattern(QStringLiteral(" {4,}"));
    return pattern;
}

bool HasColumn(const CsvRow &row, const std::optional<int> &column)
{
    // A profile can name a column that a short row does not have. Cell reads with at(), which
    // requires a valid index, so this test has to come before a call to Cell.
    return column && *column >= 0 && *column < row.Fields.size();
}

QString Cell(const CsvRow &row, int column)
{
    return CsvParser::TrimField(row.Fields.at(column));
}

// Besides the plain hyphen these are the minus sign, the figure dash, the en dash and the small
// and fullwidth hyphen-minus. Other dashes stay in the text and make PlainNumber refuse it.
bool IsMinus(QChar c)
{
    return c == QLatin1Char('-') || c == QChar(0x2212) || c == QChar(0x2012) || c == QChar(0x2013) ||
           c == QChar(0xFE63) || c == QChar(0xFF0D);
}

// Euro, dollar, pound, yen and the generic currency sign. Another symbol is not peeled off by
// ParseAmount, and the cell is then refused as a number.
bool IsCurrencySymbol(QChar c)
{
    return c == QChar(0x20AC) || c == QLatin1Char('$') || c == QChar(0x00A3) || c == QChar(0x00A5) ||
           c == QChar(0x00A4);
}

// Point and comma are both listed because either can group digits; PlainNumber excludes the one
// that serves as decimal mark. The blanks include the no-break, narrow no-break and thin space.
bool IsGroupMark(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('\'') || c == QChar(0x2019) ||
           c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

// Letters at the start (or end) of the text; three of them are a currency code.
qsizetype LetterRun(const QString &text, bool atStart)
{
    // With atStart false the index counts back from the last character, so "12 EUR" gives 3 at the
    // end and 0 at the start. A text of letters only gives its full length, which ParseAmount
    // checks for.
    qsizetype n = 0;
    while (n < text.size() && text.at(atStart ? n : text.size() - 1 - n).isLetter())
        ++n;
    return n;
}

// Digits grouped in threes by one kind of mark (point, comma, apostrophe or a blank) and at most
// one decimal mark, in invariant form ("1234.5"); nullopt for anything else, so that a cell
// written in another convention is refused instead of read as a different number.
std::optional<QString> PlainNumber(const QString &text, QChar decimalMark)
{
    QString out;
    out.reserve(text.size());
    // Null until the first mark is seen; from then on it fixes the kind of mark the rest of the
    // number has to use.
    QChar group;
    int groupDigits = -1; // digits since the last group mark; -1 before the first mark
    int digits = 0;       // digits of the integer part
    bool decimals = false;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            out.append(c);
            if (!decimals) {
                ++digits;
                if (groupDigits >= 0) ++groupDigits;
            }
        } else if (c == decimalMark && !decimals) {
            // The group before the decimal mark must be complete: with a decimal comma "1.234,5"
            // becomes "1234.5", while "1.23,5" is refused. A second decimal mark matches no branch
            // and ends in the refusal below.
            if (groupDigits >= 0 && groupDigits != 3) return std::nullopt;
            decimals = true;
            out.append(QLatin1Char('.'));
        } else if (!decimals && IsGroupMark(c) && c != decimalMark) {
            const bool blank =
                c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
            // The different blanks count as one kind, so a number may mix a plain and a no-break
            // space. "1.234'567" mixes two real kinds and is refused.
            const bool sameKind = group.isNull() || c == group ||
                                  (blank && (group == QLatin1Char(' ') || group == QChar(0x00A0) ||
                                             group == QChar(0x202F) || group == QChar(0x2009)));
            // One to three digits may stand before the first mark and exactly three between later
            // ones. With a decimal comma "12.345.678" passes, but "1234.567" and "12.34.567" do
            // not.
            if (!sameKind || digits == 0 || (groupDigits < 0 ? digits > 3 : groupDigits != 3))
                return std::nullopt;
            group = c;
            groupDigits = 0;
        } else {
            return std::nullopt;
        }
    }
    // Without a decimal mark the last group has not been checked yet. With a decimal comma "1.234"
    // is 1234, but "1.23" is refused here; otherwise an amount written with a decimal point would
    // be read as 123.
    if (groupDigits >= 0 && !decimals && groupDigits != 3) return std::nullopt;
    // An empty text or a lone decimal mark holds no digit.
    if (out.isEmpty() || out == u".") return std::nullopt;
    return out;
}

Money Sum(const std::vector<Money> &amounts)
{
    Money sum;
    for (const Money a : amounts)
        sum += a;
    return sum;
}

// Rounds ticks to whole cents, halves to the even cent.
Money RoundToCentsEven(Money value)
{
    // Division truncates towards zero, so the correction steps away from zero. If a cent were 100
    // ticks, 250 ticks would give 2 cents and a rest of exactly half, and stay at the even 2; 350
    // would go to 4 and -350 to -4.
    const std::int64_t unit = Money::TicksPerUnit / 100;
    const std::int64_t ticks = value.Ticks();
    std::int64_t cents = ticks / unit;
    const std::int64_t rest = ticks % unit;
    const std::int64_t twice = 2 * (rest < 0 ? -rest : rest);
    if (twice > unit || (twice == unit && cents % 2 != 0)) cents += ticks < 0 ? -1 : 1;
    return Money::FromTicks(cents * unit);
}

// Short, with a digit, and without long words: a date or an amount, readable or not; never a
// note such as "Zeitraum: 01.01.2026 - 31.01.2026" or a text with a house number.
bool LooksLikeDateOrAmount(const QString &cell)
{
    if (cell.isEmpty() || cell.size() > 25) return false;
    bool digit = false;
    int letters = 0;
    for (const QChar c : cell) {
        if (c.isDigit()) digit = true;
        // The count restarts at each character that is no letter, so it measures single words: "2.
        // September 2024" passes with its nine letters.
        letters = c.isLetter() ? letters + 1 : 0;
        if (letters > 9) return false; // longer than any month's name
    }
    return digit;
}

// A line the user has to complete, not one that is no transaction at all.
bool IsUnreadable(const ImportLineAction &action)
{
    return action.Line.Problem != LineProblem::None && !IsNotATransaction(action.Line.Problem);
}

// One matching cell is enough, and columns the profile does not map are tested too, since the
// balance wording may stand in any of them. The two amount columns are skipped.
bool IsRowBalanceOrTotal(const CsvRow &row, const ImportProfile &profile)
{
    for (int c = 0; c < row.Fields.size(); ++c) {
        if ((profile.ColAmount && *profile.ColAmount == c) ||
            (profile.ColNegativeAmount && *profile.ColNegativeAmount == c))
            continue;
        if (CsvImportEngine::IsBalanceOrTotalText(CsvParser::TrimView(row.Fields.View(c)))) return true;
    }
    return false;
}

} // namespace

CsvImportEngine::CsvImportEngine(IImportDataAccess *dataAccess) : _dataAccess(dataAccess)
{
    // The duplicate passes dereference the pointer without a test of their own and rely on this
    // one.
    if (!dataAccess) throw std::invalid_argument("dataAccess");
}

LineExtractionResult CsvImportEngine::Fail(int lineNumber, const QString &error, LineProblem problem,
                                           const QStringList &cells)
{
    // Line stays empty here. ReadLine adds it afterwards when part of the row could be read, and
    // ProcessAllRows treats a result with a line differently from one without.
    LineExtractionResult result;
    result.Success = false;
    result.Error = error;
    result.LineNumber = lineNumber;
    result.Problem = problem;
    result.ProblemCells = cells;
    return result;
}

bool CsvImportEngine::IsBalanceOrTotalText(QStringView cell)
{
    // The cell has to arrive trimmed: with a leading blank the test of the first letter below
    // would turn it away.
    if (cell.isEmpty() || cell.size() > 80) return false;
    // Every word below starts with one of these letters; dates and amounts never get to the pattern.
    if (!QStringView(u"abcegknostuABCEGKNOSTU").contains(cell.front())) return false;
    // Longer phrases must stand before the shorter ones they begin with. If "total" came before
    // "total credits", the word "credits" would fall into the captured rest and be refused below.
    // The look-ahead keeps a word such as "Saldoliste" from matching "saldo".
    static const QRegularExpression pattern(
        QStringLiteral("^(anfangssaldo|endsaldo|schlusssaldo|alter saldo|neuer saldo|saldo|alter kontostand|"
                       "neuer kontostand|kontostand|opening balance|closing balance|beginning balance|"
                       "ending balance|balance brought forward|balance carried forward|brought forward|"
                       "carried forward|balance|solde initial|solde final|solde de départ|solde de clôture|"
                       "ancien solde|nouveau solde|solde créditeur|solde débiteur|solde|total credits|"
                       "total debits|total des opérations|total des mouvements|totals|totaux|total|"
                       "gesamtsumme|summe soll|summe haben|umsatzsumme|summe)(?![\\p{L}])(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const auto m = pattern.match(cell);
    if (!m.hasMatch()) return false;
    // What follows may only be a date, an amount or small linking words, so that a merchant
    // such as "Total Energies" stays a transaction.
    static const QSet<QString> allowed = {
        QStringLiteral("am"),    QStringLiteral("au"),  QStringLiteral("per"),    QStringLiteral("on"),
        QStringLiteral("at"),    QStringLiteral("as"),  QStringLiteral("of"),     QStringLiteral("vom"),
        QStringLiteral("bis"),   QStringLiteral("zum"), QStringLiteral("um"),     QStringLiteral("uhr"),
        QStringLiteral("du"),    QStringLiteral("le"),  QStringLiteral("eur"),    QStringLiteral("usd"),
        QStringLiteral("chf"),   QStringLiteral("gbp"), QStringLiteral("date"),   QStringLiteral("datum"),
        QStringLiteral("den"),   QStringLiteral("the"), QStringLiteral("in"),     QStringLiteral("euro"),
        QStringLiteral("euros"), QStringLiteral("h"),   QStringLiteral("period"), QStringLiteral("zeitraum")};
    static const QRegularExpression word(QStringLiteral("\\p{L}+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    // Only words are checked; digits and punctuation pass. "Saldo am 31.01.2024" leaves just "am"
    // and is accepted, while "Saldo am 31. Januar 2024" is not, because month names are not in the
    // set.
    auto it = word.globalMatch(m.captured(2));
    while (it.hasNext())
        if (!allowed.contains(it.next().captured(0).toLower())) return false;
    return true;
}

// Reads the row through ReadLine and then looks at failures once more. A row with "Hinweis" in the
// date column and empty amount cells first fails on its date and is then relabelled as a note;
// with "99.99.2024" as date it keeps its date problem.
LineExtractionResult CsvImportEngine::ExtractLine(const CsvRow &row, const ImportProfile &profile)
{
    LineExtractionResult result = ReadLine(row, profile);
    if (result.Success || IsNotATransaction(result.Problem)) return result;
    // A line with nothing like a date or an amount where they belong is a note, not a
    // transaction that failed to read.
    const auto cell = [&row](const std::optional<int> &column) {
        return HasColumn(row, column) ? Cell(row, *column) : QString();
    };
    if (!LooksLikeDateOrAmount(cell(profile.ColDate)) && !LooksLikeDateOrAmount(cell(profile.ColAmount)) &&
        !LooksLikeDateOrAmount(cell(profile.ColNegativeAmount))) {
        result.Problem = LineProblem::NoDateOrAmount;
        result.ProblemCells.clear();
        // The problem is held both in the result and in its line. ProcessAllRows passes only the
        // line on to BuildImportAction, so changing the result alone would be lost.
        if (result.Line) {
            result.Line->Problem = result.Problem;
            result.Line->ProblemCells.clear();
        }
    }
    return result;
}

namespace {

using FailFn = std::function<void(const QString &error, LineProblem problem, const QStringList &cells)>;

// The amount of a line, or as much of it as can be read: a readable amount, or the side that a
// debit and credit pair tells even when its filled cell cannot be read.
void ReadAmount(const CsvRow &row, const ImportProfile &profile, ImportedLine &line, const FailFn &fail)
{
    // The amount column must exist in this row; ReadLine checks that before the call.
    const QString amountCell = Cell(row, *profile.ColAmount);
    const QString amountError = QStringLiteral("Failed to parse amount: '");
    const std::optional<Money> amount = CsvImportEngine::ParseAmount(amountCell, profile.DecimalMark);
    // The side is noted together with the amount because another part of the line may have failed.
    // ReadLine clears it again for a line that was read completely.
    const auto take = [&line](Money value) {
        line.Amount = value;
        line.ReadOutflow = value.IsNegative();
    };
    // No return here: the mapping, or the debit cell further down, can still tell the side of an
    // unreadable amount.
    if (!amount)
        fail(amountError + amountCell + QLatin1Char('\''), LineProblem::AmountUnreadable, {amountCell});
    if (HasColumn(row, profile.ColNegativeAmount) && *profile.ColNegativeAmount == *profile.ColAmount) {
        // One column mapped as both: every amount is a debit.
        line.ReadOutflow = true;
        // Taking the absolute value first makes "50,00" and "-50,00" both an outflow of 50.00.
        if (amount) line.Amount = -amount->Abs();
        return;
    }
    if (!HasColumn(row, profile.ColNegativeAmount)) {
        // ParseAmount gives zero for an empty cell, so the text itself has to be tested. A written
        // "0,00" is accepted as a zero amount, an empty cell is reported as missing.
        if (amount && amountCell.isEmpty())
            fail(amountError + QLatin1Char('\''), LineProblem::AmountMissing, {});
        else if (amount)
            take(*amount);
        return;
    }
    // Credit and debit: the filled cell is the amount; a zero beside a filled cell counts as
    // empty. Both filled or both empty leaves the line without an amount. An unreadable cell
    // beside an empty one still tells the side.
    const QString debitCell = Cell(row, *profile.ColNegativeAmount);
    const std::optional<Money> debit = CsvImportEngine::ParseAmount(debitCell, profile.DecimalMark);
    if (!debit) fail(amountError + debitCell + QLatin1Char('\''), LineProblem::AmountUnreadable, {debitCell});
    // An unreadable debit beside an empty or zero credit still means money going out, and the
    // reverse means money coming in. Beside a non-zero amount the side stays open.
    if (!amount || !debit) {
        if (!amount && debit && debit->IsZero()) line.ReadOutflow = false;
        if (!debit && amount && amount->IsZero()) line.ReadOutflow = true;
        return;
    }
    if (amountCell.isEmpty() && debitCell.isEmpty())
        fail(amountError + QStringLiteral("' (debit and credit are empty)"), LineProblem::AmountMissing, {});
    else if (!amount->IsZero() && !debit->IsZero())
        fail(amountError + amountCell + QStringLiteral("' and '") + debitCell +
                 QStringLiteral("' (debit and credit are both filled)"),
             LineProblem::DebitAndCredit, {amountCell, debitCell});
    else
        take(!debit->IsZero() || amountCell.isEmpty() ? -debit->Abs() : *amount);
}

} // namespace

LineExtractionResult CsvImportEngine::ReadLine(const CsvRow &row, const ImportProfile &profile)
{
    try {
        // This has to come before the cells are read: a balance line can carry a valid date and
        // amount and would otherwise pass as a transaction.
        if (IsRowBalanceOrTotal(row, profile))
            return Fail(row.LineNumber, BalanceLineError, LineProblem::BalanceOrTotal);
        // Every cell is read; the first problem (in the order date, amount, text) is the line's,
        // and what could be read goes with it, so that the user completes only the rest.
        ImportedLine line;
        line.LineNumber = row.LineNumber;
        line.RawLine = row.RawLine;
        std::optional<LineExtractionResult> failure;
        const FailFn fail = [&](const QString &error, LineProblem problem, const QStringList &cells) {
            if (!failure) failure = Fail(row.LineNumber, error, problem, cells);
        };
        if (!HasColumn(row, profile.ColDate)) {
            fail(QStringLiteral("Date column not available"), LineProblem::ColumnMissing, {});
        } else {
            const QString dateCell = Cell(row, *profile.ColDate);
            QDate date;
            if (TryParseDate(dateCell, profile.DateFormat, date))
                line.Date = date;
            else
                fail(QStringLiteral("Failed to parse date: '") + dateCell + QLatin1Char('\''),
                     LineProblem::DateUnreadable, {dateCell, profile.DateFormat});
        }
        if (!HasColumn(row, profile.ColAmount))
            fail(QStringLiteral("Amount column not available"), LineProblem::ColumnMissing, {});
        else
            ReadAmount(row, profile, line, fail);
        if (!HasColumn(row, profile.ColText))
            fail(QStringLiteral("Text column not available"), LineProblem::ColumnMissing, {});
        QString recipient;
        // Stays a null string when the column is missing or its cell is empty, which leaves the
        // text fallback below with nothing to use.
        if (HasColumn(row, profile.ColRecipient) && !Cell(row, *profile.ColRecipient).isEmpty())
            recipient = Cell(row, *profile.ColRecipient);
        QString text =
            HasColumn(row, profile.ColText) ? NormalizeWhitespace(Cell(row, *profile.ColText)) : QString();
        // Card payments often carry only the payee: it is the best description the line has.
        if (text.isEmpty()) text = NormalizeWhitespace(recipient);
        // The placeholder is used only when the row has a text column. Without one the line has
        // already failed and its text stays empty for the user to fill in.
        if (text.isEmpty() && HasColumn(row, profile.ColText)) text = QStringLiteral("(no description)");
        QString voucher;
        if (HasColumn(row, profile.ColVoucherID) && !Cell(row, *profile.ColVoucherID).isEmpty()) {
            const QString cell = Cell(row, *profile.ColVoucherID);
            const auto m = VoucherPattern().match(cell);
            // A voucher number inside the cell wins over the rest of it: "Beleg AB/123456" gives
            // "AB/123456". A cell without the pattern, such as "4711", is kept whole because its
            // column was mapped for this purpose.
            voucher = m.hasMatch() ? m.captured(0) : cell;
        } else {
            voucher = ExtractVoucherFromText(text);
            // The search tries the text first and then the cells from left to right, and the first
            // hit ends it. It relies on ExtractVoucherFromText returning a null string when
            // nothing is found.
            for (int c = 0; voucher.isNull() && c < row.Fields.size(); ++c)
                voucher = ExtractVoucherFromText(row.Fields.View(c));
        }
        line.Text = text;
        line.VoucherID = voucher;
        line.Recipient = recipient;
        if (failure) {
            // The problem is copied into the line as well, because BuildImportAction sees only the
            // line and decides by this field whether to apply a rule.
            line.Problem = failure->Problem;
            line.ProblemCells = failure->ProblemCells;
            failure->Line = std::move(line);
            return *failure;
        }
        // The sign of the amount tells the side of a complete line; the separate note is meant for
        // lines that failed.
        line.ReadOutflow.reset();
        LineExtractionResult result;
        result.Success = true;
        result.Line = std::move(line);
        result.LineNumber = row.LineNumber;
        return result;
    } catch (const std::exception &e) {
        // An exception costs only this row: it becomes a failure without a line, with the default
        // problem, and ProcessAllRows goes on with the next one.
        return Fail(row.LineNumber, ExceptionMessage(e));
    }
}

RuleMatchResult CsvImportEngine::MatchRules(const ImportedLine &line, const std::vector<ImportRule> &rules)
{
    // Builds a matcher for this one call. To match many lines, build one matcher and reuse it, as
    // ProcessAllRows does. The amount is passed without its sign, so the match is not told the
    // side.
    return ImportRuleMatcher(rules).Match(line.Text, line.Amount.Abs());
}

ImportLineAction CsvImportEngine::BuildImportAction(const ImportedLine &line,
                                                    const RuleMatchResult &ruleMatch, int bankAccountId,
                                                    const std::vector<ImportTemplateData> &templates)
{
    ImportLineAction action;
    action.Line = line;
    action.TransactionDate = line.Date;
    // From here on the amount has no sign; the direction is expressed by which side holds the bank
    // account.
    action.TransactionAmount = line.Amount.Abs();
    action.VoucherID = line.VoucherID;
    action.Recipient = line.Recipient;
    // A line that could not be read is offered with what could, and no rule: the user completes
    // it; the bank side is left to the caller, which knows whether the line tells it.
    if (line.Problem != LineProblem::None) {
        action.TransactionText = line.Text;
        return action;
    }
    action.RuleMatch = ruleMatch;
    // Stays null when no rule matched, when the rule names no template or when its template is not
    // in the list. The line then keeps its own text and gets the bank account only.
    const ImportTemplateData *tpl = nullptr;
    if (ruleMatch.Matched && ruleMatch.MatchedRule && ruleMatch.MatchedRule->TemplateId > 0) {
        for (const ImportTemplateData &t : templates)
            if (t.TemplateId == ruleMatch.MatchedRule->TemplateId) {
                tpl = &t;
                break;
            }
    }
    // A zero amount is not negative and so counts as money coming in.
    const bool outflow = line.Amount.IsNegative();
    if (tpl) {
        const ImportRule &rule = *ruleMatch.MatchedRule;
        action.TransactionText =
            AutoText::ResolvePatternMacros(tpl->Text.isNull() ? QStringLiteral("") : tpl->Text,
                                           rule.TextPattern1, rule.TextPattern2, rule.TextPattern3);
        if (outflow) {
            action.SourceAccountId = bankAccountId;
            // The bank account takes the side given by the sign, and the template supplies the
            // other one, from its opposite field if need be. With bank account 7 and a template
            // that has only source 40, an outflow goes from 7 to 40.
            action.TargetAccountId = tpl->TargetAccountId ? tpl->TargetAccountId : tpl->SourceAccountId;
        } else {
            action.TargetAccountId = bankAccountId;
            action.SourceAccountId = tpl->SourceAccountId ? tpl->SourceAccountId : tpl->TargetAccountId;
        }
        // A positive amount in the template fills in only for a line that reads as zero; an amount
        // from the statement is never replaced. The sides above were already chosen by the line's
        // own amount.
        if (action.TransactionAmount.IsZero() && tpl->Amount && *tpl->Amount > 0)
            action.TransactionAmount = Money::FromDouble(*tpl->Amount);
    } else {
        action.TransactionText = line.Text;
        // The other account stays unset, so DetectPotentialDuplicates skips the line unless it has
        // been filled in before that pass.
        if (outflow)
            action.SourceAccountId = bankAccountId;
        else
            action.TargetAccountId = bankAccountId;
    }
    return action;
}

std::vector<ImportLineAction>
CsvImportEngine::ProcessAllRows(const CsvParseResult &parsed, const ImportProfile &profile,
                                const std::vector<ImportRule> &rules,
                                const std::vector<ImportTemplateData> &templates, bool *reversed)
{
    return ProcessAllRows(parsed, profile, ImportRuleMatcher(rules), templates, reversed);
}

std::vector<ImportLineAction>
CsvImportEngine::ProcessAllRows(const CsvParseResult &parsed, const ImportProfile &profile,
                                const ImportRuleMatcher &matcher,
                                const std::vector<ImportTemplateData> &templates, bool *reversed)
{
    // Set first, so that the caller's flag is valid for an empty statement too.
    if (reversed) *reversed = false;
    std::vector<ImportLineAction> actions;
    actions.reserve(parsed.Rows.size());
    for (const CsvRow &row : parsed.Rows) {
        LineExtractionResult result = ExtractLine(row, profile);
        if (result.Success && result.Line) {
            const ImportedLine &line = *result.Line;
            actions.push_back(BuildImportAction(line, matcher.Match(line.Text, line.Amount.Abs()),
                                                profile.AccountId, templates));
        } else if (result.Line) {
            // An empty match is enough here, since BuildImportAction returns before using it when
            // the line has a problem.
            actions.push_back(BuildImportAction(*result.Line, {}, profile.AccountId, templates));
        } else {
            // Balance lines and rows that threw arrive without a line. They still get an action
            // with the raw text and the problem, so the list keeps one entry per row.
            ImportLineAction failed;
            failed.Line.LineNumber = row.LineNumber;
            failed.Line.RawLine = row.RawLine;
            failed.Line.Problem = result.Problem;
            failed.Line.ProblemCells = result.ProblemCells;
            actions.push_back(std::move(failed));
        }
    }
    // Each dated line is compared with the dated line before it, so undated lines do not break the
    // chain. The dates 31, 30, 30, 29 give two falls and no rise, and the list is reversed.
    int rising = 0, falling = 0;
    QDate previous;
    for (const ImportLineAction &a : actions) {
        if (!a.Line.Date.isValid()) continue;
        if (previous.isValid()) {
            if (a.Line.Date < previous) ++falling;
            if (a.Line.Date > previous) ++rising;
        }
        previous = a.Line.Date;
    }
    // The majority decides, so a single line out of order does not turn the list. On a tie, for
    // instance when the dates are all equal, the order of the statement stays.
    if (falling > rising) {
        std::reverse(actions.begin(), actions.end());
        if (reversed) *reversed = true;
    }
    return actions;
}

int CsvImportEngine::CountDuplicateLines(const CsvParseResult &parsed)
{
    // The texts are collected first so that one PrepareLookups call covers them; no dates are
    // needed, as the look-up below goes by text alone.
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(parsed.Rows.size()));
    for (const CsvRow &row : parsed.Rows)
        if (!row.RawLine.isEmpty()) texts.append(row.RawLine);
    _dataAccess->PrepareLookups({}, texts);
    texts.clear();
    // Each line is one look-up in the prepared index; identical lines count each.
    int count = 0;
    for (const CsvRow &row : parsed.Rows)
        if (!row.RawLine.isEmpty() && !_dataAccess->GetTransactionAmountsByImportText(row.RawLine).empty())
            ++count;
    return count;
}

void CsvImportEngine::DetectDuplicates(std::vector<ImportLineAction> &actions)
{
    QList<QDate> dates;
    QStringList texts;
    // Maps a raw line to the positions of its copies in the list. A QHash has no defined order, so
    // the texts are also kept in the order they first appear.
    QHash<QString, std::vector<std::size_t>> groups;
    std::vector<QString> order;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const QString &raw = actions[i].Line.RawLine;
        if (actions[i].TransactionDate.isValid()) dates.append(actions[i].TransactionDate);
        if (raw.isEmpty()) continue;
        auto it = groups.find(raw);
        if (it == groups.end()) {
            it = groups.insert(raw, {});
            order.push_back(raw);
            texts.append(raw);
        }
        it->push_back(i);
    }
    _dataAccess->PrepareLookups(dates, texts);
    // Tolerance for the comparison below: a recorded sum that falls short by no more than half a
    // cent still covers the line.
    const Money halfCent = Money::FromTicks(Money::TicksPerUnit / 200);
    for (const QString &raw : order) {
        const std::vector<Money> recorded = _dataAccess->GetTransactionAmountsByImportText(raw);
        if (recorded.empty()) continue;
        const Money sum = Sum(recorded);
        const std::size_t n = recorded.size();
        Money running;
        std::size_t k = 0;
        // Identical lines use up the recorded sum in list order. Two lines of 10.00 with one
        // booking of 10.00: the first is covered and a duplicate, the second reaches 20.00 and
        // stays new, because k is 1 and n is 1.
        for (const std::size_t i : groups.value(raw)) {
            ImportLineAction &a = actions[i];
            a.OriginalCsvAmount = a.TransactionAmount;
            running += a.TransactionAmount;
            const bool covered = running <= sum + halfCent;
            if (covered) {
                a.IsDuplicate = true;
            } else if (k < n) {
                a.IsPartiallyBooked = true;
                // A line of 100.00 recorded as 60.00 and 30.00 exceeds the sum of 90.00 while k is
                // still below n, so it is partially booked with 10.00 remaining.
                a.RemainingAmount = RoundToCentsEven(running - sum);
            }
            ++k;
        }
    }
}

void CsvImportEngine::DetectPotentialDuplicates(std::vector<ImportLineAction> &actions)
{
    QList<QDate> dates;
    QStringList texts;
    for (const ImportLineAction &a : actions) {
        if (a.TransactionDate.isValid()) dates.append(a.TransactionDate);
        if (!a.Line.RawLine.isEmpty()) texts.append(a.Line.RawLine);
    }
    _dataAccess->PrepareLookups(dates, texts);
    for (ImportLineAction &a : actions) {
        // Lines already settled by DetectDuplicates are left alone. The test for both accounts
        // also protects the two dereferences below.
        if (a.IsDuplicate || a.IsPartiallyBooked || !a.SourceAccountId || !a.TargetAccountId) continue;
        a.IsPotentialDuplicate = _dataAccess->HasTransactionWithMatchingFields(
            a.TransactionDate, a.TransactionAmount, *a.SourceAccountId, *a.TargetAccountId);
    }
}

CsvImportEngine::DuplicateSplit
CsvImportEngine::SplitAtLastDuplicate(const std::vector<ImportLineAction> &actions, std::optional<int> year)
{
    DuplicateSplit split;
    // The last duplicate has to be known before the counting starts, hence two passes over the
    // list.
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (actions[i].IsDuplicate) split.LastDuplicate = static_cast<std::ptrdiff_t>(i);
    // Both counts stay zero here although no line has been imported before, so a caller has to
    // look at LastDuplicate before relying on them.
    if (split.LastDuplicate < 0) return split;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const ImportLineAction &a = actions[i];
        if (a.IsDuplicate || (year && IsOfAnotherYear(a.TransactionDate, *year))) continue;
        // A line that could not be read is never one the user may have entered by hand: it is
        // offered wherever it stands.
        if (IsUnreadable(a) && static_cast<std::ptrdiff_t>(i) < split.LastDuplicate) continue;
        // With N for new and D for duplicate, the list N D N D N N has its last duplicate at index
        // 3 and gives two lines in between and two since. New lines before the first duplicate
        // count as in between too.
        ++(static_cast<std::ptrdiff_t>(i) < split.LastDuplicate ? split.InBetween : split.SinceLast);
    }
    return split;
}

std::pair<int, int> CsvImportEngine::RemoveOutsideYear(std::vector<ImportLineAction> &actions, int year)
{
    int outside = 0, undated = 0;
    // remove_if keeps the order of the remaining lines, which the split at the last duplicate
    // depends on. The counters are captured by reference because the algorithm may copy the
    // predicate.
    actions.erase(std::remove_if(actions.begin(), actions.end(),
                                 [year, &outside, &undated](const ImportLineAction &a) {
                                     // An unreadable line stays: the user sees it and decides.
                                     if (!a.TransactionDate.isValid()) {
                                         if (a.Line.Problem != LineProblem::None &&
                                             !IsNotATransaction(a.Line.Problem))
                                             return false;
                                         return ++undated, true;
                                     }
                                     if (IsOfAnotherYear(a.TransactionDate, year)) return ++outside, true;
                                     return false;
                                 }),
                  actions.end());
    // Lines of another year come first in the pair, lines without a date second.
    return {outside, undated};
}

int CsvImportEngine::CountPreDuplicateNonDuplicateLines(const std::vector<ImportLineAction> &actions)
{
    // No year is passed, so new lines of any year are counted.
    return SplitAtLastDuplicate(actions).InBetween;
}

std::vector<ImportLineAction>
CsvImportEngine::FilterPreDuplicateLines(const std::vector<ImportLineAction> &actions)
{
    // The filter uses the same split point as the counts. For N D N D N it keeps the two
    // duplicates and the last line; without a duplicate the list comes back whole.
    const std::ptrdiff_t last = SplitAtLastDuplicate(actions).LastDuplicate;
    if (last < 0) return actions;
    std::vector<ImportLineAction> kept;
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (static_cast<std::ptrdiff_t>(i) > last || actions[i].IsDuplicate || IsUnreadable(actions[i]))
            kept.push_back(actions[i]);
    return kept;
}

QString CsvImportEngine::NormalizeWhitespace(const QString &text)
{
    if (text.isEmpty()) return text;
    QString result = text;
    const QString three = QStringLiteral("   ");
    result.replace(QStringLiteral("\r\n"), three);
    result.replace(QLatin1Char('\r'), three);
    result.replace(QLatin1Char('\n'), three);
    result.replace(QLatin1Char('\t'), three);
    // Breaks next to each other add up: "A", a line break, a tab and "B" have six blanks between
    // them by now and end up with three. Runs of up to three blanks stay as they are, and the
    // plain search spares most texts the pattern.
    if (result.contains(QStringLiteral("    "))) result.replace(MultipleSpaces(), three);
    return result.trimmed();
}

QString CsvImportEngine::ExtractVoucherFromText(QStringView text)
{
    // Every voucher number has a slash; most cells have none.
    if (!text.contains(QLatin1Char('/'))) return QString();
    const auto m = VoucherPattern().match(text);
    return m.hasMatch() ? m.captured(0) : QString();
}

bool CsvImportEngine::TryParseDate(const QString &input, const QString &format, QDate &result)
{
    // Uses the detector's own parser, so that a format means the same in detection and in import.
    return CsvAutoDetector::TryParseDate(input, format, result);
}

std::optional<Money> CsvImportEngine::ParseAmount(const QString &input, QChar decimalMark)
{
    QString text = CsvParser::TrimField(input);
    // An empty cell is zero and not a failure, so callers that must tell the two apart have to
    // test the text, as ReadAmount does.
    if (text.isEmpty()) return Money();
    bool negative = false;
    QChar sign;
    bool parentheses = false;
    // Peel signs, parentheses and a currency off both ends; what is left must be the number.
    for (bool peeled = true; peeled && !text.isEmpty();) {
        peeled = false;
        const QChar first = text.front();
        const QChar last = text.back();
        if (!parentheses && first == QLatin1Char('(') && last == QLatin1Char(')') && text.size() > 1) {
            parentheses = negative = peeled = true;
            text = text.mid(1, text.size() - 2);
        } else if (IsMinus(first) || first == QLatin1Char('+') || IsMinus(last) || last == QLatin1Char('+')) {
            // Only one sign is accepted in total, so "-5-" and "+-5" are refused.
            if (!sign.isNull()) return std::nullopt;
            const bool front = IsMinus(first) || first == QLatin1Char('+');
            sign = IsMinus(front ? first : last) ? QLatin1Char('-') : QLatin1Char('+');
            text = front ? text.mid(1) : text.left(text.size() - 1);
            peeled = true;
        } else if (IsCurrencySymbol(first) || IsCurrencySymbol(last)) {
            text = IsCurrencySymbol(first) ? text.mid(1) : text.left(text.size() - 1);
            peeled = true;
        } else {
            const qsizetype lead = LetterRun(text, true);
            const qsizetype trail = LetterRun(text, false);
            // Exactly three letters count as a currency code, and something must remain after
            // them. "EUR" alone and "EURO 5" are not peeled and fail as numbers.
            if (lead == 3 && lead < text.size()) {
                text = text.mid(lead);
                peeled = true;
            } else if (trail == 3 && trail < text.size()) {
                text.chop(trail);
                peeled = true;
            }
        }
        // Trimming after each step brings the next mark to the edge, as in "- 5,00 €".
        if (peeled) text = CsvParser::TrimField(text);
    }
    // A cell with only a sign or a currency symbol is empty by now and is refused here instead of
    // counting as zero.
    const std::optional<QString> number = PlainNumber(text, decimalMark);
    if (!number) return std::nullopt;
    const std::optional<Money> value = NumberParser::TryParseInvariantMoney(*number);
    if (!value) return std::nullopt;
    // PlainNumber passes on digits and a point only, so the sign comes solely from what was peeled
    // off. Parentheses make the amount negative even around a plus sign.
    const bool minus = negative || sign == QLatin1Char('-');
    return minus ? -value->Abs() : *value;
}
