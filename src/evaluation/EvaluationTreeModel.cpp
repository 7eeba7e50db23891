/*
 * Presents the tree it owns to Qt as rows and columns and sorts it without a proxy. Indexes carry
 * the node pointer; Arrange derives from the tree the ordered child lists in _children and each
 * node's row in _rows, and index, parent and rowCount answer from these. A change of tree, columns
 * or sort therefore has to run Arrange again, inside a model reset or a layout change. The tree
 * itself keeps its default order, so dropping the sort brings that order back.
 */
#include "evaluation/EvaluationTreeModel.h"

#include <QCollator>
#include <QIcon>
#include <QPixmap>

#include <algorithm>

#include "controls/AccountIcon.h"
#include "services/AccountViewModel.h"

namespace {

// Icons are drawn on first use and kept, one per key; types other than income and expense share
// the asset icon. The returned reference stays valid when more icons are added, as an
// unordered_map does not move its elements.
const QIcon &TypeIcon(AccountTyp type)
{
    static std::unordered_map<int, QIcon> icons;
    const int key = static_cast<int>(
        type == AccountTyp::Income || type == AccountTyp::Expense ? type : AccountTyp::Asset);
    auto it = icons.find(key);
    if (it == icons.end()) {
        AccountIcon glyph;
        glyph.SetFill(AccountViewModel::BrushOf(static_cast<AccountTyp>(key)));
        QIcon icon;
        for (int size : {16, 32})
            icon.addPixmap(QPixmap::fromImage(glyph.ToImage(QSize(size, size))));
        it = icons.emplace(key, icon).first;
    }
    return it->second;
}

QColor ClassColor(const QString &styleClass)
{
    if (styleClass == QLatin1String("income"))
        return AccountViewModel::TextBrushOf(AccountViewModel::IncomeBrush());
    if (styleClass == QLatin1String("expense")) return AccountViewModel::ExpenseBrush();
    return AccountViewModel::AssetBrush();
}

// Uses the enum's own numbers, so changing them would reorder the roots of a sorted tree.
int TypeRank(AccountTyp type)
{
    return static_cast<int>(type);
}

} // namespace

EvaluationTreeModel::EvaluationTreeModel(QObject *parent) : QAbstractItemModel(parent)
{
}

// The sort is dropped because its column number may mean another column in the new list or lie
// beyond its end. That must happen before Arrange, which looks up _columns by it.
void EvaluationTreeModel::SetColumns(std::vector<ColumnEntry> columns)
{
    beginResetModel();
    _columns = std::move(columns);
    const bool wasSorted = _sortColumn >= 0;
    _sortColumn = -1;
    Arrange();
    endResetModel();
    if (wasSorted) emit SortChanged();
}

// A chosen sort is kept and applied to the new tree. The old nodes die at the assignment, and
// until Arrange has run both maps still point to them.
void EvaluationTreeModel::SetTree(EvaluationTree tree)
{
    beginResetModel();
    _tree = std::move(tree);
    Arrange();
    endResetModel();
}

EvaluationViewModel *EvaluationTreeModel::NodeAt(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<EvaluationViewModel *>(index.internalPointer()) : nullptr;
}

// The pointer is only looked up, not followed; one that is not in the current tree gives an
// invalid index.
QModelIndex EvaluationTreeModel::IndexOf(const EvaluationViewModel *node, int column) const
{
    const auto it = node ? _rows.find(node) : _rows.end();
    if (it == _rows.end()) return {};
    return createIndex(it->second, column, const_cast<EvaluationViewModel *>(node));
}

// Searches depth first with its own stack. Children are pushed in reverse so that they come off in
// tree order.
QModelIndex EvaluationTreeModel::IndexOfId(int id) const
{
    std::vector<const EvaluationViewModel *> stack;
    for (auto it = _tree.rbegin(); it != _tree.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        const EvaluationViewModel *node = stack.back();
        stack.pop_back();
        if (node->Id() == id) return IndexOf(node);
        for (auto it = node->Items().rbegin(); it != node->Items().rend(); ++it)
            stack.push_back(it->get());
    }
    return {};
}

QString EvaluationTreeModel::GetTypeClass(const EvaluationViewModel *node)
{
    if (node && node->Type() == AccountTyp::Income) return QStringLiteral("income");
    if (node && node->Type() == AccountTyp::Expense) return QStringLiteral("expense");
    return QStringLiteral("asset");
}

