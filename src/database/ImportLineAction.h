#pragma once

#include <QDate>
#include <QString>

#include <optional>

#include "core/Money.h"
#include "database/ImportedLine.h"
#include "database/RuleMatchResult.h"

// One statement line with what the import proposes to book for it.
struct ImportLineAction
{
    ImportedLine Line;
    RuleMatchResult RuleMatch;
    std::optional<int> SourceAccountId;
    std::optional<int> TargetAccountId;
    QString TransactionText;
    Money TransactionAmount; // positive
    QDate TransactionDate;
    QString VoucherID;
    QString Recipient;
    bool IsDuplicate = false;
    bool IsPartiallyBooked = false;
    Money RemainingAmount;
    Money OriginalCsvAmount;
    bool IsPotentialDuplicate = false;
};
