/*
 * Turns a tree depth into a left margin; Convert only wraps the result of the static MarginFor in
 * a QVariant.
 */
#include "controls/DepthToMarginConverter.h"

#include <algorithm>

#include "controls/NotImplementedError.h"

QMargins DepthToMarginConverter::MarginFor(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<int>()) return QMargins();
    // Depth 3 gives a left margin of 48; a negative depth counts as 0.
    return QMargins(std::max(value.toInt(), 0) * 16, 0, 0, 0);
}

QVariant DepthToMarginConverter::Convert(const QVariant &value, QMetaType, const QVariant &,
                                         const QLocale &) const
{
    return QVariant::fromValue(MarginFor(value));
}

QVariant DepthToMarginConverter::ConvertBack(const QVariant &, QMetaType, const QVariant &,
                                             const QLocale &) const
{
    throw NotImplementedError();
}
