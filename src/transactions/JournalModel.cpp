#include "transactions/JournalModel.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <functional>
#include <numeric>

#include "core/General.h"
#include "core/ToolTipText.h"
#include "services/AccountViewModel.h"
#include "transactions/TransactionViewModel.h"

namespace {

const char *const kHeaderKeys[JournalModel::ColumnCount] = {
    "Date", "Amount", "SourceAccount", "TargetAccount", "Text", "VoucherID", "CreationDate"};

QCollator Collator()
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Ranks of texts in collation order; equal texts share a rank.
std::vector<std::uint32_t> RankTexts(const std::vector<QString> &texts)
{
    std::vector<std::uint32_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0u);
    const QCollator collator = Collator();
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return collator.compare(texts[a], texts[b]) < 0; });
    std::vector<std::uint32_t> rank(texts.size());
    std::uint32_t current = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && collator.compare(texts[order[i - 1]], texts[order[i]]) != 0) ++current;
        rank[order[i]] = current;
    }
    return rank;
}

} // namespace

JournalModel::JournalModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void JournalModel::SetTable(TransactionTable table)
{
    beginResetModel();
    _table = std::move(table);
    _textRanks.clear();
    _voucherRanks.clear();
    BuildAccountInfo();
    ApplySort();
    endResetModel();
}

void JournalModel::Clear()
{
    SetTable(TransactionTable());
}

void JournalModel::InsertRow(const TransactionTable &from, int index)
{
    // Nothing reads the model between the table's insert and beginInsertRows.
    const int tableRow = _table.InsertRow(from, index);
    for (int &row : _order)
        if (row >= tableRow) ++row;
    // Unsorted, the model shows the table's order.
    const int modelRow = _sortColumn < 0 ? tableRow : SortedPlaceOf(tableRow);
    _textRanks.clear();
    _voucherRanks.clear();
    beginInsertRows(QModelIndex(), modelRow, modelRow);
    _order.insert(_order.begin() + modelRow, tableRow);
    endInsertRows();
}

bool JournalModel::RemoveRowOfId(int id)
{
    const int tableRow = _table.IndexOfId(id);
    if (tableRow < 0) return false;
    const int modelRow =
        _sortColumn < 0
            ? tableRow
            : static_cast<int>(std::find(_order.begin(), _order.end(), tableRow) - _order.begin());
    beginRemoveRows(QModelIndex(), modelRow, modelRow);
    _order.erase(_order.begin() + modelRow);
    for (int &row : _order)
        if (row > tableRow) --row;
    _table.RemoveRow(tableRow);
    _textRanks.clear();
    _voucherRanks.clear();
    endRemoveRows();
    return true;
}

