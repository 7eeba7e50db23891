/*
 * Checks that a data file survives being encrypted, given another password and decrypted again.
 * The tests fill a file with Content, take a text Dump, run EncryptDatabase or ChangePassword on
 * the open connector and compare a second Dump with the first, so a lost row, type or trigger
 * shows up as a differing line. Other tests look at the file itself: its bytes after a failure,
 * its permissions and the temporary copies beside it. The connector's static step hook lets a test
 * act in the middle of a replacement, and the fixture clears it afterwards.
 */
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/stat.h>

#include "database/DataFileTestSupport.h"
#include "database/DatabaseFileFormat.h"
#include "support/FolderWatch.h"

namespace {

// The order matters because later rows refer to earlier ones: the transaction uses accounts 10 and
// 11, and the rule uses profile 1 and template 1, the ids that P1 and T1 get in empty tables. The
// values mix text, integers, reals, omitted columns and a blob with a zero byte, so a copy that
// converts or cuts off a value changes the dump.
const QStringList Content = {
    QStringLiteral(
        "INSERT INTO Accounts (AccountID, AccountName, AccountType, IsBookable, ParentAccountID, "
        "StartBalance, CreationDate, Abbreviation) VALUES (10, 'Bank', 1, '1', 1, 12.5, '2024-01-01', 'BK')"),
    QStringLiteral("INSERT INTO Accounts (AccountID, AccountName, AccountType, IsBookable, ParentAccountID, "
                   "CreationDate) VALUES (11, 'Food', 3, '1', 3, '2024-01-01')"),
    QStringLiteral(
        "INSERT INTO Transactions (TransactionID, Date, SourceAccountID, TargetAccountID, Text, Amount, "
        "CreationDate, ImportText) VALUES (7, '2024-05-01', 10, 11, 'Bread', 5.25, '2024-05-01', x'00ff')"),
    QStringLiteral("INSERT INTO Templates (TemplateName, Text) VALUES ('T1', 'a')"),
    QStringLiteral("INSERT INTO Templates (TemplateName, Text) VALUES ('T2', 'b')"),
    QStringLiteral("INSERT INTO Templates (TemplateName, Text) VALUES ('T3', 'c')"),
    // The newest template goes: its id must not come back after a password change.
    QStringLiteral("DELETE FROM Templates WHERE TemplateName = 'T3'"),
    QStringLiteral("INSERT INTO ImportProfiles (ProfileName, AccountID) VALUES ('P1', 10)"),
    QStringLiteral("INSERT INTO ImportProfiles (ProfileName, AccountID) VALUES ('P2', 10)"),
    QStringLiteral("DELETE FROM ImportProfiles WHERE ProfileName = 'P2'"),
    QStringLiteral(
        "INSERT INTO ImportRules (ProfileID, TextPattern1, TemplateId, MatchAmount) VALUES (1, 'x', 1, 3.5)"),
    QStringLiteral("UPDATE General SET Username = 'Ann', Year = 2024"),
};

// Every row of every table (with the storage class of each value) and the whole catalogue.
QStringList Dump(SQLiteDatabaseConnector &connector)
{
    QStringList lines;
    // Sorting by type and name makes the list independent of the order in which a copy creates its
    // objects. The rootpage column is not selected, since page numbers may differ between a file
    // and its copy.
    const auto catalogue = connector.GetSQLQueryTable(
        QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
    for (const DataRow &row : catalogue->Rows())
        lines << row.GetText(QStringLiteral("type")) + u' ' + row.GetText(QStringLiteral("name")) + u' ' +
                     row.GetText(QStringLiteral("sql"));
    for (const DataRow &row : catalogue->Rows()) {
        if (row.GetText(QStringLiteral("type")) != QStringLiteral("table")) continue;
        const QString table = row.GetText(QStringLiteral("name"));
        // Sorting by position works without knowing the column names, but SQLite rejects a
        // position past the last column, so a table with a single column would make this query
        // fail. The catalogue also lists sqlite_sequence, which brings the AUTOINCREMENT counters
        // into the comparison.
        const auto data =
            connector.GetSQLQueryTable(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1, 2").arg(table));
        for (const DataRow &cells : data->Rows()) {
            QString line = table;
            // The type name stands before the value because the integer 1 and the text '1' would
            // otherwise print alike.
            for (const QVariant &cell : cells.Cells())
                line += QStringLiteral(" | ") +
                        QString::fromLatin1(cell.typeName() ? cell.typeName() : "null") + u':' +
                        cell.toString();
            lines << line;
        }
    }
    return lines;
}

class EncryptionTest : public DataFileTest
{
protected:
    // The hook is static and outlives the test that sets it. It may throw or hold references to
    // locals of the test body, so it must be gone before the next test, also when an ASSERT leaves
    // the body early.
    void TearDown() override { SQLiteDatabaseConnector::SetReplaceStepHookForTests(nullptr); }

    // Returns an open connector on a new file holding Content; a null password makes a plain file.
    // The check is an EXPECT because gtest's ASSERT macros only work in functions returning void.
    std::shared_ptr<SQLiteDatabaseConnector> Filled(const QString &name, const QString &password = QString())
    {
        auto connector = Create(name, password);
        EXPECT_TRUE(connector->ExecuteSQLStatements(Content));
        return connector;
    }
};

// Walks one file through plain, encrypted, new password, same password again and back to plain,
// with the same connector throughout. The dump taken at the start is the yardstick for all four
// steps.
TEST_F(EncryptionTest, EncryptChangeAndRemoveKeepEveryRowAndTheSequences)
{
    const QString path = PathOf(QStringLiteral("a.quorvell"));
    auto connector = Filled(QStringLiteral("a.quorvell"));
    const QStringList before = Dump(*connector);
    // Guards the comparisons below: two empty dumps would be equal as well.
    ASSERT_GT(before.size(), 40);
    EXPECT_FALSE(SQLiteDatabaseCreator::MightBeEncryptedDatabase(path));

    struct Step
    {
        const char *password;
        bool encrypt;
    };
    // Only the first step starts from a plain file and needs EncryptDatabase; the others go
    // through ChangePassword, where the empty password takes the encryption away. Repeating "two"
    // shows that changing to the password already in use works too.
    for (const Step step : {Step{"one", true}, Step{"two", false}, Step{"two", false}, Step{"", false}}) {
        const QString password = QString::fromUtf8(step.password);
        SCOPED_TRACE(step.password);
        ASSERT_TRUE(step.encrypt ? connector->EncryptDatabase(password)
                                 : connector->ChangePassword(password));
        EXPECT_TRUE(connector->IsOpen());
        EXPECT_EQ(SQLiteDatabaseCreator::MightBeEncryptedDatabase(path), !password.isEmpty());
        if (password.isEmpty()) {
            // The step's password is empty but not null, yet the connector must report a null one
            // once the file is plain.
            EXPECT_TRUE(connector->Password().isNull());
        } else {
            EXPECT_EQ(connector->Password(), password);
        }
        EXPECT_EQ(Dump(*connector), before);
        // These are the names the replacement uses for its working files next to the data file;
        // none may remain after a success.
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".encrypted.tmp")));
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".rekey.tmp")));
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".src.tmp")));

        // A fresh open needs exactly the new key.
        connector->Close();
        auto reopened = SQLiteDatabaseCreator().OpenDB(path, password);
        EXPECT_EQ(Dump(*reopened), before);
        reopened->Close();
        if (!password.isEmpty()) {
            // OpenDB reports the wrong key as a connection error, whereas the connector's own Open
            // has a separate key for a wrong password.
            EXPECT_EQ(ErrorKeyOf([&] { SQLiteDatabaseCreator().OpenDB(path, QStringLiteral("one-off")); }),
                      QStringLiteral("DatabaseConnectionError"));
        }
        // Reopening uses the password the connector now holds, and the next step needs an open
        // file, since ChangePassword throws DatabaseNotOpenError otherwise.
        connector->Open();
    }

    // New rows continue after every id ever handed out, deleted ones included.
    ASSERT_TRUE(connector->ExecuteSQLStatements(QStringList{
        QStringLiteral("INSERT INTO Templates (TemplateName, Text) VALUES ('T4', 'd')"),
        QStringLiteral("INSERT INTO ImportProfiles (ProfileName, AccountID) VALUES ('P3', 10)"),
    }));
    // T3 had id 3 and was deleted, so the highest id left is 2. A copy that lost the counter would
    // hand out 3 again instead of 4.
    EXPECT_EQ(
        Scalar(*connector, QStringLiteral("SELECT TemplateId FROM Templates WHERE TemplateName = 'T4'")), 4);
    // The same for profiles: P2 had id 2, so a lost counter would give P3 the id 2.
    EXPECT_EQ(
        Scalar(*connector, QStringLiteral("SELECT ProfileID FROM ImportProfiles WHERE ProfileName = 'P3'")),
        3);
}

