#include "transactions/JournalModel.h"

#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>

#include "controls/AccountTypeIcon.h"
#include "core/General.h"
#include "core/ParallelWork.h"
#include "core/TextCollation.h"
#include "core/ToolTipText.h"
#include "services/AccountViewModel.h"
#include "transactions/TransactionViewModel.h"

namespace {

const char *const kHeaderKeys[JournalModel::ColumnCount] = {
    "Date", "Amount", "SourceAccount", "TargetAccount", "Text", "VoucherID", "CreationDate"};

} // namespace

JournalModel::JournalModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void JournalModel::SetTable(TransactionTable table, std::vector<std::uint32_t> textRanks)
{
    beginResetModel();
    ++_loadSerial;
    _pendingRanks = {};
    _order.clear();
    _table = std::move(table);
    _textRanks = std::move(textRanks);
    if (_textRanks.size() != static_cast<std::size_t>(_table.DistinctTextCount())) _textRanks.clear();
    _voucherRanks.clear();
    IndexIds();
    BuildAccountInfo();
    ApplyFilterAndSort();
    endResetModel();
}

void JournalModel::Clear()
{
    SetTable(TransactionTable());
    // The row lists keep their room through clear(): a closed file's journal gives it back.
    RowArray<int>().swap(_order);
    RowArray<int>().swap(_rowOfId);
    RowArray<std::uint32_t>().swap(_voucherRanks);
}

void JournalModel::InsertRow(const TransactionTable &from, int index)
{
    // Nothing reads the model between the table's insert and beginInsertRows: the listed rows
    // keep their transactions.
    const int tableRow = _table.InsertRow(from, index);
    for (int &row : _order)
        if (row >= tableRow) ++row;
    ShiftIndexedRows(tableRow, 1);
    IndexRow(tableRow);
    // The voucher ranks are by table row: a row without a voucher takes the rank of the others
    // without one. The text ranks are by distinct text and stay right; a new text leaves them one
    // short, which has them made again on the next text sort.
    KeepVoucherRanks(-1, tableRow,
                     _table.VoucherBytes(tableRow).isEmpty() ? _emptyVoucherRank : std::nullopt);
    if (_filter && !_table.RowPasses(*_filter, tableRow)) return;
    const int modelRow = SortedPlaceOf(tableRow);
    // A load or a sort leaves no room: some is made once, not on every row added.
    if (_order.size() == _order.capacity()) _order.reserve(_order.size() * 65 / 64 + 1024);
    beginInsertRows(QModelIndex(), modelRow, modelRow);
    _order.insert(_order.begin() + modelRow, tableRow);
    endInsertRows();
}

bool JournalModel::ReplaceRow(const TransactionTable &from, int index)
{
    const int oldRow = TableRowOfId(from.Row(index).TransactionID);
    if (oldRow < 0) return false;
    const auto listed = _sortColumn < 0 ? std::lower_bound(_order.begin(), _order.end(), oldRow)
                                        : std::find(_order.begin(), _order.end(), oldRow);
    const bool shown = listed != _order.end() && *listed == oldRow;
    // The voucher's rank stays with the row when the voucher did.
    const std::optional<std::uint32_t> voucherRank =
        _voucherRanks.size() == static_cast<std::size_t>(_table.RowCount()) &&
                _table.VoucherBytes(oldRow) == from.VoucherBytes(index)
            ? std::optional<std::uint32_t>(_voucherRanks[static_cast<std::size_t>(oldRow)])
        : from.VoucherBytes(index).isEmpty() ? _emptyVoucherRank
                                             : std::nullopt;
    if (shown && StaysInPlace(oldRow, from, index)) {
        // The common edit (a text, an amount): one row's cells change, no row moves. A removed
        // and inserted row would have the view walk all rows.
        const int modelRow = static_cast<int>(listed - _order.begin());
        _table.ReplaceRow(oldRow, from, index);
        KeepVoucherRanks(oldRow, oldRow, voucherRank);
        emit dataChanged(this->index(modelRow, 0), this->index(modelRow, ColumnCount - 1));
        return true;
    }
    if (shown) {
        const int modelRow = static_cast<int>(listed - _order.begin());
        beginRemoveRows(QModelIndex(), modelRow, modelRow);
        _order.erase(listed);
        endRemoveRows();
    }
    // Only the rows between the old and the new place move, by one.
    const int newRow = _table.ReplaceRow(oldRow, from, index);
    if (newRow != oldRow) {
        const int low = std::min(oldRow, newRow), high = std::max(oldRow, newRow);
        const int step = newRow < oldRow ? 1 : -1;
        for (int &row : _order)
            if (row >= low && row <= high) row += step;
        for (int row = low; row <= high; ++row)
            IndexRow(row);
    }
    KeepVoucherRanks(oldRow, newRow, voucherRank);
    if (_filter && !_table.RowPasses(*_filter, newRow)) return true;
    const int modelRow = SortedPlaceOf(newRow);
    beginInsertRows(QModelIndex(), modelRow, modelRow);
    _order.insert(_order.begin() + modelRow, newRow);
    endInsertRows();
    return true;
}

