#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

#include "core/Money.h"
#include "database/Defs.h"

// An account as the year-end close writes it into the next period's file: id, parent and sort
// order as in the old file, the closing balance as the opening one.
struct CarriedAccount
{
    std::int64_t Id = 0;
    QString Name;
    QString Description; // empty: none
    AccountTyp Type = AccountTyp::Invalid;
    std::int64_t ParentId = 0;
    bool Postable = false;
    std::optional<Money> StartBalance;
    QVariant SortOrder; // as the old file stores it
};

// A template as the year-end close writes it into the next period's file.
struct CarriedTemplate
{
    QString Name;
    std::optional<std::int64_t> SourceAccountId;
    std::optional<std::int64_t> TargetAccountId;
    QString Text; // empty: none
    std::optional<Money> Amount;
    QString Abbreviation; // empty: none
    bool IsHidden = false;
    std::optional<bool> AutoUpdateAmount;
};
