/*
 * Checks how CSV bank statements are read, from raw bytes to dated and signed lines, by comparing
 * results with values written out by hand. The broadest test walks a table of fixture layouts
 * through ReadDetected and compares the detected settings first, then the header, then the
 * extracted lines. The other tests mostly feed short inline text straight to CsvAutoDetector, or
 * raw bytes and temporary files to CsvFileReader and CsvParser, so that a failure points at one
 * stage. The tests share only the constant layout table, and they can run in any order. Where a
 * later step indexes or dereferences a result, an ASSERT or a condition comes first.
 */
#include <QBuffer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

#include "CsvFixtures.h"
#include "core/LocalizedException.h"
#include "services/CsvFileReader.h"

namespace {

// One expected statement line: date ("yyyy-MM-dd"), signed amount in cents and the start of
// its text; an empty date means the line is refused (balance or total line).
struct ExpectedLine
{
    // Kept in ISO form whatever date format the bank uses, because the test compares it with
    // Date.toString(Qt::ISODate).
    const char *Date;
    // Money leaving the account is negative: -8400 stands for -84.00. For a refused line the value
    // is not looked at and is written as 0.
    qint64 Cents;
    // Only a prefix is compared, so the full text may be longer. With an empty Date it is matched
    // against the error message instead of the transaction text.
    const char *TextStart;
};

// Pairs a fixture file with what detection and extraction must yield for it. The table fills this
// struct by position, so a field that is added or moved here has to be added or moved in the rows
// as well.
struct LayoutCase
{
    // FixturePath turns this into a full path; it also labels failures.
    const char *File;
    const char *Encoding;
    char Separator;
    // Counts the lines above the table and leaves out the header row itself, so a header on the
    // fifth line means 4.
    int SkipLines;
    // Compared with the parser's HeaderRow, not with a detection setting. When it is false, the
    // first line of the table must come back as a transaction.
    bool HasHeader;
    const char *Iban; // nullptr: none
    char DecimalMark;
    const char *DateFormat;
    // In file order and including refused lines, because results are matched by index and the two
    // counts must agree.
    std::vector<ExpectedLine> Lines;
};

// The table is a function-local static: it is built on the first call and shared afterwards, so
// the returned reference stays valid for the callers.
const std::vector<LayoutCase> &Layouts()
{
    // To read a row, take de_soll_haben.csv: four lines are skipped, then a header, then three
    // bookings such as 210000 for +2100.00. Its last entry has an empty date, so that line must be
    // refused with an error starting "Balance or total line". A new fixture needs an entry for its
    // refused lines too, or the line count will not match.
    static const std::vector<LayoutCase> cases = {
        {"de_savings_camt.csv",
         "WINDOWS-1252",
         ';',
         0,
         true,
         "DE09100100101234567890",
         ',',
         "dd.MM.yy",
         {{"2024-01-30", -8400, "Strom Januar"},
          {"2024-01-29", 245000, "Gehalt"},
          {"2024-01-15", -435, "Baeckerei"},
          {"2024-01-02", -95000, "Miete"}}},
        {"de_direct_preamble.csv",
         "UTF-8",
         ';',
         4,
         true,
         "DE12500105170648489890",
         ',',
         "dd.MM.yy",
         {{"2024-01-31", -5999, "Bestellung"},
          {"2024-01-28", 310000, "Lohn"},
          {"2024-01-20", -4500, "Beitrag"}}},
        {"de_commercial.csv",
         "UTF-8",
         ';',
         0,
         true,
         "DE89370400440532013000",
         ',',
         "dd.MM.yyyy",
         {{"2024-01-02", -31240, "Versicherung"},
          {"2024-01-05", 8710, "Erstattung"},
          {"2024-01-09", -6327, "Supermarkt"},
          {"2024-01-12", -100000, "Max Muster"}}},
        {"de_soll_haben.csv",
         "WINDOWS-1252",
         ';',
         4,
         true,
         "DE09100100101234567890",
         ',',
         "dd.MM.yyyy",
         {{"2024-01-03", -2999, "Rechnung 01/24 \u2013 Mobilfunk"},
          {"2024-01-04", 210000, "Gehalt"},
          {"2024-01-10", -7500, "Abschlag"},
          {"", 0, "Balance or total line"}}},
        {"at_savings.csv",
         "WINDOWS-1252",
         ';',
         1,
         true,
         "AT611904300234573201",
         ',',
         "dd.MM.yyyy",
         {{"2024-02-07", -36500, "Jahreskarte \u201e\u00d6ffi\u201c"},
          {"2024-02-08", 280000, "Gehalt"},
          {"2024-02-12", -4390, "Einkauf \u20ac-Karte"}}},
        {"at_coop_noheader.csv",
         "UTF-8",
         ';',
         0,
         false,
         nullptr,
         ',',
         "dd.MM.yyyy",
         {{"2024-03-15", -2345, "Bezahlung Karte"},
          {"2024-03-14", 11400, "Gutschrift"},
          {"2024-03-12", -1820, "Abbuchung"}}},
        {"ch_postal.csv",
         "UTF-8",
         ';',
         5,
         true,
         "CH9300762011623852957",
         '.',
         "dd.MM.yyyy",
         {{"2024-04-02", -5680, "KAUF/DIENSTLEISTUNG"},
          {"2024-04-05", 520000, "GUTSCHRIFT VON"},
          {"2024-04-10", -41235, "LASTSCHRIFT"},
          {"", 0, "Failed to parse date: 'Disclaimer:'"}}},
        {"ch_bank_apostrophe.csv",
         "UTF-8",
         ';',
         1,
         true,
         "CH5604835012345678009",
         '.',
         "dd.MM.yyyy",
         {{"2024-05-03", -2340, "Coop"}, {"2024-05-06", 745000, "Lohn"}, {"2024-05-08", -210000, "Miete"}}},
        {"fr_bank_debit_credit.csv",
         "ISO-8859-1",
         ';',
         1,
         true,
         "FR7630006000011234567890189",
         ',',
         "dd/MM/yyyy",
         {{"2024-01-02", -7215, "PRLV SEPA \u00c9lectricit\u00e9"},
          {"2024-01-05", 231000, "VIR SALAIRE SOCI\u00c9T\u00c9"},
          {"2024-01-08", -680, "CB BOULANGERIE"},
          {"2024-01-11", -18000, "CHQ"},
          {"", 0, "Balance or total line"}}},
        {"fr_multiline.csv",
         "UTF-8",
         ';',
         0,
         true,
         nullptr,
         ',',
         "dd/MM/yyyy",
         {{"2024-02-15", -4560, "PAIEMENT PAR CARTE   X1234 SUPERMARCHE 14/02"},
          {"2024-02-16", 15000, "VIREMENT EN VOTRE FAVEUR   CAF"},
          {"2024-02-19", -2210, "PRELEVEMENT   ASSURANCE"}}},
        {"uk_debit_credit_amount.csv",
         "UTF-8",
         ',',
         0,
         true,
         nullptr,
         '.',
         "dd/MM/yyyy",
         {{"2024-03-22", -3456, "TESCO"},
          {"2024-03-21", 250000, "EMPLOYER"},
          {"2024-03-15", -14500, "COUNCIL"}}},
        {"uk_paid_in_out.csv",
         "ISO-8859-1",
         ',',
         4,
         true,
         nullptr,
         '.',
         "dd/MM/yyyy",
         {{"2024-04-04", -8500, "Energy"},
          {"2024-04-05", 265000, "Salary"},
          {"2024-04-13", -110000, "Landlord"}}},
        {"us_newest_first.csv",
         "UTF-8",
         ',',
         0,
         true,
         nullptr,
         '.',
         "MM/dd/yyyy",
         {{"2024-01-30", -2743, "AMAZON"},
          {"2024-01-26", 185000, "PAYROLL"},
          {"2024-01-15", -20000, "CHECK 1043"},
          {"2024-01-03", -9046, "ZELLE"}}},
        {"us_summary_block.csv",
         "UTF-8",
         ',',
         6,
         true,
         nullptr,
         '.',
         "MM/dd/yyyy",
         {{"", 0, "Balance or total line"},
          {"2024-01-02", -5678, "GROCERY"},
          {"2024-01-13", 200000, "DIRECT DEP"},
          {"2024-01-20", -144322, "ONLINE TRANSFER"}}},
        {"us_parentheses_tab.csv",
         "UTF-8",
         '\t',
         0,
         true,
         nullptr,
         '.',
         "M/d/yyyy",
         {{"2024-02-05", -475, "COFFEE"},
          {"2024-02-07", 25000, "DEPOSIT"},
          {"2024-02-14", -10230, "ELECTRIC"}}},
        // Account lines above the table padded to its width; no-break spaces group thousands.
        {"fr_padded_preamble.csv",
         "ISO-8859-1",
         ';',
         5,
         true,
         "FR4814707000012345678901257",
         ',',
         "dd/MM/yyyy",
         {{"2024-02-01", -420, "CB CAFE DU PORT"},
          {"2024-02-05", 238400, "VIR SALAIRE"},
          {"2024-02-12", -103175, "PRLV SEPA"},
          {"2024-02-20", -1890, "CB LIBRAIRIE"}}},
        {"be_padded_preamble_nbsp.csv",
         "UTF-8",
         ';',
         5,
         true,
         "BE58731012345678",
         ',',
         "dd/MM/yyyy",
         {{"2024-03-04", -6230, "Facture 2024-03"},
          {"2024-03-08", 238400, "Salaire mars"},
          {"2024-03-15", -115000, "Loyer avril"}}},
        // Booking date, then value date: the booking date is the transaction's.
        {"at_two_dates_noheader.csv",
         "UTF-8",
         ';',
         0,
         false,
         nullptr,
         ',',
         "dd.MM.yyyy",
         {{"2025-01-02", -4290, "Bezahlung Karte"},
          {"2025-01-03", 231000, "Gutschrift Gehalt"},
          {"2025-01-07", -5800, "Abbuchung Strom"}}},
        // The first line is a transaction, not a header.
        {"de_noheader_first_line.csv",
         "UTF-8",
         ';',
         0,
         false,
         nullptr,
         ',',
         "dd.MM.yyyy",
         {{"2024-01-30", -115000, "Miete Februar"},
          {"2024-01-29", 324510, "Gehalt Januar"},
          {"2024-01-22", -2380, "Kartenzahlung"}}},
    };
    return cases;
}

} // namespace