// With WriteProtect set, triggers reject writes to the tables. Copying must therefore get the rows
// across without being stopped by the triggers it also has to carry over, on the encrypting path
// and on the password path alike.
TEST_F(EncryptionTest, WriteProtectedFileIsCopiedWhole)
{
    auto connector = Filled(QStringLiteral("a.quorvell"));
    // Comes after Filled, because the inserts of Content would be refused once the flag is set.
    ASSERT_TRUE(connector->ExecuteSQLStatements(
        QStringList{QStringLiteral("UPDATE General SET WriteProtect = '1'")}));
    const QStringList before = Dump(*connector);
    ASSERT_TRUE(connector->EncryptDatabase(QStringLiteral("pw")));
    EXPECT_EQ(Dump(*connector), before);
    ASSERT_TRUE(connector->ChangePassword(QStringLiteral("pw2")));
    EXPECT_EQ(Dump(*connector), before);
    // The triggers came along and still guard the file.
    EXPECT_EQ(ErrorKeyOf([&] {
                  // SQLite triggers fire per row, so this DELETE fails only because T1 and T2 are
                  // there to be deleted.
                  connector->ExecuteSQLStatements(QStringList{QStringLiteral("DELETE FROM Templates")});
              }),
              QStringLiteral("DatabaseSqlExecutionError"));
}

