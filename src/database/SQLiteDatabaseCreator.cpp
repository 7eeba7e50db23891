/*
 * Creates and opens SQLite data files and hands back a connector that is already open. Creation
 * checks the path, makes the folder, creates the file and only then runs the schema script through
 * the connector; once the file exists, a failure removes it again. Opening goes through one
 * private method that checks the file first, opens it, compares its tables with the creation
 * script if asked, and migrates last. The only thing kept between calls is the list of required
 * columns, built on first use.
 */
#include "database/SQLiteDatabaseCreator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sqlcipher/sqlite3.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/LocalizedException.h"
#include "core/LocalizedExceptions.h"
#include "database/DataFileOps.h"
#include "database/DatabaseFileFormat.h"
#include "database/RawKey.h"
#include "database/SQLiteConnection.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteError.h"
#include "database/SQLiteSchemaDefinition.h"
#include "database/SQLiteStatement.h"

using DbErrors = LocalizedExceptions::Database;

namespace {
// For "/data/books/2024.db" the folder is "/data/books" and the name "2024.db". The folder has no
// closing slash there, so the connector is given the folder plus "/".
struct PathParts
{
    QString full;
    QString folder;
    QString name;
};

PathParts Split(const QString &path)
{
    PathParts parts;
    parts.full = SQLiteDatabaseCreator::FullPath(path);
    const QFileInfo info(parts.full);
    parts.folder = info.path();
    parts.name = info.fileName();
    return parts;
}

// lstat does not follow links, so a symbolic link whose target is gone still counts as existing,
// where QFileInfo::exists would report nothing there.
bool ExistsAsAnything(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The tables and columns every data file has, read once from the creation script run in memory.
const std::vector<std::pair<QString, QStringList>> &RequiredColumns()
{
    // A static initializer runs once, even with several threads. If it throws, nothing is stored
    // and the next call tries again.
    static const std::vector<std::pair<QString, QStringList>> required = [] {
        std::vector<std::pair<QString, QStringList>> tables;
        SQLiteConnection memory;
        memory.OpenInMemory();
        for (const QStringList &script :
             {SQLiteSchemaDefinition::GetGeneralTableSql(), SQLiteSchemaDefinition::GetAccountsTableSql(),
              SQLiteSchemaDefinition::GetTransactionsTableSql(),
              SQLiteSchemaDefinition::GetTemplatesTableSql()}) {
            for (const QString &sql : script)
                memory.Execute(sql);
        }
        // The scripts must have run by now: table_info returns no rows for an unknown table, which
        // would leave that table without required columns.
        for (const char *name : {"General", "Accounts", "Transactions", "Templates"}) {
            QStringList columns;
            SQLiteStatement info =
                memory.PrepareSingle(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QLatin1String(name)));
            // Column 1 of a table_info row is the column's name; column 0 is its position.
            while (info.Step())
                columns.append(info.Text(1));
            tables.emplace_back(QString::fromLatin1(name), columns);
        }
        memory.Close();
        return tables;
    }();
    return required;
}

// True when the failure comes from a full disk, however deeply it is wrapped.
bool IsDiskFull(std::exception_ptr failure)
{
    // Each pass removes one layer. A LocalizedException around an SQLiteError with SQLITE_FULL
    // gives true on the second pass; one without an inner exception makes the pointer null and
    // ends the loop with false.
    while (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const SQLiteError &e) {
            return e.Code() == SQLITE_FULL;
        } catch (const LocalizedException &e) {
            // The exception being handled lives until its handler ends, so the pointer that held
            // it may be replaced here.
            failure = e.InnerException();
        } catch (...) {
            return false;
        }
    }
    return false;
}

// Removes a file this call created, with the journal the library may have left beside it.
void RemoveCreatedFile(const QString &path)
{
    // Each file has its own try, so a failure on the first does not keep the second from being
    // removed. Errors are dropped because the caller is about to report the failure that led here.
    for (const QString &file : {path, path + QStringLiteral("-journal")}) {
        try {
            DataFileOps::RemoveIfExists(file);
        } catch (const std::exception &) {
        }
    }
}
} // namespace