// Every layout imports with the right dates, signed amounts and texts without manual settings:
// the table is found behind preambles, debit/credit pairs are signed, value-date and balance
// columns are never the amount, balance and total lines are refused.
TEST(CsvDetectionTest, BankLayoutsImportWithoutManualSettings)
{
    for (const LayoutCase &c : Layouts()) {
        // All layouts run in one test body, so without this trace a failed comparison would not
        // say which file it came from.
        SCOPED_TRACE(c.File);
        const DetectedStatement s = ReadDetected(FixturePath(c.File));
        EXPECT_EQ(s.Detection.Encoding, QString::fromUtf8(c.Encoding));
        EXPECT_EQ(s.Detection.Separator, QLatin1Char(c.Separator));
        EXPECT_EQ(s.Detection.SkipLines, c.SkipLines);
        EXPECT_EQ(s.Parsed.HeaderRow.has_value(), c.HasHeader);
        // An absent IBAN becomes an empty string on both sides, so one comparison covers layouts
        // with and without one, and a failure prints the value found.
        EXPECT_EQ(s.Detection.DetectedIban.value_or(QString()),
                  c.Iban ? QString::fromUtf8(c.Iban) : QString());
        EXPECT_EQ(s.Detection.DecimalMark, QLatin1Char(c.DecimalMark));
        EXPECT_EQ(s.Detection.DateFormat, QString::fromUtf8(c.DateFormat));
        // Has to stop the test on a mismatch, since the loop below indexes both lists with the
        // same i. Stopping also leaves the remaining layouts unchecked in that run.
        ASSERT_EQ(s.Lines.size(), c.Lines.size());
        for (std::size_t i = 0; i < c.Lines.size(); ++i) {
            SCOPED_TRACE(i);
            const ExpectedLine &e = c.Lines[i];
            const LineExtractionResult &r = s.Lines[i];
            // An empty expected date selects the refusal branch; the amount is then ignored and
            // TextStart is read as the start of the error.
            if (QString::fromUtf8(e.Date).isEmpty()) {
                EXPECT_FALSE(r.Success);
                EXPECT_TRUE(r.Error.startsWith(QString::fromUtf8(e.TextStart))) << r.Error.toStdString();
                // A refused line has no transaction to compare, so the checks that dereference
                // r.Line must be skipped.
                continue;
            }
            // Guards the dereferences of r.Line below; the error text is printed to show why
            // extraction failed.
            ASSERT_TRUE(r.Success) << r.Error.toStdString();
            EXPECT_EQ(r.Line->Date.toString(Qt::ISODate), QString::fromUtf8(e.Date));
            // Comparing whole cents keeps floating-point rounding out of the check, and a wrong
            // debit or credit sign fails here.
            EXPECT_EQ(r.Line->Amount, Money::FromCents(e.Cents));
            EXPECT_TRUE(r.Line->Text.startsWith(QString::fromUtf8(e.TextStart)))
                << r.Line->Text.toStdString();
        }
    }
}

