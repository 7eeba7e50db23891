#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <utility>
#include <vector>

// One statement of a write batch: its text and the values of its parameters. Values are always
// bound, never spliced into the text. `Values` fill "?" parameters in order; `NamedValues` fill
// named ones ("@p0", ":name", "$x"; the name may be given with or without its prefix).
struct SqlCommand
{
    QString Sql;
    QVariantList Values;
    std::vector<std::pair<QString, QVariant>> NamedValues;

    SqlCommand() = default;
    SqlCommand(QString sql) : Sql(std::move(sql)) {}
    SqlCommand(const char *sql) : Sql(QString::fromUtf8(sql)) {}
    SqlCommand(QString sql, QVariantList values) : Sql(std::move(sql)), Values(std::move(values)) {}
    static SqlCommand Named(QString sql, std::vector<std::pair<QString, QVariant>> named)
    {
        SqlCommand command(std::move(sql));
        command.NamedValues = std::move(named);
        return command;
    }
};
