/*
 * Paints a person scaled to the box and an 8-unit dot in the box's lower right corner, whose size
 * does not scale.
 */
#include "controls/OwnBalanceIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

OwnBalanceIcon::OwnBalanceIcon(QWidget *parent) : VectorIcon(parent)
{
}

void OwnBalanceIcon::Draw(QPainter &painter, const QRectF &box) const
{
    static const QPainterPath person =
        SvgPath::Parse(QStringLiteral("M12 12c2.21 0 4-1.79 4-4s-1.79-4-4-4-4 1.79-4 4 1.79 4 4 4zm0 2c-2.67 "
                                      "0-8 1.34-8 4v2h16v-2c0-2.66-5.33-4-8-4z"));
    // The saved state limits the 0.9 opacity to the person; the dot is painted after the restore.
    painter.save();
    painter.setOpacity(0.9);
    FillPath(painter, Uniform(person, box), Fill());
    painter.restore();
    // The dot's white ring does not follow Fill.
    const QRectF dot(box.right() - 8, box.bottom() - 8, 8, 8);
    painter.setBrush(Fill());
    painter.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 1));
    // Inset by half the pen width, so the ring stays inside the square.
    painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
}
