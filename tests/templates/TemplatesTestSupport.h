#pragma once

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "core/General.h"
#include "core/MessageBus.h"
#include "core/StringTables.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"

// Switches number formats and texts to a language, as the application does.
inline void UseCulture(const QLocale &culture)
{
    QLocale::setDefault(culture);
    StringTables::LoadForCulture(culture);
    General::ClearResourceCache();
}

// A fresh data file with a small chart, opened as the shell would (event sent by Open()):
//   Assets: Bank, Cash;  Income: Salary;  Expenses: Food, Rent
class TemplatesFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseCulture(QLocale(QLocale::English, QLocale::UnitedStates));
        _path = _dir.filePath(QStringLiteral("templates.quorvell"));
        _connector = SQLiteDatabaseCreator().CreateDB(_path, QString());
        _db = std::make_unique<SQLiteDatabaseInterface>(_connector);
        bank = Account(QStringLiteral("Bank"), AccountTyp::Asset, 1);
        cash = Account(QStringLiteral("Cash"), AccountTyp::Asset, 1);
        salary = Account(QStringLiteral("Salary"), AccountTyp::Income, 2);
        food = Account(QStringLiteral("Food"), AccountTyp::Expense, 3);
        rent = Account(QStringLiteral("Rent"), AccountTyp::Expense, 3);
    }
    void TearDown() override
    {
        MessageBus::Current().SendMessage(DatabaseClosedEvent());
        UseCulture(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void Open() { MessageBus::Current().SendMessage(DatabaseOpenedEvent(_db.get())); }
    int Account(const QString &name, AccountTyp type, int parent)
    {
        return _db->CreateAccount(name, QString(), type, parent, true, 0);
    }
    int Template(const QString &name, int source = -1, int target = -1, const QString &text = QString(),
                 double amount = 0, bool hidden = false)
    {
        return _db->CreateTemplate(name, source, target, text, amount, hidden);
    }

    QTemporaryDir _dir;
    QString _path;
    std::shared_ptr<SQLiteDatabaseConnector> _connector;
    std::unique_ptr<SQLiteDatabaseInterface> _db;
    int bank = 0, cash = 0, salary = 0, food = 0, rent = 0;
};

// The template dialog's view model, its delete flow included.
class TemplatePanelViewModelTest : public TemplatesFileTest
{
};
