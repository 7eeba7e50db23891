#pragma once

#include <QDate>
#include <QString>

#include <optional>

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
    double TransactionAmount = 0.0; // positive
    QDate TransactionDate;
    QString VoucherID;
    QString Recipient;
    bool IsDuplicate = false;
    bool IsPartiallyBooked = false;
    double RemainingAmount = 0.0;
    double OriginalCsvAmount = 0.0;
    bool IsPotentialDuplicate = false;
};
