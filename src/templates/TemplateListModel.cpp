/*
 * Presents a table of templates to Qt views, sorted by a permutation instead of by moving the
 * stored rows. Two kinds of row number are in use: view rows, which Qt passes in, and table rows,
 * which index the stored table and the per-row cell numbers; _order leads from the first to the
 * second. Account paths are translated and coloured once per cell, and rows refer to cells by
 * number. Loading therefore runs in a fixed order: swap in the table, assign the cells, then sort,
 * because sorting by account reads the cells.
 */
#include "templates/TemplateListModel.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <numeric>

#include "controls/AccountTypeIcon.h"
#include "core/General.h"
#include "services/AccountViewModel.h"

namespace {

struct Header
{
    const char *Key;
    const char *Fallback;
};

// Indexed by column number, so the order and the number of entries must match the column
// constants.
constexpr Header kHeaders[] = {{"TemplateName", "Template Name"},
                               {"SourceAccount", "Source Account"},
                               {"TargetAccount", "Target Account"},
                               {"Text", "Text"},
                               {"Amount", "Amount"},
                               {"TemplateHidden", "Hidden"}};

// Falls back to the English text when the lookup gives nothing or just returns the key.
QString HeaderText(int section)
{
    const Header &header = kHeaders[section];
    const QString key = QString::fromLatin1(header.Key);
    const QString text = General::GetResource(key);
    return text.isEmpty() || text == key ? QString::fromLatin1(header.Fallback) : text;
}

// The view does not own the bytes: it is valid only while the byte array lives and is unchanged.
std::string_view View(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

TemplateListModel::TemplateListModel(QObject *parent) : QAbstractTableModel(parent)
{
}

// Returns the table shown before, which Reset swaps into the local variable. The caller may keep
// it or let it go.
TemplateTable TemplateListModel::SetTable(TemplateTable table)
{
    beginResetModel();
    Reset(table);
    BuildAccountCells();
    ApplySort();
    endResetModel();
    return table;
}

// Builds a table from finished rows. These bring their account paths as text, so the cells are
// made from the paths and not through an account lookup.
void TemplateListModel::SetRows(const std::vector<TemplateViewModel> &rows)
{
    TemplateTable table;
    table.Reserve(rows.size(), 0);
    for (const TemplateViewModel &row : rows) {
        TemplateRow stored;
        stored.TemplateId = row.TemplateId;
        stored.SourceAccountID = row.SourceAccountId;
        stored.TargetAccountID = row.TargetAccountId;
        stored.HasAmount = row.Amount.has_value();
        // The stored 0 is only a filler when there is no amount; HasAmount tells it from a real
        // zero.
        stored.Amount = row.Amount ? row.Amount->Ticks() : 0;
        stored.IsHidden = row.IsHidden;
        // The temporary byte arrays live until the end of this statement, so the views are valid
        // during Append.
        table.Append(stored, View(row.TemplateName.toUtf8()), View(row.Text.toUtf8()));
    }
    beginResetModel();
    Reset(table);
    // The paths as given, one cell per distinct path.
    _cells.clear();
    // Forgetting the lookup makes the next SetTable rebuild the cells instead of reusing these,
    // which are not tied to accounts.
    _cellAccounts.reset();
    _cellOfAccount.clear();
    // A row from A to B followed by one from B to A needs two cells: A gets 0, B gets 1, and the
    // second row refers to 1 and 0.
    QHash<QString, std::uint32_t> byPath;
    const auto cellOf = [&](const QString &path) {
        const auto found = byPath.constFind(path);
        if (found != byPath.constEnd()) return *found;
        const std::uint32_t index = AddCell(path);
        byPath.insert(path, index);
        return index;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        _sourceCell[i] = cellOf(rows[i].SourceAccountPath);
        _targetCell[i] = cellOf(rows[i].TargetAccountPath);
    }
    ApplySort();
    endResetModel();
}

// Leaves the previous table in the argument. The cell numbers are only resized here, so the caller
// must fill them before anything reads a cell.
void TemplateListModel::Reset(TemplateTable &table)
{
    _locale = QLocale();
    std::swap(_table, table);
    _sourceCell.resize(_table.Rows().size());
    _targetCell.resize(_table.Rows().size());
}

// The rows come in table order, whatever sorting the view shows.
std::vector<TemplateViewModel> TemplateListModel::Rows() const
{
    std::vector<TemplateViewModel> rows;
    rows.reserve(_table.Rows().size());
    for (int i = 0; i < _table.RowCount(); ++i)
        rows.push_back(MakeRow(i));
    return rows;
}

TemplateViewModel TemplateListModel::MakeRow(int i) const
{
    TemplateViewModel row = TemplateViewModel::FromRow(_table, i);
    // The paths as the cells show them (rows set one by one bring their own).
    row.SourceAccountPath = SourceCell(i).Path;
    row.TargetAccountPath = TargetCell(i).Path;
    return row;
}

// Searches in view order and returns a view row, or -1 when there is no match. A negative start
// counts as 0; passing the last hit plus one continues the search.
int TemplateListModel::FindName(const QString &name, int from) const
{
    // The store holds valid UTF-8, so equal bytes mean equal names, unless the name cannot be
    // written as UTF-8 at all (a lone surrogate): then no stored name equals it.
    const QByteArray utf8 = name.toUtf8();
    if (TemplateTable::ToString(View(utf8)) != name) return -1;
    for (int viewRow = std::max(from, 0); viewRow < rowCount(); ++viewRow)
        if (_table.NameUtf8(RowIndex(viewRow)) == View(utf8)) return viewRow;
    return -1;
}

void TemplateListModel::Retranslate()
{
    _locale = QLocale();
    for (AccountCell &cell : _cells)
        TranslateCell(cell);
    // Recorded so that the next BuildAccountCells finds the cells up to date and does not
    // translate them again.
    _cellRoots = LocalizedRoots();
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

std::uint32_t TemplateListModel::AddCell(const QString &path)
{
    AccountCell cell;
    cell.Path = path;
    TranslateCell(cell);
    _cells.push_back(std::move(cell));
    return static_cast<std::uint32_t>(_cells.size() - 1);
}

void TemplateListModel::BuildAccountCells()
{
    // Cells are made per account of the lookup the rows were read with, and kept while the
    // accounts (and so the lookup) stay the same.
    const std::shared_ptr<const AccountPathLookup> &accounts = _table.Accounts();
    QString roots = LocalizedRoots();
    if (!accounts || accounts != _cellAccounts || _cells.empty()) {
        _cells.clear();
        _cellAccounts = accounts;
        // One slot per account: 0 means no cell yet, other values are the cell number plus one.
        // Cells are thus made only for accounts that a row uses.
        _cellOfAccount.assign(accounts ? static_cast<std::size_t>(accounts->Count()) : 0, 0);
        AddCell(QStringLiteral("")); // NoAccountCell
    } else if (_cellRoots != roots) {
        // The language changed without a Retranslate.
        for (AccountCell &cell : _cells)
            TranslateCell(cell);
    }
    _cellRoots = std::move(roots);
    const auto cellOf = [&](const std::optional<std::int32_t> &id) {
        // A missing id, a missing lookup and an id the lookup does not know all lead to the shared
        // empty cell.
        if (!id || !accounts) return NoAccountCell;
        const int index = accounts->IndexOf(*id);
        if (index < 0) return NoAccountCell;
        std::uint32_t &slot = _cellOfAccount[static_cast<std::size_t>(index)];
        if (slot == 0) {
            // The invisible root has a null path; the page shows it like no account.
            const QString &path = accounts->At(index).PathName;
            // With only the empty cell present, the first account used gets cell 1, so its slot
            // holds 2 and the function returns 1. Later rows with this account find the slot
            // filled.
            slot = path.isNull() ? NoAccountCell + 1 : AddCell(path) + 1;
        }
        return slot - 1;
    };
    const std::vector<TemplateRow> &rows = _table.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        _sourceCell[i] = cellOf(rows[i].SourceAccountID);
        _targetCell[i] = cellOf(rows[i].TargetAccountID);
    }
}

// The three translated root names joined together serve as a mark of the language: if the string
// differs from the stored one, the cells need translating again.
QString TemplateListModel::LocalizedRoots()
{
    return TemplateViewModel::LocalizeAccountPath(QStringLiteral("Assets")) + QLatin1Char('.') +
           TemplateViewModel::LocalizeAccountPath(QStringLiteral("Income")) + QLatin1Char('.') +
           TemplateViewModel::LocalizeAccountPath(QStringLiteral("Expenses"));
}

// The texts depend on the language, but brush and class are taken from the untranslated path and
// so stay the same in every language.
void TemplateListModel::TranslateCell(AccountCell &cell) const
{
    cell.Localized = TemplateViewModel::LocalizeAccountPath(cell.Path);
    cell.DisplayName = TemplateViewModel::StripRoot(cell.Localized);
    cell.Brush = TemplateViewModel::GetBrushForAccountPath(cell.Path);
    cell.Class = TemplateViewModel::GetClassForAccountPath(cell.Path);
}

int TemplateListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no children. The count comes from _order, which
    // ApplySort keeps as long as the table.
    return parent.isValid() ? 0 : static_cast<int>(_order.size());
}

int TemplateListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TemplateListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= _order.size()) return {};
    // From here on i is a table row; the view row must not be used to read the table or the cells.
    const int i = RowIndex(index.row());
    const TemplateRow &row = _table.Row(i);
    const int column = index.column();
    // The amount's colour and style follow the direction of the two accounts.
    const auto amountRow = [&] {
        // Only the two paths are filled in, to let the row type work out the amount's look without
        // building a whole row.
        TemplateViewModel probe;
        probe.SourceAccountPath = SourceCell(i).Path;
        probe.TargetAccountPath = TargetCell(i).Path;
        return probe;
    };
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case NameColumn:
            return _table.Name(i);
        case SourceColumn:
            return SourceCell(i).DisplayName;
        case TargetColumn:
            return TargetCell(i).DisplayName;
        case TextColumn:
            return _table.Text(i);
        case AmountColumn:
            return row.HasAmount ? General::FormatMoney(Money::FromTicks(row.Amount), _locale)
                                 : QStringLiteral("-");
        default:
            return {};
        }
    case Qt::CheckStateRole:
        if (column == HiddenColumn) return row.IsHidden ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (column == AmountColumn) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (column == HiddenColumn) return QVariant::fromValue(Qt::AlignCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::DecorationRole:
        if (column == SourceColumn && !SourceCell(i).Path.isEmpty())
            return AccountTypeIcon::ForBrush(SourceCell(i).Brush);
        if (column == TargetColumn && !TargetCell(i).Path.isEmpty())
            return AccountTypeIcon::ForBrush(TargetCell(i).Brush);
        return {};
    case Qt::ForegroundRole:
        if (column == AmountColumn) return amountRow().AmountBrush();
        // Account names in their type's colour, as the journal shows them.
        if (column == SourceColumn && !SourceCell(i).Path.isEmpty())
            return AccountViewModel::TextBrushOf(SourceCell(i).Brush);
        if (column == TargetColumn && !TargetCell(i).Path.isEmpty())
            return AccountViewModel::TextBrushOf(TargetCell(i).Brush);
        return {};
    case StyleClassRole:
        if (column == SourceColumn) return SourceCell(i).Class;
        if (column == TargetColumn) return TargetCell(i).Class;
        if (column == AmountColumn) return amountRow().AmountClass();
        return {};
    default:
        return {};
    }
}

