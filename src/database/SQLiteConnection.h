#pragma once

#include <QString>
#include <QVariantList>

#include <functional>

#include "database/SQLiteStatement.h"

class RawKey;
struct sqlite3;

// One handle on a database file, closed by its owner (this object).
//
// Opening never creates a file: the file must exist (the creator makes new files itself, with an
// exclusive create). A key is set only through sqlite3_key_v2, never in SQL text, and the
// catalogue is read right after, so a wrong key (or a file that is no database) fails in Open.
// Close() is checked: it fails while a statement of this connection is still alive, so every
// statement must be finalised (destroyed) before the file is closed, deleted or renamed.
//
// Threads: a file connection is opened without SQLite's per-connection mutex (every column
// read would otherwise lock it), so one connection must be used by one thread at a time. The
// program keeps to that: the open file's connection is used on the UI thread once it is handed
// over, and every worker (the new-file wizard, the password change of the file settings, the
// year-end close's detection and copy, the helpers of a journal read in parts) opens connections
// of its own. Only the open and the wizard hand their new connection on, to the UI thread, after
// their last use, through the future's continuation.
class SQLiteConnection
{
public:
    enum class Mode { ReadWrite, ReadOnly };

    SQLiteConnection() = default;
    ~SQLiteConnection();
    SQLiteConnection(const SQLiteConnection &) = delete;
    SQLiteConnection &operator=(const SQLiteConnection &) = delete;
    SQLiteConnection(SQLiteConnection &&other) noexcept;
    SQLiteConnection &operator=(SQLiteConnection &&other) noexcept;

    // Opens an existing file; throws SQLiteError (SQLITE_CANTOPEN for a missing file,
    // SQLITE_NOTADB for a wrong key or a file that is no database). `busyTimeoutMs` (0: none) is
    // how long a statement, the first read of the catalogue included, waits for another
    // connection's lock.
    void Open(const QString &path, Mode mode, const QString &key, int busyTimeoutMs = 0);
    // The same with the file's key derived already (RawKey::ForFile): no derivation here.
    void Open(const QString &path, Mode mode, const RawKey &key, int busyTimeoutMs = 0);
    // Whether the file's first page reads with `key` (decrypts, for an encrypted file), reading
    // nothing else: a file that fails to open with it although this holds is damaged, not
    // opened with a wrong password.
    static bool FirstPageOpens(const QString &path, const QString &key);
    void OpenInMemory();
    // Throws SQLiteError when the library refuses to close; the handle then stays open.
    void Close();
    bool IsOpen() const { return _db != nullptr; }
    QString Path() const { return _path; }

    // Prepares the first statement of `sql`; its tail is recorded on the statement.
    SQLiteStatement Prepare(const QString &sql) const;
    // Prepares `sql`, which must be exactly one statement (anything but blanks and a
    // semicolon after it is refused).
    SQLiteStatement PrepareSingle(const QString &sql) const;
    // Prepares, binds and runs one statement that returns no rows.
    void Execute(const QString &sql, const QVariantList &values = {}) const;
    // Runs one query and returns the first column of its first row (invalid when no row).
    QVariant QueryScalar(const QString &sql, const QVariantList &values = {}) const;

    qint64 LastInsertRowId() const;
    int Changes() const;
    QString ErrorMessage() const;
    sqlite3 *Handle() const { return _db; }

private:
    // `setKey` (none: a plain file) sets the key on the fresh handle and gives the result code.
    void OpenKeyed(const QString &path, Mode mode, int busyTimeoutMs,
                   const std::function<int(sqlite3 *)> &setKey);
    void CloseQuietly() noexcept;

    sqlite3 *_db = nullptr;
    QString _path;
};

// An immediate transaction (the write lock is taken at once). Rolled back when it goes out of
// scope without Commit().
class SQLiteTransaction
{
public:
    explicit SQLiteTransaction(const SQLiteConnection &connection);
    ~SQLiteTransaction();
    SQLiteTransaction(const SQLiteTransaction &) = delete;
    SQLiteTransaction &operator=(const SQLiteTransaction &) = delete;

    void Commit();
    void Rollback() noexcept;
    const SQLiteConnection &Connection() const { return _connection; }

private:
    const SQLiteConnection &_connection;
    bool _active = false;
};
