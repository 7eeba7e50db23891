#pragma once

#include <QString>
#include <QVariantList>

#include "database/SqlCommand.h"

// A statement with positional values (a braced single value would be ambiguous otherwise).
inline SqlCommand Sql(const QString &sql, QVariantList values = {})
{
    return SqlCommand(sql, std::move(values));
}
