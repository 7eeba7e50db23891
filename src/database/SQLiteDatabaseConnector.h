#pragma once

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "database/DataTable.h"
#include "database/KdfIterations.h"
#include "database/RawKey.h"
#include "database/SQLiteConnection.h"
#include "database/SqlCommand.h"

// The connection to one data file: its folder, name and password (the SQLCipher key; empty or
// null means a plain SQLite file).
//
// Opening: the connection opens lazily on the first operation that needs it and can be closed
// and reopened any number of times. Opening never creates a missing file or folder (creating is
// SQLiteDatabaseCreator's job). The key is set with sqlite3_key_v2 only; it never appears in SQL
// text, traces or error messages. Every process sets the key-derivation default once
// (cipher_default_kdf_iter = 256000) before its first connection; tests lower it with
// SetTestKdfIterations before that. The key of an encrypted file is derived once per open
// (RawKey) and the connection opened with it; readers on the same file (Reader()) open with the
// same key without deriving it again. It is wiped when the connection closes, and the password
// when the connector is disposed (or given another). Should the derived key not open the file,
// the password is tried as the library derives it itself, so the verdict on a password is the
// library's.
//
// Writes: ExecuteSQLStatements runs a batch in one immediate transaction; a failure rolls the
// whole batch back. Values are always bound parameters.
//
// Replacing the file (EncryptDatabase, ChangePassword): the path is first resolved to the real
// file (a symbolic link stays a link to the replaced file); a file with more than one hard link
// is refused (DataFileHasOtherNamesError), since its other name would keep the old content. The
// content is copied straight from the data file (no snapshot of it is made) into a new temp file
// beside it ("<file>.encrypted.tmp" /
// "<file>.rekey.tmp"; stale ones are removed first and the new one created exclusively, mode
// 0600 until the rename), the copy is verified with the new key and synced, then given the
// original's permissions, renamed over the original and the folder synced. The original's name
// is never removed: until that rename the file is untouched, so a crash or failure at any point
// leaves either the old file or the complete new one in place. A crash leaves at most a temp
// file keyed like the new file; it is removed the next time the file is opened under its lock
// (DataFileOps::RemoveStaleTempFiles) or before the next password operation.
//
// Threads: a connector is used by one thread at a time and takes no lock.
class SQLiteDatabaseConnector
{
public:
    static constexpr int ProductionKdfIterations = KdfIterations::Production;

    SQLiteDatabaseConnector(const QString &name, const QString &location,
                            const QString &password = QString());
    ~SQLiteDatabaseConnector();
    SQLiteDatabaseConnector(const SQLiteDatabaseConnector &) = delete;
    SQLiteDatabaseConnector &operator=(const SQLiteDatabaseConnector &) = delete;

    // Folder of the file. Refuses null or 2 characters or fewer (InvalidLocation) and any change
    // while open (LocationChangeWhileOpen).
    QString DbLocation() const { return _dbLocation; }
    void SetDbLocation(const QString &location);
    // File name with extension. Refuses null or empty (InvalidName) and any change while open
    // (NameChangeWhileOpen).
    QString DbName() const { return _dbName; }
    void SetDbName(const QString &name);
    // Null or empty: no encryption. The connector keeps the password in a buffer of its own,
    // overwritten when it is replaced and when the connector is disposed; Password() gives a copy
    // of its own to the caller.
    QString Password() const;
    void SetPassword(const QString &password);

    bool IsOpen() const { return _connection && _connection->IsOpen(); }
    // A closed connector on the same file that opens with this one's key, derived when this one
    // opened (a fresh derivation when it has none). Made on this connector's thread; the reader
    // may then be used on another thread.
    std::unique_ptr<SQLiteDatabaseConnector> Reader() const;
    // The file's key, derived already for this password (RawKey::ForFile): the next Open uses it
    // instead of deriving one; should it not fit, the password decides as always. Only while
    // closed.
    void UseKey(std::shared_ptr<const RawKey> key);
    // How long a statement waits for another connection's lock on the file before it fails as
    // busy: 0 (the default) fails at once. Readers wait ReaderWaitMs for a write to commit; a
    // writer may be given as long while readers read beside it.
    static constexpr int ReaderWaitMs = 10000;
    void SetBusyTimeout(int milliseconds);
    bool IsEncrypted() const { return !_password.isEmpty(); }
    // DbLocation and DbName joined as a path.
    QString FullPath() const;
    // Describes the data source; never holds the password.
    QString DbConnectionString() const;