// Two kinds of refusal are told apart: a missing password returns false and changes nothing, while
// a closed file throws.
TEST_F(EncryptionTest, RefusesWithoutAnOpenFileOrAPassword)
{
    auto connector = Filled(QStringLiteral("a.quorvell"));
    const QString path = PathOf(QStringLiteral("a.quorvell"));
    EXPECT_FALSE(connector->EncryptDatabase(QString()));
    EXPECT_FALSE(connector->EncryptDatabase(QStringLiteral("")));
    EXPECT_TRUE(connector->IsOpen());
    EXPECT_FALSE(SQLiteDatabaseCreator::MightBeEncryptedDatabase(path));
    connector->Close();
    EXPECT_EQ(ErrorKeyOf([&] { connector->EncryptDatabase(QStringLiteral("x")); }),
              QStringLiteral("DatabaseNotOpenError"));
    EXPECT_EQ(ErrorKeyOf([&] { connector->ChangePassword(QStringLiteral("x")); }),
              QStringLiteral("DatabaseNotOpenError"));
    // Encrypting a file that already has a key fails in the copy and keeps the file.
    auto keyed = Filled(QStringLiteral("k.quorvell"), QStringLiteral("pw"));
    // Read before the close and reopen, so the comparison at the end covers those two as well as
    // the failed encryption.
    const QByteArray bytes = ReadAll(PathOf(QStringLiteral("k.quorvell")));
    keyed->Close();
    keyed->Open();
    EXPECT_EQ(ErrorKeyOf([&] { keyed->EncryptDatabase(QStringLiteral("other")); }),
              QStringLiteral("DatabaseEncryptionError"));
    EXPECT_EQ(ReadAll(PathOf(QStringLiteral("k.quorvell"))), bytes);
}

// A failure at any step before the rename leaves the original file as it was, still opening
// with its old key; the next attempt succeeds.
TEST_F(EncryptionTest, FailureDuringReplaceLeavesTheOriginalIntact)
{
    // Numbers the files f0 to f5, one for each pairing of three steps and two operations, so no
    // case inherits the file of another.
    int n = 0;
    for (const char *step : {"copied", "verified", "synced"}) {
        for (const bool encrypt : {true, false}) {
            SCOPED_TRACE(std::string(step) + (encrypt ? " encrypt" : " change"));
            const QString name = QStringLiteral("f%1.quorvell").arg(n++);
            const QString oldPassword = encrypt ? QString() : QStringLiteral("old");
            auto connector = Filled(name, oldPassword);
            const QStringList before = Dump(*connector);
            // The bytes are taken with the connector closed, as the file rests on disk; the
            // operation then needs it open again.
            connector->Close();
            const QByteArray bytes = ReadAll(PathOf(name));
            connector->Open();

            // The hook is called with the name of the step just reached and throws at the chosen
            // one. It throws a plain runtime_error, so the localized key expected below shows that
            // the connector wraps it and keeps its text.
            SQLiteDatabaseConnector::SetReplaceStepHookForTests([step](const char *current) {
                if (std::strcmp(step, current) == 0) throw std::runtime_error("disk full");
            });
            QString message;
            const QString key = ErrorKeyOf(
                [&] {
                    encrypt ? connector->EncryptDatabase(QStringLiteral("new"))
                            : connector->ChangePassword(QStringLiteral("new"));
                },
                &message);
            EXPECT_EQ(key, encrypt ? QStringLiteral("DatabaseEncryptionError")
                                   : QStringLiteral("DatabasePasswordChangeError"));
            EXPECT_TRUE(message.contains(QStringLiteral("disk full"))) << message.toStdString();
            EXPECT_EQ(ReadAll(PathOf(name)), bytes);
            // A failed replacement leaves the connector closed but still holding the old password.
            // The Dump below then opens the file by itself, which also gives the retry the open
            // connector it needs.
            EXPECT_FALSE(connector->IsOpen());
            EXPECT_EQ(connector->Password(), oldPassword);
            EXPECT_EQ(Dump(*connector), before);

            // Without this the retry would fail at the same step.
            SQLiteDatabaseConnector::SetReplaceStepHookForTests(nullptr);
            EXPECT_TRUE(encrypt ? connector->EncryptDatabase(QStringLiteral("new"))
                                : connector->ChangePassword(QStringLiteral("new")));
            EXPECT_EQ(Dump(*connector), before);
        }
    }
}