bool JournalModel::RemoveRowOfId(int id)
{
    const int tableRow = TableRowOfId(id);
    if (tableRow < 0) return false;
    // Unsorted, the listed rows are in table order.
    const auto listed = _sortColumn < 0 ? std::lower_bound(_order.begin(), _order.end(), tableRow)
                                        : std::find(_order.begin(), _order.end(), tableRow);
    const bool shown = listed != _order.end() && *listed == tableRow;
    const int modelRow = static_cast<int>(listed - _order.begin());
    if (shown) beginRemoveRows(QModelIndex(), modelRow, modelRow);
    if (shown) _order.erase(_order.begin() + modelRow);
    for (int &row : _order)
        if (row > tableRow) --row;
    if (_idsIndexed) _rowOfId[static_cast<std::size_t>(id)] = -1;
    ShiftIndexedRows(tableRow + 1, -1);
    _table.RemoveRow(tableRow);
    // The others keep their order: their ranks stay right.
    if (_voucherRanks.size() > static_cast<std::size_t>(tableRow))
        _voucherRanks.erase(_voucherRanks.begin() + tableRow);
    if (shown) endRemoveRows();
    return true;
}

int JournalModel::SortedPlaceOf(int tableRow) const
{
    if (_sortColumn < 0)
        return static_cast<int>(std::lower_bound(_order.begin(), _order.end(), tableRow) - _order.begin());
    // The order ApplySort gives: by the column's key, ties in table order. Texts are compared by
    // the collator the ranks come from, so a text without a rank yet finds its place too.
    const auto column = static_cast<Column>(_sortColumn);
    std::function<int(int, int)> compareKeys;
    if (column == Column::SourceAccount || column == Column::TargetAccount) {
        const std::vector<std::uint32_t> rank = AccountRanks();
        const auto &lookup = _table.Accounts();
        const auto key = [&, rank](int r) {
            const TransactionRow &row = _table.Row(r);
            const int index = lookup ? lookup->IndexOf(column == Column::SourceAccount ? row.SourceAccountID
                                                                                       : row.TargetAccountID)
                                     : -1;
            return index < 0 ? std::int64_t{-1} : std::int64_t{rank[static_cast<std::size_t>(index)]};
        };
        compareKeys = [key](int a, int b) { return key(a) < key(b) ? -1 : key(b) < key(a) ? 1 : 0; };
    } else if (column == Column::Text || column == Column::VoucherID) {
        const bool voucher = column == Column::VoucherID;
        auto collation = std::make_shared<TextCollation>();
        compareKeys = [this, voucher, collation](int a, int b) {
            const auto text = [&](int r) {
                return QString::fromUtf8(voucher ? _table.VoucherBytes(r) : _table.TextBytes(r));
            };
            return collation->Compare(text(a), text(b));
        };
    } else {
        const auto key = [this, column](int r) {
            const TransactionRow &row = _table.Row(r);
            return column == Column::Amount         ? row.Amount
                   : column == Column::CreationDate ? row.CreationDate
                                                    : std::int64_t{row.Date};
        };
        compareKeys = [key](int a, int b) { return key(a) < key(b) ? -1 : key(b) < key(a) ? 1 : 0; };
    }
    const bool ascending = _sortOrder == Qt::AscendingOrder;
    const auto before = [&](int a, int b) {
        const int keys = compareKeys(a, b);
        if (keys != 0) return ascending ? keys < 0 : keys > 0;
        return a < b;
    };
    return static_cast<int>(std::lower_bound(_order.begin(), _order.end(), tableRow, before) -
                            _order.begin());
}

