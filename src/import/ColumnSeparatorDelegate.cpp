/*
 * Lets the base delegate draw a cell before adding the line, so that the cell's own background
 * cannot cover it.
 */
#include "import/ColumnSeparatorDelegate.h"

#include <QPainter>

ColumnSeparatorDelegate::ColumnSeparatorDelegate(const QColor &lineColor, QObject *parent)
    : QStyledItemDelegate(parent), _lineColor(lineColor)
{
}

void ColumnSeparatorDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    // With 4 columns, columns 0 to 2 get a line and column 3 gets none.
    if (!index.model() || index.column() >= index.model()->columnCount(index.parent()) - 1) return;
    painter->save();
    painter->setPen(_lineColor);
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}
