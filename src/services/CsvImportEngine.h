#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

#include "core/Money.h"
#include "database/ImportLineAction.h"
#include "database/ImportProfile.h"
#include "database/ImportRule.h"
#include "database/ImportTemplateData.h"
#include "database/ImportedLine.h"
#include "database/RuleMatchResult.h"
#include "services/CsvParser.h"

class IImportDataAccess;
class ImportRuleMatcher;

struct LineExtractionResult
{
    bool Success = false;
    std::optional<ImportedLine> Line;
    QString Error; // null on success
    int LineNumber = 0;
    LineProblem Problem = LineProblem::None; // with the cells concerned, for a localized reason
    QStringList ProblemCells;
};

// Turns parsed statement rows into proposed transactions and marks lines imported before; the
// user enters each proposal through the transaction dialog (the shell's import hosting).
// Line-level messages are fixed English texts. Amounts are read exactly (Money) and summed and
// compared in ticks. UI thread only; no state besides the data access.
class CsvImportEngine
{
public:
    // Throws std::invalid_argument("dataAccess") for a null pointer. Not owned.
    explicit CsvImportEngine(IImportDataAccess *dataAccess);

    // A line that cannot be read fails with what could be read of it in `Line` (not for a
    // balance or total line).
    static LineExtractionResult ExtractLine(const CsvRow &row, const ImportProfile &profile);
    static RuleMatchResult MatchRules(const ImportedLine &line, const std::vector<ImportRule> &rules);
    // An unreadable line gets neither the rule nor the bank account: it tells no side, or only
    // through ImportedLine::IsOutflow.
    static ImportLineAction BuildImportAction(const ImportedLine &line, const RuleMatchResult &ruleMatch,
                                              int bankAccountId,
                                              const std::vector<ImportTemplateData> &templates);
    // One action per data row, oldest first: a statement listed newest first is reversed
    // (`reversed` tells whether it was).
    static std::vector<ImportLineAction> ProcessAllRows(const CsvParseResult &parsed,
                                                        const ImportProfile &profile,
                                                        const std::vector<ImportRule> &rules,
                                                        const std::vector<ImportTemplateData> &templates,
                                                        bool *reversed = nullptr);
    static std::vector<ImportLineAction> ProcessAllRows(const CsvParseResult &parsed,
                                                        const ImportProfile &profile,
                                                        const ImportRuleMatcher &matcher,
                                                        const std::vector<ImportTemplateData> &templates,
                                                        bool *reversed = nullptr);
    int CountDuplicateLines(const CsvParseResult &parsed);
    void DetectDuplicates(std::vector<ImportLineAction> &actions);
    void DetectPotentialDuplicates(std::vector<ImportLineAction> &actions);
    // The lines not imported before, split at the last line that was: those before it (lines
    // between earlier imports) and those after it. Lines of another year than `year` count in
    // neither, when a year is given, nor do unreadable lines before it: they are offered anyway.
    struct DuplicateSplit
    {
        std::ptrdiff_t LastDuplicate = -1; // none: -1
        int InBetween = 0;
        int SinceLast = 0;
    };
    static DuplicateSplit SplitAtLastDuplicate(const std::vector<ImportLineAction> &actions,
                                               std::optional<int> year = std::nullopt);
    // A dated line of another year; a line without a date (a balance line) is of none.
    static bool IsOfAnotherYear(const QDate &date, int year) { return date.isValid() && date.year() != year; }
    // Drops the lines of another year and those that are no transactions (balances, totals,
    // notes); returns how many of each it dropped. Unreadable lines stay.
    static std::pair<int, int> RemoveOutsideYear(std::vector<ImportLineAction> &actions, int year);
    static int CountPreDuplicateNonDuplicateLines(const std::vector<ImportLineAction> &actions);
    // Drops the lines not imported before that stand before the last one that was, except the
    // unreadable ones.
    static std::vector<ImportLineAction>
    FilterPreDuplicateLines(const std::vector<ImportLineAction> &actions);

    static QString NormalizeWhitespace(const QString &text);
    // Null when the text holds no voucher number.
    static QString ExtractVoucherFromText(QStringView text);
    static bool TryParseDate(const QString &input, const QString &format, QDate &result);
    // An amount as banks write it, exactly; nullopt when the cell is no amount (an empty cell
    // is zero). Parentheses and a Unicode minus or dash make the amount negative, a trailing
    // sign counts, currency text and group marks are dropped.
    static std::optional<Money> ParseAmount(const QString &input, QChar decimalMark);
    // An opening or closing balance or a total, such as "Endsaldo" or "Solde au 31/01/2024".
    static bool IsBalanceOrTotalText(QStringView cell);
    static LineExtractionResult Fail(int lineNumber, const QString &error,
                                     LineProblem problem = LineProblem::Other, const QStringList &cells = {});

    static inline const QString BalanceLineError = QStringLiteral("Balance or total line, not a transaction");

private:
    static LineExtractionResult ReadLine(const CsvRow &row, const ImportProfile &profile);

    IImportDataAccess *_dataAccess;
};
