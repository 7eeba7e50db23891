/*
 * Exercises SQLiteDatabaseConnector on real files in a temporary folder: opening, queries, batches
 * of statements, transactions, error keys and the handling of passwords and derived keys. Most
 * tests create a file through SQLiteDatabaseCreator, then use that connector or build a second one
 * on the same file, and read the outcome back with Scalar or GetSQLQueryTable. Failures are
 * compared by the key of the LocalizedException that ErrorKeyOf catches. Trace output, the wipe
 * hook and the KDF count are static, so tests that install a handler take it out again.
 */
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include "core/General.h"
#include "database/DataFileOps.h"
#include "database/DataFileTestSupport.h"
#include "database/RawKey.h"
#include "database/SQLiteConnection.h"
#include "database/SQLiteError.h"

namespace {

// Adds nothing but a suite name of its own. gtest builds a new fixture for each test, so each one
// starts with an empty temporary folder.
class ConnectorTest : public DataFileTest
{
};

TEST_F(ConnectorTest, OpensQueriesAndWritesPlainAndEncryptedFiles)
{
    for (const QString &password : {QString(), QStringLiteral("s3cret")}) {
        SCOPED_TRACE(password.toStdString());
        const QString name =
            password.isEmpty() ? QStringLiteral("plain.quorvell") : QStringLiteral("enc.quorvell");
        {
            // The inner scope lets go of the creating connector, so the one below has to open the
            // finished file from disk.
            auto created = Create(name, password);
            ASSERT_TRUE(created->IsOpen());
            EXPECT_EQ(created->IsEncrypted(), !password.isEmpty());
        }
        SQLiteDatabaseConnector connector(name, _dir.path() + u'/', password);
        // Constructing a connector only records name, folder and password. The batch that follows
        // opens the file on its own, which is why IsOpen is true afterwards without a call to
        // Open.
        EXPECT_FALSE(connector.IsOpen());
        EXPECT_TRUE(connector.ExecuteSQLStatements(std::vector<SqlCommand>{
            SqlCommand(QStringLiteral("UPDATE General SET Username = ?, Year = ?"),
                       {QStringLiteral("Ann"), 2024}),
        }));
        EXPECT_TRUE(connector.IsOpen());
        const auto table = connector.GetSQLQueryTable(
            QStringLiteral("SELECT Username, Year, Comment, Currency FROM General WHERE ID = ?"), {1},
            QStringLiteral("General"));
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(table->TableName(), QStringLiteral("General"));
        ASSERT_EQ(table->RowCount(), 1);
        // The column is declared as Username; lookup by name ignores case.
        EXPECT_EQ(table->Value(0, QStringLiteral("username")).toString(), QStringLiteral("Ann"));
        EXPECT_EQ(table->Value(0, QStringLiteral("Year")).toLongLong(), 2024);
        EXPECT_EQ(table->Column(1).Type, DataColumnType::Integer);
        // Neither column was written by the test: a new file has a null Comment and a preset
        // Currency.
        EXPECT_TRUE(table->IsNull(0, QStringLiteral("Comment")));
        EXPECT_EQ(table->Value(0, QStringLiteral("Currency")).toString(), QStringLiteral("\u20AC"));
    }
}

// With no rows there are no values to infer a type from, so the column types have to come from the
// table's declarations.
TEST_F(ConnectorTest, EmptyQueryResultKeepsColumnsAndDeclaredTypes)
{
    auto connector = Create(QStringLiteral("a.quorvell"));
    const auto table =
        connector->GetSQLQueryTable(QStringLiteral("SELECT TransactionID, Amount, Text FROM Transactions"));
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->RowCount(), 0);
    ASSERT_EQ(table->ColumnCount(), 3);
    EXPECT_EQ(table->Column(0).Type, DataColumnType::Integer);
    EXPECT_EQ(table->Column(1).Type, DataColumnType::Real);
    EXPECT_EQ(table->Column(2).Type, DataColumnType::Text);
    // A null query text gives no table at all, which differs from a table without rows and is not
    // an error.
    EXPECT_FALSE(connector->GetSQLQueryTable(QString()).has_value());
}

