#pragma once

#include <QByteArray>
#include <QLocale>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "core/Money.h"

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

// One journal row as stored, with the columns the shared figures count (dates as their stored text).
struct StoredJournalRow
{
    std::int64_t Id = 0;
    std::int64_t SourceAccountId = 0;
    std::int64_t TargetAccountId = 0;
    Money Amount;
    QByteArray Date;
    QByteArray CreationDate;
    bool AmountReadable = true; // false: the stored amount is beyond Money's range (a damaged file)
};

// What one journal write did to one row, read inside the write's own transaction: the row
// before (none for an insert, or when it was not there) and after (none for a delete).
struct JournalRowChange
{
    int Id = 0;
    std::optional<StoredJournalRow> Before;
    std::optional<StoredJournalRow> After;
};

// Sent after a write. Carries the data-access object that wrote it: a new file can be filled while
// another one is open, so a listener of one file ignores the events of every other (IsFrom).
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

    // The same event, stamped with the data-access object it comes from.
    TableChangedEvent From(const SQLiteDatabaseInterface *source) const
    {
        TableChangedEvent copy(*this);
        copy._source = source;
        return copy;
    }

    // The same event, saying which journal row changed and how, so a listener can adjust what it
    // holds instead of reading the journal again. An event without it asks for a full reload.
    TableChangedEvent WithJournalChange(JournalRowChange change) const
    {
        TableChangedEvent copy(*this);
        copy._journalChange = std::make_shared<const JournalRowChange>(std::move(change));
        return copy;
    }

    // The same event, stamped with the sender's change serial (0: none).
    TableChangedEvent WithSerial(std::uint64_t serial) const
    {
        TableChangedEvent copy(*this);
        copy._serial = serial;
        return copy;
    }

    const QString &TableName() const { return _tableName; }
    std::uint64_t Serial() const { return _serial; }
    TableChangeType ChangeType() const { return _changeType; }
    std::optional<int> NewRecordId() const { return _newRecordId; }
    std::optional<QString> NewRecordKey() const { return _newRecordKey; }
    // Null when the event does not say what changed.
    const JournalRowChange *JournalChange() const { return _journalChange.get(); }
    const SQLiteDatabaseInterface *Source() const { return _source; }
    // Table names are compared without regard to case.
    bool IsTable(const QString &name) const { return _tableName.compare(name, Qt::CaseInsensitive) == 0; }
    // True when the event comes from the given file's data-access object (never for a null one).
    bool IsFrom(const SQLiteDatabaseInterface *databaseInterface) const
    {
        return databaseInterface != nullptr && _source == databaseInterface;
    }

private:
    QString _tableName;
    TableChangeType _changeType = TableChangeType::Added;
    std::optional<int> _newRecordId;
    std::optional<QString> _newRecordKey;
    const SQLiteDatabaseInterface *_source = nullptr;
    std::uint64_t _serial = 0;
    std::shared_ptr<const JournalRowChange> _journalChange;
};

Q_DECLARE_METATYPE(CultureChangedEvent)
Q_DECLARE_METATYPE(DatabaseOpenedEvent)
Q_DECLARE_METATYPE(DatabaseClosingEvent)
Q_DECLARE_METATYPE(DatabaseClosedEvent)
Q_DECLARE_METATYPE(TableChangedEvent)
