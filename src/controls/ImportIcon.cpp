/*
 * Fills one fixed outline, parsed on the first draw and fitted to the box on each later one.
 */
#include "controls/ImportIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

ImportIcon::ImportIcon(QWidget *parent) : VectorIcon(parent)
{
}

void ImportIcon::Draw(QPainter &painter, const QRectF &box) const
{
    // The sheet's outer edge runs from x 4 to 20 and its inner edge from 5.5 to 18.5, leaving a
    // border 1.5 units wide.
    static const QPainterPath glyph = SvgPath::Parse(QStringLiteral(
        "M14,2 L20,8 L20,20 C20,21.1 19.1,22 18,22 L6,22 C4.9,22 4,21.1 4,20 L4,4 C4,2.9 4.9,2 6,2 L14,2 Z "
        "M13,3.5 L6,3.5 C5.72,3.5 5.5,3.72 5.5,4 L5.5,20 C5.5,20.28 5.72,20.5 6,20.5 L18,20.5 C18.28,20.5 "
        "18.5,20.28 18.5,20 L18.5,9 L13,9 L13,3.5 Z M14.5,4.62 L17.38,7.5 L14.5,7.5 L14.5,4.62 Z M12,11 "
        "L12,14.17 L13.59,12.58 L15,14 L12,17 L9,14 L10.41,12.58 L12,14.17 L12,11 Z"));
    FillPath(painter, Uniform(glyph, box), Fill());
}
