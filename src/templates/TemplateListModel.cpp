#include "templates/TemplateListModel.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <numeric>

#include "core/General.h"

namespace {

struct Header
{
    const char *Key;
    const char *Fallback;
};

constexpr Header kHeaders[] = {{"TemplateName", "Template Name"},
                               {"SourceAccount", "Source Account"},
                               {"TargetAccount", "Target Account"},
                               {"Text", "Text"},
                               {"Amount", "Amount"},
                               {"TemplateHidden", "Hidden"}};

QString HeaderText(int section)
{
    const Header &header = kHeaders[section];
    const QString key = QString::fromLatin1(header.Key);
    const QString text = General::GetResource(key);
    return text.isEmpty() || text == key ? QString::fromLatin1(header.Fallback) : text;
}

} // namespace

TemplateListModel::TemplateListModel(QObject *parent) : QAbstractTableModel(parent)
{
}

std::vector<TemplateViewModel> TemplateListModel::SetRows(std::vector<TemplateViewModel> rows)
{
    beginResetModel();
    _locale = QLocale();
    std::swap(_rows, rows);
    BuildAccountCells();
    ApplySort();
    endResetModel();
    return rows;
}

void TemplateListModel::Retranslate()
{
    _locale = QLocale();
    TranslateAccountCells();
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void TemplateListModel::BuildAccountCells()
{
    // Rows of one load share few accounts: one cell per distinct path, found by account id
    // first (then the path is only compared), by path otherwise.
    _cells.clear();
    _sourceCell.resize(_rows.size());
    _targetCell.resize(_rows.size());
    constexpr int denseLimit = 1 << 20;
    std::vector<std::int32_t> byId; // account id -> cell + 1 (0: none yet)
    QHash<QString, std::uint32_t> byPath;
    const auto cellOf = [&](const std::optional<int> &id, const QString &path) {
        const bool dense = id && *id >= 0 && *id < denseLimit;
        if (dense) {
            const auto slot = static_cast<std::size_t>(*id);
            if (slot >= byId.size()) byId.resize(slot + 1, 0);
            const std::int32_t known = byId[slot];
            if (known > 0) {
                // Rows of one account usually share the path's storage: then nothing to compare.
                const QString &cached = _cells[static_cast<std::size_t>(known - 1)].Path;
                if ((cached.constData() == path.constData() && cached.size() == path.size()) ||
                    cached == path)
                    return static_cast<std::uint32_t>(known - 1);
            }
        }
        std::uint32_t index;
        const auto found = byPath.constFind(path);
        if (found != byPath.constEnd()) {
            index = *found;
        } else {
            index = static_cast<std::uint32_t>(_cells.size());
            AccountCell cell;
            cell.Path = path;
            _cells.push_back(std::move(cell));
            byPath.insert(path, index);
        }
        if (dense) byId[static_cast<std::size_t>(*id)] = static_cast<std::int32_t>(index + 1);
        return index;
    };
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        _sourceCell[i] = cellOf(_rows[i].SourceAccountId, _rows[i].SourceAccountPath);
        _targetCell[i] = cellOf(_rows[i].TargetAccountId, _rows[i].TargetAccountPath);
    }
    TranslateAccountCells();
}

void TemplateListModel::TranslateAccountCells()
{
    // The three roots are looked up once; a path then only swaps its first segment.
    const QString roots[] = {QStringLiteral("Assets"), QStringLiteral("Income"), QStringLiteral("Expenses")};
    QString localizedRoots[3];
    for (int i = 0; i < 3; ++i)
        localizedRoots[i] = TemplateViewModel::LocalizeAccountPath(roots[i]);
    const auto localize = [&](const QString &path) {
        const qsizetype dot = path.indexOf(QLatin1Char('.'));
        const QStringView first = dot < 0 ? QStringView(path) : QStringView(path).left(dot);
        for (int i = 0; i < 3; ++i)
            if (first == roots[i]) return localizedRoots[i] + path.mid(first.size());
        return path;
    };
    for (AccountCell &cell : _cells) {
        cell.Localized = localize(cell.Path);
        cell.DisplayName = TemplateViewModel::StripRoot(cell.Localized);
        cell.Brush = TemplateViewModel::GetBrushForAccountPath(cell.Path);
        cell.Class = TemplateViewModel::GetClassForAccountPath(cell.Path);
    }
}

int TemplateListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

int TemplateListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TemplateListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const std::size_t rowIndex = RowIndex(index.row());
    const TemplateViewModel &row = _rows[rowIndex];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case NameColumn:
            return row.TemplateName;
        case SourceColumn:
            return SourceCell(rowIndex).DisplayName;
        case TargetColumn:
            return TargetCell(rowIndex).DisplayName;
        case TextColumn:
            return row.Text;
        case AmountColumn:
            return row.Amount ? General::FormatMoney(*row.Amount, _locale) : QStringLiteral("-");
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
        if (column == SourceColumn && !row.SourceAccountPath.isEmpty()) return SourceCell(rowIndex).Brush;
        if (column == TargetColumn && !row.TargetAccountPath.isEmpty()) return TargetCell(rowIndex).Brush;
        return {};
    case Qt::ForegroundRole:
        if (column == AmountColumn) return row.AmountBrush();
        return {};
    case StyleClassRole:
        if (column == SourceColumn) return SourceCell(rowIndex).Class;
        if (column == TargetColumn) return TargetCell(rowIndex).Class;
        if (column == AmountColumn) return row.AmountClass();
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

void TemplateListModel::sort(int column, Qt::SortOrder order)
{
    if (column == HiddenColumn || column >= ColumnCount) return;
    if (column < 0) order = Qt::AscendingOrder;
    if (column == _sortColumn && order == _sortOrder) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::size_t> oldOrder = _order;
    _sortColumn = column;
    _sortOrder = order;
    ApplySort();
    // Persistent indexes (the selection) follow their rows.
    std::vector<int> newRowOf(_rows.size());
    for (std::size_t viewRow = 0; viewRow < _order.size(); ++viewRow)
        newRowOf[_order[viewRow]] = static_cast<int>(viewRow);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after.append(this->index(newRowOf[oldOrder[static_cast<std::size_t>(index.row())]], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit SortChanged();
}

void TemplateListModel::ApplySort()
{
    _order.resize(_rows.size());
    std::iota(_order.begin(), _order.end(), std::size_t{0});
    if (_sortColumn < 0) return;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto textOf = [this](std::size_t i) -> QString {
        const TemplateViewModel &row = _rows[i];
        switch (_sortColumn) {
        case NameColumn:
            return row.TemplateName;
        case SourceColumn:
            return SourceCell(i).Localized;
        case TargetColumn:
            return TargetCell(i).Localized;
        default:
            return row.Text;
        }
    };
    const bool descending = _sortOrder == Qt::DescendingOrder;
    if (_sortColumn == AmountColumn) {
        std::stable_sort(_order.begin(), _order.end(), [&](std::size_t a, std::size_t b) {
            const std::int64_t x = _rows[a].Amount.value_or(Money()).Ticks();
            const std::int64_t y = _rows[b].Amount.value_or(Money()).Ticks();
            return descending ? y < x : x < y;
        });
        return;
    }
    // One localized key per row, then the comparison on the keys.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(_rows.size());
    for (std::size_t i = 0; i < _rows.size(); ++i)
        keys.push_back(collator.sortKey(textOf(i)));
    std::stable_sort(_order.begin(), _order.end(), [&](std::size_t a, std::size_t b) {
        const int c = keys[a].compare(keys[b]);
        return descending ? c > 0 : c < 0;
    });
}
