/*
 * Manages the one connection to a data file: opens it on demand, runs queries and batches, and
 * turns SQLite errors into localized ones. The password and the derived key live beside the
 * connection; the key is made at the first encrypted Open, lent to readers and dropped on Close.
 * Encrypting and changing the password share one path: close, copy the content into a temporary
 * file under the new password, verify, sync, rename over the original, reopen. Hooks for tests are
 * shared by the process and guarded by a mutex.
 */
#include "database/SQLiteDatabaseConnector.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sqlcipher/sqlite3.h>

#include "core/FileErrorReason.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/LocalizedExceptions.h"
#include "core/PlatformExceptions.h"
#include "core/SecretText.h"
#include "database/DataFileOps.h"
#include "database/KdfIterations.h"
#include "database/SQLiteError.h"

using Mask = General::TraceMask;
using DbErrors = LocalizedExceptions::Database;

namespace {

// Waits up to `data` milliseconds for another connection's lock, looking every millisecond: the
// library's own wait looks ever more seldom (up to every 100 ms), and a write beside a reload's
// readers waits only for their current statements, a few milliseconds.
int WaitForLock(void *data, int tries)
{
    // `tries` counts the earlier calls for the same lock. With `data` = 3 the calls 0, 1 and 2
    // sleep, and call 3 returns 0, which ends the wait with SQLITE_BUSY. A sleep can last longer
    // than asked, so the real wait may exceed the number.
    if (tries >= static_cast<int>(reinterpret_cast<std::intptr_t>(data))) return 0;
    sqlite3_sleep(1);
    return 1;
}

// The number travels inside the pointer itself, so there is no memory to own or free. SQLite keeps
// one busy handler per connection: this call replaces the wait that sqlite3_busy_timeout set up.
void SetLockWait(sqlite3 *db, int milliseconds)
{
    if (milliseconds > 0)
        sqlite3_busy_handler(db, WaitForLock,
                             reinterpret_cast<void *>(static_cast<std::intptr_t>(milliseconds)));
    else
        sqlite3_busy_handler(db, nullptr, nullptr);
}
// Serves both as the migration target and as the answer when the stored version cannot be read.
constexpr int CurrentDatabaseVersion = 1;

std::mutex hookMutex;
std::function<void(const char *)> replaceStepHook;
std::function<void(QStringView)> passwordWipedHook;

// Every trace of this layer is a debug trace: it needs DebugTrace in the mask as well.
void Trace(Mask mask, const QString &message)
{
    General::DoTrace(mask, message, true);
}

void Trace(Mask mask, const std::function<QString()> &factory)
{
    General::DoTrace(mask, factory, true);
}

QString Ms(const QElapsedTimer &timer)
{
    return QString::number(timer.elapsed()) + QStringLiteral("ms");
}

// Tells a test how far a replacement has come. The hook is copied under the lock and run outside
// it, so it may set hooks itself without a deadlock. An exception from it makes the replacement
// fail at that step.
void ReplaceStep(const char *step)
{
    std::function<void(const char *)> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = replaceStepHook;
    }
    if (hook) hook(step);
}

// Null and empty differ here: two nulls are equal, a null and an empty text are not.
bool SamePassword(const QString &a, const QString &b)
{
    // CopyDatabaseToNewFile chooses by this between a plain file copy and a copy row by row.
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    return a == b;
}

// Table and column names cannot be bound as values, so they are quoted into the SQL text: a"b
// becomes "a""b", with the inner quote doubled.
QString QuoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// The message key tells the kinds of failure apart, so the sample's arguments play no part in the
// comparison.
bool IsKey(const LocalizedException &e, const LocalizedException &sample)
{
    return e.LocalizedMessageKey() == sample.LocalizedMessageKey();
}

