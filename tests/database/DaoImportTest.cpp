/*
 * Saves import profiles and their rules through Db() and checks what reads, raw SQL and thrown
 * keys give back. A profile needs an account id, and a rule needs the id that SaveImportProfile
 * returned, so the tests build account, profile and rule in that order. The fixture makes a new
 * data file for each test, so no rows carry over and row counts can be exact.
 */
#include "DaoTestSupport.h"

TEST_F(DaoTest, ImportProfilesRoundTrip)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("Giro");
    profile.AccountId = bank;
    profile.BankAccountNumber = QStringLiteral("DE12 3456 7890 1234 5678 90");
    profile.Separator = QLatin1Char('\t');
    profile.DecimalMark = QLatin1Char('.');
    profile.SkipLines = 3;
    profile.ColDate = 0;
    profile.ColRecipient = 5;
    EventLog log;
    const int id = Db().SaveImportProfile(profile);
    EXPECT_GT(id, 0);
    // The new id comes back only as the result; the caller's struct keeps ProfileId 0. Saving it
    // again is therefore another insert, which the database refuses here.
    EXPECT_EQ(profile.ProfileId, 0);
    EXPECT_EQ(ThrownKey([&] { Db().SaveImportProfile(profile); }),
              QStringLiteral("DatabaseSqlExecutionError"));

    // The number was saved with blanks and is asked for without them. The lookup after the update
    // below tries the reverse.
    std::optional<ImportProfile> read = Db().GetImportProfileByIban(QStringLiteral("DE12345678901234567890"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->ProfileId, id);
    EXPECT_EQ(read->Separator, QLatin1Char('\t'));
    EXPECT_EQ(read->DecimalMark, QLatin1Char('.'));
    EXPECT_EQ(read->SkipLines, 3);
    EXPECT_EQ(read->ColDate, 0);
    // ColAmount was left unset and must stay apart from column 0, which ColDate uses as a real
    // index.
    EXPECT_FALSE(read->ColAmount.has_value());
    EXPECT_EQ(read->ColRecipient, 5);
    EXPECT_EQ(read->EncodingName, QStringLiteral("UTF-8"));

    read->BankAccountNumber = QStringLiteral("AT611904300234573201");
    read->ColAmount = 2;
    // The copy read back carries its ProfileId, so this save updates that row and returns the same
    // id.
    EXPECT_EQ(Db().SaveImportProfile(*read), id);
    EXPECT_TRUE(Db().GetImportProfileByIban(QStringLiteral("AT61 1904 3002 3457 3201")).has_value());
    EXPECT_EQ(Db().GetImportProfileById(id)->ColAmount, 2);
    EXPECT_FALSE(Db().GetImportProfileById(999).has_value());
    EXPECT_EQ(Db().GetProfileAccountId(id), bank);
    // A missing profile gives -1 here, while GetImportProfileById gives an empty optional.
    EXPECT_EQ(Db().GetProfileAccountId(999), -1);

    profile.ProfileName = QStringLiteral("Another");
    profile.BankAccountNumber = QString();
    // ProfileId is still 0, so this inserts a second row. Its null account number must be stored
    // as SQL NULL.
    const int other = Db().SaveImportProfile(profile);
    EXPECT_TRUE(
        Scalar(QStringLiteral("SELECT BankAccountNumber FROM ImportProfiles WHERE ProfileID = ?"), {other})
            .isNull());
    const auto all = Db().GetAllImportProfiles();
    ASSERT_EQ(all.size(), 2u);
    // Saved last but listed first: the list does not follow creation order.
    EXPECT_EQ(all[0].ProfileName, QStringLiteral("Another"));

    // Gives the profile a rule, so that the delete can show that its rules go with it.
    Db().CreateImportRule(id, QStringLiteral("x"), {}, {}, 0, 0);
    Db().DeleteImportProfile(id);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ImportRules")).toInt(), 0);
    EXPECT_EQ(Db().GetAllImportProfiles().size(), 1u);
    EXPECT_TRUE(log.Events.empty()); // profiles and rules send no event
}

