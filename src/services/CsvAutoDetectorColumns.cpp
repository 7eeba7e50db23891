/*
 * Assigns roles to the columns of a parsed statement, first from the header words and then from
 * the cells. Header cells are normalized and looked up in one keyword table, which
 * DetectColumnRoles uses to pick one column per role. Date, amount and text roles still missing
 * are then filled in that order from a sample of rows, each step passing over columns already
 * taken or recognised by their header. The voucher rule runs on the finished mappings, because it
 * gives way to the roles found there.
 */
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <map>

#include "services/CsvAutoDetector.h"

namespace {

constexpr int DataSample = 10; // rows of the data rules for date, amount and text columns

// What a known header word says about its column. Role Ignore still carries information: the
// column is recognised, so the date, amount and text data rules must not claim it.
struct HeaderKeyword
{
    CsvColumnRole Role;
    int Rank; // several columns of one role: the highest rank wins, then the leftmost
    // Set for running balances only, so that IsBalanceHeader can tell them from the other ignored
    // columns.
    bool Balance = false;
};

// Maps normalized header words to their keyword. Keys must have the form NormalizeHeader returns
// (lower case, single blanks, no final dot or colon), or no lookup finds them.
const QHash<QString, HeaderKeyword> &HeaderKeywords()
{
    // Built once, on the first call, and only read afterwards, so the iterators and references
    // that callers take from it stay valid.
    static const QHash<QString, HeaderKeyword> table = [] {
        QHash<QString, HeaderKeyword> t;
        auto add = [&t](CsvColumnRole role, int rank, std::initializer_list<const char16_t *> words) {
            // Insert replaces an existing key, so a word listed under two roles would keep only
            // the later entry.
            for (const char16_t *w : words)
                t.insert(QString::fromUtf16(w), HeaderKeyword{role, rank});
        };
        add(CsvColumnRole::Date, 3,
            {u"date",
             u"datum",
             u"buchungstag",
             u"buchungsdatum",
             u"booking date",
             u"transaction date",
             u"posting date",
             u"posted date",
             u"date opération",
             u"date operation",
             u"date d'opération",
             u"date de l'opération",
             u"date de l'operation",
             u"date comptable",
             u"date de comptabilisation",
             u"trans date",
             u"txn date",
             u"abschlussdatum",
             u"date d'exécution",
             u"date d'execution"});
        // Value dates: only when no booking date column exists.
        add(CsvColumnRole::Date, 1,
            {u"valuta", u"valutadatum", u"wert", u"wertstellung", u"wertstellungsdatum", u"value date",
             u"date valeur", u"date de valeur", u"valeur"});
        // A signed or single amount column outranks the credit words below: with "Haben" in column
        // 2 and "Betrag" in column 3, Amount goes to column 3.
        add(CsvColumnRole::Amount, 3,
            {u"sum", u"summe", u"value", u"amount", u"betrag", u"umsatz", u"montant", u"transaction amount",
             u"einzelbetrag", u"net amount"});
        // Credit words share the Amount role, so a statement with "Credit" and "Debit" columns
        // gets Amount for the first and NegativeAmount for the second.
        add(CsvColumnRole::Amount, 2,
            {u"credit", u"crédit", u"credits", u"crédits", u"haben", u"gutschrift", u"credit amount",
             u"paid in", u"money in", u"deposit", u"deposits", u"einnahme", u"einnahmen", u"eingang",
             u"recette", u"recettes"});
        add(CsvColumnRole::NegativeAmount, 3,
            {u"soll", u"debit", u"débit", u"debits", u"débits", u"lastschrift", u"ausgabe", u"ausgaben",
             u"expense", u"debit amount", u"belastung", u"paid out", u"money out", u"withdrawal",
             u"withdrawals", u"dépense", u"dépenses"});
        add(CsvColumnRole::Text, 3,
            {u"verwendungszweck",
             u"purpose",
             u"zahlungsgrund",
             u"libellé",
             u"libelle",
             u"libellé opération",
             u"libelle operation",
             u"memo",
             u"narrative",
             u"description",
             u"transaction description",
             u"avisierungstext",
             u"beschreibung",
             u"mitteilung",
             u"mitteilungen",
             u"détail",
             u"detail",
             u"beschreibung1",
             u"communication",
             u"communications"});
        // Lower ranks serve as fallbacks: "Buchungstext" becomes the text column only when no rank
        // 3 word such as "Verwendungszweck" is present, and "Details" only when neither kind is.
        add(CsvColumnRole::Text, 2, {u"text", u"buchungstext", u"transaction details"});
        add(CsvColumnRole::Text, 1, {u"details"});
        add(CsvColumnRole::Recipient, 3,
            {u"name",
             u"payee",
             u"payer",
             u"empfänger",
             u"recipient",
             u"empfaenger",
             u"beneficiary",
             u"auftraggeber",
             u"kontoinhaber",
             u"auftraggeber/empfänger",
             u"empfänger/zahlungspflichtiger",
             u"name zahlungsbeteiligter",
             u"beguenstigter/zahlungspflichtiger",
             u"begünstigter/zahlungspflichtiger",
             u"begünstigter / auftraggeber",
             u"zahlungsempfänger",
             u"zahlungsempfänger*in",
             u"partnername",
             u"partner name",
             u"bénéficiaire",
             u"beneficiaire",
             u"tiers",
             u"counterparty",
             u"contrepartie",
             u"nom de la contrepartie",
             u"merchant",
             u"payee name"});
        add(CsvColumnRole::Recipient, 2, {u"zahlungspflichtige*r"});
        add(CsvColumnRole::VoucherID, 3,
            {u"ref", u"beleg", u"voucher", u"belegid", u"belegnr", u"referenz", u"reference",
             u"booking reference", u"référence", u"reference number", u"check number", u"check or slip #",
             u"transaktions-nr"});
        // Known columns that hold none of the roles; the data rules leave them alone.
        add(CsvColumnRole::Ignore, 0,
            {u"währung",
             u"waehrung",
             u"currency",
             u"devise",
             u"iban",
             u"bic",
             u"status",
             u"type",
             u"transaction type",
             u"umsatzart",
             u"umsatztyp",
             u"auftragskonto",
             u"kontonummer/iban",
             u"partner iban",
             u"sort code",
             u"account number",
             u"account",
             u"number",
             u"glaeubiger id",
             u"gläubiger-id",
             u"mandatsreferenz",
             u"info",
             u"bic (swift-code)",
             u"subcategory",
             u"category",
             u"catégorie",
             u"iban auftraggeberkonto",
             u"auftraggeberkonto",
             u"iban / kontonummer",
             u"abschlusszeit",
             u"kundenreferenz"});
        // Balances are as numeric as amounts, so they must be known here, or the amount rule could
        // pick them in a file whose amount header is not recognised.
        for (const char16_t *w : {u"balance", u"saldo", u"kontostand", u"solde", u"running balance",
                                  u"running bal", u"balance (gbp)"})
            t.insert(QString::fromUtf16(w), HeaderKeyword{CsvColumnRole::Ignore, 0, true});
        return t;
    }();
    return table;
}

bool HasRole(const CsvColumnMappings &mappings, CsvColumnRole role)
{
    return std::any_of(mappings.begin(), mappings.end(), [role](const auto &e) { return e.second == role; });
}

bool HasColumn(const CsvColumnMappings &mappings, int column)
{
    return std::any_of(mappings.begin(), mappings.end(),
                       [column](const auto &e) { return e.first == column; });
}

} // namespace