// Keeps the layout test from passing merely because rows were removed from the table: with an
// empty table its loop would check nothing.
TEST(CsvDetectionTest, AtLeastADozenLayoutsAreCovered)
{
    EXPECT_GE(Layouts().size(), 12u);
}

// Day-first and month-first: decided on every row, and flagged when no row tells them apart.
TEST(CsvDetectionTest, DayOrMonthFirstIsDecidedOnAllRowsOrFlagged)
{
    // Builds a file whose date order stays open until its last row, so a detector that samples
    // only the first rows would get it wrong.
    QString late = QStringLiteral("Date,Description,Amount\n");
    for (int i = 1; i <= 25; ++i)
        late += QStringLiteral("01/%1/2024,Item,-1.00\n").arg(i % 12 + 1, 2, 10, QLatin1Char('0'));
    // 13 cannot be a month, so this row rules out day first. The rows before it run from 01/01 to
    // 01/12 in some order, and both readings are valid dates there.
    late += QStringLiteral("01/13/2024,Item,-1.00\n"); // only the last row tells: month first
    const CsvAutoDetectResult lateResult = CsvAutoDetector::Detect(late);
    EXPECT_EQ(lateResult.DateFormat, QStringLiteral("MM/dd/yyyy"));
    EXPECT_FALSE(lateResult.DateFormatAmbiguous);

    // 02/01 and 05/03 are valid dates either way round, so the rows give no proof of the order.
    const QString ambiguous = QStringLiteral("Date;Libellé;Montant\n02/01/2024;A;-1,00\n05/03/2024;B;2,00\n");
    const CsvAutoDetectResult a = CsvAutoDetector::Detect(ambiguous);
    // The flag must be set even though a format is still chosen: the choice below is a preference
    // drawn from the separator and decimal mark, not a certainty.
    EXPECT_TRUE(a.DateFormatAmbiguous);
    EXPECT_EQ(a.DateFormat, QStringLiteral("dd/MM/yyyy")); // European hints: ';' and ','
}

