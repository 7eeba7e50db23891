#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Money.h"
#include "database/TransactionTable.h"

// One stored template, typed: ids as numbers (none when the template has no account), the
// amount in Money ticks, the hidden flag as a bool. Its name and text live in the table's text
// store as UTF-8 (empty for a null cell).
struct TemplateRow
{
    std::int64_t Amount = 0; // ten-thousandths; meaningful only with HasAmount
    std::int32_t TemplateId = 0;
    std::optional<std::int32_t> SourceAccountID;
    std::optional<std::int32_t> TargetAccountID;
    bool HasAmount = false;
    bool IsHidden = false;
    std::uint32_t NameOffset = 0, NameLength = 0;
    std::uint32_t TextOffset = 0, TextLength = 0;

    std::optional<Money> AmountValue() const
    {
        return HasAmount ? std::optional<Money>(Money::FromTicks(Amount)) : std::nullopt;
    }
};

// Every template of a file as typed rows, ordered by name (binary order), read with one query;
// the account paths come from the shared account lookup, resolved once per account change
// rather than once per template. Names and texts stay UTF-8 in one store until a reader asks
// for them, so a load allocates nothing per template; the store holds valid UTF-8 only, so its
// bytes compare (and order) exactly like the texts do.
class TemplateTable
{
public:
    int RowCount() const { return static_cast<int>(_rows.size()); }
    const TemplateRow &Row(int index) const { return _rows[static_cast<std::size_t>(index)]; }
    const std::vector<TemplateRow> &Rows() const { return _rows; }

    QString Name(int index) const { return ToString(NameUtf8(index)); }
    QString Text(int index) const { return ToString(TextUtf8(index)); }
    std::string_view NameUtf8(int index) const
    {
        const TemplateRow &row = Row(index);
        return std::string_view(_texts).substr(row.NameOffset, row.NameLength);
    }
    std::string_view TextUtf8(int index) const
    {
        const TemplateRow &row = Row(index);
        return std::string_view(_texts).substr(row.TextOffset, row.TextLength);
    }

    // Stored path of the account; empty when the template has none or the account is unknown.
    QString SourceAccountPath(int index) const { return PathOf(Row(index).SourceAccountID); }
    QString TargetAccountPath(int index) const { return PathOf(Row(index).TargetAccountID); }

    const std::shared_ptr<const AccountPathLookup> &Accounts() const { return _accounts; }
    void SetAccounts(std::shared_ptr<const AccountPathLookup> accounts) { _accounts = std::move(accounts); }
    void Reserve(std::size_t rows, std::size_t textBytes)
    {
        _rows.reserve(rows);
        _texts.reserve(textBytes);
    }
    // Room for as many rows and text bytes as `other` holds.
    void ReserveLike(const TemplateTable &other) { Reserve(other._rows.size(), other._texts.size()); }
    // Empties the table, keeping its storage for the next read.
    void Clear();
    // Appends a row with its name and text as UTF-8 (the offsets of `row` are set here).
    void Append(TemplateRow row, std::string_view name, std::string_view text);
    // Orders by name as SQLite's binary collation does (code point order); ties keep their order.
    void SortByName();

    // An empty text is an empty string, never a null one.
    static QString ToString(std::string_view utf8)
    {
        return utf8.empty() ? QStringLiteral("")
                            : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }

private:
    QString PathOf(std::optional<std::int32_t> accountId) const;
    std::uint32_t Store(std::string_view utf8);

    std::vector<TemplateRow> _rows;
    std::string _texts;
    bool _ordered = true; // by name, as appended
    std::shared_ptr<const AccountPathLookup> _accounts;
};
