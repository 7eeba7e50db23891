#pragma once

#include <QString>

#include <memory>
#include <sys/types.h>

class RawKey;
class SQLiteDatabaseConnector;

// Turns a path into a ready connector: creates new data files with the full schema and opens
// existing ones (bringing their schema version up to date). The probes never throw; CreateDB and
// OpenDB throw LocalizedException for every failure.
//
// Only CreateDB creates anything on disk (the folder and, exclusively, the file); when it fails
// after creating the file, it removes that file again. OpenDB never creates a file or folder.
class SQLiteDatabaseCreator
{
public:
    // Not null, empty or blank, no zero character, and its full form has a folder and a file
    // name (without "/").
    static bool IsValidDatabasePath(const QString &path);
    // True when the file can be opened for reading.
    static bool CanAccessFileForReading(const QString &path);
    // True for a file of at least 16 bytes whose first 16 bytes are not the plain-database header.
    static bool MightBeEncryptedDatabase(const QString &path);
    // A non-empty password: true (an encrypted file has no header to check). Otherwise true
    // exactly when the file starts with the plain-database header.
    static bool IsValidSQLiteFile(const QString &path, const QString &password);
    // True when a fresh connection to the connector's existing file opens.
    static bool VerifyDatabaseConnectivity(SQLiteDatabaseConnector &connector);
    // A file just written in full (the next period's): it must open read-only with `password`
    // and pass the library's quick consistency check. Throws otherwise.
    static void VerifyNewFile(const QString &path, const QString &password);
    // The same, deriving the file's key once (RawKey::ForFile) for the check; returns that key
    // for further connections to the file. Null when there is no password or the derived key
    // does not open the file (the library's own derivation decides then).
    static std::shared_ptr<const RawKey> VerifyNewFileAndKeepKey(const QString &path,
                                                                 const QString &password);
    // Runs the creation script in one transaction; throws a localized error
    // ("DatabaseTableCreationError") carrying the failure.
    static bool CreateTables(SQLiteDatabaseConnector &connector);

    // A new, open data file; encrypted from its first page on when `password` is not empty.
    // `mode` is what the file is created with (the umask applies): by default only its owner
    // may read it, as a file without a password is readable by its mode alone.
    std::shared_ptr<SQLiteDatabaseConnector> CreateDB(const QString &path, const QString &password,
                                                      mode_t mode = 0600) const;
    // An open connector on an existing file with its schema version brought up to date.
    std::shared_ptr<SQLiteDatabaseConnector> OpenDB(const QString &path, const QString &password) const;
    // The same for a file whose key was derived from `password` already: it opens with that key.
    std::shared_ptr<SQLiteDatabaseConnector> OpenDB(const QString &path, const QString &password,
                                                    std::shared_ptr<const RawKey> key) const;
    // OpenDB for a file the user chose: a file that is not a data file (no tables, other tables
    // or columns, or a damaged plain file) is refused with "NotADataFileError" before anything
    // is written to it.
    std::shared_ptr<SQLiteDatabaseConnector> OpenDataFile(const QString &path, const QString &password) const;
    // True when the open file has the tables and columns a data file needs (the import tables
    // are made on first use and not required). Only reads.
    static bool HasDataFileSchema(SQLiteDatabaseConnector &connector);

    // The absolute, cleaned form of `path` (empty when it cannot be formed).
    static QString FullPath(const QString &path);

private:
    std::shared_ptr<SQLiteDatabaseConnector> Open(const QString &path, const QString &password,
                                                  bool requireDataFile,
                                                  std::shared_ptr<const RawKey> key = {}) const;
};
