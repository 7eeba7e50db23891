// The journal filter: its criteria, and the predicate over typed rows and generic tables.
#include <QLocale>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "core/General.h"
#include "core/Money.h"
#include "database/DataTable.h"
#include "database/TransactionTable.h"

// ---- JournalFilter ----

bool JournalFilter::HasAnyCriteria() const
{
    // Texts are trimmed first, so a criterion of blanks alone counts as open. UseOrLogic and
    // WholeWordMatch only say how criteria are applied and are left out. The tests mirror the
    // flags that FilterEvaluation sets; a new criterion has to be added in both places, or
    // ApplyFilter returns early although the evaluation would see it as active.
    return !DateMin.isNull() || !DateMax.isNull() || !SourceAccountName.trimmed().isEmpty() ||
           !TargetAccountName.trimmed().isEmpty() || !Text.trimmed().isEmpty() ||
           !VoucherId.trimmed().isEmpty() || !std::isnan(AmountMin) || !std::isnan(AmountMax) ||
           Type != RecordType::Invalid;
}

namespace {

// A bound of the amount criterion in ticks; open (NaN) and bounds beyond any amount become the
// ends of the range.
std::int64_t AmountBound(double value, bool lower)
{
    // In ticks this is 9.0e14 * 10000 = 9.0e18, just under the 64-bit maximum of about 9.22e18, so
    // a value that gets past the two checks below converts without overflow.
    constexpr double limit = 9.0e14; // well inside what Money holds
    if (std::isnan(value))
        return lower ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    // The side is decided by the value, not by `lower`: an upper bound of 1e15 lets every amount
    // through, while a lower bound of 1e15 becomes the largest number and shuts out all amounts
    // below it.
    if (value >= limit) return std::numeric_limits<std::int64_t>::max();
    if (value <= -limit) return std::numeric_limits<std::int64_t>::min();
    // Comparing in whole ticks keeps the bounds exact: 12.5 becomes 125000 and equals a stored
    // Amount of 125000, with no rounding of doubles in between.
    return Money::FromDouble(value).Ticks();
}

// The journal filter over one row, given what the caller knows of it.
struct FilterEvaluation
{
    // Prepares once what does not change from row to row: which criteria are active, the closed
    // ranges and the upper-cased search texts. The filter is kept by reference, so it must outlive
    // this object.
    explicit FilterEvaluation(const JournalFilter &filter) : Filter(filter)
    {
        DateActive = !filter.DateMin.isNull() || !filter.DateMax.isNull();
        SourceActive = !filter.SourceAccountName.trimmed().isEmpty();
        TargetActive = !filter.TargetAccountName.trimmed().isEmpty();
        TextActive = !filter.Text.trimmed().isEmpty();
        VoucherActive = !filter.VoucherId.trimmed().isEmpty();
        AmountActive = !std::isnan(filter.AmountMin) || !std::isnan(filter.AmountMax);
        TypeActive = filter.Type != RecordType::Invalid;
        Any = DateActive || SourceActive || TargetActive || TextActive || VoucherActive || AmountActive ||
              TypeActive;
        // An open end is replaced by an extreme date so that Test can compare both ends without
        // asking which was set. With only DateMax given, the range runs from 0001-01-01 to
        // DateMax.
        DateMin = filter.DateMin.isNull() ? QDate(1, 1, 1) : filter.DateMin;
        DateMax = filter.DateMax.isNull() ? QDate(9999, 12, 31) : filter.DateMax;
        AmountMin = AmountBound(filter.AmountMin, true);
        AmountMax = AmountBound(filter.AmountMax, false);
        if (TextActive) TextNeedle = Needle(filter.Text);
        if (VoucherActive) VoucherNeedle = Needle(filter.VoucherId);
        // The probe upper-cases 127 characters through QLocale, so it is run only when a text or
        // voucher search will use the answer.
        AsciiUpperIsCultureUpper = (TextActive || VoucherActive) && CultureUpperCasesAsciiAsAscii();
    }

    bool Text(const QString &cell, const QString &criterion) const
    {
        return General::StringFound(cell, criterion, Filter.WholeWordMatch, true);
    }

