#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/Money.h"
#include "database/TransactionTable.h"

// One stored template, typed: ids as numbers (none when the template has no account), the
// amount in Money ticks, the hidden flag as a bool.
struct TemplateRow
{
    std::int64_t Amount = 0; // ten-thousandths; meaningful only with HasAmount
    std::int32_t TemplateId = 0;
    std::optional<std::int32_t> SourceAccountID;
    std::optional<std::int32_t> TargetAccountID;
    bool HasAmount = false;
    bool IsHidden = false;
    QString TemplateName; // empty for a null cell
    QString Text;         // empty for a null cell

    std::optional<Money> AmountValue() const
    {
        return HasAmount ? std::optional<Money>(Money::FromTicks(Amount)) : std::nullopt;
    }
};

// Every template of a file as typed rows, ordered by name (binary order), read with one query;
// the account paths come from the shared account lookup, resolved once per account change
// rather than once per template.
class TemplateTable
{
public:
    int RowCount() const { return static_cast<int>(_rows.size()); }
    const TemplateRow &Row(int index) const { return _rows[static_cast<std::size_t>(index)]; }
    // For readers that take the texts over.
    TemplateRow &MutableRow(int index) { return _rows[static_cast<std::size_t>(index)]; }
    const std::vector<TemplateRow> &Rows() const { return _rows; }

    // Stored path of the account; empty when the template has none or the account is unknown.
    QString SourceAccountPath(int index) const { return PathOf(Row(index).SourceAccountID); }
    QString TargetAccountPath(int index) const { return PathOf(Row(index).TargetAccountID); }

    const std::shared_ptr<const AccountPathLookup> &Accounts() const { return _accounts; }
    void SetAccounts(std::shared_ptr<const AccountPathLookup> accounts) { _accounts = std::move(accounts); }
    void Reserve(std::size_t rows) { _rows.reserve(rows); }
    // Empties the table, keeping its storage for the next read.
    void Clear()
    {
        _rows.clear();
        _accounts.reset();
    }
    void Append(TemplateRow row) { _rows.push_back(std::move(row)); }
    // Orders by name as SQLite's binary collation does (code point order); ties keep their order.
    void SortByName();

private:
    QString PathOf(std::optional<std::int32_t> accountId) const;

    std::vector<TemplateRow> _rows;
    std::shared_ptr<const AccountPathLookup> _accounts;
};