// Pins the individual rules and their fallbacks on tiny inputs, where a fixture file would mix
// several of them.
TEST(CsvDetectionTest, PartRulesHoldOnPlainFiles)
{
    struct Case
    {
        const char *Content;
        char Separator;
        int Skip;
        const char *DateFormat;
        char Decimal;
    };
    // The first two cases hold no date or decimal number, and the second no separator either, so
    // they expect the fallbacks: semicolon, dd.MM.yyyy and decimal comma. In the third, three
    // single-column lines stand above a six-column table, giving a skip of 3. 1/31/2024 must be
    // month first because 31 is no month, and its unpadded month gives M/d/yyyy. The last case
    // shows that a comma separator turns the decimal fallback into a point while the date fallback
    // stays the same.
    const Case cases[] = {
        {"a;b;c\n", ';', 0, "dd.MM.yyyy", ','},
        {"x\ny\nz\n", ';', 0, "dd.MM.yyyy", ','},
        {"Konto\nZeitraum\nStand\nA;B;C;D;E;F\n1;2;3;4;5;6\n1;2;3;4;5;6\n", ';', 3, "dd.MM.yyyy", ','},
        {"31.01.2024;-12,50;Brot\n01.02.2024;3,00;Milch\n", ';', 0, "dd.MM.yyyy", ','},
        {"2024-01-31,-12.50,Bread\n2024-02-01,3.00,Milk\n", ',', 0, "yyyy-MM-dd", '.'},
        {"1/31/2024,-12.50,Bread\n", ',', 0, "M/d/yyyy", '.'},
        {"a,b\n1,2\n", ',', 0, "dd.MM.yyyy", '.'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Content);
        // The content is handed over as decoded text, so encoding detection plays no part in these
        // cases.
        const CsvAutoDetectResult r = CsvAutoDetector::Detect(QString::fromUtf8(c.Content));
        EXPECT_EQ(r.Separator, QLatin1Char(c.Separator));
        EXPECT_EQ(r.SkipLines, c.Skip);
        EXPECT_EQ(r.DateFormat, QString::fromUtf8(c.DateFormat));
        EXPECT_EQ(r.DecimalMark, QLatin1Char(c.Decimal));
    }
}

