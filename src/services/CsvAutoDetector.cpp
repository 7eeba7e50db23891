#include "services/CsvAutoDetector.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <map>

#include "services/CsvFileReader.h"

namespace {

constexpr int SampleRecords = 200; // records looked at for the separator and the table start
constexpr int DataSample = 10;     // rows of the data rules for date, amount and text columns
constexpr int ScanRows = 2000;     // rows looked at for decimal mark, date format and own IBAN

struct Record
{
    int Index; // physical line where it starts
    QString Text;
};

std::vector<Record> NonBlankRecords(const QStringList &lines, int limit)
{
    std::vector<Record> records;
    const int total = static_cast<int>(lines.size());
    for (int i = 0; i < total && static_cast<int>(records.size()) < limit;) {
        if (CsvParser::TrimField(lines.at(i)).isEmpty()) {
            ++i;
            continue;
        }
        const int count = CsvParser::RecordLineCount(lines, i);
        records.push_back({i, CsvParser::JoinRecord(lines, i, count)});
        i += count;
    }
    return records;
}

// The field count of the table: the count whose records, weighted by the count, dominate.
// Returns {count, weight}; {1, 0} when no record splits.
std::pair<int, qint64> DominantCount(const std::vector<int> &counts)
{
    std::map<int, qint64> sizes;
    for (const int c : counts)
        if (c > 1) ++sizes[c];
    int best = 1;
    qint64 bestWeight = 0;
    for (const auto &[count, size] : sizes) {
        const qint64 weight = size * count;
        if (weight >= bestWeight) { // ascending counts: a tie goes to the larger count
            best = count;
            bestWeight = weight;
        }
    }
    return {best, bestWeight};
}

const QRegularExpression &DateCell()
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,4}[./-]\\d{1,2}[./-]\\d{1,4}$"));
    return pattern;
}

QString CellAt(const CsvRow &row, int column)
{
    return column >= 0 && column < row.Fields.size() ? CsvParser::TrimField(row.Fields.at(column))
                                                     : QString();
}

QString NormalizeHeader(const QString &header)
{
    QString h = CsvParser::TrimField(header).toLower();
    h.replace(QLatin1Char('"'), QString());
    h = h.simplified();
    static const QRegularExpression currency(QStringLiteral(
        "\\s*(\\((eur|euro|euros|€|chf|gbp|£|usd|\\$)\\)|(in|en)\\s+(eur|euro|euros|chf|gbp|usd)|"
        "(eur|euro|euros|€|chf|gbp|£|usd))$"));
    h.remove(currency);
    while (h.endsWith(QLatin1Char(':')) || h.endsWith(QLatin1Char('.')))
        h.chop(1);
    return h.trimmed();
}

// Rows a column without an own-account header must repeat one IBAN over before it counts as the
// statement's own: a few payments to one landlord are no evidence.
constexpr int MinConstantIbanRows = 5;

enum class IbanColumnKind { Unnamed, OwnAccount, OtherParty };

// What an account column's header says about whose account it holds.
IbanColumnKind ClassifyIbanHeader(const QString &header)
{
    const QString h = NormalizeHeader(header);
    static const char16_t *const own[] = {u"auftragskonto",
                                          u"iban auftragskonto",
                                          u"auftraggeberkonto",
                                          u"iban auftraggeberkonto",
                                          u"eigene iban",
                                          u"eigenes konto",
                                          u"iban kontoinhaber",
                                          u"own account",
                                          u"own iban",
                                          u"my account",
                                          u"account iban",
                                          u"mein konto",
                                          u"konto",
                                          u"compte",
                                          u"mon compte",
                                          u"iban du compte"};
    for (const char16_t *word : own)
        if (h == QStringView(word)) return IbanColumnKind::OwnAccount;
    static const char16_t *const other[] = {u"kontonummer", u"account number", u"kontonummer/iban",
                                            u"iban / kontonummer", u"iban/kontonummer"};
    for (const char16_t *word : other)
        if (h == QStringView(word)) return IbanColumnKind::OtherParty;
    static const char16_t *const otherParts[] = {u"zahlungsbeteiligte",
                                                 u"empfänger",
                                                 u"empfaenger",
                                                 u"begünstigte",
                                                 u"beguenstigte",
                                                 u"partner",
                                                 u"counterparty",
                                                 u"contrepartie",
                                                 u"payee",
                                                 u"payer",
                                                 u"beneficiary",
                                                 u"bénéficiaire",
                                                 u"beneficiaire",
                                                 u"gegenkonto",
                                                 u"recipient",
                                                 u"tiers",
                                                 u"zahlungspflichtige"};
    for (const char16_t *part : otherParts)
        if (h.contains(QStringView(part))) return IbanColumnKind::OtherParty;
    return IbanColumnKind::Unnamed;
}

