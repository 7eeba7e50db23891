#pragma once

#include <QString>

// One preview row as the import would read it.
struct ImportPreviewRow
{
    int LineNumber = 0;
    QString DateStr = QStringLiteral("");
    QString AmountStr = QStringLiteral("");
    QString Text = QStringLiteral("");
    QString VoucherStr = QStringLiteral("");
    bool IsSelected = true;
    QString Action; // why the line would not be imported; null when it would be
};
