#pragma once

#include <QString>

// A label joined to its value ("Rent: 950.00") with the current language's separator: French
// puts a no-break space before the colon.
class LabelValue
{
public:
    LabelValue() = delete;

    static QString Join(const QString &label, const QString &value);
};
