#include "DaoTestSupport.h"

TEST(DaoValueRules, TextsAreTrimmedCheckedAndBlankIsNull)
{
    using I = SQLiteDatabaseInterface;
    EXPECT_FALSE(I::SQLString(QStringLiteral("   "), QStringLiteral("F")).isValid());
    EXPECT_FALSE(I::SQLString(QString(), QStringLiteral("F")).isValid());
    EXPECT_EQ(I::SQLString(QStringLiteral("  a\tb \n"), QStringLiteral("F")).toString(),
              QStringLiteral("a\tb"));
    EXPECT_EQ(I::SQLNotNullString(QStringLiteral(" x "), QStringLiteral("F")).toString(),
              QStringLiteral("x"));

    QVariantList parameters;
    EXPECT_EQ(
        ThrownKey([] { I::SQLNotNullString(QStringLiteral(" \t "), QStringLiteral("Text")); }, &parameters),
        QStringLiteral("ValidationFieldRequiredError"));
    EXPECT_EQ(parameters.value(0).toString(), QStringLiteral("Text"));
    EXPECT_EQ(
        ThrownKey([] { I::SQLString(QStringLiteral("a\x01z"), QStringLiteral("Comment")); }, &parameters),
        QStringLiteral("AccountInvalidCharacterError"));
    EXPECT_EQ(parameters.value(1).toString(), QStringLiteral("Comment"));

    EXPECT_EQ(I::SQLSearchString(QStringLiteral("  "), QStringLiteral("F"), true), QStringLiteral("%%"));
    EXPECT_EQ(I::SQLSearchString(QStringLiteral("  "), QStringLiteral("F"), false), QStringLiteral("%%"));
    EXPECT_EQ(I::SQLSearchString(QStringLiteral(" ab "), QStringLiteral("F"), true), QStringLiteral("ab"));
    EXPECT_EQ(I::SQLSearchString(QStringLiteral(" ab "), QStringLiteral("F"), false), QStringLiteral("%ab%"));
    EXPECT_EQ(I::SQLSearchBool(QLatin1Char('1')).toLongLong(), 1);
    EXPECT_EQ(I::SQLSearchBool(QLatin1Char('0')).toLongLong(), 0);
    EXPECT_EQ(I::SQLSearchBool(QLatin1Char(' ')).toString(), QStringLiteral("%%"));
}

TEST(DaoTableFunctions, FreeIdsAndNumbers)
{
    DataTable ids;
    ids.AddColumn(QStringLiteral("AccountID"), DataColumnType::Integer);
    EXPECT_EQ(SQLiteDatabaseInterface::GetNextFreeID(ids, QStringLiteral("AccountID")), 0);
    for (qint64 id : {0, 1, 2, 3, 5})
        ids.AddRow({id});
    EXPECT_EQ(SQLiteDatabaseInterface::GetNextFreeID(ids, QStringLiteral("AccountID")), 6);
    EXPECT_EQ(SQLiteDatabaseInterface::GetNextFreeNumber(ids, 1, 2147483647, QStringLiteral("AccountID")), 4);
    EXPECT_FALSE(
        SQLiteDatabaseInterface::IsValueFree(ids, QStringLiteral("AccountID"), QStringLiteral(" 5 ")));
    EXPECT_EQ(ThrownKey([&] {
                  SQLiteDatabaseInterface::GetNextFreeNumber(ids, 1, 3, QStringLiteral("AccountID"));
              }),
              QStringLiteral("DatabaseQueryError"));
    const auto groups = SQLiteDatabaseInterface::GetGroupedHashTable(ids, QStringLiteral("AccountID"));
    EXPECT_EQ(groups.size(), 5);
    EXPECT_EQ(groups.value(QStringLiteral("5")).size(), 1u);
}

TEST(DaoFrame, NullConnectorIsRefused)
{
    EXPECT_THROW(SQLiteDatabaseInterface(nullptr), std::invalid_argument);
}

TEST_F(DaoTest, AccountEventIsSentAfterTheCachesAreDropped)
{
    ASSERT_EQ(Db().GetAllAccounts().RowCount(), 4);
    int seenRows = -1;
    auto connection =
        QObject::connect(&MessageBus::Current(), &MessageBus::tableChanged,
                         [&](const TableChangedEvent &) { seenRows = Db().GetAllAccounts().RowCount(); });
    EventLog log;
    const int id = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    QObject::disconnect(connection);
    EXPECT_EQ(seenRows, 5);
    ASSERT_EQ(log.Events.size(), 1u);
    EXPECT_TRUE(log.Events[0].IsTable(QStringLiteral("accounts")));
    EXPECT_EQ(log.Events[0].ChangeType(), TableChangeType::Added);
    EXPECT_EQ(log.Events[0].NewRecordId(), id);
}

TEST_F(DaoTest, EventsNameTheFileTheyComeFrom)
{
    QTemporaryDir otherDir;
    auto otherConnector =
        SQLiteDatabaseCreator().CreateDB(otherDir.filePath(QStringLiteral("other.quorvell")), QString());
    SQLiteDatabaseInterface other(otherConnector);

    EventLog log;
    Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    other.ChangeWriteProtection(false);
    ASSERT_EQ(log.Events.size(), 2u);
    EXPECT_TRUE(log.Events[0].IsFrom(&Db()));
    EXPECT_FALSE(log.Events[0].IsFrom(&other));
    EXPECT_TRUE(log.Events[1].IsFrom(&other));
    EXPECT_FALSE(log.Events[1].IsFrom(&Db()));
    EXPECT_FALSE(log.Events[1].IsFrom(nullptr));
}
