#include "database/AccountFlows.h"

void AccountFlows::Add(std::int64_t source, std::int64_t target, Money amount)
{
    Entry &from = At(source);
    from.Out += amount;
    ++from.Transactions;
    Entry &to = At(target);
    to.In += amount;
    if (target != source) ++to.Transactions;
}

const AccountFlows::Entry *AccountFlows::Find(std::int64_t accountId) const
{
    if (accountId >= 0 && accountId < static_cast<std::int64_t>(_dense.size())) {
        const Entry &entry = _dense[static_cast<std::size_t>(accountId)];
        return entry.Transactions > 0 ? &entry : nullptr;
    }
    const auto it = _sparse.find(accountId);
    return it == _sparse.end() ? nullptr : &it->second;
}

Money AccountFlows::NetOf(std::int64_t accountId) const
{
    const Entry *entry = Find(accountId);
    return entry ? entry->Net() : Money();
}

void AccountFlows::Clear()
{
    _dense.clear();
    _sparse.clear();
}

AccountFlows::Entry &AccountFlows::At(std::int64_t accountId)
{
    if (accountId >= 0 && accountId < DenseLimit) {
        const auto index = static_cast<std::size_t>(accountId);
        if (index >= _dense.size()) _dense.resize(index + 1);
        return _dense[index];
    }
    return _sparse[accountId];
}
