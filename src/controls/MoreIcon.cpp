/*
 * Draws each list row as a filled dot and a stroked line, placed from the canvas corner.
 */
#include "controls/MoreIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

MoreIcon::MoreIcon(QWidget *parent) : VectorIcon(parent)
{
}

void MoreIcon::Draw(QPainter &painter, const QRectF &box) const
{
    // A 24-unit canvas, centred and unscaled: three bullets with a line each.
    const QPointF o = Canvas24(box).topLeft();
    for (double y : {5.0, 10.5, 16.0}) {
        QPainterPath bullet;
        bullet.addEllipse(QRectF(o + QPointF(3, y), QSizeF(3, 3)));
        FillPath(painter, bullet, Fill());
        QPainterPath line;
        // Half the bullet's height centres the line: for y 5 the bullet spans 5 to 8 and the line
        // lies at 6.5.
        line.moveTo(o + QPointF(8, y + 1.5));
        line.lineTo(o + QPointF(21, y + 1.5));
        StrokePath(painter, line, Fill(), 2, Qt::FlatCap);
    }
}