// Role detection works on the header text alone, without looking at the column's values.
TEST(CsvDetectionTest, HeaderKeywordsInThreeLanguages)
{
    struct Case
    {
        const char16_t *Header;
        CsvColumnRole Role;
    };
    // Debit headers need a role of their own because banks often print debits without a sign; read
    // as plain amounts they would count as income. "Debit Amount" contains both kinds of word, and
    // the debit meaning has to win. Balance columns must be ignored, or a running balance could be
    // imported as the amount. " Betrag (EUR) " checks that outer blanks and a currency suffix do
    // no harm.
    const Case cases[] = {
        {u"Transaction Date", CsvColumnRole::Date},
        {u"Buchungstag", CsvColumnRole::Date},
        {u"Date opération", CsvColumnRole::Date},
        {u"Wert", CsvColumnRole::Date},
        {u" Betrag (EUR) ", CsvColumnRole::Amount},
        {u"Montant", CsvColumnRole::Amount},
        {u"Haben", CsvColumnRole::Amount},
        {u"Gutschrift in CHF", CsvColumnRole::Amount},
        {u"Crédit", CsvColumnRole::Amount},
        {u"Soll", CsvColumnRole::NegativeAmount},
        {u"Belastung", CsvColumnRole::NegativeAmount},
        {u"Débit", CsvColumnRole::NegativeAmount},
        {u"Debit Amount", CsvColumnRole::NegativeAmount},
        {u"Libellé", CsvColumnRole::Text},
        {u"Verwendungszweck", CsvColumnRole::Text},
        {u"Name Zahlungsbeteiligter", CsvColumnRole::Recipient},
        {u"Bénéficiaire", CsvColumnRole::Recipient},
        {u"Balance", CsvColumnRole::Ignore},
        {u"Saldo in CHF", CsvColumnRole::Ignore},
        {u"Referenz", CsvColumnRole::VoucherID},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Header).toStdString());
        EXPECT_EQ(CsvAutoDetector::DetectColumnRoleFromHeader(QString::fromUtf16(c.Header)), c.Role);
    }
    // An abbreviated balance header, tested through the separate predicate rather than through the
    // role.
    EXPECT_TRUE(CsvAutoDetector::IsBalanceHeader(QStringLiteral("Running Bal.")));
}

// The IBAN pattern's tail takes plain spaces only: a tab or line break ends the number, and an
// invalid number (checksum) is not taken at all.
TEST(CsvDetectionTest, IbanStopsAtTabsAndLineBreaks)
{
    // The next line starts with digits, so a pattern that accepted line breaks as spacing could
    // run on into 12345678. The result is also expected without its grouping spaces.
    EXPECT_EQ(CsvAutoDetector::DetectIban(QStringLiteral("Konto: DE89 3704 0044 0532 0130 00\n12345678;x")),
              QStringLiteral("DE89370400440532013000"));
    EXPECT_EQ(CsvAutoDetector::DetectIban(QStringLiteral("IBAN\tDE89 3704 0044 0532 0130 00\t12;x")),
              QStringLiteral("DE89370400440532013000"));
    // Has the shape of an IBAN but fails the checksum: the rearranged number leaves 55 modulo 97,
    // where a valid one leaves 1.
    EXPECT_FALSE(CsvAutoDetector::DetectIban(QStringLiteral("DE00 1234 5678 9012 3456 78")));
    // The same number as the valid one above, but with a lower-case country code, which is not
    // accepted.
    EXPECT_FALSE(CsvAutoDetector::DetectIban(QStringLiteral("de89 3704 0044 0532 0130 00")));
}

