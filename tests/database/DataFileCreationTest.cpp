/*
 * Checks how data files are recognised, created, opened and protected. Header bytes and path texts
 * are judged by static checks that need no open database, while CreateDB and OpenDB return a
 * connector or throw an error whose key the tests compare. Files are set up through PathOf, Create
 * and CreateSampleFiles. Several tests look at the disk afterwards, because a failed call must
 * neither leave a new file behind nor change an existing one.
 */
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "database/DataFileTestSupport.h"
#include "database/DatabaseFileFormat.h"

namespace {

using Format = DatabaseFileFormat::Format;

// Adds nothing to its base; it gives these tests a suite name of their own.
class CreationTest : public DataFileTest
{
};

TEST_F(CreationTest, HeadersAreToldApart)
{
    const QByteArray sqlite = DatabaseFileFormat::SQLiteHeader();
    // The length is given because the literal begins with a zero byte, where a plain C string
    // would end: 4 bytes, 15 letters and blanks, 2 more zeros.
    const QByteArray legacy("\x00\x01\x00\x00Standard Jet DB\x00\x00", 21);
    Create(QStringLiteral("enc.quorvell"), QStringLiteral("pw"));
    Create(QStringLiteral("plain.quorvell"));
    ASSERT_TRUE(QDir().mkpath(PathOf(QStringLiteral("folder.quorvell"))));

    struct Case
    {
        const char *name;
        QByteArray content; // written unless empty and the file exists already
        Format format;
        // True for files of at least 16 bytes that lack the SQLite header. Plain text of 100 bytes
        // qualifies, since encrypted content cannot be told from other bytes.
        bool mightBeEncrypted;
    };
    const Case cases[] = {
        {"plain.quorvell", {}, Format::SQLite, false},
        {"enc.quorvell", {}, Format::Unknown, true},
        {"header16.bin", sqlite, Format::SQLite, false},
        {"header15.bin", sqlite.left(15), Format::Unknown, false},
        {"legacy16.vesk", legacy.left(16), Format::AccessJet, true},
        {"legacy15.vesk", legacy.left(15), Format::Unknown, false},
        {"legacy4.vesk", legacy.left(4), Format::Unknown, false},
        {"text.txt", QByteArray(100, 'x'), Format::Unknown, true},
        {"missing.quorvell", {}, Format::Unknown, false},
        {"folder.quorvell", {}, Format::Unknown, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = PathOf(QString::fromLatin1(c.name));
        // Without content the path stays as prepared: a created file, a folder or nothing at all.
        if (!c.content.isEmpty()) WriteAll(path, c.content);
        EXPECT_EQ(DatabaseFileFormat::DetectFormat(path), c.format);
        EXPECT_EQ(DatabaseFileFormat::IsAccessDatabase(path), c.format == Format::AccessJet);
        EXPECT_EQ(SQLiteDatabaseCreator::MightBeEncryptedDatabase(path), c.mightBeEncrypted);
        // Without a password the header decides. With one, the next check accepts even the missing
        // file, so that answer says nothing about the content and the key is tested on opening.
        EXPECT_EQ(SQLiteDatabaseCreator::IsValidSQLiteFile(path, QString()), c.format == Format::SQLite);
        EXPECT_TRUE(SQLiteDatabaseCreator::IsValidSQLiteFile(path, QStringLiteral("pw")));
    }
    EXPECT_EQ(DatabaseFileFormat::DetectFormat(QString()), Format::Unknown);
    EXPECT_TRUE(DatabaseFileFormat::MatchesHeader(sqlite, sqlite.left(4)));
    // Data shorter than the header cannot match, even if all its bytes agree.
    EXPECT_FALSE(DatabaseFileFormat::MatchesHeader(sqlite.left(3), sqlite.left(4)));
}

TEST_F(CreationTest, PathRules)
{
    struct Case
    {
        QString path;
        bool valid;
    };
    // The text of the path is judged, not the disk: a.quorvell does not exist and is valid. Blank
    // paths, a zero character inside and paths that end in a slash are refused.
    const Case cases[] = {
        {PathOf(QStringLiteral("a.quorvell")), true},
        {QStringLiteral("relative.quorvell"), true},
        {QString(), false},
        {QStringLiteral("   "), false},
        {PathOf(QStringLiteral("a")) + QChar(u'\0') + QStringLiteral("b"), false},
        {PathOf(QStringLiteral("folder/")), false},
        {QStringLiteral("/"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(SQLiteDatabaseCreator::IsValidDatabasePath(c.path), c.valid);
    }
}

TEST_F(CreationTest, CreateMakesTheFolderAndRefusesExistingFiles)
{
    const QString nested = PathOf(QStringLiteral("new/sub/a.quorvell"));
    auto connector = SQLiteDatabaseCreator().CreateDB(nested, QString());
    EXPECT_TRUE(connector->IsOpen());
    EXPECT_EQ(connector->DbName(), QStringLiteral("a.quorvell"));
    EXPECT_EQ(connector->DbLocation(), PathOf(QStringLiteral("new/sub/")));
    // Closed before its bytes are read, so that the comparison below sees a file nobody is writing
    // to.
    connector->Close();

    const QByteArray bytes = ReadAll(nested);
    QString message;
    EXPECT_EQ(ErrorKeyOf([&] { SQLiteDatabaseCreator().CreateDB(nested, QStringLiteral("pw")); }, &message),
              QStringLiteral("DatabaseFileAlreadyExistsError"));
    EXPECT_TRUE(message.contains(nested));
    // The refused call, though it brought a password, left the existing file as it was.
    EXPECT_EQ(ReadAll(nested), bytes);

    // A dangling link counts as an existing file: nothing is created through it.
    const QString link = PathOf(QStringLiteral("link.quorvell"));
    // The target's folder does not exist. A plain exists check follows the link and would report
    // nothing there.
    ASSERT_TRUE(QFile::link(PathOf(QStringLiteral("nowhere/target")), link));
    EXPECT_EQ(ErrorKeyOf([&] { SQLiteDatabaseCreator().CreateDB(link, QString()); }),
              QStringLiteral("DatabaseFileAlreadyExistsError"));

    EXPECT_EQ(ErrorKeyOf([&] { SQLiteDatabaseCreator().CreateDB(QString(), QString()); }),
              QStringLiteral("DatabaseNoFileNameError"));
    EXPECT_EQ(
        ErrorKeyOf([&] { SQLiteDatabaseCreator().CreateDB(PathOf(QStringLiteral("dir/")), QString()); }),
        QStringLiteral("DatabaseInvalidPathError"));
    // A file right in the root folder has the location "//", which the connector refuses.
    EXPECT_EQ(ErrorKeyOf([&] {
                  SQLiteDatabaseCreator().CreateDB(QStringLiteral("/quorvell-root-test.quorvell"), QString());
              }),
              QStringLiteral("DatabaseInvalidLocationError"));
    // The refusal must leave nothing in the root folder.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/quorvell-root-test.quorvell")));
}

TEST_F(CreationTest, FailedCreationRemovesTheFileItCreated)
{
    // The journal's name is taken by a folder, so the first write of the schema fails.
    const QString path = PathOf(QStringLiteral("a.quorvell"));
    // SQLite keeps its rollback journal beside the data file under this name.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("-journal")));
    EXPECT_EQ(ErrorKeyOf([&] { SQLiteDatabaseCreator().CreateDB(path, QString()); }),
              QStringLiteral("DatabaseTableCreationError"));
    EXPECT_FALSE(QFileInfo::exists(path));
    // The cleanup takes away the file that the call made, but not the folder it found there.
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("-journal")).isDir());
}

TEST_F(CreationTest, CreatedFilesOpenOnlyWithTheirKey)
{
    const QString enc = PathOf(QStringLiteral("enc.quorvell"));
    CreateSampleFiles();
    // The last text is the expected key, empty for success. Without a password, a file lacking the
    // SQLite header fails as an invalid path; with a wrong or needless one, the connection fails.
    const OpenCase cases[] = {
        {"enc.quorvell", "right", ""},
        {"enc.quorvell", "wrong", "DatabaseConnectionError"},
        {"enc.quorvell", "", "DatabaseInvalidPathError"},
        {"plain.quorvell", "", ""},
        {"plain.quorvell", "pw", "DatabaseConnectionError"},
        {"text.quorvell", "", "DatabaseInvalidPathError"},
        {"text.quorvell", "pw", "DatabaseConnectionError"},
        {"missing.quorvell", "", "DatabaseFileNotFoundError"},
        {"no/such/folder.quorvell", "", "DatabaseFileNotFoundError"},
    };
    for (const OpenCase &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + c.password);
        const QString path = PathOf(QString::fromLatin1(c.file));
        std::shared_ptr<SQLiteDatabaseConnector> connector;
        EXPECT_EQ(ErrorKeyOf([&] {
                      connector = SQLiteDatabaseCreator().OpenDB(path, QString::fromLatin1(c.password));
                  }),
                  QString::fromLatin1(c.key));
        // Set only when opening succeeded. The query then shows that the content can really be
        // read.
        if (connector) {
            EXPECT_EQ(Scalar(*connector, QStringLiteral("SELECT count(*) FROM Accounts")), 4);
        }
    }
    // Opening never creates what is missing.
    EXPECT_FALSE(QFileInfo::exists(PathOf(QStringLiteral("missing.quorvell"))));
    EXPECT_FALSE(QFileInfo::exists(PathOf(QStringLiteral("no"))));

    // An existing empty file opens as an empty database.
    WriteAll(PathOf(QStringLiteral("empty.quorvell")), QByteArray());
    auto empty = SQLiteDatabaseCreator().OpenDB(PathOf(QStringLiteral("empty.quorvell")), QString());
    // No entries in sqlite_master means that opening added no tables.
    EXPECT_EQ(Scalar(*empty, QStringLiteral("SELECT count(*) FROM sqlite_master")), 0);
}

// A new data file is for its owner's eyes only, whatever the umask leaves; a password removed
// later does not open it to others. An existing file keeps the mode its owner gave it.
TEST_F(CreationTest, NewFilesAreUserOnlyAndReplacedFilesKeepTheirMode)
{
    // This umask would leave an ordinary new file at 0644, so 0600 below has to come from the
    // creation itself. It holds for the whole process and is put back at the end.
    const mode_t umaskBefore = ::umask(022);
    const auto modeOf = [this](const char *name) {
        struct stat st
        {
        };
        EXPECT_EQ(::stat(QFile::encodeName(PathOf(QString::fromLatin1(name))).constData(), &st), 0) << name;
        // Drops the file-type bits and keeps the permissions.
        return st.st_mode & 07777;
    };
    for (const char *password : {"", "pw"}) {
        SCOPED_TRACE(password);
        const char *name = *password ? "enc.quorvell" : "plain.quorvell";
        auto connector = Create(QString::fromLatin1(name), QString::fromLatin1(password));
        EXPECT_EQ(modeOf(name), 0600u);
        if (*password) {
            ASSERT_TRUE(connector->ChangePassword(QString()));
            EXPECT_EQ(modeOf(name), 0600u) << "after the password was removed";
        }
        // 0640 differs from both 0600 and 0644, so the check after the re-key can tell a kept mode
        // from one set anew.
        ASSERT_EQ(::chmod(QFile::encodeName(PathOf(QString::fromLatin1(name))).constData(), 0640), 0);
        ASSERT_TRUE(*password ? connector->ChangePassword(QStringLiteral("new"))
                              : connector->EncryptDatabase(QStringLiteral("new")));
        EXPECT_EQ(modeOf(name), 0640u) << "a re-key keeps the owner's choice";
        connector->Close();
    }
    ::umask(umaskBefore);
}

// No permission to read is said as such, not as "in use by another application".
TEST_F(CreationTest, AnUnreadableFileIsReportedAsUnreadable)
{
    // Permission bits do not stop root, so the file would open and the test would fail.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const QString path = PathOf(QStringLiteral("a.quorvell"));
    Create(QStringLiteral("a.quorvell"))->Close();
    // Takes the right to read even from the owner, but the file can still be found, so the error
    // must not be that it is missing.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    EXPECT_FALSE(SQLiteDatabaseCreator::CanAccessFileForReading(path));
    EXPECT_EQ(ErrorKeyOf([&] { SQLiteDatabaseCreator().OpenDB(path, QString()); }),
              QStringLiteral("DataFileNotReadableError"));
}

} // namespace
