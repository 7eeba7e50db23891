/*
 * Turns the rows of an account table into a tree of owned nodes and reads account paths back out
 * of it. Both builders look up the column indexes first, fill a flat list with one node per
 * account and hand it to Link, which moves each node into its parent or into the root list. They
 * differ in strictness: Build refuses duplicate ids and drops orphans, while BuildForPage replaces
 * duplicates and keeps orphans at the top. BookablePaths walks a finished tree without changing
 * it.
 */
#include "services/AccountHierarchy.h"

#include <QHash>
#include <QStringList>

#include <limits>
#include <stdexcept>
#include <utility>

#include "core/General.h"
#include "database/DataTable.h"
#include "database/Defs.h"

namespace {

// Called before the row loop, so a table without the column fails before any node is made. Columns
// looked up with ColumnIndex directly are optional, and their index is tested for a negative value
// before use.
int RequireColumn(const DataTable &table, const QString &name)
{
    const int index = table.ColumnIndex(name);
    if (index < 0)
        throw std::invalid_argument(
            (QStringLiteral("Column '") + name + QStringLiteral("' does not belong to the table."))
                .toStdString());
    return index;
}

int ToInt(const QVariant &cell)
{
    bool ok = false;
    // Reads through 64 bits so that an out-of-range number is refused instead of wrapped:
    // 2147483647 passes, 2147483648 throws.
    const qlonglong value = cell.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw std::invalid_argument("An account cell is not a 32-bit integer.");
    return static_cast<int>(value);
}

QString TextOf(const QVariant &cell)
{
    // ViewModelBase::Set treats a null and an empty text as different values, so a database null
    // is turned into an empty text here.
    return cell.isNull() ? QStringLiteral("") : cell.toString();
}

// Database dates are "yyyy-MM-dd", sometimes with a time after them.
QDateTime DateOf(const QVariant &cell)
{
    // In "yyyy-MM-dd HH:mm:ss" the first 10 characters are the date and the 8 from index 11 are
    // the time, 19 in all. A shorter text or an unreadable time gives midnight; an invalid date
    // gives a null QDateTime.
    const QString text = cell.toString();
    const QDate date = General::ParseDbDate(text.left(10));
    if (!date.isValid()) return {};
    const QTime time =
        text.size() >= 19 ? QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss")) : QTime();
    return QDateTime(date, time.isValid() ? time : QTime(0, 0));
}

// Links each node under its parent, in row order; `keepOrphans` decides where a node whose
// parent is missing goes.
AccountTree Link(std::vector<std::unique_ptr<AccountViewModel>> nodes, bool keepOrphans)
{
    // Ids are mapped before anything is moved. The raw pointers stay valid because moving a
    // unique_ptr leaves the node itself where it is. Ids must be unique by now, which both
    // builders ensure.
    QHash<int, AccountViewModel *> byId;
    for (const auto &node : nodes)
        byId.insert(node->Id(), node.get());
    AccountTree roots;
    for (auto &node : nodes) {
        const int parentId = node->ParentId();
        AccountViewModel *parent = parentId != 0 ? byId.value(parentId, nullptr) : nullptr;
        // A node that names itself as parent cannot own itself and is treated like one whose
        // parent is missing. With keepOrphans false such a node stays in the list and is destroyed
        // with it.
        if (parent && parent != node.get())
            parent->AddItem(std::move(node));
        else if (parentId == 0 || keepOrphans)
            roots.push_back(std::move(node));
    }
    return roots;
}

} // namespace

AccountTree AccountHierarchy::Build(const DataTable &accounts)
{
    const int id = RequireColumn(accounts, Defs::A_AccountID);
    const int name = RequireColumn(accounts, Defs::A_AccountName);
    const int description = RequireColumn(accounts, Defs::A_Description);
    const int type = RequireColumn(accounts, Defs::A_AccountType);
    const int parent = RequireColumn(accounts, Defs::A_ParentAccountID);
    const int bookable = accounts.ColumnIndex(Defs::A_IsBookable);
    const int startBalance = accounts.ColumnIndex(Defs::A_StartBalance);

    std::vector<std::unique_ptr<AccountViewModel>> nodes;
    QHash<int, bool> seen;
    for (const DataRow &row : accounts.Rows()) {
        const int accountId = ToInt(row.Value(id));
        // The root row is skipped before its other cells are read, so a bad number in them does
        // not matter here. Accounts whose parent is 0 become the tops of the tree.
        if (accountId == 0) continue;
        if (seen.contains(accountId))
            throw std::invalid_argument("An item with the same key has already been added.");
        seen.insert(accountId, true);
        auto node = std::make_unique<AccountViewModel>();
        node->SetId(accountId);
        node->SetName(TextOf(row.Value(name)));
        node->SetDescription(TextOf(row.Value(description)));
        node->SetType(static_cast<AccountTyp>(ToInt(row.Value(type))));
        node->SetIsBookable(bookable >= 0 && General::ParseDbBool(row.Value(bookable)));
        if (startBalance >= 0 && !row.IsNull(startBalance))
            node->SetStartBalance(Money::FromDouble(row.Value(startBalance).toDouble()));
        // A null parent means the same as 0, a top-level account.
        node->SetParentId(row.IsNull(parent) ? 0 : ToInt(row.Value(parent)));
        node->SetIsExpanded(true);
        nodes.push_back(std::move(node));
    }
    return Link(std::move(nodes), false);
}

