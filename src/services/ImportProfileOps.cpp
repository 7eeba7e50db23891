/*
 * Translates saved import profiles into what the CSV reading needs and back, checks them, and
 * finds the profile that fits a statement. A profile keeps one optional column per role, while the
 * mappings are a list of column and role pairs, and two methods convert between them. FindByFormat
 * goes by format with the IBAN as a filter, OwnProfileOf looks within one account and prefers the
 * IBAN, and TakeFreeName settles name clashes before a profile is stored. The two IBAN checks
 * differ in how they treat a missing IBAN.
 */
#include "services/ImportProfileOps.h"

#include "services/CsvFileReader.h"

QString ImportProfileOps::GetEncoding(const ImportProfile &profile)
{
    return CsvFileReader::CanonicalEncodingName(profile.EncodingName);
}

CsvParseConfig ImportProfileOps::ToCsvParseConfig(const ImportProfile &profile)
{
    // The values are passed by position, so their order has to follow CsvParseConfig. The
    // profile's decimal mark and date format are not part of it.
    return CsvParseConfig{profile.Separator, GetEncoding(profile), profile.SkipLines};
}

CsvColumnMappings ImportProfileOps::GetColumnMappings(const ImportProfile &profile)
{
    CsvColumnMappings mappings;
    // Keeps at most one entry per column, and the later role wins. With ColText and ColRecipient
    // both 3, the list holds only column 3 as Recipient, so the order of the calls below decides.
    auto set = [&mappings](const std::optional<int> &column, CsvColumnRole role) {
        if (!column) return;
        for (auto &entry : mappings)
            if (entry.first == *column) {
                entry.second = role;
                return;
            }
        mappings.push_back({*column, role});
    };
    set(profile.ColDate, CsvColumnRole::Date);
    set(profile.ColAmount, CsvColumnRole::Amount);
    set(profile.ColNegativeAmount, CsvColumnRole::NegativeAmount);
    set(profile.ColText, CsvColumnRole::Text);
    set(profile.ColVoucherID, CsvColumnRole::VoucherID);
    set(profile.ColRecipient, CsvColumnRole::Recipient);
    return mappings;
}

void ImportProfileOps::ApplyColumnMappings(ImportProfile &profile, const CsvColumnMappings &mappings)
{
    // Clearing all roles first means a role absent from the mappings ends up unset instead of
    // keeping its old column. If two columns carry the same role, the last one in the list stays.
    profile.ColDate.reset();
    profile.ColAmount.reset();
    profile.ColNegativeAmount.reset();
    profile.ColText.reset();
    profile.ColVoucherID.reset();
    profile.ColRecipient.reset();
    for (const auto &[column, role] : mappings) {
        switch (role) {
        case CsvColumnRole::Date:
            profile.ColDate = column;
            break;
        case CsvColumnRole::Amount:
            profile.ColAmount = column;
            break;
        case CsvColumnRole::NegativeAmount:
            profile.ColNegativeAmount = column;
            break;
        case CsvColumnRole::Text:
            profile.ColText = column;
            break;
        case CsvColumnRole::VoucherID:
            profile.ColVoucherID = column;
            break;
        case CsvColumnRole::Recipient:
            profile.ColRecipient = column;
            break;
        case CsvColumnRole::Ignore:
            break;
        }
    }
}

bool ImportProfileOps::IsValid(const ImportProfile &profile, QString &error)
{
    // clear() makes the string null, and the return value relies on that: any message assigned
    // below makes it non-null. Only the first problem found is reported. Account id 0 is accepted,
    // and the negative amount, voucher and recipient columns are optional.
    error.clear();
    if (profile.ProfileName.trimmed().isEmpty())
        error = QStringLiteral("Profile name is required.");
    else if (profile.AccountId < 0)
        error = QStringLiteral("A bank account must be selected.");
    else if (!profile.ColDate)
        error = QStringLiteral("Date column must be mapped.");
    else if (!profile.ColAmount)
        error = QStringLiteral("Amount column must be mapped.");
    else if (!profile.ColText)
        error = QStringLiteral("Text column must be mapped.");
    return error.isNull();
}

bool ImportProfileOps::MatchesFormat(const ImportProfile &profile, const CsvAutoDetectResult &detected,
                                     bool compareSkipLines)
{
    // Encoding and column roles are not compared. Without compareSkipLines, a statement with a
    // longer or shorter preamble still matches.
    return profile.Separator == detected.Separator && profile.DecimalMark == detected.DecimalMark &&
           profile.DateFormat.compare(detected.DateFormat, Qt::CaseInsensitive) == 0 &&
           (!compareSkipLines || profile.SkipLines == detected.SkipLines);
}