TEST_F(ConnectorTest, EmptyBatchIsRefusedAndBlankEntriesAreSkipped)
{
    auto connector = Create(QStringLiteral("a.quorvell"));
    // Starting closed makes it visible that an empty batch is turned down before the file is even
    // opened.
    connector->Close();
    const QByteArray before = ReadAll(PathOf(QStringLiteral("a.quorvell")));
    EXPECT_FALSE(connector->ExecuteSQLStatements(std::vector<SqlCommand>{}));
    EXPECT_FALSE(connector->IsOpen());
    EXPECT_EQ(ReadAll(PathOf(QStringLiteral("a.quorvell"))), before);

    // Blank entries do not count as failures: the one real statement runs and the batch as a whole
    // succeeds.
    EXPECT_TRUE(connector->ExecuteSQLStatements(
        QStringList{QString(), QStringLiteral("UPDATE General SET Comment = 'x'"), QStringLiteral("")}));
    EXPECT_EQ(Scalar(*connector, QStringLiteral("SELECT count(*) FROM General WHERE Comment = 'x'")), 1);
}

// The third statement is refused by a write protection trigger that the second one has just armed.
// The insert and the flag came before it in the same batch and must both be undone.
TEST_F(ConnectorTest, FailingStatementRollsBackTheWholeBatch)
{
    auto connector = Create(QStringLiteral("a.quorvell"));
    const QString third = QStringLiteral("INSERT INTO Templates (TemplateName, Text) VALUES ('c', 'c')");
    QString message;
    const QString key = ErrorKeyOf(
        [&] {
            connector->ExecuteSQLStatements(QStringList{
                QStringLiteral("INSERT INTO Templates (TemplateName, Text) VALUES ('a', 'a')"),
                QStringLiteral("UPDATE General SET WriteProtect = '1'"),
                third,
            });
        },
        &message);
    EXPECT_EQ(key, QStringLiteral("DatabaseSqlExecutionError"));
    // The message names the failing statement and passes on the trigger's own text, so a user can
    // tell which of several statements was at fault.
    EXPECT_TRUE(message.contains(third)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Database is write protected"))) << message.toStdString();
    EXPECT_EQ(Scalar(*connector, QStringLiteral("SELECT count(*) FROM Templates")), 0);
    // If the flag had survived, the file would be left write protected by a batch that officially
    // never happened.
    EXPECT_EQ(Scalar(*connector, QStringLiteral("SELECT count(*) FROM General WHERE WriteProtect = '0'")), 1);
    EXPECT_TRUE(connector->IsOpen());
}

TEST_F(ConnectorTest, ValuesAreBoundNotSpliced)
{
    auto connector = Create(QStringLiteral("a.quorvell"));
    // Pasted into the SQL text, this would end the string literal and run the DROP; as a bound
    // value it is stored and read back unchanged.
    const QString hostile = QStringLiteral("x'); DROP TABLE Accounts; --");
    connector->ExecuteSQLStatements(std::vector<SqlCommand>{
        SqlCommand::Named(QStringLiteral("UPDATE General SET Comment = @c, Username = :u"),
                          {{QStringLiteral("c"), hostile}, {QStringLiteral(":u"), QVariant()}}),
    });
    // A new file holds four accounts, so 4 means the table is untouched.
    EXPECT_EQ(Scalar(*connector, QStringLiteral("SELECT count(*) FROM Accounts")), 4);
    const auto table = connector->GetSQLQueryTable(QStringLiteral("SELECT Comment, Username FROM General"));
    EXPECT_EQ(table->Value(0, QStringLiteral("Comment")).toString(), hostile);
    EXPECT_TRUE(table->IsNull(0, QStringLiteral("Username")));
    // A second statement in one command is refused, not silently dropped or run.
    EXPECT_EQ(ErrorKeyOf([&] {
                  connector->ExecuteSQLStatements(
                      QStringList{QStringLiteral("SELECT 1; DROP TABLE Accounts")});
              }),
              QStringLiteral("DatabaseSqlExecutionError"));
    EXPECT_EQ(Scalar(*connector, QStringLiteral("SELECT count(*) FROM Accounts")), 4);
}

// The callback is called with the statement positioned on a row, and its return value becomes one
// element of the result, in query order. Column indexes start at 0.
TEST_F(ConnectorTest, ReaderQueryMapsEveryRow)
{
    auto connector = Create(QStringLiteral("a.quorvell"));
    const auto names = connector->ExecuteReaderQuery(
        QStringLiteral("SELECT AccountName FROM Accounts WHERE AccountID > ? ORDER BY AccountID"), {0},
        [](const SQLiteStatement &row) { return row.Text(0); });
    // Three names out of four accounts: the condition leaves out the one whose id is not above 0.
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Assets"), QStringLiteral("Income"),
                                           QStringLiteral("Expenses")}));
    EXPECT_EQ(ErrorKeyOf([&] {
                  connector->ExecuteReaderQuery(QStringLiteral("SELECT nope FROM Accounts"), {},
                                                [](const SQLiteStatement &row) { return row.Int(0); });
              }),
              QStringLiteral("DatabaseQueryError"));
}