    void Open();
    void MigrateIfNeeded();
    // Runs the statements in one immediate transaction; false for an empty list. Null or empty
    // statements are skipped. Throws SqlExecutionFailed (with the statement and the error
    // text) after rolling back when a statement fails.
    bool ExecuteSQLStatements(const std::vector<SqlCommand> &statements);
    bool ExecuteSQLStatements(const QStringList &statements);
    // One query as an in-memory table; nullopt for an empty query.
    std::optional<DataTable> GetSQLQueryTable(const QString &query, const QVariantList &values = {},
                                              const QString &tableName = QString());
    // One query, one mapped value per row. `map` is called with the statement on the current row.
    template <typename Map>
    auto ExecuteReaderQuery(const QString &query, const QVariantList &values, Map &&map)
        -> std::vector<std::invoke_result_t<Map &, const SQLiteStatement &>>
    {
        std::vector<std::invoke_result_t<Map &, const SQLiteStatement &>> result;
        ForEachRow(query, values, [&](const SQLiteStatement &row) { result.push_back(map(row)); });
        return result;
    }
    // Runs `visit` once per row of one query (no intermediate table); query errors are mapped
    // like GetSQLQueryTable's.
    void ForEachRow(const QString &query, const QVariantList &values,
                    const std::function<void(const SQLiteStatement &)> &visit);
    // Runs `work` inside one immediate transaction on the open connection and commits; rolls
    // back and rethrows mapped like ExecuteSQLStatements when it throws. For writes that must
    // read inside their own transaction (ids, checks).
    void ExecuteInTransaction(const std::function<void(SQLiteConnection &)> &work);
    // Opens and closes a fresh connection: null when it worked, else the error text.
    QString TestConnection();
    void Close();
    // The open connection (opens it first). For readers that step typed rows themselves.
    SQLiteConnection &Connection();

    bool EncryptDatabase(const QString &newPassword);
    bool ChangePassword(const QString &newPassword);
    void Dispose();

    static void CopyDatabaseToNewFile(const QString &sourcePath, const QString &sourcePassword,
                                      const QString &destinationPath, const QString &destinationPassword);
    static void CopyDatabaseContent(const SQLiteConnection &source, const SQLiteConnection &destination);
    static void CopyTableData(const SQLiteConnection &source, const SQLiteConnection &destination,
                              const QString &tableName, SQLiteTransaction &destinationTransaction);

    // Sets cipher_default_kdf_iter once per process (tried once, even when it fails).
    static void ConfigureDefaultKdfIterationsIfNeeded();
    // Test-only: the iteration count to use instead of 256000. Must be set before the first
    // connection of the process; returns false when the default was already applied.
    static bool SetTestKdfIterations(std::optional<int> iterations);
    static std::optional<int> TestKdfIterations();
    // The count this process applies (or applied).
    static int EffectiveKdfIterations();

    // Test-only: called with the name of each step of a file replace ("content copied",
    // "copied", "verified", "synced"); a hook that throws simulates a failure at that step.
    static void SetReplaceStepHookForTests(std::function<void(const char *step)> hook);
    // Test-only: called with a connector's own password buffer right after it was overwritten,
    // before it is let go. Null removes it.
    static void SetPasswordWipedHookForTests(std::function<void(QStringView wiped)> hook);

    // Statement-level helpers used by the schema version check.
    bool TableExists(const QString &tableName);
    int GetDatabaseVersion();
    void UpdateDatabaseVersion(int version);

private:
    void ReplaceWithCopy(const QString &sourcePassword, const QString &newPassword, const char *tempSuffix);
    void WipePassword();

    QString _dbLocation;
    QString _dbName;
    QString _password;
    std::unique_ptr<SQLiteConnection> _connection;
    // The open file's key; shared with the readers made meanwhile.
    std::shared_ptr<const RawKey> _rawKey;
    int _busyTimeoutMs = 0;
    bool _disposed = false;
};