    // The same test on stored UTF-8 bytes (a null view: a null cell). An ASCII cell is searched
    // in place when the culture upper-cases ASCII as ASCII does; anything else is decoded.
    bool TextBytes(QByteArrayView cell, const QString &criterion, const QByteArray &needle) const
    {
        if (cell.isNull()) return false; // as StringFound with a null cell and a set criterion
        // The byte search knows nothing of word boundaries, so whole-word matching goes through
        // StringFound. The needle was upper-cased by the culture and the cell is upper-cased by
        // Upper; the two agree only while the culture treats ASCII letters the same way.
        if (!Filter.WholeWordMatch && AsciiUpperIsCultureUpper && IsAscii(cell)) {
            if (!IsAscii(needle)) return false; // an ASCII text upper-cases to ASCII only
            return ContainsUpper(cell, needle);
        }
        return Text(QString::fromUtf8(cell), criterion);
    }

    static bool IsAscii(QByteArrayView bytes)
    {
        for (const char c : bytes)
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        return true;
    }

    static char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

    // Plain substring search that upper-cases the cell on the fly; the needle must be upper-cased
    // already. For the cell "Rent May" and the needle "MAY" it succeeds at start 5. A needle
    // longer than the cell never enters the loop.
    static bool ContainsUpper(QByteArrayView cell, const QByteArray &needle)
    {
        const qsizetype n = needle.size();
        for (qsizetype start = 0; start + n <= cell.size(); ++start) {
            qsizetype i = 0;
            while (i < n && Upper(cell[start + i]) == needle[i])
                ++i;
            if (i == n) return true;
        }
        return false;
    }

    // What StringFound searches for, upper-cased by the culture.
    static QByteArray Needle(const QString &criterion)
    {
        return QLocale().toUpper(criterion.trimmed()).toUtf8();
    }

    // True for the cultures the program uses; a culture with its own casing of ASCII letters
    // (Turkish dotted i) takes the decoding path.
    static bool CultureUpperCasesAsciiAsAscii()
    {
        // Compares all of 1..127 in one go. Under a Turkish locale 'i' becomes a dotted capital
        // outside ASCII, the strings differ and the answer is false.
        QString ascii;
        QByteArray upper;
        for (int c = 1; c < 0x80; ++c) {
            ascii.append(QChar(c));
            upper.append(Upper(static_cast<char>(c)));
        }
        return QLocale().toUpper(ascii) == QString::fromLatin1(upper);
    }

    // Combines the tests of the active criteria, running each only when needed. `row` answers
    // Date(), SourcePasses(), TargetPasses(), TextPasses(), VoucherPasses(), AmountTicks() and
    // Type().
    template <typename RowView>
    bool Passes(const RowView &row) const
    {
        // The positions are the criterion numbers that Test switches on, so both must be changed
        // together, along with the loop bound of 7.
        const bool active[] = {DateActive,    SourceActive, TargetActive, TextActive,
                               VoucherActive, AmountActive, TypeActive};
        for (int i = 0; i < 7; ++i) {
            if (!active[i]) continue;
            const bool passed = Test(i, row);
            if (Filter.UseOrLogic && passed) return true;
            if (!Filter.UseOrLogic && !passed) return false;
        }
        // Reached when no test settled the matter: under OR nothing passed, so the row fails;
        // under AND nothing failed, so it passes. Without active criteria OR would reject every
        // row, which is why callers check Any beforehand.
        return !Filter.UseOrLogic;
    }

    template <typename RowView>
    bool Test(int criterion, const RowView &row) const
    {
        switch (criterion) {
        case 0:
            // Both ends belong to the range, so equal DateMin and DateMax select a single day.
            return DateMin <= row.Date() && row.Date() <= DateMax;
        case 1:
            return row.SourcePasses();
        case 2:
            return row.TargetPasses();
        case 3:
            return row.TextPasses();
        case 4:
            return row.VoucherPasses();
        case 5: {
            const std::int64_t amount = row.AmountTicks();
            return AmountMin <= amount && amount <= AmountMax;
        }
        default:
            return row.Type() == Filter.Type;
        }
    }

