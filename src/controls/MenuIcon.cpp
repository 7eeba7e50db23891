#include "controls/MenuIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

MenuIcon::MenuIcon(QWidget *parent) : VectorIcon(parent)
{
}

void MenuIcon::Draw(QPainter &painter, const QRectF &box) const
{
    static const QPainterPath lines = SvgPath::Parse(QStringLiteral("M3,6 L21,6 M3,12 L21,12 M3,18 L21,18"));
    // Stretched like a filled glyph, but kept clear of the box edge by half the outline.
    StrokePath(painter, Uniform(lines, box.adjusted(1, 1, -1, -1)), Fill(), 2, Qt::RoundCap);
}