TEST_F(ConnectorTest, TransactionWorkRollsBackWhenItThrows)
{
    auto connector = Create(QStringLiteral("a.quorvell"));
    // The work gets the open connection itself and signals failure by throwing. The exception
    // still reaches the caller after the rollback, so a caller cannot mistake it for success.
    EXPECT_THROW(connector->ExecuteInTransaction([](SQLiteConnection &db) {
        db.Execute(QStringLiteral("UPDATE General SET Comment = 'changed'"));
        throw std::runtime_error("stop");
    }),
                 std::exception);
    EXPECT_EQ(Scalar(*connector, QStringLiteral("SELECT count(*) FROM General WHERE Comment IS NULL")), 1);
    // Reading the highest id and inserting the next one share a transaction, so no other writer
    // can change the table in between unnoticed. On an empty table this is 0 + 1 = 1. It also
    // shows that the connector is usable again after the rollback.
    connector->ExecuteInTransaction([](SQLiteConnection &db) {
        const qint64 next =
            db.QueryScalar(QStringLiteral("SELECT IFNULL(MAX(TemplateId), 0) + 1 FROM Templates"))
                .toLongLong();
        db.Execute(
            QStringLiteral("INSERT INTO Templates (TemplateId, TemplateName, Text) VALUES (?, 't', 't')"),
            {next});
    });
    EXPECT_EQ(Scalar(*connector, QStringLiteral("SELECT TemplateId FROM Templates")), 1);
}

// SQLite can be told to create a missing file on open, which would turn a mistyped name into a new
// empty database. Open must report the missing file instead and leave the folder as it was.
TEST_F(ConnectorTest, OpenNeverCreatesFilesOrFolders)
{
    SQLiteDatabaseConnector missingFile(QStringLiteral("none.quorvell"), _dir.path() + u'/');
    EXPECT_EQ(ErrorKeyOf([&] { missingFile.Open(); }), QStringLiteral("DatabaseFileNotFoundError"));
    EXPECT_FALSE(QFileInfo::exists(PathOf(QStringLiteral("none.quorvell"))));

    // Neither "sub" nor "deeper" exists, so creating even the first level would be noticed.
    SQLiteDatabaseConnector missingFolder(QStringLiteral("x.quorvell"),
                                          PathOf(QStringLiteral("sub/deeper/")));
    EXPECT_EQ(ErrorKeyOf([&] { missingFolder.Open(); }), QStringLiteral("DatabaseFileNotFoundError"));
    EXPECT_FALSE(QFileInfo::exists(PathOf(QStringLiteral("sub"))));
    // A query reports the missing file as such.
    EXPECT_EQ(ErrorKeyOf([&] { missingFolder.GetSQLQueryTable(QStringLiteral("SELECT 1")); }),
              QStringLiteral("DatabaseFileNotFoundError"));
}

