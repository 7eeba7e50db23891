#pragma once

#include <QString>

#include <optional>

// One row of the import-rules editor.
struct ImportRuleDisplayItem
{
    int RuleId = 0;
    int ProfileId = 0;
    QString ProfileName = QStringLiteral("");
    int TemplateId = 0; // 0 = none
    QString TemplateName = QStringLiteral("");
    QString TextPattern1 = QStringLiteral("");
    QString TextPattern2;
    QString TextPattern3;
    int Priority = 0;
    bool IsOrphaned = false; // the rule has no template
    std::optional<double> MatchAmount;
    std::optional<double> AmountTolerancePercent;
    QString AutoUpdateMatchAmount;
};
