#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFuture>
#include <QLocale>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "database/TransactionTable.h"
#include "transactions/RadixSort.h"
#include "transactions/TextRanking.h"

// The journal's grid model: the compact rows of one load, filled and reset once per load. The
// filter and the sort work on those rows in memory: the listed rows are an index vector into the
// table, chosen by the filter and permuted by the sort (ties keep the load order, which is date
// then creation descending), and the view hears of a change once (a reset for a filter, a layout
// change for a sort). Account columns sort by a rank per account, the text column by a rank per
// distinct text (TextRanks, which a loader may compute ahead on its thread), the voucher column
// by a rank per distinct voucher, each from one collation pass. A model lives on the UI thread and
// is used there; TextRanks and DistinctTexts touch no model and run on any thread.
class JournalModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class Column { Date, Amount, SourceAccount, TargetAccount, Text, VoucherID, CreationDate };
    static constexpr int ColumnCount = 7;
    static constexpr int IdRole = Qt::UserRole;

    explicit JournalModel(QObject *parent = nullptr);

    // Takes the rows and resets the model once; the filter and a running sort are applied to
    // them. `textRanks` are the table's TextRanks for the current culture when the caller has
    // them (empty: computed on the first sort that needs them).
    void SetTable(TransactionTable table, std::vector<std::uint32_t> textRanks = {});
    void Clear();
    // One row changed in place, told to the view as one inserted or removed row. Row `index` of
    // `from` (a table with the same account lookup) joins the loaded rows and is listed, where a
    // fresh load with the filter and the running sort would put it, when it passes the filter.
    // The row of a transaction leaves the loaded rows (false when they do not hold it).
    void InsertRow(const TransactionTable &from, int index);
    bool RemoveRowOfId(int id);
    // The loaded row of the same transaction takes row `index` of `from` (same account lookup)
    // in place, told to the view as one removed and one inserted row; false when the loaded rows
    // do not hold it.
    bool ReplaceRow(const TransactionTable &from, int index);
    // The accounts changed (renamed, moved, another type) but not which rows the journal lists:
    // the rows take `accounts` (the same ids) in place, without a load. A filter and a sort by an
    // account column are applied again; the rows listed keep their persistent indexes.
    void SetAccounts(std::shared_ptr<const AccountPathLookup> accounts);
    // Every row of the last load, those the filter hides included.
    const TransactionTable &Table() const { return _table; }
    // Lists the rows passing `filter` (none or no criteria: all rows), sorted as before; one reset.
    void SetFilter(const std::optional<JournalFilter> &filter);
    // The collation rank of each distinct text of `table` under `locale` (case-insensitive;
    // equal texts share a rank), by TextId. Touches nothing else: any thread.
    static std::vector<std::uint32_t> TextRanks(const TransactionTable &table, const QLocale &locale);
    // The same in two steps, for a loader that hands the rows over first: the distinct texts as
    // the ranking reads them, then their ranks (any thread; see TextRanking).
    using PackedTexts = TextRanking::PackedTexts;
    static PackedTexts DistinctTexts(const TransactionTable &table)
    {
        return TextRanking::DistinctTexts(table);
    }
    static constexpr std::size_t RankPieceTexts = TextRanking::PieceTexts;
    static std::vector<std::uint32_t> TextRanks(const PackedTexts &texts, const QLocale &locale, int threads,
                                                std::size_t pieceTexts = RankPieceTexts)
    {
        return TextRanking::Rank(texts, locale, threads, pieceTexts);
    }
    // Names the rows of the last load under the current language; text ranks made elsewhere for
    // them are offered with it.
    std::uint64_t LoadSerial() const { return _loadSerial; }
    // Takes text ranks made on another thread for the distinct texts of load `loadSerial`, when
    // the rows and the language are still those and no ranks were made meanwhile.
    void OfferTextRanks(std::uint64_t loadSerial, std::vector<std::uint32_t> ranks);
    // Text ranks being made on another thread for load `loadSerial`: a sort by text meanwhile
    // waits for them rather than making its own.
    void AwaitTextRanks(std::uint64_t loadSerial, QFuture<std::vector<std::uint32_t>> ranks);
    bool SortsByText() const { return _sortColumn == static_cast<int>(Column::Text); }

    // The table row shown at a model row.
    int TableRow(int modelRow) const { return _order[static_cast<std::size_t>(modelRow)]; }
    int IdAt(int modelRow) const;
    // The model row of a transaction, -1 when it is not listed.
    int RowOfId(int id) const;
    // The table row of a transaction, -1 when the loaded rows do not hold it.
    int TableRowOfId(int id) const;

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
    // Big arrays of a million rows come from huge pages: a page fault each 4 KiB costs more than
    // the sort itself on a busy machine.
    template <typename T>
    using RowArray = RadixSort::Array<T>;

    struct AccountInfo
    {
        QString Localized;
        QString DisplayName;
        QColor Brush;
        AccountTyp Type = AccountTyp::Invalid;
    };

    void BuildAccountInfo();
    // Runs `reorder` (which permutes the listed rows) as one layout change: persistent indexes
    // (the selection) follow their transaction.
    void Relayout(const std::function<void()> &reorder);
    // Lists the rows passing the filter, then sorts them.
    void ApplyFilterAndSort();
    void ApplySort();
    // Lists the listed rows in table order again.
    void RestoreLoadOrder();
    // Where the running sort puts table row `tableRow` among the others.
    int SortedPlaceOf(int tableRow) const;
    // Whether loaded row `tableRow` taking row `index` of `from` keeps its table row and its model
    // row: the same dates, a key of the running sort unchanged, still passing the filter.
    bool StaysInPlace(int tableRow, const TransactionTable &from, int index) const;
    // The table row by transaction id, for the rows of a load and those changed since.
    void IndexIds();
    // The indexed table rows from `first` on moved by `step` (a row came or went before them).
    void ShiftIndexedRows(int first, int step);
    void IndexRow(int tableRow);
    const AccountInfo *InfoOf(std::int32_t accountId) const;
    std::vector<std::uint32_t> AccountRanks() const;
    // Computed once per load and language.
    const std::vector<std::uint32_t> &TextRanksOfTable();
    const RowArray<std::uint32_t> &VoucherRanks();
    // The voucher ranks after a row moved from table row `oldRow` (-1: was inserted) to `newRow`
    // with the voucher rank `rank`; dropped when that is not known.
    void KeepVoucherRanks(int oldRow, int newRow, std::optional<std::uint32_t> rank);

    TransactionTable _table;
    RowArray<int> _order; // the listed table rows, in the shown order
    // Table row by transaction id (-1: none); ids are dense in practice. Far sparser ids leave it
    // unused (_idsIndexed false) and a look-up scans the rows.
    RowArray<int> _rowOfId;
    bool _idsIndexed = false;
    std::optional<JournalFilter> _filter;
    std::vector<AccountInfo> _accounts; // by the lookup's dense index
    int _sortColumn = -1;
    Qt::SortOrder _sortOrder = Qt::AscendingOrder;
    std::vector<std::uint32_t> _textRanks;          // by TextId
    RowArray<std::uint32_t> _voucherRanks;          // by table row
    std::optional<std::uint32_t> _emptyVoucherRank; // of the rows without a voucher, with the ranks
    std::uint64_t _loadSerial = 0;
    QFuture<std::vector<std::uint32_t>> _pendingRanks; // being made for the rows of this load
};