// Failures of a query or of a batch outside its statements, by the library's result code.
[[noreturn]] void ThrowMappedQueryError(const std::exception &e, const QString &fullPath)
{
    if (const auto *localized = dynamic_cast<const LocalizedException *>(&e)) {
        // These two already are what the codes below would be mapped to, so they pass through;
        // other localized errors are wrapped as a query error.
        if (IsKey(*localized, DbErrors::FileNotFound(fullPath)) || IsKey(*localized, DbErrors::FileInUse()))
            throw *localized;
        // Its text is made with the outer one's, on the thread that shows it.
        throw LocalizedException(QStringLiteral("DatabaseQueryError"), std::make_exception_ptr(*localized),
                                 {LocalizedException::Nested(*localized)});
    }
    if (const auto *sqlite = dynamic_cast<const SQLiteError *>(&e)) {
        switch (sqlite->Code()) {
        case SQLITE_CANTOPEN:
            throw DbErrors::FileNotFound(fullPath);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw DbErrors::FileInUse();
        default:
            throw DbErrors::QueryFailed(sqlite->Message(), std::make_exception_ptr(*sqlite));
        }
    }
    throw DbErrors::QueryFailed(ExceptionMessage(e));
}
// Why replacing the file failed, in the user's language. Our own failures are already worded
// for the user; the engine's English becomes a reason of our tables (the trace keeps its words).
// A parameter, not a text: the replace runs on a worker, and the text is made where it is shown.
QVariant ReplaceFailureReason(const std::exception &e)
{
    const auto *sqlite = dynamic_cast<const SQLiteError *>(&e);
    if (!sqlite) {
        if (const auto *localized = dynamic_cast<const LocalizedException *>(&e))
            return LocalizedException::Nested(*localized);
        return QString::fromUtf8(e.what());
    }
    // Codes with a matching errno borrow the wording for file errors. SQLITE_CANTOPEN carries
    // none, so it passes 0 and lets Qt's OpenError choose. Whatever is left is shown by its
    // number.
    switch (sqlite->Code()) {
    case SQLITE_FULL:
        return FileErrorReason::Deferred(ENOSPC, QFileDevice::NoError);
    case SQLITE_IOERR:
        return FileErrorReason::Deferred(EIO, QFileDevice::NoError);
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return FileErrorReason::Deferred(EACCES, QFileDevice::NoError);
    case SQLITE_READONLY:
        return FileErrorReason::Deferred(EROFS, QFileDevice::NoError);
    case SQLITE_CANTOPEN:
        return FileErrorReason::Deferred(0, QFileDevice::OpenError);
    default:
        return LocalizedException::Nested(
            LocalizedException(QStringLiteral("DatabaseErrorReason_Code"), {sqlite->Code()}));
    }
}
} // namespace

// Opens nothing yet. Name and location go through the setters, so an unusable one throws here
// rather than at the first query.
SQLiteDatabaseConnector::SQLiteDatabaseConnector(const QString &name, const QString &location,
                                                 const QString &password)
    : _password(SecretText::Own(password))
{
    SetDbName(name);
    SetDbLocation(location);
}

SQLiteDatabaseConnector::~SQLiteDatabaseConnector()
{
    Dispose();
}

void SQLiteDatabaseConnector::SetDbLocation(const QString &location)
{
    // A location of one or two characters, such as "/" or "/a", is refused like a null one.
    if (location.isNull() || location.size() <= 2) throw DbErrors::InvalidLocation();
    if (IsOpen()) throw DbErrors::LocationChangeWhileOpen();
    _dbLocation = location;
}

void SQLiteDatabaseConnector::SetDbName(const QString &name)
{
    if (name.isEmpty()) throw DbErrors::InvalidName();
    if (IsOpen()) throw DbErrors::NameChangeWhileOpen();
    _dbName = name;
}

// Joins with exactly one added slash where needed: "/data" and "/data/" with "a.db" both give
// "/data/a.db".
QString SQLiteDatabaseConnector::FullPath() const
{
    if (_dbLocation.endsWith(u'/')) return _dbLocation + _dbName;
    return _dbLocation + u'/' + _dbName;
}

QString SQLiteDatabaseConnector::DbConnectionString() const
{
    // Holds no password, and Open does not read it; it works from FullPath.
    return QStringLiteral("Data Source=") + FullPath() + QStringLiteral(";Mode=ReadWrite");
}

void SQLiteDatabaseConnector::ConfigureDefaultKdfIterationsIfNeeded()
{
    KdfIterations::ConfigureDefaultIfNeeded();
}

bool SQLiteDatabaseConnector::SetTestKdfIterations(std::optional<int> iterations)
{
    return KdfIterations::SetForTests(iterations);
}

std::optional<int> SQLiteDatabaseConnector::TestKdfIterations()
{
    return KdfIterations::ForTests();
}

int SQLiteDatabaseConnector::EffectiveKdfIterations()
{
    return KdfIterations::Effective();
}

// A replacement that changes the password reports "content copied", "copied", "verified" and
// "synced", in this order. When the password stays the same the first is left out, as the file is
// copied whole.
void SQLiteDatabaseConnector::SetReplaceStepHookForTests(std::function<void(const char *)> hook)
{
    std::lock_guard lock(hookMutex);
    replaceStepHook = std::move(hook);
}

void SQLiteDatabaseConnector::SetPasswordWipedHookForTests(std::function<void(QStringView)> hook)
{
    std::lock_guard lock(hookMutex);
    passwordWipedHook = std::move(hook);
}

QString SQLiteDatabaseConnector::Password() const
{
    return SecretText::Own(_password);
}

// Wipes the old text before taking the new one, so the argument must not be this object's own
// `_password`: it would be emptied before it is copied.
void SQLiteDatabaseConnector::SetPassword(const QString &password)
{
    WipePassword();
    _password = SecretText::Own(password);
}

void SQLiteDatabaseConnector::WipePassword()
{
    const bool overwritten = SecretText::Overwrite(_password);
    std::function<void(QStringView)> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = passwordWipedHook;
    }
    // Runs between the overwriting and the release, while the buffer still exists, so a test can
    // look at what is left in it.
    if (hook && overwritten) hook(QStringView(_password.constData(), _password.size()));
    _password = QString();
}

