/*
 * Holds a display copy of the preview's titles and rows and serves it to a Qt view. Reset is where
 * that copy is filled, with long texts cut on the way in, and Clear goes through it with empty
 * input; data and headerData then read what was stored. The voucher is not a field of the row but
 * a virtual one shown under the last title, so Reset, Cell and data must agree that it sits at
 * columnCount() - 1.
 */
#include "import/CsvPreviewTableModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include <algorithm>

void CsvPreviewTableModel::Reset(const QStringList &titles, const std::vector<CsvPreviewRow> &rows,
                                 bool voucherColumn)
{
    beginResetModel();
    _titles.clear();
    for (const QString &title : titles)
        _titles.append(ForDisplay(title));
    _rows.clear();
    _rows.reserve(rows.size());
    // Only the fields a column shows are kept: a row may hold a thousand.
    const int shownFields = static_cast<int>(_titles.size()) - (voucherColumn ? 1 : 0);
    for (const CsvPreviewRow &row : rows) {
        QStringList fields;
        // With 4 titles and a voucher column, 3 fields are kept of a row that has 1000. No titles
        // plus a voucher column makes shownFields -1; the loop then does nothing and std::max
        // keeps the reserve from going negative.
        const int count = std::min(row.FieldCount(), shownFields);
        fields.reserve(std::max(count, 0));
        for (int i = 0; i < count; ++i)
            fields.append(ForDisplay(row.GetField(i)));
        CsvPreviewRow shown(std::move(fields));
        for (auto it = row.VirtualFields.cbegin(); it != row.VirtualFields.cend(); ++it)
            shown.VirtualFields.insert(it.key(), ForDisplay(it.value()));
        _rows.push_back(std::move(shown));
    }
    _voucherColumn = voucherColumn;
    endResetModel();
}

void CsvPreviewTableModel::Clear()
{
    Reset({}, {}, false);
}

int CsvPreviewTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

int CsvPreviewTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_titles.size());
}

QString CsvPreviewTableModel::Cell(int row, int column) const
{
    // The row is not range-checked here; data compares the index with rowCount and columnCount
    // before it calls.
    const CsvPreviewRow &r = _rows[static_cast<std::size_t>(row)];
    if (_voucherColumn && column == columnCount() - 1)
        return r.VirtualFields.value(QStringLiteral("voucher"));
    return r.GetField(column);
}

QString CsvPreviewTableModel::PlainToolTip(const QString &text)
{
    // Rich text only as the frame: the statement's text itself is escaped.
    return QStringLiteral("<div style=\"color: black; white-space: pre-wrap;\">") + text.toHtmlEscaped() +
           QStringLiteral("</div>");
}

QString CsvPreviewTableModel::ForDisplay(const QString &text)
{
    if (text.size() <= MaxDisplayLength) return text;
    // A text of 600 units becomes 500 plus the ellipsis, 501 in all. If the unit at index 499
    // opens a surrogate pair it is dropped too, which leaves 499 plus the ellipsis.
    qsizetype length = MaxDisplayLength;
    if (text.at(length - 1).isHighSurrogate()) --length; // never half a character
    return text.left(length) + QChar(0x2026);
}

QVariant CsvPreviewTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const bool voucher = _voucherColumn && index.column() == columnCount() - 1;
    switch (role) {
    case Qt::DisplayRole:
        return Cell(index.row(), index.column());
    case Qt::ToolTipRole: {
        const QString text = Cell(index.row(), index.column());
        // An invalid QVariant tells the view there is no tool tip, so an empty cell does not pop
        // up an empty frame.
        return text.isEmpty() ? QVariant() : QVariant(PlainToolTip(text));
    }
    case Qt::ForegroundRole:
        return voucher ? QVariant(QBrush(QColor(0x00, 0x00, 0x8B))) : QVariant();
    case Qt::FontRole:
        if (voucher) {
            QFont font;
            font.setWeight(QFont::DemiBold);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant CsvPreviewTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= _titles.size()) return {};
    if (role == Qt::DisplayRole) return _titles.at(section);
    if (role == Qt::ToolTipRole) return PlainToolTip(_titles.at(section));
    return {};
}
