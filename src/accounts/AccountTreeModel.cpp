/*
 * Presents an owned tree of accounts to Qt views, in default order or sorted by one column.
 * Arrange derives two lookups from the tree: _children lists each parent's children in shown
 * order, and _places gives each node its parent and row. The structural overrides answer from
 * these lookups alone, so they must be rebuilt whenever the tree, its order or the sort changes.
 * Model indexes carry the node's pointer, so they are good only as long as the tree that holds it.
 * SetTree does this with a full reset, while sort goes through Rearrange, which keeps selection
 * and expansion attached to their nodes.
 */
#include "accounts/AccountTreeModel.h"

#include <QCollator>
#include <QIcon>
#include <QLocale>

#include <algorithm>

#include "controls/AccountTypeIcon.h"
#include "core/General.h"
#include "core/ToolTipText.h"

namespace {

// Compares by the default locale's collation, ignoring case. The collator is made on each call, so
// a changed default locale takes effect with the next sort.
int CompareText(const QString &a, const QString &b)
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator.compare(a, b);
}

// Yields -1, 0 or 1 using only operator<. For bool, false comes before true, so accounts that are
// not bookable sort first in ascending order.
template <typename T>
int Compare(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A missing value sorts before any present one, and two missing values are equal: none against 5
// becomes Compare(false, true), which is -1.
template <typename T>
int CompareOptional(const std::optional<T> &a, const std::optional<T> &b)
{
    if (!a || !b) return Compare(a.has_value(), b.has_value());
    return Compare(*a, *b);
}

const char *HeaderKey(AccountTreeModel::Column column)
{
    using C = AccountTreeModel::Column;
    switch (column) {
    case C::Name:
        return "Name";
    case C::SortOrder:
        // The trace column has no resource key; headerData then uses a fixed text.
        return nullptr;
    case C::Description:
        return "Description";
    case C::Bookable:
        return "Bookable";
    case C::Balance:
        return "Balance";
    case C::OwnBalance:
        return "OwnBalance";
    case C::StartBalance:
        return "StartBalance";
    case C::CreationDate:
        return "CreationDate";
    case C::ChangeDate:
        return "ChangeDate";
    }
    return nullptr;
}

} // namespace

AccountTreeModel::AccountTreeModel(bool withSortOrderColumn, QObject *parent) : QAbstractItemModel(parent)
{
    _columns = {Column::Name};
    if (withSortOrderColumn) _columns.push_back(Column::SortOrder);
    for (Column c : {Column::Description, Column::Bookable, Column::Balance, Column::OwnBalance,
                     Column::StartBalance, Column::CreationDate, Column::ChangeDate})
        _columns.push_back(c);
    _children.insert(nullptr, {});
}

// Replacing the tree destroys the previous nodes, so it must happen between the begin and end of
// the reset, when views let go of their indexes. Arrange comes before endResetModel because reset
// listeners query rows immediately.
void AccountTreeModel::SetTree(AccountTree tree)
{
    beginResetModel();
    _tree = std::move(tree);
    Arrange();
    endResetModel();
}

// Gives -1 for a column this model was built without, which can be the case for SortOrder.
int AccountTreeModel::ColumnOf(Column column) const
{
    const auto it = std::find(_columns.begin(), _columns.end(), column);
    return it == _columns.end() ? -1 : static_cast<int>(it - _columns.begin());
}

// Null stands for the invalid index, which is also the key of the top level in _children, so
// callers can pass the result straight to ChildrenOf.
AccountViewModel *AccountTreeModel::NodeAt(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<AccountViewModel *>(index.internalPointer()) : nullptr;
}

// The node is only looked up by address. Null or a node that is not in the current arrangement
// gives an invalid index.
QModelIndex AccountTreeModel::IndexOf(const AccountViewModel *node, int column) const
{
    const auto it = _places.constFind(node);
    if (!node || it == _places.constEnd()) return {};
    return createIndex(it->Row, column, const_cast<AccountViewModel *>(node));
}

QModelIndex AccountTreeModel::IndexOfId(int id) const
{
    return IndexOf(FindAccountById(_tree, id));
}

// Rebuilds the shown order without a reset. Persistent indexes store a row, so each is remembered
// as node and column, then pointed at the node's new row: an account that moves from row 0 to row
// 2 keeps its selection.
void AccountTreeModel::Rearrange()
{
    emit layoutAboutToBeChanged();
    // Read after layoutAboutToBeChanged, since views and selection models may create persistent
    // indexes in response to that signal.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<AccountViewModel *, int>> nodes;
    nodes.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex &index : before)
        nodes.emplace_back(NodeAt(index), index.column());
    Arrange();
    QModelIndexList after;
    // Both lists must match entry by entry, so a node is never skipped here, even if its index
    // turns out invalid.
    for (const auto &[node, column] : nodes)
        after << IndexOf(node, column);
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void AccountTreeModel::Retranslate()
{
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    // Names compare by the language's collation.
    if (_sortColumn >= 0) Rearrange();
    // Rearranging announces new positions, not new texts, so the cells are announced separately.
    RefreshValues();
}

