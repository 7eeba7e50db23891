#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QLocale>

#include <memory>
#include <vector>

#include "database/TemplateTable.h"
#include "services/TemplateViewModel.h"

// The template page's grid: a flat model over the typed rows of one read. Filled and reset once
// per load; a column sort permutes an index vector (the rows keep the database order, which is
// the default order). The hidden column is not sortable. Names and texts stay UTF-8 until a cell
// shows them; the texts of an account (path, colour, style) are worked out once per account and
// language, not per cell, and kept across loads while the accounts do not change. UI thread only.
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

    // Takes the rows of a read and resets the model, keeping the current sort. Returns the
    // previous table, whose storage the next read can fill again.
    TemplateTable SetTable(TemplateTable table);
    // The same for rows made elsewhere; their paths are shown as given.
    void SetRows(const std::vector<TemplateViewModel> &rows);
    // Rows in database order, made on request.
    std::vector<TemplateViewModel> Rows() const;
    // The row shown at a view row, made on request.
    TemplateViewModel RowAt(int viewRow) const { return MakeRow(RowIndex(viewRow)); }
    QString NameAt(int viewRow) const { return _table.Name(RowIndex(viewRow)); }
    // The first view row at or after `from` whose name equals `name` exactly (ordinal), or -1.
    int FindName(const QString &name, int from = 0) const;
    int RowIndex(int viewRow) const { return _order[static_cast<std::size_t>(viewRow)]; }
    const TemplateTable &Table() const { return _table; }

    int SortColumn() const { return _sortColumn; }
    Qt::SortOrder SortOrder() const { return _sortOrder; }
    // New header texts and account texts in the current language.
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
    // What the cells show of one account path.
    struct AccountCell
    {
        QString Path;
        QString Localized;
        QString DisplayName;
        QColor Brush;
        QString Class;
    };
    TemplateViewModel MakeRow(int row) const;
    std::uint32_t AddCell(const QString &path);
    void BuildAccountCells();
    void TranslateCell(AccountCell &cell) const;
    // The three type roots in the current language, which is all a language changes in a cell.
    static QString LocalizedRoots();
    const AccountCell &SourceCell(int row) const
    {
        return _cells[_sourceCell[static_cast<std::size_t>(row)]];
    }
    const AccountCell &TargetCell(int row) const
    {
        return _cells[_targetCell[static_cast<std::size_t>(row)]];
    }
    void Reset(TemplateTable &table);

    void ApplySort();

    TemplateTable _table;
    std::vector<int> _order;
    int _sortColumn = -1;
    Qt::SortOrder _sortOrder = Qt::AscendingOrder;
    QLocale _locale; // of the amounts; taken at every load and language change
    std::vector<AccountCell> _cells;
    std::vector<std::uint32_t> _sourceCell, _targetCell; // by row
    // The lookup the cells were made from and its account index -> cell + 1 (0: none yet).
    std::shared_ptr<const AccountPathLookup> _cellAccounts;
    QString _cellRoots; // LocalizedRoots() when the cells were translated
    std::vector<std::uint32_t> _cellOfAccount;
    static constexpr std::uint32_t NoAccountCell = 0; // the cell with the empty path
};
