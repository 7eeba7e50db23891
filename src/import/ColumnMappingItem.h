#pragma once

#include <QString>

#include <optional>

#include "core/General.h"
#include "services/CsvColumnRole.h"

// One entry of a column box.
struct ColumnMappingItem
{
    QString DisplayName = QStringLiteral("");
    CsvColumnRole ValidFor = CsvColumnRole::Ignore;
    std::optional<int> ColumnIndex; // none: the none entry; -1: the virtual voucher entry
    bool IsVirtual() const { return ColumnIndex && *ColumnIndex < 0; }
    static ColumnMappingItem None()
    {
        return ColumnMappingItem{General::GetResource(QStringLiteral("ImportCsvColNone")),
                                 CsvColumnRole::Ignore, std::nullopt};
    }
    bool operator==(const ColumnMappingItem &) const = default;
};
