#include "database/DataTable.h"

#include <QLocale>

#include <utility>

int DataColumns::IndexOf(const QString &name) const
{
    for (int i = 0; i < _names.size(); ++i)
        if (_names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int DataColumns::Add(const QString &name, QMetaType::Type type)
{
    _names.push_back(name);
    _types.push_back(type);
    return static_cast<int>(_names.size()) - 1;
}

DataRow::DataRow(std::shared_ptr<const DataColumns> columns, QVector<QVariant> cells)
    : _columns(std::move(columns)), _cells(std::move(cells))
{
    if (_columns) _cells.resize(_columns->Count());
}

bool DataRow::HasColumn(const QString &name) const
{
    return ColumnIndex(name) >= 0;
}

int DataRow::ColumnIndex(const QString &name) const
{
    return _columns ? _columns->IndexOf(name) : -1;
}

QVariant DataRow::Value(int index) const
{
    if (index < 0 || index >= _cells.size()) return {};
    return _cells[index];
}

QVariant DataRow::Value(const QString &column) const
{
    return Value(ColumnIndex(column));
}

bool DataRow::IsNull(int index) const
{
    return !Value(index).isValid();
}

bool DataRow::IsNull(const QString &column) const
{
    return IsNull(ColumnIndex(column));
}

qint64 DataRow::GetInt(const QString &column, qint64 fallback) const
{
    const QVariant v = Value(column);
    if (!v.isValid()) return fallback;
    if (v.typeId() == QMetaType::Double) return static_cast<qint64>(v.toDouble());
    bool ok = false;
    const qint64 result = v.toLongLong(&ok);
    return ok ? result : fallback;
}

double DataRow::GetDouble(const QString &column, double fallback) const
{
    const QVariant v = Value(column);
    if (!v.isValid()) return fallback;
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
    if (index >= 0 && index < _cells.size()) _cells[index] = value;
}

void DataRow::SetValue(const QString &column, const QVariant &value)
{
    SetValue(ColumnIndex(column), value);
}

DataTable::DataTable(QString name) : TableName(std::move(name)), _columns(std::make_shared<DataColumns>())
{
}

QStringList DataTable::ColumnNames() const
{
    QStringList names;
    for (int i = 0; i < ColumnCount(); ++i)
        names << ColumnName(i);
    return names;
}

void DataTable::DetachColumns()
{
    // Copies of a table share their column set; adding a column must not change the others.
    _columns = std::make_shared<DataColumns>(*_columns);
    for (auto &row : _rows)
        row._columns = _columns;
}

int DataTable::AddColumn(const QString &name, QMetaType::Type type)
{
    DetachColumns();
    const int index = _columns->Add(name, type);
    for (auto &row : _rows)
        row._cells.resize(_columns->Count());
    return index;
}

DataRow DataTable::NewRow() const
{
    return DataRow(_columns, QVector<QVariant>(_columns->Count()));
}

void DataTable::AddRow(QVector<QVariant> cells)
{
    _rows.push_back(DataRow(_columns, std::move(cells)));
}

void DataTable::AddRow(const DataRow &row)
{
    _rows.push_back(DataRow(_columns, row._cells));
}

void DataTable::RemoveRow(int index)
{
    if (index >= 0 && index < _rows.size()) _rows.removeAt(index);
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
