/*
 * Finds IBANs in statement text and decides which one belongs to the statement itself. A pattern
 * proposes candidates, ValidIbanIn trims them and IsValidIban confirms them by checksum; both
 * public searches go through this chain by way of FirstIbanIn. DetectIban takes the first hit in
 * the whole text, whoever it belongs to. DetectOwnIban is stricter: it looks in the lines above
 * the table, then for a column that repeats one IBAN, with the column's header setting how much
 * proof is needed.
 */
#include <QRegularExpression>

#include <algorithm>

#include "services/CsvAutoDetector.h"

namespace {

// Rows a column without an own-account header must repeat one IBAN over before it counts as the
// statement's own: a few payments to one landlord are no evidence.
constexpr int MinConstantIbanRows = 5;

// Decides the proof DetectOwnIban asks for: OwnAccount needs two equal rows, Unnamed needs
// MinConstantIbanRows, and OtherParty is passed over.
enum class IbanColumnKind { Unnamed, OwnAccount, OtherParty };

// What an account column's header (normalised) says about whose account it holds.
IbanColumnKind ClassifyIbanHeader(const QString &h)
{
    // These must match the whole header, because short words such as "konto" also occur inside
    // headers of the other party, for example "gegenkonto". The comparison is case-sensitive, so
    // new entries must be lower-case like the rest.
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
    // Matched anywhere in the header, so longer captions such as "name of payee" count too. This
    // runs after the exact lists, which therefore take precedence.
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

const QRegularExpression &IbanCandidate()
{
    // Groups of four separated by at most one plain space: a tab or line break ends the IBAN.
    static const QRegularExpression pattern(
        QStringLiteral("\\b[A-Z]{2}\\d{2}(?: ?[A-Z0-9]{4}){2,7}(?: ?[A-Z0-9]{1,3})?\\b"));
    // The pattern admits 12 to 35 characters without spaces; the exact length limits and the
    // checksum are left to IsValidIban.
    return pattern;
}

// The longest valid IBAN at the start of a match, dropping whole trailing groups.
std::optional<QString> ValidIbanIn(const QString &match)
{
    // A capital word after the IBAN can be caught as one more group: five groups followed by RENT
    // match as six. The checksum fails, RENT is dropped, and the remaining five pass.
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
    // A candidate that fails the checksum, such as a reference number of similar shape, does not
    // end the search.
    while (it.hasNext()) {
        const auto m = it.next();
        if (auto iban = ValidIbanIn(m.captured(0))) return iban;
    }
    return std::nullopt;
}

} // namespace

// Expects capitals and digits without spaces; any other character gives false. It checks overall
// length and checksum, not the length laid down for each country.
bool CsvAutoDetector::IsValidIban(const QString &iban)
{
    if (iban.size() < 15 || iban.size() > 34) return false;
    // The checksum is defined with country code and check digits moved to the end.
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
        // Taking the remainder at each step keeps the number small, where the full one would
        // overflow an int. A letter stands for two digits, hence the factor 100: D is 13, so a
        // remainder of 5 becomes 513 % 97 = 28.
        remainder = value >= 10 ? (remainder * 100 + value) % 97 : (remainder * 10 + value) % 97;
    }
    return remainder == 1;
}

std::optional<QString> CsvAutoDetector::DetectIban(const QString &content)
{
    return FirstIbanIn(content);
}

std::optional<QString> CsvAutoDetector::DetectOwnIban(const QStringList &lines, int skipLines,
                                                      const CsvParseResult &parsed)
{
    // Lines above the table describe the account itself, so one valid IBAN there is enough and the
    // columns are not consulted.
    for (int i = 0; i < skipLines && i < lines.size(); ++i)
        if (auto iban = FirstIbanIn(lines.at(i))) return iban;
    // A single row cannot show that a value repeats.
    if (parsed.Rows.size() < 2) return std::nullopt;
    const int rows = static_cast<int>(std::min<std::size_t>(parsed.Rows.size(), ScanRows));
    for (int column = 0; column < parsed.ColumnCount; ++column) {
        const IbanColumnKind kind = parsed.HeaderRow && column < parsed.HeaderRow->size()
                                        ? ClassifyIbanHeader(NormalizeHeader(parsed.HeaderRow->at(column)))
                                        : IbanColumnKind::Unnamed;
        // The other party's account is never the statement's, however often it repeats; a
        // column that names nobody counts only when it repeats over enough lines.
        if (kind == IbanColumnKind::OtherParty) continue;
        if (kind == IbanColumnKind::Unnamed && rows < MinConstantIbanRows) continue;
        const std::optional<QString> first = FirstIbanIn(CellAt(parsed.Rows[0], column));
        if (!first) continue;
        bool constant = true;
        // An empty cell yields no IBAN and so differs from the first, which means one gap rules
        // the column out. Spacing does not matter, since FirstIbanIn returns the groups joined.
        for (int r = 1; r < rows && constant; ++r)
            constant = FirstIbanIn(CellAt(parsed.Rows[static_cast<std::size_t>(r)], column)) == first;
        // Columns are tried from the left, and the first constant one wins.
        if (constant) return first;
    }
    return std::nullopt;
}
