#pragma once

#include <QStringList>

#include "database/Defs.h"

// The statements of the data-file schema (schema version 1). The names, conditions and
// messages are part of the file format: a re-keying copy replays them from the file's own
// catalogue. Each operation returns its statements in execution order.
class SQLiteSchemaDefinition
{
public:
    static constexpr int CurrentVersion = 1;
    // Messages the triggers raise; the data-access object recognises the refusals by them.
    static constexpr const char *WriteProtectedMessage = "Database is write protected";
    static constexpr const char *RootChildrenMessage = "Root account must have exactly 4 child nodes";

    static QStringList GetGeneralTableSql();
    static QStringList GetGeneralDefaultDataSql();
    static QStringList GetAccountsTableSql();
    static QStringList GetAccountsDefaultDataSql();
    // The description a new file stores for the type root of `type` (Asset, Income, Expense);
    // empty for any other.
    static QString DefaultRootDescription(AccountTyp type);
    static QStringList GetTransactionsTableSql();
    static QStringList GetTemplatesTableSql();
    static QStringList GetImportProfilesTableSql();
    static QStringList GetImportRulesTableSql();
    static QStringList GetAbbreviationIndexesSql();
    static QStringList GetAccountsWriteProtectTriggersSql();
    static QStringList GetTransactionsWriteProtectTriggersSql();
    static QStringList GetTemplatesWriteProtectTriggersSql();
    static QStringList GetAdditionalConstraintsSql();
    // The creation script of a new file: the whole schema and the default rows (39 statements).
    static QStringList GetAllSchemaAndDataSql();
};
