/*
 * Wraps one SQLite handle: opening it with or without a key, preparing and running statements, and
 * closing it. Both Open overloads turn their key into a function that OpenKeyed runs between
 * opening the file and reading the catalogue. Execute and QueryScalar go through PrepareSingle,
 * which builds on Prepare, and their statements end with the call, so they do not block a later
 * Close. SQLiteTransaction runs on such a connection, which must outlive it.
 */
#include "database/SQLiteConnection.h"

#include <cstring>
#include <sqlcipher/sqlite3.h>
#include <utility>

#include "database/KdfIterations.h"
#include "database/RawKey.h"
#include "database/SQLiteError.h"

SQLiteConnection::~SQLiteConnection()
{
    CloseQuietly();
}

// The source is left with a null handle, so the two destructors cannot close the same one.
SQLiteConnection::SQLiteConnection(SQLiteConnection &&other) noexcept
    : _db(std::exchange(other._db, nullptr)), _path(std::move(other._path))
{
}

SQLiteConnection &SQLiteConnection::operator=(SQLiteConnection &&other) noexcept
{
    if (this != &other) {
        CloseQuietly();
        _db = std::exchange(other._db, nullptr);
        _path = std::move(other._path);
    }
    return *this;
}

namespace {
int KeyWithPassword(sqlite3 *db, const QString &key)
{
    // Keys derive with the process-wide round count, so it must be set before the first key.
    KdfIterations::ConfigureDefaultIfNeeded();
    RawKey::CountLibraryDerivation();
    QByteArray bytes = key.toUtf8();
    const int rc = sqlite3_key_v2(db, "main", bytes.constData(), static_cast<int>(bytes.size()));
    // Not memset: a store right before the free may be optimised away.
    ::explicit_bzero(bytes.data(), static_cast<size_t>(bytes.size()));
    return rc;
}
} // namespace

void SQLiteConnection::Open(const QString &path, Mode mode, const QString &key, int busyTimeoutMs)
{
    // The empty function makes OpenKeyed skip the key step, so the file is read as a plain one.
    if (key.isEmpty()) {
        OpenKeyed(path, mode, busyTimeoutMs, {});
        return;
    }
    OpenKeyed(path, mode, busyTimeoutMs, [&key](sqlite3 *db) { return KeyWithPassword(db, key); });
}

bool SQLiteConnection::FirstPageOpens(const QString &path, const QString &key)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool opens = key.isEmpty() || KeyWithPassword(db, key) == SQLITE_OK;
    if (opens) {
        // The header's counter needs no catalogue: the first page is the only one read.
        sqlite3_stmt *stmt = nullptr;
        opens = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(stmt) == SQLITE_ROW;
        // Must come before the close, which refuses while a statement is alive. Finalising a null
        // statement, after a failed prepare, does nothing.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return opens;
}

void SQLiteConnection::Open(const QString &path, Mode mode, const RawKey &key, int busyTimeoutMs)
{
    // Checked before OpenKeyed, so a connection that is already open stays as it is.
    if (key.IsEmpty()) throw SQLiteError(SQLITE_MISUSE, QStringLiteral("No key to open the file with"));
    OpenKeyed(path, mode, busyTimeoutMs, [&key](sqlite3 *db) { return key.ApplyTo(db); });
}

void SQLiteConnection::OpenKeyed(const QString &path, Mode mode, int busyTimeoutMs,
                                 const std::function<int(sqlite3 *)> &setKey)
{
    // This throws while a statement is alive; the old handle then stays and the new file is not
    // touched.
    if (_db) Close();
    // One thread at a time per connection (see the header): no mutex needed.
    const int flags =
        (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    sqlite3 *db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file fails with SQLITE_CANTOPEN instead of coming into
    // being.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw SQLiteError(rc, message);
    }
    // Set before the key and the first read, since ErrorMessage and QueryScalar work on the
    // member. The catch below closes it again when either fails.
    _db = db;
    _path = path;
    sqlite3_extended_result_codes(_db, 1);
    // Set ahead of the catalogue read, so that this read already waits for a lock.
    if (busyTimeoutMs > 0) sqlite3_busy_timeout(_db, busyTimeoutMs);
    try {
        if (setKey) {
            const int keyRc = setKey(_db);
            if (keyRc != SQLITE_OK) throw SQLiteError(keyRc, ErrorMessage());
        }
        // The key is only checked when a page is read: read the catalogue now.
        QueryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (...) {
        CloseQuietly();
        throw;
    }
}

// Unlike a file connection, this one gets no key, no busy timeout and no SQLITE_OPEN_NOMUTEX, so
// the library's default threading mode applies.
void SQLiteConnection::OpenInMemory()
{
    if (_db) Close();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw SQLiteError(rc, message);
    }
    _db = db;
    _path = QStringLiteral(":memory:");
}

