/*
 * Checks the rules the database interface applies to values before storing or searching them, and
 * the events it sends after a write. The static helpers are called directly, while cases built on
 * DaoTest write through Db() and Account() to a fixture database. ThrownKey runs a callable and
 * hands back the key of the error, with its parameters and message on request. The label cases
 * switch the process-wide language, so they must set English again before they end.
 */
#include <QLocale>

#include <string_view>
#include <vector>

#include "DaoTestSupport.h"
#include "core/StringTables.h"

TEST(DaoValueRules, TextsAreTrimmedCheckedAndBlankIsNull)
{
    using I = SQLiteDatabaseInterface;
    // Blank and null text both give an invalid QVariant, which stands for null.
    EXPECT_FALSE(I::SQLString(QStringLiteral("   "), QStringLiteral("F")).isValid());
    EXPECT_FALSE(I::SQLString(QString(), QStringLiteral("F")).isValid());
    // Trimming touches the ends only. The inner tab survives, so not every control character is
    // refused.
    EXPECT_EQ(I::SQLString(QStringLiteral("  a\tb \n"), QStringLiteral("F")).toString(),
              QStringLiteral("a\tb"));
    EXPECT_EQ(I::SQLNotNullString(QStringLiteral(" x "), QStringLiteral("F")).toString(),
              QStringLiteral("x"));

    // QList::value gives an invalid QVariant when the index is out of range, so a missing
    // parameter fails the comparison instead of aborting.
    QVariantList parameters;
    EXPECT_EQ(
        ThrownKey([] { I::SQLNotNullString(QStringLiteral(" \t "), QStringLiteral("Text")); }, &parameters),
        QStringLiteral("ValidationFieldRequiredError"));
    EXPECT_EQ(parameters.value(0).toString(), QStringLiteral("Text"));
    // The field name is the second parameter here, but the first for a required field. The escape
    // ends before z because z is no hex digit.
    EXPECT_EQ(
        ThrownKey([] { I::SQLString(QStringLiteral("a\x01z"), QStringLiteral("Comment")); }, &parameters),
        QStringLiteral("AccountInvalidCharacterError"));
    EXPECT_EQ(parameters.value(1).toString(), QStringLiteral("Comment"));

    // A blank search becomes a pattern that matches any text, whatever the flag. Otherwise true
    // keeps the trimmed text, and false wraps it: " ab " gives "ab" or "%ab%".
    EXPECT_EQ(I::SQLSearchString(QStringLiteral("  "), QStringLiteral("F"), true), QStringLiteral("%%"));
    EXPECT_EQ(I::SQLSearchString(QStringLiteral("  "), QStringLiteral("F"), false), QStringLiteral("%%"));
    EXPECT_EQ(I::SQLSearchString(QStringLiteral(" ab "), QStringLiteral("F"), true), QStringLiteral("ab"));
    EXPECT_EQ(I::SQLSearchString(QStringLiteral(" ab "), QStringLiteral("F"), false), QStringLiteral("%ab%"));
    EXPECT_EQ(I::SQLSearchBool(QLatin1Char('1')).toLongLong(), 1);
    EXPECT_EQ(I::SQLSearchBool(QLatin1Char('0')).toLongLong(), 0);
    // A blank choice yields a pattern instead of a number, which means no filter.
    EXPECT_EQ(I::SQLSearchBool(QLatin1Char(' ')).toString(), QStringLiteral("%%"));
}