// A negative value gets the expense class whatever the account's type: -5 on an income account
// reads as expense, while 0 reads as income.
QString EvaluationTreeModel::GetValueClass(Money value, const EvaluationViewModel *node)
{
    return value < Money() ? QStringLiteral("expense") : GetTypeClass(node);
}

// Below the roots the given comparison stands. Roots compare by type alone, so sorting by a figure
// leaves them in place: two asset roots with 10 and 500 give 0, and the stable sort keeps their
// default order. Descending does not turn the types round either, as only the passed comparison is
// negated.
int EvaluationTreeModel::CompareRootAware(const EvaluationViewModel *a, const EvaluationViewModel *b,
                                          int comparison)
{
    if (!a) return b ? -1 : 0;
    if (!b) return 1;
    if (a->Depth() != 0 || b->Depth() != 0) return comparison;
    const int ra = TypeRank(a->Type()), rb = TypeRank(b->Type());
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

QModelIndex EvaluationTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const auto &children = ChildrenOf(NodeAt(parent));
    if (row < 0 || column < 0 || column >= columnCount() || row >= static_cast<int>(children.size()))
        return {};
    return createIndex(row, column, children[static_cast<std::size_t>(row)]);
}

QModelIndex EvaluationTreeModel::parent(const QModelIndex &child) const
{
    const EvaluationViewModel *node = NodeAt(child);
    return node && node->Parent() ? IndexOf(node->Parent()) : QModelIndex();
}

int EvaluationTreeModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only the first column has children; otherwise each cell of a row would
    // repeat the subtree.
    if (parent.isValid() && parent.column() != 0) return 0;
    return static_cast<int>(ChildrenOf(NodeAt(parent)).size());
}

int EvaluationTreeModel::columnCount(const QModelIndex &) const
{
    return static_cast<int>(_columns.size());
}

QVariant EvaluationTreeModel::data(const QModelIndex &index, int role) const
{
    const EvaluationViewModel *node = NodeAt(index);
    if (!node || index.column() >= columnCount()) return {};
    const ColumnEntry &column = _columns[static_cast<std::size_t>(index.column())];
    const bool isName = column.ColumnKind == Kind::Name;
    // Opening balances are coloured by account type, even when negative; the other figures go by
    // their sign first.
    const bool typeClass =
        column.ColumnKind == Kind::StartBalance || column.ColumnKind == Kind::OwnStartBalance;
    switch (role) {
    case Qt::DisplayRole:
        return Text(*node, column);
    case Qt::DecorationRole:
        return isName ? QVariant(TypeIcon(node->Type())) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(isName ? (Qt::AlignLeft | Qt::AlignVCenter)
                                          : (Qt::AlignRight | Qt::AlignVCenter));
    case StyleClassRole:
        if (isName) return {};
        return typeClass ? GetTypeClass(node) : GetValueClass(Value(*node, column), node);
    case Qt::ForegroundRole:
        if (isName) return {};
        return ClassColor(typeClass ? GetTypeClass(node) : GetValueClass(Value(*node, column), node));
    default:
        return {};
    }
}

QVariant EvaluationTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return _columns[static_cast<std::size_t>(section)].Header;
    return {};
}

Qt::ItemFlags EvaluationTreeModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void EvaluationTreeModel::sort(int column, Qt::SortOrder order)
{
    if (column >= columnCount()) column = -1;
    // Without a sort column the direction means nothing, so a repeated -1 is ignored in either
    // direction. Sorting column 2 ascending and then descending does go on.
    if (column == _sortColumn && (column < 0 || order == _sortOrder)) return;
    emit layoutAboutToBeChanged();
    // Persistent indexes, which carry the selection and the open branches, hold row numbers that
    // Arrange makes stale. Their nodes are noted first and looked up again afterwards, each in its
    // old column.
    const QModelIndexList before = persistentIndexList();
    std::vector<EvaluationViewModel *> nodes;
    for (const QModelIndex &index : before)
        nodes.push_back(NodeAt(index));
    _sortColumn = column;
    _sortOrder = order;
    Arrange();
    QModelIndexList after;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        after << IndexOf(nodes[i], before[static_cast<int>(i)].column());
    changePersistentIndexList(before, after);
    emit layoutChanged();
    emit SortChanged();
}

