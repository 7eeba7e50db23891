// Accounts: reading with computed paths and order, creating, changing, moving, deleting.
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "core/LocalizedExceptions.h"
#include "database/SQLiteConnection.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "database/SQLiteDatabaseInterfaceSql.h"
#include "database/SQLiteError.h"
#include "database/SQLiteSchemaDefinition.h"

namespace {

// Drops the account caches when an account write ends, whether it succeeded or not, so that no
// reader keeps a table from before a write that may have reached the file.
class AccountWriteScope
{
public:
    // The callback runs from the destructor, so it must not throw: an exception leaving a
    // destructor ends the program. The methods that write accounts create the scope as their first
    // statement, so a check that fails later on also drops what was cached on the way.
    explicit AccountWriteScope(std::function<void()> drop) : _drop(std::move(drop)) {}
    ~AccountWriteScope() { _drop(); }

private:
    std::function<void()> _drop;
};

// Opening balance: only for postable asset accounts; NaN counts as 0; rounded to cents,
// halves away from zero, on the exact ten-thousandths value.
QVariant StartBalanceValue(AccountTyp type, bool postable, double amount)
{
    // For any other account the result is NULL, not 0, so saving an account after it stops being a
    // postable asset account clears its stored opening balance.
    if (type != AccountTyp::Asset || !postable) return QVariant();
    if (std::isnan(amount)) amount = 0.0;
    // Rounding happens in two integer steps because a double cannot hold most decimal fractions
    // exactly. 1.005 becomes 10050 ticks, then (10050 + 50) / 100 = 101 cents, giving 1.01; -1.005
    // takes the mirrored branch and gives -1.01. Adding 50 to a negative value directly would
    // round its halves the other way, since integer division cuts toward zero.
    const long long ticks = std::llround(amount * 10000.0);
    const long long cents = ticks >= 0 ? (ticks + 50) / 100 : -((-ticks + 50) / 100);
    return static_cast<double>(cents) / 100.0;
}

// Returns the trimmed name ready for binding, or throws when it is blank or contains a dot. The
// dot is the separator that ComputePaths and SortAccounts put between the names of a path, so a
// name holding one would make "A.B" ambiguous between one account and a child B below A.
QVariant CheckedAccountName(const QString &name)
{
    QVariant value = SQLiteDatabaseInterface::SQLNotNullString(name, QStringLiteral("Name"));
    if (value.toString().contains(QLatin1Char('.')))
        throw LocalizedExceptions::Account::DotNotAllowedInName();
    return value;
}

// One account during the walk in ComputePaths. PathName holds the full path including the
// account's own name and is filled only once Reached is set.
struct TreeNode
{
    qint64 Id = 0;
    QString Name;
    qint64 Parent = 0;
    std::optional<qint64> SortOrder;
    int Type = 0;
    QString PathName;
    bool Reached = false;
};

// Maps a type number to its place among the accounts directly below the root: 1 to 3 keep their
// number, anything else shares place 4 behind them. It also orders the accounts that SortAccounts
// finds outside the tree.
int TopLevelOrder(int type)
{
    return (type >= 1 && type <= 3) ? type : 4;
}

QString FetchErrorKey()
{
    return QStringLiteral("AccountFetchError");
}

// What the order among siblings depends on. An empty SortOrder stands for NULL in the table, which
// ShownBefore places behind every set value.
struct SiblingInfo
{
    qint64 Id;
    std::optional<qint64> SortOrder;
    QString Name;
};

// Siblings in the order the account list shows them (as SortAccounts places them), so that a
// move swaps the neighbours the user sees.
bool ShownBefore(const SiblingInfo &a, const SiblingInfo &b)
{
    if (a.SortOrder.has_value() != b.SortOrder.has_value()) return a.SortOrder.has_value();
    if (a.SortOrder && *a.SortOrder != *b.SortOrder) return *a.SortOrder < *b.SortOrder;
    // The appended dot repeats what SortAccounts does with its paths. Both comparisons have to
    // change together, otherwise a move could swap accounts that are not next to each other in the
    // list.
    const int byName = QString::localeAwareCompare(a.Name + QLatin1Char('.'), b.Name + QLatin1Char('.'));
    if (byName != 0) return byName < 0;
    // The unique id settles equal names, so the result does not depend on the order in which rows
    // arrive.
    return a.Id < b.Id;
}

// ReadSiblings and GetSiblings read these columns by position (0 id, 1 name, 2 sort order), so
// their order here must stay. The root is left out because it is stored as its own parent and
// would otherwise show up among the top-level accounts. Both callers sort the rows again with
// ShownBefore, which decides the final order.
const QString SiblingsSql = QStringLiteral(
    "SELECT AccountID, AccountName, SortOrder FROM Accounts WHERE ParentAccountID = ? AND AccountID <> 0 "
    "ORDER BY IFNULL(SortOrder, 999999), AccountName");

// Takes the connection as a parameter so that MoveAccount can read inside its running transaction
// and see the sort orders it has just written.
std::vector<SiblingInfo> ReadSiblings(const SQLiteConnection &connection, qint64 parentId)
{
    std::vector<SiblingInfo> siblings;
    SQLiteStatement statement = connection.PrepareSingle(SiblingsSql);
    statement.Bind(1, parentId);
    while (statement.Step()) {
        SiblingInfo info{statement.Int64(0), std::nullopt, statement.Text(1)};
        if (!statement.IsNull(2)) info.SortOrder = statement.Int64(2);
        siblings.push_back(info);
    }
    std::stable_sort(siblings.begin(), siblings.end(), ShownBefore);
    return siblings;
}

// Writes one sort order on the connection of a transaction that is already running;
// UpdateAccountSortOrder would instead start a write of its own through Execute. The raw SQLite
// error is turned into the localized one here.
void WriteSortOrder(const SQLiteConnection &connection, qint64 accountId, const QVariant &sortOrder)
{
    const QString sql = QStringLiteral("UPDATE Accounts SET SortOrder = ? WHERE AccountID = ?");
    try {
        connection.Execute(sql, {sortOrder, accountId});
    } catch (const SQLiteError &e) {
        throw LocalizedExceptions::Database::SqlExecutionFailed(sql, e.Message());
    }
}

// The text SQLite gave for a refused statement, wherever the error carries it.
QString DatabaseMessage(const LocalizedException &e)
{
    // SqlExecutionFailed is given the statement first and SQLite's message second, so the message
    // is parameter 1. Any other exception falls back to its own text.
    if (e.LocalizedMessageKey() == QStringLiteral("DatabaseSqlExecutionError") &&
        e.MessageParameters().size() > 1)
        return e.MessageParameters().at(1).toString();
    return e.Message();
}

// Turns a refused placement in the tree into the error the user sees.
void ThrowUnlessPlaceable(CheckAccResult result)
{
    // CreateAccount and UpdateAccount call this before they write, so a refused placement leaves
    // the table untouched.
    switch (result) {
    case CheckAccResult::ToDeep:
        throw LocalizedExceptions::Account::MaxDepthExceeded(Defs::i_A_MaxTreeDeep);
    case CheckAccResult::Circular:
        throw LocalizedExceptions::Account::CircularReference();
    case CheckAccResult::OK:
        break;
    }
}

} // namespace

