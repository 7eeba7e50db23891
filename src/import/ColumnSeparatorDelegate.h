#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// Draws the grids' cell separators: a 1-pixel line at the right of every cell but the last of
// its row (the views draw no grid of their own). Cell padding comes from the view's style sheet.
class ColumnSeparatorDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ColumnSeparatorDelegate(const QColor &lineColor, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    QColor _lineColor;
};
