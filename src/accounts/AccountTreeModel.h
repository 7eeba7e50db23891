#pragma once

#include <QAbstractItemModel>
#include <QHash>

#include <vector>

#include "services/AccountViewModel.h"

// The accounts page's tree: an item model over a tree of account nodes that it owns. Filled and
// reset once per load. A column sort permutes each level's children inside the model (the
// nodes keep their own order, which is the default order); the top-level nodes (the type roots)
// stay in id order in both directions. UI thread only.
class AccountTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum class Column {
        Name,
        SortOrder,
        Description,
        Bookable,
        Balance,
        OwnBalance,
        StartBalance,
        CreationDate,
        ChangeDate
    };

    // `withSortOrderColumn` adds the trace column "SortOrder" after the name.
    explicit AccountTreeModel(bool withSortOrderColumn, QObject *parent = nullptr);

    // Takes the tree and resets the model (keeping the current sort).
    void SetTree(AccountTree tree);
    const AccountTree &Tree() const { return _tree; }

    Column ColumnAt(int column) const { return _columns[static_cast<std::size_t>(column)]; }
    int ColumnOf(Column column) const;
    bool HasSortOrderColumn() const { return ColumnOf(Column::SortOrder) >= 0; }

    AccountViewModel *NodeAt(const QModelIndex &index) const;
    QModelIndex IndexOf(const AccountViewModel *node, int column = 0) const;
    // The node's index among the shown siblings at each level, top level first.
    QModelIndex IndexOfId(int id) const;

    // -1 while in the default order.
    int SortColumn() const { return _sortColumn; }
    Qt::SortOrder SortOrderDirection() const { return _sortOrder; }
    // Re-arranges after the nodes' own order changed (a move); keeps the sort.
    void Rearrange();
    // Header texts follow the language.
    void Retranslate();
    // Rows whose values (balances) changed.
    void RefreshValues();

    static QString GetTypeClass(std::optional<AccountTyp> type);
    static QString FormatChangeDate(const std::optional<QDateTime> &date);
    // Ascending comparison of two siblings by a column; top-level nodes by id.
    static int CompareAccountsRootAware(const AccountViewModel *a, const AccountViewModel *b, Column column);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // column -1 returns to the default order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void SortChanged();

private:
    struct Place
    {
        AccountViewModel *Parent = nullptr;
        int Row = 0;
    };
    const std::vector<AccountViewModel *> &ChildrenOf(const AccountViewModel *parent) const;
    void Arrange();
    void ArrangeLevel(AccountViewModel *parent, const AccountTree &nodes);

    std::vector<Column> _columns;
    AccountTree _tree;
    QHash<const AccountViewModel *, std::vector<AccountViewModel *>> _children; // shown order; key null: top
    QHash<const AccountViewModel *, Place> _places;
    int _sortColumn = -1;
    Qt::SortOrder _sortOrder = Qt::AscendingOrder;
};