// Does nothing when already open, which lets the other methods call it first. For an encrypted
// file it tries the derived key, then the password if that key does not fit. `_connection` is set
// after success, so a failed attempt leaves the connector closed.
void SQLiteDatabaseConnector::Open()
{
    if (IsOpen()) return;
    ConfigureDefaultKdfIterationsIfNeeded();
    const QString path = FullPath();
    Trace(Mask::DatabaseOps, QStringLiteral("Opening database connection to ") + path);
    auto connection = std::make_unique<SQLiteConnection>();
    try {
        if (IsEncrypted() && !_rawKey) {
            // An empty key, from a file too short for a salt or unreadable, is not kept. The open
            // with the password below then runs and supplies the error to report.
            auto key = std::make_shared<RawKey>(RawKey::ForFile(path, _password));
            if (!key->IsEmpty()) _rawKey = std::move(key);
        }
        bool opened = false;
        if (_rawKey) {
            try {
                connection->Open(path, SQLiteConnection::Mode::ReadWrite, *_rawKey, _busyTimeoutMs);
                opened = true;
            } catch (const SQLiteError &e) {
                // A key that does not fit: the library's own derivation decides below.
                _rawKey.reset();
                // SQLITE_NOTADB is what a key that does not fit looks like. A locked or missing
                // file would fail with the password too, so other codes go straight to the outer
                // handler.
                if (e.Code() != SQLITE_NOTADB) throw;
            }
        }
        if (!opened) connection->Open(path, SQLiteConnection::Mode::ReadWrite, _password, _busyTimeoutMs);
    } catch (const SQLiteError &e) {
        // No key survives a failure; the next Open derives it from the salt the file has then.
        _rawKey.reset();
        Trace(Mask::SqlErrors, QStringLiteral("Opening the database failed: ") + e.Message());
        switch (e.Code()) {
        case SQLITE_CANTOPEN:
            // The library gives the same code for a missing file and for one it may not open, so
            // the file system is asked which it was.
            if (QFileInfo::exists(path)) throw DbErrors::ConnectionFailed();
            throw DbErrors::FileNotFound(path);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw DbErrors::FileInUse();
        case SQLITE_NOTADB:
            // With a key this is what a wrong key looks like; without one the file is no database
            // we can read (or is encrypted).
            if (IsEncrypted()) throw DbErrors::InvalidPassword();
            throw DbErrors::ConnectionFailed();
        default:
            throw DbErrors::ConnectionFailed();
        }
    }
    _connection = std::move(connection);
    // The first read inside Open waited with the library's own timeout; from here on the handler
    // that looks every millisecond takes over.
    SetLockWait(_connection->Handle(), _busyTimeoutMs);
    Trace(Mask::DatabaseOps, QStringLiteral("Database connection opened successfully"));
}

void SQLiteDatabaseConnector::SetBusyTimeout(int milliseconds)
{
    // Negative values count as 0, which means no wait. An open connection changes at once, a
    // closed one at its next Open.
    _busyTimeoutMs = std::max(0, milliseconds);
    if (IsOpen()) SetLockWait(_connection->Handle(), _busyTimeoutMs);
}

// Returns a separate connector for the same file, not yet open. It shares the derived key, so its
// Open skips the slow derivation; without a key to share it derives one itself. Its lock wait is
// ReaderWaitMs, whatever this connector uses.
std::unique_ptr<SQLiteDatabaseConnector> SQLiteDatabaseConnector::Reader() const
{
    auto reader = std::make_unique<SQLiteDatabaseConnector>(_dbName, _dbLocation, _password);
    reader->_rawKey = _rawKey;
    reader->_busyTimeoutMs = ReaderWaitMs;
    return reader;
}

void SQLiteDatabaseConnector::UseKey(std::shared_ptr<const RawKey> key)
{
    // An unsuitable call is ignored without an error. Whether the key belongs to this file is not
    // checked here: Open finds out, drops a wrong one and falls back to the password.
    if (IsOpen() || !IsEncrypted() || !key || key->IsEmpty()) return;
    _rawKey = std::move(key);
}

// Opens on demand. The reference ends with Close, and so also with a password change, which closes
// and reopens.
SQLiteConnection &SQLiteDatabaseConnector::Connection()
{
    Open();
    return *_connection;
}

// The comparison is case-sensitive: "general" does not find a table stored as "General", although
// SQL statements would accept either spelling.
bool SQLiteDatabaseConnector::TableExists(const QString &tableName)
{
    Open();
    return _connection
               ->QueryScalar(
                   QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
                   {tableName})
               .toLongLong() > 0;
}

// A missing row, a NULL and a failed open or query all give the current version, so
// MigrateIfNeeded then sees nothing to do. The result alone does not prove that the version was
// read.
int SQLiteDatabaseConnector::GetDatabaseVersion()
{
    try {
        Open();
        const QVariant version =
            _connection->QueryScalar(QStringLiteral("SELECT DBVersion FROM General LIMIT 1"));
        if (!version.isValid() || version.isNull()) return CurrentDatabaseVersion;
        return version.toInt();
    } catch (const std::exception &e) {
        Trace(Mask::SqlErrors, QStringLiteral("Failed to get database version: ") + ExceptionMessage(e));
        return CurrentDatabaseVersion;
    }
}