void JournalModel::SetFilter(const std::optional<JournalFilter> &filter)
{
    beginResetModel();
    _filter = filter && filter->HasAnyCriteria() ? filter : std::nullopt;
    ApplyFilterAndSort();
    endResetModel();
}

int JournalModel::IdAt(int modelRow) const
{
    if (modelRow < 0 || modelRow >= rowCount()) return -1;
    return _table.Row(TableRow(modelRow)).TransactionID;
}

int JournalModel::RowOfId(int id) const
{
    const int tableRow = TableRowOfId(id);
    if (tableRow < 0) return -1;
    // Unsorted, the listed rows are in table order.
    const auto listed = _sortColumn < 0 ? std::lower_bound(_order.begin(), _order.end(), tableRow)
                                        : std::find(_order.begin(), _order.end(), tableRow);
    return listed != _order.end() && *listed == tableRow ? static_cast<int>(listed - _order.begin()) : -1;
}

int JournalModel::TableRowOfId(int id) const
{
    if (!_idsIndexed) return _table.IndexOfId(id);
    if (id < 0 || static_cast<std::size_t>(id) >= _rowOfId.size()) return -1;
    const int row = _rowOfId[static_cast<std::size_t>(id)];
    Q_ASSERT(row < 0 || _table.Row(row).TransactionID == id);
    return row;
}

void JournalModel::IndexIds()
{
    _rowOfId.clear();
    _idsIndexed = false;
    const std::size_t limit = 2 * static_cast<std::size_t>(_table.RowCount()) + 65536;
    // Room for the ids of rows added later, so that adding one does not copy them all.
    _rowOfId.reserve(static_cast<std::size_t>(_table.RowCount()) * 65 / 64 + 1024);
    for (int r = 0; r < _table.RowCount(); ++r) {
        const std::int32_t id = _table.Row(r).TransactionID;
        if (id < 0 || static_cast<std::size_t>(id) >= limit) {
            _rowOfId = {};
            return;
        }
        if (static_cast<std::size_t>(id) >= _rowOfId.size())
            _rowOfId.resize(static_cast<std::size_t>(id) + 1, -1);
        _rowOfId[static_cast<std::size_t>(id)] = r;
    }
    _idsIndexed = true;
}

void JournalModel::ShiftIndexedRows(int first, int step)
{
    if (!_idsIndexed) return;
    for (int &row : _rowOfId)
        if (row >= first) row += step;
}

void JournalModel::IndexRow(int tableRow)
{
    if (!_idsIndexed) return;
    const std::int32_t id = _table.Row(tableRow).TransactionID;
    const std::size_t limit = 2 * static_cast<std::size_t>(_table.RowCount()) + 65536;
    if (id < 0 || static_cast<std::size_t>(id) >= limit) {
        // Far beyond the others: look-ups scan from now on.
        _rowOfId = {};
        _idsIndexed = false;
        return;
    }
    if (static_cast<std::size_t>(id) >= _rowOfId.size())
        _rowOfId.resize(static_cast<std::size_t>(id) + 1, -1);
    _rowOfId[static_cast<std::size_t>(id)] = tableRow;
}