// Filters in two stages: SQL handles everything but the path, which exists only after ComputePaths
// has filled it in, so the path filter runs on the finished rows and the sort comes last. Neutral
// arguments switch a filter off: a negative id, blank texts, a type number of 0, and a `postable`
// other than '0' or '1'. Any failure, including a refused search text, is rethrown as the fetch
// error with its cause attached.
DataTable SQLiteDatabaseInterface::GetAccounts(int accountId, const QString &strName, const QString &strPath,
                                               const QString &strDesc, AccountTyp accountTyp,
                                               const QString &strParent, QChar postable, bool bWholeWord)
{
    try {
        const QString namePattern = SQLSearchString(strName, QStringLiteral("Name"), bWholeWord);
        const QString descPattern = SQLSearchString(strDesc, QStringLiteral("Description"), bWholeWord);
        const QString parentPattern = SQLSearchString(strParent, QStringLiteral("ParentAcc"), bWholeWord);
        // The inner join drops accounts whose parent row does not exist. The description needs its
        // extra test because NULL LIKE '%%' is not true in SQL: without it, an unfiltered read
        // would lose the accounts that have no description. `parentPattern` is compared with the
        // parent's id as text, not with the parent's name.
        const QString sql = QStringLiteral(
            "SELECT K.AccountID, K.AccountName, K.Description, K.AccountType, K.ParentAccountID, "
            "K.IsBookable, "
            "K.StartBalance, K.CreationDate, K.LastChangeDate, K.SortOrder, K.Abbreviation, K.IconName, "
            "O.AccountName AS OAccountName, '' AS Path, '' AS PathName "
            "FROM Accounts AS K JOIN Accounts AS O ON K.ParentAccountID = O.AccountID "
            "WHERE (? < 0 OR K.AccountID = ?) AND K.AccountName LIKE ? "
            "AND (K.Description LIKE ? OR (K.Description IS NULL AND ? = '%%')) "
            "AND CAST(K.ParentAccountID AS TEXT) LIKE ? AND K.IsBookable LIKE ? "
            "AND (? = 0 OR K.AccountType = ?) "
            "ORDER BY K.AccountType, K.AccountName");
        const qint64 type = static_cast<qint64>(accountTyp);
        DataTable table = Query(Sql(sql, {qint64(accountId), qint64(accountId), namePattern, descPattern,
                                          descPattern, parentPattern, SQLSearchBool(postable), type, type}),
                                Defs::TableAccounts);
        ComputePaths(table);
        const QString pathFilter = strPath.trimmed();
        if (!pathFilter.isEmpty()) {
            const int pathIndex = table.ColumnIndex(Defs::A_Path);
            // The filter looks at the path of the parents, without the account's own name, and
            // respects upper and lower case. Top-level accounts have a NULL path and so drop out
            // whenever a path filter is set.
            table.RemoveRowsIf([&](const DataRow &row) {
                const QVariant path = row.Value(pathIndex);
                return row.IsNull(pathIndex) || !path.toString().contains(pathFilter);
            });
        }
        SortAccounts(table);
        return table;
    } catch (...) {
        throw LocalizedException(FetchErrorKey(), std::current_exception());
    }
}

