#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement, finalised by its owner (this object). It must not outlive the
// connection that prepared it. While stepping, the current row is read through the column
// accessors; `ExecuteReaderQuery` hands it to row-mapping functions in that state.
class SQLiteStatement
{
public:
    SQLiteStatement(sqlite3 *db, sqlite3_stmt *stmt) : _db(db), _stmt(stmt) {}
    ~SQLiteStatement();
    SQLiteStatement(const SQLiteStatement &) = delete;
    SQLiteStatement &operator=(const SQLiteStatement &) = delete;
    SQLiteStatement(SQLiteStatement &&other) noexcept;
    SQLiteStatement &operator=(SQLiteStatement &&other) noexcept;

    // Binds a value to parameter `index` (1-based). A null or invalid QVariant binds NULL;
    // integers and bools bind as 64-bit integers, floating-point as double, QByteArray as bytes,
    // everything else as UTF-8 text.
    void Bind(int index, const QVariant &value);
    // Binds a named parameter; the name may be given with or without its prefix (@ : $).
    void Bind(const QString &name, const QVariant &value);
    void BindAll(const QVariantList &values);
    void BindAll(const std::vector<std::pair<QString, QVariant>> &named);
    void ClearBindings();
    void Reset();

    // Steps once: true when a row is ready, false when done. Throws SQLiteError on failure.
    bool Step();
    // Steps until done (for statements that return no rows).
    void Execute();

    int ColumnCount() const;
    QString ColumnName(int column) const;
    // -1 when there is no such column; names compare without regard to ASCII case.
    int ColumnIndex(const QString &name) const;
    QString ColumnDeclaredType(int column) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL of the current row.
    int ColumnType(int column) const;
    bool IsNull(int column) const;
    qint64 Int64(int column) const;
    int Int(int column) const;
    double Double(int column) const;
    QString Text(int column) const;
    QByteArray Blob(int column) const;
    // The current row's value, typed after its storage class; NULL gives an invalid QVariant.
    QVariant Value(int column) const;

    sqlite3_stmt *Handle() const { return _stmt; }
    // Text after the first statement of the prepared source (empty for one statement).
    QString Tail() const { return _tail; }
    void SetTail(const QString &tail) { _tail = tail; }

private:
    void Finalize() noexcept;
    void Check(int rc) const;

    sqlite3 *_db = nullptr;
    sqlite3_stmt *_stmt = nullptr;
    QString _tail;
};
