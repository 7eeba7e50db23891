/*
 * Paints two letters and an arrow on one 24-unit canvas, all shifted by the same offset so that
 * they keep their places relative to each other.
 */
#include "controls/ResetSortOrderIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

ResetSortOrderIcon::ResetSortOrderIcon(QWidget *parent) : VectorIcon(parent)
{
}

void ResetSortOrderIcon::Draw(QPainter &painter, const QRectF &box) const
{
    static const QPainterPath letterA = SvgPath::Parse(QStringLiteral("M2,11 L5,3 L8,11 M3,9 L7,9"));
    static const QPainterPath letterZ = SvgPath::Parse(QStringLiteral("M2,14 L8,14 L2,21 L8,21"));
    static const QPainterPath arc = SvgPath::Parse(QStringLiteral("M 23,12 A 6,6 0 1 0 17,18"));
    // The base runs from 17,14 to 17,22, so its middle is the arc's end at 17,18. This head is
    // closed and filled, not stroked.
    static const QPainterPath head = SvgPath::Parse(QStringLiteral("M 17,14 L 23.5,18 L 17,22 Z"));
    // A 24-unit canvas, centred and unscaled.
    const QPointF o = Canvas24(box).topLeft();
    StrokePath(painter, letterA.translated(o), Fill(), 2, Qt::RoundCap);
    StrokePath(painter, letterZ.translated(o), Fill(), 2, Qt::RoundCap);
    StrokePath(painter, arc.translated(o), Fill(), 2.5, Qt::RoundCap);
    FillPath(painter, head.translated(o), Fill());
}
