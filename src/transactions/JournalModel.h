#pragma once

#include <QAbstractTableModel>
#include <QColor>

#include <vector>

#include "database/TransactionTable.h"

// The journal's grid model: the compact rows of one load, filled and reset once per load.
// A column sort permutes an index vector inside the model (ties keep the load order, which is
// date then creation descending); account columns sort by a rank per account, text columns by a
// rank per distinct text, both from one collation pass. UI thread only.
class JournalModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class Column { Date, Amount, SourceAccount, TargetAccount, Text, VoucherID, CreationDate };
    static constexpr int ColumnCount = 7;
    static constexpr int IdRole = Qt::UserRole;

    explicit JournalModel(QObject *parent = nullptr);

    // Takes the rows and resets the model once; a running sort is applied to the new rows.
    void SetTable(TransactionTable table);
    void Clear();
    // One row changed in place, told to the view as one inserted or removed row; the rows stay
    // where a fresh load and the running sort would put them. Row `index` of `from` (a table with
    // the same account lookup) is inserted; the row of a transaction is removed (false when it
    // is not listed).
    void InsertRow(const TransactionTable &from, int index);
    bool RemoveRowOfId(int id);
    const TransactionTable &Table() const { return _table; }

    // The table row shown at a model row.
    int TableRow(int modelRow) const { return _order[static_cast<std::size_t>(modelRow)]; }
    int IdAt(int modelRow) const;
    // The model row of a transaction, -1 when it is not listed.
    int RowOfId(int id) const;

    int SortColumn() const { return _sortColumn; }
    Qt::SortOrder SortOrderDirection() const { return _sortOrder; }
    // Headers and account names follow the language; the sort returns to the default order.
    void Retranslate();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // column -1 returns to the default order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void SortChanged();

private:
    struct AccountInfo
    {
        QString Localized;
        QString DisplayName;
        QColor Brush;
        AccountTyp Type = AccountTyp::Invalid;
    };

    void BuildAccountInfo();
    void ApplySort();
    // Where the running sort puts table row `tableRow` among the others.
    int SortedPlaceOf(int tableRow) const;
    const AccountInfo *InfoOf(std::int32_t accountId) const;
    std::vector<std::uint32_t> AccountRanks() const;
    // Collation rank of each row's text (or voucher), computed once per load and language.
    const std::vector<std::uint32_t> &TextRanks(bool voucher) const;

    TransactionTable _table;
    std::vector<int> _order;
    std::vector<AccountInfo> _accounts; // by the lookup's dense index
    int _sortColumn = -1;
    Qt::SortOrder _sortOrder = Qt::AscendingOrder;
    mutable std::vector<std::uint32_t> _textRanks;
    mutable std::vector<std::uint32_t> _voucherRanks;
};