int JournalModel::SortedPlaceOf(int tableRow) const
{
    // The order ApplySort gives: by the column's key, ties in table order.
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
        compareKeys = [this, voucher, collator = Collator()](int a, int b) {
            const auto text = [&](int r) {
                return QString::fromUtf8(voucher ? _table.VoucherBytes(r) : _table.TextBytes(r));
            };
            return collator.compare(text(a), text(b));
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

int JournalModel::IdAt(int modelRow) const
{
    if (modelRow < 0 || modelRow >= rowCount()) return -1;
    return _table.Row(TableRow(modelRow)).TransactionID;
}

int JournalModel::RowOfId(int id) const
{
    for (std::size_t i = 0; i < _order.size(); ++i)
        if (_table.Row(_order[i]).TransactionID == id) return static_cast<int>(i);
    return -1;
}

void JournalModel::Retranslate()
{
    beginResetModel();
    _sortColumn = -1;
    _sortOrder = Qt::AscendingOrder;
    // Collation follows the language.
    _textRanks.clear();
    _voucherRanks.clear();
    BuildAccountInfo();
    ApplySort();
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
        return {};
    case Qt::DecorationRole:
        if (account) return account->Brush;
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
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> ids;
    ids.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex &index : before)
        ids.push_back(IdAt(index.row()));
    _sortColumn = column;
    _sortOrder = order;
    ApplySort();
    QModelIndexList after;
    after.reserve(before.size());
    // Persistent indexes (the selection) follow their transaction.
    QHash<int, int> rowOfId;
    if (!before.isEmpty())
        for (std::size_t i = 0; i < _order.size(); ++i)
            rowOfId.insert(_table.Row(_order[i]).TransactionID, static_cast<int>(i));
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = rowOfId.value(ids[static_cast<std::size_t>(i)], -1);
        after << (row < 0 ? QModelIndex() : index(row, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit SortChanged();
}

std::vector<std::uint32_t> JournalModel::AccountRanks() const
{
    std::vector<QString> names;
    names.reserve(_accounts.size());
    for (const AccountInfo &info : _accounts)
        names.push_back(info.Localized);
    return RankTexts(names);
}

const std::vector<std::uint32_t> &JournalModel::TextRanks(bool voucher) const
{
    std::vector<std::uint32_t> &cached = voucher ? _voucherRanks : _textRanks;
    if (cached.size() == static_cast<std::size_t>(_table.RowCount())) return cached;
    // Journal texts repeat a lot: decode and collate each distinct text once, keyed by its bytes.
    QHash<QByteArrayView, std::uint32_t> distinct;
    std::vector<QString> texts;
    std::vector<std::uint32_t> textOfRow(static_cast<std::size_t>(_table.RowCount()));
    for (int r = 0; r < _table.RowCount(); ++r) {
        const QByteArrayView bytes = voucher ? _table.VoucherBytes(r) : _table.TextBytes(r);
        auto it = distinct.constFind(bytes);
        if (it == distinct.constEnd()) {
            it = distinct.insert(bytes, static_cast<std::uint32_t>(texts.size()));
            texts.push_back(QString::fromUtf8(bytes));
        }
        textOfRow[static_cast<std::size_t>(r)] = *it;
    }
    const std::vector<std::uint32_t> rank = RankTexts(texts);
    for (auto &value : textOfRow)
        value = rank[value];
    cached = std::move(textOfRow);
    return cached;
}

void JournalModel::ApplySort()
{
    _order.resize(static_cast<std::size_t>(_table.RowCount()));
    std::iota(_order.begin(), _order.end(), 0);
    if (_sortColumn < 0) return;

    // One 64-bit key per row, then a stable sort: ties keep the load order.
    std::vector<std::int64_t> key(_order.size());
    const auto column = static_cast<Column>(_sortColumn);
    if (column == Column::SourceAccount || column == Column::TargetAccount) {
        const std::vector<std::uint32_t> rank = AccountRanks();
        const auto &lookup = _table.Accounts();
        for (std::size_t i = 0; i < key.size(); ++i) {
            const TransactionRow &row = _table.Rows()[i];
            const int index = lookup ? lookup->IndexOf(column == Column::SourceAccount ? row.SourceAccountID
                                                                                       : row.TargetAccountID)
                                     : -1;
            key[i] = index < 0 ? std::int64_t{-1} : std::int64_t{rank[static_cast<std::size_t>(index)]};
        }
    } else if (column == Column::Text || column == Column::VoucherID) {
        const std::vector<std::uint32_t> &rank = TextRanks(column == Column::VoucherID);
        std::copy(rank.begin(), rank.end(), key.begin());
    } else {
        for (std::size_t i = 0; i < key.size(); ++i) {
            const TransactionRow &row = _table.Rows()[i];
            key[i] = column == Column::Amount         ? row.Amount
                     : column == Column::CreationDate ? row.CreationDate
                                                      : row.Date;
        }
    }
    if (_sortOrder == Qt::AscendingOrder)
        std::stable_sort(_order.begin(), _order.end(), [&](int a, int b) {
            return key[static_cast<std::size_t>(a)] < key[static_cast<std::size_t>(b)];
        });
    else
        std::stable_sort(_order.begin(), _order.end(), [&](int a, int b) {
            return key[static_cast<std::size_t>(b)] < key[static_cast<std::size_t>(a)];
        });
}