void SQLiteDatabaseConnector::UpdateDatabaseVersion(int version)
{
    Open();
    _connection->Execute(QStringLiteral("UPDATE General SET DBVersion = ?"), {version});
}

// Works on an open connection and does not open one itself. Failures are traced and swallowed, so
// the caller learns nothing of them from this call.
void SQLiteDatabaseConnector::MigrateIfNeeded()
{
    if (!IsOpen()) return;
    try {
        if (!TableExists(QStringLiteral("General"))) {
            Trace(Mask::DatabaseOps, QStringLiteral("Globals table doesn't exist - skipping migration"));
            return;
        }
        const int version = GetDatabaseVersion();
        if (version >= CurrentDatabaseVersion) {
            Trace(Mask::DatabaseOps, QStringLiteral("Database version %1 is current (target: %2)")
                                         .arg(version)
                                         .arg(CurrentDatabaseVersion));
            return;
        }
        Trace(Mask::DatabaseOps, QStringLiteral("Migrating database from version %1 to %2")
                                     .arg(version)
                                     .arg(CurrentDatabaseVersion));
        // Writing the number is the whole migration: with a target of 1, a stored 0 becomes 1 and
        // no table is altered.
        UpdateDatabaseVersion(CurrentDatabaseVersion);
        Trace(Mask::DatabaseOps, QStringLiteral("Database migration completed to version ") +
                                     QString::number(CurrentDatabaseVersion));
    } catch (const std::exception &e) {
        Trace(Mask::SqlErrors, QStringLiteral("Database migration failed: ") + ExceptionMessage(e));
    }
}

bool SQLiteDatabaseConnector::ExecuteSQLStatements(const QStringList &statements)
{
    std::vector<SqlCommand> commands;
    commands.reserve(static_cast<std::size_t>(statements.size()));
    for (const QString &sql : statements)
        commands.emplace_back(sql);
    return ExecuteSQLStatements(commands);
}

// Runs the commands as one unit: either they are all committed or none is. An empty list returns
// false without opening the file; failures throw, so false does not stand for an SQL error.
bool SQLiteDatabaseConnector::ExecuteSQLStatements(const std::vector<SqlCommand> &statements)
{
    if (statements.empty()) return false;
    Open();
    try {
        SQLiteTransaction transaction(*_connection);
        for (const SqlCommand &command : statements) {
            // Empty texts are passed over, so a list made up of them alone still commits and
            // returns true.
            if (command.Sql.isEmpty()) continue;
            Trace(Mask::SqlQueries, command.Sql);
            try {
                SQLiteStatement statement = _connection->PrepareSingle(command.Sql);
                statement.BindAll(command.Values);
                statement.BindAll(command.NamedValues);
                statement.Execute();
            } catch (const SQLiteError &e) {
                // The statement was finalised when its try block ended. Rolling back now releases
                // the write lock before the error travels on.
                transaction.Rollback();
                Trace(Mask::SqlErrors, QStringLiteral("SQL Error: ") + e.Message());
                Trace(Mask::SqlErrors, QStringLiteral("Failed SQL: ") + command.Sql);
                throw DbErrors::SqlExecutionFailed(command.Sql, e.Message(), std::make_exception_ptr(e));
            }
        }
        transaction.Commit();
        return true;
    } catch (const LocalizedException &) {
        // Already worded for the user. What reaches the next handler is mostly a failed BEGIN or
        // COMMIT, which is mapped by its result code.
        throw;
    } catch (const std::exception &e) {
        ThrowMappedQueryError(e, FullPath());
    }
}

// Runs `work` between BEGIN IMMEDIATE and COMMIT. It must use the connection it is given and leave
// the transaction open, because the commit follows here. If it throws, the changes are rolled
// back: explicitly for an SQLiteError, otherwise by the transaction's destructor.
void SQLiteDatabaseConnector::ExecuteInTransaction(const std::function<void(SQLiteConnection &)> &work)
{
    Open();
    try {
        SQLiteTransaction transaction(*_connection);
        try {
            work(*_connection);
        } catch (const SQLiteError &e) {
            transaction.Rollback();
            Trace(Mask::SqlErrors, QStringLiteral("SQL Error: ") + e.Message());
            // The statement that failed is known to `work` alone, so the SQL text stays empty.
            throw DbErrors::SqlExecutionFailed(QString(), e.Message());
        }
        transaction.Commit();
    } catch (const LocalizedException &) {
        throw;
    } catch (const std::exception &e) {
        ThrowMappedQueryError(e, FullPath());
    }
}

