#pragma once

#include <QString>

#include <vector>

#include "services/AccountViewModel.h"

class DataTable;

// A bookable account with its path below the type root ("Bank.Checking").
struct AccountPathItem
{
    int Id = 0;
    QString Name;
    QString Path;
};

// Builders that turn the account table of the data-access object into a tree of nodes.
// Both skip the invisible root (id 0) and link children after every row is read, so a child
// row before its parent's row is still linked; siblings keep the table's order.
class AccountHierarchy
{
public:
    AccountHierarchy() = delete;

    // The dialogs' tree: ids, names, description, type, parent, postable flag and opening
    // balance. A row whose parent is missing is dropped; a duplicate id throws
    // std::invalid_argument; a missing required column throws std::invalid_argument.
    static AccountTree Build(const DataTable &accounts);

    // The account page's richer tree (dates and sort orders as well). A row whose parent is
    // missing stays at the top level; a later row with the same id replaces the earlier one.
    // Not sorted. A missing AccountID, AccountName or ParentAccountID column throws.
    static AccountTree BuildForPage(const DataTable &accounts);

    // The bookable accounts of one type in the tree, depth first, each with the names from
    // below its type root down to itself joined by "." (a top-level account keeps its name).
    static std::vector<AccountPathItem> BookablePaths(const AccountTree &tree, AccountTyp type);
};
