#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// One row of the preview grid: the row's fields as plain text (never rich text).
class CsvPreviewRow
{
public:
    explicit CsvPreviewRow(QStringList fields) : _fields(std::move(fields)) {}
    QString GetField(int i) const { return i >= 0 && i < _fields.size() ? _fields.at(i) : QString(); }
    int FieldCount() const { return static_cast<int>(_fields.size()); }
    QHash<QString, QString> VirtualFields;

private:
    QStringList _fields;
};
