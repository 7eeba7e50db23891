/*
 * Boils a parsed statement down to counts and words them as localised text. Count comes first: it
 * asks the data access and the engine about duplicates only when both are given and the caller
 * wants it, then reads every row once more for dates and readability. Message and Detail work from
 * those finished counts, and ProblemText words the failure of a single line. No state is kept
 * between calls, but Message relies on a rule that Count keeps: OutsideYear rises above zero only
 * when Year is set.
 */
#include "services/CsvImportStatus.h"

#include <QLocale>
#include <QStringList>

#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "services/CsvImportEngine.h"
#include "services/IImportDataAccess.h"

namespace {

// With no arguments the resource text skips the formatter, so braces in it reach the caller
// unchanged.
QString Text(const char *key, const QVariantList &args = {})
{
    const QString format = General::GetResource(QString::fromUtf8(key));
    return args.isEmpty() ? format : CompositeFormatter::Format(format, args);
}

// Names the statement's dates and lines, so that the journal is scanned once for all of them.
void PrepareLookups(IImportDataAccess &access, const CsvParseResult &parsed, const ImportProfile &profile)
{
    QList<QDate> dates;
    QStringList texts;
    for (const CsvRow &row : parsed.Rows) {
        if (!row.RawLine.isEmpty()) texts.append(row.RawLine);
        // A row may be shorter than the profile expects, so the date column is checked against
        // this row's own width. Rows without a readable date still contribute their raw text.
        if (profile.ColDate && *profile.ColDate < row.Fields.size()) {
            QDate date;
            if (CsvImportEngine::TryParseDate(row.Fields.at(*profile.ColDate), profile.DateFormat, date))
                dates.append(date);
        }
    }
    access.PrepareLookups(dates, texts);
}

} // namespace

CsvPreviewCounts CsvImportStatus::Count(CsvImportEngine *engine, IImportDataAccess *access,
                                        const CsvParseResult &parsed, const ImportProfile &profile,
                                        bool lookUpDuplicates)
{
    CsvPreviewCounts counts;
    counts.Rows = static_cast<int>(parsed.Rows.size());
    if (access) {
        // The year is taken over only when the constraint is switched on and has a value;
        // otherwise Year stays empty and no line counts as outside it.
        const auto [year, on] = access->GetYearConstraintInfo();
        if (on && year) counts.Year = year;
    }
    if (engine && access && lookUpDuplicates) {
        // Must come before the duplicate count, which is meant to use the lookups gathered here.
        PrepareLookups(*access, parsed, profile);
        counts.Duplicates = engine->CountDuplicateLines(parsed);
    }
    // Duplicates can be above zero only if the block above ran, so engine and access are known to
    // be non-null here.
    if (counts.Duplicates > 0) {
        const std::vector<ImportRule> rules =
            profile.ProfileId > 0 ? access->GetRulesForProfile(profile.ProfileId) : std::vector<ImportRule>();
        std::vector<ImportLineAction> actions =
            CsvImportEngine::ProcessAllRows(parsed, profile, rules, access->GetAllTemplates());
        // Works on the same actions that the split below reads, so the two calls cannot change
        // places.
        engine->DetectDuplicates(actions);
        const CsvImportEngine::DuplicateSplit split =
            CsvImportEngine::SplitAtLastDuplicate(actions, counts.Year);
        counts.InBetween = split.InBetween;
        counts.SinceLast = split.SinceLast;
    }
    // One reading of every line gives the readable count and the dates.
    for (const CsvRow &row : parsed.Rows) {
        // Each row lands in exactly one of three counts, so Parseable, NotTransactions and
        // Unreadable add up to Rows.
        const LineExtractionResult r = CsvImportEngine::ExtractLine(row, profile);
        if (r.Success)
            ++counts.Parseable;
        else if (IsNotATransaction(r.Problem))
            ++counts.NotTransactions;
        else
            ++counts.Unreadable;
        // Without an engine or a date column the range stays null, and Detail then leaves it out.
        if (!engine || !profile.ColDate || !r.Success || !r.Line || !r.Line->Date.isValid()) continue;
        const QDate d = r.Line->Date;
        if (!counts.Earliest.isValid() || d < counts.Earliest) counts.Earliest = d;
        if (!counts.Latest.isValid() || d > counts.Latest) counts.Latest = d;
        if (counts.Year && CsvImportEngine::IsOfAnotherYear(d, *counts.Year)) ++counts.OutsideYear;
    }
    return counts;
}

