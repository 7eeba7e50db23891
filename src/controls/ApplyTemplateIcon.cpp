/*
 * Draws two separate closed outlines held in one path, so both are fitted to the box and filled as
 * a single shape.
 */
#include "controls/ApplyTemplateIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

ApplyTemplateIcon::ApplyTemplateIcon(QWidget *parent) : VectorIcon(parent)
{
}

void ApplyTemplateIcon::Draw(QPainter &painter, const QRectF &box) const
{
    // The string is parsed only on the first draw and the result is shared by all instances.
    static const QPainterPath glyph =
        SvgPath::Parse(QStringLiteral("M18.41,16.59L13.82,12L18.41,7.41L17,6L11,12L17,18L18.41,16.59M12.41,"
                                      "16.59L7.82,12L12.41,7.41L11,6L5,12L11,18L12.41,16.59Z"));
    FillPath(painter, Uniform(glyph, box), Fill());
}
