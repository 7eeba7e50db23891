#pragma once

#include <QString>
#include <QVariantList>

#include "core/CompositeFormatter.h"
#include "core/General.h"

// Texts of the main view model's translation units.
namespace MainWindowViewModelSupport {

inline QString Res(const char *key)
{
    return General::GetResource(QString::fromLatin1(key));
}

inline QString FormatRes(const char *key, const QVariantList &args)
{
    const QString format = Res(key);
    return CompositeFormatter::TryFormat(format, args).value_or(format);
}

} // namespace MainWindowViewModelSupport
