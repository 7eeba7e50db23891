#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "database/ImportProfile.h"
#include "services/CsvAutoDetector.h"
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

    // The profile's format is the detected one: separator, decimal mark, date format and, when
    // asked, the number of skipped lines.
    static bool MatchesFormat(const ImportProfile &profile, const CsvAutoDetectResult &detected,
                              bool compareSkipLines = true);
    // The first profile of the detected format that could be the statement's: one without an
    // IBAN, or with the statement's. A proposal only, it names no account.
    static std::optional<ImportProfile> FindByFormat(const std::vector<ImportProfile> &profiles,
                                                     const CsvAutoDetectResult &detected,
                                                     const QString &iban = QString());
    // Both IBANs are known and differ (blanks aside): the profile belongs to another statement.
    static bool IsOfOtherIban(const ImportProfile &profile, const QString &iban);
    // Settings of a statement of `iban` saved over the profile would drop or change the IBAN it
    // holds (an empty `iban` is a statement without one).
    static bool WouldLoseIban(const ImportProfile &profile, const QString &iban);
    // The account's own profile for a statement: the one with the statement's IBAN, else the
    // first of its format whatever its skipped lines (they may be the user's correction). A
    // profile of another account is never one.
    static std::optional<ImportProfile> OwnProfileOf(const std::vector<ImportProfile> &profiles,
                                                     int accountId, const QString &iban,
                                                     const std::optional<CsvAutoDetectResult> &detected);
    // Readies `profile` to be saved among `profiles` (names are unique, case aside): the same
    // name saves over that profile when it belongs to the same account and would keep its IBAN;
    // a profile of another account, or one holding an IBAN that `profile` lacks or differs from,
    // keeps its name and `profile` gets the name with " (2)", " (3)"… added.
    static void TakeFreeName(ImportProfile &profile, const std::vector<ImportProfile> &profiles);
};
