#pragma once

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/LocalizedException.h"
#include "core/MessageBus.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"

// The key of the LocalizedException that `action` throws; empty when none, "<other>" for
// another exception. `parameters` receives its message parameters.
inline QString ThrownKey(const std::function<void()> &action, QVariantList *parameters = nullptr,
                         QString *message = nullptr)
{
    try {
        action();
    } catch (const LocalizedException &e) {
        if (parameters) *parameters = e.MessageParameters();
        if (message) *message = e.Message();
        return e.LocalizedMessageKey();
    } catch (const std::exception &e) {
        if (message) *message = QString::fromUtf8(e.what());
        return QStringLiteral("<other>");
    }
    return QString();
}

// Collects the TableChangedEvents sent while it lives.
class EventLog
{
public:
    EventLog()
    {
        _connection = QObject::connect(&MessageBus::Current(), &MessageBus::tableChanged,
                                       [this](const TableChangedEvent &e) { Events.push_back(e); });
    }
    ~EventLog() { QObject::disconnect(_connection); }
    std::vector<TableChangedEvent> Events;

private:
    QMetaObject::Connection _connection;
};

// A fresh plain data file in a temp folder with a data-access object over it.
class DaoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _connector =
            SQLiteDatabaseCreator().CreateDB(_dir.filePath(QStringLiteral("test.quorvell")), QString());
        _db = std::make_unique<SQLiteDatabaseInterface>(_connector);
    }

    SQLiteDatabaseInterface &Db() { return *_db; }
    SQLiteDatabaseConnector &Connector() { return *_connector; }
    // Runs raw SQL beside the data-access object (to set up states it would refuse).
    void Raw(const QString &sql, const QVariantList &values = {})
    {
        _connector->Connection().Execute(sql, values);
    }
    QVariant Scalar(const QString &sql, const QVariantList &values = {})
    {
        return _connector->Connection().QueryScalar(sql, values);
    }

    int Account(const QString &name, AccountTyp type, int parent, bool postable = true, double amount = 0)
    {
        return Db().CreateAccount(name, QString(), type, parent, postable, amount);
    }

    QTemporaryDir _dir;
    std::shared_ptr<SQLiteDatabaseConnector> _connector;
    std::unique_ptr<SQLiteDatabaseInterface> _db;
};
