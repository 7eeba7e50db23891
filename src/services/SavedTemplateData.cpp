/*
 * Writes a saved template as one line of text, with unset optional values left blank.
 */
#include "services/SavedTemplateData.h"

namespace {

QString Optional(const std::optional<int> &value)
{
    return value ? QString::number(*value) : QString();
}

// QString::number gives a double six significant digits by default: 1234.567 reads 1234.57, so the
// text cannot restore the value.
QString Optional(const std::optional<double> &value)
{
    return value ? QString::number(*value) : QString();
}

} // namespace

QString SavedTemplateData::ToString() const
{
    // An unset account leaves nothing before the next comma, as in "SourceAccountId = ,
    // TargetAccountId = 7".
    return QStringLiteral("SavedTemplateData { TemplateId = ") + QString::number(TemplateId) +
           QStringLiteral(", TemplateName = ") + TemplateName + QStringLiteral(", SourceAccountId = ") +
           Optional(SourceAccountId) + QStringLiteral(", TargetAccountId = ") + Optional(TargetAccountId) +
           QStringLiteral(", Text = ") + Text + QStringLiteral(", Amount = ") + Amount.ToInvariantString() +
           QStringLiteral(", ImportPattern1 = ") + ImportPattern1 + QStringLiteral(", ImportPattern2 = ") +
           ImportPattern2 + QStringLiteral(", ImportPattern3 = ") + ImportPattern3 +
           QStringLiteral(", MatchAmount = ") + Optional(MatchAmount) +
           QStringLiteral(", AmountTolerancePercent = ") + Optional(AmountTolerancePercent) +
           QStringLiteral(" }");
}