TEST(CsvDetectionTest, OwnIbanIsNotTheFirstCounterparty)
{
    // The two rows carry different IBANs and nothing stands above the header, so there is no
    // evidence for an own account. Taking the first IBAN found would return the other party of the
    // first payment.
    const QString content = QStringLiteral("Datum;Text;IBAN;Betrag\n"
                                           "01.01.2024;A;DE89370400440532013000;-1,00\n"
                                           "02.01.2024;B;DE12500105170648489890;-2,00\n");
    EXPECT_FALSE(CsvAutoDetector::Detect(content).DetectedIban);
}

// A constant IBAN column is the statement's own only when its header names the own account, or,
// without such a name, over enough lines; a column of the other party never is: a statement
// cut to the rent payments to one landlord names the landlord's IBAN in every line.
TEST(CsvDetectionTest, OwnIbanComesFromThePreambleOrAnOwnAccountColumn)
{
    const QString own = QStringLiteral("DE89370400440532013000");
    const QString landlord = QStringLiteral("DE12500105170648489890");
    // Builds a statement in which each row repeats the same IBAN under the given header. The day
    // is written as a literal 0 plus the row number, so rows must stay between 1 and 9; 10 would
    // give the invalid day 010.
    const auto statement = [](const QString &header, const QString &iban, int rows) {
        QString text = QStringLiteral("Buchungstag;Verwendungszweck;") + header + QStringLiteral(";Betrag\n");
        for (int i = 1; i <= rows; ++i)
            text += QStringLiteral("0%1.03.2024;Miete M\u00e4rz;%2;-850,00\n").arg(i).arg(iban);
        return text;
    };
    struct Case
    {
        const char16_t *Header;
        int Rows;
        // True when the repeated IBAN must be reported as the statement's own, false when nothing
        // may be reported.
        bool Own;
    };
    // Headers that name the other party, or just an account number, stay rejected even at nine
    // rows. A bare "IBAN" is undecided by name, so the number of rows decides: 4 is too few and 5
    // is enough. Headers naming the own account are accepted with two rows. Changing the threshold
    // means changing the 4 and 5 cases together.
    const Case cases[] = {
        {u"IBAN Zahlungsbeteiligter", 2, false},
        {u"IBAN Zahlungsbeteiligter", 9, false},
        {u"Kontonummer", 9, false},
        {u"Account number", 9, false},
        {u"Counterparty", 9, false},
        {u"Empf\u00e4nger IBAN", 9, false},
        {u"IBAN", 2, false}, // a handful of lines are no evidence
        {u"IBAN", 4, false},
        {u"IBAN", 5, true},
        {u"IBAN Auftragskonto", 2, true},
        {u"Auftraggeberkonto", 2, true},
        {u"Own account", 2, true},
    };
    for (const Case &c : cases) {
        const QString header = QString::fromUtf16(c.Header);
        // The row count belongs in the label because the same header occurs with several counts.
        SCOPED_TRACE(header.toStdString() + " x" + std::to_string(c.Rows));
        const std::optional<QString> found =
            CsvAutoDetector::Detect(statement(header, landlord, c.Rows)).DetectedIban;
        EXPECT_EQ(found.has_value(), c.Own);
        // The check above does not stop the test, so an empty result must not be dereferenced
        // here. When there is a result, it can only be the one IBAN the generated rows contain.
        if (found) {
            EXPECT_EQ(*found, landlord);
        }
    }
    // The preamble names the own account whatever the columns hold.
    const QString withPreamble = QStringLiteral("Kontonummer:;") + own + QStringLiteral("\n\n") +
                                 statement(QStringLiteral("IBAN Zahlungsbeteiligter"), landlord, 2);
    // The two counterparty rows hold the landlord's IBAN and would give no result by themselves,
    // so a match with the own IBAN shows that it came from the preamble.
    EXPECT_EQ(CsvAutoDetector::Detect(withPreamble).DetectedIban, own);
}

