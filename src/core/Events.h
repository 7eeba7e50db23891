#pragma once

#include <QLocale>
#include <QMetaType>
#include <QString>

#include <optional>

class SQLiteDatabaseInterface;

// The five message-bus events. Immutable values: members are set by the constructor.

class CultureChangedEvent
{
public:
    CultureChangedEvent() = default;
    explicit CultureChangedEvent(const QLocale &culture) : _culture(culture) {}
    const QLocale &Culture() const { return _culture; }

private:
    QLocale _culture;
};

class DatabaseOpenedEvent
{
public:
    DatabaseOpenedEvent() = default;
    explicit DatabaseOpenedEvent(SQLiteDatabaseInterface *databaseInterface)
        : _databaseInterface(databaseInterface)
    {
    }
    SQLiteDatabaseInterface *DatabaseInterface() const { return _databaseInterface; }

private:
    SQLiteDatabaseInterface *_databaseInterface = nullptr;
};

class DatabaseClosingEvent
{
};

class DatabaseClosedEvent
{
};

enum class TableChangeType : int {
    Added = 0,
    Updated = 1,
    Deleted = 2,
    Refreshed = 3,
    Reordered = 4,
};

class TableChangedEvent
{
public:
    TableChangedEvent() = default;
    TableChangedEvent(const QString &tableName, TableChangeType changeType)
        : _tableName(tableName), _changeType(changeType)
    {
    }
    TableChangedEvent(const QString &tableName, TableChangeType changeType, int newRecordId)
        : _tableName(tableName), _changeType(changeType), _newRecordId(newRecordId)
    {
    }
    TableChangedEvent(const QString &tableName, TableChangeType changeType, const QString &newRecordKey)
        : _tableName(tableName), _changeType(changeType), _newRecordKey(newRecordKey)
    {
    }

    const QString &TableName() const { return _tableName; }
    TableChangeType ChangeType() const { return _changeType; }
    std::optional<int> NewRecordId() const { return _newRecordId; }
    std::optional<QString> NewRecordKey() const { return _newRecordKey; }
    // Table names are compared without regard to case.
    bool IsTable(const QString &name) const { return _tableName.compare(name, Qt::CaseInsensitive) == 0; }

private:
    QString _tableName;
    TableChangeType _changeType = TableChangeType::Added;
    std::optional<int> _newRecordId;
    std::optional<QString> _newRecordKey;
};

Q_DECLARE_METATYPE(CultureChangedEvent)
Q_DECLARE_METATYPE(DatabaseOpenedEvent)
Q_DECLARE_METATYPE(DatabaseClosingEvent)
Q_DECLARE_METATYPE(DatabaseClosedEvent)
Q_DECLARE_METATYPE(TableChangedEvent)
