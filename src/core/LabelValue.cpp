/*
 * Joins label and value through the translated format, with a plain colon form to fall back on.
 */
#include "core/LabelValue.h"

#include "core/CompositeFormatter.h"
#include "core/General.h"

QString LabelValue::Join(const QString &label, const QString &value)
{
    // Without tables (no application object yet) the English form.
    const QString format = General::GetResource(QStringLiteral("LabelValue"));
    const QString fallback = label + QStringLiteral(": ") + value;
    // A format without {1} would drop the value.
    if (!format.contains(QLatin1String("{1}"))) return fallback;
    return CompositeFormatter::TryFormat(format, {label, value}).value_or(fallback);
}
