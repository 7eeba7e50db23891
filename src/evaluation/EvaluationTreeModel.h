#pragma once

#include <QAbstractItemModel>

#include <optional>
#include <unordered_map>
#include <vector>

#include "services/EvaluationViewModel.h"
#include "services/PeriodKey.h"

// The evaluation page's grid: an item model over the tree of evaluation nodes that it owns,
// with a column set the page chooses on every rebuild. Sorting orders the siblings of every
// level inside the model (the nodes keep their default order); the type roots stay in type
// order in both directions. UI thread only.
class EvaluationTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum class Kind {
        Name,
        Balance,
        OwnBalance,
        StartBalance,
        OwnStartBalance,
        DeltaTotal,
        DeltaOwn,
        PeriodDeltaTotal,
        PeriodDeltaOwn
    };
    struct ColumnEntry
    {
        Kind ColumnKind = Kind::Name;
        std::optional<PeriodKey> Period;
        QString Header;
    };
    // The style class of a cell ("asset", "income" or "expense").
    static constexpr int StyleClassRole = Qt::UserRole + 1;

    explicit EvaluationTreeModel(QObject *parent = nullptr);

    // Replaces the columns and drops the sort.
    void SetColumns(std::vector<ColumnEntry> columns);
    const std::vector<ColumnEntry> &Columns() const { return _columns; }
    // Takes the tree; keeps the columns and the sort.
    void SetTree(EvaluationTree tree);
    const EvaluationTree &Tree() const { return _tree; }

    EvaluationViewModel *NodeAt(const QModelIndex &index) const;
    QModelIndex IndexOf(const EvaluationViewModel *node, int column = 0) const;
    QModelIndex IndexOfId(int id) const;
    int SortColumn() const { return _sortColumn; }

    static QString GetTypeClass(const EvaluationViewModel *node);
    static QString GetValueClass(Money value, const EvaluationViewModel *node);
    // Ascending comparison of two siblings; top-level nodes by type in both directions.
    static int CompareRootAware(const EvaluationViewModel *a, const EvaluationViewModel *b, int comparison);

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
    QString Text(const EvaluationViewModel &node, const ColumnEntry &column) const;
    Money Value(const EvaluationViewModel &node, const ColumnEntry &column) const;
    const std::vector<EvaluationViewModel *> &ChildrenOf(const EvaluationViewModel *parent) const;
    void Arrange();

    EvaluationTree _tree;
    std::vector<ColumnEntry> _columns;
    // Shown order of each level (null: the top level) and each node's row in it.
    std::unordered_map<const EvaluationViewModel *, std::vector<EvaluationViewModel *>> _children;
    std::unordered_map<const EvaluationViewModel *, int> _rows;
    int _sortColumn = -1;
    Qt::SortOrder _sortOrder = Qt::AscendingOrder;
};
