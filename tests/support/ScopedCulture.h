#pragma once

#include <QLocale>
#include <QString>

#include "core/StringTables.h"

// Switches the current culture and string tables the way the language switch does, and puts
// the culture and tables from before back when it goes out of scope.
class ScopedCulture
{
public:
    explicit ScopedCulture(const QLocale &culture) { Apply(culture); }
    explicit ScopedCulture(const char *name) : ScopedCulture(QLocale(QString::fromLatin1(name))) {}
    ~ScopedCulture() { Apply(_previous); }
    ScopedCulture(const ScopedCulture &) = delete;
    ScopedCulture &operator=(const ScopedCulture &) = delete;

    static void Apply(const QLocale &culture)
    {
        QLocale::setDefault(culture);
        StringTables::LoadForCulture(culture);
    }

private:
    const QLocale _previous;
};
