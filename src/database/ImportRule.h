#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A text-matching rule of an import profile. TextPattern2/3 and AutoUpdateMatchAmount use a
// null QString for "none".
struct ImportRule
{
    int RuleId = 0;
    int ProfileId = 0;
    QString TextPattern1 = QStringLiteral("");
    QString TextPattern2;
    QString TextPattern3;
    int TemplateId = 0; // 0 = none
    QString TemplateName = QStringLiteral("");
    int Priority = 0; // higher first
    QDateTime CreationDate = QDateTime(QDate::currentDate(), QTime(0, 0));
    std::optional<double> MatchAmount;
    std::optional<double> AmountTolerancePercent; // 0 to 100
    // "1": update the rule's amount without asking, "0": never, anything else: ask.
    QString AutoUpdateMatchAmount;
};