struct HeaderKeyword
{
    CsvColumnRole Role;
    int Rank; // several columns of one role: the highest rank wins, then the leftmost
    bool Balance = false;
};

const QHash<QString, HeaderKeyword> &HeaderKeywords()
{
    static const QHash<QString, HeaderKeyword> table = [] {
        QHash<QString, HeaderKeyword> t;
        auto add = [&t](CsvColumnRole role, int rank, std::initializer_list<const char16_t *> words) {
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
        add(CsvColumnRole::Amount, 3,
            {u"sum", u"summe", u"value", u"amount", u"betrag", u"umsatz", u"montant", u"transaction amount",
             u"einzelbetrag", u"net amount"});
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
        for (const char16_t *w : {u"balance", u"saldo", u"kontostand", u"solde", u"running balance",
                                  u"running bal", u"balance (gbp)"})
            t.insert(QString::fromUtf16(w), HeaderKeyword{CsvColumnRole::Ignore, 0, true});
        return t;
    }();
    return table;
}

const QRegularExpression &IbanCandidate()
{
    // Groups of four separated by at most one plain space: a tab or line break ends the IBAN.
    static const QRegularExpression pattern(
        QStringLiteral("\\b[A-Z]{2}\\d{2}(?: ?[A-Z0-9]{4}){2,7}(?: ?[A-Z0-9]{1,3})?\\b"));
    return pattern;
}

// The longest valid IBAN at the start of a match, dropping whole trailing groups.
std::optional<QString> ValidIbanIn(const QString &match)
{
    QStringList groups = match.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    while (!groups.isEmpty()) {
        const QString joined = groups.join(QString());
        if (CsvAutoDetector::IsValidIban(joined)) return joined;
        groups.removeLast();
    }
    return std::nullopt;
}

std::optional<QString> FirstIbanIn(const QString &text)
{
    auto it = IbanCandidate().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (auto iban = ValidIbanIn(m.captured(0))) return iban;
    }
    return std::nullopt;
}

int ColumnOf(const CsvColumnMappings &mappings, CsvColumnRole role)
{
    for (const auto &[column, r] : mappings)
        if (r == role) return column;
    return -1;
}

bool HasRole(const CsvColumnMappings &mappings, CsvColumnRole role)
{
    return ColumnOf(mappings, role) >= 0;
}

bool HasColumn(const CsvColumnMappings &mappings, int column)
{
    return std::any_of(mappings.begin(), mappings.end(),
                       [column](const auto &e) { return e.first == column; });
}

// Day and month swapped: formats that read the same cells the other way round.
QString SwappedFormat(const QString &format)
{
    static const QHash<QString, QString> pairs = {
        {QStringLiteral("dd/MM/yyyy"), QStringLiteral("MM/dd/yyyy")},
        {QStringLiteral("MM/dd/yyyy"), QStringLiteral("dd/MM/yyyy")},
        {QStringLiteral("d/M/yyyy"), QStringLiteral("M/d/yyyy")},
        {QStringLiteral("M/d/yyyy"), QStringLiteral("d/M/yyyy")},
        {QStringLiteral("dd/MM/yy"), QStringLiteral("MM/dd/yy")},
        {QStringLiteral("MM/dd/yy"), QStringLiteral("dd/MM/yy")},
        {QStringLiteral("d/M/yy"), QStringLiteral("M/d/yy")},
        {QStringLiteral("M/d/yy"), QStringLiteral("d/M/yy")},
        {QStringLiteral("dd-MM-yyyy"), QStringLiteral("MM-dd-yyyy")},
        {QStringLiteral("MM-dd-yyyy"), QStringLiteral("dd-MM-yyyy")}};
    return pairs.value(format);
}

