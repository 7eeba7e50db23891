/*
 * Fills one shared path, fitted to the box.
 */
#include "controls/InfoCircleIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

InfoCircleIcon::InfoCircleIcon(QWidget *parent) : VectorIcon(parent)
{
}

void InfoCircleIcon::Draw(QPainter &painter, const QRectF &box) const
{
    // Closing the circle returns to 12,2, so "m1 15" starts the stem at 13,17.
    static const QPainterPath glyph = SvgPath::Parse(QStringLiteral(
        "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-6h2v6zm0-8h-2V7h2v2z"));
    FillPath(painter, Uniform(glyph, box), Fill());
}
