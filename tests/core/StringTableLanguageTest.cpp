#include <QLocale>
#include <QString>
#include <QVariantList>

#include <gtest/gtest.h>

#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "core/LocalizedExceptions.h"
#include "core/StringTables.h"

// Switching the language must change what the main window, the new-file wizard and the error
// messages read, in both directions and without restarting.
namespace {

struct Expected
{
    const char *language;
    QLocale culture;
    // Main window: a tab header, the read-only marker of the title, the start page.
    const char *accountsTab;
    const char *evaluationTab;
    const char *readOnly;
    const char *openExistingFile;
    // New-file wizard: its title, a button and the step line.
    const char *wizardTitle;
    const char *wizardNext;
    const char *stepTwoOfFive;
    // Error display: its title and one message with a value in it.
    const char *errorTitle;
    const char *fileNotFound;
};

const Expected kCases[] = {
    {"de", QLocale(QLocale::German, QLocale::Germany), "Konten", "Kontenentwicklung", "Schreibgeschützt",
     "Vorhandene Datei öffnen", "Neue Datei erstellen", "Weiter", "Schritt 2 von 5", "Fehler",
     "Datenbankdatei nicht gefunden: /tmp/a.quorvell"},
    {"fr", QLocale(QLocale::French, QLocale::France), "Comptes", "Évolution des comptes",
     "Protégé en écriture", "Ouvrir un fichier", "Créer un nouveau fichier", "Suivant", "Étape 2 sur 5",
     "Erreur", "Fichier de base de données introuvable\u00A0: /tmp/a.quorvell"},
    {"en", QLocale(QLocale::English, QLocale::UnitedStates), "Accounts", "Account Development", "Read-Only",
     "Open Existing File", "Create New File", "Next", "Step 2 of 5", "Error",
     "Database file not found: /tmp/a.quorvell"},
};

// What the application's language switch does to the lookup: the culture of the UI thread
// and the merged tables follow the chosen language.
void SwitchLanguage(const QLocale &culture)
{
    QLocale::setDefault(culture);
    StringTables::LoadForCulture(culture);
}

class StringTableLanguageTest : public ::testing::Test
{
protected:
    void TearDown() override { SwitchLanguage(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

QString Text(const char *key)
{
    return General::GetResource(QString::fromLatin1(key));
}

} // namespace

TEST_F(StringTableLanguageTest, MainWindowWizardAndErrorsFollowEverySwitch)
{
    // German, French, then back to English: each switch must replace the previous texts.
    for (const Expected &expected : kCases) {
        SCOPED_TRACE(expected.language);
        SwitchLanguage(expected.culture);

        EXPECT_EQ(Text("AccountTab"), QString::fromUtf8(expected.accountsTab));
        EXPECT_EQ(Text("EvaluationTab"), QString::fromUtf8(expected.evaluationTab));
        EXPECT_EQ(Text("ReadOnly"), QString::fromUtf8(expected.readOnly));
        EXPECT_EQ(Text("OpenExistingFile"), QString::fromUtf8(expected.openExistingFile));

        EXPECT_EQ(Text("Wizard_Title"), QString::fromUtf8(expected.wizardTitle));
        EXPECT_EQ(Text("Wizard_Next"), QString::fromUtf8(expected.wizardNext));
        EXPECT_EQ(CompositeFormatter::Format(Text("Wizard_StepIndicator"), {2, 5}),
                  QString::fromUtf8(expected.stepTwoOfFive));

        EXPECT_EQ(Text("ErrorDialogTitle"), QString::fromUtf8(expected.errorTitle));
        EXPECT_EQ(LocalizedExceptions::Database::FileNotFound(QStringLiteral("/tmp/a.quorvell")).Message(),
                  QString::fromUtf8(expected.fileNotFound));
    }
}

// A worker's error may reach the window after the user switched the language: its text is made
// when it is read, in the language shown then.
TEST_F(StringTableLanguageTest, AnErrorIsToldInTheLanguageShownWhenItIsRead)
{
    SwitchLanguage(QLocale(QLocale::German, QLocale::Germany));
    const auto error = LocalizedExceptions::Account::MaxDepthExceeded(6);
    EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Die Aktion kann nicht ausgeführt werden")));
    EXPECT_TRUE(error.Message().contains(QStringLiteral("Tiefe von 6 ")) ||
                error.Message().contains(QStringLiteral("tiefe von 6 ")));
    SwitchLanguage(QLocale(QLocale::French, QLocale::France));
    EXPECT_TRUE(error.Message().startsWith(QStringLiteral("L'action ne peut pas être")));
    EXPECT_TRUE(error.Message().contains(QStringLiteral("maximale de 6 ")));
}

TEST_F(StringTableLanguageTest, GermanAndFrenchHaveTheirOwnAccountRootsAndQuarterFormat)
{
    const struct
    {
        QLocale culture;
        const char *assets, *income, *expenses, *quarter;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "Bestände", "Einnahmen", "Ausgaben", "1.Quartal 2024"},
        {QLocale(QLocale::French, QLocale::France), "Actifs", "Recettes", "Dépenses", "T1 2024"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "Assets", "Income", "Expenses", "Q1 2024"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.culture.name().toStdString());
        SwitchLanguage(c.culture);
        EXPECT_EQ(Text("AccountTypeAssetParent"), QString::fromUtf8(c.assets));
        EXPECT_EQ(Text("AccountTypeIncomeParent"), QString::fromUtf8(c.income));
        EXPECT_EQ(Text("AccountTypeExpenseParent"), QString::fromUtf8(c.expenses));
        EXPECT_EQ(CompositeFormatter::Format(Text("AutoTextQuarterFormat"), {1, 2024}),
                  QString::fromUtf8(c.quarter));
    }
}