// Uses the short form when every row was readable, and otherwise puts the valid, unreadable and
// non-transaction counts up front without working out how many are new.
QString CsvImportStatus::Message(const CsvPreviewCounts &c)
{
    QStringList parts;
    if (c.Parseable == c.Rows) {
        parts.append(Text("ImportCsvRowsParsed", {c.Rows}));
        if (c.OutsideYear > 0) parts.append(Text("ImportCsvYearSkippedPart", {c.OutsideYear, *c.Year}));
        if (c.Duplicates > 0) parts.append(Text("ImportCsvDuplicatesPart", {c.Duplicates}));
        if (c.Duplicates > 0 || c.OutsideYear > 0 || c.InBetween > 0) {
            // With 50 rows, 30 duplicates and 5 lines of another year this gives 15 new ones. Zero
            // or less is worded as no new rows.
            const int fresh = c.Rows - c.Duplicates - c.OutsideYear;
            if (fresh < 1) {
                parts.append(Text("ImportCsvNoNewRows"));
            } else {
                QString part = Text("ImportCsvNewPart", {fresh});
                QStringList sub;
                // The bracket holds only the parts that are above zero, and disappears when
                // neither is.
                if (c.SinceLast >= 1) sub.append(Text("ImportCsvNewSinceLastImportPart", {c.SinceLast}));
                if (c.InBetween > 0) sub.append(Text("ImportCsvPreDuplicatePart", {c.InBetween}));
                if (!sub.isEmpty())
                    part += QStringLiteral(" (") + sub.join(QStringLiteral(", ")) + QLatin1Char(')');
                parts.append(part);
            }
        }
    } else {
        parts.append(Text("ImportCsvRowsValid", {c.Rows, c.Parseable}));
        if (c.Unreadable > 0) parts.append(Text("ImportCsvUnreadablePart", {c.Unreadable}));
        if (c.NotTransactions > 0) parts.append(Text("ImportCsvNotTransactionPart", {c.NotTransactions}));
        if (c.OutsideYear > 0) parts.append(Text("ImportCsvYearSkippedPart", {c.OutsideYear, *c.Year}));
        if (c.Duplicates > 0) parts.append(Text("ImportCsvDuplicatesPart", {c.Duplicates}));
    }
    // German and French join with "; ": after ", " a count would read as the decimals of the one before.
    QString message = parts.join(Text("ImportCsvStatusPartSeparator"));
    // A part may already end in a full stop, which must not be doubled.
    if (!message.endsWith(QLatin1Char('.'))) message += QLatin1Char('.');
    return message;
}

QString CsvImportStatus::Detail(const CsvPreviewCounts &counts, const QString &iban,
                                const QString &proposedProfile, bool dateFormatAmbiguous)
{
    QStringList detail;
    if (!iban.isEmpty()) detail.append(Text("ImportCsvIbanDetected", {iban}));
    if (!proposedProfile.isEmpty())
        detail.append(Text("ImportCsvProfileProposedByFormat", {proposedProfile}));
    // Count sets both ends from the first valid date, so one dated line gives a range with equal
    // ends.
    if (counts.Earliest.isValid() && counts.Latest.isValid()) {
        const QString format = General::GetLocalizedShortDateFormat();
        detail.append(Text("ImportCsvDateRange", {QLocale().toString(counts.Earliest, format),
                                                  QLocale().toString(counts.Latest, format)}));
    }
    if (dateFormatAmbiguous) detail.append(Text("ImportCsvDateAmbiguous"));
    return detail.join(QStringLiteral("  |  "));
}

QString CsvImportStatus::ProblemText(LineProblem problem, const QStringList &cells)
{
    // Lets a problem come with fewer cells than its text has places for: the missing ones read as
    // empty instead of indexing past the list.
    const auto cell = [&cells](qsizetype i) { return i < cells.size() ? cells.at(i) : QString(); };
    switch (problem) {
    case LineProblem::None:
        return QString();
    case LineProblem::BalanceOrTotal:
        return Text("ImportLineBalanceOrTotal");
    case LineProblem::NoDateOrAmount:
        return Text("ImportLineNoDateOrAmount");
    case LineProblem::ColumnMissing:
        return Text("ImportLineColumnMissing");
    case LineProblem::DateUnreadable:
        return Text("ImportLineDateUnreadable", {cell(0), cell(1)});
    case LineProblem::AmountUnreadable:
        return Text("ImportLineAmountUnreadable", {cell(0)});
    case LineProblem::AmountMissing:
        return Text("ImportLineAmountMissing");
    case LineProblem::DebitAndCredit:
        return Text("ImportLineDebitAndCredit", {cell(0), cell(1)});
    // Shares the general text after the switch with any value that has no case of its own.
    case LineProblem::Other:
        break;
    }
    return Text("ImportLineUnreadable");
}