bool JournalModel::StaysInPlace(int tableRow, const TransactionTable &from, int index) const
{
    const TransactionRow &old = _table.Row(tableRow);
    const TransactionRow &row = from.Row(index);
    // The table's order is by the dates (then the id, which stays).
    for (const std::int64_t date :
         {std::int64_t{old.Date}, std::int64_t{row.Date}, old.CreationDate, row.CreationDate})
        if (date == TransactionRow::IrregularDate) return false;
    if (old.Date != row.Date || old.CreationDate != row.CreationDate) return false;
    // Both tables know the same accounts: the filter reads the row where it is.
    if (_filter && !from.RowPasses(*_filter, index)) return false;
    switch (static_cast<Column>(_sortColumn)) {
    case Column::Amount:
        return old.Amount == row.Amount;
    case Column::SourceAccount:
        return old.SourceAccountID == row.SourceAccountID;
    case Column::TargetAccount:
        return old.TargetAccountID == row.TargetAccountID;
    case Column::Text:
        return _table.TextBytes(tableRow) == from.TextBytes(index);
    case Column::VoucherID:
        return _table.VoucherBytes(tableRow) == from.VoucherBytes(index);
    default:
        return true; // unsorted or by a date
    }
}

void JournalModel::Retranslate()
{
    beginResetModel();
    _sortColumn = -1;
    _sortOrder = Qt::AscendingOrder;
    // Collation follows the language.
    ++_loadSerial;
    _pendingRanks = {};
    _textRanks.clear();
    _voucherRanks.clear();
    BuildAccountInfo();
    ApplyFilterAndSort();
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    emit SortChanged();
}

void JournalModel::BuildAccountInfo()
{
    _accounts.clear();
    const auto &lookup = _table.Accounts();
    if (!lookup) return;
    _accounts.resize(static_cast<std::size_t>(lookup->Count()));
    for (int i = 0; i < lookup->Count(); ++i) {
        AccountInfo &info = _accounts[static_cast<std::size_t>(i)];
        const QString &path = lookup->At(i).PathName;
        info.Localized = TransactionViewModel::LocalizeAccountPath(path);
        info.DisplayName = TransactionViewModel::StripRoot(info.Localized);
        info.Brush = TransactionViewModel::GetBrushForAccountPath(path);
        info.Type = Defs::GetAccTypFromAccPathName(path);
    }
}

const JournalModel::AccountInfo *JournalModel::InfoOf(std::int32_t accountId) const
{
    const auto &lookup = _table.Accounts();
    const int index = lookup ? lookup->IndexOf(accountId) : -1;
    return index < 0 ? nullptr : &_accounts[static_cast<std::size_t>(index)];
}

int JournalModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_order.size());
}

int JournalModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant JournalModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int r = TableRow(index.row());
    const TransactionRow &row = _table.Row(r);
    const auto column = static_cast<Column>(index.column());
    if (role == IdRole) return row.TransactionID;
    const bool isSource = column == Column::SourceAccount;
    const AccountInfo *account = isSource || column == Column::TargetAccount
                                     ? InfoOf(isSource ? row.SourceAccountID : row.TargetAccountID)
                                     : nullptr;
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Column::Date:
            return TransactionViewModel::FormatDate(_table.DateValue(r));
        case Column::Amount:
            return General::FormatMoney(Money::FromTicks(row.Amount));
        case Column::SourceAccount:
        case Column::TargetAccount:
            return account ? account->DisplayName : QString();
        case Column::Text:
            return _table.Text(r);
        case Column::VoucherID: {
            const QString voucher = _table.VoucherID(r);
            return voucher.isNull() ? QStringLiteral("") : voucher;
        }
        case Column::CreationDate:
            return TransactionViewModel::FormatDate(
                row.CreationDate > 0 ? QDate(static_cast<int>(row.CreationDate / 10000000000),
                                             static_cast<int>(row.CreationDate / 100000000 % 100),
                                             static_cast<int>(row.CreationDate / 1000000 % 100))
                                     : QDate());
        }
        return {};
    case Qt::TextAlignmentRole:
        switch (column) {
        case Column::Date:
        case Column::Amount:
        case Column::CreationDate:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case Column::VoucherID:
            return QVariant::fromValue(Qt::AlignCenter);
        default:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
    case Qt::ForegroundRole:
        if (column == Column::Amount) {
            const AccountInfo *from = InfoOf(row.SourceAccountID);
            const AccountInfo *to = InfoOf(row.TargetAccountID);
            return AccountViewModel::TextBrushOf(TransactionViewModel::BrushForRecordType(Defs::GetRecordTyp(
                from ? from->Type : AccountTyp::Invalid, to ? to->Type : AccountTyp::Invalid)));
        }
        // The name in its type's colour, in the shade the accounts page gives text; a selected
        // row draws it in the selection's text colour.
        if (account) return AccountViewModel::TextBrushOf(account->Brush);
        return {};
    case Qt::DecorationRole:
        if (account) return AccountTypeIcon::ForBrush(account->Brush);
        return {};
    case Qt::ToolTipRole:
        if (account) return ToolTipText::Plain(account->Localized);
        return {};
    default:
        return {};
    }
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
    if (role == Qt::DisplayRole) return General::GetResource(QString::fromLatin1(kHeaderKeys[section]));
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