namespace {
DataColumnType TypeOfStorageClass(int storageClass)
{
    switch (storageClass) {
    case SQLITE_INTEGER:
        return DataColumnType::Integer;
    case SQLITE_FLOAT:
        return DataColumnType::Real;
    case SQLITE_BLOB:
        return DataColumnType::Blob;
    default:
        return DataColumnType::Text;
    }
}

// The database's affinity rules on the declared type; SHORT counts as an integer.
DataColumnType TypeOfDeclaration(const QString &declared)
{
    // The order of the tests decides when several match: "FLOATING POINT" contains INT and so
    // counts as an integer. "DECIMAL(10,2)" matches none and ends as text, as does the empty
    // declaration of a computed column.
    const QString type = declared.toUpper();
    if (type.contains(QStringLiteral("INT")) || type.contains(QStringLiteral("SHORT")))
        return DataColumnType::Integer;
    if (type.contains(QStringLiteral("CHAR")) || type.contains(QStringLiteral("CLOB")) ||
        type.contains(QStringLiteral("TEXT")))
        return DataColumnType::Text;
    if (type.contains(QStringLiteral("BLOB"))) return DataColumnType::Blob;
    if (type.contains(QStringLiteral("REAL")) || type.contains(QStringLiteral("FLOA")) ||
        type.contains(QStringLiteral("DOUB")))
        return DataColumnType::Real;
    return DataColumnType::Text;
}
} // namespace

std::optional<DataTable> SQLiteDatabaseConnector::GetSQLQueryTable(const QString &query,
                                                                   const QVariantList &values,
                                                                   const QString &tableName)
{
    if (query.isEmpty()) return std::nullopt;
    try {
        Open();
        Trace(Mask::SqlQueries, query);
        SQLiteStatement statement = _connection->PrepareSingle(query);
        statement.BindAll(values);
        DataTable table(tableName);
        const int columns = statement.ColumnCount();
        // The first row is fetched before the columns are added, because its values give the
        // column types. Where it holds NULL, or there is no row, the declared type is used. SQLite
        // types each value on its own, so later rows may hold another kind.
        bool hasRow = statement.Step();
        for (int i = 0; i < columns; ++i) {
            const bool typedByValue = hasRow && !statement.IsNull(i);
            table.AddColumn(statement.ColumnName(i),
                            typedByValue ? TypeOfStorageClass(statement.ColumnType(i))
                                         : TypeOfDeclaration(statement.ColumnDeclaredType(i)));
        }
        while (hasRow) {
            DataRow &row = table.AddRow();
            for (int i = 0; i < columns; ++i)
                row[i] = statement.Value(i);
            hasRow = statement.Step();
        }
        // A query without rows gives a table with columns and no rows; nullopt is kept for an
        // empty query text.
        return table;
    } catch (const std::exception &e) {
        Trace(Mask::SqlErrors, QStringLiteral("Query failed: ") + ExceptionMessage(e));
        ThrowMappedQueryError(e, FullPath());
    }
}

// Streams rows without collecting them. `visit` gets the running statement itself and must take
// its values before it returns, since the next step replaces them. The statement lives until the
// loop ends, so `visit` must not close this connector.
void SQLiteDatabaseConnector::ForEachRow(const QString &query, const QVariantList &values,
                                         const std::function<void(const SQLiteStatement &)> &visit)
{
    try {
        Open();
    } catch (const std::exception &e) {
        ThrowMappedQueryError(e, FullPath());
    }
    // Errors thrown by `visit` itself pass unchanged.
    try {
        Trace(Mask::SqlQueries, query);
        SQLiteStatement statement = _connection->PrepareSingle(query);
        statement.BindAll(values);
        while (statement.Step())
            visit(statement);
    } catch (const SQLiteError &e) {
        Trace(Mask::SqlErrors, QStringLiteral("Query failed: ") + e.Message());
        ThrowMappedQueryError(e, FullPath());
    }
}

// Returns an empty text on success, otherwise the failure's message. The connector's own
// connection is closed first and stays closed; the next method that needs it reopens it. The trial
// uses the password rather than a derived key, and sets no lock wait, so a locked file is reported
// at once.
QString SQLiteDatabaseConnector::TestConnection()
{
    ConfigureDefaultKdfIterationsIfNeeded();
    Close();
    SQLiteConnection connection;
    try {
        connection.Open(FullPath(), SQLiteConnection::Mode::ReadWrite, _password);
        connection.Close();
        return QString();
    } catch (const std::exception &e) {
        return ExceptionMessage(e);
    }
}

// If a statement is still alive this throws and keeps the connection, so closing can be tried
// again. The key goes after a successful close, because the file may be replaced by one with
// another salt before the next Open.
void SQLiteDatabaseConnector::Close()
{
    if (!_connection) return;
    Trace(Mask::DatabaseOps, QStringLiteral("Closing database connection"));
    try {
        _connection->Close();
    } catch (const SQLiteError &e) {
        Trace(Mask::SqlErrors, QStringLiteral("Closing the database failed: ") + e.Message());
        throw DbErrors::QueryFailed(e.Message(), std::make_exception_ptr(e));
    }
    _connection.reset();
    _rawKey.reset();
    Trace(Mask::DatabaseOps, QStringLiteral("Database connection closed successfully"));
}

// Takes effect once and lets no standard exception out, as the destructor relies on it. The
// password is wiped last, so a connector for an encrypted file cannot be opened again afterwards.
void SQLiteDatabaseConnector::Dispose()
{
    if (_disposed) return;
    _disposed = true;
    try {
        Close();
    } catch (const std::exception &) {
        // Already traced; the handle is released as a zombie when the connection goes.
        _connection.reset();
        _rawKey.reset();
    }
    // The file is done with: its password does not stay behind in the heap.
    WipePassword();
}

