#include <gtest/gtest.h>

#include "core/StringTables.h"
#include "services/CsvColumnAnalysis.h"
#include "services/CsvImportEngine.h"
#include "services/CsvImportStatus.h"
#include "services/ImportProfileOps.h"
#include "support/ScopedCulture.h"

namespace {

ImportLineAction Line(bool duplicate, QDate date = QDate(2024, 1, 5))
{
    ImportLineAction a;
    a.IsDuplicate = duplicate;
    a.TransactionDate = date;
    return a;
}

} // namespace

// New lines are split at the last line imported before; lines of another year count in neither
// part, and a run drops them and the undated (balance) lines.
TEST(ImportPreviewLogicTest, DuplicateSplitAndYearFilter)
{
    std::vector<ImportLineAction> actions = {
        Line(false), Line(true),          Line(false, QDate(2023, 12, 30)), Line(false), Line(true),
        Line(false), Line(false, QDate())};
    const CsvImportEngine::DuplicateSplit all = CsvImportEngine::SplitAtLastDuplicate(actions);
    EXPECT_EQ(all.LastDuplicate, 4);
    EXPECT_EQ(all.InBetween, 3);
    EXPECT_EQ(all.SinceLast, 2);
    const CsvImportEngine::DuplicateSplit in2024 = CsvImportEngine::SplitAtLastDuplicate(actions, 2024);
    EXPECT_EQ(in2024.InBetween, 2);
    EXPECT_EQ(in2024.SinceLast, 2);
    EXPECT_EQ(CsvImportEngine::CountPreDuplicateNonDuplicateLines(actions), 3);
    EXPECT_EQ(CsvImportEngine::FilterPreDuplicateLines(actions).size(), 4u);
    EXPECT_EQ(CsvImportEngine::SplitAtLastDuplicate({Line(false)}).LastDuplicate, -1);

    const auto [outside, undated] = CsvImportEngine::RemoveOutsideYear(actions, 2024);
    EXPECT_EQ(outside, 1);
    EXPECT_EQ(undated, 1);
    EXPECT_EQ(actions.size(), 5u);
}

TEST(ImportPreviewLogicTest, StatusLinesInWords)
{
    StringTables::LoadLanguages({QStringLiteral("en")});
    struct Case
    {
        CsvPreviewCounts Counts;
        const char *Message;
    };
    const Case cases[] = {
        {{120, 120, 80, 5, 35, 0, std::nullopt, {}, {}},
         "120 total, 80 duplicates, 40 New (35 since last import, 5 in-between)."},
        {{4, 4, 0, 0, 0, 4, 2023, {}, {}}, "4 total, 4 outside year 2023, no new rows."},
        {{4, 4, 0, 0, 0, 0, std::nullopt, {}, {}}, "4 total."},
        {{3, 2, 2, 0, 0, 0, std::nullopt, {}, {}, 0, 1},
         "3 rows parsed, 2 valid, 1 without date or amount (balance, total or note lines), 2 duplicates."},
        {{9, 6, 0, 0, 0, 0, std::nullopt, {}, {}, 2, 1},
         "9 rows parsed, 6 valid, 2 unreadable, 1 without date or amount (balance, total or note lines)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Message);
        EXPECT_EQ(CsvImportStatus::Message(c.Counts), QString::fromUtf8(c.Message));
    }
    EXPECT_EQ(CsvImportStatus::Detail({}, QStringLiteral("DE89"), QString(), false),
              QStringLiteral("IBAN detected: DE89"));

    // German and French put every count first and join the parts with a semicolon: after a comma a
    // count would read as the decimals of the one before ("18, 1").
    const struct
    {
        const char *language;
        const char *message;
    } words[] = {
        {"de_DE",
         "Gelesene Zeilen: 19, davon gültig: 17; 1 unlesbar; 1 ohne Datum und Betrag (Salden, Summen, "
         "Hinweise); 17 außerhalb des Jahres 2026."},
        {"fr_FR", "Lignes lues\u00a0: 19, dont valides\u00a0: 17\u202f; 1 avec erreur de lecture\u202f; 1 "
                  "sans date ni "
                  "montant (soldes, totaux, remarques)\u202f; 17 hors de l'année 2026."},
    };
    for (const auto &w : words) {
        SCOPED_TRACE(w.language);
        const ScopedCulture culture(w.language);
        EXPECT_EQ(CsvImportStatus::Message({19, 17, 0, 0, 0, 17, 2026, {}, {}, 1, 1}),
                  QString::fromUtf8(w.message));
    }
}

// Every column is named by its header (else "Col n") and a value it holds; signs are read as
// the import reads amounts.
TEST(ImportPreviewLogicTest, ColumnAnalysis)
{
    const CsvParseResult parsed =
        CsvParser::Parse(QStringLiteral("Date\tText\tAmount\tCredit\n"
                                        "2/5/2024\tCOFFEE AB/1234567\t($4.75)\t\n"
                                        "2/7/2024\tDEPOSIT AB/1234568\t$250.00\t$250.00\n"),
                         CsvParseConfig{QLatin1Char('\t')});
    const std::vector<CsvColumnInfo> columns = CsvColumnAnalysis::Analyze(parsed, QLatin1Char('.'));
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[2].DisplayName(), QStringLiteral("Amount: ($4.75)"));
    EXPECT_EQ(columns[3].DisplayName(), QStringLiteral("Credit: $250.00"));
    EXPECT_TRUE(CsvColumnAnalysis::HasBothSigns(columns, 2));
    EXPECT_FALSE(CsvColumnAnalysis::HasBothSigns(columns, 3));
    EXPECT_FALSE(CsvColumnAnalysis::HasBothSigns(columns, 9));
    EXPECT_EQ(CsvColumnAnalysis::Caption(parsed, 9), QStringLiteral("Col 10"));
    {
        const ScopedCulture german("de_DE");
        EXPECT_EQ(CsvColumnAnalysis::Caption(parsed, 9), QStringLiteral("Spalte 10"))
            << "in the session's language";
    }
    EXPECT_EQ(CsvColumnAnalysis::DetectVoucherSourceColumn(parsed), 1);
    EXPECT_EQ(CsvColumnAnalysis::VoucherExample(parsed, 1), QStringLiteral("AB/1234567"));
    EXPECT_EQ(CsvColumnAnalysis::RowVoucher({QStringLiteral("x"), QStringLiteral("ref CD/7654321")}, 0),
              QStringLiteral("CD/7654321"));
}