void SQLiteDatabaseInterface::ComputePaths(DataTable &accounts)
{
    // Paths come from a walk of the whole tree from the root, level by level; accounts whose
    // parent chain does not reach the root keep empty texts.
    std::vector<TreeNode> nodes;
    // Reads the whole table even when `accounts` holds a filtered subset, because the ancestors
    // that make up a path may not be in the subset. The root is left out, as its name is not part
    // of any path.
    _connector->ForEachRow(
        QStringLiteral("SELECT AccountID, AccountName, ParentAccountID FROM Accounts WHERE AccountID <> 0"),
        {}, [&](const SQLiteStatement &row) {
            TreeNode node;
            node.Id = row.Int64(0);
            node.Name = row.Text(1);
            node.Parent = row.Int64(2);
            nodes.push_back(std::move(node));
        });
    // Indexing the children by parent lets each level look up its accounts directly instead of
    // scanning all nodes for every parent.
    std::multimap<qint64, std::size_t> byParent;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        byParent.emplace(nodes[i].Parent, i);
    QHash<qint64, std::size_t> reached;
    // The walk starts with the root alone and replaces `level` with the children found. Accounts
    // in a parent loop, or below a missing parent, are never found from the root, so the loop ends
    // even when the stored tree is damaged.
    std::vector<qint64> level{Defs::RootAccountId};
    QHash<qint64, QString> levelPaths{{Defs::RootAccountId, QString()}};
    while (!level.empty()) {
        std::vector<qint64> next;
        for (qint64 parent : level) {
            const QString parentPath =
                parent == Defs::RootAccountId ? QString() : nodes[reached[parent]].PathName.trimmed();
            auto [begin, end] = byParent.equal_range(parent);
            for (auto it = begin; it != end; ++it) {
                TreeNode &node = nodes[it->second];
                if (node.Reached) continue;
                node.Reached = true;
                // Top-level accounts start a path without a leading dot. For Giro below Bank below
                // Assets, `parentPath` is "Assets.Bank" and PathName becomes "Assets.Bank.Giro".
                node.PathName = parentPath.isEmpty() ? node.Name : parentPath + QLatin1Char('.') + node.Name;
                reached.insert(node.Id, it->second);
                next.push_back(node.Id);
            }
        }
        level = std::move(next);
    }
    const int idIndex = accounts.ColumnIndex(Defs::A_AccountID);
    const int pathIndex = accounts.ColumnIndex(Defs::A_Path);
    const int pathNameIndex = accounts.ColumnIndex(Defs::A_PathName);
    const int parentIndex = accounts.ColumnIndex(Defs::A_ParentAccountID);
    for (DataRow &row : accounts.Rows()) {
        const qint64 id = row.Value(idIndex).toLongLong();
        auto it = reached.constFind(id);
        if (id == Defs::RootAccountId || it == reached.constEnd()) continue;
        // A reached account has a parent that is either the root or reached itself, so the lookup
        // of the parent's path below finds an entry.
        const TreeNode &node = nodes[*it];
        const qint64 parent = row.Value(parentIndex).toLongLong();
        const QString parentPath =
            parent == Defs::RootAccountId ? QString() : nodes[reached.value(parent)].PathName.trimmed();
        // Path is the parent's full path and PathName adds the account's own name: "Assets.Bank"
        // and "Assets.Bank.Giro". A top-level account gets NULL as its Path, unlike an unreached
        // one, which keeps the empty text from the query.
        row.SetValue(pathIndex, parentPath.isEmpty() ? QVariant() : QVariant(parentPath));
        row.SetValue(pathNameIndex, node.PathName);
    }
}

