#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/Money.h"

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

    // Null for an account that no transaction uses.
    const Entry *Find(std::int64_t accountId) const;
    Money NetOf(std::int64_t accountId) const;
    void Clear();

private:
    Entry &At(std::int64_t accountId);

    // Account ids are small and dense in practice; others go to the map.
    static constexpr std::int64_t DenseLimit = 1 << 20;
    std::vector<Entry> _dense;
    std::unordered_map<std::int64_t, Entry> _sparse;
};
