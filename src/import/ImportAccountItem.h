#pragma once

#include <QString>

// One postable asset account the statement can belong to.
struct ImportAccountItem
{
    int AccountId = 0;
    QString DisplayName = QStringLiteral("");
    QString AccountPath; // names below the type root, joined with "."
    QString ToString() const { return DisplayName; }
};