void SQLiteDatabaseInterface::SortAccounts(DataTable &accounts)
{
    // The order is a walk of the tree: the type roots in the order assets, income, expenses;
    // below each account its children, those with a sort order first (ascending), then by the
    // culture order of their paths. Accounts outside the tree follow, the root comes last.
    const int idIndex = accounts.ColumnIndex(Defs::A_AccountID);
    const int parentIndex = accounts.ColumnIndex(Defs::A_ParentAccountID);
    const int typeIndex = accounts.ColumnIndex(Defs::A_AccountType);
    const int nameIndex = accounts.ColumnIndex(Defs::A_AccountName);

    // The whole tree is needed to place a filtered subset; read it once.
    struct Node
    {
        qint64 Id, Parent;
        std::optional<qint64> Sort;
        int Type;
        QString Name;
    };
    std::vector<Node> nodes;
    _connector->ForEachRow(
        QStringLiteral("SELECT AccountID, ParentAccountID, SortOrder, AccountType, AccountName FROM Accounts "
                       "WHERE AccountID <> 0"),
        {}, [&](const SQLiteStatement &row) {
            Node node{row.Int64(0), row.Int64(1), std::nullopt, static_cast<int>(row.Int64(3)), row.Text(4)};
            if (!row.IsNull(2)) node.Sort = row.Int64(2);
            nodes.push_back(std::move(node));
        });
    std::multimap<qint64, std::size_t> byParent;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        byParent.emplace(nodes[i].Parent, i);

    // Maps an account id to its position in the depth-first walk of the full tree. A filtered
    // subset sorted by these numbers keeps the same relative order as the complete list.
    QHash<qint64, qint64> rank;
    qint64 nextRank = 0;
    // Depth-first walk; siblings compare by their full stored path.
    std::function<void(qint64, const QString &)> walk = [&](qint64 parent, const QString &parentPath) {
        std::vector<std::pair<std::size_t, QString>> children;
        auto [begin, end] = byParent.equal_range(parent);
        for (auto it = begin; it != end; ++it) {
            const Node &node = nodes[it->second];
            // Skips an account that already has a position, so that no account is ranked or
            // descended into twice.
            if (rank.contains(node.Id)) continue;
            children.emplace_back(
                it->second, parentPath.isEmpty() ? node.Name : parentPath + QLatin1Char('.') + node.Name);
        }
        // Type comes first only among the root's children; on deeper levels the sort order leads.
        // The remaining steps must match ShownBefore, which MoveAccount and CanMoveAccount use to
        // find the neighbour. The final comparison of ids keeps the order strict when paths
        // compare equal.
        std::sort(children.begin(), children.end(), [&](const auto &a, const auto &b) {
            const Node &x = nodes[a.first];
            const Node &y = nodes[b.first];
            if (parent == Defs::RootAccountId && TopLevelOrder(x.Type) != TopLevelOrder(y.Type))
                return TopLevelOrder(x.Type) < TopLevelOrder(y.Type);
            if (x.Sort.has_value() != y.Sort.has_value()) return x.Sort.has_value();
            if (x.Sort && *x.Sort != *y.Sort) return *x.Sort < *y.Sort;
            const int byPath =
                QString::localeAwareCompare(a.second + QLatin1Char('.'), b.second + QLatin1Char('.'));
            if (byPath != 0) return byPath < 0;
            return x.Id < y.Id;
        });
        for (const auto &[index, path] : children) {
            // The number is given before the descent, so a parent stands directly in front of its
            // subtree. With Assets holding Bank and Cash, and Giro below Bank, the ranks are
            // Assets 0, Bank 1, Giro 2, Cash 3.
            rank.insert(nodes[index].Id, nextRank++);
            walk(nodes[index].Id, path);
        }
    };
    walk(Defs::RootAccountId, QString());

    std::vector<DataRow> rows = std::move(accounts.Rows());
    // Builds a sort key of group, number and name. Group 0 holds the accounts of the tree by rank,
    // group 1 those the walk did not reach, by type place and name, and group 2 the root, which
    // therefore ends up last. The name stays empty in groups 0 and 2, where it is not needed.
    auto key = [&](const DataRow &row) {
        const qint64 id = row.Value(idIndex).toLongLong();
        if (id == Defs::RootAccountId && row.Value(parentIndex).toLongLong() == Defs::RootAccountId)
            return std::make_tuple(2, 0LL, QString());
        auto it = rank.constFind(id);
        if (it != rank.constEnd()) return std::make_tuple(0, static_cast<long long>(*it), QString());
        return std::make_tuple(
            1, static_cast<long long>(TopLevelOrder(static_cast<int>(row.Value(typeIndex).toLongLong()))),
            row.Value(nameIndex).toString());
    };
    // Keys are computed once per row and sorted together with the row's index, so the comparisons
    // do not read table cells again and each row is moved only once, afterwards.
    std::vector<std::pair<std::tuple<int, long long, QString>, std::size_t>> keyed;
    keyed.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keyed.emplace_back(key(rows[i]), i);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        const auto &[ga, ra, na] = a.first;
        const auto &[gb, rb, nb] = b.first;
        if (ga != gb) return ga < gb;
        if (ra != rb) return ra < rb;
        // The name decides only between unreached accounts of the same type place. Rows that are
        // still equal keep the order of the query, thanks to the stable sort.
        return QString::localeAwareCompare(na, nb) < 0;
    });
    std::vector<DataRow> sorted;
    sorted.reserve(rows.size());
    for (const auto &entry : keyed)
        sorted.push_back(std::move(rows[entry.second]));
    accounts.Rows() = std::move(sorted);
}