// Without a password, an encrypted file gives the same error as one that is no database, because
// neither shows a readable header. Only when a password was supplied is the failure put down to
// the password.
TEST_F(ConnectorTest, OpenMapsResultCodesToErrors)
{
    CreateSampleFiles();
    const OpenCase cases[] = {
        {"enc.quorvell", "wrong", "DatabaseInvalidPasswordError"},
        {"enc.quorvell", "", "DatabaseConnectionError"},
        {"enc.quorvell", "right", ""},
        {"plain.quorvell", "", ""},
        {"text.quorvell", "", "DatabaseConnectionError"},
    };
    for (const OpenCase &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + c.password);
        SQLiteDatabaseConnector connector(QString::fromUtf8(c.file), _dir.path() + u'/',
                                          QString::fromUtf8(c.password));
        EXPECT_EQ(ErrorKeyOf([&] { connector.Open(); }), QString::fromUtf8(c.key));
        // An empty expected key stands for success, so a refused file must also leave the
        // connector closed.
        EXPECT_EQ(connector.IsOpen(), QString::fromUtf8(c.key).isEmpty());
    }
    // A query surfaces the wrong password as a query failure carrying its text.
    SQLiteDatabaseConnector wrong(QStringLiteral("enc.quorvell"), _dir.path() + u'/',
                                  QStringLiteral("wrong"));
    QString message;
    EXPECT_EQ(ErrorKeyOf([&] { wrong.GetSQLQueryTable(QStringLiteral("SELECT 1")); }, &message),
              QStringLiteral("DatabaseQueryError"));
}

TEST_F(ConnectorTest, LockedFileReadsAsInUse)
{
    auto connector = Create(QStringLiteral("a.quorvell"));
    connector->Close();
    SQLiteConnection other;
    other.Open(PathOf(QStringLiteral("a.quorvell")), SQLiteConnection::Mode::ReadWrite, QString());
    // An exclusive lock keeps out readers as well, so the error comes up although Open changes
    // nothing. It needs a separate connection, since a connection is not blocked by its own lock.
    other.Execute(QStringLiteral("BEGIN EXCLUSIVE"));
    other.Execute(QStringLiteral("UPDATE General SET Comment = 'held'"));
    EXPECT_EQ(ErrorKeyOf([&] { connector->Open(); }), QStringLiteral("DatabaseFileInUseError"));
    SQLiteDatabaseConnector second(QStringLiteral("a.quorvell"), _dir.path() + u'/');
    // A query passes the in-use key through, as it does for a missing file, while a wrong password
    // comes out as DatabaseQueryError.
    EXPECT_EQ(ErrorKeyOf([&] { second.GetSQLQueryTable(QStringLiteral("SELECT 1")); }),
              QStringLiteral("DatabaseFileInUseError"));
    other.Execute(QStringLiteral("ROLLBACK"));
}

TEST_F(ConnectorTest, PasswordNeverReachesTracesOrErrors)
{
    const QString password = QStringLiteral("Tr4ce-Me-Not");
    std::vector<QString> lines;
    // Handler and mask apply to the whole process, and the handler refers to a local vector, so
    // both are reset before the vector goes away.
    General::SetTraceOutputHandler([&](const QString &line) { lines.push_back(line); });
    General::SetTraceMask(General::TraceMask::All);
    std::vector<QString> messages;
    {
        // The block ends while tracing is still on, so whatever the connectors trace while being
        // destroyed is collected too.
        auto connector = Create(QStringLiteral("a.quorvell"), password);
        connector->ChangePassword(password + QStringLiteral("2"));
        connector->Close();
        // After the change above, the original password has become the wrong one, which makes the
        // following calls fail with a password in hand.
        SQLiteDatabaseConnector wrong(QStringLiteral("a.quorvell"), _dir.path() + u'/', password);
        QString message;
        ErrorKeyOf([&] { wrong.Open(); }, &message);
        messages.push_back(message);
        messages.push_back(wrong.TestConnection());
        messages.push_back(wrong.DbConnectionString());
        ErrorKeyOf([&] { SQLiteDatabaseCreator().OpenDB(PathOf(QStringLiteral("a.quorvell")), password); },
                   &message);
        messages.push_back(message);
    }
    General::SetTraceMask(General::TraceMask::None);
    General::SetTraceOutputHandler(nullptr);
    // With no trace lines at all, the search below would pass without having looked at anything.
    EXPECT_FALSE(lines.empty());
    // Only the beginning is searched for. The old and the new password share it, and a shortened
    // password would be found as well.
    for (const QString &text : lines)
        EXPECT_FALSE(text.contains(QStringLiteral("Tr4ce"))) << text.toStdString();
    for (const QString &text : messages)
        EXPECT_FALSE(text.contains(QStringLiteral("Tr4ce"))) << text.toStdString();
}

