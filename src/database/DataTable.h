#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

// The column set of a table, shared by the table and its rows so that a row can be read by
// column name on its own (for example from a grouped lookup).
class DataColumns
{
public:
    int Count() const { return static_cast<int>(_names.size()); }
    const QString &Name(int index) const { return _names[index]; }
    QMetaType::Type Type(int index) const { return _types[index]; }
    // Column lookup ignores case, as the database does for column names; -1 when missing.
    int IndexOf(const QString &name) const;
    int Add(const QString &name, QMetaType::Type type);

private:
    QStringList _names;
    QVector<QMetaType::Type> _types;
};

// One row of a DataTable. Cells are QVariants: qint64 for integers, double for floating-point
// numbers, QString for texts and dates; a database NULL is an invalid (default) QVariant.
class DataRow
{
public:
    DataRow() = default;
    DataRow(std::shared_ptr<const DataColumns> columns, QVector<QVariant> cells);

    int CellCount() const { return static_cast<int>(_cells.size()); }
    bool HasColumn(const QString &name) const;
    int ColumnIndex(const QString &name) const;

    // Reading an unknown column yields a null cell.
    QVariant Value(int index) const;
    QVariant Value(const QString &column) const;
    QVariant operator[](const QString &column) const { return Value(column); }
    QVariant operator[](int index) const { return Value(index); }
    bool IsNull(int index) const;
    bool IsNull(const QString &column) const;

    // Convenience readers: a null cell gives the fallback.
    qint64 GetInt(const QString &column, qint64 fallback = 0) const;
    double GetDouble(const QString &column, double fallback = 0.0) const;
    // Null cells give an empty text; integers in decimal.
    QString GetText(const QString &column) const;

    void SetValue(int index, const QVariant &value);
    void SetValue(const QString &column, const QVariant &value);

    const QVector<QVariant> &Cells() const { return _cells; }
    const std::shared_ptr<const DataColumns> &Columns() const { return _columns; }

private:
    friend class DataTable;
    std::shared_ptr<const DataColumns> _columns;
    QVector<QVariant> _cells;
};

// A small in-memory table of named columns and rows with null cells: the result form of the
// queries over accounts, templates, the general record and the import tables. The journal
// does not use it (see TransactionTable).
class DataTable
{
public:
    explicit DataTable(QString name = {});

    QString TableName;

    int ColumnCount() const { return _columns->Count(); }
    QString ColumnName(int index) const { return _columns->Name(index); }
    QMetaType::Type ColumnType(int index) const { return _columns->Type(index); }
    int ColumnIndex(const QString &name) const { return _columns->IndexOf(name); }
    bool HasColumn(const QString &name) const { return ColumnIndex(name) >= 0; }
    QStringList ColumnNames() const;
    // Adds a column (existing rows get a null cell); returns its index.
    int AddColumn(const QString &name, QMetaType::Type type = QMetaType::UnknownType);

    int RowCount() const { return static_cast<int>(_rows.size()); }
    bool IsEmpty() const { return _rows.isEmpty(); }
    const DataRow &Row(int index) const { return _rows[index]; }
    DataRow &Row(int index) { return _rows[index]; }
    const QVector<DataRow> &Rows() const { return _rows; }

    // A new row of this table's columns, all cells null; not yet added.
    DataRow NewRow() const;
    // Adds cells as a row; missing cells are null, extra ones are dropped.
    void AddRow(QVector<QVariant> cells);
    // Adds a row made by NewRow (or taken from a table with the same columns).
    void AddRow(const DataRow &row);
    void RemoveRow(int index);
    void ClearRows() { _rows.clear(); }
    void ReserveRows(int count) { _rows.reserve(count); }

    QVariant Value(int row, int column) const { return _rows[row].Value(column); }
    QVariant Value(int row, const QString &column) const { return _rows[row].Value(column); }
    bool IsNull(int row, const QString &column) const { return _rows[row].IsNull(column); }
    void SetValue(int row, const QString &column, const QVariant &value)
    {
        _rows[row].SetValue(column, value);
    }

    // Keeps the rows for which keep(row) is true, in their order.
    template <typename Pred>
    void RemoveRowsIf(Pred remove)
    {
        QVector<DataRow> kept;
        kept.reserve(_rows.size());
        for (auto &row : _rows)
            if (!remove(static_cast<const DataRow &>(row))) kept.push_back(std::move(row));
        _rows = std::move(kept);
    }

    // The text form of a cell as the table functions compare it: null gives empty text,
    // integers decimal, doubles in the shortest round-trip form.
    static QString CellText(const QVariant &cell);

private:
    void DetachColumns();

    std::shared_ptr<DataColumns> _columns;
    QVector<DataRow> _rows;
};