DataTable SQLiteDatabaseInterface::GetAllAccounts()
{
    // Every filter is neutral here: id -1, blank texts, and a space for `postable`, which
    // SQLSearchBool turns into "any value". If the read throws, the cache stays empty and the next
    // call tries again.
    if (!_allAccountsCache)
        _allAccountsCache = GetAccounts(-1, QString(), QString(), QString(), AccountTyp::Invalid, QString(),
                                        QLatin1Char(' '), false);
    return *_allAccountsCache;
}

std::shared_ptr<const AccountPathLookup> SQLiteDatabaseInterface::GetAccountPathLookup()
{
    if (!_accountLookupCache) {
        // Called only to fill the cache; the lookup is then built from the cached table itself.
        // Since the result is shared, a caller that keeps it still has a valid lookup after the
        // cache is dropped, but one that shows the accounts as they were before the write.
        if (!_allAccountsCache) GetAllAccounts();
        _accountLookupCache = AccountPathLookup::FromAccounts(*_allAccountsCache);
    }
    return _accountLookupCache;
}

// The reference points into the cache, so it is valid only until the next account write through
// this object drops it. Callers that need rows for longer must copy them.
const QHash<QString, std::vector<DataRow>> &SQLiteDatabaseInterface::GetCachedAccountPathLookup()
{
    if (!_accountPathCache) {
        if (!_allAccountsCache) GetAllAccounts();
        _accountPathCache = GetGroupedHashTable(*_allAccountsCache, Defs::A_AccountID);
    }
    return *_accountPathCache;
}

// Tests a placement on an in-memory copy of the tree: the new or changed parent link is applied
// first, then the accounts reachable from the root are counted. `isNew` takes precedence over
// `bChange`; with neither set, the stored tree is checked as it is. Nothing is written.
CheckAccResult SQLiteDatabaseInterface::CheckAcc(bool isNew, bool bChange, int accountId, int parentId)
{
    std::vector<std::pair<qint64, qint64>> rows; // id, parent
    _connector->ForEachRow(
        QStringLiteral("SELECT AccountID, ParentAccountID FROM Accounts WHERE AccountID <> 0"), {},
        [&](const SQLiteStatement &row) { rows.emplace_back(row.Int64(0), row.Int64(1)); });
    if (isNew) {
        rows.emplace_back(accountId, parentId);
    } else if (bChange) {
        for (auto &row : rows)
            if (row.first == accountId) {
                row.second = parentId;
                break;
            }
    }
    std::multimap<qint64, qint64> byParent;
    for (const auto &[id, parent] : rows)
        byParent.emplace(parent, id);
    std::vector<qint64> level{Defs::RootAccountId};
    std::size_t count = 0;
    bool seventhRound = false;
    // Each round steps one level down, and the bound allows one round more than the limit. With a
    // limit of 6, accounts found in round 5 are still accepted, while one found in round 6 makes
    // the result ToDeep.
    for (int round = 1; round <= Defs::i_A_MaxTreeDeep + 1 && !level.empty(); ++round) {
        std::vector<qint64> next;
        for (qint64 parent : level) {
            auto [begin, end] = byParent.equal_range(parent);
            for (auto it = begin; it != end; ++it)
                next.push_back(it->second);
        }
        if (next.empty()) break;
        count += next.size();
        // Accounts found in round six sit at depth six: the walk goes on to a seventh round.
        if (round == Defs::i_A_MaxTreeDeep) seventhRound = true;
        level = std::move(next);
    }
    // Accounts in a loop are cut off from the root and missing from the count. Moving account 5
    // below its own child 7 leaves 5 and 7 pointing at each other, so the count is at least two
    // short. A parent that does not exist cuts off its children in the same way and gives the same
    // result. This test comes before the depth test, so Circular wins when both apply.
    if (count != rows.size()) return CheckAccResult::Circular;
    return seventhRound ? CheckAccResult::ToDeep : CheckAccResult::OK;
}