// An empty password is answered with false and leaves the file alone; other failures throw with a
// reason made for the user.
bool SQLiteDatabaseConnector::EncryptDatabase(const QString &newPassword)
{
    if (!IsOpen()) throw DbErrors::NotOpen();
    if (newPassword.isEmpty()) return false;
    try {
        Trace(Mask::DatabaseOps, QStringLiteral("Encrypting database with password"));
        // The file is read without a key: encrypting an encrypted file fails in the copy.
        ReplaceWithCopy(QString(), newPassword, ".encrypted.tmp");
        Trace(Mask::DatabaseOps, QStringLiteral("Database encryption completed successfully"));
        return true;
    } catch (const std::exception &e) {
        const QString text = ExceptionMessage(e);
        Trace(Mask::SqlErrors, QStringLiteral("Database encryption failed: ") + text);
        throw LocalizedException(QStringLiteral("DatabaseEncryptionError"), {ReplaceFailureReason(e)});
    }
}

// With an empty new password the copy is written without a key, which removes the encryption. The
// connector must be open, although the replacement closes it and opens it again.
bool SQLiteDatabaseConnector::ChangePassword(const QString &newPassword)
{
    if (!IsOpen()) throw DbErrors::NotOpen();
    try {
        Trace(Mask::DatabaseOps, newPassword.isEmpty() ? QStringLiteral("Removing database encryption")
                                                       : QStringLiteral("Changing database password"));
        ReplaceWithCopy(_password, newPassword, ".rekey.tmp");
        Trace(Mask::DatabaseOps, QStringLiteral("Database password change completed successfully"));
        return true;
    } catch (const std::exception &e) {
        const QString text = ExceptionMessage(e);
        Trace(Mask::SqlErrors, QStringLiteral("Database password change failed: ") + text);
        throw LocalizedException(QStringLiteral("DatabasePasswordChangeError"), {ReplaceFailureReason(e)});
    }
}

// The copy is written beside the file and only renamed over it once it is complete, verified
// and on disk; until then the original stays untouched.
void SQLiteDatabaseConnector::ReplaceWithCopy(const QString &sourcePassword, const QString &newPassword,
                                              const char *tempSuffix)
{
    // The suffix does double duty: it names the temporary file and tells which of the two callers
    // is running, for the traces.
    const char *operation =
        std::strcmp(tempSuffix, ".encrypted.tmp") == 0 ? "EncryptDatabase" : "ChangePassword";
    const QString op = QString::fromLatin1(operation);
    QElapsedTimer timer;
    timer.start();
    Trace(Mask::Startup, op + QStringLiteral(": Start"));

    // The file that holds the data is the one replaced, in its own folder: renaming over a link
    // would replace the link and leave the real file as it was.
    const QString path = DataFileOps::RealFilePath(FullPath());
    // Another name of the file would keep the old content after the rename.
    if (DataFileOps::HardLinkCount(path) > 1)
        throw LocalizedException(QStringLiteral("DataFileHasOtherNamesError"),
                                 {QFileInfo(FullPath()).fileName()});
    // Beside the real file, so the rename stays within one file system and swaps the name in one
    // step.
    const QString temp = path + QString::fromLatin1(tempSuffix);
    // Turns an empty password into a null one, because SamePassword keeps the two apart.
    const QString storedPassword = newPassword.isEmpty() ? QString() : newPassword;

    // The copy opens handles of its own, and the rename must not pull the file from under a live
    // one. If a later step before the rename throws, the connector is left closed with its old
    // password, which still fits the untouched original.
    Close();
    Trace(Mask::Startup,
          [&] { return op + QStringLiteral(": Connection closed and pools cleared in ") + Ms(timer); });
    // Closing released every handle on the file already; nothing is left to collect.
    Trace(Mask::Startup, [&] { return op + QStringLiteral(": GC completed in ") + Ms(timer); });

    for (const QString &stale : DataFileOps::RemoveStaleTempFiles(path))
        Trace(Mask::DatabaseOps, QStringLiteral("Removed stale temporary file ") + stale);
    // The exclusive create below fails on an existing name, so a leftover of an earlier run has to
    // go first.
    DataFileOps::RemoveIfExists(temp);
    // Private until it replaces the original: a copy without a key is readable by its mode alone.
    DataFileOps::CreateExclusive(temp, 0600);
    CopyDatabaseToNewFile(path, sourcePassword, temp, storedPassword);
    Trace(Mask::Startup, [&] {
        return op +
               (op == QStringLiteral("EncryptDatabase")
                    ? QStringLiteral(": Database copied encrypted in ")
                    : QStringLiteral(": Database copied with new password in ")) +
               Ms(timer);
    });
    ReplaceStep("copied");

    {
        // Opening with the new password reads the catalogue, which shows that the key fits before
        // the original is given up. The rows are not compared. The block ends the connection
        // before the file is synced and renamed.
        SQLiteConnection check;
        check.Open(temp, SQLiteConnection::Mode::ReadOnly, storedPassword);
        check.Close();
    }
    ReplaceStep("verified");
    // The content must be on disk before the name points to it; otherwise a power failure after
    // the rename could leave an incomplete file in place of the original.
    DataFileOps::SyncFile(temp);
    ReplaceStep("synced");
    // The copy was private while it was being written; it takes over the original's mode just
    // before it takes its place.
    DataFileOps::SetPermissions(temp, DataFileOps::PermissionsOf(path));
    DataFileOps::Rename(temp, path);
    // The rename is a change to the folder, so the folder needs a sync of its own to make it last.
    DataFileOps::SyncFolderOf(path);
    Trace(Mask::Startup, [&] { return op + QStringLiteral(": File replaced in ") + Ms(timer); });

    // The old password was needed until the file was replaced. Open now derives a fresh key, as
    // Close has dropped the one made from the old file's salt.
    SetPassword(storedPassword);
    Open();
    Trace(Mask::Startup, [&] {
        return op +
               (op == QStringLiteral("EncryptDatabase")
                    ? QStringLiteral(": Reopened with password, total time ")
                    : QStringLiteral(": Reopened with new password, total time ")) +
               Ms(timer);
    });
}