// Brings a header cell into the form of the table's keys: "Betrag (EUR)" becomes "betrag" and
// "Running Bal." becomes "running bal".
QString CsvAutoDetector::NormalizeHeader(const QString &header)
{
    QString h = CsvParser::TrimField(header).toLower();
    h.replace(QLatin1Char('"'), QString());
    // Turns line breaks and runs of blanks inside a cell into single blanks, so a header wrapped
    // over two lines still matches.
    h = h.simplified();
    static const QRegularExpression currency(QStringLiteral(
        "\\s*(\\((eur|euro|euros|€|chf|gbp|£|usd|\\$)\\)|(in|en)\\s+(eur|euro|euros|chf|gbp|usd)|"
        "(eur|euro|euros|€|chf|gbp|£|usd))$"));
    // The pattern is anchored to the end: "amount in usd" and "amount usd" both become "amount". A
    // cell that holds only a currency becomes empty and matches no keyword.
    h.remove(currency);
    while (h.endsWith(QLatin1Char(':')) || h.endsWith(QLatin1Char('.')))
        h.chop(1);
    // Chopping the colon of "betrag :" leaves a blank at the end, which would spoil the lookup.
    return h.trimmed();
}

bool CsvAutoDetector::IsKnownHeader(const QString &header)
{
    return HeaderKeywords().contains(NormalizeHeader(header));
}

