#pragma once

#include <QLocale>

#include "core/General.h"
#include "core/StringTables.h"

// Switches the current culture and string tables the way the language switch does, and
// restores en-US when it goes out of scope.
class ScopedCulture
{
public:
    explicit ScopedCulture(const QLocale &culture) { Apply(culture); }
    explicit ScopedCulture(const char *name) : ScopedCulture(QLocale(QString::fromLatin1(name))) {}
    ~ScopedCulture() { Apply(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ScopedCulture(const ScopedCulture &) = delete;
    ScopedCulture &operator=(const ScopedCulture &) = delete;

    static void Apply(const QLocale &culture)
    {
        QLocale::setDefault(culture);
        StringTables::LoadForCulture(culture);
    }
};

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
        General::SetTraceOutputHandler({});
        General::SetTraceMask(_oldMask);
    }
    QStringList Lines;

private:
    std::uint32_t _oldMask;
};
