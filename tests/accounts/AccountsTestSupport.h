#pragma once

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "core/FileSettings.h"
#include "core/MessageBus.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"

// A fresh data file with a small chart, opened as the shell would (event sent by Open()):
//   Assets: Bank (100.00) > Savings, Cash;  Income: Salary;  Expenses: Food > Lunch
class AccountsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _path = _dir.filePath(QStringLiteral("accounts.quorvell"));
        _connector = SQLiteDatabaseCreator().CreateDB(_path, QString());
        _db = std::make_unique<SQLiteDatabaseInterface>(_connector);
        bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1, 100);
        savings = Account(QStringLiteral("Savings"), AccountTyp::Asset, bank);
        cash = Account(QStringLiteral("Cash"), AccountTyp::Asset, 1);
        salary = Account(QStringLiteral("Salary"), AccountTyp::Income, 2);
        food = Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
        lunch = Account(QStringLiteral("Lunch"), AccountTyp::Expense, food);
    }
    void TearDown() override
    {
        MessageBus::Current().SendMessage(DatabaseClosedEvent());
        FileSettings::Clear();
    }

    void Open(bool withSettings = false)
    {
        if (withSettings) FileSettings::Load(_path);
        MessageBus::Current().SendMessage(DatabaseOpenedEvent(_db.get()));
    }
    int Account(const QString &name, AccountTyp type, int parent, double opening = 0)
    {
        return _db->CreateAccount(name, QString(), type, parent, true, opening);
    }
    void Book(int source, int target, double amount)
    {
        _db->CreateTransaction(QStringLiteral("2024-05-01"), source, target, QStringLiteral("x"), {}, amount);
    }
    // Another file of the process creates its first account, which has the id of this file's
    // Bank; the change event names that other file. Returns the new id.
    int AnotherFileCreatesAnAccount()
    {
        QTemporaryDir otherDir;
        SQLiteDatabaseInterface other(
            SQLiteDatabaseCreator().CreateDB(otherDir.filePath(QStringLiteral("other.quorvell")), QString()));
        return other.CreateAccount(QStringLiteral("Elsewhere"), QString(), AccountTyp::Asset, 1, true, 0);
    }

    QTemporaryDir _dir;
    QString _path;
    std::shared_ptr<SQLiteDatabaseConnector> _connector;
    std::unique_ptr<SQLiteDatabaseInterface> _db;
    int bank = 0, savings = 0, cash = 0, salary = 0, food = 0, lunch = 0;
};

// The account dialog's view model, its delete flow included.
class AccountPanelViewModelTest : public AccountsFileTest
{
};