std::optional<ImportProfile> ImportProfileOps::FindByFormat(const std::vector<ImportProfile> &profiles,
                                                            const CsvAutoDetectResult &detected,
                                                            const QString &iban)
{
    // A profile saved with an IBAN came from statements that name it: a statement without that
    // IBAN is not one of them.
    for (const ImportProfile &p : profiles) {
        // A profile without an IBAN can fit any statement; one with an IBAN needs the statement to
        // name the same. The first fitting profile in list order wins.
        const bool couldBeMeant =
            p.BankAccountNumber.trimmed().isEmpty() || (!iban.isEmpty() && !IsOfOtherIban(p, iban));
        if (couldBeMeant && MatchesFormat(p, detected)) return p;
    }
    return std::nullopt;
}

bool ImportProfileOps::IsOfOtherIban(const ImportProfile &profile, const QString &iban)
{
    const QString own = QString(profile.BankAccountNumber).remove(QLatin1Char(' '));
    const QString other = QString(iban).remove(QLatin1Char(' '));
    // An IBAN missing on either side is no contradiction, so the answer is then false. Spaces and
    // case do not matter: "AB12 34" equals "ab1234".
    return !own.isEmpty() && !other.isEmpty() && own.compare(other, Qt::CaseInsensitive) != 0;
}

bool ImportProfileOps::WouldLoseIban(const ImportProfile &profile, const QString &iban)
{
    const QString own = QString(profile.BankAccountNumber).remove(QLatin1Char(' '));
    // Unlike IsOfOtherIban, an empty new IBAN counts here: replacing a profile that has one with a
    // profile that has none would drop it, so the answer is true.
    return !own.isEmpty() && own.compare(QString(iban).remove(QLatin1Char(' ')), Qt::CaseInsensitive) != 0;
}

std::optional<ImportProfile>
ImportProfileOps::OwnProfileOf(const std::vector<ImportProfile> &profiles, int accountId, const QString &iban,
                               const std::optional<CsvAutoDetectResult> &detected)
{
    // Points into the caller's list and is copied only on return, so the list must not change
    // during the loop.
    const ImportProfile *byFormat = nullptr;
    for (const ImportProfile &p : profiles) {
        if (p.AccountId != accountId || IsOfOtherIban(p, iban)) continue;
        // An equal IBAN ends the search at once, whatever the format and even if an earlier
        // profile already matched by format.
        if (!iban.isEmpty() &&
            QString(p.BankAccountNumber).remove(QLatin1Char(' ')) == QString(iban).remove(QLatin1Char(' ')))
            return p;
        // Only the first format match is remembered, and the loop goes on because a later profile
        // may still match by IBAN. Skipped lines are left out of the comparison.
        if (!byFormat && detected && MatchesFormat(p, *detected, false)) byFormat = &p;
    }
    return byFormat ? std::optional<ImportProfile>(*byFormat) : std::nullopt;
}

void ImportProfileOps::TakeFreeName(ImportProfile &profile, const std::vector<ImportProfile> &profiles)
{
    // Names that differ only in case count as the same name.
    const auto holder = [&profiles](const QString &name) -> const ImportProfile * {
        for (const ImportProfile &p : profiles)
            if (p.ProfileName.compare(name, Qt::CaseInsensitive) == 0) return &p;
        return nullptr;
    };
    const ImportProfile *same = holder(profile.ProfileName);
    if (!same) return;
    // A namesake of the same account whose IBAN would survive is meant to be the same profile, so
    // its id is taken over and the name stays. Otherwise a new name is needed, to leave the
    // namesake alone.
    if (same->AccountId == profile.AccountId && !WouldLoseIban(*same, profile.BankAccountNumber)) {
        profile.ProfileId = same->ProfileId;
        return;
    }
    // The suffix is added to the original name each time, so suffixes do not pile up: with "Bank"
    // and "Bank (2)" taken, the result is "Bank (3)". The loop ends because the list holds
    // finitely many names.
    const QString base = profile.ProfileName;
    for (int n = 2; holder(profile.ProfileName); ++n)
        profile.ProfileName = base + QStringLiteral(" (%1)").arg(n);
}
