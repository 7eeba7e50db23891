#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

#include "import/CsvPreviewRow.h"

// The preview grid's source: the first rows of the statement as they were read, one column per
// CSV column (up to the preview's limit) and, when vouchers are found in the text, a last column
// with the extracted voucher. Cells are plain text, cut to a display length; a tool tip shows the
// cell as held, escaped, so nothing in a statement is ever taken as markup.
class CsvPreviewTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // One reset per refresh of the preview.
    void Reset(const QStringList &titles, const std::vector<CsvPreviewRow> &rows, bool voucherColumn);
    void Clear();
    bool HasVoucherColumn() const { return _voucherColumn; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A tool tip that shows `text` literally (escaped), wrapping, in black.
    static QString PlainToolTip(const QString &text);
    // `text` cut to what a cell, a caption or a tool tip can usefully show, so that a huge cell
    // costs nothing on repaint; the statement's own lines stay whole elsewhere.
    static QString ForDisplay(const QString &text);
    static constexpr int MaxDisplayLength = 500;

private:
    QString Cell(int row, int column) const;

    QStringList _titles;
    std::vector<CsvPreviewRow> _rows;
    bool _voucherColumn = false;
};