// OpenDB lifts a stored version below 1 to 1 and leaves others alone: 0 and -3 become 1, 1 stays,
// and 2, from a newer layout, is not lowered.
TEST_F(ConnectorTest, MigrationRaisesOnlyOldVersions)
{
    struct Case
    {
        int stored;
        int expected;
    };
    for (const Case c : {Case{0, 1}, Case{-3, 1}, Case{1, 1}, Case{2, 2}}) {
        SCOPED_TRACE(c.stored);
        // The offset keeps the minus sign out of the name: -3 gives v7 and 2 gives v12.
        const QString name = QStringLiteral("v%1.quorvell").arg(c.stored + 10);
        Create(name)->ExecuteSQLStatements(std::vector<SqlCommand>{
            SqlCommand(QStringLiteral("UPDATE General SET DBVersion = ?"), QVariantList{c.stored})});
        auto opened = SQLiteDatabaseCreator().OpenDB(PathOf(name), QString());
        EXPECT_EQ(Scalar(*opened, QStringLiteral("SELECT DBVersion FROM General")), c.expected);
    }
    // A file without the General table opens and is left alone.
    {
        // The block closes the raw connection before OpenDB looks at the file.
        SQLiteConnection raw;
        DataFileOps::CreateNew(PathOf(QStringLiteral("bare.quorvell")));
        raw.Open(PathOf(QStringLiteral("bare.quorvell")), SQLiteConnection::Mode::ReadWrite, QString());
        raw.Execute(QStringLiteral("CREATE TABLE Other (x)"));
    }
    auto bare = SQLiteDatabaseCreator().OpenDB(PathOf(QStringLiteral("bare.quorvell")), QString());
    // The catalogue still lists just the table Other, so opening added no tables of its own.
    EXPECT_EQ(Scalar(*bare, QStringLiteral("SELECT count(*) FROM sqlite_master")), 1);
}

// The constructor checks its arguments without touching the disk for them: a null name, a null
// folder and a folder made of separators alone are rejected by throwing.
TEST_F(ConnectorTest, NameAndLocationRulesHold)
{
    EXPECT_EQ(ErrorKeyOf([&] { SQLiteDatabaseConnector(QString(), _dir.path()); }),
              QStringLiteral("DatabaseInvalidNameError"));
    EXPECT_EQ(ErrorKeyOf([&] { SQLiteDatabaseConnector(QStringLiteral("a"), QStringLiteral("//")); }),
              QStringLiteral("DatabaseInvalidLocationError"));
    EXPECT_EQ(ErrorKeyOf([&] { SQLiteDatabaseConnector(QStringLiteral("a"), QString()); }),
              QStringLiteral("DatabaseInvalidLocationError"));

    auto connector = Create(QStringLiteral("a.quorvell"));
    ASSERT_TRUE(connector->IsOpen());
    EXPECT_EQ(ErrorKeyOf([&] { connector->SetDbName(QStringLiteral("b.quorvell")); }),
              QStringLiteral("DatabaseNameChangeWhileOpenError"));
    EXPECT_EQ(ErrorKeyOf([&] { connector->SetDbLocation(QStringLiteral("/tmp/elsewhere/")); }),
              QStringLiteral("DatabaseLocationChangeWhileOpenError"));
    // A refused setter leaves the old value in place, so the connector keeps describing the file
    // it really has open.
    EXPECT_EQ(connector->DbName(), QStringLiteral("a.quorvell"));
    EXPECT_EQ(connector->DbLocation(), _dir.path() + u'/');

    // Once closed, the file can be renamed away at once and the connector moved with it.
    connector->Close();
    ASSERT_TRUE(QFile::rename(PathOf(QStringLiteral("a.quorvell")), PathOf(QStringLiteral("b.quorvell"))));
    // The query reopens under the new name; a connector still looking for the old one would fail
    // with the missing-file error.
    connector->SetDbName(QStringLiteral("b.quorvell"));
    EXPECT_EQ(Scalar(*connector, QStringLiteral("SELECT count(*) FROM Accounts")), 4);
}