// Announces changed values without sorting again: with a sort by balance, rows keep their places
// until the next Rearrange.
void AccountTreeModel::RefreshValues()
{
    // Every row of every level: the view repaints only what is visible.
    for (auto it = _children.constBegin(); it != _children.constEnd(); ++it) {
        // Leaf accounts have an entry with no children; their last row would come out as -1.
        if (it->empty()) continue;
        const QModelIndex parentIndex = IndexOf(it.key());
        // One signal covers one level, because both corners of a dataChanged range must share a
        // parent.
        emit dataChanged(index(0, 0, parentIndex),
                         index(static_cast<int>(it->size()) - 1, columnCount() - 1, parentIndex));
    }
}

// Everything but income and expense, including no type at all, falls under "asset".
QString AccountTreeModel::GetTypeClass(std::optional<AccountTyp> type)
{
    if (type == AccountTyp::Income) return QStringLiteral("income");
    if (type == AccountTyp::Expense) return QStringLiteral("expense");
    return QStringLiteral("asset");
}

QString AccountTreeModel::FormatChangeDate(const std::optional<QDateTime> &date)
{
    if (!date) return QStringLiteral("-");
    return QLocale().toString(date->date(), General::GetLocalizedShortDateFormat());
}

// Null sorts first. Two nodes with parent id 0 are compared by id whatever the column, which keeps
// the type roots in a fixed sequence.
int AccountTreeModel::CompareAccountsRootAware(const AccountViewModel *a, const AccountViewModel *b,
                                               Column column)
{
    if (!a || !b) return Compare(a != nullptr, b != nullptr);
    if (a->ParentId() == 0 && b->ParentId() == 0) return Compare(a->Id(), b->Id());
    switch (column) {
    case Column::Name:
        return CompareText(a->DisplayName(), b->DisplayName());
    case Column::Description:
        return CompareText(a->DisplayDescription(), b->DisplayDescription());
    case Column::Bookable:
        return Compare(a->IsBookable(), b->IsBookable());
    case Column::Balance:
        return Compare(a->Balance(), b->Balance());
    case Column::OwnBalance:
        return Compare(a->OwnBalance(), b->OwnBalance());
    case Column::StartBalance: {
        const bool assetA = a->Type() == AccountTyp::Asset, assetB = b->Type() == AccountTyp::Asset;
        // Only asset accounts show a start balance. Others sort before them in ascending order and
        // are equal among themselves, whatever amount they hold.
        if (!assetA || !assetB) return Compare(assetA, assetB);
        return Compare(a->StartBalance(), b->StartBalance());
    }
    case Column::CreationDate:
        return Compare(a->CreationDate(), b->CreationDate());
    case Column::ChangeDate:
        return CompareOptional(a->LastChangeDate(), b->LastChangeDate());
    case Column::SortOrder:
        return CompareOptional(a->SortOrder(), b->SortOrder());
    }
    return 0;
}

// Returns a reference, hence the static empty list for an unknown parent. The reference into
// _children lasts only until the next Arrange.
const std::vector<AccountViewModel *> &AccountTreeModel::ChildrenOf(const AccountViewModel *parent) const
{
    static const std::vector<AccountViewModel *> none;
    const auto it = _children.constFind(parent);
    return it == _children.constEnd() ? none : *it;
}

void AccountTreeModel::Arrange()
{
    _children.clear();
    _places.clear();
    ArrangeLevel(nullptr, _tree);
}

// Fills both lookups for one level and, by recursion, everything below it. The tree itself is not
// reordered, so dropping the sort brings the default order back.
void AccountTreeModel::ArrangeLevel(AccountViewModel *parent, const AccountTree &nodes)
{
    std::vector<AccountViewModel *> shown;
    shown.reserve(nodes.size());
    for (const auto &node : nodes)
        shown.push_back(node.get());
    if (_sortColumn >= 0) {
        const Column column = ColumnAt(_sortColumn);
        const bool descending = _sortOrder == Qt::DescendingOrder;
        // A stable sort leaves equal accounts in default order. Descending swaps the arguments
        // instead of reversing the list, so this holds there too: A 5, B 5, C 9 becomes C, A, B,
        // not C, B, A.
        std::stable_sort(shown.begin(), shown.end(),
                         [&](const AccountViewModel *a, const AccountViewModel *b) {
                             // The top level stays in id order in both directions.
                             const bool top = a->ParentId() == 0 && b->ParentId() == 0;
                             return (descending && !top) ? CompareAccountsRootAware(b, a, column) < 0
                                                         : CompareAccountsRootAware(a, b, column) < 0;
                         });
    }
    for (std::size_t row = 0; row < shown.size(); ++row) {
        _places.insert(shown[row], Place{parent, static_cast<int>(row)});
        ArrangeLevel(shown[row], shown[row]->Items());
    }
    // Stored last, because the loop still reads the list that is moved away here.
    _children.insert(parent, std::move(shown));
}