// The names of the working files are predictable, so something may already lie there. Writing
// through a link would overwrite the victim, and renaming a link into place would turn the data
// file into a link; both are checked.
TEST_F(EncryptionTest, PlantedLinksAndStaleTempFilesAreNotFollowed)
{
    const QString path = PathOf(QStringLiteral("a.quorvell"));
    const QString victim = PathOf(QStringLiteral("victim.txt"));
    WriteAll(victim, "keep me");
    auto connector = Filled(QStringLiteral("a.quorvell"));
    const QStringList before = Dump(*connector);
    ASSERT_TRUE(QFile::link(victim, path + QStringLiteral(".encrypted.tmp")));
    ASSERT_TRUE(QFile::link(victim, path + QStringLiteral(".src.tmp")));
    ASSERT_TRUE(connector->EncryptDatabase(QStringLiteral("pw")));
    EXPECT_EQ(ReadAll(victim), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".src.tmp")));
    EXPECT_EQ(Dump(*connector), before);

    // Now ordinary leftovers instead of links, under the name ChangePassword uses for its copy.
    // They must be replaced, not appended to or taken as a reason to fail.
    WriteAll(path + QStringLiteral(".rekey.tmp"), "stale");
    WriteAll(path + QStringLiteral(".src.tmp"), "stale");
    ASSERT_TRUE(connector->ChangePassword(QStringLiteral("pw2")));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".rekey.tmp")));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".src.tmp")));
    EXPECT_EQ(Dump(*connector), before);
}

// The copy is private while it is built, and it only ever takes the original's place by rename:
// the original's name is never removed, so no crash can leave the folder without the file.
TEST_F(EncryptionTest, ReplaceNeverRemovesTheOriginalAndKeepsTheCopyPrivate)
{
    const QString path = PathOf(QStringLiteral("a.quorvell"));
    auto connector = Filled(QStringLiteral("a.quorvell"));
    // A mode wider than 0600 on the original shows that the copy does not simply take over the
    // original's mode while it is being built.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    FolderWatch watch(QFileInfo(path).absolutePath());
    // A watch that does not work would report no removals and let the test pass for nothing.
    ASSERT_TRUE(watch.Valid());
    struct Operation
    {
        const char *name;
        std::function<bool()> run;
        const char *temp;
    };
    // The order is part of the test: the file must be encrypted before its password can be
    // changed, and have a key before it can be removed. The last two build their copy under the
    // same name.
    const Operation operations[] = {
        {"encrypt", [&] { return connector->EncryptDatabase(QStringLiteral("one")); }, ".encrypted.tmp"},
        {"change", [&] { return connector->ChangePassword(QStringLiteral("two")); }, ".rekey.tmp"},
        {"remove", [&] { return connector->ChangePassword(QString()); }, ".rekey.tmp"},
    };
    for (const Operation &operation : operations) {
        SCOPED_TRACE(operation.name);
        // Stays 0 when the hook never sees "copied" or the copy is not found under its expected
        // name, so the check for 0600 fails in those cases too.
        mode_t modeWhileCopied = 0;
        SQLiteDatabaseConnector::SetReplaceStepHookForTests([&](const char *step) {
            struct stat st
            {
            };
            // At "copied" the copy exists but has not yet been renamed, the one moment to see its
            // mode under the temporary name. The mask drops the file type bits from st_mode.
            if (std::strcmp(step, "copied") == 0 &&
                ::stat(QFile::encodeName(path + QString::fromLatin1(operation.temp)).constData(), &st) == 0)
                modeWhileCopied = st.st_mode & 0777;
        });
        ASSERT_TRUE(operation.run());
        EXPECT_EQ(modeWhileCopied, 0600u);
        EXPECT_FALSE(watch.Removed().contains(QStringLiteral("a.quorvell")));
    }
}

TEST_F(EncryptionTest, ReplacedFileKeepsItsPermissions)
{
    const QString path = PathOf(QStringLiteral("a.quorvell"));
    auto connector = Filled(QStringLiteral("a.quorvell"));
    // 0640 differs from the 0600 of the copy in progress, so the final check fails unless the
    // original's mode is carried over to the new file.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(connector->EncryptDatabase(QStringLiteral("pw")));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

} // namespace