// Returns Ignore for an unknown header as well as for a known column without a role; IsKnownHeader
// tells the two apart.
CsvColumnRole CsvAutoDetector::DetectColumnRoleFromHeader(const QString &header)
{
    const auto it = HeaderKeywords().constFind(NormalizeHeader(header));
    return it == HeaderKeywords().constEnd() ? CsvColumnRole::Ignore : it->Role;
}

bool CsvAutoDetector::IsBalanceHeader(const QString &header)
{
    const auto it = HeaderKeywords().constFind(NormalizeHeader(header));
    return it != HeaderKeywords().constEnd() && it->Balance;
}

// Returns at most one column per role. NegativeAmount and Recipient come from the header alone,
// since no data rule looks for them. Without data rows the result is what the header gave,
// possibly nothing.
CsvColumnMappings CsvAutoDetector::DetectColumnRoles(const CsvParseResult &parsed)
{
    CsvColumnMappings mappings;
    // Marks columns whose header is in the table, even when they lose their role to a
    // better-ranked column.
    std::vector<bool> known(static_cast<std::size_t>(std::max(parsed.ColumnCount, 0)), false);
    if (parsed.HeaderRow) {
        // One column per role: the best-ranked keyword, the leftmost among equals.
        std::map<int, std::pair<int, int>> bestByRole; // role -> (rank, column)
        const QStringList &header = *parsed.HeaderRow;
        for (int i = 0; i < header.size(); ++i) {
            const auto it = HeaderKeywords().constFind(NormalizeHeader(header.at(i)));
            if (it == HeaderKeywords().constEnd()) continue;
            // The header may have more cells than ColumnCount, so the index is checked before it
            // is used.
            if (i < static_cast<int>(known.size())) known[static_cast<std::size_t>(i)] = true;
            if (it->Role == CsvColumnRole::Ignore) continue;
            const int role = static_cast<int>(it->Role);
            const auto found = bestByRole.find(role);
            // Only a strictly higher rank replaces the entry, which keeps the leftmost among
            // equals. For "Valuta;Buchungstag;Betrag", column 0 takes Date with rank 1, then
            // column 1 replaces it with rank 3; column 0 stays known and unmapped.
            if (found == bestByRole.end() || it->Rank > found->second.first) bestByRole[role] = {it->Rank, i};
        }
        std::vector<std::pair<int, CsvColumnRole>> chosen;
        for (const auto &[role, rankColumn] : bestByRole)
            chosen.push_back({rankColumn.second, static_cast<CsvColumnRole>(role)});
        // The map is ordered by role; sorting the pairs puts the mappings in column order.
        std::sort(chosen.begin(), chosen.end());
        mappings = chosen;
    }
    // A column is open to the data rules when it has no role yet and its header, if there is one,
    // was not recognised.
    auto isFree = [&](int column) {
        return !HasColumn(mappings, column) &&
               !(column < static_cast<int>(known.size()) && known[static_cast<std::size_t>(column)]);
    };
    const int sample = static_cast<int>(std::min<std::size_t>(parsed.Rows.size(), DataSample));
    if (sample == 0 || parsed.ColumnCount == 0) return mappings;

    // Takes the column with the most date-like cells in the sample. Columns with the same count
    // are collected from left to right, and a higher count starts the list again.
    if (!HasRole(mappings, CsvColumnRole::Date)) {
        int bestCount = 0;
        std::vector<int> candidates;
        for (int c = 0; c < parsed.ColumnCount; ++c) {
            if (!isFree(c)) continue;
            int count = 0;
            for (int r = 0; r < sample; ++r)
                if (LooksLikeDateCell(CellAt(parsed.Rows[static_cast<std::size_t>(r)], c))) ++count;
            if (count > bestCount) {
                bestCount = count;
                candidates = {c};
            } else if (count == bestCount && bestCount > 0) {
                candidates.push_back(c);
            }
        }
        if (bestCount > 0)
            mappings.push_back(
                {candidates.size() > 1 ? PickValutaColumn(parsed, candidates) : candidates.front(),
                 CsvColumnRole::Date});
    }
    // Scores each free column by its numeric cells. Runs after the date rule, so the chosen date
    // column is no longer free.
    if (!HasRole(mappings, CsvColumnRole::Amount)) {
        static const QRegularExpression numeric(
            QStringLiteral("^[-\\x{2212}]?\\d[\\d.,']*\\d$|^[-\\x{2212}]?\\d+$"));
        int best = -1;
        int bestScore = 0;
        for (int c = 0; c < parsed.ColumnCount; ++c) {
            if (!isFree(c)) continue;
            int score = 0;
            bool negative = false;
            for (int r = 0; r < sample; ++r) {
                const QString cell = CellAt(parsed.Rows[static_cast<std::size_t>(r)], c);
                // A date is never an amount (value dates look numeric to the pattern).
                if (LooksLikeDateCell(cell) || !numeric.match(cell).hasMatch()) continue;
                ++score;
                negative = negative || cell.startsWith(QLatin1Char('-')) || cell.startsWith(QChar(0x2212));
            }
            // A minus sign speaks for an amount rather than a number such as an account or
            // reference: 6 numeric cells with one negative score 11 and beat 10 unsigned ones. On
            // a tie the leftmost column stays.
            if (negative) score += 5;
            if (score > bestScore) {
                best = c;
                bestScore = score;
            }
        }
        if (best >= 0) mappings.push_back({best, CsvColumnRole::Amount});
    }
    // Takes the free column with the longest cells on average. It comes last, so date and amount
    // columns are already excluded.
    if (!HasRole(mappings, CsvColumnRole::Text)) {
        int best = -1;
        double bestMean = 0;
        for (int c = 0; c < parsed.ColumnCount; ++c) {
            if (!isFree(c)) continue;
            qint64 total = 0;
            int cells = 0;
            for (int r = 0; r < sample; ++r) {
                const CsvRow &row = parsed.Rows[static_cast<std::size_t>(r)];
                // Rows too short to reach the column are left out of the mean, while an empty cell
                // counts with length 0: lengths 20 and 0 give a mean of 10.
                if (c >= row.Fields.size()) continue;
                total += CellAt(row, c).size();
                ++cells;
            }
            const double mean = cells > 0 ? static_cast<double>(total) / cells : 0.0;
            if (best < 0 || mean > bestMean) {
                best = c;
                bestMean = mean;
            }
        }
        // A mean of 3 characters or less is taken for codes or near-empty cells, and Text stays
        // unassigned.
        if (best >= 0 && bestMean > 3) mappings.push_back({best, CsvColumnRole::Text});
    }
    return mappings;
}

