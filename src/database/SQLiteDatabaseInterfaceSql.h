#pragma once

#include <QString>
#include <QVariantList>

#include "database/SqlCommand.h"

class SQLiteConnection;

// A statement with positional values (a braced single value would be ambiguous otherwise).
inline SqlCommand Sql(const QString &sql, QVariantList values = {})
{
    return SqlCommand(sql, std::move(values));
}

// Runs one statement inside a transaction, reporting a refusal like the batch writer does.
void ExecuteChecked(const SQLiteConnection &connection, const QString &sql, const QVariantList &values);