    const JournalFilter &Filter;
    bool DateActive, SourceActive, TargetActive, TextActive, VoucherActive, AmountActive, TypeActive, Any;
    QDate DateMin, DateMax;
    std::int64_t AmountMin, AmountMax; // ticks
    QByteArray TextNeedle, VoucherNeedle;
    bool AsciiUpperIsCultureUpper = false;
};

} // namespace

std::vector<int> TransactionTable::RowsPassing(const JournalFilter &filter) const
{
    return PassingIn(filter, 0, RowCount());
}

// Runs the same code over a range of one row, so the answer cannot differ from RowsPassing. Each
// call prepares the per-account results anew, which makes RowsPassing the better choice for many
// rows.
bool TransactionTable::RowPasses(const JournalFilter &filter, int index) const
{
    return !PassingIn(filter, index, index + 1).empty();
}

// The range is half-open and must lie within the rows. The returned numbers are table indexes, not
// offsets from `first`: without criteria, first 3 and last 6 give 3, 4, 5.
std::vector<int> TransactionTable::PassingIn(const JournalFilter &filter, int first, int last) const
{
    std::vector<int> passing;
    const FilterEvaluation eval(filter);
    if (!eval.Any) {
        passing.resize(static_cast<std::size_t>(last - first));
        std::iota(passing.begin(), passing.end(), first);
        return passing;
    }
    // Account criteria depend only on the account, the text criterion only on the distinct
    // text: each is decided once.
    const int accountCount = _accounts ? _accounts->Count() : 0;
    // These three arrays are addressed by the dense index from AccountPathLookup::IndexOf, not by
    // account id.
    std::vector<signed char> sourcePass(static_cast<std::size_t>(accountCount), 0);
    std::vector<signed char> targetPass(static_cast<std::size_t>(accountCount), 0);
    std::vector<AccountTyp> pathType(static_cast<std::size_t>(accountCount), AccountTyp::Invalid);
    for (int i = 0; i < accountCount; ++i) {
        const QString &path = _accounts->At(i).PathName;
        if (eval.SourceActive)
            sourcePass[static_cast<std::size_t>(i)] = eval.Text(path, filter.SourceAccountName);
        if (eval.TargetActive)
            targetPass[static_cast<std::size_t>(i)] = eval.Text(path, filter.TargetAccountName);
        // Derived from the path rather than taken from Entry::Type.
        pathType[static_cast<std::size_t>(i)] = Defs::GetAccTypFromAccPathName(path);
    }
    // -1: not yet decided; none kept for a single row.
    std::vector<signed char> textPass(eval.TextActive && last - first > 1 ? _texts.size() : 0, -1);

    // Answers the questions of FilterEvaluation::Passes for one typed row. It holds only
    // references to the locals above and to the table, so it must not outlive the loop step that
    // creates it.
    struct View
    {
        const TransactionTable &Table;
        const FilterEvaluation &Eval;
        const TransactionRow &Row;
        int Index, Source, Target;
        QDate Day;
        const std::vector<signed char> &SourcePass, &TargetPass;
        const std::vector<AccountTyp> &PathType;
        std::vector<signed char> &TextPass;

        QDate Date() const { return Day; }
        // An account missing from the lookup has index -1 and fails the criterion instead of
        // reading outside the array.
        bool SourcePasses() const { return Source >= 0 && SourcePass[static_cast<std::size_t>(Source)] != 0; }
        bool TargetPasses() const { return Target >= 0 && TargetPass[static_cast<std::size_t>(Target)] != 0; }
        bool TextPasses() const
        {
            if (TextPass.empty())
                return Eval.TextBytes(Table.DistinctText(Row.TextId), Eval.Filter.Text, Eval.TextNeedle);
            // A reference into the shared array, so the verdict stored here also serves later rows
            // with the same TextId: 1000 rows sharing one text cost one search.
            signed char &known = TextPass[Row.TextId];
            if (known < 0)
                known = Eval.TextBytes(Table.DistinctText(Row.TextId), Eval.Filter.Text, Eval.TextNeedle);
            return known != 0;
        }
        bool VoucherPasses() const
        {
            return Eval.TextBytes(Table.VoucherBytes(Index), Eval.Filter.VoucherId, Eval.VoucherNeedle);
        }
        std::int64_t AmountTicks() const { return Row.Amount; }
        RecordType Type() const
        {
            const AccountTyp from =
                Source >= 0 ? PathType[static_cast<std::size_t>(Source)] : AccountTyp::Invalid;
            const AccountTyp to =
                Target >= 0 ? PathType[static_cast<std::size_t>(Target)] : AccountTyp::Invalid;
            return Defs::GetRecordTyp(from, to);
        }
    };

    for (int r = first; r < last; ++r) {
        const TransactionRow &row = _rows[static_cast<std::size_t>(r)];
        // Checked ahead of all criteria, so such a row stays even when its amount or text would
        // not match.
        const QDate date = DateValue(r);
        if (!date.isValid()) {
            passing.push_back(r); // an unreadable date never filters a row out
            continue;
        }
        const int source = _accounts ? _accounts->IndexOf(row.SourceAccountID) : -1;
        const int target = _accounts ? _accounts->IndexOf(row.TargetAccountID) : -1;
        if (eval.Passes(
                View{*this, eval, row, r, source, target, date, sourcePass, targetPass, pathType, textPass}))
            passing.push_back(r);
    }
    return passing;
}