TEST(CsvDetectionTest, EncodingPrefersWindows1252WhenItsHighBytesOccur)
{
    // C3 A9 is a complete two-byte UTF-8 sequence, which is enough to choose UTF-8.
    EXPECT_EQ(CsvFileReader::DetectEncoding(QByteArray("Caf\xc3\xa9")), QStringLiteral("UTF-8"));
    // The literal is split before the "a" because a hex escape takes as many hex digits as follow;
    // "\xbfa" would be read as a single escape.
    EXPECT_EQ(CsvFileReader::DetectEncoding(QByteArray("\xef\xbb\xbf"
                                                       "a")),
              QStringLiteral("UTF-8"));
    // A lone 0x80 is invalid in UTF-8. In Windows-1252 it is the euro sign, while in ISO-8859-1 it
    // is a control character, so it speaks for Windows-1252.
    EXPECT_EQ(CsvFileReader::DetectEncoding(QByteArray("12,50 \x80")), QStringLiteral("WINDOWS-1252"));
    // A lone 0xE9 is invalid UTF-8 but means é in both single-byte encodings. With no byte that is
    // special to Windows-1252, ISO-8859-1 is reported.
    EXPECT_EQ(CsvFileReader::DetectEncoding(QByteArray("Caf\xe9")), QStringLiteral("ISO-8859-1"));
    // Big files are checked in pieces: a sequence across a piece's end is still whole, and one
    // cut off at the end of the file is not UTF-8.
    EXPECT_EQ(CsvFileReader::DetectEncoding(QByteArray(64 * 1024 - 1, 'a') + "\xc3\xa9"),
              QStringLiteral("UTF-8"));
    // In the case above, C3 sits at offset 65535 and A9 at 65536, on either side of a 64 KiB
    // boundary. Here C3 is the last byte of the file, so its sequence is never completed and the
    // whole file must fall back to a single-byte encoding.
    EXPECT_EQ(CsvFileReader::DetectEncoding(QByteArray(64 * 1024, 'a') + "\xc3"),
              QStringLiteral("ISO-8859-1"));
    // Decode has to accept common aliases as well as the names DetectEncoding returns. These bytes
    // are the ones where the two single-byte encodings differ: 0x80 is the euro sign, 0x96 an en
    // dash, 0x84 and 0x93 quotation marks.
    EXPECT_EQ(CsvFileReader::Decode(QByteArray("\x80 \x96 \x84x\x93"), QStringLiteral("cp1252")),
              QString::fromUtf16(u"\u20ac \u2013 \u201ex\u201c"));
    EXPECT_EQ(CsvFileReader::Decode(QByteArray("\xe9"), QStringLiteral("Latin1")),
              QString::fromUtf16(u"\u00e9"));
}

