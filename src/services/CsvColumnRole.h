#pragma once

#include <utility>
#include <vector>

// The role of one CSV column.
enum class CsvColumnRole {
    Ignore = 0,
    Date = 1,
    Amount = 2,         // signed amount, or the credit amount when a debit column exists
    NegativeAmount = 3, // debit amount
    Text = 4,
    VoucherID = 5,
    Recipient = 6,
};

// Column index to role, in the order of insertion.
using CsvColumnMappings = std::vector<std::pair<int, CsvColumnRole>>;
