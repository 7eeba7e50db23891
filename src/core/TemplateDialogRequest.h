#pragma once

#include <QString>

#include <optional>

#include "core/Money.h"

// The values the transaction dialog opens the template dialog with: a new template when
// TemplateName is empty, else the named one to edit; an import line adds its text and patterns.
struct TemplateDialogRequest
{
    int TemplateId = 0;
    QString TemplateName;
    std::optional<int> SourceAccountId;
    std::optional<int> TargetAccountId;
    QString Text;
    Money Amount;
    QString ImportRawTxt;
    QString ImportPattern1;
    QString ImportPattern2;
    QString ImportPattern3;
    std::optional<double> ImportMatchAmount;
    std::optional<double> ImportAmountTolerancePercent;
    bool IsSourceAccountLocked = false;
    bool IsTargetAccountLocked = false;
};
