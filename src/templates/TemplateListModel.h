#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QLocale>

#include <vector>

#include "services/TemplateViewModel.h"

// The template page's grid: a flat model over the rows it owns. Filled and reset once per load;
// a column sort permutes an index vector (the rows keep the database order, which is the
// default order). The hidden column is not sortable. The texts of an account path are worked
// out once per load and language, not per cell. UI thread only.
class TemplateListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        NameColumn,
        SourceColumn,
        TargetColumn,
        TextColumn,
        AmountColumn,
        HiddenColumn,
        ColumnCount
    };
    // Style class of a cell ("asset", "income", "expense"), for the account and amount columns.
    static constexpr int StyleClassRole = Qt::UserRole + 1;

    explicit TemplateListModel(QObject *parent = nullptr);

    // Takes the rows and resets the model, keeping the current sort. Returns the previous rows,
    // whose storage a reload can fill again.
    std::vector<TemplateViewModel> SetRows(std::vector<TemplateViewModel> rows);
    // Rows in database order.
    const std::vector<TemplateViewModel> &Rows() const { return _rows; }
    // The row shown at a view row.
    const TemplateViewModel &RowAt(int viewRow) const { return _rows[RowIndex(viewRow)]; }
    std::size_t RowIndex(int viewRow) const { return _order[static_cast<std::size_t>(viewRow)]; }

    int SortColumn() const { return _sortColumn; }
    Qt::SortOrder SortOrder() const { return _sortOrder; }
    // New header texts in the current language.
    void Retranslate();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // column -1 returns to the database order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void SortChanged();

private:
    // What the cells show of one account path, worked out once per load and language.
    struct AccountCell
    {
        QString Path;
        QString Localized;
        QString DisplayName;
        QColor Brush;
        QString Class;
    };
    void BuildAccountCells();
    void TranslateAccountCells();
    const AccountCell &SourceCell(std::size_t row) const { return _cells[_sourceCell[row]]; }
    const AccountCell &TargetCell(std::size_t row) const { return _cells[_targetCell[row]]; }

    void ApplySort();

    std::vector<TemplateViewModel> _rows;
    std::vector<std::size_t> _order;
    QLocale _locale; // of the amounts; taken at every load and language change
    int _sortColumn = -1;
    Qt::SortOrder _sortOrder = Qt::AscendingOrder;
    std::vector<AccountCell> _cells;
    std::vector<std::uint32_t> _sourceCell, _targetCell; // by row
};