// Closing twice does nothing. After a failure `_db` is kept, so the caller can destroy its
// statements and try again.
void SQLiteConnection::Close()
{
    if (!_db) return;
    const int rc = sqlite3_close(_db);
    if (rc != SQLITE_OK) throw SQLiteError(rc, QString::fromUtf8(sqlite3_errmsg(_db)));
    _db = nullptr;
}

void SQLiteConnection::CloseQuietly() noexcept
{
    if (!_db) return;
    // Last resort on destruction: a live statement keeps the handle as a zombie until it is
    // finalised, rather than leaking it for good.
    if (sqlite3_close(_db) != SQLITE_OK) sqlite3_close_v2(_db);
    _db = nullptr;
}

SQLiteStatement SQLiteConnection::Prepare(const QString &sql) const
{
    if (!_db) throw SQLiteError(SQLITE_MISUSE, QStringLiteral("The database is not open"));
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(_db, text.constData(), static_cast<int>(text.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw SQLiteError(rc, ErrorMessage());
    }
    if (!stmt) // only blanks or comments
        throw SQLiteError(SQLITE_MISUSE, QStringLiteral("Empty statement"));
    SQLiteStatement statement(_db, stmt);
    // The tail points into `text`, which ends with this call, so it is copied. For "SELECT 1;
    // SELECT 2" it starts at offset 9 of 18 and gives the 9 bytes " SELECT 2".
    if (tail)
        statement.SetTail(
            QString::fromUtf8(tail, static_cast<qsizetype>(text.constData() + text.size() - tail)));
    return statement;
}

SQLiteStatement SQLiteConnection::PrepareSingle(const QString &sql) const
{
    SQLiteStatement statement = Prepare(sql);
    QString rest = statement.Tail().trimmed();
    // A rest of "; ;" shrinks to nothing and passes, while "; SELECT 2" leaves "SELECT 2" and is
    // refused. A trailing comment counts as a rest as well.
    while (rest.startsWith(u';'))
        rest = rest.mid(1).trimmed();
    if (!rest.isEmpty())
        throw SQLiteError(SQLITE_MISUSE, QStringLiteral("More than one statement in one command"));
    return statement;
}

void SQLiteConnection::Execute(const QString &sql, const QVariantList &values) const
{
    SQLiteStatement statement = PrepareSingle(sql);
    statement.BindAll(values);
    statement.Execute();
}

QVariant SQLiteConnection::QueryScalar(const QString &sql, const QVariantList &values) const
{
    SQLiteStatement statement = PrepareSingle(sql);
    statement.BindAll(values);
    // An invalid QVariant means there was no row. Further rows are ignored, and the statement is
    // finalised on return.
    if (!statement.Step()) return QVariant();
    return statement.Value(0);
}

qint64 SQLiteConnection::LastInsertRowId() const
{
    return _db ? sqlite3_last_insert_rowid(_db) : 0;
}

int SQLiteConnection::Changes() const
{
    return _db ? sqlite3_changes(_db) : 0;
}

QString SQLiteConnection::ErrorMessage() const
{
    return _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QString();
}

SQLiteTransaction::SQLiteTransaction(const SQLiteConnection &connection) : _connection(connection)
{
    // If this throws, the object was not constructed and no destructor runs, so there is nothing
    // to roll back.
    _connection.Execute(QStringLiteral("BEGIN IMMEDIATE"));
    _active = true;
}

SQLiteTransaction::~SQLiteTransaction()
{
    Rollback();
}

void SQLiteTransaction::Commit()
{
    if (!_active) return;
    // When the commit throws, for example on a busy file, `_active` is still true and the
    // destructor rolls back.
    _connection.Execute(QStringLiteral("COMMIT"));
    _active = false;
}

void SQLiteTransaction::Rollback() noexcept
{
    if (!_active) return;
    // Cleared first, so the destructor does nothing after an explicit rollback.
    _active = false;
    // A failed statement may already have ended the transaction; only roll back a live one.
    if (_connection.Handle() && !sqlite3_get_autocommit(_connection.Handle()))
        sqlite3_exec(_connection.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}