int SQLiteDatabaseInterface::CreateAccount(const QString &name, const QString &strDesc, AccountTyp type,
                                           int parentId, bool postable, double amount)
{
    AccountWriteScope scope([this] { DropAccountCaches(); });

    // The smallest free id from 1 up, by one pass over the sorted ids.
    const DataTable all = GetAllAccounts();
    std::vector<qint64> ids;
    ids.reserve(static_cast<std::size_t>(all.RowCount()));
    const int idIndex = all.ColumnIndex(Defs::A_AccountID);
    for (const DataRow &row : all.Rows())
        ids.push_back(row.Value(idIndex).toLongLong());
    std::sort(ids.begin(), ids.end());
    // With the ids 0, 1, 2 and 4, the root's 0 is skipped, 1 and 2 push `newId` to 3, and 4 ends
    // the search, leaving 3. Without a gap the result is the highest id plus one. The ids must be
    // sorted for this single pass to work, and the list itself comes in display order.
    qint64 newId = 1;
    for (qint64 id : ids) {
        if (id < newId) continue;
        if (id > newId) break;
        ++newId;
    }
    // The ids are handled as 64-bit values but passed on and returned as int, so this test has to
    // stand before the first cast.
    if (newId > INT_MAX)
        throw LocalizedExceptions::Database::QueryFailed(
            QStringLiteral("No free value found within valid range"));

    // The placement and all values are checked before the INSERT, so a bad parent, name or
    // description throws without anything being written.
    ThrowUnlessPlaceable(CheckAcc(true, false, static_cast<int>(newId), parentId));
    const QVariant balance = StartBalanceValue(type, postable, amount);
    const QVariant nameValue = CheckedAccountName(name);
    const QVariant description = SQLString(strDesc, QStringLiteral("Description"));
    Execute({Sql(QStringLiteral("INSERT INTO Accounts (AccountID, AccountName, Description, AccountType, "
                                "ParentAccountID, IsBookable, StartBalance, CreationDate) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, DATE('now'))"),
                 {newId, nameValue, description, static_cast<qint64>(type), qint64(parentId),
                  postable ? QStringLiteral("1") : QStringLiteral("0"), balance})});
    NotifyAccountChanged(TableChangeType::Added, static_cast<int>(newId));
    return static_cast<int>(newId);
}

void SQLiteDatabaseInterface::DeleteAccount(int accountId)
{
    AccountWriteScope scope([this] { DropAccountCaches(); });
    // The schema declares foreign keys but the connection does not enforce them; the check for
    // rows that still use the account runs in the delete's own transaction instead.
    const bool hasProfiles = TableExists(Defs::TableImportProfiles);
    try {
        _connector->ExecuteInTransaction([&](SQLiteConnection &connection) {
            // The delete runs before the check for uses, so a refusal by the schema itself, such
            // as write protection, is reported ahead of "in use". The exception thrown when a use
            // is found leaves the transaction unfinished, which takes the delete back.
            const QString deleteSql = QStringLiteral("DELETE FROM Accounts WHERE AccountID = ?");
            try {
                connection.Execute(deleteSql, {qint64(accountId)});
            } catch (const SQLiteError &e) {
                throw LocalizedExceptions::Database::SqlExecutionFailed(deleteSql, e.Message());
            }
            // ?1 is a numbered parameter: the one bound id serves every place where it appears,
            // including the profile check that may be appended.
            QString usedSql = QStringLiteral(
                "SELECT EXISTS (SELECT 1 FROM Transactions WHERE SourceAccountID = ?1 OR TargetAccountID = "
                "?1) "
                "OR EXISTS (SELECT 1 FROM Templates WHERE SourceAccountID = ?1 OR TargetAccountID = ?1)");
            if (hasProfiles)
                usedSql += QStringLiteral(" OR EXISTS (SELECT 1 FROM ImportProfiles WHERE AccountID = ?1)");
            if (connection.QueryScalar(usedSql, {qint64(accountId)}).toLongLong() != 0)
                throw LocalizedException(QStringLiteral("Error_AccountInUse"), nullptr, {accountId});
        });
    } catch (const LocalizedException &e) {
        // Two messages of the schema are recognised by their exact text and replaced by errors
        // meant for the user. Everything else, the "in use" error included, is passed on unchanged
        // by the bare `throw`.
        const QString message = DatabaseMessage(e);
        if (message == QLatin1String(SQLiteSchemaDefinition::WriteProtectedMessage))
            throw LocalizedExceptions::General::WriteProtected();
        if (message == QLatin1String(SQLiteSchemaDefinition::RootChildrenMessage))
            throw LocalizedException(QStringLiteral("Error_CannotDeleteRootAccount"));
        throw;
    }
    NotifyAccountChanged(TableChangeType::Deleted);
}