bool IsMonthFirst(const QString &format)
{
    return format.startsWith(QLatin1Char('M'));
}

} // namespace

const QStringList &CsvAutoDetector::CommonDateFormats()
{
    static const QStringList formats = {
        QStringLiteral("dd.MM.yyyy"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("MM/dd/yyyy"),
        QStringLiteral("dd/MM/yyyy"), QStringLiteral("d.M.yyyy"),   QStringLiteral("d/M/yyyy"),
        QStringLiteral("M/d/yyyy"),   QStringLiteral("dd.MM.yy"),   QStringLiteral("MM/dd/yy"),
        QStringLiteral("dd/MM/yy"),   QStringLiteral("d.M.yy"),     QStringLiteral("M/d/yy"),
        QStringLiteral("d/M/yy"),     QStringLiteral("dd-MM-yyyy"), QStringLiteral("MM-dd-yyyy"),
        QStringLiteral("yyyy/MM/dd")};
    return formats;
}

bool CsvAutoDetector::LooksLikeDateCell(const QString &cell)
{
    return DateCell().match(cell).hasMatch();
}

bool CsvAutoDetector::TryParseDate(const QString &input, const QString &format, QDate &result)
{
    if (format.isEmpty()) return false;
    const QString text = CsvParser::TrimField(input);
    int day = -1, month = -1, year = -1;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    auto readDigits = [&](int minDigits, int maxDigits, int &value) {
        int digits = 0;
        int v = 0;
        while (digits < maxDigits && pos < n && text.at(pos) >= QLatin1Char('0') &&
               text.at(pos) <= QLatin1Char('9')) {
            v = v * 10 + (text.at(pos).unicode() - u'0');
            ++pos;
            ++digits;
        }
        value = v;
        return digits >= minDigits;
    };
    for (qsizetype f = 0; f < format.size();) {
        const QChar c = format.at(f);
        qsizetype run = 1;
        while (f + run < format.size() && format.at(f + run) == c)
            ++run;
        if (c == QLatin1Char('d') && run <= 2) {
            if (!readDigits(static_cast<int>(run), 2, day)) return false;
        } else if (c == QLatin1Char('M') && run <= 2) {
            if (!readDigits(static_cast<int>(run), 2, month)) return false;
        } else if (c == QLatin1Char('y') && (run == 2 || run == 4)) {
            if (!readDigits(static_cast<int>(run), static_cast<int>(run), year)) return false;
            if (run == 2) {
                // Statements are recent: up to ten years ahead counts as this century.
                const int pivot = QDate::currentDate().year() % 100 + 10;
                year += year <= pivot ? 2000 : 1900;
            }
        } else {
            for (qsizetype k = 0; k < run; ++k, ++pos)
                if (pos >= n || text.at(pos) != c) return false;
        }
        f += run;
    }
    if (pos != n || day < 0 || month < 0 || year < 0) return false;
    const QDate date(year, month, day);
    if (!date.isValid()) return false;
    result = date;
    return true;
}

bool CsvAutoDetector::IsValidIban(const QString &iban)
{
    if (iban.size() < 15 || iban.size() > 34) return false;
    const QString moved = iban.mid(4) + iban.left(4);
    int remainder = 0;
    for (const QChar c : moved) {
        int value;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            value = c.unicode() - u'0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            value = c.unicode() - u'A' + 10;
        else
            return false;
        remainder = value >= 10 ? (remainder * 100 + value) % 97 : (remainder * 10 + value) % 97;
    }
    return remainder == 1;
}

CsvAutoDetectResult CsvAutoDetector::DetectFile(const QString &filePath)
{
    return DetectBytes(CsvFileReader::ReadBytes(filePath));
}

CsvAutoDetectResult CsvAutoDetector::DetectBytes(const QByteArray &bytes)
{
    const QString encoding = CsvFileReader::DetectEncoding(bytes);
    // Only the head is decoded; an even length keeps UTF-16 code units whole.
    const qsizetype head = std::min<qsizetype>(bytes.size(), SampleBytes);
    const QByteArray sample = QByteArray::fromRawData(bytes.constData(), head);
    CsvAutoDetectResult result = DetectHead(CsvFileReader::Decode(sample, encoding), head < bytes.size());
    result.Encoding = encoding;
    return result;
}

CsvAutoDetectResult CsvAutoDetector::Detect(const QString &content)
{
    const bool cut = content.size() > SampleBytes;
    return DetectHead(cut ? content.left(SampleBytes) : content, cut);
}

CsvAutoDetectResult CsvAutoDetector::DetectHead(const QString &head, bool cut)
{
    QStringList lines = CsvParser::SplitLines(head);
    if (cut && lines.size() > 1) lines.removeLast(); // the last line may be cut short
    return DetectLines(lines);
}

CsvAutoDetectResult CsvAutoDetector::DetectLines(const QStringList &allLines)
{
    // The rules look at the head of the statement only, so detection takes the same time and
    // memory for a statement of any length.
    const QStringList lines = allLines.size() > SampleLines ? allLines.mid(0, SampleLines) : allLines;
    CsvAutoDetectResult result;
    result.Separator = DetectSeparator(lines);
    result.SkipLines = DetectSkipLines(lines, result.Separator);
    const CsvParseResult parsed =
        CsvParser::ParseLines(lines, CsvParseConfig{result.Separator, QString(), result.SkipLines});
    result.DetectedIban = DetectOwnIban(lines, result.SkipLines, parsed);
    result.DecimalMark = DetectDecimalMark(parsed, result.Separator);
    result.ColumnMappings = DetectColumnRoles(parsed);
    DetectVoucherIdFromData(parsed, result.ColumnMappings);
    // Day-first unless the file looks like a US one: comma-separated, decimal point, no IBAN.
    const bool preferDayFirst = !(result.Separator == QLatin1Char(',') &&
                                  result.DecimalMark == QLatin1Char('.') && !result.DetectedIban);
    CsvParseResult dateSource;
    const int dateColumn = ColumnOf(result.ColumnMappings, CsvColumnRole::Date);
    if (dateColumn >= 0) {
        // Judge the format on the date column only, so that other date-like cells do not vote.
        dateSource.ColumnCount = 1;
        for (const CsvRow &row : parsed.Rows)
            dateSource.Rows.push_back(
                CsvRow{row.LineNumber, QStringList{CellAt(row, dateColumn)}, QString()});
    }
    result.DateFormat =
        DetectDateFormat(dateColumn >= 0 ? dateSource : parsed, preferDayFirst, &result.DateFormatAmbiguous);
    return result;
}

QChar CsvAutoDetector::DetectSeparator(const QStringList &lines)
{
    const std::vector<Record> records = NonBlankRecords(lines, SampleRecords);
    QChar best = QLatin1Char(';');
    qint64 bestScore = 0;
    for (const QChar candidate : {QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t')}) {
        std::vector<int> counts;
        counts.reserve(records.size());
        for (const Record &r : records)
            counts.push_back(static_cast<int>(CsvParser::SplitCsvLine(r.Text, candidate).size()));
        const qint64 score = DominantCount(counts).second;
        if (score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

int CsvAutoDetector::DetectSkipLines(const QStringList &lines, QChar separator)
{
    const std::vector<Record> records = NonBlankRecords(lines, SampleRecords);
    if (records.empty()) return 0;
    std::vector<int> counts;
    std::vector<QStringList> fields;
    for (const Record &r : records) {
        fields.push_back(CsvParser::SplitCsvLine(r.Text, separator));
        counts.push_back(static_cast<int>(fields.back().size()));
    }
    const int dominant = DominantCount(counts).first;
    const std::size_t n = records.size();
    std::vector<char> data(n);
    for (std::size_t k = 0; k < n; ++k)
        data[k] = counts[k] == dominant && CsvParser::LooksLikeDataRecord(fields[k]);
    // Column names: text cells only, no date and no amount.
    auto isHeader = [&](std::size_t k) {
        return CsvParser::HasHeaderHeuristic(fields[k]) &&
               std::none_of(fields[k].cbegin(), fields[k].cend(), [](const QString &cell) {
                   return CsvAutoDetector::LooksLikeDateCell(CsvParser::TrimField(cell)) ||
                          CsvParser::LooksLikeAmountCell(cell);
               });
    };
    // A header one field shorter or longer than the rows (a trailing separator on one side)
    // still starts the table when it names at least two known columns.
    auto withHeaderBefore = [&](std::size_t k) {
        if (k > 0 && counts[k - 1] >= 2 && std::abs(counts[k - 1] - dominant) == 1) {
            int known = 0;
            for (const QString &cell : fields[k - 1])
                if (HeaderKeywords().contains(NormalizeHeader(cell))) ++known;
            if (known >= 2) return records[k - 1].Index;
        }
        return records[k].Index;
    };
    // The table starts at a header or a statement line that is followed by statement lines;
    // account lines above it may be padded to the table's width and are passed over.
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (counts[k] != dominant || !data[k + 1]) continue;
        if (data[k]) return withHeaderBefore(k);
        if (isHeader(k)) return records[k].Index;
    }
    for (std::size_t k = 0; k < n; ++k)
        if (data[k]) return withHeaderBefore(k);
    for (std::size_t k = 0; k < n; ++k)
        if (counts[k] == dominant) return withHeaderBefore(k);
    return 0;
}

std::optional<QString> CsvAutoDetector::DetectIban(const QString &content)
{
    return FirstIbanIn(content);
}

std::optional<QString> CsvAutoDetector::DetectOwnIban(const QStringList &lines, int skipLines,
                                                      const CsvParseResult &parsed)
{
    for (int i = 0; i < skipLines && i < lines.size(); ++i)
        if (auto iban = FirstIbanIn(lines.at(i))) return iban;
    if (parsed.Rows.size() < 2) return std::nullopt;
    const int rows = static_cast<int>(std::min<std::size_t>(parsed.Rows.size(), ScanRows));
    for (int column = 0; column < parsed.ColumnCount; ++column) {
        const IbanColumnKind kind = parsed.HeaderRow && column < parsed.HeaderRow->size()
                                        ? ClassifyIbanHeader(parsed.HeaderRow->at(column))
                                        : IbanColumnKind::Unnamed;
        // The other party's account is never the statement's, however often it repeats; a
        // column that names nobody counts only when it repeats over enough lines.
        if (kind == IbanColumnKind::OtherParty) continue;
        if (kind == IbanColumnKind::Unnamed && rows < MinConstantIbanRows) continue;
        const std::optional<QString> first = FirstIbanIn(CellAt(parsed.Rows[0], column));
        if (!first) continue;
        bool constant = true;
        for (int r = 1; r < rows && constant; ++r)
            constant = FirstIbanIn(CellAt(parsed.Rows[static_cast<std::size_t>(r)], column)) == first;
        if (constant) return first;
    }
    return std::nullopt;
}

QChar CsvAutoDetector::DetectDecimalMark(const CsvParseResult &parsed, QChar separator)
{
    // An amount: optional sign, currency and groups, then the mark and one or two decimals.
    static const QRegularExpression amount(
        QStringLiteral("^[(+\\-\\x{2212}]?\\s*(?:[A-Z]{3}|[€$£])?\\s*[+\\-\\x{2212}]?\\d{1,3}(?:(?:[.,' "
                       "\\x{00A0}\\x{202F}]?\\d{3})*|\\d*)"
                       "([.,])\\d{1,2}\\s*(?:[A-Z]{3}|[€$£])?\\)?[+\\-]?$"));
    int commas = 0;
    int points = 0;
    const int rows = static_cast<int>(std::min<std::size_t>(parsed.Rows.size(), ScanRows));
    for (int r = 0; r < rows; ++r) {
        for (const QString &field : parsed.Rows[static_cast<std::size_t>(r)].Fields) {
            const QString cell = CsvParser::TrimField(field);
            if (cell.isEmpty() || LooksLikeDateCell(cell)) continue;
            const auto m = amount.match(cell);
            if (!m.hasMatch()) continue;
            if (m.captured(1) == u",")
                ++commas;
            else
                ++points;
        }
    }
    if (commas > 0 && points == 0) return QLatin1Char(',');
    if (points > 0 && commas == 0) return QLatin1Char('.');
    if (commas > 0 && points > 0) return commas >= points ? QLatin1Char(',') : QLatin1Char('.');
    return separator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
}

QString CsvAutoDetector::DetectDateFormat(const CsvParseResult &parsed, bool preferDayFirst, bool *ambiguous)
{
    if (ambiguous) *ambiguous = false;
    QStringList candidates;
    for (const CsvRow &row : parsed.Rows)
        for (const QString &field : row.Fields) {
            const QString cell = CsvParser::TrimField(field);
            if (LooksLikeDateCell(cell)) candidates.append(cell);
        }
    QString best = QStringLiteral("dd.MM.yyyy");
    if (candidates.isEmpty()) return best;
    const QStringList &formats = CommonDateFormats();
    std::vector<int> counts(static_cast<std::size_t>(formats.size()), 0);
    int bestCount = 0;
    for (qsizetype f = 0; f < formats.size(); ++f) {
        int count = 0;
        QDate date;
        for (const QString &cell : candidates)
            if (TryParseDate(cell, formats.at(f), date)) ++count;
        counts[static_cast<std::size_t>(f)] = count;
        if (count > bestCount) {
            best = formats.at(f);
            bestCount = count;
        }
    }
    const QString swapped = SwappedFormat(best);
    if (bestCount > 0 && !swapped.isEmpty() &&
        counts[static_cast<std::size_t>(formats.indexOf(swapped))] == bestCount) {
        if (ambiguous) *ambiguous = true;
        if (preferDayFirst == IsMonthFirst(best)) best = swapped;
    }
    return best;
}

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

CsvColumnMappings CsvAutoDetector::DetectColumnRoles(const CsvParseResult &parsed)
{
    CsvColumnMappings mappings;
    std::vector<bool> known(static_cast<std::size_t>(std::max(parsed.ColumnCount, 0)), false);
    if (parsed.HeaderRow) {
        // One column per role: the best-ranked keyword, the leftmost among equals.
        std::map<int, std::pair<int, int>> bestByRole; // role -> (rank, column)
        const QStringList &header = *parsed.HeaderRow;
        for (int i = 0; i < header.size(); ++i) {
            const auto it = HeaderKeywords().constFind(NormalizeHeader(header.at(i)));
            if (it == HeaderKeywords().constEnd()) continue;
            if (i < static_cast<int>(known.size())) known[static_cast<std::size_t>(i)] = true;
            if (it->Role == CsvColumnRole::Ignore) continue;
            const int role = static_cast<int>(it->Role);
            const auto found = bestByRole.find(role);
            if (found == bestByRole.end() || it->Rank > found->second.first) bestByRole[role] = {it->Rank, i};
        }
        std::vector<std::pair<int, CsvColumnRole>> chosen;
        for (const auto &[role, rankColumn] : bestByRole)
            chosen.push_back({rankColumn.second, static_cast<CsvColumnRole>(role)});
        std::sort(chosen.begin(), chosen.end());
        mappings = chosen;
    }
    auto isFree = [&](int column) {
        return !HasColumn(mappings, column) &&
               !(column < static_cast<int>(known.size()) && known[static_cast<std::size_t>(column)]);
    };
    const int sample = static_cast<int>(std::min<std::size_t>(parsed.Rows.size(), DataSample));
    if (sample == 0 || parsed.ColumnCount == 0) return mappings;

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
            if (negative) score += 5;
            if (score > bestScore) {
                best = c;
                bestScore = score;
            }
        }
        if (best >= 0) mappings.push_back({best, CsvColumnRole::Amount});
    }
    if (!HasRole(mappings, CsvColumnRole::Text)) {
        int best = -1;
        double bestMean = 0;
        for (int c = 0; c < parsed.ColumnCount; ++c) {
            if (!isFree(c)) continue;
            qint64 total = 0;
            int cells = 0;
            for (int r = 0; r < sample; ++r) {
                const CsvRow &row = parsed.Rows[static_cast<std::size_t>(r)];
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
        if (best >= 0 && bestMean > 3) mappings.push_back({best, CsvColumnRole::Text});
    }
    return mappings;
}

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

void CsvAutoDetector::DetectVoucherIdFromData(const CsvParseResult &parsed, CsvColumnMappings &mappings)
{
    if (parsed.Rows.size() < 3 || HasRole(mappings, CsvColumnRole::VoucherID)) return;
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
            if (ok) numbers.push_back(number);
        }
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
    if (best < 0) return;
    for (const auto &[column, role] : mappings)
        if (column == best) {
            if (role != CsvColumnRole::Ignore) return;
        }
    mappings.push_back({best, CsvColumnRole::VoucherID});
}