// Opening balances are shown for asset accounts only. The dash is just text: sorting and colour
// use the figure from Value.
QString EvaluationTreeModel::Text(const EvaluationViewModel &node, const ColumnEntry &column) const
{
    const bool asset = node.Type() == AccountTyp::Asset;
    switch (column.ColumnKind) {
    case Kind::Name:
        return node.DisplayName();
    case Kind::Balance:
        return node.BalanceFormatted();
    case Kind::OwnBalance:
        return node.OwnBalanceFormatted();
    case Kind::StartBalance:
        return asset ? node.StartBalanceFormatted() : QStringLiteral("-");
    case Kind::OwnStartBalance:
        return asset ? node.OwnStartBalanceFormatted() : QStringLiteral("-");
    case Kind::DeltaTotal:
        return node.DeltaBalanceFormatted();
    case Kind::DeltaOwn:
        return node.DeltaOwnFormatted();
    case Kind::PeriodDeltaTotal:
        return node.GetPeriodDeltaBalanceFormatted(column.Period.value_or(PeriodKey()));
    case Kind::PeriodDeltaOwn:
        return node.GetPeriodDeltaOwnFormatted(column.Period.value_or(PeriodKey()));
    }
    return {};
}

Money EvaluationTreeModel::Value(const EvaluationViewModel &node, const ColumnEntry &column) const
{
    switch (column.ColumnKind) {
    case Kind::Name:
        return {};
    case Kind::Balance:
        return node.Balance();
    case Kind::OwnBalance:
        return node.OwnBalance();
    case Kind::StartBalance:
        return node.StartBalance();
    case Kind::OwnStartBalance:
        return node.OwnStartBalance();
    case Kind::DeltaTotal:
        return node.DeltaBalance();
    case Kind::DeltaOwn:
        return node.DeltaOwn();
    case Kind::PeriodDeltaTotal:
        return node.PeriodDeltaBalanceOf(column.Period.value_or(PeriodKey()));
    case Kind::PeriodDeltaOwn:
        return node.PeriodDeltaOwnOf(column.Period.value_or(PeriodKey()));
    }
    return {};
}

// The null key holds the roots, matching what NodeAt returns for an invalid index. Nodes without
// children have no entry and share one empty list. The reference holds until the next Arrange.
const std::vector<EvaluationViewModel *> &
EvaluationTreeModel::ChildrenOf(const EvaluationViewModel *parent) const
{
    static const std::vector<EvaluationViewModel *> none;
    const auto it = _children.find(parent);
    return it == _children.end() ? none : it->second;
}

void EvaluationTreeModel::Arrange()
{
    _children.clear();
    _rows.clear();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto arrange = [&](const EvaluationViewModel *parent, const EvaluationTree &items,
                             auto &self) -> void {
        std::vector<EvaluationViewModel *> order;
        for (const auto &item : items)
            order.push_back(item.get());
        if (_sortColumn >= 0) {
            const ColumnEntry &column = _columns[static_cast<std::size_t>(_sortColumn)];
            const bool descending = _sortOrder == Qt::DescendingOrder;
            // Stable, so that equal values stay in the tree's default order. Siblings below a root
            // with balances 50, 200 and 100, sorted descending, come out as 200, 100, 50.
            std::stable_sort(order.begin(), order.end(), [&](EvaluationViewModel *a, EvaluationViewModel *b) {
                int key = 0;
                if (column.ColumnKind == Kind::Name) {
                    key = collator.compare(a->DisplayName(), b->DisplayName());
                } else {
                    const Money va = Value(*a, column), vb = Value(*b, column);
                    key = va < vb ? -1 : (vb < va ? 1 : 0);
                }
                // Negating the key, rather than reversing the finished list, leaves ties and roots
                // in their order.
                if (descending) key = -key;
                return CompareRootAware(a, b, key) < 0;
            });
        }
        for (std::size_t i = 0; i < order.size(); ++i) {
            _rows[order[i]] = static_cast<int>(i);
            self(order[i], order[i]->Items(), self);
        }
        // Comes after the loop because the move empties the list that the loop reads.
        if (!order.empty()) _children[parent] = std::move(order);
    };
    arrange(nullptr, _tree, arrange);
}