QVariant TemplateListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
    if (role == Qt::DisplayRole) return HeaderText(section);
    if (role == Qt::TextAlignmentRole && section == AmountColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // Over the centred check boxes.
    if (role == Qt::TextAlignmentRole && section == HiddenColumn) return QVariant::fromValue(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags TemplateListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // The hidden flag is shown, never changed here.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// A negative column removes the sorting and brings back table order. The direction is then set to
// ascending, so that repeated requests for no sorting compare equal and end at the next check.
void TemplateListModel::sort(int column, Qt::SortOrder order)
{
    if (column == HiddenColumn || column >= ColumnCount) return;
    if (column < 0) order = Qt::AscendingOrder;
    if (column == _sortColumn && order == _sortOrder) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Copied before ApplySort overwrites it; it is needed to find which table row each old index
    // stood for.
    std::vector<int> oldOrder = _order;
    _sortColumn = column;
    _sortOrder = order;
    ApplySort();
    // Persistent indexes (the selection) follow their rows.
    std::vector<int> newRowOf(_order.size());
    // Inverts the order. If it changes from 0, 1, 2 to 2, 0, 1, table row 2 now has view row 0, so
    // an index that was on view row 2 moves to view row 0.
    for (std::size_t viewRow = 0; viewRow < _order.size(); ++viewRow)
        newRowOf[static_cast<std::size_t>(_order[viewRow])] = static_cast<int>(viewRow);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after.append(
            this->index(newRowOf[static_cast<std::size_t>(oldOrder[static_cast<std::size_t>(index.row())])],
                        index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit SortChanged();
}

// Sends no signals itself; callers enclose it in a model reset or a layout change. Each run starts
// from table order, so rows that compare equal keep that order in both directions.
void TemplateListModel::ApplySort()
{
    _order.resize(_table.Rows().size());
    std::iota(_order.begin(), _order.end(), 0);
    if (_sortColumn < 0) return;
    const bool descending = _sortOrder == Qt::DescendingOrder;
    if (_sortColumn == AmountColumn) {
        std::stable_sort(_order.begin(), _order.end(), [&](int a, int b) {
            const TemplateRow &x = _table.Row(a), &y = _table.Row(b);
            // A missing amount sorts as zero: 500, none and -200 become -200, none, 500 in
            // ascending order.
            const std::int64_t p = x.HasAmount ? x.Amount : 0, q = y.HasAmount ? y.Amount : 0;
            // Swapping the operands, unlike reversing the result, keeps equal rows in table order.
            return descending ? q < p : p < q;
        });
        return;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto textOf = [this](int i) -> QString {
        switch (_sortColumn) {
        case NameColumn:
            return _table.Name(i);
        case SourceColumn:
            // Sorts by the full translated path, although the column shows it without its root, so
            // accounts under the same root stay together.
            return SourceCell(i).Localized;
        case TargetColumn:
            return TargetCell(i).Localized;
        default:
            return _table.Text(i);
        }
    };
    // One localized key per row, then the comparison on the keys.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(_order.size());
    // Keys are stored by table row, which is what the comparison receives from _order.
    for (std::size_t i = 0; i < _order.size(); ++i)
        keys.push_back(collator.sortKey(textOf(static_cast<int>(i))));
    std::stable_sort(_order.begin(), _order.end(), [&](int a, int b) {
        const int c = keys[static_cast<std::size_t>(a)].compare(keys[static_cast<std::size_t>(b)]);
        return descending ? c > 0 : c < 0;
    });
}
