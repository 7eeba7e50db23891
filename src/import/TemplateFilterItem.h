#pragma once

#include <QString>

// An entry of the rules editor's template filter and template choice; TemplateId -1 stands for
// all templates.
struct TemplateFilterItem
{
    int TemplateId = -1;
    QString DisplayName = QStringLiteral("");
    QString ToString() const { return DisplayName; }
    bool operator==(const TemplateFilterItem &) const = default;
};
