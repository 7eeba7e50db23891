#pragma once

#include <QString>

#include "core/General.h"

// The current culture's text for a string-table key written in the code.
inline QString Res(const char *key)
{
    return General::GetResource(QString::fromLatin1(key));
}

inline QString Res(const char16_t *key)
{
    return General::GetResource(QString::fromUtf16(key));
}