void TransactionTable::ApplyFilter(const JournalFilter &filter)
{
    if (!filter.HasAnyCriteria()) return;
    const std::vector<int> passing = RowsPassing(filter);
    RowVector kept;
    kept.reserve(passing.size());
    for (const int r : passing)
        kept.push_back(_rows[static_cast<std::size_t>(r)]);
    // Only rows are dropped. The pool and the distinct texts stay as they are, because the kept
    // rows still refer to them by TextId and VoucherOffset.
    _rows = std::move(kept);
}

void TransactionTable::ApplyFilter(DataTable &table, const JournalFilter &filter)
{
    const FilterEvaluation eval(filter);
    if (!eval.Any) return;
    // The callback answers whether to remove the row, the reverse of Passes: false keeps it, hence
    // the negation at the end.
    table.RemoveRowsIf([&](const DataRow &row) {
        const QVariant dateCell = row.Value(QStringLiteral("Date"));
        // The cell may hold a date-time, a date or text, and each form is reduced to a calendar
        // day. The time is dropped, so a row from the evening of DateMax still falls within the
        // range.
        const QDate date = dateCell.typeId() == QMetaType::QDateTime ? dateCell.toDateTime().date()
                           : dateCell.typeId() == QMetaType::QDate
                               ? dateCell.toDate()
                               : General::ParseDbDate(dateCell.toString());
        if (!date.isValid()) return false;
        struct View
        {
            const FilterEvaluation &Eval;
            const DataRow &Row;
            QDate Day;
            QString SourcePath, TargetPath;

            QString Cell(const QString &column) const
            {
                return Row.IsNull(column) ? QString() : Row.GetText(column);
            }
            QDate Date() const { return Day; }
            bool SourcePasses() const { return Eval.Text(SourcePath, Eval.Filter.SourceAccountName); }
            bool TargetPasses() const { return Eval.Text(TargetPath, Eval.Filter.TargetAccountName); }
            bool TextPasses() const { return Eval.Text(Cell(QStringLiteral("Text")), Eval.Filter.Text); }
            bool VoucherPasses() const
            {
                return Eval.Text(Cell(QStringLiteral("VoucherID")), Eval.Filter.VoucherId);
            }
            std::int64_t AmountTicks() const
            {
                // Converted to ticks so that it is compared in the same unit as the bounds and the
                // typed rows.
                return Money::FromDouble(Row.GetDouble(QStringLiteral("Amount"))).Ticks();
            }
            RecordType Type() const { return Defs::GetRecordTyp(SourcePath, TargetPath); }
        };
        View view{eval, row, date, {}, {}};
        // Read once before the evaluation, since both the account tests and Type use the paths.
        view.SourcePath = view.Cell(QStringLiteral("SourceAccountPath"));
        view.TargetPath = view.Cell(QStringLiteral("TargetAccountPath"));
        return !eval.Passes(view);
    });
}