QModelIndex AccountTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const std::vector<AccountViewModel *> &children = ChildrenOf(NodeAt(parent));
    if (row < 0 || column < 0 || column >= columnCount() || row >= static_cast<int>(children.size()))
        return {};
    return createIndex(row, column, children[static_cast<std::size_t>(row)]);
}

// Top-level nodes and nodes that are not arranged have no parent index. The result lies in column
// 0, the column that carries children.
QModelIndex AccountTreeModel::parent(const QModelIndex &child) const
{
    const auto it = _places.constFind(NodeAt(child));
    if (it == _places.constEnd() || !it->Parent) return {};
    return IndexOf(it->Parent);
}

// Follows Qt's convention for trees that only the first column has children. The invalid index
// asks for the top level.
int AccountTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0) return 0;
    return static_cast<int>(ChildrenOf(NodeAt(parent)).size());
}

int AccountTreeModel::columnCount(const QModelIndex &) const
{
    return static_cast<int>(_columns.size());
}

// Supplies each role per column. The display texts are also what the accounts tab measures for its
// column widths.
QVariant AccountTreeModel::data(const QModelIndex &index, int role) const
{
    const AccountViewModel *node = NodeAt(index);
    if (!node) return {};
    const Column column = ColumnAt(index.column());
    const bool isAmount =
        column == Column::Balance || column == Column::OwnBalance || column == Column::StartBalance;
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Column::Name:
            return node->DisplayName();
        case Column::SortOrder:
            return node->SortOrder() ? QString::number(*node->SortOrder()) : QStringLiteral("-");
        case Column::Description:
            return node->DisplayDescription();
        case Column::Bookable:
            // This column is drawn from the check state below, so it has no text.
            return {};
        case Column::Balance:
            return node->BalanceFormatted();
        case Column::OwnBalance:
            return node->OwnBalanceFormatted();
        case Column::StartBalance:
            return node->Type() == AccountTyp::Asset ? node->StartBalance().ToString() : QStringLiteral("-");
        case Column::CreationDate:
            return QLocale().toString(node->CreationDate().date(), General::GetLocalizedShortDateFormat());
        case Column::ChangeDate:
            return FormatChangeDate(node->LastChangeDate());
        }
        return {};
    case Qt::DecorationRole:
        if (column == Column::Name) return AccountTypeIcon::ForType(node->Type());
        return {};
    case Qt::CheckStateRole:
        if (column == Column::Bookable) return node->IsBookable() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (isAmount) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (column == Column::Name || column == Column::Description)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignCenter);
    case Qt::ForegroundRole:
        // Amounts take the colour of the account type. The "-" shown as start balance of a
        // non-asset account keeps the normal text colour.
        if (isAmount && !(column == Column::StartBalance && node->Type() != AccountTyp::Asset)) {
            return AccountViewModel::TextBrushOf(node->TypeBrush());
        }
        return {};
    case Qt::ToolTipRole:
        // The stored description decides whether there is a tooltip; its text is the display form.
        if (column == Column::Description && !node->Description().isEmpty())
            return ToolTipText::Plain(node->DisplayDescription());
        return {};
    default:
        return {};
    }
}

QVariant AccountTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const Column column = ColumnAt(section);
    if (role == Qt::DisplayRole) {
        const char *key = HeaderKey(column);
        return key ? General::GetResource(QString::fromLatin1(key)) : QStringLiteral("SortOrder");
    }
    if (role == Qt::TextAlignmentRole) {
        if (column == Column::Balance || column == Column::OwnBalance || column == Column::StartBalance)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (column == Column::Name || column == Column::Description)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignCenter);
    }
    return {};
}

Qt::ItemFlags AccountTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // The postable box shows; it cannot be clicked.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Any column past the end means default order. In default order the direction has no meaning, so
// sort(-1, descending) on an unsorted model does nothing.
void AccountTreeModel::sort(int column, Qt::SortOrder order)
{
    if (column >= columnCount()) column = -1;
    if (column == _sortColumn && (column < 0 || order == _sortOrder)) return;
    _sortColumn = column;
    _sortOrder = order;
    Rearrange();
    // Sent after the rearrangement, so receivers already see the new order and sort column.
    emit SortChanged();
}