// A refused value names the field the way the form labels it, in the user's language, never
// by an internal identifier such as "VoucherId".
TEST_F(DaoTest, RefusedValuesNameTheFieldByItsLocalizedLabel)
{
    const int bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    const int food = Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
    const QString day = QStringLiteral("2024-01-01");
    // The write is stored as a callable so that it runs only after its language is loaded. Labels
    // are UTF-8 because some hold accents.
    struct Case
    {
        const char *culture;
        const char *key;
        const char *label;
        std::function<void()> write;
    };
    const char *const required = "ValidationFieldRequiredError";
    const char *const invalid = "AccountInvalidCharacterError";
    const std::vector<Case> cases = {
        {"de_DE", invalid, "Belegnummer",
         [&] { Db().CreateTransaction(day, bank, food, QStringLiteral("t"), QStringLiteral("v\x01"), 1); }},
        {"fr_FR", required, "Libellé",
         [&] { Db().CreateTransaction(day, bank, food, QStringLiteral(" "), {}, 1); }},
        {"de_DE", required, "Datum",
         [&] { Db().CreateTransaction(QStringLiteral(" "), bank, food, QStringLiteral("t"), {}, 1); }},
        {"en_US", required, "Import Raw Text",
         [&] { Db().CreateTransaction(day, bank, food, QStringLiteral("t"), {}, 1, QStringLiteral(" ")); }},
        {"fr_FR", required, "Nom", [&] { Account(QStringLiteral(" "), AccountTyp::Asset, 1); }},
        {"en_US", required, "Name", [&] { Account(QStringLiteral(" "), AccountTyp::Asset, 1); }},
        {"de_DE", invalid, "Beschreibung",
         [&] {
             Db().CreateAccount(QStringLiteral("Car"), QStringLiteral("d\x01"), AccountTyp::Asset, 1, true,
                                0);
         }},
        {"de_DE", required, "Vorlage",
         [&] { Db().CreateTemplate(QStringLiteral(" "), bank, food, QStringLiteral("t"), 0, false); }},
        {"fr_FR", invalid, "Commentaire",
         [&] { Db().ChangeGeneral({}, QStringLiteral("a\x02"), 0, false, QStringLiteral("EUR"), false); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.culture + std::string(" ") + c.label);
        const QLocale culture(QString::fromLatin1(c.culture));
        // The label is already in the error's parameters when it is caught, so the language must
        // be in place before c.write runs.
        QLocale::setDefault(culture);
        StringTables::LoadForCulture(culture);
        QVariantList parameters;
        QString message;
        EXPECT_EQ(ThrownKey(c.write, &parameters, &message), QString::fromLatin1(c.key));
        const QString label = QString::fromUtf8(c.label);
        // string_view compares the characters; comparing the bare pointers would compare
        // addresses.
        EXPECT_EQ(parameters.value(std::string_view(c.key) == required ? 0 : 1).toString(), label);
        EXPECT_TRUE(message.contains(label)) << message.toStdString();
    }
    // The last case leaves French active, which later tests in the same process would inherit.
    // Failed EXPECT checks do not leave the test, so they cannot skip this.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(english);
    StringTables::LoadForCulture(english);
}

TEST(DaoTableFunctions, FreeIdsAndNumbers)
{
    DataTable ids;
    ids.AddColumn(QStringLiteral("AccountID"), DataColumnType::Integer);
    EXPECT_EQ(SQLiteDatabaseInterface::GetNextFreeID(ids, QStringLiteral("AccountID")), 0);
    for (qint64 id : {0, 1, 2, 3, 5})
        ids.AddRow({id});
    // The next id is the highest plus one, 6, and ignores the gap at 4. GetNextFreeNumber fills
    // that gap, searching from 1.
    EXPECT_EQ(SQLiteDatabaseInterface::GetNextFreeID(ids, QStringLiteral("AccountID")), 6);
    EXPECT_EQ(SQLiteDatabaseInterface::GetNextFreeNumber(ids, 1, 2147483647, QStringLiteral("AccountID")), 4);
    EXPECT_FALSE(
        SQLiteDatabaseInterface::IsValueFree(ids, QStringLiteral("AccountID"), QStringLiteral(" 5 ")));
    // With 1, 2 and 3 taken the range is exhausted, which raises an error instead of returning a
    // marker value.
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
    // Reading first fills the cache with the four accounts a new database holds, so a stale answer
    // would show up below as 4.
    ASSERT_EQ(Db().GetAllAccounts().RowCount(), 4);
    int seenRows = -1;
    auto connection =
        QObject::connect(&MessageBus::Current(), &MessageBus::tableChanged,
                         [&](const TableChangedEvent &) { seenRows = Db().GetAllAccounts().RowCount(); });
    EventLog log;
    const int id = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    // The lambda refers to the local seenRows and the bus outlives this test, so the connection
    // must be cut here.
    QObject::disconnect(connection);
    EXPECT_EQ(seenRows, 5);
    ASSERT_EQ(log.Events.size(), 1u);
    EXPECT_TRUE(log.Events[0].IsTable(QStringLiteral("accounts")));
    EXPECT_EQ(log.Events[0].ChangeType(), TableChangeType::Added);
    EXPECT_EQ(log.Events[0].NewRecordId(), id);
}

TEST_F(DaoTest, EventsNameTheFileTheyComeFrom)
{
    // Locals are destroyed in reverse order, so the directory is removed after the interface and
    // this connector handle are gone.
    QTemporaryDir otherDir;
    auto otherConnector =
        SQLiteDatabaseCreator().CreateDB(otherDir.filePath(QStringLiteral("other.quorvell")), QString());
    SQLiteDatabaseInterface other(otherConnector);

    EventLog log;
    Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
    other.ChangeWriteProtection(false);
    // One bus carries the events of both databases, so listeners must tell them apart by their
    // source.
    ASSERT_EQ(log.Events.size(), 2u);
    EXPECT_TRUE(log.Events[0].IsFrom(&Db()));
    EXPECT_FALSE(log.Events[0].IsFrom(&other));
    EXPECT_TRUE(log.Events[1].IsFrom(&other));
    EXPECT_FALSE(log.Events[1].IsFrom(&Db()));
    EXPECT_FALSE(log.Events[1].IsFrom(nullptr));
}
