/*
 * Keeps query results in memory as rows of QVariant cells under named columns. The table and its
 * rows point to one shared column set, so a row can turn a name into an index without its table.
 * Named access resolves the name and passes the index to the overloads that check the range, so
 * the -1 of an unknown name ends as a null cell or an ignored write.
 */
#include "database/DataTable.h"

#include <QLocale>

#include <utility>

int DataColumns::IndexOf(const QString &name) const
{
    // The first match wins and Add accepts duplicates: with columns "Id" and "ID", both names find
    // the earlier one and the later is reachable by index alone.
    for (std::size_t i = 0; i < _columns.size(); ++i)
        if (_columns[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

int DataColumns::Add(const QString &name, DataColumnType type)
{
    _columns.push_back({name, type});
    return Count() - 1;
}

DataRow::DataRow(std::shared_ptr<const DataColumns> columns, std::vector<QVariant> cells)
    : _columns(std::move(columns)), _cells(std::move(cells))
{
    // Keeps one cell per column: with three columns, one given cell is padded with two invalid
    // QVariants and five cells are cut to three. Without a column set the cells stay as passed.
    if (_columns) _cells.resize(static_cast<std::size_t>(_columns->Count()));
}

int DataRow::ColumnIndex(const QString &name) const
{
    return _columns ? _columns->IndexOf(name) : -1;
}

QVariant DataRow::Value(int index) const
{
    if (index < 0 || index >= Size()) return {};
    return _cells[static_cast<std::size_t>(index)];
}

QVariant DataRow::Value(const QString &column) const
{
    return Value(ColumnIndex(column));
}

bool DataRow::IsNull(int index) const
{
    const QVariant v = Value(index);
    return !v.isValid() || v.isNull();
}

bool DataRow::IsNull(const QString &column) const
{
    return IsNull(ColumnIndex(column));
}

qint64 DataRow::GetInt(const QString &column, qint64 fallback) const
{
    const QVariant v = Value(column);
    if (!v.isValid() || v.isNull()) return fallback;
    // Cuts toward zero, so 2.9 gives 2; QVariant's own conversion to an integer would round it to
    // 3.
    if (v.typeId() == QMetaType::Double) return static_cast<qint64>(v.toDouble());
    bool ok = false;
    const qint64 result = v.toLongLong(&ok);
    // A text such as "12" converts, while "abc" clears ok and gives the fallback.
    return ok ? result : fallback;
}

double DataRow::GetDouble(const QString &column, double fallback) const
{
    const QVariant v = Value(column);
    if (!v.isValid() || v.isNull()) return fallback;
    bool ok = false;
    const double result = v.toDouble(&ok);
    return ok ? result : fallback;
}

QString DataRow::GetText(const QString &column) const
{
    return DataTable::CellText(Value(column));
}

void DataRow::SetValue(int index, const QVariant &value)
{
    if (index >= 0 && index < Size()) _cells[static_cast<std::size_t>(index)] = value;
}

void DataRow::SetValue(const QString &column, const QVariant &value)
{
    SetValue(ColumnIndex(column), value);
}

DataTable::DataTable() : _columns(std::make_shared<DataColumns>())
{
}

DataTable::DataTable(QString name) : _name(std::move(name)), _columns(std::make_shared<DataColumns>())
{
}

QStringList DataTable::ColumnNames() const
{
    QStringList names;
    for (const auto &column : Columns())
        names << column.Name;
    return names;
}

int DataTable::AddColumn(const QString &name, DataColumnType type)
{
    // Copies of a table share their column set; adding a column must not change the others.
    _columns = std::make_shared<DataColumns>(*_columns);
    const int index = _columns->Add(name, type);
    // The rows still point to the old set. Set and cell count must change together, or a row would
    // not find the new column or would lack its cell.
    for (auto &row : _rows) {
        row._columns = _columns;
        row._cells.resize(static_cast<std::size_t>(_columns->Count()));
    }
    return index;
}

DataRow DataTable::NewRow() const
{
    // The constructor widens the empty list to one null cell per column. The row keeps this column
    // set even if the table gains a column later.
    return DataRow(_columns, {});
}

DataRow &DataTable::AddRow()
{
    _rows.push_back(NewRow());
    // The reference points into the row vector; a later AddRow can reallocate it and leave the
    // reference dangling.
    return _rows.back();
}

DataRow &DataTable::AddRow(std::vector<QVariant> cells)
{
    _rows.push_back(DataRow(_columns, std::move(cells)));
    return _rows.back();
}

DataRow &DataTable::AddRow(const DataRow &row)
{
    // Cells are copied by position, not matched by name. The new row is built before the vector
    // grows, so a row of this same table may be passed.
    _rows.push_back(DataRow(_columns, row._cells));
    return _rows.back();
}

void DataTable::RemoveRow(int index)
{
    if (index >= 0 && index < RowCount()) _rows.erase(_rows.begin() + index);
}

QString DataTable::CellText(const QVariant &cell)
{
    if (!cell.isValid() || cell.isNull()) return {};
    switch (cell.typeId()) {
    case QMetaType::Double:
        return QString::number(cell.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray:
        return QString::fromUtf8(cell.toByteArray());
    default:
        return cell.toString();
    }
}
