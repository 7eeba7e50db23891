/*
 * Gives tests a scope guard that points General's global trace output at a list in memory.
 */
#pragma once

#include <QLocale>

#include "core/General.h"
#include "core/StringTables.h"
#include "support/ScopedCulture.h"

// Captures trace lines while it lives; restores the mask.
class ScopedTraceCapture
{
public:
    explicit ScopedTraceCapture(std::uint32_t mask) : _oldMask(General::GetTraceMask())
    {
        General::SetTraceMask(mask);
        General::SetTraceOutputHandler([this](const QString &line) { Lines << line; });
    }
    ~ScopedTraceCapture()
    {
        // The handler captures this, so it must go before Lines is destroyed.
        General::SetTraceOutputHandler({});
        General::SetTraceMask(_oldMask);
    }
    QStringList Lines;

private:
    std::uint32_t _oldMask;
};