// Works on the text alone and resolves no links: with "/home/u" as the current folder,
// "books/../a.db" becomes "/home/u/a.db". Trimming serves only the blank test; spaces at the ends
// of a path stay in the result.
QString SQLiteDatabaseCreator::FullPath(const QString &path)
{
    if (path.trimmed().isEmpty() || path.contains(QChar(u'\0'))) return QString();
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The closing slash is tested on the path as given, because cleaning removes it: "/data/books/"
// would become "/data/books" and pass as a file named "books".
bool SQLiteDatabaseCreator::IsValidDatabasePath(const QString &path)
{
    if (path.isNull() || path.trimmed().isEmpty() || path.contains(QChar(u'\0'))) return false;
    // A trailing separator names a folder: there is no file name.
    if (path.endsWith(u'/')) return false;
    const QString full = FullPath(path);
    // A path can also turn into the root by cleaning: "/a/.." does not end in a slash but becomes
    // "/".
    if (full.isEmpty() || full.endsWith(u'/')) return false;
    const QFileInfo info(full);
    const QString name = info.fileName();
    return !info.path().isEmpty() && !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(u'\0'));
}

// Really opens the file instead of reading its permission bits, so the answer holds for this
// process at this moment. The QFile closes it again on return.
bool SQLiteDatabaseCreator::CanAccessFileForReading(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

// Only a hint: a long enough text file or picture also gives true, since nothing but the header is
// compared.
bool SQLiteDatabaseCreator::MightBeEncryptedDatabase(const QString &path)
{
    const QByteArray header = DatabaseFileFormat::ReadHeader(path);
    if (header.isEmpty()) return false;
    return !DatabaseFileFormat::MatchesHeader(header, DatabaseFileFormat::SQLiteHeader());
}

bool SQLiteDatabaseCreator::IsValidSQLiteFile(const QString &path, const QString &password)
{
    // The file is not touched here, so a wrong password passes too and shows only when the file is
    // opened.
    if (!password.isEmpty()) return true;
    const QByteArray header = DatabaseFileFormat::ReadHeader(path);
    return !header.isEmpty() && DatabaseFileFormat::MatchesHeader(header, DatabaseFileFormat::SQLiteHeader());
}

// A null result from TestConnection means success. A reported error and a thrown one both become
// false, so the caller does not learn the reason.
bool SQLiteDatabaseCreator::VerifyDatabaseConnectivity(SQLiteDatabaseConnector &connector)
{
    try {
        return connector.TestConnection().isNull();
    } catch (const std::exception &) {
        return false;
    }
}

namespace {
// Needs an open connection. quick_check answers with the single row "ok" for a sound file and with
// descriptions of the problems otherwise, so any other text is a failure.
void QuickCheck(SQLiteConnection &check, const QString &path)
{
    if (check.QueryScalar(QStringLiteral("PRAGMA quick_check")).toString() != QStringLiteral("ok"))
        throw std::runtime_error("The new file failed its consistency check: " + path.toStdString());
    check.Close();
}
} // namespace

void SQLiteDatabaseCreator::VerifyNewFile(const QString &path, const QString &password)
{
    SQLiteConnection check;
    check.Open(path, SQLiteConnection::Mode::ReadOnly, password);
    QuickCheck(check, path);
}

// Tries the derived key first and falls back to VerifyNewFile with the password when there is no
// password, the key is empty or it does not fit. A failed consistency check is no reason to fall
// back: it leaves as an exception.
std::shared_ptr<const RawKey> SQLiteDatabaseCreator::VerifyNewFileAndKeepKey(const QString &path,
                                                                             const QString &password)
{
    if (!password.isEmpty()) {
        auto key = std::make_shared<RawKey>(RawKey::ForFile(path, password));
        if (!key->IsEmpty()) {
            SQLiteConnection check;
            try {
                check.Open(path, SQLiteConnection::Mode::ReadOnly, *key);
            } catch (const SQLiteError &e) {
                // A key that does not fit: the password as the library derives it decides.
                if (e.Code() != SQLITE_NOTADB) throw;
                // The null pointer skips the block below and leads to the password check at the
                // end.
                key.reset();
            }
            if (key) {
                QuickCheck(check, path);
                return key;
            }
        }
    }
    VerifyNewFile(path, password);
    return nullptr;
}

bool SQLiteDatabaseCreator::CreateTables(SQLiteDatabaseConnector &connector)
{
    try {
        return connector.ExecuteSQLStatements(SQLiteSchemaDefinition::GetAllSchemaAndDataSql());
    } catch (const std::exception &) {
        // The cause is kept inside the new exception; IsDiskFull later looks for the SQLiteError
        // there.
        throw LocalizedException(QStringLiteral("DatabaseTableCreationError"), std::current_exception());
    }
}

std::shared_ptr<SQLiteDatabaseConnector>
SQLiteDatabaseCreator::CreateDB(const QString &path, const QString &password, mode_t mode) const
{
    if (path.isEmpty()) throw DbErrors::NoFileNameProvided();
    // Tells the handlers whether the file is ours to delete. It turns true only after CreateNew
    // succeeded, so a file that was there before is left alone. By then the connector exists too,
    // so the handlers can use it without a null test.
    bool created = false;
    std::shared_ptr<SQLiteDatabaseConnector> connector;
    PathParts parts;
    try {
        parts = Split(path);
        // The validity check gets the path as given, not the full form, which has already lost a
        // closing slash.
        if (parts.full.isEmpty() || !IsValidDatabasePath(path) || parts.folder.isEmpty())
            throw DbErrors::InvalidPath(parts.full.isEmpty() ? path : parts.full);

        // mkpath also makes missing parent folders. They stay when a later step fails, as the
        // cleanup covers only the file and its journal.
        if (!QFileInfo(parts.folder).isDir() && !QDir().mkpath(parts.folder))
            throw DbErrors::DirectoryCreationFailed(
                parts.folder,
                std::make_exception_ptr(std::runtime_error("Cannot create " + parts.folder.toStdString())));
        // Gives the plain answer early. A file that appears between this test and the creation is
        // caught by EEXIST below.
        if (ExistsAsAnything(parts.full)) throw DbErrors::FileAlreadyExists(parts.full);

        // Built before the file is created, so an exception here leaves no file behind.
        connector = std::make_shared<SQLiteDatabaseConnector>(parts.name, parts.folder + u'/', password);
        try {
            DataFileOps::CreateNew(parts.full, mode);
        } catch (const FileOpError &e) {
            if (e.Errno == EEXIST) throw DbErrors::FileAlreadyExists(parts.full);
            throw DbErrors::FileCreationRefused(parts.folder, e.Errno, std::current_exception());
        }
        created = true;
        if (!VerifyDatabaseConnectivity(*connector)) throw DbErrors::ConnectivityFailed(parts.full);
        try {
            if (!CreateTables(*connector)) throw DbErrors::TableCreationFailed();
        } catch (const LocalizedException &) {
            // A full disk would otherwise look like a fault in the tables. Reported with ENOSPC,
            // it reads like any other refusal to create the file in this folder.
            if (IsDiskFull(std::current_exception()))
                throw DbErrors::FileCreationRefused(parts.folder, ENOSPC, std::current_exception());
            throw;
        }
        connector->Open();
        return connector;
    } catch (const LocalizedException &) {
        if (created) {
            // The connector lets go of the file before it is deleted.
            connector->Dispose();
            RemoveCreatedFile(parts.full);
        }
        throw;
    } catch (const std::exception &) {
        if (created) {
            connector->Dispose();
            RemoveCreatedFile(parts.full);
        }
        // The exceptions swallowed during the removal are finished by now, so current_exception is
        // again the one caught here.
        throw DbErrors::CreationFailed(std::current_exception());
    }
}

std::shared_ptr<SQLiteDatabaseConnector> SQLiteDatabaseCreator::OpenDB(const QString &path,
                                                                       const QString &password) const
{
    // Without the data file requirement the tables are not compared, and a file with a foreign
    // header is reported as an invalid path.
    return Open(path, password, false);
}

std::shared_ptr<SQLiteDatabaseConnector>
SQLiteDatabaseCreator::OpenDB(const QString &path, const QString &password,
                              std::shared_ptr<const RawKey> key) const
{
    return Open(path, password, false, std::move(key));
}

std::shared_ptr<SQLiteDatabaseConnector> SQLiteDatabaseCreator::OpenDataFile(const QString &path,
                                                                             const QString &password) const
{
    return Open(path, password, true);
}

// Asks only that nothing is missing: additional tables and columns are accepted and types are not
// compared. A missing table yields no rows, so its first required column already gives false. An
// error while reading also counts as false.
bool SQLiteDatabaseCreator::HasDataFileSchema(SQLiteDatabaseConnector &connector)
{
    try {
        SQLiteConnection &connection = connector.Connection();
        for (const auto &[table, columns] : RequiredColumns()) {
            QStringList present;
            // PRAGMA takes no bound table name; the names are our own constants.
            SQLiteStatement info =
                connection.PrepareSingle(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
            while (info.Step())
                present.append(info.Text(1));
            for (const QString &column : columns) {
                if (!present.contains(column, Qt::CaseInsensitive)) return false;
            }
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

namespace {
// An unfinished change another user left (its rollback journal) cannot be rolled back by us:
// the file then fails to open although it is sound.
void ThrowIfForeignJournal(const QString &fullPath, const QString &name)
{
    const QString journal = fullPath + QStringLiteral("-journal");
    struct stat st
    {
    };
    // With no journal, or one of our own, this returns quietly and the caller goes on to its own
    // error.
    if (::lstat(QFile::encodeName(journal).constData(), &st) == 0 && st.st_uid != ::geteuid())
        throw LocalizedException(QStringLiteral("ForeignJournalError"),
                                 {name, QDir::toNativeSeparators(journal)});
}
} // namespace

std::shared_ptr<SQLiteDatabaseConnector> SQLiteDatabaseCreator::Open(const QString &path,
                                                                     const QString &password,
                                                                     bool requireDataFile,
                                                                     std::shared_ptr<const RawKey> key) const
{
    if (path.isEmpty()) throw DbErrors::NoFileNameProvided();
    const PathParts parts = Split(path);
    if (parts.full.isEmpty() || !IsValidDatabasePath(path) || parts.folder.isEmpty())
        throw DbErrors::InvalidPath(parts.full.isEmpty() ? path : parts.full);
    try {
        // Opening never creates anything: a missing folder or file is reported as missing.
        if (!QFileInfo::exists(parts.full)) throw DbErrors::FileNotFound(parts.full);
        if (!CanAccessFileForReading(parts.full)) {
            // No permission is the user's to fix, not another program's doing.
            if (::access(QFile::encodeName(parts.full).constData(), R_OK) != 0 &&
                (errno == EACCES || errno == EPERM))
                throw LocalizedException(QStringLiteral("DataFileNotReadableError"), {parts.name});
            throw DbErrors::FileInUse();
        }
        // An empty file has no header but is a valid empty database to SQLite, so it passes here;
        // OpenDataFile then refuses it for its missing tables.
        if (QFileInfo(parts.full).size() > 0 && !IsValidSQLiteFile(parts.full, password)) {
            if (requireDataFile) throw DbErrors::NotADataFile(parts.name);
            throw DbErrors::InvalidPath(parts.full);
        }

        auto connector = std::make_shared<SQLiteDatabaseConnector>(parts.name, parts.folder + u'/', password);
        // Set before Open, which is the first step to need the key.
        connector->UseKey(std::move(key));
        // The open itself tells whether the file opens with this key (a trial connection first
        // would derive the key twice, a noticeable wait on every open).
        try {
            connector->Open();
        } catch (const std::exception &) {
            // Asked first, because a foreign journal explains the failure better than the two
            // general errors after it.
            ThrowIfForeignJournal(parts.full, parts.name);
            // A plain file that starts like a database but does not open is damaged, not locked.
            if (requireDataFile && password.isEmpty()) throw DbErrors::NotADataFile(parts.name);
            throw DbErrors::ConnectionFailed();
        }
        // Decided before the version update below, the only write of an open.
        if (requireDataFile && !HasDataFileSchema(*connector)) {
            connector->Close();
            // HasDataFileSchema turns read errors into false, so a foreign journal may be the real
            // cause here as well.
            ThrowIfForeignJournal(parts.full, parts.name);
            throw DbErrors::NotADataFile(parts.name);
        }
        // Comes last, so a file refused above has not been changed.
        connector->MigrateIfNeeded();
        return connector;
    } catch (const LocalizedException &) {
        // Keeps errors that already have their message from being wrapped as OpenFailed by the
        // next handler.
        throw;
    } catch (const std::exception &) {
        ThrowIfForeignJournal(parts.full, parts.name);
        throw DbErrors::OpenFailed(std::current_exception());
    }
}
