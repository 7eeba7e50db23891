/*
 * Wraps one prepared SQLite statement: parameters are bound, Step moves through the result, and
 * the column accessors read the row it stopped on. Bind calls pass their result code through
 * Check, while Step sorts its own codes, so both report failures as SQLiteError with the
 * connection's message. The object owns the statement handle but merely refers to the connection,
 * which is needed for those messages. To run a statement again, call Reset before binding new
 * values, because SQLite refuses to bind while a statement is in progress.
 */
#include "database/SQLiteStatement.h"

#include <sqlcipher/sqlite3.h>

#include "database/SQLiteError.h"

SQLiteStatement::~SQLiteStatement()
{
    Finalize();
}

// The source is left with null handles, so its destructor finalises nothing and the statement has
// one owner.
SQLiteStatement::SQLiteStatement(SQLiteStatement &&other) noexcept
    : _db(std::exchange(other._db, nullptr)), _stmt(std::exchange(other._stmt, nullptr)),
      _tail(std::move(other._tail))
{
}

SQLiteStatement &SQLiteStatement::operator=(SQLiteStatement &&other) noexcept
{
    // Without this test a self-move would finalise the very statement it should keep.
    if (this != &other) {
        Finalize();
        _db = std::exchange(other._db, nullptr);
        _stmt = std::exchange(other._stmt, nullptr);
        _tail = std::move(other._tail);
    }
    return *this;
}

void SQLiteStatement::Finalize() noexcept
{
    // The result is ignored because it merely repeats the error of the last step, which Step has
    // already thrown.
    if (_stmt) sqlite3_finalize(_stmt);
    _stmt = nullptr;
}

void SQLiteStatement::Check(int rc) const
{
    // Suits calls whose one success code is SQLITE_OK; a step also succeeds with SQLITE_ROW or
    // SQLITE_DONE and so is judged in Step.
    if (rc != SQLITE_OK) throw SQLiteError(rc, QString::fromUtf8(sqlite3_errmsg(_db)));
}

void SQLiteStatement::Bind(int index, const QVariant &value)
{
    // In Qt 6 a QVariant holding a null QString is not itself null, so it passes this test and is
    // bound as empty text; pass QVariant() to store NULL.
    if (!value.isValid() || value.isNull()) {
        Check(sqlite3_bind_null(_stmt, index));
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        Check(sqlite3_bind_int64(_stmt, index, value.toLongLong()));
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        Check(sqlite3_bind_int64(_stmt, index, static_cast<sqlite3_int64>(value.toULongLong())));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        Check(sqlite3_bind_double(_stmt, index, value.toDouble()));
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because `bytes` is destroyed
        // when this call returns.
        Check(sqlite3_bind_blob64(_stmt, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                  SQLITE_TRANSIENT));
        return;
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        Check(sqlite3_bind_text64(_stmt, index, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                                  SQLITE_TRANSIENT, SQLITE_UTF8));
        return;
    }
    }
}

void SQLiteStatement::Bind(const QString &name, const QVariant &value)
{
    int index = 0;
    if (!name.isEmpty() && (name[0] == u'@' || name[0] == u':' || name[0] == u'$')) {
        index = sqlite3_bind_parameter_index(_stmt, name.toUtf8().constData());
    } else {
        // A bare name is tried with each prefix in turn, so if the SQL has both @x and :x, "x"
        // means @x.
        for (const char *prefix : {"@", ":", "$"}) {
            index = sqlite3_bind_parameter_index(_stmt, (prefix + name.toUtf8()).constData());
            if (index > 0) break;
        }
    }
    if (index <= 0) throw SQLiteError(SQLITE_RANGE, QStringLiteral("No parameter named ") + name);
    Bind(index, value);
}

void SQLiteStatement::BindAll(const QVariantList &values)
{
    // SQLite counts parameters from 1, so values[0] goes to parameter 1. A surplus value throws;
    // parameters beyond the list keep what they had.
    for (int i = 0; i < values.size(); ++i)
        Bind(i + 1, values[i]);
}

void SQLiteStatement::BindAll(const std::vector<std::pair<QString, QVariant>> &named)
{
    for (const auto &[name, value] : named)
        Bind(name, value);
}

void SQLiteStatement::ClearBindings()
{
    sqlite3_clear_bindings(_stmt);
}

void SQLiteStatement::Reset()
{
    // Bindings survive a reset; ClearBindings is what turns them back to NULL.
    sqlite3_reset(_stmt);
}

bool SQLiteStatement::Step()
{
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // With the v2 interface the step's own code is the real failure; reset keeps it.
    const QString message = QString::fromUtf8(sqlite3_errmsg(_db));
    // The message was copied first, since later calls on the connection may overwrite it. After
    // the reset the statement can be run again.
    sqlite3_reset(_stmt);
    throw SQLiteError(rc, message);
}

void SQLiteStatement::Execute()
{
    while (Step()) {
    }
}

int SQLiteStatement::ColumnCount() const
{
    return sqlite3_column_count(_stmt);
}

QString SQLiteStatement::ColumnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(_stmt, column));
}

int SQLiteStatement::ColumnIndex(const QString &name) const
{
    const int count = ColumnCount();
    for (int i = 0; i < count; ++i) {
        // If several columns share a name, the leftmost wins.
        if (ColumnName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QString SQLiteStatement::ColumnDeclaredType(int column) const
{
    const char *type = sqlite3_column_decltype(_stmt, column);
    // SQLite gives no declared type for an expression or subquery result, which becomes a null
    // string here.
    return type ? QString::fromUtf8(type) : QString();
}

int SQLiteStatement::ColumnType(int column) const
{
    return sqlite3_column_type(_stmt, column);
}

bool SQLiteStatement::IsNull(int column) const
{
    return sqlite3_column_type(_stmt, column) == SQLITE_NULL;
}

qint64 SQLiteStatement::Int64(int column) const
{
    return sqlite3_column_int64(_stmt, column);
}

int SQLiteStatement::Int(int column) const
{
    return sqlite3_column_int(_stmt, column);
}

double SQLiteStatement::Double(int column) const
{
    return sqlite3_column_double(_stmt, column);
}

QString SQLiteStatement::Text(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, column));
    if (!text) return QString();
    // The length is asked for after the text, so it counts the UTF-8 bytes just produced; using it
    // also keeps embedded zero characters.
    return QString::fromUtf8(text, sqlite3_column_bytes(_stmt, column));
}

QByteArray SQLiteStatement::Blob(int column) const
{
    const void *data = sqlite3_column_blob(_stmt, column);
    // SQLite returns a null pointer for a zero-length blob as well as for NULL; use IsNull to tell
    // them apart.
    if (!data) return QByteArray();
    return QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(_stmt, column));
}

QVariant SQLiteStatement::Value(int column) const
{
    // The storage class is read before any accessor runs, because a converting read can leave the
    // reported type undefined.
    switch (sqlite3_column_type(_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(Int64(column)));
    case SQLITE_FLOAT:
        return QVariant(Double(column));
    case SQLITE_TEXT:
        return QVariant(Text(column));
    case SQLITE_BLOB:
        return QVariant(Blob(column));
    default:
        return QVariant();
    }
}
