/*
 * Fills a single outline that is parsed on the first draw and fitted to the box at each one.
 */
#include "controls/AddIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

AddIcon::AddIcon(QWidget *parent) : VectorIcon(parent)
{
}

void AddIcon::Draw(QPainter &painter, const QRectF &box) const
{
    static const QPainterPath glyph = SvgPath::Parse(QStringLiteral("M19 13h-6v6h-2v-6H5v-2h6V5h2v6h6v2z"));
    FillPath(painter, Uniform(glyph, box), Fill());
}
