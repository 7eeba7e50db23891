/*
 * Paints a cell in two passes: the style draws the item without its check mark, then a check box
 * is drawn over the middle.
 */
#include "controls/CenteredCheckDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

void CenteredCheckDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const Qt::CheckState state = item.checkState;
    // Without this flag the style leaves out its own indicator but still draws background,
    // selection and text.
    item.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    QStyle *style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
    QStyleOptionButton box;
    // Only the size of this rectangle is used; the position comes from the cell's centre.
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, item.widget);
    box.rect =
        QRect(option.rect.center() - QPoint(indicator.width() / 2, indicator.height() / 2), indicator.size());
    // A partially checked state is drawn as unchecked.
    box.state = state == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    if (_drawEnabled) box.state |= QStyle::State_Enabled;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, item.widget);
}
