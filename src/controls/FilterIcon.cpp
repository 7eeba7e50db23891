/*
 * Fills a single closed funnel outline into the box passed to Draw.
 */
#include "controls/FilterIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

FilterIcon::FilterIcon(QWidget *parent) : VectorIcon(parent)
{
}

void FilterIcon::Draw(QPainter &painter, const QRectF &box) const
{
    // Absolute coordinates, spanning 3 to 21 across and 4 to 22 down.
    static const QPainterPath glyph =
        SvgPath::Parse(QStringLiteral("M3,4 L21,4 L21,6 L14,13 L14,20 L10,22 L10,13 L3,6 Z"));
    FillPath(painter, Uniform(glyph, box), Fill());
}