void JournalModel::sort(int column, Qt::SortOrder order)
{
    if (column >= ColumnCount) return;
    Relayout([&] {
        _sortColumn = column;
        _sortOrder = order;
        ApplySort();
    });
    emit SortChanged();
}

void JournalModel::Relayout(const std::function<void()> &reorder)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes (the current row, the selection) follow their transaction: its table row,
    // which a reorder keeps. They are few; the listed rows are many.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> tableRows;
    tableRows.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex &index : before)
        tableRows.push_back(index.row() < rowCount() ? TableRow(index.row()) : -1);
    reorder();
    std::vector<int> wanted = tableRows;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<int> placeOfWanted(wanted.size(), -1);
    if (!wanted.empty())
        for (std::size_t i = 0; i < _order.size(); ++i) {
            const auto it = std::lower_bound(wanted.begin(), wanted.end(), _order[i]);
            if (it != wanted.end() && *it == _order[i])
                placeOfWanted[static_cast<std::size_t>(it - wanted.begin())] = static_cast<int>(i);
        }
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const auto it =
            std::lower_bound(wanted.begin(), wanted.end(), tableRows[static_cast<std::size_t>(i)]);
        const int row = placeOfWanted[static_cast<std::size_t>(it - wanted.begin())];
        after << (row < 0 ? QModelIndex() : index(row, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void JournalModel::SetAccounts(std::shared_ptr<const AccountPathLookup> accounts)
{
    const auto sortColumn = static_cast<Column>(_sortColumn);
    const bool bySort = sortColumn == Column::SourceAccount || sortColumn == Column::TargetAccount;
    if (_filter) {
        // Account names are criteria: which rows pass may change.
        beginResetModel();
        _table.SetAccounts(std::move(accounts));
        BuildAccountInfo();
        ApplyFilterAndSort();
        endResetModel();
    } else if (bySort) {
        Relayout([&] {
            _table.SetAccounts(std::move(accounts));
            BuildAccountInfo();
            ApplySort();
        });
    } else {
        _table.SetAccounts(std::move(accounts));
        BuildAccountInfo();
    }
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

std::vector<std::uint32_t> JournalModel::AccountRanks() const
{
    std::vector<QString> names;
    names.reserve(_accounts.size());
    for (const AccountInfo &info : _accounts)
        names.push_back(info.Localized);
    return TextRanking::Rank(names);
}

std::vector<std::uint32_t> JournalModel::TextRanks(const TransactionTable &table, const QLocale &locale)
{
    return TextRanking::Rank(TextRanking::DistinctTexts(table), locale, QThread::idealThreadCount());
}

void JournalModel::OfferTextRanks(std::uint64_t loadSerial, std::vector<std::uint32_t> ranks)
{
    // A row added since may have brought a text of its own: the ranks are then one short.
    if (loadSerial != _loadSerial || !_textRanks.empty() ||
        ranks.size() != static_cast<std::size_t>(_table.DistinctTextCount()))
        return;
    _textRanks = std::move(ranks);
}

const std::vector<std::uint32_t> &JournalModel::TextRanksOfTable()
{
    const auto count = static_cast<std::size_t>(_table.DistinctTextCount());
    if (_textRanks.size() != count && _pendingRanks.isValid()) {
        // Being made for these rows already: the rest of that wait is shorter than a new start.
        try {
            std::vector<std::uint32_t> ranks = _pendingRanks.result();
            if (ranks.size() == count) _textRanks = std::move(ranks);
        } catch (...) {
            // Made here instead.
        }
        _pendingRanks = {};
    }
    if (_textRanks.size() != count) _textRanks = TextRanks(_table, QLocale());
    return _textRanks;
}

void JournalModel::AwaitTextRanks(std::uint64_t loadSerial, QFuture<std::vector<std::uint32_t>> ranks)
{
    // Ranks for another load or language would not fit; a new load or language drops them.
    if (loadSerial == _loadSerial) _pendingRanks = std::move(ranks);
}

const JournalModel::RowArray<std::uint32_t> &JournalModel::VoucherRanks()
{
    const auto rows = static_cast<std::size_t>(_table.RowCount());
    if (_voucherRanks.size() == rows) return _voucherRanks;
    const int threads = QThread::idealThreadCount();
    // The rows with a voucher are ranked as they are, repeats included: the ranking gives equal
    // texts one rank, and vouchers repeat seldom, so finding the repeats first (by hash) cost
    // more than it saved. Rows without a voucher (most of them, often) share one rank.
    const std::size_t chunk = 65536, pieces = (rows + chunk - 1) / chunk;
    std::vector<std::uint32_t> withVoucherUpTo(pieces + 1, 0);
    ParallelWork::ForEach(pieces, threads, [&](std::size_t piece) {
        std::uint32_t count = 0;
        for (std::size_t r = piece * chunk; r < std::min(rows, (piece + 1) * chunk); ++r)
            count += _table.VoucherBytes(static_cast<int>(r)).isEmpty() ? 0u : 1u;
        withVoucherUpTo[piece + 1] = count;
    });
    std::partial_sum(withVoucherUpTo.begin(), withVoucherUpTo.end(), withVoucherUpTo.begin());
    const std::size_t withVoucher = withVoucherUpTo.back();
    // The rows with a voucher ascending, then one entry for all rows without.
    std::vector<std::uint32_t> ranked(withVoucher);
    ParallelWork::ForEach(pieces, threads, [&](std::size_t piece) {
        std::uint32_t at = withVoucherUpTo[piece];
        for (std::size_t r = piece * chunk; r < std::min(rows, (piece + 1) * chunk); ++r)
            if (!_table.VoucherBytes(static_cast<int>(r)).isEmpty())
                ranked[at++] = static_cast<std::uint32_t>(r);
    });
    const std::vector<std::uint32_t> rank = TextRanking::Rank(
        withVoucher + 1,
        [&](std::size_t i) {
            return i < withVoucher ? _table.VoucherBytes(static_cast<int>(ranked[i])) : QByteArrayView();
        },
        QLocale(), threads);
    _emptyVoucherRank = rank.back();
    RowArray<std::uint32_t> rankOfRow(rows);
    ParallelWork::ForEach(pieces, threads, [&](std::size_t piece) {
        std::size_t at = withVoucherUpTo[piece];
        for (std::size_t r = piece * chunk; r < std::min(rows, (piece + 1) * chunk); ++r)
            rankOfRow[r] = at < withVoucher && ranked[at] == r ? rank[at++] : rank.back();
    });
    _voucherRanks = std::move(rankOfRow);
    return _voucherRanks;
}

void JournalModel::KeepVoucherRanks(int oldRow, int newRow, std::optional<std::uint32_t> rank)
{
    // Made again on the next voucher sort when the new row's rank is not known here.
    const auto rows = static_cast<std::size_t>(_table.RowCount());
    const bool inserted = oldRow < 0;
    if (!rank || _voucherRanks.size() != (inserted ? rows - 1 : rows)) {
        _voucherRanks.clear();
        return;
    }
    if (!inserted) _voucherRanks.erase(_voucherRanks.begin() + oldRow);
    _voucherRanks.insert(_voucherRanks.begin() + newRow, *rank);
}

void JournalModel::ApplyFilterAndSort()
{
    if (_filter) {
        const std::vector<int> passing = _table.RowsPassing(*_filter);
        _order.assign(passing.begin(), passing.end());
    } else {
        _order.resize(static_cast<std::size_t>(_table.RowCount()));
        std::iota(_order.begin(), _order.end(), 0);
    }
    ApplySort();
}

void JournalModel::ApplySort()
{
    // The load order first: table rows ascending (as a load or a filter lists them already).
    RestoreLoadOrder();
    if (_sortColumn < 0) return;

    const auto column = static_cast<Column>(_sortColumn);
    std::vector<std::uint32_t> accountRank;
    const std::uint32_t *rank = nullptr;
    const auto &lookup = _table.Accounts();
    switch (column) {
    case Column::SourceAccount:
    case Column::TargetAccount:
        accountRank = AccountRanks();
        break;
    case Column::Text:
        rank = TextRanksOfTable().data();
        break;
    case Column::VoucherID:
        rank = VoucherRanks().data();
        break;
    default:
        break;
    }
    // One unsigned key per listed row, then a stable radix sort: ties keep the load order.
    RowArray<std::uint64_t> keys(_order.size());
    const TransactionRow *rows = _table.Rows().data();
    for (std::size_t i = 0; i < _order.size(); ++i) {
        const int r = _order[i];
        const TransactionRow &row = rows[r];
        std::uint64_t key = 0;
        switch (column) {
        case Column::SourceAccount:
        case Column::TargetAccount: {
            // An account the lookup does not know comes first.
            const int index = lookup ? lookup->IndexOf(column == Column::SourceAccount ? row.SourceAccountID
                                                                                       : row.TargetAccountID)
                                     : -1;
            key = index < 0 ? 0 : std::uint64_t{accountRank[static_cast<std::size_t>(index)]} + 1;
            break;
        }
        case Column::Text:
            key = rank[row.TextId];
            break;
        case Column::VoucherID:
            key = rank[static_cast<std::size_t>(r)];
            break;
        case Column::Amount:
            key = static_cast<std::uint64_t>(row.Amount) ^ (std::uint64_t{1} << 63);
            break;
        case Column::CreationDate:
            key = static_cast<std::uint64_t>(row.CreationDate) ^ (std::uint64_t{1} << 63);
            break;
        case Column::Date:
            key = static_cast<std::uint64_t>(static_cast<std::int64_t>(row.Date)) ^ (std::uint64_t{1} << 63);
            break;
        }
        keys[i] = key;
    }
    RadixSort::ByKeys(_order, keys, _sortOrder == Qt::DescendingOrder);
}

void JournalModel::RestoreLoadOrder()
{
    // Table rows ascending, in linear time: a sorted list is taken back to the load order before
    // every sort, so a comparison sort here would cost more than the radix sort after it.
    if (std::is_sorted(_order.begin(), _order.end())) return;
    const auto rows = static_cast<std::size_t>(_table.RowCount());
    if (_order.size() == rows) {
        std::iota(_order.begin(), _order.end(), 0);
        return;
    }
    std::vector<std::uint8_t> listed(rows, 0);
    for (const int row : _order)
        listed[static_cast<std::size_t>(row)] = 1;
    std::size_t at = 0;
    for (std::size_t row = 0; row < rows; ++row)
        if (listed[row]) _order[at++] = static_cast<int>(row);
}
