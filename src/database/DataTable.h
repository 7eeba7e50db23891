#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// Kind of values a column holds (after the database's storage classes).
enum class DataColumnType { Integer, Real, Text, Blob };

struct DataColumn
{
    QString Name;
    DataColumnType Type = DataColumnType::Text;
};

// The column set of a table, shared by the table and its rows so that a row can be read by
// column name on its own (for example from a grouped lookup).
class DataColumns
{
public:
    int Count() const { return static_cast<int>(_columns.size()); }
    const DataColumn &At(int index) const { return _columns.at(static_cast<std::size_t>(index)); }
    const std::vector<DataColumn> &All() const { return _columns; }
    // Column names compare without regard to case, as the database's do; -1 when missing.
    int IndexOf(const QString &name) const;
    int Add(const QString &name, DataColumnType type);

private:
    std::vector<DataColumn> _columns;
};

// One row of a DataTable. Cells are QVariants: qint64 for integers, double for floating-point
// numbers, QString for texts and dates, QByteArray for bytes; a database NULL is an invalid
// (default) QVariant.
class DataRow
{
public:
    DataRow() = default;
    DataRow(std::shared_ptr<const DataColumns> columns, std::vector<QVariant> cells);

    int Size() const { return static_cast<int>(_cells.size()); }
    bool HasColumn(const QString &name) const { return ColumnIndex(name) >= 0; }
    int ColumnIndex(const QString &name) const;

    // Reading an unknown column yields a null cell.
    QVariant Value(int index) const;
    QVariant Value(const QString &column) const;
    const QVariant &operator[](int index) const { return _cells.at(static_cast<std::size_t>(index)); }
    QVariant &operator[](int index) { return _cells.at(static_cast<std::size_t>(index)); }
    QVariant operator[](const QString &column) const { return Value(column); }
    bool IsNull(int index) const;
    bool IsNull(const QString &column) const;

    // Convenience readers: a null cell gives the fallback.
    qint64 GetInt(const QString &column, qint64 fallback = 0) const;
    double GetDouble(const QString &column, double fallback = 0.0) const;
    // A null cell gives an empty text; integers in decimal.
    QString GetText(const QString &column) const;

    void SetValue(int index, const QVariant &value);
    void SetValue(const QString &column, const QVariant &value);

    const std::vector<QVariant> &Cells() const { return _cells; }

private:
    friend class DataTable;
    std::shared_ptr<const DataColumns> _columns;
    std::vector<QVariant> _cells;
};

// A small in-memory table of named columns and rows with null cells: the result form of the
// queries over accounts, templates, the general record and the import tables. Column names are
// looked up without regard to case. Tables are plain values; callers may change their copy.
// The journal does not use it (see TransactionTable).
class DataTable
{
public:
    DataTable();
    explicit DataTable(QString name);

    QString TableName() const { return _name; }
    void SetTableName(const QString &name) { _name = name; }

    int ColumnCount() const { return _columns->Count(); }
    const DataColumn &Column(int index) const { return _columns->At(index); }
    const std::vector<DataColumn> &Columns() const { return _columns->All(); }
    QString ColumnName(int index) const { return _columns->At(index).Name; }
    QStringList ColumnNames() const;
    int ColumnIndex(const QString &name) const { return _columns->IndexOf(name); }
    bool HasColumn(const QString &name) const { return ColumnIndex(name) >= 0; }
    // Appends a column; existing rows get a null cell. Returns its index.
    int AddColumn(const QString &name, DataColumnType type = DataColumnType::Text);

    int RowCount() const { return static_cast<int>(_rows.size()); }
    bool IsEmpty() const { return _rows.empty(); }
    const DataRow &Row(int index) const { return _rows.at(static_cast<std::size_t>(index)); }
    DataRow &Row(int index) { return _rows.at(static_cast<std::size_t>(index)); }
    const std::vector<DataRow> &Rows() const { return _rows; }
    std::vector<DataRow> &Rows() { return _rows; }

    // A row of this table's columns, all cells null, not added.
    DataRow NewRow() const;
    // Appends a row of null cells and returns it.
    DataRow &AddRow();
    // Appends cells as a row; missing cells are null, extra ones dropped.
    DataRow &AddRow(std::vector<QVariant> cells);
    // Appends a copy of a row of this or another table with the same columns.
    DataRow &AddRow(const DataRow &row);
    void RemoveRow(int index);
    void Clear() { _rows.clear(); }
    void Reserve(int rows) { _rows.reserve(static_cast<std::size_t>(rows)); }

    // Cell access by column name; an unknown column reads as null and is ignored when written.
    QVariant Value(int row, int column) const { return Row(row).Value(column); }
    QVariant Value(int row, const QString &column) const { return Row(row).Value(column); }
    bool IsNull(int row, const QString &column) const { return Row(row).IsNull(column); }
    void SetValue(int row, const QString &column, const QVariant &value) { Row(row).SetValue(column, value); }

    // Removes the rows for which remove(row) is true; the others keep their order.
    template <typename Pred>
    void RemoveRowsIf(Pred remove)
    {
        std::vector<DataRow> kept;
        kept.reserve(_rows.size());
        for (auto &row : _rows)
            if (!remove(static_cast<const DataRow &>(row))) kept.push_back(std::move(row));
        _rows = std::move(kept);
    }

    // The text form of a cell as the table functions compare it: null gives empty text,
    // integers decimal, doubles in the shortest round-trip form.
    static QString CellText(const QVariant &cell);

private:
    QString _name;
    std::shared_ptr<DataColumns> _columns;
    std::vector<DataRow> _rows;
};