// Returns the first candidate with at least one sampled cell that parses in one of the formats,
// otherwise the first candidate. `candidates` must not be empty and should run from left to right,
// since its order decides.
int CsvAutoDetector::PickValutaColumn(const CsvParseResult &parsed, const std::vector<int> &candidates)
{
    // Statements put the booking date first and the value date after it; the booking date is
    // the transaction's (a card payment of 29 December booked on 2 January belongs to January).
    static const QStringList formats = {QStringLiteral("dd.MM.yyyy"), QStringLiteral("MM/dd/yyyy"),
                                        QStringLiteral("yyyy-MM-dd"), QStringLiteral("d.M.yyyy"),
                                        QStringLiteral("M/d/yyyy"),   QStringLiteral("dd.MM.yy"),
                                        QStringLiteral("dd/MM/yyyy")};
    const int sample = static_cast<int>(std::min<std::size_t>(parsed.Rows.size(), DataSample));
    for (const int c : candidates)
        for (int r = 0; r < sample; ++r) {
            const QString cell = CellAt(parsed.Rows[static_cast<std::size_t>(r)], c);
            QDate date;
            for (const QString &f : formats)
                if (TryParseDate(cell, f, date)) return c;
        }
    return candidates.front();
}

// True when at least 80 % of the steps between neighbours go in the same direction: 11 numbers
// have 10 steps and need 8 rising or 8 falling. Equal neighbours count for neither side, so a
// constant column is not monotonic.
bool CsvAutoDetector::IsMonotonic(const std::vector<std::int64_t> &numbers)
{
    if (numbers.size() < 2) return false;
    std::size_t rising = 0, falling = 0;
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        if (numbers[i] > numbers[i - 1]) ++rising;
        if (numbers[i] < numbers[i - 1]) ++falling;
    }
    const double needed = static_cast<double>(numbers.size() - 1) * 0.8;
    return static_cast<double>(rising) >= needed || static_cast<double>(falling) >= needed;
}