TEST(SQLiteConnectionTest, CloseIsRefusedWhileAStatementLives)
{
    SQLiteConnection connection;
    connection.OpenInMemory();
    {
        // SQLite refuses to close a connection while a prepared statement on it has not been
        // finalized. The statement is finalized when it leaves this block, which is why the second
        // Close works. The order is a rule for callers: statements must go before their
        // connection.
        SQLiteStatement statement = connection.PrepareSingle(QStringLiteral("SELECT 1"));
        try {
            connection.Close();
            FAIL() << "closed with a live statement";
        } catch (const SQLiteError &e) {
            EXPECT_EQ(e.Code(), SQLITE_BUSY);
        }
        // The refusal must not leave the connection half closed.
        EXPECT_TRUE(connection.IsOpen());
    }
    connection.Close();
    EXPECT_FALSE(connection.IsOpen());
}

TEST(KdfTest, ProcessUsesTheLoweredCountAndRefusesLateChanges)
{
    // Called here so that the test also holds when it runs alone or first.
    SQLiteDatabaseConnector::ConfigureDefaultKdfIterationsIfNeeded();
    // A non-empty environment variable switches the run to the production count; otherwise the
    // lower test count applies.
    if (!qEnvironmentVariableIsEmpty("QUORVELL_TEST_PRODUCTION_KDF"))
        EXPECT_EQ(SQLiteDatabaseConnector::EffectiveKdfIterations(),
                  SQLiteDatabaseConnector::ProductionKdfIterations);
    else
        EXPECT_EQ(SQLiteDatabaseConnector::EffectiveKdfIterations(), FastKdf::Iterations);
    // Once the count is settled it stays fixed for the process. A file keyed with one count cannot
    // be opened with another, so a late change would lock out files already created.
    EXPECT_FALSE(SQLiteDatabaseConnector::SetTestKdfIterations(1000));
}

} // namespace

// The key of an encrypted file is derived once per open, as the library derives it from the
// password and the file's salt: the file's own connection and every reader beside it open with
// that key, and a wrong password is still refused, by the connector and by a key of its own.
TEST_F(ConnectorTest, OneKeyDerivationOpensTheFileAndItsReaders)
{
    // The temporary connector is gone at the end of this statement, before the file is opened
    // again below.
    Create(QStringLiteral("enc.quorvell"), QStringLiteral("right"))
        ->ExecuteSQLStatements(QStringList{QStringLiteral("UPDATE General SET Username = 'Ann'")});
    const QString path = PathOf(QStringLiteral("enc.quorvell"));
    for (const char *password : {"right", "wrong"}) {
        SCOPED_TRACE(password);
        const bool right = std::string(password) == "right";
        // A wrong password gives a key too; deriving does not check it. Only the attempt to read
        // the file shows whether it fits.
        const RawKey key = RawKey::ForFile(path, QString::fromUtf8(password));
        ASSERT_FALSE(key.IsEmpty());
        SQLiteConnection raw;
        if (right) {
            raw.Open(path, SQLiteConnection::Mode::ReadOnly, key);
            EXPECT_EQ(raw.QueryScalar(QStringLiteral("SELECT Username FROM General")).toString(),
                      QStringLiteral("Ann"));
        } else {
            try {
                raw.Open(path, SQLiteConnection::Mode::ReadOnly, key);
                ADD_FAILURE() << "a wrong key opened the file";
            } catch (const SQLiteError &e) {
                // SQLCipher has no special code for a wrong key: the decrypted header makes no
                // sense and the file counts as not a database.
                EXPECT_EQ(e.Code(), SQLITE_NOTADB);
            }
        }

        // The counter covers the whole process, including the derivation for the raw key just
        // above, so only differences from here mean anything.
        const int before = RawKey::DerivationCount();
        SQLiteDatabaseConnector connector(QStringLiteral("enc.quorvell"), _dir.path() + u'/',
                                          QString::fromUtf8(password));
        EXPECT_EQ(ErrorKeyOf([&] { connector.Open(); }),
                  right ? QString() : QStringLiteral("DatabaseInvalidPasswordError"));
        // The derivation counts below apply to a file that did open.
        if (!right) continue;
        EXPECT_EQ(RawKey::DerivationCount(), before + 1);
        for (int reader = 0; reader < 3; ++reader) {
            // Each reader is a connector of its own, owned by the caller, that opens with the key
            // already derived. Three of them leave the counter at before + 1, where deriving anew
            // would have taken it to before + 4.
            std::unique_ptr<SQLiteDatabaseConnector> other = connector.Reader();
            EXPECT_EQ(Scalar(*other, QStringLiteral("SELECT count(*) FROM General WHERE Username = 'Ann'")),
                      1);
        }
        EXPECT_EQ(RawKey::DerivationCount(), before + 1);
        // A closed file's key is gone: the next open derives it again.
        connector.Close();
        connector.Open();
        EXPECT_EQ(RawKey::DerivationCount(), before + 2);
    }
    // A plain file has no key to derive.
    Create(QStringLiteral("plain.quorvell"));
    // An empty key is the normal answer for a null password, not a failure.
    EXPECT_TRUE(RawKey::ForFile(PathOf(QStringLiteral("plain.quorvell")), QString()).IsEmpty());
}

