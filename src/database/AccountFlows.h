#pragma once

#include <cstdint>

#include "core/Money.h"
#include "database/IdMap.h"

// What the journal moved through each account, gathered in one pass: the money that came in
// (as target), the money that left (as source) and the number of transactions. Sums are
// exact and checked: an amount or a sum beyond Money's range throws OverflowException, so a
// balance is never a wrapped number.
class AccountFlows
{
public:
    struct Entry
    {
        Money In;
        Money Out;
        std::int64_t Transactions = 0;

        // What came in minus what left.
        Money Net() const { return In - Out; }
    };

    // One transaction of `amount` from `source` to `target`.
    void Add(std::int64_t source, std::int64_t target, Money amount);
    // The amount as the file stores it (a floating-point number of currency units).
    void Add(std::int64_t source, std::int64_t target, double amount)
    {
        Add(source, target, Money::FromDouble(amount));
    }

    // Adds what `other` counted, as if its transactions had been added here.
    void Merge(const AccountFlows &other);

    // Takes back one transaction that Add counted.
    void Remove(std::int64_t source, std::int64_t target, Money amount);

    // Null for an account that no transaction uses.
    const Entry *Find(std::int64_t accountId) const;
    Money NetOf(std::int64_t accountId) const;
    void Clear();

private:
    IdMap<Entry> _entries;
};
