#pragma once

#include <QString>

#include "database/ImportProfile.h"
#include "services/CsvColumnRole.h"
#include "services/CsvParser.h"

// The behaviour of an import profile (the record itself lives with its storage).
class ImportProfileOps
{
public:
    ImportProfileOps() = delete;

    // Canonical name of the profile's encoding: "UTF-8", "ISO-8859-1" or "WINDOWS-1252".
    static QString GetEncoding(const ImportProfile &profile);
    static CsvParseConfig ToCsvParseConfig(const ImportProfile &profile);
    static CsvColumnMappings GetColumnMappings(const ImportProfile &profile);
    static void ApplyColumnMappings(ImportProfile &profile, const CsvColumnMappings &mappings);
    // On false, `error` holds the first problem (fixed English texts).
    static bool IsValid(const ImportProfile &profile, QString &error);
};
