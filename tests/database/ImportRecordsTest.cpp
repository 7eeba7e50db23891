/*
 * Pins the values that freshly built import records start with, before anything is read or set.
 */
#include <gtest/gtest.h>

#include "database/ImportLineAction.h"
#include "database/ImportProfile.h"
#include "database/ImportRuleDisplayItem.h"
#include "database/ImportTemplateData.h"

TEST(ImportRecords, NewRecordsCarryTheirDefaults)
{
    const ImportProfile profile;
    EXPECT_EQ(profile.ProfileId, 0);
    EXPECT_EQ(profile.AccountId, -1);
    EXPECT_FALSE(profile.ProfileName.isNull());
    EXPECT_EQ(profile.Separator, QLatin1Char(';'));
    EXPECT_EQ(profile.EncodingName, QStringLiteral("UTF-8"));
    EXPECT_EQ(profile.DateFormat, QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(profile.DecimalMark, QLatin1Char(','));
    EXPECT_FALSE(profile.ColDate.has_value());
    EXPECT_EQ(profile.CreationDate.date(), QDate::currentDate());

    const ImportRule rule;
    // Null and empty differ here: the first pattern starts as a non-null string, while the second
    // is null, meaning not set. QString's == treats both alike, so isNull has to be asked.
    EXPECT_FALSE(rule.TextPattern1.isNull());
    EXPECT_TRUE(rule.TextPattern2.isNull());
    EXPECT_TRUE(rule.AutoUpdateMatchAmount.isNull());
    EXPECT_FALSE(rule.MatchAmount.has_value());

    const ImportRuleDisplayItem item;
    EXPECT_FALSE(item.IsOrphaned);
    EXPECT_FALSE(ImportTemplateData().Amount.has_value());
    EXPECT_FALSE(ImportLineAction().RuleMatch.Matched);
}