// A derived key that does not open the file is not the verdict on the password: the library then
// derives the key from the password itself, so the right password still opens the file and a
// wrong one is still refused.
TEST_F(ConnectorTest, AKeyThatDoesNotFitFallsBackToTheLibrarysDerivation)
{
    Create(QStringLiteral("enc.quorvell"), QStringLiteral("right"))->Close();
    const QString path = PathOf(QStringLiteral("enc.quorvell"));
    for (const char *password : {"right", "wrong"}) {
        SCOPED_TRACE(password);
        SQLiteDatabaseConnector connector(QStringLiteral("enc.quorvell"), _dir.path() + u'/',
                                          QString::fromUtf8(password));
        // Hands over a key made from a different password, before Open, so the first attempt is
        // bound to fail and the outcome depends on the connector's own password.
        connector.UseKey(std::make_shared<RawKey>(RawKey::ForFile(path, QStringLiteral("another"))));
        const bool right = std::string(password) == "right";
        EXPECT_EQ(ErrorKeyOf([&] { connector.Open(); }),
                  right ? QString() : QStringLiteral("DatabaseInvalidPasswordError"));
        EXPECT_EQ(connector.IsOpen(), right);
    }
}

// The connector's copy of the password is overwritten before its memory goes back to the heap:
// when the password changes and when the file is done with (the window's close disposes it).
TEST_F(ConnectorTest, ThePasswordIsOverwrittenWhenReplacedAndWhenTheFileIsDoneWith)
{
    const QString password = QStringLiteral("Wipe-Me-0ut");
    auto connector = Create(QStringLiteral("a.quorvell"), password);
    std::vector<QString> wiped;
    // The hook receives the buffer after it was overwritten, so a recorded string of zero
    // characters proves the wipe, and its length tells which password was held there.
    SQLiteDatabaseConnector::SetPasswordWipedHookForTests(
        [&wiped](QStringView buffer) { wiped.push_back(buffer.toString()); });
    ASSERT_TRUE(connector->ChangePassword(password + QStringLiteral("2")));
    // One call with 11 zero characters, the length of the old password; a second call or a
    // leftover character would fail the comparison.
    EXPECT_EQ(wiped, std::vector<QString>{QString(password.size(), QChar(0))}) << "the old password";
    // The wipe must not hit the new password, which the connector still needs.
    EXPECT_EQ(Scalar(*connector, QStringLiteral("SELECT count(*) FROM General")), 1);
    wiped.clear();
    connector->Close();
    EXPECT_TRUE(wiped.empty()) << "a closed connector may open again";
    connector->Dispose();
    // The vector was declared after the connector and is destroyed before it, so the hook that
    // refers to it has to be removed by then.
    SQLiteDatabaseConnector::SetPasswordWipedHookForTests(nullptr);
    // The password in use now is one character longer than the first, hence 12 zeros.
    EXPECT_EQ(wiped, std::vector<QString>{QString(password.size() + 1, QChar(0))});
}
