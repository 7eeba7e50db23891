#pragma once

#include <cstdint>

#include "core/Money.h"
#include "database/Defs.h"

// How the transactions use one account, from one pass over the journal: whether it is used
// (as source or target) and the sums that give its balance. Amounts in ten-thousandths,
// summed with checked arithmetic.
struct AccountUsage
{
    std::int64_t AccountID = 0;
    AccountTyp Type = AccountTyp::Invalid;
    std::int64_t TransactionCount = 0; // transactions with the account as source or target
    std::int64_t SumAsSource = 0;      // money that left the account
    std::int64_t SumAsTarget = 0;      // money that came in
    std::int64_t StartBalance = 0;     // opening balance (a null balance counts as 0)

    bool HasTransactions() const { return TransactionCount > 0; }
    // Opening balance plus what came in minus what left (meaningful for asset accounts).
    // Checked: throws OverflowException instead of wrapping.
    std::int64_t ClosingBalance() const
    {
        return (Money::FromTicks(StartBalance) + Money::FromTicks(SumAsTarget) -
                Money::FromTicks(SumAsSource))
            .Ticks();
    }
};