void SQLiteDatabaseConnector::CopyDatabaseToNewFile(const QString &sourcePath, const QString &sourcePassword,
                                                    const QString &destinationPath,
                                                    const QString &destinationPassword)
{
    ConfigureDefaultKdfIterationsIfNeeded();
    QElapsedTimer timer;
    timer.start();
    Trace(Mask::Startup, QStringLiteral("CopyDatabaseToNewFile: Start"));

    const mode_t mode = DataFileOps::PermissionsOf(sourcePath);
    // With an unchanged password the encrypted pages can stay as they are, so the file is copied
    // byte for byte and no connection is opened.
    if (SamePassword(sourcePassword, destinationPassword)) {
        DataFileOps::CopyFileContents(sourcePath, destinationPath, mode);
        Trace(Mask::Startup, [&] {
            return QStringLiteral("CopyDatabaseToNewFile: Simple file copy completed in ") + Ms(timer);
        });
        return;
    }

    // The copy reads the source itself: a plain snapshot beside it would outlive a crash as a
    // readable copy of an encrypted file's content. The caller holds the file's lock and its own
    // connection is closed, and one read transaction keeps the view consistent.
    SQLiteConnection source;
    source.Open(sourcePath, SQLiteConnection::Mode::ReadOnly, sourcePassword);
    // A plain BEGIN takes no lock by itself; the view is fixed by the first read that follows.
    source.Execute(QStringLiteral("BEGIN"));
    Trace(Mask::Startup,
          [&] { return QStringLiteral("CopyDatabaseToNewFile: Source connection opened in ") + Ms(timer); });
    // ReplaceWithCopy has made the file already; for other callers it is made here, since opening
    // a connection does not create one.
    if (!QFileInfo::exists(destinationPath)) DataFileOps::CreateExclusive(destinationPath, mode);
    SQLiteConnection destination;
    // A file of length zero counts as an empty database, so the catalogue read succeeds and the
    // key takes effect with the first write. The password is passed because there is no salt yet
    // to derive a key from.
    destination.Open(destinationPath, SQLiteConnection::Mode::ReadWrite, destinationPassword);
    Trace(Mask::Startup,
          [&] { return QStringLiteral("CopyDatabaseToNewFile: Dest connection opened in ") + Ms(timer); });

    CopyDatabaseContent(source, destination);
    Trace(Mask::Startup,
          [&] { return QStringLiteral("CopyDatabaseToNewFile: Content copied in ") + Ms(timer); });
    ReplaceStep("content copied");

    // Possible here because the statements and the transaction of the copy ended inside
    // CopyDatabaseContent.
    destination.Close();
    source.Execute(QStringLiteral("COMMIT"));
    source.Close();
    Trace(Mask::Startup,
          [&] { return QStringLiteral("CopyDatabaseToNewFile: Pools cleared, total time ") + Ms(timer); });
}

namespace {
QStringList ReadColumn(const SQLiteConnection &connection, const QString &sql)
{
    QStringList result;
    SQLiteStatement statement = connection.PrepareSingle(sql);
    while (statement.Step())
        result << statement.Text(0);
    return result;
}

// Only a single CREATE statement from the catalogue is replayed.
void ReplayDefinition(const SQLiteConnection &destination, const QString &definition)
{
    if (!definition.trimmed().startsWith(QStringLiteral("CREATE"), Qt::CaseInsensitive))
        throw SQLiteError(SQLITE_CORRUPT, QStringLiteral("Unexpected schema entry: ") + definition.left(80));
    destination.PrepareSingle(definition).Execute();
}
} // namespace