// A profile belongs to its account and IBAN: its own is found by IBAN, else by format; a name
// held by another account's or another IBAN's profile is never taken over.
TEST(ImportPreviewLogicTest, ProfilesOfAnAccount)
{
    ImportProfile a;
    a.ProfileId = 1;
    a.ProfileName = QStringLiteral("Giro");
    a.AccountId = 10;
    a.BankAccountNumber = QStringLiteral("DE89 3704");
    ImportProfile b = a;
    b.ProfileId = 2;
    b.ProfileName = QStringLiteral("Giro (2)");
    b.AccountId = 20;
    b.BankAccountNumber.clear();
    const std::vector<ImportProfile> profiles = {a, b};
    CsvAutoDetectResult detected;
    detected.SkipLines = 3; // the user's correction differs from detection
    EXPECT_EQ(
        ImportProfileOps::OwnProfileOf(profiles, 10, QStringLiteral("DE893704"), std::nullopt)->ProfileId, 1);
    EXPECT_EQ(ImportProfileOps::OwnProfileOf(profiles, 20, QString(), detected)->ProfileId, 2);
    EXPECT_FALSE(ImportProfileOps::OwnProfileOf(profiles, 30, QStringLiteral("DE893704"), detected));
    EXPECT_FALSE(ImportProfileOps::FindByFormat(profiles, detected));
    detected.SkipLines = 0;
    // Only a profile that could be the statement's is proposed: one of its IBAN or of none.
    EXPECT_EQ(ImportProfileOps::FindByFormat(profiles, detected, QStringLiteral("DE893704"))->ProfileId, 1);
    EXPECT_EQ(ImportProfileOps::FindByFormat(profiles, detected, QStringLiteral("DE021203"))->ProfileId, 2);
    EXPECT_EQ(ImportProfileOps::FindByFormat(profiles, detected)->ProfileId, 2);
    EXPECT_FALSE(ImportProfileOps::FindByFormat({a}, detected));
    // The account's profile of another IBAN is not the statement's.
    EXPECT_FALSE(ImportProfileOps::OwnProfileOf(profiles, 10, QStringLiteral("DE021203"), detected));
    EXPECT_EQ(ImportProfileOps::OwnProfileOf(profiles, 10, QString(), detected)->ProfileId, 1);

    ImportProfile mine;
    mine.ProfileName = QStringLiteral("giro");
    mine.AccountId = 30;
    ImportProfileOps::TakeFreeName(mine, profiles);
    EXPECT_EQ(mine.ProfileName, QStringLiteral("giro (3)"));
    EXPECT_EQ(mine.ProfileId, 0);
    // The same account saves over its own profile: one of the same IBAN, or one of none.
    struct Case
    {
        const char *Name;
        int Account;
        const char *Iban;
        const char *Saved;
        int Id;
    };
    const Case cases[] = {
        {"GIRO", 10, "DE893704", "GIRO", 1},
        {"giro (2)", 20, "", "giro (2)", 2},
        {"giro (2)", 20, "DE021203", "giro (2)", 2},
        // A profile holding an IBAN keeps its name, settings and rules against a statement of
        // another IBAN or of none.
        {"GIRO", 10, "DE021203", "GIRO (3)", 0},
        {"GIRO", 10, "", "GIRO (3)", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + c.Iban);
        mine.ProfileId = 0;
        mine.ProfileName = QString::fromUtf8(c.Name);
        mine.AccountId = c.Account;
        mine.BankAccountNumber = QString::fromUtf8(c.Iban);
        ImportProfileOps::TakeFreeName(mine, profiles);
        EXPECT_EQ(mine.ProfileName, QString::fromUtf8(c.Saved));
        EXPECT_EQ(mine.ProfileId, c.Id);
    }
}
