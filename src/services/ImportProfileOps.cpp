#include "services/ImportProfileOps.h"

#include "services/CsvFileReader.h"

QString ImportProfileOps::GetEncoding(const ImportProfile &profile)
{
    return CsvFileReader::CanonicalEncodingName(profile.EncodingName);
}

CsvParseConfig ImportProfileOps::ToCsvParseConfig(const ImportProfile &profile)
{
    return CsvParseConfig{profile.Separator, GetEncoding(profile), profile.SkipLines};
}

CsvColumnMappings ImportProfileOps::GetColumnMappings(const ImportProfile &profile)
{
    CsvColumnMappings mappings;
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