AccountTree AccountHierarchy::BuildForPage(const DataTable &accounts)
{
    const int id = RequireColumn(accounts, Defs::A_AccountID);
    const int name = RequireColumn(accounts, Defs::A_AccountName);
    const int parent = RequireColumn(accounts, Defs::A_ParentAccountID);
    const int type = accounts.ColumnIndex(Defs::A_AccountType);
    const int bookable = accounts.ColumnIndex(Defs::A_IsBookable);
    const int startBalance = accounts.ColumnIndex(Defs::A_StartBalance);
    const int sortOrder = accounts.ColumnIndex(Defs::A_SortOrder);
    const int description = accounts.ColumnIndex(Defs::A_Description);
    const int creation = accounts.ColumnIndex(Defs::A_CreationDate);
    const int lastChange = accounts.ColumnIndex(Defs::A_LastChangeDate);

    std::vector<std::unique_ptr<AccountViewModel>> nodes;
    QHash<int, std::size_t> position;
    for (const DataRow &row : accounts.Rows()) {
        auto node = std::make_unique<AccountViewModel>();
        // Without a type column every node counts as an asset. The cells are read before the root
        // row is skipped further down, so a bad number in that row still throws.
        node->SetType(type >= 0 ? static_cast<AccountTyp>(ToInt(row.Value(type))) : AccountTyp::Asset);
        const int accountId = ToInt(row.Value(id));
        node->SetId(accountId);
        node->SetName(TextOf(row.Value(name)));
        node->SetIsBookable(bookable >= 0 && General::ParseDbBool(row.Value(bookable)));
        if (startBalance >= 0 && !row.IsNull(startBalance))
            node->SetStartBalance(Money::FromDouble(row.Value(startBalance).toDouble()));
        if (sortOrder >= 0 && !row.IsNull(sortOrder)) node->SetSortOrder(ToInt(row.Value(sortOrder)));
        if (description >= 0 && !row.IsNull(description))
            node->SetDescription(row.Value(description).toString());
        node->SetParentId(row.IsNull(parent) ? 0 : ToInt(row.Value(parent)));
        node->SetBalance(Money());
        // Without the column the node gets the current time; with the column but no valid date in
        // it, a null QDateTime.
        node->SetCreationDate(creation >= 0 ? DateOf(row.Value(creation)) : QDateTime::currentDateTime());
        if (lastChange >= 0 && !row.IsNull(lastChange))
            node->SetLastChangeDate(DateOf(row.Value(lastChange)));
        node->SetIsExpanded(true);
        if (accountId == 0) continue; // the invisible root is never shown
        // A later row with the same id replaces the node but keeps the first one's place.
        if (const auto it = position.constFind(accountId); it != position.constEnd()) {
            // For the ids 5, 7, 5 the third row lands in slot 0, giving the new 5 and then 7. The
            // old node is destroyed here, before Link takes pointers to the nodes.
            nodes[*it] = std::move(node);
        } else {
            position.insert(accountId, nodes.size());
            nodes.push_back(std::move(node));
        }
    }
    return Link(std::move(nodes), true);
}

namespace {

// The list of names is one stack shared by the whole walk. It holds the path from the top to the
// current node: each name is appended before its children are visited and removed after them, so
// the list is unchanged on return.
void CollectBookablePaths(const AccountTree &nodes, AccountTyp type, QStringList &names,
                          std::vector<AccountPathItem> &out)
{
    for (const auto &node : nodes) {
        names.append(node->Name());
        if (node->Type() == type && node->IsBookable()) {
            // The first name is the type root's and is left out: Assets, Bank, Checking gives
            // "Bank.Checking". With a single name nothing may be cut, or the path would be empty.
            const QStringList below = names.size() >= 2 ? names.mid(1) : names;
            out.push_back({node->Id(), node->Name(), below.join(QLatin1Char('.'))});
        }
        // Descends whatever the node's own type or flag, so a bookable account below a
        // non-bookable group is found.
        CollectBookablePaths(node->Items(), type, names, out);
        names.removeLast();
    }
}

} // namespace

std::vector<AccountPathItem> AccountHierarchy::BookablePaths(const AccountTree &tree, AccountTyp type)
{
    std::vector<AccountPathItem> out;
    QStringList names;
    CollectBookablePaths(tree, type, names, out);
    return out;
}