// Adds a VoucherID column when the header named none and a column's cells hold references such as
// "AB/123456". Unlike the rules in DetectColumnRoles, it scans every column, including those
// mapped or recognised by their header.
void CsvAutoDetector::DetectVoucherIdFromData(const CsvParseResult &parsed, CsvColumnMappings &mappings)
{
    if (parsed.Rows.size() < 3 || HasRole(mappings, CsvColumnRole::VoucherID)) return;
    // Not anchored, so the reference may stand anywhere in the cell; only its digits are captured.
    static const QRegularExpression pattern(QStringLiteral("[A-Z]{2}/(\\d{6,})"));
    const int sample = static_cast<int>(std::min<std::size_t>(parsed.Rows.size(), 20));
    int best = -1;
    int bestCount = 0;
    bool bestMonotonic = false;
    for (int c = 0; c < parsed.ColumnCount; ++c) {
        int count = 0;
        std::vector<std::int64_t> numbers;
        for (int r = 0; r < sample; ++r) {
            const auto m = pattern.match(CellAt(parsed.Rows[static_cast<std::size_t>(r)], c));
            if (!m.hasMatch()) continue;
            ++count;
            bool ok = false;
            const qint64 number = m.captured(1).toLongLong(&ok);
            // A run of digits too long for 64 bits still counts as a match but is left out of the
            // order check.
            if (ok) numbers.push_back(number);
        }
        // At least half of the sampled rows must match: with 20 rows, 10 are enough and 9 are not.
        if (count < sample * 0.5) continue;
        const bool monotonic = numbers.size() >= 3 && IsMonotonic(numbers);
        if (monotonic) {
            if (count > bestCount) {
                best = c;
                bestCount = count;
                bestMonotonic = true;
            }
        } else if (!bestMonotonic && count > bestCount) {
            best = c;
            bestCount = count;
        }
    }
    // When the winner already has a role, for example a text column that quotes the reference, the
    // mappings stay unchanged and no runner-up is tried.
    if (best < 0) return;
    for (const auto &[column, role] : mappings)
        if (column == best) {
            if (role != CsvColumnRole::Ignore) return;
        }
    mappings.push_back({best, CsvColumnRole::VoucherID});
}