// A byte-order mark decides the encoding: statements saved as "Unicode text" keep their
// umlauts and accents, whichever byte order they use, also when read from a stream.
TEST(CsvDetectionTest, Utf16StatementsAreReadByTheirByteOrderMark)
{
    // The en dash does not exist in ISO-8859-1, so the text survives only if it is really decoded
    // as UTF-16. The CRLF line ends must not leave a carriage return in the last field.
    const QString content =
        QString::fromUtf16(u"Buchungstag;Verwendungszweck;Betrag\r\n"
                           u"02.01.2024;B\u00e4ckerei M\u00fcller \u2013 Fr\u00fchst\u00fcck;-4,50\r\n"
                           u"03.01.2024;Remboursement caf\u00e9 cr\u00e8me;1.012,00\r\n");
    QTemporaryDir dir;
    struct Case
    {
        const char *Encoding;
        QStringEncoder::Encoding Encoder;
    };
    for (const Case &c :
         {Case{"UTF-16LE", QStringEncoder::Utf16LE}, Case{"UTF-16BE", QStringEncoder::Utf16BE}}) {
        SCOPED_TRACE(c.Encoding);
        // The mark has to be requested explicitly; without it the bytes would carry no sign of
        // their order for the reader to follow.
        QStringEncoder encoder(c.Encoder, QStringEncoder::Flag::WriteBom);
        // encode() returns a lazy result, and naming QByteArray as the type makes the conversion
        // happen here.
        const QByteArray bytes = encoder.encode(content);
        const QString path = dir.filePath(QString::fromUtf8(c.Encoding) + QStringLiteral(".csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the buffered bytes, so the read below sees the complete file.
        file.close();

        const DetectedStatement s = ReadDetected(path);
        EXPECT_EQ(s.Detection.Encoding, QString::fromUtf8(c.Encoding));
        EXPECT_TRUE(s.Parsed.HeaderRow);
        ASSERT_EQ(s.Lines.size(), 2u);
        ASSERT_TRUE(s.Lines[0].Success && s.Lines[1].Success);
        EXPECT_EQ(s.Lines[0].Line->Text,
                  QString::fromUtf16(u"B\u00e4ckerei M\u00fcller \u2013 Fr\u00fchst\u00fcck"));
        EXPECT_EQ(s.Lines[1].Line->Text, QString::fromUtf16(u"Remboursement caf\u00e9 cr\u00e8me"));
        // In 1.012,00 the point groups thousands and the comma is the decimal mark, which makes
        // 101200 cents. Reading the point as the decimal mark would give a far smaller amount.
        EXPECT_EQ(s.Lines[1].Line->Amount, Money::FromCents(101200));

        // A profile saved with another encoding name still reads the file by its mark.
        QBuffer stream;
        // The buffer is filled but not opened, which leaves opening it to ParseStream.
        stream.setData(bytes);
        // ISO-8859-1 is a deliberate contradiction of the bytes: the mark must win over the
        // configured name.
        const CsvParseResult parsed =
            CsvParser::ParseStream(stream, CsvParseConfig{QLatin1Char(';'), QStringLiteral("ISO-8859-1"), 0});
        // The device was handed over closed and must come back closed.
        EXPECT_FALSE(stream.isOpen());
        // The content has three lines, but the header is kept apart from Rows, which leaves two.
        ASSERT_EQ(parsed.Rows.size(), 2u);
        EXPECT_EQ(parsed.Rows[1].Fields.at(1), QString::fromUtf16(u"Remboursement caf\u00e9 cr\u00e8me"));
    }
}

// Only a regular file of sane size is read: a folder, a pipe or an oversized file fails at once.
TEST(CsvDetectionTest, OnlyRegularFilesOfSaneSizeAreRead)
{
    QTemporaryDir dir;
    // Turns the outcome of a read into one comparable value: the message key of the
    // LocalizedException, or an empty string when the read succeeds. Other exception types are not
    // caught and would fail the test.
    auto keyOf = [](const QString &path) {
        try {
            CsvFileReader::ReadBytes(path);
        } catch (const LocalizedException &e) {
            // The key is compared instead of the message, so the test does not depend on the
            // language in use.
            return e.LocalizedMessageKey();
        }
        return QString();
    };
    EXPECT_EQ(keyOf(dir.filePath(QStringLiteral("missing.csv"))), QStringLiteral("ImportCsvFileNotFound"));
    EXPECT_EQ(keyOf(dir.path()), QStringLiteral("ImportCsvFileNotRegular"));
    const QByteArray fifo = dir.filePath(QStringLiteral("pipe.csv")).toLocal8Bit();
    // Stops the test if the pipe cannot be created, since the checks below would then meet a
    // missing file instead of a FIFO.
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    // Opening a FIFO for reading waits for a writer: give up after a while instead of hanging.
    auto fifoKey = std::async(std::launch::async, [&] { return keyOf(QString::fromLocal8Bit(fifo)); });
    if (fifoKey.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Frees a reader that is stuck in open(): a writer appears, then closes, and the reader
        // sees the end of the data. O_NONBLOCK makes this call fail at once if no reader is
        // waiting, so the test itself cannot hang here.
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        // The background task uses fifo by reference, so it must finish before FAIL returns and
        // the local variables are destroyed.
        fifoKey.wait();
        FAIL() << "reading waited on the FIFO";
    }
    EXPECT_EQ(fifoKey.get(), QStringLiteral("ImportCsvFileNotRegular"));
    // The limit is written out, so that a test built on the constant cannot follow a change of it.
    const struct
    {
        qint64 size;
        QString key;
    } sizes[] = {
        {50LL * 1024 * 1024, QString()},
        {50LL * 1024 * 1024 + 1, QStringLiteral("ImportCsvFileTooLarge")},
    };
    // Checks both sides of the limit: 52,428,800 bytes are still read, and one byte more is
    // refused.
    for (const auto &c : sizes) {
        QFile big(dir.filePath(QStringLiteral("big.csv")));
        // Both rounds use the same file name, so the file is emptied before it gets its new size.
        ASSERT_TRUE(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(big.resize(c.size)); // sparse: no disk used
        big.close();
        // An empty expected key means that the read must succeed; the size is printed to tell the
        // two rounds apart.
        EXPECT_EQ(keyOf(big.fileName()), c.key) << c.size;
    }
}
