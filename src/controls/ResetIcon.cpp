/*
 * Strokes an open arc and a two-line arrowhead with one brush, black as passed to the base class.
 */
#include "controls/ResetIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

ResetIcon::ResetIcon(QWidget *parent) : VectorIcon(parent, QBrush(QColor(0, 0, 0)))
{
}

void ResetIcon::Draw(QPainter &painter, const QRectF &box) const
{
    static const QPainterPath arc = SvgPath::Parse(QStringLiteral("M 20,12 A 8,8 0 1 0 14.5,19.5"));
    // The middle point, 14.5,19.5, is also the arc's end; move both together or the arrow comes
    // apart.
    static const QPainterPath head = SvgPath::Parse(QStringLiteral("M 12,17 L 14.5,19.5 L 11.5,21"));
    // A 24-unit canvas, centred and unscaled.
    const QPointF o = Canvas24(box).topLeft();
    StrokePath(painter, arc.translated(o), Fill(), 2.5, Qt::RoundCap);
    StrokePath(painter, head.translated(o), Fill(), 2.5, Qt::RoundCap);
}
