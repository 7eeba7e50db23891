#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "database/ImportRuleDisplayItem.h"

// The rules editor's grid: profile, priority, the rule in words and the template, one row per
// rule that passes the filters. Sorting permutes an index vector; a reset returns to load order.
class ImportRulesTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ProfileColumn, PriorityColumn, RuleColumn, TemplateColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void Reset(std::vector<ImportRuleDisplayItem> rules);
    // The rule shown in `row` (in the current sort order), or null.
    const ImportRuleDisplayItem *RuleAt(int row) const;
    // The row that shows the rule with this id, or -1.
    int RowOfRule(int ruleId) const;
    // Header texts follow the language.
    void Retranslate();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The rule in words: its patterns in quotes joined by " + ", and the amount range when the
    // rule also matches on the amount (tolerance 5 % when none is stored).
    static QString FormattedRule(const ImportRuleDisplayItem &rule);
    static QString TemplateCell(const ImportRuleDisplayItem &rule);

private:
    std::vector<ImportRuleDisplayItem> _rules;
    std::vector<int> _order;
};