void SQLiteDatabaseInterface::UpdateAccount(int accountId, const QString &name, const QString &strDesc,
                                            AccountTyp type, int parentId, bool postable, double amount)
{
    AccountWriteScope scope([this] { DropAccountCaches(); });
    // The account is in the table already, so the check replaces its parent in the copied tree
    // instead of adding a row. This is what catches a move below one of its own descendants.
    ThrowUnlessPlaceable(CheckAcc(false, true, accountId, parentId));
    const QString sql = QStringLiteral(
        "UPDATE Accounts SET AccountName = ?, Description = ?, AccountType = ?, ParentAccountID = ?, "
        "IsBookable = ?, StartBalance = ?, LastChangeDate = DATE('now') WHERE AccountID = ?");
    // The schema checks the parent's type only on insert; an update must not break it either.
    if (parentId != 0) {
        const DataTable all = GetAllAccounts();
        for (const DataRow &row : all.Rows())
            if (row.GetInt(Defs::A_AccountID, -1) == parentId &&
                row.GetInt(Defs::A_AccountType) != static_cast<qint64>(type))
                throw LocalizedExceptions::Database::SqlExecutionFailed(
                    sql, QStringLiteral("AccountType of ParentAccountID does not match."));
    }
    // The balance is worked out again from the new type and postable flag, so changing an account
    // to one that may not have an opening balance stores NULL whatever `amount` says.
    const QVariant balance = StartBalanceValue(type, postable, amount);
    const QVariant nameValue = CheckedAccountName(name);
    const QVariant description = SQLString(strDesc, QStringLiteral("Description"));
    Execute({Sql(sql, {nameValue, description, static_cast<qint64>(type), qint64(parentId),
                       postable ? QStringLiteral("1") : QStringLiteral("0"), balance, qint64(accountId)})});
    NotifyAccountChanged(TableChangeType::Updated, accountId);
}

// Returns the children of one parent in display order, with only the id, name and sort order
// columns. SQLite's own ordering of names is not the culture order of the list, hence the second
// sort.
DataTable SQLiteDatabaseInterface::GetSiblings(int parentId)
{
    DataTable table = Query(Sql(SiblingsSql, {qint64(parentId)}), Defs::TableAccounts);
    auto info = [](const DataRow &row) {
        SiblingInfo sibling{row.Value(0).toLongLong(), std::nullopt, DataTable::CellText(row.Value(1))};
        if (!row.IsNull(2)) sibling.SortOrder = row.Value(2).toLongLong();
        return sibling;
    };
    std::stable_sort(table.Rows().begin(), table.Rows().end(),
                     [&](const DataRow &a, const DataRow &b) { return ShownBefore(info(a), info(b)); });
    return table;
}

// Numbers the group 1, 2, 3 and so on in the order of the rows in `siblings`, so the caller must
// pass them in the order they are to keep. When at least one sort order is missing, the whole
// group is rewritten; otherwise nothing is. Duplicate values alone do not trigger it, unlike in
// MoveAccount. No event is sent.
void SQLiteDatabaseInterface::EnsureSortOrderForSiblings(int parentId, const DataTable &siblings)
{
    Q_UNUSED(parentId);
    AccountWriteScope scope([this] { DropAccountCaches(); });
    const int sortIndex = siblings.ColumnIndex(Defs::A_SortOrder);
    const int idIndex = siblings.ColumnIndex(Defs::A_AccountID);
    const bool anyMissing = std::any_of(siblings.Rows().begin(), siblings.Rows().end(),
                                        [&](const DataRow &row) { return row.IsNull(sortIndex); });
    if (!anyMissing) return;
    std::vector<SqlCommand> statements;
    for (int i = 0; i < siblings.RowCount(); ++i)
        statements.emplace_back(QStringLiteral("UPDATE Accounts SET SortOrder = ? WHERE AccountID = ?"),
                                QVariantList{qint64(i + 1), siblings.Row(i).Value(idIndex)});
    Execute(statements);
}

void SQLiteDatabaseInterface::UpdateAccountSortOrder(int accountId, int sortOrder)
{
    AccountWriteScope scope([this] { DropAccountCaches(); });
    Execute({Sql(QStringLiteral("UPDATE Accounts SET SortOrder = ? WHERE AccountID = ?"),
                 {qint64(sortOrder), qint64(accountId)})});
}

