#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

#include "core/Money.h"

// What the template dialog hands back to its opener after a successful OK. The patterns and
// the amount match are filled only in import mode; the text is null when blank; the amount is
// the entered one (the database gets 0 for none).
struct SavedTemplateData
{
    int TemplateId = 0;
    QString TemplateName;
    std::optional<int> SourceAccountId;
    std::optional<int> TargetAccountId;
    QString Text;
    Money Amount;
    QString ImportPattern1;
    QString ImportPattern2;
    QString ImportPattern3;
    std::optional<double> MatchAmount;
    std::optional<double> AmountTolerancePercent;

    friend bool operator==(const SavedTemplateData &, const SavedTemplateData &) = default;
    QString ToString() const;
};

Q_DECLARE_METATYPE(SavedTemplateData)