void SQLiteDatabaseConnector::CopyDatabaseContent(const SQLiteConnection &source,
                                                  const SQLiteConnection &destination)
{
    // Names starting with sqlite_ are reserved and cannot be created by a statement;
    // sqlite_sequence comes into being with the first AUTOINCREMENT table. The test uses substr
    // because LIKE would treat the underscore as a wildcard.
    const QStringList tables = ReadColumn(
        source, QStringLiteral(
                    "SELECT name FROM sqlite_master WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_' "
                    "ORDER BY name"));
    // Indexes without SQL text are those SQLite makes for PRIMARY KEY and UNIQUE; they come back
    // with their table's definition, and replaying them is impossible.
    const QStringList indexes = ReadColumn(
        source, QStringLiteral(
                    "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid"));
    const QStringList triggers = ReadColumn(
        source,
        QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND sql IS NOT NULL ORDER BY rowid"));
    const QStringList views = ReadColumn(
        source, QStringLiteral(
                    "SELECT sql FROM sqlite_master WHERE type = 'view' AND sql IS NOT NULL ORDER BY rowid"));

    // One transaction around the whole copy spares a commit for each row and drops everything
    // written if a step fails.
    SQLiteTransaction transaction(destination);
    for (const QString &table : tables) {
        const QVariant definition = source.QueryScalar(
            QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table});
        if (!definition.isValid() || definition.isNull()) continue;
        ReplayDefinition(destination, definition.toString());
        CopyTableData(source, destination, table, transaction);
    }
    // Indexes follow the data, because building one over a filled table costs less than updating
    // it with each insert.
    for (const QString &definition : indexes)
        ReplayDefinition(destination, definition);
    // Triggers have to wait until the rows are in, or they would fire for the copied rows and
    // change the data a second time.
    for (const QString &definition : triggers)
        ReplayDefinition(destination, definition);
    for (const QString &definition : views)
        ReplayDefinition(destination, definition);

    // The copied ids alone would reset the sequence to the highest id still present, and ids of
    // deleted rows would be handed out again; keep the source's counters instead.
    const bool sourceHasSequence =
        source
            .QueryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'"))
            .toLongLong() > 0;
    const bool destinationHasSequence =
        destination
            .QueryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'"))
            .toLongLong() > 0;
    if (sourceHasSequence && destinationHasSequence) {
        // The inserts above have already left counters here, and the table has no unique key to
        // stop duplicates. Example: with a highest remaining id of 9 and a source counter of 12,
        // the copy alone would hand out 10 next; with the counter restored it is 13.
        destination.Execute(QStringLiteral("DELETE FROM sqlite_sequence"));
        SQLiteStatement read = source.PrepareSingle(QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
        SQLiteStatement write = destination.PrepareSingle(
            QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"));
        while (read.Step()) {
            sqlite3_bind_value(write.Handle(), 1, sqlite3_column_value(read.Handle(), 0));
            sqlite3_bind_value(write.Handle(), 2, sqlite3_column_value(read.Handle(), 1));
            write.Execute();
            write.Reset();
        }
    }
    transaction.Commit();
}

void SQLiteDatabaseConnector::CopyTableData(const SQLiteConnection &source,
                                            const SQLiteConnection &destination, const QString &tableName,
                                            SQLiteTransaction &destinationTransaction)
{
    // The transaction is passed as proof that one is running on the destination: without it each
    // insert would be committed on its own. Comparing addresses catches one that belongs to
    // another connection.
    if (&destinationTransaction.Connection() != &destination)
        throw SQLiteError(SQLITE_MISUSE, QStringLiteral("The transaction belongs to another connection"));
    const QString table = QuoteIdentifier(tableName);
    QStringList columns;
    {
        SQLiteStatement info = source.PrepareSingle(QStringLiteral("PRAGMA table_info(") + table + u')');
        const int nameColumn = info.ColumnIndex(QStringLiteral("name"));
        while (info.Step())
            columns << info.Text(nameColumn);
    }
    if (columns.isEmpty()) return;
    QStringList quoted;
    QStringList parameters;
    // Columns id and name give "id", "name" and @p0, @p1. SQLite numbers parameters from 1 in
    // order of appearance, so column i is bound at i + 1 below.
    for (int i = 0; i < columns.size(); ++i) {
        quoted << QuoteIdentifier(columns[i]);
        parameters << QStringLiteral("@p") + QString::number(i);
    }
    const QString columnList = quoted.join(QStringLiteral(", "));
    SQLiteStatement read =
        source.PrepareSingle(QStringLiteral("SELECT ") + columnList + QStringLiteral(" FROM ") + table);
    // The same column list stands in the SELECT and the INSERT, so the values match by position.
    SQLiteStatement write = destination.PrepareSingle(
        QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columnList +
        QStringLiteral(") VALUES (") + parameters.join(QStringLiteral(", ")) + u')');
    const int count = static_cast<int>(columns.size());
    while (read.Step()) {
        // Values move as they are: integers, reals, texts, bytes and NULL keep their kind.
        for (int i = 0; i < count; ++i) {
            const int rc = sqlite3_bind_value(write.Handle(), i + 1, sqlite3_column_value(read.Handle(), i));
            if (rc != SQLITE_OK) throw SQLiteError(rc, destination.ErrorMessage());
        }
        write.Execute();
        // Needed before the next row: SQLite refuses to bind to a statement that has been stepped
        // and not reset.
        write.Reset();
    }
}