TEST_F(DaoTest, ImportRulesValuesOrderAndUpdates)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    const int t = Db().CreateTemplate(QStringLiteral("Shop"), bank, -1, {}, 0, false);
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("P");
    profile.AccountId = bank;
    const int p = Db().SaveImportProfile(profile);
    // A null text and an empty one both read back as null, and template -1 reads back as 0.
    const int low = Db().CreateImportRule(p, QStringLiteral("REWE"), QString(), QStringLiteral(""), -1, 1);
    const int high = Db().CreateImportRule(p, QStringLiteral("ALDI"), QStringLiteral("Markt"),
                                           QStringLiteral("3"), t, 5, 12.5, 10.0, QStringLiteral("1"));
    std::vector<ImportRule> rules = Db().GetRulesForProfile(p);
    ASSERT_EQ(rules.size(), 2u);
    // The rule given 5 precedes the one given 1, although it was created later.
    EXPECT_EQ(rules[0].RuleId, high);
    EXPECT_EQ(rules[0].TemplateName, QStringLiteral("Shop"));
    EXPECT_EQ(rules[0].TextPattern3, QStringLiteral("3"));
    EXPECT_EQ(rules[0].MatchAmount, 12.5);
    EXPECT_EQ(rules[0].AmountTolerancePercent, 10.0);
    EXPECT_EQ(rules[0].AutoUpdateMatchAmount, QStringLiteral("1"));
    EXPECT_EQ(rules[1].RuleId, low);
    EXPECT_TRUE(rules[1].TextPattern2.isNull());
    EXPECT_TRUE(rules[1].TextPattern3.isNull());
    EXPECT_EQ(rules[1].TemplateId, 0);
    EXPECT_TRUE(rules[1].AutoUpdateMatchAmount.isNull());

    Db().UpdateImportRule(high, QStringLiteral("ALDI"), QStringLiteral("Süd"), {}, t, 6);
    rules = Db().GetRulesForProfile(p);
    EXPECT_EQ(rules[0].TextPattern2, QStringLiteral("Süd"));
    EXPECT_EQ(rules[0].MatchAmount, 12.5); // amount fields kept
    // The final true makes the empty amount arguments count: 12.5 and "1" are cleared, where the
    // shorter call before kept them.
    Db().UpdateImportRule(high, QStringLiteral("ALDI"), QStringLiteral("Süd"), {}, t, 6, std::nullopt,
                          std::nullopt, QString(), true);
    rules = Db().GetRulesForProfile(p);
    EXPECT_FALSE(rules[0].MatchAmount.has_value());
    EXPECT_TRUE(rules[0].AutoUpdateMatchAmount.isNull());
    Db().UpdateRuleMatchAmount(high, 20);
    // The flag is text, so "0" is a stored value and differs from the null left by the clearing.
    Db().UpdateRuleAutoUpdateFlag(high, QStringLiteral("0"));
    rules = Db().GetRulesForProfile(p);
    EXPECT_EQ(rules[0].MatchAmount, 20.0);
    EXPECT_EQ(rules[0].AutoUpdateMatchAmount, QStringLiteral("0"));

    const auto items = Db().GetAllRulesWithProfileInfo();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].ProfileName, QStringLiteral("P"));
    EXPECT_EQ(items[0].TemplateName, QStringLiteral("Shop"));
    // The second item is the rule without a template, which is what marks it as orphaned.
    EXPECT_TRUE(items[1].IsOrphaned);

    // A negative amount is refused by the database, and so is a tolerance of 101 percent just
    // below.
    EXPECT_EQ(ThrownKey([&] { Db().CreateImportRule(p, QStringLiteral("x"), {}, {}, 0, 0, -1.0); }),
              QStringLiteral("DatabaseSqlExecutionError"));
    EXPECT_EQ(
        ThrownKey([&] { Db().CreateImportRule(p, QStringLiteral("y"), {}, {}, 0, 0, std::nullopt, 101.0); }),
        QStringLiteral("DatabaseSqlExecutionError"));
    Db().DeleteImportRule(low);
    EXPECT_EQ(Db().GetRulesForProfile(p).size(), 1u);
}

TEST_F(DaoTest, RulesWithTheSamePatternsAreRefusedEvenWithEmptyOnes)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("P");
    profile.AccountId = bank;
    const int p = Db().SaveImportProfile(profile);
    profile.ProfileName = QStringLiteral("Q");
    const int q = Db().SaveImportProfile(profile);
    Db().CreateImportRule(p, QStringLiteral("REWE"), {}, {}, 0, 0);
    const int second = Db().CreateImportRule(p, QStringLiteral("REWE"), QStringLiteral("x"), {}, 0, 0);
    Db().CreateImportRule(q, QStringLiteral("REWE"), {}, {}, 0, 0); // another profile may
    QString message;
    // Equals the first rule: "" counts like a null pattern, and the different last number does not
    // set it apart. A plain SQL UNIQUE would treat NULLs as distinct and let this in.
    EXPECT_EQ(
        ThrownKey([&] { Db().CreateImportRule(p, QStringLiteral("REWE"), QStringLiteral(""), {}, 0, 3); },
                  nullptr, &message),
        QStringLiteral("DatabaseSqlExecutionError"));
    EXPECT_TRUE(message.contains(QStringLiteral("UNIQUE constraint failed"))) << message.toStdString();
    // Dropping the "x" would turn the second rule into a copy of the first, so updates are held to
    // the same rule as inserts.
    EXPECT_EQ(ThrownKey([&] { Db().UpdateImportRule(second, QStringLiteral("REWE"), {}, {}, 0, 0); }),
              QStringLiteral("DatabaseSqlExecutionError"));
    Db().UpdateImportRule(second, QStringLiteral("REWE"), QStringLiteral("y"), {}, 0,
                          0); // itself is no duplicate
    // The refused insert added nothing, and the rule of the other profile is not counted.
    EXPECT_EQ(Db().GetRulesForProfile(p).size(), 2u);
}

TEST_F(DaoTest, ImportTablesAreCreatedWhenMissing)
{
    Raw(QStringLiteral("DROP TABLE ImportRules"));
    Raw(QStringLiteral("DROP TABLE ImportProfiles"));
    Db().EnsureImportTablesExist();
    // The second call finds the tables in place and must do no harm.
    Db().EnsureImportTablesExist();
    // Reading a missing table would throw, so empty results show that both tables are back.
    EXPECT_TRUE(Db().GetAllImportProfiles().empty());
    EXPECT_TRUE(Db().GetAllRulesWithProfileInfo().empty());
}
