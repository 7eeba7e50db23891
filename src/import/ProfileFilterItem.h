#pragma once

#include <QString>

// An entry of the rules editor's profile filter; ProfileId -1 stands for all profiles.
struct ProfileFilterItem
{
    int ProfileId = -1;
    QString DisplayName = QStringLiteral("");
    QString ToString() const { return DisplayName; }
    bool operator==(const ProfileFilterItem &) const = default;
};
