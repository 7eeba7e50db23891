#pragma once

#include <QString>
#include <QVariantList>

#include "core/CompositeFormatter.h"
#include "core/Res.h"

// Texts of the main view model's translation units.
namespace MainWindowViewModelSupport {

inline QString FormatRes(const char *key, const QVariantList &args)
{
    const QString format = Res(key);
    return CompositeFormatter::TryFormat(format, args).value_or(format);
}

} // namespace MainWindowViewModelSupport
