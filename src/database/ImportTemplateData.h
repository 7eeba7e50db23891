#pragma once

#include <QString>

#include <optional>

// A template as the CSV import sees it.
struct ImportTemplateData
{
    int TemplateId = 0;
    QString TemplateName = QStringLiteral("");
    std::optional<int> SourceAccountId;
    std::optional<int> TargetAccountId;
    QString Text;
    std::optional<double> Amount;
};
