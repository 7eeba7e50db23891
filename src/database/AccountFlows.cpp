/*
 * Books each transaction on both its accounts in one map; Remove mirrors Add step for step, and
 * Merge sums another instance's entries into that map. Find and NetOf read it.
 */
#include "database/AccountFlows.h"

void AccountFlows::Add(std::int64_t source, std::int64_t target, Money amount)
{
    Entry &from = _entries.At(source);
    from.Out += amount;
    ++from.Transactions;
    Entry &to = _entries.At(target);
    to.In += amount;
    // Moving 5 from account 7 to itself raises In and Out by 5 but the count by one.
    if (target != source) ++to.Transactions;
}

void AccountFlows::Remove(std::int64_t source, std::int64_t target, Money amount)
{
    Entry &from = _entries.At(source);
    from.Out -= amount;
    --from.Transactions;
    Entry &to = _entries.At(target);
    to.In -= amount;
    if (target != source) --to.Transactions;
}

void AccountFlows::Merge(const AccountFlows &other)
{
    other._entries.ForEach([this](std::int64_t id, const Entry &entry) {
        // Entries that Remove brought back to zero add nothing.
        if (entry.Transactions == 0 && entry.In == Money() && entry.Out == Money()) return;
        Entry &into = _entries.At(id);
        into.In += entry.In;
        into.Out += entry.Out;
        into.Transactions += entry.Transactions;
    });
}

const AccountFlows::Entry *AccountFlows::Find(std::int64_t accountId) const
{
    const Entry &entry = _entries.Get(accountId);
    // The count decides, so an account whose last transaction was removed reads as unused.
    return entry.Transactions > 0 ? &entry : nullptr;
}

Money AccountFlows::NetOf(std::int64_t accountId) const
{
    const Entry *entry = Find(accountId);
    return entry ? entry->Net() : Money();
}

void AccountFlows::Clear()
{
    _entries.Clear();
}
