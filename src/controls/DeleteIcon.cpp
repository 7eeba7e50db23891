/*
 * Paints the bin from a single path, which is parsed once, fitted into the box by Uniform and
 * filled with the icon's Fill().
 */
#include "controls/DeleteIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

DeleteIcon::DeleteIcon(QWidget *parent) : VectorIcon(parent)
{
}

void DeleteIcon::Draw(QPainter &painter, const QRectF &box) const
{
    static const QPainterPath glyph = SvgPath::Parse(
        QStringLiteral("M6 19c0 1.1.9 2 2 2h8c1.1 0 2-.9 2-2V7H6v12zM19 4h-3.5l-1-1h-5l-1 1H5v2h14V4z"));
    FillPath(painter, Uniform(glyph, box), Fill());
}
