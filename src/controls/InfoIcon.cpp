/*
 * Draws a stroked ring and two filled bars in 24-unit coordinates, after moving and scaling the
 * painter to fit them.
 */
#include "controls/InfoIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

InfoIcon::InfoIcon(QWidget *parent) : VectorIcon(parent)
{
}

void InfoIcon::Draw(QPainter &painter, const QRectF &box) const
{
    static const QPainterPath stem = SvgPath::Parse(QStringLiteral("M11 10H13V17H11z"));
    static const QPainterPath dot = SvgPath::Parse(QStringLiteral("M11 7H13V9H11z"));
    // The whole 24-unit drawing, margins included, scales with the box.
    const double scale = std::min(box.width(), box.height()) / 24.0;
    // The move comes before the scaling, so it counts in box units: a 48 by 24 box gives scale 1
    // and a left offset of 12.
    painter.translate(box.left() + (box.width() - 24 * scale) / 2,
                      box.top() + (box.height() - 24 * scale) / 2);
    painter.scale(scale, scale);
    QPainterPath ring;
    ring.addEllipse(QRectF(3, 3, 18, 18));
    StrokePath(painter, ring, Fill(), 2, Qt::FlatCap);
    FillPath(painter, stem, Fill());
    FillPath(painter, dot, Fill());
}
