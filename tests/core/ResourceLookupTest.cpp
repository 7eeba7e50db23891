#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "core/General.h"
#include "core/StringTables.h"
#include "support/TestNames.h"

namespace {

struct LookupCase
{
    const char *culture;
    const char *key;
    const char *expected;
};

class ResourceLookup : public ::testing::TestWithParam<LookupCase>
{
};

} // namespace

TEST_P(ResourceLookup, ResolvesInTheLastMergedTableAndFallsBackToTheKey)
{
    const LookupCase &c = GetParam();
    ScopedCulture culture(c.culture);
    EXPECT_EQ(General::GetResource(QString::fromUtf8(c.key)), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ResourceLookup,
    ::testing::Values(
        // The German/French table wins over English.
        LookupCase{"de_DE", "ErrorDialogTitle", "Fehler"}, LookupCase{"fr_FR", "ErrorDialogTitle", "Erreur"},
        LookupCase{"en_US", "ErrorDialogTitle", "Error"},
        // English holds this key with the key as its text.
        LookupCase{"de_DE", "QuickActions", "Schnellaktionen"},
        LookupCase{"fr_FR", "QuickActions", "Actions rapides"},
        LookupCase{"en_US", "QuickActions", "QuickActions"},
        // A key no table holds.
        LookupCase{"en_US", "AccountDeleteError", "AccountDeleteError"},
        LookupCase{"de_DE", "NoSuchKeyAnywhere", "NoSuchKeyAnywhere"},
        // A culture of another language uses English alone.
        LookupCase{"it_IT", "ErrorDialogTitle", "Error"},
        LookupCase{"it_IT", "QuickActions", "QuickActions"}),
    [](const ::testing::TestParamInfo<LookupCase> &info) {
        return TestNameFrom({QString::fromLatin1(info.param.culture), QString::fromLatin1(info.param.key)});
    });

TEST(ResourceLookupMerge, EnglishFillsKeysTheSecondTableLacks)
{
    ScopedCulture culture("en_US");
    StringTables::LoadLanguages({QStringLiteral("en"), QStringLiteral("de")});
    General::ClearResourceCache();
    EXPECT_EQ(General::GetResource(QStringLiteral("ErrorDialogTitle")), QStringLiteral("Fehler"));
    // Reversed merge order: the last table that holds the key wins.
    StringTables::LoadLanguages({QStringLiteral("de"), QStringLiteral("en")});
    General::ClearResourceCache();
    EXPECT_EQ(General::GetResource(QStringLiteral("ErrorDialogTitle")), QStringLiteral("Error"));
    EXPECT_EQ(General::GetResource(QStringLiteral("QuickActions")), QStringLiteral("QuickActions"));
    // A language without a table is skipped.
    StringTables::LoadLanguages({QStringLiteral("de"), QStringLiteral("xx"), QStringLiteral("en")});
    General::ClearResourceCache();
    EXPECT_EQ(StringTables::LoadedLanguages(), (QStringList{QStringLiteral("de"), QStringLiteral("en")}));
}

TEST(ResourceLookupCache, ServesFromCacheUntilTheCultureChanges)
{
    ScopedCulture culture("en_US");
    EXPECT_EQ(General::GetResource(QStringLiteral("ErrorDialogTitle")), QStringLiteral("Error"));
    // Tables swapped behind the cache's back: the cached text stays while the culture is the same.
    StringTables::LoadLanguages({QStringLiteral("en"), QStringLiteral("fr")});
    EXPECT_EQ(General::GetResource(QStringLiteral("ErrorDialogTitle")), QStringLiteral("Error"));
    // A missing key is cached as itself too.
    EXPECT_EQ(General::GetResource(QStringLiteral("MissingKey")), QStringLiteral("MissingKey"));
    EXPECT_EQ(General::GetResource(QStringLiteral("MissingKey")), QStringLiteral("MissingKey"));
    // Switching to French empties the cache on the first lookup.
    ScopedCulture::Apply(QLocale(QStringLiteral("fr_FR")));
    EXPECT_EQ(General::GetResource(QStringLiteral("ErrorDialogTitle")), QStringLiteral("Erreur"));
    // ClearResourceCache forgets everything.
    StringTables::LoadLanguages({QStringLiteral("en")});
    General::ClearResourceCache();
    EXPECT_EQ(General::GetResource(QStringLiteral("ErrorDialogTitle")), QStringLiteral("Error"));
}

TEST(ResourceLookupCache, UnloadedTablesAnswerWithTheKey)
{
    ScopedCulture culture("en_US");
    StringTables::Unload();
    General::ClearResourceCache();
    // With an application object the tables load themselves for the current culture.
    EXPECT_EQ(General::GetResource(QStringLiteral("ErrorDialogTitle")), QStringLiteral("Error"));
    EXPECT_EQ(StringTables::LoadedLanguages(), QStringList{QStringLiteral("en")});
}