bool SQLiteDatabaseInterface::CanMoveAccount(int accountId, int direction)
{
    // Asked on every change of the selected account: the parent alone, not the paths of all.
    const QVariant parent = Scalar(QStringLiteral("SELECT K.ParentAccountID FROM Accounts AS K "
                                                  "JOIN Accounts AS O ON K.ParentAccountID = O.AccountID "
                                                  "WHERE K.AccountID = ?"),
                                   {qint64(accountId)});
    // No value means that the account does not exist or that its parent row is missing.
    if (!parent.isValid() || parent.isNull()) return false;
    const qint64 parentId = parent.toLongLong();
    const DataTable siblings = GetSiblings(static_cast<int>(parentId));
    if (siblings.RowCount() <= 1) return false;
    int position = -1;
    for (int i = 0; i < siblings.RowCount(); ++i)
        if (siblings.Row(i).GetInt(Defs::A_AccountID, -1) == accountId) position = i;
    // This covers the root: it is its own parent, but SiblingsSql leaves it out, so it has no
    // position and cannot be moved.
    if (position < 0) return false;
    const int neighbour = position + direction;
    return neighbour >= 0 && neighbour < siblings.RowCount();
}

bool SQLiteDatabaseInterface::MoveAccount(int accountId, int direction)
{
    AccountWriteScope scope([this] { DropAccountCaches(); });
    const DataTable account = GetAccounts(accountId, QString(), QString(), QString(), AccountTyp::Invalid,
                                          QString(), QLatin1Char(' '), false);
    // An unknown id gives an empty table and ends the call with false, before any transaction is
    // started.
    if (account.IsEmpty()) return false;
    const qint64 parentId = account.Row(0).GetInt(Defs::A_ParentAccountID);
    bool moved = false;
    // Numbering the group and the swap form one transaction: a failure leaves the order as it was.
    _connector->ExecuteInTransaction([&](SQLiteConnection &connection) {
        std::vector<SiblingInfo> siblings = ReadSiblings(connection, parentId);
        if (siblings.size() <= 1) return;
        // Missing or shared sort orders are renumbered first: swapping two equal values would
        // leave the order as it was.
        std::set<qint64> orders;
        // `insert` reports false for a value already in the set, so the test finds a missing order
        // or the second use of one. It stops at the first hit, which is enough because the whole
        // group is then renumbered.
        const bool needsNumbering = std::any_of(siblings.begin(), siblings.end(), [&](const SiblingInfo &s) {
            return !s.SortOrder || !orders.insert(*s.SortOrder).second;
        });
        if (needsNumbering) {
            // The siblings are in display order here, so numbering them does not change what the
            // user sees. A (1), B (1) and C (none) become 1, 2 and 3; moving C up then gives C 2
            // and B 3.
            for (std::size_t i = 0; i < siblings.size(); ++i)
                WriteSortOrder(connection, siblings[i].Id, qint64(i + 1));
            // Read again because the copies in memory still hold the old sort orders, and the swap
            // below writes the values it finds there.
            siblings = ReadSiblings(connection, parentId);
        }
        int position = -1;
        for (std::size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].Id == accountId) position = static_cast<int>(i);
        if (position < 0) return;
        const int neighbour = position + direction;
        // The first account cannot go up nor the last one down; `moved` then stays false and no
        // event is sent.
        if (neighbour < 0 || neighbour >= static_cast<int>(siblings.size())) return;
        const SiblingInfo &self = siblings[static_cast<std::size_t>(position)];
        const SiblingInfo &other = siblings[static_cast<std::size_t>(neighbour)];
        const QVariant selfOrder = self.SortOrder ? QVariant(*self.SortOrder) : QVariant();
        const QVariant otherOrder = other.SortOrder ? QVariant(*other.SortOrder) : QVariant();
        // Both old values were copied above, so the second write does not depend on the first.
        WriteSortOrder(connection, self.Id, otherOrder);
        WriteSortOrder(connection, other.Id, selfOrder);
        moved = true;
    });
    // Sent only after the transaction has ended, so that listeners do not read a half-finished
    // swap.
    if (moved) NotifyAccountChanged(TableChangeType::Reordered);
    return moved;
}

std::vector<AccountTypeEntry> SQLiteDatabaseInterface::GetAccountTypes()
{
    std::vector<AccountTypeEntry> types;
    // There is no join and no condition, so the root and accounts with a missing parent are
    // included, unlike in GetAccounts, whose join drops the latter.
    _connector->ForEachRow(QStringLiteral("SELECT AccountID, AccountType FROM Accounts"), {},
                           [&](const SQLiteStatement &row) {
                               types.push_back({row.Int64(0), static_cast<AccountTyp>(row.Int(1))});
                           });
    return types;
}

std::int64_t SQLiteDatabaseInterface::GetAccountCount()
{
    return Scalar(QStringLiteral("SELECT COUNT(*) FROM Accounts"), {}).toLongLong();
}
